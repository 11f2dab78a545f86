/*
 * Turns profiles of the store into INI text for export, and brings profiles from such a file back
 * in. An import works on a converted copy in the data folder: load() writes it, rows() lists it,
 * remove() and rename() edit it, and apply() merges it into the store or replaces the store with
 * it. The methods share no state but that file and open it afresh on each call, so load() has to
 * succeed first. The copy goes away after a successful apply() or with the object.
 */
#include "profiles/uProfileExchange.h"

#include <QString>

#include <algorithm>
#include <mutex>

#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profiles.h"
#include "profiles/_shared_variables.h"
#include "profiles/uProfileExchangeTexts.h"
#include "text/_functions_format.h"
#include "text/lang_tables.h"
#include "text/language.h"

namespace vorsa {

namespace {

constexpr const char* kStoreFile = "profiles.dat";
constexpr const char* kPasswordKey = "archivepassword";

std::string cutName(const std::string& sName) {
  return charCount(sName) > MaxProfileNameLength ? shortenProfileName(sName) : sName;
}

// Section names a list shows: trimmed, without forbidden characters, sorted without regard to case.
std::vector<std::string> listedSections(const TIniFile& ini, size_t iMax) {
  std::vector<std::string> names;
  for (const std::string& s : ini.sections()) {
    const std::string name = trim(s);
    if (name.empty() || isReservedSectionName(name)) continue;
    names.push_back(name);
  }
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return lessTextNoCase(a, b); });
  // The cut comes after the sort, so an overlong file loses the names last in the alphabet, not
  // those last in the file.
  if (names.size() > iMax) names.resize(iMax);
  return names;
}

bool containsNoCase(const std::vector<std::string>& names, const std::string& sName) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return sameTextNoCase(n, sName); });
}

// A file from a program that wrote UTF-16 (with its byte-order mark) reads as
// the store's 8-bit text; a UTF-8 mark is dropped.
std::string asStoreText(std::string bytes) {
  // The casts matter: where char is signed, the byte 0xFF would read as -1 and never equal 0xFF.
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
    // The length counts 16-bit units without the mark: 10 bytes give (10 - 2) / 2 = 4 units. An
    // odd last byte is dropped by the division.
    const QString s = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2),
                                         qsizetype((bytes.size() - 2) / 2));
    return s.toStdString();
  }
  if (startsWith(bytes, "\xEF\xBB\xBF")) bytes.erase(0, 3);
  return bytes;
}

}  // namespace

// ---- Export ----------------------------------------------------------------------

std::vector<std::string> exportableProfiles() {
  TProfileStore store;
  return listedSections(store.ini(), size_t(-1));
}

// Sections follow the order of slNames; names that are reserved or not in the store are passed
// over silently. If none remains the text is empty, which writeProfilesExport() takes as nothing
// to write.
std::string profilesExportText(const std::vector<std::string>& slNames, bool bWithArchivePassword) {
  TProfileStore store;
  const TIniFile& ini = store.ini();
  std::vector<std::string> entries;
  for (const std::string& name : slNames) {
    if (!ini.sectionExists(name) || isReservedSectionName(name)) continue;
    std::string entry = "[" + cutName(trim(name)) + "]";
    for (const std::string& key : ini.keys(name)) {
      if (!bWithArchivePassword && sameTextNoCase(key, kPasswordKey)) continue;
      entry += "\r\n" + key + "=" + ini.readString(name, key);
    }
    entries.push_back(trim(entry));
  }
  return trim(joinStrings(entries, "\r\n"));
}

// With bByProfileNames, blank names are dropped and the rest joined: A, B and C give "A, B", then
// the translated "and", then "C". No usable name gives an empty string. aLocalUnix counts only for
// the dated form.
std::string proposedExportName(const std::vector<std::string>& slNames, bool bByProfileNames, int64_t aLocalUnix) {
  if (!bByProfileNames)
    return std::string(kAppName) + " " + tx(generalStrings().sProfiles) + " " +
           formatDateTimePattern("yyyy-mm-dd_hh-nn-ss", aLocalUnix);
  std::vector<std::string> names;
  for (const std::string& n : slNames)
    if (!trim(n).empty()) names.push_back(cutName(trim(n)));
  if (names.size() <= 1) return names.empty() ? std::string() : names.front();
  const std::string last = names.back();
  names.pop_back();
  return joinStrings(names, ", ") + " " + tx(generalStrings().sAnd) + " " + last;
}

std::string profilesFileFilter() {
  return tx(profileExchangeTexts().sAllFiles) + " (*);;" + kAppName + " " + tx(generalStrings().sProfiles) + " (*.dat)";
}

// Empty text counts as success and leaves the file at sPath untouched. psError may be null and is
// set only on failure.
bool writeProfilesExport(const std::string& sPath, const std::string& sText, std::string* psError) {
  if (sText.empty()) return true;
  const TFileResult r = writeFileAtomic(sPath, sText);
  if (!r && psError) *psError = r.sError;
  return bool(r);
}

// ---- Import ----------------------------------------------------------------------

bool profileNameExists(const std::string& sName) { return containsNoCase(listProfiles(), trim(sName)); }

// With both problems the text is an empty line, the in-use line, the forbidden line, another empty
// line and then the proposal.
std::string TImportNameCheck::balloonText() const {
  if (!isError()) return {};
  const TProfileExchangeTexts& t = profileExchangeTexts();
  std::string text;
  if (bInUse) text = "- " + tx(t.sNameInUse) + "\r\n";
  if (bForbidden) text = "\r\n" + text + "- " + tx(t.sNameInvalid) + "\r\n";
  return text + "\r\n" + tx(t.sNameWillBe) + " \xC2\xBB " + sProposal;
}

TImportNameCheck checkImportName(const std::string& sTyped) {
  TImportNameCheck c;
  const std::string trimmed = trim(sTyped);
  // Tested on the name as typed, while bInUse looks at the cleaned one, so both flags can be set
  // for one input.
  c.bForbidden = isReservedSectionName(trimmed);
  c.sCleaned = cleanProfileName(trimmed);
  const std::vector<std::string> existing = listProfiles();
  c.bInUse = !c.sCleaned.empty() && containsNoCase(existing, c.sCleaned);
  c.sProposal = c.sCleaned.empty() ? std::string() : makeUniqueProfileName(c.sCleaned, existing);
  // A name of forbidden characters only leaves nothing: there is nothing to apply.
  c.bApplicable = !c.sCleaned.empty();
  return c;
}

TProfileImport::TProfileImport() = default;

TProfileImport::~TProfileImport() { discard(); }

// The path is the same for every object, so two imports alive at once would share, and delete, one
// file.
std::string TProfileImport::workingCopyPath() { return dataFilePath(std::string(kStoreFile) + ".~tmp"); }

bool TProfileImport::load(const std::string& sPath) {
  const std::optional<std::string> bytes = readWholeFile(trim(sPath));
  if (!bytes) return false;
  return bool(writeFileAtomic(workingCopyPath(), asStoreText(*bytes)));
}

std::vector<TImportRow> TProfileImport::rows() const {
  if (!fileExists(workingCopyPath())) return {};
  const TIniFile ini(workingCopyPath());
  const std::vector<std::string> existing = listProfiles();
  std::vector<TImportRow> rows;
  for (const std::string& name : listedSections(ini, kMaxImportSections)) {
    TImportRow r;
    r.sName = cutName(name);
    r.sSource = ini.readString(name, "sourcedir");
    // Compared after shortening, because apply() stores the profile under the shortened name.
    r.bExists = containsNoCase(existing, r.sName);
    rows.push_back(std::move(r));
  }
  return rows;
}

bool TProfileImport::remove(const std::vector<std::string>& slNames) {
  TIniFile ini(workingCopyPath());
  if (ini.loadState() != TIniFile::lsRead) return false;
  for (const std::string& n : slNames)
    if (ini.sectionExists(n)) ini.eraseSection(n);
  return bool(ini.save());
}

bool TProfileImport::rename(const std::string& sOld, const std::string& sTyped) {
  const std::string oldName = trim(sOld);
  const std::string newName = cleanProfileName(sTyped);
  // The comparison is exact, so a change of case alone goes on to renameSection().
  if (newName.empty() || newName == oldName) return false;  // never a section "[]"
  TIniFile ini(workingCopyPath());
  if (ini.loadState() != TIniFile::lsRead) return false;
  if (!ini.renameSection(oldName, newName)) return false;  // missing, or another entry has the name
  return bool(ini.save());
}

// On failure bOk stays unset, sError holds the reason and the working copy is kept. The counts may
// already be raised by then, so check bOk before using them.
TImportResult TProfileImport::apply(TImportKind aKind) {
  TImportResult result;
  const TIniFile copy(workingCopyPath());
  if (copy.loadState() != TIniFile::lsRead) {
    // ENOENT steps in when no errno was recorded, so that the message never describes error 0,
    // which means success.
    result.sError = std::strerror(copy.loadErrno() ? copy.loadErrno() : ENOENT);
    return result;
  }
  TProfileStore store;  // the store lock, held until the store is whole again
  if (aKind == ikReplace) {
    // The new store is written whole to a temporary name and renamed over the
    // old one: at every moment one of the two is the store.
    TIniFile fresh;
    for (const std::string& name : listedSections(copy, kMaxImportSections)) {
      const std::string target = cutName(name);
      // Two long names can become equal once shortened; the first in sorted order is kept, the
      // later one counted as skipped.
      if (fresh.sectionExists(target)) {
        ++result.iSkippedExisting;
        continue;
      }
      for (const std::string& key : copy.keys(name)) fresh.writeString(target, key, copy.readString(name, key));
      // Without a key the section would never come into being in fresh, as only writeString() adds
      // to it.
      if (copy.keys(name).empty()) fresh.writeString(target, "setup", copy.readString(name, "setup", "1"));
      ++result.iAdded;
    }
    // Written from fresh and not with store.save(), since the store object still holds the old
    // profiles; here it supplies the path and the lock.
    const TFileResult r = writeFileAtomic(store.path(), fresh.text());
    if (!r) {
      result.sError = r.sError;
      return result;
    }
  } else {
    std::vector<std::string> existing = listProfiles(store);
    TIniFile& ini = store.ini();
    // Runs in file order and without the kMaxImportSections cap. With one place left under
    // MaxProfiles and three new names, the first is added and iSkippedFull becomes 2.
    for (const std::string& section : copy.sections()) {
      const std::string name = cutName(trim(section));
      if (name.empty() || isReservedSectionName(name)) continue;
      if (containsNoCase(existing, name)) {  // [daily] never goes beside [Daily]
        ++result.iSkippedExisting;
        continue;
      }
      if (int(existing.size()) >= MaxProfiles) {
        ++result.iSkippedFull;
        continue;
      }
      const std::vector<std::string> keys = copy.keys(section);
      for (const std::string& key : keys) ini.writeString(name, key, copy.readString(section, key));
      if (keys.empty()) ini.writeString(name, "setup", "1");  // an empty section is still a profile
      // Keeps the list current, so later sections of the same copy are checked against this name
      // and the limit counts it.
      existing.push_back(name);
      ++result.iAdded;
    }
    // If every section was skipped the store is not rewritten, and the result is still a success.
    if (result.iAdded > 0) {
      const TFileResult r = store.save();
      if (!r) {
        result.sError = r.sError;
        return result;
      }
    }
  }
  result.bOk = true;
  discard();
  return result;
}

// The result of unlink is ignored: after apply() the destructor calls this again and finds no
// file.
void TProfileImport::discard() { ::unlink(workingCopyPath().c_str()); }

}  // namespace vorsa
