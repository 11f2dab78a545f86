/*
 * Answers, for each command of the main window, what it is called, which shortcut it has, and
 * whether it can be used or seen at the moment. One table, built on first use, holds the fixed
 * data; the state passed in by the caller supplies what varies, and nothing of it is kept here.
 * commandEnabled works from broad refusals down to a rule per command. Captions are looked up at
 * each call, so they follow the language.
 */
#include "shell/uMainFormCommands.h"

#include "common/_functions_string_utils.h"
#include "run/uSilentMode.h"
#include "shell/_startup_procs.h"
#include "shell/uMainFormTexts.h"
#include "text/language.h"
#include "text/uTranslateShortCutText.h"

namespace vorsa {

namespace {
constexpr int kCtrl = kShortCutCtrl;
constexpr int kShift = kShortCutShift;
constexpr int kAlt = kShortCutAlt;

// The rows must stand in the order of TMainCommand, because commandInfo uses the enum value as
// index. Captions are stored as pointers, so the texts must outlive the table; the language is
// chosen later by tx. Values left out at the end of a row take the defaults of TCommandInfo.
// Function keys count up from vkF1: kAlt | (vkF1 + 3) is Alt+F4, and vkF1 + 4 is F5.
std::vector<TCommandInfo> makeCommands() {
  const TMainFormTexts& t = mainFormTexts();
  const TSilentModeTexts& s = silentModeTexts();
  return {
      {mcNewProfile, mpFile, &t.sNewProfile, kCtrl | 'N', false, true, "document-new"},
      {mcNewGroup, mpFile, &t.sNewGroup},
      {mcDeleteGroup, mpFile, &t.sDeleteGroup},
      {mcRenameGroup, mpFile, &t.sRenameGroup},
      {mcTabTop, mpFile, &t.sTabTop, 0, true},
      {mcTabBottom, mpFile, &t.sTabBottom, 0, true},
      {mcPauseAll, mpFile, &t.sPauseAll, kCtrl | 'P', false, false, "media-playback-pause"},
      {mcSilentMode, mpFile, &s.sOn},
      {mcRestart, mpFile, &t.sRestart, 0, false, false, "view-refresh"},
      {mcRestartAdmin, mpFile, &t.sRestartAdmin},
      {mcMinimizeToTray, mpFile, &t.sMinimizeToTray, kCtrl | 'M'},
      {mcExit, mpFile, &t.sExit, kAlt | (vkF1 + 3), false, false, "application-exit"},
      {mcResetError, mpEdit, &t.sResetError},
      {mcResetAllErrors, mpEdit, &t.sResetAllErrors},
      {mcRunSelected, mpEdit, &t.sStartCopy, kCtrl | kShift | 'R', false, false, "media-playback-start"},
      {mcDeleteSelected, mpEdit, &t.sDelete, kCtrl | kShift | 'D', false, false, "edit-delete"},
      {mcRenameProfile, mpEdit, &t.sRenameProfile, kCtrl | kShift | 'M', false, true},
      {mcDeleteLogs, mpEdit, &t.sDeleteLogs},
      {mcDuplicate, mpEdit, &t.sDuplicate, kCtrl | kShift | 'C', false, true, "edit-copy"},
      {mcPreview, mpEdit, &t.sShowPreview, 0, false, true, "document-print-preview"},
      {mcProperties, mpEdit, &t.sProperties, kCtrl | kShift | 'E', false, true, "document-properties"},
      {mcShowSource, mpEdit, &t.sShowSource, 0, false, false, "folder-open"},
      {mcShowDestination, mpEdit, &t.sShowDestination, 0, false, false, "folder-open"},
      {mcSearch, mpEdit, &t.sSearchProfile, kCtrl | 'F', true, false, "edit-find"},
      {mcRefresh, mpEdit, &t.sRefreshList, kCtrl | 'R', false, false, "view-refresh"},
      {mcSelectAll, mpEdit, &t.sSelectAll, kCtrl | 'A', false, false, "edit-select-all"},
      {mcOptions, mpEdit, &t.sOptions, vkF1 + 4, false, true, "preferences-system"},
      {mcImport, mpTools, &t.sImport, 0, false, true, "document-import"},
      {mcExport, mpTools, &t.sExport, 0, false, true, "document-export"},
      {mcDriveLetters, mpTools, &t.sDriveLetters, 0, false, true, "drive-harddisk"},
      {mcBatchFile, mpTools, &t.sBatchFile, 0, false, true},
      {mcStartServer, mpTools, &t.sStartServer, 0, false, true, "network-server"},
      {mcToolbar, mpView, &t.sToolbar, 0, true},
      {mcStatusbar, mpView, &t.sStatusbar, 0, true},
      {mcTips, mpView, &t.sShowTips, 0, true},
      {mcViewLargeIcons, mpView, &t.aViews[0], kCtrl | vkF1, true},
      {mcViewSmallIcons, mpView, &t.aViews[1], kCtrl | (vkF1 + 1), true},
      {mcViewList, mpView, &t.aViews[2], kCtrl | (vkF1 + 2), true},
      {mcViewListDetails, mpView, &t.aViews[3], kCtrl | (vkF1 + 3), true},
      {mcViewDetails, mpView, &t.aViews[4], kCtrl | (vkF1 + 4), true},
      {mcShowLog, mpView, &t.sShowLog, kCtrl | 'L', false, true, "text-x-generic"},
      {mcStatistics, mpHelp, &t.sStatistics, 0, false, true},
      {mcResetDialogs, mpHelp, &t.sResetDialogs},
      {mcWelcome, mpHelp, &t.sShowWelcome, 0, false, true},
      {mcContact, mpHelp, &t.sContactAuthor, 0, false, true, "mail-send"},
      {mcWebPage, mpHelp, &t.sWebPage, 0, false, true, "internet-web-browser"},
      {mcCheckUpdates, mpHelp, &t.sCheckUpdates, 0, false, true},
      {mcAbout, mpHelp, &t.sAbout, vkF1, false, false, "help-about"},
      {mcPauseProfile, mpContext, &t.sPauseProfile, kCtrl | kShift | 'P'},
      {mcShortcutDesktopCreate, mpContext, &t.sCreate, 0, false, true},
      {mcShortcutDesktopDelete, mpContext, &t.sDelete, 0, false, true},
      {mcShortcutStartMenuCreate, mpContext, &t.sCreate, 0, false, true},
      {mcShortcutStartMenuDelete, mpContext, &t.sDelete, 0, false, true},
      {mcRunGroup, mpContext, &t.sRunGroup},
      {mcPauseRun, mpContext, &t.sPause, 0, true, false, "media-playback-pause"},
      {mcStopRun, mpContext, &t.sStop, 0, false, false, "process-stop"},
  };
}

// Commands that work on exactly one profile. commandEnabled refuses them with none or several
// selected, before it reaches the rule for the single command.
bool needsOneProfile(TMainCommand c) {
  switch (c) {
    case mcRenameProfile: case mcDeleteLogs: case mcDuplicate: case mcPreview: case mcProperties:
    case mcShowSource: case mcShowDestination: case mcPauseProfile: case mcShortcutDesktopCreate:
    case mcShortcutDesktopDelete: case mcShortcutStartMenuCreate: case mcShortcutStartMenuDelete:
      return true;
    default:
      return false;
  }
}

// Commands that change the profiles they act on: never on the running one.
bool changesProfile(TMainCommand c) {
  // mcDeleteSelected is absent because it has its own rule in commandEnabled: the running profile
  // alone is refused, three profiles with the running one among them are accepted.
  switch (c) {
    case mcRenameProfile: case mcDeleteLogs: case mcProperties: case mcResetError: case mcPreview:
      return true;
    default:
      return false;
  }
}
}  // namespace

const std::vector<TCommandInfo>& mainCommands() {
  // Built at the first call and kept until the program ends, so references to its rows stay valid.
  static const std::vector<TCommandInfo> commands = makeCommands();
  return commands;
}

// The index is not checked: mcCount has no row and must not be passed. A row added at one place in
// the table and another in the enum would shift the data of the commands between them.
const TCommandInfo& commandInfo(TMainCommand aCommand) { return mainCommands()[size_t(aCommand)]; }

bool commandVisible(TMainCommand aCommand, const TMainFormState& s) {
  return aCommand != mcStartServer || s.bServerFeature;
}

bool commandEnabled(TMainCommand aCommand, const TMainFormState& s) {
  // During startup only mcExit is available; once closing has begun, nothing is.
  if (!s.bStartupFinished || s.bClosing) return aCommand == mcExit && !s.bClosing;
  const TCommandInfo& info = commandInfo(aCommand);
  // Rows with bWindowLater stay disabled until the state marks their window as available, whatever
  // the later rules say.
  if (info.bWindowLater && !s.bWindowAvailable[aCommand]) return false;
  if (needsOneProfile(aCommand) && s.iSelected != 1) return false;
  // Applies to several selected profiles as well: mcResetError with three selected is refused if
  // the running one is among them.
  if (changesProfile(aCommand) && s.bRunningSelected) return false;
  // Reached only when the general refusals above have passed, so a case states just what is left:
  // mcDeleteLogs already has one selected profile that is not running.
  switch (aCommand) {
    case mcDeleteGroup: case mcRenameGroup: return s.iGroupTab > 0;
    case mcPauseAll: return s.bHasWatchers;
    case mcSilentMode: return !s.bRunActive;
    case mcRestartAdmin: return s.bCanElevate;
    case mcResetError: case mcRunSelected: return s.iSelected > 0;
    // The running profile is kept out of a deletion; the others may go.
    case mcDeleteSelected: return s.iSelected > 0 && !(s.iSelected == 1 && s.bRunningSelected);
    case mcDeleteLogs: return s.bLogsExist;
    case mcPauseProfile: return s.bSelectedHasSchedule;
    case mcSelectAll: return s.iProfileCount > 0;
    case mcRunGroup: return s.iProfileCount > 0;
    case mcStartServer: return s.bServerFeature;
    case mcPauseRun: case mcStopRun: return s.bRunActive;
    default: return true;
  }
}

std::string commandCaption(TMainCommand aCommand, const TMainFormState& s) {
  switch (aCommand) {
    case mcRunSelected: return runCommandCaption(s.iSelected);
    case mcDeleteSelected: return deleteCommandCaption(s.iSelected);
    // Names what a click would do, so the caption is the opposite of the present state.
    case mcSilentMode: return tx(s.bSilentMode ? silentModeTexts().sOff : silentModeTexts().sOn);
    case mcStartServer: return substitute(tx(*commandInfo(aCommand).pCaption), {kAppName});
    default: return tx(*commandInfo(aCommand).pCaption);
  }
}

std::string commandShortCutText(TMainCommand aCommand) {
  const int sc = commandInfo(aCommand).iShortCut;
  return sc ? shortCutToText(sc) : std::string();
}

}  // namespace vorsa
