// The options dialog without widgets: what each control shows when the
// dialog opens, which controls are enabled, the rules of the number fields,
// the resets, the actions that act at once, and what "OK" stores. The window
// binds its controls to TOptionsFields and asks this class everything else.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/_global_vars.h"
#include "notify/uSendMail.h"
#include "profiles/uGlobalSettings.h"
#include "text/language.h"

namespace vorsa {

class TIniFile;

enum TOptionsPage { opGeneral, opProgram, opPerformance, opFileHandling, opNotification, opUpdate, opUsageData };
inline constexpr int kOptionsPageCount = 7;

// The choices of "Nach Programmstart ... Minute(n) warten".
inline constexpr std::array<int, 9> kWaitMinutes = {0, 1, 2, 4, 5, 10, 20, 30, 60};
// The thread count the store accepts; a larger one reads back as 2.
inline constexpr int kMinThreads = 2;
inline constexpr int kMaxThreads = 25;

// What the controls hold. Number fields are texts: their rules speak of empty fields.
struct TOptionsFields {
  // "Allgemein".
  int iLanguage = DE;
  std::string sSaveLogsForDays = "7";
  TEventLogging aEventLogging = elLogEverything;
  std::vector<std::string> slIgnoreDrives;  // mount points
  bool bShowNewDrives = true;               // "ignorenewdevices" inverted
  // "Programmoptionen".
  bool bStartWithSystem = false;
  int iWaitIndex = 0;  // into kWaitMinutes; -1: nothing selected
  bool bStartMinimised = false;
  bool bHideSysIcon = false;
  bool bMinimizeToTrayOnClose = false;
  bool bShowExitDlg = true;
  bool bShowSplashScreen = true;
  bool bMsgBoxShowCountdown = true;
  std::string sMsgBoxCountdown = "30";
  bool bEnableLowMemoryWarning = true;
  // "Performance".
  int iCopyPriority = 1;
  bool bUseMultithreading = false;
  std::string sMtMaxThreadNr = "2";
  std::string sMtMinCopyVolume = "250";
  bool bUseMultithreadingAdvanced = false;
  // "Dateiverarbeitung".
  bool bMoveFilesToBin = true;
  bool bShowBalloonHints = true;
  bool bShowAnimatedTrayIcon = true;
  bool bShowProgress = true;
  TProcessTypes aProgressType = ptProgressWithDetails;  // ptNoProgress: no radio selected
  // "Benachrichtigung".
  bool bNotEnabled = false;
  std::string sNotEmail;
  bool bNotLoginRequired = false;
  std::string sNotSmtp;
  std::string sNotPort = "587";
  std::string sNotUsername;
  std::string sNotPassword;
  bool bUseSsl = false;
  int iTlsMode = -1;  // -1: no selection
  bool bNotOnlyOnErrors = false;
  // "Update".
  bool bUseAutoUpdater = false;
  bool bConfirmUpdateInstallation = true;
  std::string sAutoUpdaterInterval = "7";
  bool bSilentUpdate = false;
  int iArchitecture = 1;
  // "Nutzerstatistiken".
  bool bSendUsageData = false;

  bool operator==(const TOptionsFields&) const = default;
};

struct TOptionsEnabling {
  bool bLogDays = true;
  bool bCountdownField = true;
  bool bMultithreading = true;   // the check box itself: more than one processor
  bool bThreadFields = false;    // thread count and minimum volume
  bool bAdvanced = false;
  bool bSingleProcessorNote = false;
  bool bPriorityNeedsRights = false;
  bool bProgressRadios = true;
  bool bMailControls = false;    // every control of the page but the switch itself
  bool bLoginFields = false;
  bool bTlsList = false;
  bool bTestMail = false;
  bool bAddressInvalid = false;  // the address field is drawn red and bold
  bool bUpdateFields = false;
  bool bDeleteCheckedDrives = false;
};

// What selecting a language in the list does.
enum TLanguageSelect { lsNone, lsSwitchNow, lsAfterRun };

class TOptionsEditState {
public:
  struct TEnvironment {
    int iProcessors = 0;  // 0: this computer's count
    // Whether the copy threads may have that priority here; unset: ask the system.
    std::function<bool(int iCopyPriority)> canUsePriority;
  };
  TOptionsEditState();
  explicit TOptionsEditState(TEnvironment aEnvironment);

  // The showing: every control from the settings file, the language list on
  // the language in force. Forgets the changes of an earlier showing.
  void load(const TIniFile& settings);
  void load();  // "settings.dat" of the data directory

  TOptionsFields& fields() { return FaFields; }
  const TOptionsFields& fields() const { return FaFields; }
  const TOptionsFields& loaded() const { return FaLoaded; }
  int processors() const { return FiProcessors; }
  bool changed() const { return !(FaFields == FaLoaded); }

  TOptionsEnabling enabling() const;
  // The check marks of the ignored-drives list (not stored; they choose what to delete).
  void setDriveChecks(std::vector<bool> aChecked) { FaDriveChecked = std::move(aChecked); }
  const std::vector<bool>& driveChecks() const { return FaDriveChecked; }

  // Switching e-mail notification sets "Login erforderlich" to the same state.
  void setMailEnabled(bool bOn);

  // The language list. Without a run the switch happens at once; during a
  // run it is only noted and happens after the run, once stored.
  TLanguageSelect selectLanguage(int iLanguage, bool bRunInProgress);
  int languageAtShowing() const { return FiOldLanguage; }
  bool languageChangedDuringRun() const { return FbLangChanged; }

  // Rules of the number fields.
  static std::string leaveThreadCount(std::string_view sText);     // outside 2..25 or empty: "2"
  static std::string leaveMinVolume(std::string_view sText);       // empty or below 1: "250"
  static std::string typedPort(std::string_view sText);            // non-empty and outside 1..65535: "587"
  static std::string leaveUpdateInterval(std::string_view sText);  // empty: "7"

  // The resets change the controls only. Resetting the logging choice also
  // sets the running program's level at once; cancel() puts it back.
  TOptionsFields defaults() const;
  void resetPage(TOptionsPage aPage);
  void resetAll();

  // Act at once and store at once; the loaded values follow, so they do not
  // count as changes of this showing.
  TFileResult deleteCheckedDrives();
  TFileResult resetDialogs();  // "Dialoge zurücksetzen": every do-not-show-again question again

  // The caption of the first mail field holding characters the store cannot
  // keep (only U+0000..U+00FF can be scrambled); nullptr when all can be stored.
  const TText* unstorableField() const;

  // What "OK" stores, with the fallbacks of the empty and invalid fields.
  TGlobalSettings toSettings() const;
  struct TSaveResult {
    bool bWritten = false;  // nothing is written without a change
    TFileResult aFile;
  };
  // Writes every option (and the autostart entry) when something changed.
  TSaveResult save();
  // "Abbrechen": the live logging level a reset changed comes back. Returns
  // the language to switch back to when it was switched during this showing.
  std::optional<int> cancel();

  // The test mail with the values being edited (the password exactly as typed).
  TMailSettings testMailSettings() const;

private:
  void resetInto(TOptionsFields& f, TOptionsPage aPage) const;
  void setLiveLoggingToDefault();

  TEnvironment FaEnv;
  int FiProcessors = 1;
  TOptionsFields FaFields;
  TOptionsFields FaLoaded;
  TGlobalSettings FaBase;  // the file as read, for the keys no control shows
  std::vector<bool> FaDriveChecked;
  int FiOldLanguage = DE;
  bool FbLangChanged = false;
  std::optional<int> FaLiveLoggingBefore;
};

}  // namespace vorsa
