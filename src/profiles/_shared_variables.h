// The profile model: limits, naming characters, the stored enumerations and
// the typed view of one profile section (TProfileSettings).
#pragma once

#include <QTime>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsa {

inline constexpr int MaxProfiles = 70;
inline constexpr int MaxProfileNameLength = 64;  // characters
inline constexpr int MaxGroupNameLength = 20;
inline constexpr int MaxGroups = 20;
inline constexpr int MaxVolumeNameLength = 32;
inline constexpr int MaxBackups = 255;
inline constexpr int MaxListFileLength = 65535;  // include/exclude list text

// A name typed by the user loses every occurrence of these; a section whose
// name contains one is not a profile. UTF-8 texts; "<" and ">" appear twice.
inline constexpr std::array<std::string_view, 33> ForbiddenNameChars = {
    "!", "\xC2\xA7" /* § */, "$", "#", "%", "&", "=", "\xC2\xB4" /* ´ */, "\xC2\xB2" /* ² */,
    "\xC2\xB3" /* ³ */, "{", "[", "]", "}", "~", "^", "<", "\xC2\xB0" /* ° */, ">", "'", ";", "@",
    "\xE2\x82\xAC" /* € */, "\xC2\xB5" /* µ */, "\\", "/", ":", "*", "?", "\"", "<", ">", "|"};

// Removed from group names.
inline constexpr std::array<char, 9> InvalidFileNameChars = {'\\', '/', ':', '*', '?', '"', '<', '>', '|'};

// Stored numbers are fixed by the data files: never reorder.
enum TCopyModes {
  _SimpleCopy = 0,
  _ExactCopy = 1,
  _Move = 2,
  _ExactMove = 3,
  _Compress = 4,
  _ExactCompress = 5,
  _Synchronise = 6,
  _Mirroring = 7
};

enum TIntervalModes { imManual = 0, imMinutes = 1, imHours = 2, imDaily = 3, imDays = 4, imOnChange = 5 };

enum TProfilePriority { ppVeryLow = 0, ppNormal = 1, ppHigh = 2, ppVeryHigh = 3 };

enum TArchiveNameType { anSourceName = 0, anDateTime = 1, anCustomMask = 2 };

enum TShowCommand { scNormal = 0, scMinimised = 1, scMaximised = 2 };

enum TRunAppOn { raBeforeProfile = 0, raAfterProfile = 1 };

inline constexpr std::array<std::string_view, 7> CompressMethodNames = {
    "cmCopy", "cmDeflate", "cmDeflate64", "cmBZip2", "cmLZMA", "cmLZMA2", "cmPPMd"};
inline constexpr std::array<std::string_view, 5> EncryptionMethodNames = {
    "emNone", "emAES128", "emAES192", "emAES256", "emZipCrypto"};

// One program to start before or after a run.
struct TRunAppBeforeAfter {
  std::string sFilePath;
  std::string sParam;
  bool bForceExecution = false;  // programs after only
  bool bWaitForCompletion = false;
  int iDelay = 0;                // milliseconds
  int iShowCommand = scNormal;   // a TShowCommand number; -1 when the editor's text was unknown
  TRunAppOn aRunAppOnType = raBeforeProfile;
};

// Every field of one profile. Member initialisers are the values of a NEW
// profile in the editor; the values of absent keys differ in places and are
// applied by readProfileSettings. Date-times are local-clock Unix seconds.
// The one default of "enablestatistics": a new profile and a section
// without the key alike.
inline constexpr bool kEnableStatisticsDefault = false;

struct TProfileSettings {
  std::string sName;

  // Source and destination
  std::string sSourceDir;
  std::string sDestinationDir;
  bool bIncludeSubfoldersInSrc = true;
  bool bTransferSrcStructur = false;
  bool bAppendSourcePath = false;
  bool bSourceDirObligation = false;
  std::string sSourceDirObligationName;
  bool bDestinationDirObligation = false;
  std::string sDestinationDirObligationName;

  // Selection and comparison
  bool bDataTypeAll = true;
  std::string sIncludeList;  // lines separated by "\n"
  std::string sExcludeList;
  bool bUseFileAgeToCompare = true;
  bool bCopyFileAttributes = true;
  bool bCopySystemFiles = true;
  bool bCopyHiddenFiles = true;
  bool bCopyProtectedFiles = true;
  bool bTryToOverwriteProtectedFiles = false;
  bool bCopyEmptyFolders = true;
  bool bDeleteEmptyFoldersFromSource = false;
  bool bDeleteEmptyFoldersFromDest = false;
  bool bIgnoreFilesOlderThan = false;
  int64_t aIgnoreFilesOlderThanDate = 0;
  bool bIgnoreFilesNewerThan = false;
  int64_t aIgnoreFilesNewerThanDate = 0;

  // Schedule
  TIntervalModes aIntervalMode = imManual;
  int iInterval = 10;
  QTime aOadTime = QTime(12, 0, 0);
  std::optional<int64_t> aDontRunBeforeDate;
  std::array<bool, 7> aExcludeDays{};  // Monday first
  bool bRunAtProgramStart = false;     // first flag of "onstartend"
  bool bRunAtProgramEnd = false;       // second flag
  int aProfilePriority = ppNormal;     // a TProfilePriority number; others mean normal

  // Processing
  TCopyModes aCopyMode = _SimpleCopy;
  int iBackups = 0;
  std::string sBackupDir;
  std::vector<TRunAppBeforeAfter> aProgramsBefore;
  std::vector<TRunAppBeforeAfter> aProgramsAfter;

  // Archive output
  std::string sArchiveType = "zip";
  int iArchiveCompressThreads = 1;
  int iArchiveCompressLevel = 6;
  int64_t iArchiveDirectorySize = 16384;  // KiB
  int64_t iArchiveVolumeSize = 0;         // KiB, 0 = one file
  std::string sArchiveCompressMethod = "cmDeflate";
  std::string sArchiveEncryptionMethod = "emNone";
  bool bArchiveSaveCreateTime = true;
  bool bArchiveLastModifyTime = true;
  bool bArchiveLastAccessTime = true;
  bool bArchiveCompressHeader = true;
  bool bArchiveEncryptFileHeader = true;
  std::string sArchivePassword;  // clear text in memory, scrambled in the store
  // The scrambled text as read. A save writes it back unchanged while it still
  // stands for sArchivePassword (scrambling again would change its noise).
  std::string sArchivePasswordStored;
  // The stored text could not be descrambled (another "scramblerkey"): it is
  // never used as a password, an archive is not made without one, and a save
  // keeps it while no new password is set.
  bool bArchivePasswordUnreadable = false;
  TArchiveNameType aArchiveFileNameType = anSourceName;
  std::string sArchiveFileNameMask;

  // Removable drives
  bool bRunProfileWithSource = false;
  bool bRunProfileWithDest = false;
  bool bDiskNameObligation = false;
  std::string sDestDiskName;

  // Behaviour and reporting
  bool bSetup = true;
  bool bAskMeBeforeRunning = true;
  bool bShowPreview = true;
  bool bEnableLog = true;
  bool bEnableStatistics = kEnableStatisticsDefault;
  std::string sGroup;

  // Run state and cached values
  int64_t aLastRun = 0;  // 0 = never
  int64_t aNextRun = 0;
  bool bErrorFlag = false;
  bool bUnfinishedMove = false;  // "exactmoveunfinished": an exact move did not end cleanly
  int64_t aSourceDirLastCalculated = 0;
  int64_t iSourceDirSize = 0;
};

}  // namespace vorsa
