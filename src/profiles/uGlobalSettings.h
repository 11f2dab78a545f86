// The global settings in "settings.dat": application-wide options and the
// remembered window state. readSettings turns the file into a record with every
// default and clamp applied; readGlobalSettings publishes that record and the
// engine's view of it process-wide; the writers store the options dialog's
// values and the window state at exit.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/_global_vars.h"
#include "common/uIniFile.h"

namespace vorsa {

// Where a run shows its progress; stored as the member name.
enum TProcessTypes {
  ptNoProgress = 0,
  ptProgressOnlyOnMainForm = 1,
  ptProgressWithDetails = 2,
  ptProgressInSystemTray = 3
};

const char* processTypeName(TProcessTypes a);
std::optional<TProcessTypes> processTypeFromName(std::string_view sName);
const char* eventLoggingName(TEventLogging a);
std::optional<TEventLogging> eventLoggingFromName(std::string_view sName);

inline constexpr int kViewDetails = 4;  // TCurrentView lvDetails
inline constexpr std::array<int, 6> kDefaultCols = {20, 15, 15, 11, 19, 19};
inline constexpr std::array<int, 2> kDefaultColsListDetails = {41, 55};

// Size and position of one window. The position counts only when both posx
// and posy were stored; otherwise the window is centred.
struct TWindowPlacement {
  int iWidth = 0;  // 0: the window's designed size
  int iHeight = 0;
  bool bHasPosition = false;
  int iPosX = 0;
  int iPosY = 0;
};

// The seven search check boxes and the last search text.
struct TSearchOptions {
  std::array<bool, 7> aFlags = {true, true, true, true, true, true, false};
  std::string sText;
};

struct TGlobalSettings {
  // Section "settings": options.
  int iLanguage = -1;  // 0 German, 1 English, 2 French; -1 from the system
  int iSaveLogsForDays = 7;
  TEventLogging aEventLogging = elLogEverything;
  bool bIgnoreNewDevices = false;
  std::vector<std::string> slIgnoreDrives;  // mount points
  int iCopyPriority = 1;                    // 0..3
  bool bShowProgress = true;
  TProcessTypes aProgressType = ptProgressWithDetails;
  bool bStartWithWindows = false;  // key name kept; here: start with the desktop session
  int iWaitAfterStart = 0;         // seconds, 0..3600
  bool bStartMinimised = false;
  bool bHideSysIcon = false;
  bool bMinimizeToTrayOnClose = false;
  bool bShowExitDlg = true;
  bool bShowSplashScreen = true;
  bool bMsgBoxShowCountdown = true;
  int iMsgBoxCountdown = 30;
  bool bEnableLowMemoryWarning = true;
  bool bMoveFilesToBin = true;
  bool bShowBalloonHints = true;
  bool bShowAnimatedTrayIcon = true;
  bool bUseMultithreading = false;
  int iMtMaxThreadNr = 0;  // readSettings: the processor count when absent
  int iMtMinCopyVolume = 250;
  bool bUseMultithreadingAdvanced = false;

  // E-mail report; the four texts are plain here and scrambled in the file.
  bool bNotEnabled = false;
  std::string sNotEmail;
  bool bNotLoginRequired = false;
  bool bNotOnlyOnErrors = false;
  std::string sNotSmtp;
  int iNotPort = 587;
  std::string sNotUsername;
  std::string sNotPassword;
  bool bUseSsl = false;
  int iTlsMode = -1;
  std::string sNotCaFile;  // empty: the system's CA store
  std::string sScramblerKey;  // readSettings: the built-in key when absent

  // Update check.
  bool bUseAutoUpdater = false;
  bool bConfirmUpdateInstallation = true;
  int iAutoUpdaterInterval = 7;
  bool bSilentUpdate = false;
  int iArchitecture = 0;  // 0 "x86", 1 "x64"

  // Kept as stored; their owners interpret them.
  std::string sProfileGroups;
  std::string sLastSelectedProfiles;
  std::string sArchiveTmpFile;
  bool bCorrectShutdown = false;  // the key exists and is true

  // Main window state.
  int iGroupPos = 0;
  int iView = kViewDetails;
  std::array<int, 6> aCols = kDefaultCols;
  std::array<int, 2> aColsListDetails = kDefaultColsListDetails;
  bool bSearchVisible = true;
  TSearchOptions aSearchOptions;
  int iLastGroup = 0;
  bool bShowToolbar = true;
  bool bShowStatusbar = true;
  bool bShowTips = true;

  // The "do not show again" marks (true: the question is shown); showexitdlg is bShowExitDlg.
  bool bShowSilentModeDlg = true;
  bool bShowRestartDlg = true;
  bool bShowProfSettingsDlg = true;
  bool bTooManyFilesDlg = true;
  bool bShowCrashedDlg = true;

  // Window sections.
  TWindowPlacement aForm{910, 650};
  TWindowPlacement aLogForm{1000, 600};
  TWindowPlacement aPreviewForm{1000, 600};
  TWindowPlacement aDetailsForm{};  // posx, posy and width only

  // Section "update".
  int64_t iUpdateLastCheck = 0;     // LC, local-clock Unix seconds
  int64_t iUpdateLastDownload = 0;  // LI
  std::string sOldVersion;
  bool bHasOldVersion = false;
  std::string sUpdateFilesPath;

  // Section "usagedata".
  bool bSendUsageData = false;
  std::string sUiSent;
};

// What readSettings cannot see in the file.
struct TSettingsReadContext {
  int iProcessors = 0;  // 0: this computer's count
  TEventLogging aCurrentLogging = elLogEverything;  // kept when the stored name is unknown
};

// Pure: every default and every clamp, nothing else touched.
TGlobalSettings readSettings(const TIniFile& ini, const TSettingsReadContext& ctx = {});

// The option values the engine acts on, as the central reader derives them.
struct TEngineOptions {
  int iCopyPriority = 1;
  bool bProgressMainForm = false;
  bool bProgressDetails = true;
  bool bProgressTray = false;
  bool bMoveFilesToBin = true;
  bool bShowBalloonHints = true;
  bool bAnimatedTrayIcon = true;
  bool bHideSysIcon = false;
  bool bCloseExits = true;  // minimizetotrayonclose inverted
  bool bMsgBoxShowCountdown = true;
  int iMsgBoxCountdown = 30;
  bool bUseMultithreading = false;
  int iMaxThreads = 1;
  int iMinCopyVolume = 250;
  bool bUseMultithreadingAdvanced = false;
  std::string sUpdateArchitecture = "x64";
};

// Silent mode turns balloons and the detail and tray progress kinds off.
// An architecture other than 0 or 1 keeps sPreviousArchitecture.
TEngineOptions deriveEngineOptions(const TGlobalSettings& s, bool bSilentMode,
                                   const std::string& sPreviousArchitecture);

// Called with the days to keep when savelogsfordays is above 0.
using TLogPruneHook = std::function<void(int iDays)>;
void setLogPruneHook(TLogPruneHook hook);

// The central reader: at start-up with both flags set, after the options
// dialog, a language change or a deferred reload with both clear. Opens
// "settings.dat" unless a file is passed in. Copies the logging level into
// appState() (unless the stored name is unknown) and publishes the record and
// the engine options.
TGlobalSettings readGlobalSettings(bool bSettingsReread, bool bFirstLoad, TIniFile* open = nullptr);

// The published copies (defaults before the first read).
TGlobalSettings globalSettings();
TEngineOptions engineOptions();

// One open-change-save cycle of "settings.dat", serialised with every other
// cycle of this process. Single-key writers use it too.
TFileResult changeSettingsFile(const std::function<void(TIniFile&)>& change);

// The options dialog's writer: every option key, the mail texts scrambled with
// the key in force (an empty text stored empty), then the start-with-system
// mirror. A text that cannot be scrambled stops before anything is stored.
TFileResult writeOptions(const TGlobalSettings& s);

// Window state at exit. The caller skips it when the program was started only
// to carry out a command.
struct TWindowState {
  TWindowPlacement aForm{910, 650};
  std::optional<TWindowPlacement> aLogForm;  // only when known
  std::optional<TWindowPlacement> aPreviewForm;
  int iGroupPos = 0;
  int iView = kViewDetails;
  std::array<int, 6> aCols = kDefaultCols;  // written only in the details view
  std::array<int, 2> aColsListDetails = kDefaultColsListDetails;  // 0 writes the default
  bool bSearchVisible = true;
  TSearchOptions aSearchOptions;
  int iLastGroup = 0;
  std::optional<std::string> sLastSelectedProfiles;  // "lastselectedprofiles", only when known
};
TFileResult saveWindowState(const TWindowState& w);

// First start: creates "settings.dat" with the single line "[settings]".
TFileResult ensureSettingsFile();

}  // namespace vorsa
