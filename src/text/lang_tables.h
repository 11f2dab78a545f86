// The text tables: one record per table, every field a TText with German,
// English and French side by side. The fields are filled in lang_tables.cpp;
// a field declared here but left out there does not compile.
// Modules add the texts they show to the table their group belongs to.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "text/language.h"

namespace vorsa {

// Tray balloons and notifications.
struct TBalloonHints {
  TText sNoteTitle;       // "Hinweis"
  TText sErrorTitle;      // "Fehler"
  TText sCannotRunBecause;  // "Das Profil kann nicht ausgeführt werden, da "
  // Why a run was refused (codes 2 to 8) and the fallback text.
  TText sRefusedIdentical;
  TText sRefused7zMissing;
  TText sRefused7zOutdated;
  TText sRefusedNotWritable;
  TText sRefusedExcludedDay;  // %s = the weekday's long name
  TText sRefusedSourceVolume;
  TText sRefusedDestVolume;
  TText sRefusedBackupFolder;  // the backup folder would hide the source or destination
  TText sRefusedUnknown;
  TText sProfileMissingLog;      // followed by " " + name
  TText sProfileMissingBalloon;
  TText sIdenticalFolders;
  TText sPleaseCorrectPath;
  TText sBadFolderReference;
  TText sNeedsAdminRights;       // display name in front
  TText sNoDataProcessed;
};

// Confirmation and message dialogs.
struct TMessageDialogs {
  TText sWarningTitle;
  TText sErrorTitle;
  TText sInformationTitle;
  TText sConfirmationTitle;
  TText sDontShowAgain;
  TText sProfileSaveFailed;     // followed by CR LF CR LF " » " name CR LF CR LF
  TText sProfilesRecovered;
  TText sNewGroupTitle;
  TText sNewGroupPrompt;        // the limit takes the place of "|"
  TText sDeleteGroupQuestion;   // followed by CR LF CR LF " » " name CR LF CR LF
  TText sDeleteGroupNote;
  TText sLanguageChangeDuringRun;
  TText sReallyRunProfile;  // followed by CR LF CR LF " » " name
  TText sTooManyFiles;      // %s = 10000 with thousands separators
};

// Dialog button captions.
struct TMessageDialogsButtons {
  TText sYes;
  TText sNo;
  TText sYesToAll;
  TText sNoToAll;
  TText sCancel;
};

// Drive kind names, in the order of the system's drive kinds.
struct TDriveTypes {
  TText sUnknown;
  TText sRemovable;
  TText sFixed;
  TText sNetwork;
  TText sCdRom;
  TText sRamDisk;
};

struct TGeneralStrings {
  TText sCopyName;          // "(Kopie)"
  TText sCopyNameNumbered;  // "(Kopie %d)"
  TText sWizardCaption;
  TText sBack;
  TText sNext;
  TText sSave;
  TText sClose;
  TText sFileCopied;
  TText sFileNotCopied;
  TText sProfile;   // after a count of one
  TText sProfiles;  // after any other count
  TText sAnd;       // joins the last two parts of a duration
  TText sRunning;           // "%s wird ausgeführt"
  TText sConnectingDrive;   // "%s: verbinde mit Datenträger ..."
  TText sPreparing;         // "%s wird vorbereitet ..."
  TText sPreparingFileList; // "Dateiliste für %s wird vorbereitet ..."
  TText sSortingFileList;   // "Dateiliste für %s wird sortiert ..."
  TText sPreviewOf;         // "Vorschau von"
  TText sOperationCancelled;
  TText sPlannedCopy;       // the planned-action lines while no copy worker carries them out
  TText sPlannedMove;
  TText sPlannedDelete;
  TText sPlannedCopyBack;
  TText sProgramNotFound;   // %s = path
  TText sProgramNotStarted; // %s = path
};

struct TUpdaterStrings {
  TText sSearching;
  TText sConnecting;
  TText sDownloading;
  TText sIsUpToDate;
  TText sServerNotFound;
  TText sKindMainProgram;
  TText sKindAddOn;
  TText sKindSecurity;
  TText sRatingImportant;
  TText sRatingRecommended;
  TText sStateMissing;
  TText sStateModified;
};

// Captions of the progress details window.
struct TDetailedProgressStrings {
  TText sCurrentItem;
  TText sFrom;
  TText sTo;
  TText sTimeLeft;
  TText sItemsLeft;
  TText sSpeed;
  TText sElapsed;
  TText sRemaining;
  TText sFewSecondsLeft;
};

// The main window's per-selection command captions.
struct TMenuStrings {
  TText sRunProfile;
  TText sRunProfiles;
  TText sDeleteProfile;
  TText sDeleteProfiles;
};

// The lists of the language record, each in the order of its enumeration.
struct TLanguage {
  std::array<TText, 3> aLanguageNames;           // TLanguageList order
  std::array<TText, 6> aIntervalModeNames;       // TIntervalModes order
  std::array<TText, 8> aCopyModeNames;           // TCopyModes order
  std::array<TText, 8> aCopyModeSubtitles;
  std::array<TText, 4> aProfilePriorityNames;    // TProfilePriority order
  std::array<TText, 4> aProfilePrioritySubtitles;
  std::array<TText, 4> aProcessPriorityNames;
  std::array<TText, 4> aEncryptionNames;         // none, AES-128, AES-192, AES-256
  std::array<TText, 3> aArchiveNameKinds;        // TArchiveNameType order
  std::array<TText, 3> aShowCommandNames;        // TShowCommand order
  std::array<TText, 8> aTimeUnits;               // day, days, hour, hours, minute, minutes, second, seconds
  std::array<TText, 9> aSizeUnitsShort;          // "Byte", "KB", ... "YB"
  std::array<TText, 9> aSizeUnitsLong;           // "B", "Kilob", ... "Yottab"; + short[0] without its first letter
  std::array<TText, 7> aShortDayNames;           // Sunday first
  std::array<TText, 7> aLongDayNames;            // Sunday first
  std::array<TText, 12> aShortMonthNames;
  std::array<TText, 12> aLongMonthNames;
  std::array<TText, 2> aBoolWords;               // false, true
};

enum TTimeUnit { tuDay, tuDays, tuHour, tuHours, tuMinute, tuMinutes, tuSecond, tuSeconds };

const TBalloonHints& balloonHints();
const TMessageDialogs& messageDialogs();
const TMessageDialogsButtons& messageDialogsButtons();
const TDriveTypes& driveTypes();
const TGeneralStrings& generalStrings();
const TUpdaterStrings& updaterStrings();
const TDetailedProgressStrings& detailedProgressStrings();
const TMenuStrings& menuStrings();
const TLanguage& languageStrings();

// Entry i of a list in the current language; empty when i is out of range
// (a stored number that no longer names an entry).
std::string txAt(std::span<const TText> list, int i);
// The whole list in the current language, for list boxes.
std::vector<std::string> txList(std::span<const TText> list);

}  // namespace vorsa
