/*
 * Reads, lists, saves and deletes profiles, each kept as a section of one ini file plus side files
 * for its filter and program lists. Readers and writers work through a TProfileStore, which takes
 * a process-wide recursive lock and loads the file on construction, so one thread's read, change
 * and save stay together. saveProfile checks the request, makes a safety copy, writes section and
 * side files, and tries to put both back on a failure. Hooks and message texts are shared globals
 * under a mutex of their own and are copied out before use.
 */
#include "profiles/_functions_load_profiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "common/uScrambler.h"
#include "logging/_functions_log.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_profile_files.h"
#include "profiles/_functions_profiles.h"
#include "profiles/uProfileEditTexts.h"

namespace vorsa {

namespace {

constexpr const char* kStoreFile = "profiles.dat";

// Guards gHooks and gTexts, not the store, and is held only while they are copied or replaced.
std::mutex gHooksLock;
TProfileStoreHooks gHooks;
std::optional<TProfileStoreTexts> gTexts;  // set: replaces the texts of the language tables

// Hands out a copy so that hooks run after the mutex is released; a hook that called
// setProfileStoreHooks under it would lock a non-recursive mutex twice.
TProfileStoreHooks currentHooks() {
  std::lock_guard<std::mutex> g(gHooksLock);
  return gHooks;
}

TProfileStoreTexts currentTexts() {
  {
    std::lock_guard<std::mutex> g(gHooksLock);
    // An override replaces the texts as a whole, not one by one. Without it they are looked up
    // anew on each call, after the inner block has released the mutex.
    if (gTexts) return *gTexts;
  }
  const TProfileStoreMessageTexts& t = profileStoreMessageTexts();
  TProfileStoreTexts r;
  r.sSaveError = tx(t.sSaveError);
  r.sAllRecovered = tx(t.sAllRecovered);
  r.sNotRecovered = tx(t.sNotRecovered);
  r.sNameEmpty = tx(t.sNameEmpty);
  r.sNameExists = tx(t.sNameExists);
  r.sProgramComma = tx(advancedSettingsTexts().sCommaInProgram);
  r.sPasswordInvalid = tx(t.sPasswordInvalid);
  r.sNoSafetyCopy = tx(t.sNoSafetyCopy);
  return r;
}

std::string quoted(std::string_view sName) { return "\"" + std::string(sName) + "\""; }

// The stored spelling of a section, searched among all sections (not only the
// listed ones), so that a save never merges into an existing section.
std::string findSectionName(const TIniFile& ini, std::string_view sName) { return ini.sectionName(sName); }

// Cuts one long section name; false when the cut name is taken or the store
// cannot be saved (then the file is left as it was).
bool cutLongSectionName(TProfileStore& store, const std::string& sLong, const std::string& sShort) {
  TIniFile& ini = store.ini();
  if (!ini.renameSection(sLong, sShort)) return false;
  if (!store.save()) {
    // The rename in memory is taken back as well. Otherwise a later save through the same store
    // would write the short name while the side files still carry the long one.
    ini.renameSection(sShort, sLong);
    return false;
  }
  // The side files follow the section, else the cut profile would lose its lists.
  for (TSideFile k : AllSideFiles)
    if (!fileExists(sideFilePath(sShort, k))) renamePath(sideFilePath(sLong, k), sideFilePath(sShort, k));
  return true;
}

// The archive password in clear, or, when the stored text cannot be read, an
// empty password marked unreadable (never used as a password).
void readArchivePassword(std::string_view sStored, TProfileSettings& p) {
  // A blank entry means no password: neither the stored text nor the unreadable mark is set.
  if (trim(sStored).empty()) return;
  p.sArchivePasswordStored = std::string(sStored);
  std::string clear = descrambleUtf8Bytes(sStored, currentScramblerKey());
  // Failure is reported through a special result text, so it has to be tested before the result is
  // taken as a password. The stored text is already in sArchivePasswordStored, from where
  // passwordToStore can write it back.
  if (clear == kScrambleFailure) p.bArchivePasswordUnreadable = true;
  else p.sArchivePassword = std::move(clear);
}

// The text to store for the password: the stored one while it stands for the
// same password (or is unreadable and no new one was set), else scrambled anew.
TScrambleResult passwordToStore(const TProfileSettings& p) {
  TScrambleResult r;
  r.bOk = true;
  const std::string key = currentScramblerKey();
  if (!p.sArchivePasswordStored.empty()) {
    // Scrambling the empty password here would wipe a stored text merely because it could not be
    // read; it is written back unchanged until the user sets a new password.
    if (p.bArchivePasswordUnreadable && p.sArchivePassword.empty()) {
      r.sText = p.sArchivePasswordStored;
      return r;
    }
    // The stored text is reused only if it still decodes to the current password. After a change
    // from A to B it decodes to A, so B is scrambled anew. The check of the unreadable mark keeps
    // the special failure text from being matched as if it were a password.
    if (!p.bArchivePasswordUnreadable && descrambleUtf8Bytes(p.sArchivePasswordStored, key) == p.sArchivePassword) {
      r.sText = p.sArchivePasswordStored;
      return r;
    }
  }
  // No password gives an empty text with bOk set, which is how a password is cleared.
  if (p.sArchivePassword.empty()) return r;
  return scrambleUtf8Bytes(p.sArchivePassword, 0, 5, key);
}

// Returns the spelling of the table, not the stored one, so differences in case and outer blanks
// disappear on reading and on writing. An unknown name becomes the default.
std::string methodName(std::string_view sStored, const auto& names, std::string_view sDefault) {
  for (std::string_view n : names)
    if (sameTextNoCase(trim(sStored), n)) return std::string(n);
  return std::string(sDefault);
}

// The number is checked before the cast, so a stored value outside 0 to iMax gives the default and
// not an undefined enumerator. This relies on the enumerators running from 0 to iMax without gaps.
template <class TEnum>
TEnum enumValue(const TIniFile& ini, std::string_view sSection, std::string_view sKey, TEnum aDef, int iMax) {
  const int v = ini.readInteger(sSection, sKey, aDef);
  return v >= 0 && v <= iMax ? TEnum(v) : aDef;
}

// The whole section in the order the file format fixes (steps 3 to 10 of a save).
// bKeepRunState: lastrun, errorflag and the two size keys of an edit stay as stored.
void writeProfileSection(TIniFile& ini, const std::string& sName, const TProfileSettings& p, bool bEdit,
                         bool bKeepRunState, int64_t iNextRun, const std::string& sScrambledPassword) {
  const std::string_view s = sName;
  ini.writeBool(s, "setup", p.bSetup);
  ini.writeString(s, "sourcedir", normalizeFolderPath(p.sSourceDir));
  ini.writeString(s, "destinationdir", normalizeFolderPath(p.sDestinationDir));
  ini.writeBool(s, "usefileagetocompare", p.bUseFileAgeToCompare);
  ini.writeBool(s, "destinationdirobligation", p.bDestinationDirObligation);
  ini.writeString(s, "destinationdirobligationname", leftChars(p.sDestinationDirObligationName, MaxVolumeNameLength));
  ini.writeBool(s, "includesubfoldersinsrc", p.bIncludeSubfoldersInSrc);
  ini.writeBool(s, "transfersrcstructur", p.bTransferSrcStructur);
  // Only false is stored. A missing key reads as true in readProfileKeys, so the two defaults must
  // stay in step.
  if (!p.bDataTypeAll) ini.writeBool(s, "datatypeall", false);
  else ini.deleteKey(s, "datatypeall");
  ini.writeBool(s, "appendsourcepath", p.bAppendSourcePath);
  ini.writeBool(s, "sourcedirobligation", p.bSourceDirObligation);
  ini.writeString(s, "sourcedirobligationname", leftChars(p.sSourceDirObligationName, MaxVolumeNameLength));
  // A new profile starts at 0 whatever the settings carry, so one filled in from an existing
  // profile does not inherit its last run.
  if (!(bEdit && bKeepRunState)) ini.writeInteger(s, "lastrun", bEdit ? p.aLastRun : 0);

  // A don't-run-before moment only matters when it pushes the first run.
  if (iNextRun > 0) ini.writeInteger(s, "nextrun", iNextRun);
  else ini.deleteKey(s, "nextrun");
  // With a computed run at 1000 and a date of 5000, both keys become 5000. With a date of 800 the
  // run stays at 1000 and the date is dropped. A computed run of 0, meaning none, also gives way
  // to a positive date.
  if (p.aDontRunBeforeDate && iNextRun < *p.aDontRunBeforeDate) {
    ini.writeInteger(s, "nextrun", *p.aDontRunBeforeDate);
    ini.writeInteger(s, "dontrunbeforedate", *p.aDontRunBeforeDate);
  } else {
    ini.deleteKey(s, "dontrunbeforedate");
  }

  ini.writeString(s, "oadtime", formatTimeOfDay(p.aOadTime));
  ini.writeInteger(s, "copymode", p.aCopyMode);
  ini.writeInteger(s, "intervalmode", p.aIntervalMode);
  // The comparison relies on imMinutes to imDays being neighbours in the enum. In the other modes
  // the key is not touched, so an edited section keeps its earlier interval; a zero or negative
  // interval is stored as 1.
  if (p.aIntervalMode >= imMinutes && p.aIntervalMode <= imDays)
    ini.writeInteger(s, "interval", std::max(1, p.iInterval));
  ini.writeInteger(s, "profilepriority", p.aProfilePriority);
  // The reader accepts this list only with exactly two flags, so both are written even when false.
  ini.writeString(s, "onstartend", formatFlagList({p.bRunAtProgramStart, p.bRunAtProgramEnd}));
  ini.writeString(s, "excludedays", formatFlagList(std::vector<bool>(p.aExcludeDays.begin(), p.aExcludeDays.end())));
  ini.writeInteger(s, "backups", std::clamp(p.iBackups, 0, MaxBackups));
  ini.writeString(s, "backupdir", normalizeFolderPath(p.sBackupDir));
  ini.writeBool(s, "showpreview", p.bShowPreview);
  ini.writeBool(s, "askmebeforerunning", p.bAskMeBeforeRunning);
  ini.writeBool(s, "enablelog", p.bEnableLog);
  ini.writeBool(s, "enablestatistics", p.bEnableStatistics);
  ini.writeString(s, "group", leftChars(p.sGroup, MaxGroupNameLength));
  ini.writeBool(s, "copyfileattributes", p.bCopyFileAttributes);
  ini.writeBool(s, "copysystemfiles", p.bCopySystemFiles);
  ini.writeBool(s, "copyhiddenfiles", p.bCopyHiddenFiles);
  ini.writeBool(s, "copyprotectedfiles", p.bCopyProtectedFiles);
  ini.writeBool(s, "trytooverwriteprotectedfiles", p.bTryToOverwriteProtectedFiles);
  ini.writeBool(s, "copyemptyfolders", p.bCopyEmptyFolders);
  ini.writeBool(s, "deleteemptyfoldersfromsource", p.bDeleteEmptyFoldersFromSource);
  ini.writeBool(s, "deleteemptyfoldersfromdest", p.bDeleteEmptyFoldersFromDest);
  ini.writeBool(s, "ignorefilesolderthan", p.bIgnoreFilesOlderThan);
  ini.writeInteger(s, "ignorefilesolderthandate", p.aIgnoreFilesOlderThanDate);
  ini.writeBool(s, "ignorefilesnewerthan", p.bIgnoreFilesNewerThan);
  ini.writeInteger(s, "ignorefilesnewerthandate", p.aIgnoreFilesNewerThanDate);

  // The two triggers exclude each other in the file and the source wins: both set is stored as
  // true and false. With neither set the keys are removed, which reads back as false.
  if (p.bRunProfileWithSource || p.bRunProfileWithDest) {
    ini.writeBool(s, "runprofilewithsource", p.bRunProfileWithSource);
    ini.writeBool(s, "runprofilewithdest", !p.bRunProfileWithSource && p.bRunProfileWithDest);
  } else {
    ini.deleteKey(s, "runprofilewithsource");
    ini.deleteKey(s, "runprofilewithdest");
  }
  ini.writeBool(s, "disknameobligation", p.bDiskNameObligation);
  ini.writeString(s, "destdiskname", p.sDestDiskName);
  ini.writeString(s, "archivetype", sameTextNoCase(trim(p.sArchiveType), "7z") ? "7z" : "zip");
  ini.writeInteger(s, "archivecompressthreads", std::clamp(p.iArchiveCompressThreads, 0, 10));
  ini.writeInteger(s, "archivecompresslevel", std::clamp(p.iArchiveCompressLevel, 0, 9));
  // A negative size falls back to 16384, the value readProfileKeys also takes for a missing key.
  ini.writeInteger(s, "archivedirectorysize", p.iArchiveDirectorySize >= 0 ? p.iArchiveDirectorySize : 16384);
  ini.writeInteger(s, "archivevolumesize", std::max<int64_t>(0, p.iArchiveVolumeSize));
  ini.writeString(s, "archivecompressmethod", methodName(p.sArchiveCompressMethod, CompressMethodNames, "cmDeflate"));
  ini.writeString(s, "archiveencryptionmethod",
                  methodName(p.sArchiveEncryptionMethod, EncryptionMethodNames, "emNone"));
  ini.writeBool(s, "archivesavecreatetime", p.bArchiveSaveCreateTime);
  ini.writeBool(s, "archivelastmodifytime", p.bArchiveLastModifyTime);
  ini.writeBool(s, "archivelastaccesstime", p.bArchiveLastAccessTime);
  ini.writeBool(s, "archivecompressheader", p.bArchiveCompressHeader);
  ini.writeBool(s, "archiveencryptfileheader", p.bArchiveEncryptFileHeader);
  ini.writeString(s, "archivepassword", sScrambledPassword);
  ini.writeInteger(s, "archivefilenametype", std::clamp<int>(p.aArchiveFileNameType, anSourceName, anCustomMask));
  ini.writeString(s, "archivefilenamemask", p.sArchiveFileNameMask);

  if (bEdit && bKeepRunState) return;  // the four run-state keys stay as stored
  // A new profile never starts with the error flag set, even if the settings hold it. The two size
  // keys are left out for it and read back as 0.
  ini.writeBool(s, "errorflag", bEdit && p.bErrorFlag);
  if (bEdit) {
    ini.writeInteger(s, "sourcedirlastcalculated", p.aSourceDirLastCalculated);
    ini.writeInteger(s, "sourcedirsize", std::max<int64_t>(0, p.iSourceDirSize));
  }
}

// The side files a save may touch, as they were before it, to put back on failure.
class TSideFileSnapshot {
public:
  // Called for the old and the new name of an edit. When both lead to the same path the first copy
  // is kept, so this must run before any side file is written.
  void take(const std::string& sProfileName) {
    for (TSideFile k : AllSideFiles) {
      const std::string path = sideFilePath(sProfileName, k);
      if (std::any_of(FaFiles.begin(), FaFiles.end(), [&](const TFile& f) { return f.sPath == path; })) continue;
      int err = 0;
      std::optional<std::string> data = readDataFile(path, nullptr, &err);
      // A missing file is a known state that restore() can bring back by removing the file. Any
      // other read error leaves the content unknown, and the file is then left alone.
      const bool bKnown = data.has_value() || err == ENOENT;
      FaFiles.push_back({path, std::move(data), bKnown});
    }
  }
  bool restore() const {
    bool bOk = true;
    for (const TFile& f : FaFiles) {
      if (!f.bKnown) continue;  // what could not be read is neither rewritten nor removed
      // A file that was absent before the save is removed again. The non-short-circuit &= goes on
      // to the remaining files after a failure, so as much as possible is put back.
      bOk &= bool(f.aData ? writeFileAtomic(f.sPath, *f.aData) : removeFileIfExists(f.sPath));
    }
    return bOk;
  }

private:
  struct TFile {
    std::string sPath;
    std::optional<std::string> aData;
    bool bKnown = false;
  };
  std::vector<TFile> FaFiles;
};

// Tries all four files even after a failure and returns the first error; saveProfile then rolls
// all of them back from its snapshot. With bDataTypeAll set the filter lists are written empty,
// whatever the settings hold.
TFileResult writeSideFiles(const std::string& sName, const TProfileSettings& p) {
  TFileResult r;
  auto keep = [&](TFileResult x) {
    if (!x && r) r = std::move(x);
  };
  keep(writeListFile(sName, sfIncludeList, p.bDataTypeAll ? std::string() : normalizeListText(p.sIncludeList)));
  keep(writeListFile(sName, sfExcludeList, p.bDataTypeAll ? std::string() : normalizeListText(p.sExcludeList)));
  keep(writeProgramList(sName, raBeforeProfile, p.aProgramsBefore));
  keep(writeProgramList(sName, raAfterProfile, p.aProgramsAfter));
  return r;
}

// Used only before the store or a side file is changed, so a refused save has nothing to undo.
// sReason is the plain English cause, sMessage the text from the message tables.
TSaveProfileResult refusal(std::string sName, std::string sReason, std::string sMessage) {
  TSaveProfileResult r;
  r.aOutcome = soRefused;
  r.sName = std::move(sName);
  r.sReason = std::move(sReason);
  r.sMessage = std::move(sMessage);
  return r;
}

// The bytes C2 BB are the UTF-8 form of the "»" sign in front of the name. When not everything
// could be put back, the message ends with the path of the safety copy.
std::string failureMessage(const TProfileStoreTexts& t, const std::string& sName, bool bRestored) {
  std::string m = t.sSaveError + "\r\n\r\n \xC2\xBB " + sName + "\r\n\r\n";
  return bRestored ? m + t.sAllRecovered : m + t.sNotRecovered + "\r\n" + storeBackupPath();
}

}  // namespace

// The local static is created at first use, so it does not depend on the order in which globals
// are set up. It must be recursive: saveProfile holds it through its TProfileStore while
// backupStore and restoreStore lock it again.
std::recursive_mutex& profileStoreLock() {
  static std::recursive_mutex lock;
  return lock;
}

// The lock is taken in the initializer list, before the load, and so also protects the static text
// below. A failed load still leaves a usable object; saveProfile asks for loadState before it
// relies on the content.
TProfileStore::TProfileStore() : FaLock(profileStoreLock()) {
  if (FaIni.load(dataFilePath(kStoreFile))) return;
  // Said once per file and cause: every reader opens the store, and each would repeat it.
  static std::string sReported;
  const std::string line = "The profile store \"" + FaIni.path() + "\" cannot be read and is not written: " +
                           std::strerror(FaIni.loadErrno());
  if (line == sReported) return;
  sReported = line;
  writeSystemLog(line);
}

// The data folder is created here, so the first save on a fresh account does not need it
// beforehand.
TFileResult TProfileStore::save() {
  if (auto r = ensureDirectory(dataDirectory(), kDataDirMode); !r) return r;
  return FaIni.save();
}

void TProfileStore::reload() { FaIni.load(dataFilePath(kStoreFile)); }

// The store is built directly in the caller's object, without a copy or move, and other threads
// wait for the store until that object is gone.
TProfileStore openStore() { return TProfileStore(); }

// Listing may write: a section name longer than MaxProfileNameLength is shortened and saved on the
// way. If that fails, the profile is still listed under its long name.
std::vector<std::string> listProfiles(TProfileStore& store) {
  // Each name folded once: folding in every comparison made large stores slow to list.
  std::vector<std::pair<std::string, std::string>> keyed;  // folded, name
  for (const std::string& section : store.ini().sections()) {
    if (section.empty() || isReservedSectionName(section)) continue;
    std::string name = section;
    if (charCount(name) > MaxProfileNameLength) {
      const std::string cut = shortenProfileName(name);
      if (cutLongSectionName(store, name, cut)) name = cut;
    }
    keyed.emplace_back(foldCase(name), std::move(name));
  }
  // The same order as lessTextNoCase: folded text first, then the bytes.
  const size_t iKept = std::min(keyed.size(), size_t(MaxProfiles));
  // Only the first iKept entries are sorted. With more than MaxProfiles sections, those dropped
  // are the last in name order, not the last in the file.
  std::partial_sort(keyed.begin(), keyed.begin() + std::ptrdiff_t(iKept), keyed.end());
  std::vector<std::string> names;
  names.reserve(iKept);
  for (size_t i = 0; i < iKept; ++i) names.push_back(std::move(keyed[i].second));
  return names;
}

std::vector<std::string> listProfiles() {
  TProfileStore store;
  return listProfiles(store);
}

// The index is a position in the sorted list, so adding, renaming or deleting a profile can shift
// it. A section beyond the MaxProfiles limit gives -1 although it is in the store.
int findProfileIndex(TProfileStore& store, std::string_view sName) {
  const std::vector<std::string> names = listProfiles(store);
  for (size_t i = 0; i < names.size(); ++i)
    if (sameTextNoCase(names[i], sName)) return int(i);
  return -1;
}

int findProfileIndex(std::string_view sName) {
  TProfileStore store;
  return findProfileIndex(store, sName);
}

// The index is applied to a second listing of the same store, which the caller keeps open between
// the two. An unknown name gives an empty text.
std::string storedProfileName(TProfileStore& store, std::string_view sName) {
  const int i = findProfileIndex(store, sName);
  return i < 0 ? std::string() : listProfiles(store)[size_t(i)];
}

namespace {

// The keys of one section, without the side files.
void readProfileKeys(const TIniFile& ini, std::string_view s, TProfileSettings& p) {
  // The defaults here define what a missing key means, and writeProfileSection relies on them
  // where it deletes a key instead of writing it. Changing one changes the behaviour of stored
  // profiles that lack the key.
  p.bSetup = ini.readBool(s, "setup", true);
  p.sSourceDir = ini.readString(s, "sourcedir");
  p.sDestinationDir = ini.readString(s, "destinationdir");
  p.bUseFileAgeToCompare = ini.readBool(s, "usefileagetocompare", true);
  p.bDestinationDirObligation = ini.readBool(s, "destinationdirobligation", false);
  p.sDestinationDirObligationName = leftChars(ini.readString(s, "destinationdirobligationname"), MaxVolumeNameLength);
  p.bIncludeSubfoldersInSrc = ini.readBool(s, "includesubfoldersinsrc", true);
  p.bTransferSrcStructur = ini.readBool(s, "transfersrcstructur", false);
  p.bDataTypeAll = ini.readBool(s, "datatypeall", true);
  p.bAppendSourcePath = ini.readBool(s, "appendsourcepath", false);
  p.bSourceDirObligation = ini.readBool(s, "sourcedirobligation", false);
  p.sSourceDirObligationName = leftChars(ini.readString(s, "sourcedirobligationname"), MaxVolumeNameLength);
  p.aLastRun = ini.readInt64(s, "lastrun", 0);
  p.aNextRun = ini.readInt64(s, "nextrun", 0);
  // The optional stays empty for a missing key and also for text that is not a number, so a
  // damaged date does not hold back a run.
  if (ini.valueExists(s, "dontrunbeforedate"))
    if (auto v = parseInt64(ini.readString(s, "dontrunbeforedate"))) p.aDontRunBeforeDate = *v;
  p.aOadTime = parseTimeOfDay(ini.readString(s, "oadtime"), QTime(12, 0, 0));
  // A number outside the known modes falls back to plain copying, and an unknown interval mode to
  // manual, so a damaged value neither mirrors nor schedules anything.
  p.aCopyMode = enumValue(ini, s, "copymode", _SimpleCopy, _Mirroring);
  p.aIntervalMode = enumValue(ini, s, "intervalmode", imManual, imOnChange);
  p.iInterval = ini.readInteger(s, "interval", 0);
  p.aProfilePriority = ini.readInteger(s, "profilepriority", ppNormal);
  // The start/end trigger takes the flags only from a list of exactly two.
  const std::vector<bool> startEnd = parseFlagList(ini.readString(s, "onstartend", "0|0"));
  if (startEnd.size() == 2) {
    p.bRunAtProgramStart = startEnd[0];
    p.bRunAtProgramEnd = startEnd[1];
  }
  const std::vector<bool> days = parseFlagList(ini.readString(s, "excludedays", "0|0|0|0|0|0|0"));
  // A short list leaves the remaining days allowed: "1|1" excludes the first two days and clears
  // the rest. Surplus flags are ignored.
  for (size_t i = 0; i < p.aExcludeDays.size(); ++i) p.aExcludeDays[i] = i < days.size() && days[i];
  p.iBackups = std::clamp(ini.readInteger(s, "backups", 0), 0, MaxBackups);
  p.sBackupDir = ini.readString(s, "backupdir");
  p.bShowPreview = ini.readBool(s, "showpreview", true);
  p.bAskMeBeforeRunning = ini.readBool(s, "askmebeforerunning", true);
  p.bEnableLog = ini.readBool(s, "enablelog", true);
  p.bEnableStatistics = ini.readBool(s, "enablestatistics", kEnableStatisticsDefault);
  p.sGroup = ini.readString(s, "group");
  p.bCopyFileAttributes = ini.readBool(s, "copyfileattributes", true);
  p.bCopySystemFiles = ini.readBool(s, "copysystemfiles", true);
  p.bCopyHiddenFiles = ini.readBool(s, "copyhiddenfiles", true);
  p.bCopyProtectedFiles = ini.readBool(s, "copyprotectedfiles", true);
  p.bTryToOverwriteProtectedFiles = ini.readBool(s, "trytooverwriteprotectedfiles", false);
  p.bCopyEmptyFolders = ini.readBool(s, "copyemptyfolders", true);
  p.bDeleteEmptyFoldersFromSource = ini.readBool(s, "deleteemptyfoldersfromsource", false);
  p.bDeleteEmptyFoldersFromDest = ini.readBool(s, "deleteemptyfoldersfromdest", false);
  p.bIgnoreFilesOlderThan = ini.readBool(s, "ignorefilesolderthan", false);
  p.aIgnoreFilesOlderThanDate = ini.readInt64(s, "ignorefilesolderthandate", 0);
  p.bIgnoreFilesNewerThan = ini.readBool(s, "ignorefilesnewerthan", false);
  p.aIgnoreFilesNewerThanDate = ini.readInt64(s, "ignorefilesnewerthandate", 0);
  p.bRunProfileWithSource = ini.readBool(s, "runprofilewithsource", false);
  p.bRunProfileWithDest = ini.readBool(s, "runprofilewithdest", false);
  p.bDiskNameObligation = ini.readBool(s, "disknameobligation", false);
  p.sDestDiskName = ini.readString(s, "destdiskname");
  p.sArchiveType = sameTextNoCase(trim(ini.readString(s, "archivetype", "zip")), "7z") ? "7z" : "zip";
  p.iArchiveCompressThreads = readBoundedInteger(ini, s, "archivecompressthreads", 1, 0, 10);
  p.iArchiveCompressLevel = readBoundedInteger(ini, s, "archivecompresslevel", 6, 0, 9);
  p.iArchiveDirectorySize = ini.readInt64(s, "archivedirectorysize", 16384);
  p.iArchiveVolumeSize = ini.readInt64(s, "archivevolumesize", 0);
  p.sArchiveCompressMethod = methodName(ini.readString(s, "archivecompressmethod"), CompressMethodNames, "cmDeflate");
  p.sArchiveEncryptionMethod =
      methodName(ini.readString(s, "archiveencryptionmethod"), EncryptionMethodNames, "emNone");
  p.bArchiveSaveCreateTime = ini.readBool(s, "archivesavecreatetime", true);
  p.bArchiveLastModifyTime = ini.readBool(s, "archivelastmodifytime", true);
  p.bArchiveLastAccessTime = ini.readBool(s, "archivelastaccesstime", true);
  p.bArchiveCompressHeader = ini.readBool(s, "archivecompressheader", true);
  p.bArchiveEncryptFileHeader = ini.readBool(s, "archiveencryptfileheader", true);
  readArchivePassword(ini.readString(s, "archivepassword"), p);
  p.aArchiveFileNameType = enumValue(ini, s, "archivefilenametype", anSourceName, anCustomMask);
  p.sArchiveFileNameMask = ini.readString(s, "archivefilenamemask");
  p.bErrorFlag = ini.readBool(s, "errorflag", false);
  p.bUnfinishedMove = ini.readBool(s, kUnfinishedMoveKey, false);
  p.aSourceDirLastCalculated = ini.readInt64(s, "sourcedirlastcalculated", 0);
  p.iSourceDirSize = readNonNegativeInt64(ini, s, "sourcedirsize", 0);
}

// The section as a save would write what it reads: two texts of a section
// mean the same profile exactly when their forms are equal.
std::string meaningOfSection(const TIniFile& ini, std::string_view sName) {
  // Reads the section into settings and writes them to a scratch file, so different spellings of
  // one value end up as the same text. The next run is passed as 0 and the password as empty,
  // which keeps both out of the comparison; run-state keys take part because the scratch write
  // counts as a full edit.
  TProfileSettings p;
  readProfileKeys(ini, sName, p);
  TIniFile scratch;
  writeProfileSection(scratch, "p", p, true, false, 0, std::string());
  return scratch.text();
}

// An edit writes every key; a key whose stored text still says what the save
// wrote (a hand-written "-1" for true, a threads count the store reads as 1,
// a folder with a trailing "/") gets its stored text back, so only what the
// user changed differs in the file. The next run and the password are decided
// by the save itself and are never put back.
void keepStoredForms(TIniFile& ini, const std::string& sName,
                     const std::vector<std::pair<std::string, std::string>>& aStored) {
  // The meaning is taken once, after the new values are in place, and each old text is then tried
  // against it. If the thread count went from 5 to 8, putting back "5" changes the meaning and 8
  // is restored.
  const std::string meant = meaningOfSection(ini, sName);
  for (const auto& [key, stored] : aStored) {
    // A key the save has deleted is skipped, else its old text would bring it back.
    if (key == "nextrun" || key == "archivepassword" || !ini.valueExists(sName, key)) continue;
    const std::string written = ini.readString(sName, key);
    if (written == stored) continue;
    ini.writeString(sName, key, stored);
    if (meaningOfSection(ini, sName) != meant) ini.writeString(sName, key, written);
  }
}

}  // namespace

TProfileSettings readProfileSettings(TProfileStore& store, std::string_view sName) {
  TProfileSettings p;
  const TIniFile& ini = store.ini();
  std::string found = findSectionName(ini, trim(sName));
  // An unknown name still gives a complete profile with the default of each key and the name as
  // asked for. Side files are read only for a section that exists.
  p.sName = found.empty() ? std::string(sName) : found;
  readProfileKeys(ini, p.sName, p);

  if (!found.empty()) {
    p.sIncludeList = readListFile(found, sfIncludeList);
    p.sExcludeList = readListFile(found, sfExcludeList);
    p.aProgramsBefore = readProgramList(found, raBeforeProfile);
    p.aProgramsAfter = readProgramList(found, raAfterProfile);
  }
  return p;
}

TProfileSettings readProfileSettings(std::string_view sName) {
  TProfileStore store;
  return readProfileSettings(store, sName);
}

// Checks that need no store come first. Then a single TProfileStore spans the remaining checks,
// the safety copy, the snapshot and the writing, and the notifying hooks run last. Refusals all
// happen before the first change to a profile; a later failure ends as soFailedRestored or
// soFailedNotRestored, depending on whether the rollback worked.
TSaveProfileResult saveProfile(const TSaveProfileRequest& request) {
  const TProfileSettings& p = request.aSettings;
  const TProfileStoreTexts texts = currentTexts();
  const TProfileStoreHooks hooks = currentHooks();
  // A non-blank old name is what makes this an edit; otherwise a profile is added.
  const bool bEdit = !trim(request.sOldName).empty();

  std::string name = cleanProfileName(p.sName);
  if (name.empty())
    return refusal(p.sName, "the profile name is empty or has only forbidden characters", texts.sNameEmpty);
  // A line break cannot be stored in a path: saving another path instead would send the data elsewhere.
  for (const std::string* pPath : {&p.sSourceDir, &p.sDestinationDir, &p.sBackupDir, &p.sArchiveFileNameMask})
    if (pPath->find_first_of("\r\n") != std::string::npos)
      return refusal(name, "a path contains a line break: " + escapeForLog(*pPath),
                     texts.sPathLineBreak + "\r\n\r\n \xC2\xBB " + escapeForLog(*pPath));
  for (const auto* pList : {&p.aProgramsBefore, &p.aProgramsAfter})
    if (auto problem = programListProblem(*pList)) return refusal(name, *problem, texts.sProgramComma + "\r\n" + *problem);
  // Settled before anything is written: a password that cannot be scrambled refuses the save, so
  // the profile is not stored without it.
  TScrambleResult sr = passwordToStore(p);
  if (!sr.bOk) return refusal(name, "the archive password cannot be stored: " + sr.sError, texts.sPasswordInvalid);
  const std::string scrambledPassword = std::move(sr.sText);
  // Computed before the store is opened below, so the hook does not run under a lock taken here.
  const int64_t iNextRun =
      hooks.computeNextRun ? hooks.computeNextRun(p, localUnixNow()) : simpleNextRun(p, localUnixNow());

  TSaveProfileResult result;
  std::string oldName;
  {
    TProfileStore store;
    TIniFile& ini = store.ini();
    // Without the loaded sections, neither a name clash nor the section to edit could be found, so
    // the save stops here.
    if (ini.loadState() == TIniFile::lsFailed) {
      const std::string why = std::strerror(ini.loadErrno());
      return refusal(name, "the profile store cannot be read: " + why,
                     texts.sStoreUnreadable + "\r\n\r\n \xC2\xBB " + store.path() + " (" + why + ")");
    }
    if (bEdit) {
      oldName = findSectionName(ini, trim(request.sOldName));
      // If the old section has gone meanwhile, the edit continues under the given name and writes
      // a fresh section. Its run state then comes from the settings, as nothing is stored to keep.
      if (oldName.empty()) oldName = trim(request.sOldName);
      const std::string clash = findSectionName(ini, name);
      // Finding the edited section itself is no clash: renaming "docs" to "Docs" finds "docs",
      // which equals the old name apart from case.
      if (!clash.empty() && !sameTextNoCase(clash, oldName))
        return refusal(name, "a profile named " + quoted(clash) + " exists already",
                       texts.sNameExists + "\r\n\r\n \xC2\xBB " + clash);
    } else {
      // An added profile is not refused over a taken name but gets a free one; result.sName tells
      // the caller which.
      name = makeUniqueProfileName(name, ini.sections());
    }
    result.sName = name;

    if (auto r = ensureDirectory(dataDirectory(), kDataDirMode); !r)
      return refusal(name, r.sError, texts.sNoSafetyCopy);
    // Noted before anything is written, because it decides the rollback: an existing store comes
    // back from the safety copy, while a store created by this save is removed.
    const bool bHadStore = fileExists(store.path());
    if (bHadStore && !backupStore()) return refusal(name, "the safety copy could not be made", texts.sNoSafetyCopy);

    TSideFileSnapshot snapshot;
    if (bEdit) snapshot.take(oldName);
    // Both names are needed for a rename: files under the old name get removed and files under the
    // new one written, and a rollback has to reverse both.
    snapshot.take(name);

    // An edit keeps the mark of an unfinished exact move: the editor knows nothing of it.
    const bool bUnfinishedMove = bEdit && ini.readBool(oldName, kUnfinishedMoveKey, false);
    std::string sError;
    // The stored run state can only be kept if the section is there; otherwise the run-state keys
    // would be missing from the new one.
    const bool bKeepRunState = bEdit && request.bKeepStoredRunState && ini.sectionExists(oldName);
    try {
      // The edited section keeps its place and the keys this save does not write.
      std::vector<std::pair<std::string, std::string>> stored;
      // These texts must be collected under the old name, before the rename and before
      // writeProfileSection overwrites them.
      if (bEdit && ini.sectionExists(oldName))
        for (const std::string& key : ini.keys(oldName)) stored.emplace_back(key, ini.readString(oldName, key));
      // Throwing leads into the same rollback as a failed write, since the safety copy exists by
      // now.
      if (bEdit && ini.sectionExists(oldName) && !ini.renameSection(oldName, name))
        throw std::runtime_error("the section " + quoted(oldName) + " could not be renamed");
      writeProfileSection(ini, name, p, bEdit, bKeepRunState, iNextRun, scrambledPassword);
      if (!stored.empty()) keepStoredForms(ini, name, stored);
      if (bUnfinishedMove) ini.writeBool(name, kUnfinishedMoveKey, true);
      // The side files go first and the store last, and each step runs only if those before it
      // succeeded. A store on disk therefore does not name a profile whose lists failed to be
      // written.
      if (auto r = writeSideFiles(name, p); !r) sError = r.sError;
      // A rename leaves nothing under the old name (on Linux this includes a change of case only).
      if (sError.empty() && bEdit && oldName != name)
        if (auto r = removeSideFiles(oldName); !r) sError = r.sError;
      if (sError.empty())
        if (auto r = store.save(); !r) sError = r.sError;
    } catch (const std::exception& e) {
      sError = e.what();
    }

    if (!sError.empty()) {
      writeExceptionLog(sError, "Saving the profile " + quoted(name) + ": " + sError);
      // Put back exactly what was there: the store from the safety copy, the side files from memory.
      bool bRestored = bHadStore ? restoreStore() : bool(removeFileIfExists(store.path()));
      // restore() stands on the left so that it runs even when the store could not be put back.
      bRestored = snapshot.restore() && bRestored;
      // The memory still holds the failed edit; loading again brings it back in line with the
      // file.
      store.reload();
      writeSystemLog("Could not save the profile " + quoted(name));
      result.aOutcome = bRestored ? soFailedRestored : soFailedNotRestored;
      result.sReason = sError;
      result.sMessage = failureMessage(texts, name, bRestored);
      return result;
    }
    // The copy is dropped only once the new store is on disk. After a failure restoreStore has
    // normally used it up by renaming it back.
    discardBackup();
    writeSystemLog("Profile " + quoted(name) + (bEdit ? " edited" : " added"));
    result.aOutcome = soSaved;
  }
  // The hooks may open the store themselves or wait for the main thread: never under the lock.
  if (hooks.deduplicateNextRuns) hooks.deduplicateNextRuns();
  // An added profile is reported with an empty old name, which lets the hook tell it from an edit
  // or a rename.
  if (hooks.onProfileSaved) hooks.onProfileSaved(name, bEdit ? oldName : std::string());
  return result;
}

bool deleteProfile(std::string_view sName) {
  std::string name;
  {
    TProfileStore store;
    name = findSectionName(store.ini(), trim(sName));
    if (name.empty()) return false;
    store.ini().eraseSection(name);
    // The section goes first: a failed save leaves the profile whole, lists included.
    if (auto r = store.save(); !r) {
      writeExceptionLog(r.sError, "Deleting the profile " + quoted(name) + ": " + r.sError);
      return false;
    }
    // Once the section is gone from the file the profile counts as deleted, so leftover side files
    // are only logged and the result stays true.
    if (auto r = removeSideFiles(name); !r) writeExceptionLog(r.sError, r.sError);
    writeSystemLog("Profile " + quoted(name) + " deleted");
  }
  // The block above has ended, so the hook can open the store itself.
  const TProfileStoreHooks hooks = currentHooks();
  if (hooks.onProfileDeleted) hooks.onProfileDeleted(name);
  return true;
}

bool setErrorFlag(std::string_view sName, bool bValue) {
  TProfileStore store;
  const std::string name = findSectionName(store.ini(), trim(sName));
  if (name.empty()) return false;
  // Clearing a flag that is not set skips the write and returns false, so true after a clear means
  // that a set flag was really cleared and saved.
  if (!bValue && !store.ini().readBool(name, "errorflag", false)) return false;
  store.ini().writeBool(name, "errorflag", bValue);
  return bool(store.save());
}

bool setUnfinishedMove(std::string_view sName, bool bValue) {
  TProfileStore store;
  const std::string name = findSectionName(store.ini(), trim(sName));
  if (name.empty()) return false;
  // The presence of the key is the state compared here, not its value, which is why clearing
  // deletes it. If nothing needs to change, the call succeeds without a write.
  if (bValue == store.ini().valueExists(name, kUnfinishedMoveKey)) return true;
  if (bValue) store.ini().writeBool(name, kUnfinishedMoveKey, true);
  else store.ini().deleteKey(name, kUnfinishedMoveKey);
  return bool(store.save());
}

int resetAllErrorFlags() {
  TProfileStore store;
  int iCleared = 0;
  for (const std::string& name : listProfiles(store))
    if (store.ini().readBool(name, "errorflag", false)) {
      store.ini().writeBool(name, "errorflag", false);
      ++iCleared;
    }
  // All cleared flags go to disk in one save. If it fails, none was cleared in the file, so the
  // count returned is 0.
  if (iCleared > 0 && !store.save()) return 0;
  return iCleared;
}

std::string storeBackupPath() { return dataFilePath(std::string(kStoreFile) + ".bak"); }

bool backupStore() {
  std::lock_guard<std::recursive_mutex> g(profileStoreLock());
  const std::string path = dataFilePath(kStoreFile);
  // The previous copy goes first, so a failed copy cannot leave an outdated one for restoreStore
  // to bring back.
  if (!removeFileIfExists(storeBackupPath())) return false;
  // With no store yet there is nothing to protect, which counts as success.
  if (!fileExists(path)) return true;
  return bool(copyFileAtomic(path, storeBackupPath()));
}

bool restoreStore() {
  std::lock_guard<std::recursive_mutex> g(profileStoreLock());
  if (!fileExists(storeBackupPath())) return false;
  // A rename puts the copy in place in one step and uses it up, so a second restore returns false
  // until backupStore has run again.
  return bool(renamePath(storeBackupPath(), dataFilePath(kStoreFile)));
}

bool discardBackup() {
  std::lock_guard<std::recursive_mutex> g(profileStoreLock());
  return bool(removeFileIfExists(storeBackupPath()));
}

// Used by saveProfile when no computeNextRun hook is set. The result 0 means no planned time, as
// for manual and on-change profiles; a don't-run-before date is applied later, in
// writeProfileSection.
int64_t simpleNextRun(const TProfileSettings& aSettings, int64_t iNow) {
  switch (aSettings.aIntervalMode) {
    case imMinutes:
    case imHours:
    case imDays: return iNow + intervalSeconds(aSettings.aIntervalMode, aSettings.iInterval);
    case imDaily: {
      // Local-clock seconds: the day starts at a multiple of 86400.
      const int64_t iMidnight = iNow - ((iNow % 86400) + 86400) % 86400;
      const QTime t = aSettings.aOadTime.isValid() ? aSettings.aOadTime : QTime(12, 0, 0);
      const int64_t iToday = iMidnight + t.msecsSinceStartOfDay() / 1000;
      // Midnight 86400 with noon as the time gives 129600. At 100000 that is still ahead and is
      // returned; at exactly 129600 the next day's 216000 is, so a run does not plan itself again
      // for the same moment.
      return iToday > iNow ? iToday : iToday + 86400;
    }
    default: return 0;
  }
}

void setProfileStoreHooks(TProfileStoreHooks hooks) {
  std::lock_guard<std::mutex> g(gHooksLock);
  gHooks = std::move(hooks);
}

void setProfileStoreTexts(TProfileStoreTexts texts) {
  std::lock_guard<std::mutex> g(gHooksLock);
  // From now on currentTexts returns this set and no longer consults the language tables.
  gTexts = std::move(texts);
}

}  // namespace vorsa
