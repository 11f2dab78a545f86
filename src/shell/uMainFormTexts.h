// Texts of the main window, its menus, the tray icon, the message box and
// silent mode. The windows read them from here; the rules that choose a text
// (per selection, per state) live beside the data they describe.
#pragma once

#include <array>

#include "text/language.h"

namespace vorsa {

struct TMainFormTexts {
  // Menus.
  TText sMenuFile, sMenuEdit, sMenuTools, sMenuView, sMenuHelp;
  // "Datei".
  TText sNewProfile, sProfileGroup, sNewGroup, sDeleteGroup, sRenameGroup, sTabPosition, sTabTop, sTabBottom;
  TText sPauseAll, sRestart, sRestartAdmin, sMinimizeToTray, sExit;
  // "Bearbeiten".
  TText sResetError, sResetAllErrors, sRenameProfile, sDeleteLogs, sDuplicate, sShowPreview, sProperties;
  TText sShowSource, sShowDestination, sSearchProfile, sRefreshList, sSelectAll, sOptions;
  // "Tools".
  TText sImport, sExport, sDriveLetters, sBatchFile, sStartServer;  // sStartServer: "%s" display name
  // "Ansicht".
  TText sToolbar, sStatusbar, sShowTips, sShowLog;
  std::array<TText, 5> aViews;  // large icons, small icons, list, list with profile details, details
  // Help.
  TText sStatistics, sResetDialogs, sShowWelcome, sContactAuthor, sWebPage, sCheckUpdates, sAbout;
  // Context menu and toolbar.
  TText sPauseProfile, sResetErrorShort, sShortcut, sDesktop, sStartMenu, sCreate, sDelete, sPropertiesShort;
  TText sStartCopy, sRunGroup, sPause, sResume, sStop;
  // The list.
  TText sAllProfiles;
  std::array<TText, 6> aColumns;  // name, last run, next run, mode, source, destination
  TText sDetailOption, sDetailSetting, sDetailSize;
  TText sDetailInterval, sDetailPriority, sDetailGroup, sDetailSubfolders, sDetailBackups, sDetailPreview, sDetailAsk;
  TText sDetailLog, sDetailError;
  TText sNoProfiles, sClickToCreate;
  // Search panel.
  TText sSearchTitle, sCaseSensitive, sSearchWord;
  // Tips strip.
  TText sDidYouKnow;
  std::array<TText, 10> aTips;
  // Questions.
  TText sReallyDeleteProfile;   // + CR LF CR LF " » " name
  TText sReallyDeleteLog;
  TText sExitNoMoreRuns;  // "%s": display name
  TText sExitReally;      // "%s": display name
  // Tray.
  TText sTrayMinimize, sTrayRestore, sTrayProfiles, sTrayExitAnd, sLogOff, sReboot, sPowerOff;
  TText sTrayRunProfile, sTrayProfileProperties;
  TText sMinimizedNotice;  // balloon after the first hide to the tray
  TText sClickForReport;
  // Message box.
  TText sCountdown;  // "Dialog schließt in %d Sekunden"
  TText sOk, sClose, sSwitchToSilentMode;
  TText sNotYetAvailable;  // tool tip of a command whose window comes later
  TText sOpenFolderMissing;  // "%s": folder
};

const TMainFormTexts& mainFormTexts();

}  // namespace vorsa
