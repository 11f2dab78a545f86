// Texts of the profile editor and its three dialogs (advanced settings, data
// selection, archive options) and of the profile store's messages. The
// windows read them from here; the rules that pick a text live in the edit
// classes beside them.
#pragma once

#include <array>

#include "text/language.h"

namespace vorsa {

struct TProfileEditTexts {
  std::array<TText, 8> aPageCaptions;  // "Start" .. "Abschluss"
  std::array<TText, 8> aPageTitles;    // the heading on each page
  // Page "Start".
  TText sExpressSetup, sExpressSetupHint, sAdvancedSetup, sAdvancedSetupHint;
  // Source and destination.
  TText sSourceLabel, sIncludeSubfolders, sTransferStructure, sAppendSourcePath, sVolumeObligation;
  TText sDestinationLabel, sSourceShown, sUseFileAge;
  TText sChooseFolder;  // folder browser title
  TText sBrowse;        // tool tip of the "..." buttons
  // Data selection.
  TText sAllData, sSelectedData, sIncludeList, sExcludeList;
  // Interval.
  TText sIntervalLabel, sRunEvery, sRunDailyAt, sManualNote, sOnChangeNote, sDontRunBefore;
  TText sAlsoRunAt, sAtProgramStart, sAtProgramEnd, sNotOnDays;
  // Mode.
  TText sModeLabel;
  std::array<TText, 8> aModeDescriptions;  // "%s": the mode's name
  // Options.
  TText sArchivePanel, sArchiveOptions, sKeepVersionsBefore, sKeepVersionsAfter, sBackupDir, sAdvancedSettings;
  // Finish.
  TText sNameLabel, sAskBeforeRunning, sShowPreview, sEnableLog, sEnableStatistics, sPriorityLabel, sGroupLabel;
  TText sDeletionWarning;
  // The name balloon.
  TText sNameInUse, sNameInvalidChars, sNameWillBe, sNameTakenByOther;
  // Why "Speichern" is not available.
  TText sNeedSource, sNeedDestination, sPathsIdentical, sNeedName, sProgramListProblem;
  // Questions.
  TText sReallyClose;        // the close question (also the drive-letter dialog's)
  TText sSingleCoreWarning;  // priority above normal on a slow single-core machine
};

struct TAdvancedSettingsTexts {
  TText sCaption;
  std::array<TText, 3> aPageCaptions;  // "Dateiverarbeitung", "Auszuführende Programme", "Wechseldatenträger"
  TText sResetAll;
  TText sResetPage;  // "%s": the page caption
  TText sOk;
  // File handling.
  TText sCopyFileAttributes, sCopySystemFiles, sCopyHiddenFiles, sCopyProtectedFiles, sTryToOverwriteProtected;
  TText sCopyEmptyFolders, sDeleteEmptyFromSource, sDeleteEmptyFromDest, sIgnoreOlderThan, sIgnoreNewerThan;
  // Programs.
  TText sProgramsBefore, sProgramsAfter;
  std::array<TText, 5> aChildCaptions;  // parameters, delay, force, wait, display mode
  std::array<TText, 4> aChildHints;     // parameters, delay, force, wait
  TText sPossibleValues;                // display-mode hint, followed by " " and the three names
  TText sParamPlaceholder;              // "Parameter (optional)"
  TText sAdd, sChange, sRemove, sUp, sDown, sCopy, sPaste;
  TText sChooseProgram;
  TText sCommaInProgram;  // followed by CR LF and the field
  // Removable drives.
  TText sDriveIntro;
  TText sRunWithSourceDrive;  // "%s": the source drive
  TText sRunWithDestDrive;    // "%s": the destination drive
  TText sDiskNameMustBe;
  TText sExampleSource, sExampleDest;  // "%s": the drive, then the other folder
  TText sNoDrive;  // shown for a folder that lies on no drive of its own
};

struct TDataSelectionTexts {
  TText sCaption;  // "Daten auswählen"
  TText sBusy;
  TText sOk;
  TText sMaskHint;  // below the tree
};

struct TArchiveOptionsTexts {
  TText sCaption;
  std::array<TText, 4> aPageCaptions;  // "Allgemein", "ZIP-Optionen", "7z-Optionen", "Archivname/Passwort"
  TText sZip, sZipHint, s7z, s7zHint;
  TText sThreads, sThreadsAuto, sLevel, sDictionary, sVolume, sKiloByte, sVolumeHint;
  TText sMethod, sEncryption;
  std::array<TText, 6> aMethodDescriptions;      // cmCopy .. cmPPMd
  std::array<TText, 5> aEncryptionDescriptions;  // none, AES-128, AES-192, AES-256, ZipCrypto
  TText sZipCryptoName;
  TText sFileTimes, sCreateTime, sModifyTime, sAccessTime, sHeader, sCompressHeader, sEncryptHeader;
  TText sPassword, sRepeat, sPasswordMismatch, sPasswordUnreadable, sPasswordNotAscii;
  TText sNameKind, sFormat, sExample, sMaskHelpTitle;
  TText sMaskHelp;  // "%%" stands for one "%"
};

// Messages of the profile store's save.
struct TProfileStoreMessageTexts {
  TText sSaveError, sAllRecovered, sNotRecovered, sNameEmpty, sNameExists, sPasswordInvalid, sNoSafetyCopy;
};

const TProfileEditTexts& profileEditTexts();
const TAdvancedSettingsTexts& advancedSettingsTexts();
const TDataSelectionTexts& dataSelectionTexts();
const TArchiveOptionsTexts& archiveOptionsTexts();
const TProfileStoreMessageTexts& profileStoreMessageTexts();

}  // namespace vorsa
