// The main window's commands without widgets: which exist, their captions and
// shortcuts, and when each is available. The window makes one QAction per
// command and asks commandEnabled whenever the state changes.
#pragma once

#include <string>
#include <vector>

#include "text/language.h"

namespace vorsa {

enum TMainCommand {
  // "Datei"
  mcNewProfile, mcNewGroup, mcDeleteGroup, mcRenameGroup, mcTabTop, mcTabBottom, mcPauseAll, mcSilentMode,
  mcRestart, mcRestartAdmin, mcMinimizeToTray, mcExit,
  // "Bearbeiten"
  mcResetError, mcResetAllErrors, mcRunSelected, mcDeleteSelected, mcRenameProfile, mcDeleteLogs, mcDuplicate,
  mcPreview, mcProperties, mcShowSource, mcShowDestination, mcSearch, mcRefresh, mcSelectAll, mcOptions,
  // "Tools"
  mcImport, mcExport, mcDriveLetters, mcBatchFile, mcStartServer,
  // "Ansicht"
  mcToolbar, mcStatusbar, mcTips, mcViewLargeIcons, mcViewSmallIcons, mcViewList, mcViewListDetails, mcViewDetails,
  mcShowLog,
  // Help
  mcStatistics, mcResetDialogs, mcWelcome, mcContact, mcWebPage, mcCheckUpdates, mcAbout,
  // Context menu, toolbar and progress buttons
  mcPauseProfile, mcShortcutDesktopCreate, mcShortcutDesktopDelete, mcShortcutStartMenuCreate,
  mcShortcutStartMenuDelete, mcRunGroup, mcPauseRun, mcStopRun,
  mcCount
};

enum TMenuPlace { mpFile, mpEdit, mpTools, mpView, mpHelp, mpContext };

struct TCommandInfo {
  TMainCommand aCommand;
  TMenuPlace aMenu;
  const TText* pCaption;
  int iShortCut = 0;         // virtual key with kShortCut* bits, 0 for none
  bool bCheckable = false;
  bool bWindowLater = false;  // its window is not built yet: present but disabled
  const char* sIconName = nullptr;  // freedesktop icon name, nullptr for none
};

// Every command, in menu order.
const std::vector<TCommandInfo>& mainCommands();
const TCommandInfo& commandInfo(TMainCommand aCommand);

// What the availability of the commands depends on.
struct TMainFormState {
  bool bStartupFinished = false;
  bool bClosing = false;
  bool bRunActive = false;
  bool bSilentMode = false;
  int iProfileCount = 0;       // rows shown
  int iSelected = 0;           // rows selected
  bool bRunningSelected = false;  // the running profile is among the selected
  bool bSelectedHasSchedule = false;  // exactly one selected with a watcher
  bool bLogsExist = false;     // of the one selected profile
  int iGroupTab = 0;           // 0: "Alle Profile"
  int iGroupCount = 0;
  bool bHasWatchers = false;
  bool bCanElevate = false;    // pkexec exists
  bool bServerFeature = false;
  bool bWindowAvailable[mcCount] = {};  // later windows switch their command on here
};

bool commandEnabled(TMainCommand aCommand, const TMainFormState& s);
bool commandVisible(TMainCommand aCommand, const TMainFormState& s);
// The caption in the current language, per state where it depends on it
// ("Profil ausführen"/"Profile ausführen", "Silent Mode aktivieren"/"deaktivieren").
std::string commandCaption(TMainCommand aCommand, const TMainFormState& s);
// The shortcut as the program shows it ("Shift+STRG+R"); empty for none.
std::string commandShortCutText(TMainCommand aCommand);

}  // namespace vorsa
