/*
 * Holds the state behind the archive options dialog and writes most choices straight into the
 * profile. The two password fields are the exception: they stay apart until accept() copies them.
 * open() has to come first, as it takes the snapshot that cancel() puts back. Method and
 * encryption are stored as names but offered as list positions, and the index methods translate
 * between the two without rewriting a stored name the user has not changed.
 */
#include "copy/uArchiveOptionsEdit.h"

#include <algorithm>
#include <array>

#include "common/_functions_string_utils.h"
#include "copy/uArchiveName.h"
#include "profiles/_functions_profiles.h"
#include "profiles/uProfileEditTexts.h"
#include "text/lang_tables.h"

namespace vorsa {

namespace {
// The zip list: the stored names without "cmLZMA2" (zip has none).
constexpr std::array<std::string_view, 6> kZipMethods = {"cmCopy", "cmDeflate", "cmDeflate64",
                                                         "cmBZip2", "cmLZMA", "cmPPMd"};
// The position in this array is the list index, so its order has to match the encryption names and
// descriptions in the text tables. ZipCrypto takes the index just past the end, 4.
constexpr std::array<std::string_view, 4> kListedEncryptions = {"emNone", "emAES128", "emAES192", "emAES256"};
constexpr std::string_view kZipCrypto = "emZipCrypto";
}  // namespace

// Only a reference is kept, so the profile must outlive this object.
TArchiveOptionsEdit::TArchiveOptionsEdit(TProfileSettings& aSettings) : FaSettings(aSettings) {}

void TArchiveOptionsEdit::open() {
  FaSnapshot = FaSettings;
  sPassword = FaSettings.sArchivePassword;
  sRepeat = FaSettings.sArchivePassword;
  FbPasswordsEdited = false;
}

// Goes back to the last open() or successful accept(), whichever came later, since both renew the
// snapshot. open() then refills the password fields from the restored profile.
void TArchiveOptionsEdit::cancel() {
  if (FaSnapshot) FaSettings = *FaSnapshot;
  open();
}

// With differing passwords nothing is taken over and the result is false. Unedited fields are not
// written either, so a stored password that could not be read keeps its mark instead of being
// replaced by what the fields show.
bool TArchiveOptionsEdit::accept() {
  if (!okEnabled()) return false;
  if (FbPasswordsEdited) {
    // The user's choice replaces a stored password that could not be read.
    FaSettings.sArchivePassword = sPassword;
    FaSettings.bArchivePasswordUnreadable = false;
  }
  FaSnapshot = FaSettings;
  FbPasswordsEdited = false;
  return true;
}

// Trims and ignores case just as archiveExtension does, so the dialog and the file extension agree
// on the type.
bool TArchiveOptionsEdit::is7z() const { return sameTextNoCase(trim(FaSettings.sArchiveType), "7z"); }

void TArchiveOptionsEdit::set7z(bool b7z) { FaSettings.sArchiveType = b7z ? "7z" : "zip"; }

std::string TArchiveOptionsEdit::threadsText(int iThreads) {
  return iThreads <= 0 ? tx(archiveOptionsTexts().sThreadsAuto) : std::to_string(iThreads);
}

// Out-of-range values are pulled to the nearest limit: 12 becomes 10 and -3 becomes 0, the
// automatic choice.
void TArchiveOptionsEdit::setThreads(int iThreads) { FaSettings.iArchiveCompressThreads = std::clamp(iThreads, 0, kMaxThreads); }

void TArchiveOptionsEdit::setLevel(int iLevel) { FaSettings.iArchiveCompressLevel = std::clamp(iLevel, 0, 9); }

std::string TArchiveOptionsEdit::dictionaryText() const { return std::to_string(FaSettings.iArchiveDirectorySize); }

std::string TArchiveOptionsEdit::volumeText() const { return std::to_string(FaSettings.iArchiveVolumeSize); }

void TArchiveOptionsEdit::setDictionaryText(const std::string& sText) {
  FaSettings.iArchiveDirectorySize = parseSizeField(trim(sText), 16384);
}

void TArchiveOptionsEdit::setVolumeText(const std::string& sText) {
  FaSettings.iArchiveVolumeSize = parseSizeField(trim(sText), 0);
}

std::vector<std::string> TArchiveOptionsEdit::methodEntries() {
  return std::vector<std::string>(kZipMethods.begin(), kZipMethods.end());
}

// The result is always a valid position from 0 to 5, which methodDescription relies on when it
// indexes its texts.
int TArchiveOptionsEdit::methodIndex() const {
  std::string stored = trim(FaSettings.sArchiveCompressMethod);
  if (sameTextNoCase(stored, "cmLZMA2")) stored = "cmLZMA";
  for (size_t i = 0; i < kZipMethods.size(); ++i)
    if (sameTextNoCase(stored, kZipMethods[i])) return int(i);
  return 1;  // cmDeflate
}

void TArchiveOptionsEdit::setMethodIndex(int i) {
  // Choosing the entry already shown writes nothing. A stored "cmLZMA2" is shown at index 4 as
  // "cmLZMA", and picking index 4 again leaves "cmLZMA2" in the profile.
  if (i < 0 || i >= int(kZipMethods.size()) || i == methodIndex()) return;
  FaSettings.sArchiveCompressMethod = std::string(kZipMethods[size_t(i)]);
}

std::string TArchiveOptionsEdit::methodDescription() const {
  return tx(archiveOptionsTexts().aMethodDescriptions[size_t(methodIndex())]);
}

std::vector<std::string> TArchiveOptionsEdit::encryptionEntries() const {
  std::vector<std::string> r = txList(languageStrings().aEncryptionNames);
  // The fifth entry exists only while ZipCrypto is the stored method; once another is chosen, the
  // next call returns the list without it.
  if (sameTextNoCase(trim(FaSettings.sArchiveEncryptionMethod), kZipCrypto))
    r.push_back(tx(archiveOptionsTexts().sZipCryptoName));
  return r;
}

int TArchiveOptionsEdit::encryptionIndex() const {
  const std::string stored = trim(FaSettings.sArchiveEncryptionMethod);
  for (size_t i = 0; i < kListedEncryptions.size(); ++i)
    if (sameTextNoCase(stored, kListedEncryptions[i])) return int(i);
  if (sameTextNoCase(stored, kZipCrypto)) return int(kListedEncryptions.size());
  return 0;
}

// An unknown stored name shows as index 0 and survives a repeated choice of 0. Indexes outside 0
// to 4 change nothing.
void TArchiveOptionsEdit::setEncryptionIndex(int i) {
  if (i == encryptionIndex()) return;
  if (i >= 0 && i < int(kListedEncryptions.size())) FaSettings.sArchiveEncryptionMethod = std::string(kListedEncryptions[size_t(i)]);
  else if (i == int(kListedEncryptions.size())) FaSettings.sArchiveEncryptionMethod = std::string(kZipCrypto);
}

// The index can reach 4 for ZipCrypto, so the description table needs five texts.
std::string TArchiveOptionsEdit::encryptionDescription() const {
  return tx(archiveOptionsTexts().aEncryptionDescriptions[size_t(encryptionIndex())]);
}

bool TArchiveOptionsEdit::passwordEnabled() const { return is7z() || encryptionIndex() > 0; }

// Has to be called for each change to the fields, otherwise accept() leaves the stored password as
// it was.
void TArchiveOptionsEdit::passwordsEdited() { FbPasswordsEdited = true; }

bool TArchiveOptionsEdit::passwordsDiffer() const {
  return (!sPassword.empty() || !sRepeat.empty()) && sPassword != sRepeat;
}

std::string TArchiveOptionsEdit::passwordNote() const {
  const TArchiveOptionsTexts& t = archiveOptionsTexts();
  // The unreadable note comes first and disappears with the first edit, because accept() will then
  // replace that password.
  if (!FbPasswordsEdited && FaSettings.bArchivePasswordUnreadable) return tx(t.sPasswordUnreadable);
  // Every byte of a non-ASCII character in UTF-8 is 0x80 or higher. The cast matters where char is
  // signed: 0xC3 would be -61 there and never pass the test.
  if (!is7z() && passwordEnabled() &&
      std::any_of(sPassword.begin(), sPassword.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return tx(t.sPasswordNotAscii);
  return {};
}

// Computer and user name stay empty in the context, so archiveBaseName reads them from the system;
// an iNow of 0 means the current time.
std::string TArchiveOptionsEdit::example(const std::string& sProfileName, int64_t iNow) const {
  TArchiveNameContext ctx;
  ctx.aNow = iNow;
  const std::string ext = archiveExtension(FaSettings.sArchiveType);
  return cleanArchiveName(archiveBaseName(FaSettings.aArchiveFileNameType, FaSettings.sArchiveFileNameMask,
                                          normalizeFolderPath(FaSettings.sSourceDir), sProfileName, ext, ctx));
}

}  // namespace vorsa
