/*
 * Holds the values of the options dialog while they are edited, and turns stored settings into
 * field values and back. load fills the fields and keeps two more copies: the settings as read,
 * and the fields as loaded, to which cancel returns. Edits wait for save, but deleting ignored
 * drives and resetting the dialogs write at once. Numbers stay text during editing and are checked
 * again in toSettings. A reset of logging also changes the running program's level, which cancel
 * restores.
 */
#include "shell/uOptionsEditState.h"

#include <QThread>

#include <algorithm>

#include "common/_functions_string_utils.h"
#include "common/uIniFile.h"
#include "notify/uMailMessage.h"
#include "platform/uPriority.h"
#include "shell/uMessageBoxPolicy.h"
#include "shell/uOptionsTexts.h"

namespace vorsa {

namespace {
constexpr std::string_view kSettings = "settings";
constexpr int kDefaultLogDays = 7;
constexpr int kDefaultCountdown = 30;
constexpr int kDefaultMinVolume = 250;
constexpr int kDefaultPort = 587;
constexpr int kDefaultUpdateInterval = 7;

std::string numberText(int i) { return std::to_string(i); }

// Only U+0000..U+00FF survive the scrambler: UTF-8 of one byte, or two bytes led by C2 or C3.
bool scramblerCanStore(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) continue;
    // C2 and C3 lead the two-byte forms of U+0080 to U+00FF. "é" (C3 A9) passes, "€" (E2 82 AC)
    // fails at its first byte, and a lead byte at the end of the text fails too.
    if ((c != 0xC2 && c != 0xC3) || i + 1 >= s.size()) return false;
    const auto next = static_cast<unsigned char>(s[++i]);
    if ((next & 0xC0) != 0x80) return false;
  }
  return true;
}

// Finds the list entry for a stored delay. Index 0 stands in for whatever the list cannot show: 90
// seconds is no whole minute, and 300 seconds gives 5 minutes, which counts only if kWaitMinutes
// has it.
int waitIndexOfSeconds(int iSeconds) {
  if (iSeconds < 0 || iSeconds % 60 != 0) return 0;
  const auto it = std::find(kWaitMinutes.begin(), kWaitMinutes.end(), iSeconds / 60);
  return it == kWaitMinutes.end() ? 0 : int(it - kWaitMinutes.begin());
}

// A whole number in the field, else the fallback.
int fieldNumber(std::string_view sText, int iFallback) { return parseInt(trim(sText)).value_or(iFallback); }
}  // namespace

TOptionsEditState::TOptionsEditState() : TOptionsEditState(TEnvironment{}) {}

TOptionsEditState::TOptionsEditState(TEnvironment aEnvironment) : FaEnv(std::move(aEnvironment)) {
  // Must be known before defaults() is called, which derives the thread count from it. It is at
  // least 1, whatever Qt reports.
  FiProcessors = FaEnv.iProcessors > 0 ? FaEnv.iProcessors : std::max(1, QThread::idealThreadCount());
  if (!FaEnv.canUsePriority) FaEnv.canUsePriority = canUseCopyPriority;
  FaFields = defaults();
  FaLoaded = FaFields;
}

void TOptionsEditState::load() { load(TIniFile(dataFilePath("settings.dat"))); }

void TOptionsEditState::load(const TIniFile& ini) {
  TSettingsReadContext ctx;
  ctx.iProcessors = FiProcessors;
  ctx.aCurrentLogging = elLogEverything;  // a name that names no level shows the default
  // Kept whole as the base of toSettings, so settings without a field here survive a save.
  FaBase = readSettings(ini, ctx);
  const TGlobalSettings& s = FaBase;
  TOptionsFields f;

  // The language in use, not the one in the file: cancel compares against it to see whether the
  // language has been switched meanwhile.
  FiOldLanguage = currentLanguage();
  FbLangChanged = false;
  FaLiveLoggingBefore.reset();
  f.iLanguage = FiOldLanguage;
  f.sSaveLogsForDays = numberText(s.iSaveLogsForDays);
  f.aEventLogging = s.aEventLogging;
  f.slIgnoreDrives = s.slIgnoreDrives;
  f.bShowNewDrives = !s.bIgnoreNewDevices;

  f.bStartWithSystem = s.bStartWithWindows;
  f.iWaitIndex = waitIndexOfSeconds(ini.readInteger(kSettings, "waitafterstart", 0));
  f.bStartMinimised = s.bStartMinimised;
  f.bHideSysIcon = s.bHideSysIcon;
  f.bMinimizeToTrayOnClose = s.bMinimizeToTrayOnClose;
  f.bShowExitDlg = s.bShowExitDlg;
  f.bShowSplashScreen = s.bShowSplashScreen;
  f.bMsgBoxShowCountdown = s.bMsgBoxShowCountdown;
  f.sMsgBoxCountdown = numberText(s.iMsgBoxCountdown);
  f.bEnableLowMemoryWarning = s.bEnableLowMemoryWarning;

  f.iCopyPriority = s.iCopyPriority;
  f.bUseMultithreading = s.bUseMultithreading;
  // Read directly, so an absent key gives the processor count. A value outside the limits, too
  // high as well as too low, shows kMinThreads, as in leaveThreadCount.
  const int threads = ini.readInteger(kSettings, "mtmaxthreadnr", FiProcessors);
  f.sMtMaxThreadNr = numberText(threads < kMinThreads || threads > kMaxThreads ? kMinThreads : threads);
  f.sMtMinCopyVolume = numberText(s.iMtMinCopyVolume < 1 ? kDefaultMinVolume : s.iMtMinCopyVolume);
  f.bUseMultithreadingAdvanced = s.bUseMultithreadingAdvanced;

  f.bMoveFilesToBin = s.bMoveFilesToBin;
  f.bShowBalloonHints = s.bShowBalloonHints;
  f.bShowAnimatedTrayIcon = s.bShowAnimatedTrayIcon;
  f.bShowProgress = s.bShowProgress;
  f.aProgressType = s.aProgressType == ptNoProgress ? ptProgressWithDetails : s.aProgressType;

  f.bNotEnabled = s.bNotEnabled;
  f.sNotEmail = s.sNotEmail;
  f.bNotLoginRequired = s.bNotLoginRequired;
  f.sNotSmtp = s.sNotSmtp;
  f.sNotPort = numberText(s.iNotPort);
  f.sNotUsername = s.sNotUsername;
  f.sNotPassword = s.sNotPassword;
  f.bUseSsl = s.bUseSsl;
  f.iTlsMode = s.iTlsMode >= 0 && s.iTlsMode <= 3 ? s.iTlsMode : -1;
  f.bNotOnlyOnErrors = s.bNotOnlyOnErrors;

  f.bUseAutoUpdater = s.bUseAutoUpdater;
  f.bConfirmUpdateInstallation = s.bConfirmUpdateInstallation;
  f.sAutoUpdaterInterval = numberText(s.iAutoUpdaterInterval < 0 ? kDefaultUpdateInterval : s.iAutoUpdaterInterval);
  f.bSilentUpdate = s.bSilentUpdate;
  const int arch = ini.readInteger(kSettings, "architecture", 1);
  f.iArchitecture = arch == 0 || arch == 1 ? arch : 1;

  f.bSendUsageData = s.bSendUsageData;

  FaFields = f;
  FaLoaded = f;
  FaDriveChecked.assign(f.slIgnoreDrives.size(), false);
}

// Derives the state of the controls from the current fields, so it has to be asked again after an
// edit. The conditions build on one another: with 4 processors, multithreading ticked and "1" as
// thread count, the thread fields are enabled and the advanced option is not.
TOptionsEnabling TOptionsEditState::enabling() const {
  const TOptionsFields& f = FaFields;
  TOptionsEnabling e;
  e.bLogDays = f.aEventLogging != elLogNothing;
  e.bCountdownField = f.bMsgBoxShowCountdown;
  e.bMultithreading = FiProcessors > 1;
  e.bThreadFields = e.bMultithreading && f.bUseMultithreading;
  e.bAdvanced = e.bThreadFields && fieldNumber(f.sMtMaxThreadNr, 0) > 1;
  e.bSingleProcessorNote = !e.bMultithreading;
  e.bPriorityNeedsRights = !FaEnv.canUsePriority(f.iCopyPriority);
  e.bProgressRadios = f.bShowProgress;
  e.bMailControls = f.bNotEnabled;
  e.bLoginFields = f.bNotEnabled && f.bNotLoginRequired;
  e.bTlsList = f.bNotEnabled && f.bUseSsl;
  e.bTestMail = f.bNotEnabled && !trim(f.sNotEmail).empty();
  e.bAddressInvalid = !isValidMailAddress(trim(f.sNotEmail));
  e.bUpdateFields = f.bUseAutoUpdater;
  e.bDeleteCheckedDrives = std::find(FaDriveChecked.begin(), FaDriveChecked.end(), true) != FaDriveChecked.end();
  return e;
}

// Login follows the mail switch both ways: turning mail on also ticks it, turning mail off clears
// it.
void TOptionsEditState::setMailEnabled(bool bOn) {
  FaFields.bNotEnabled = bOn;
  FaFields.bNotLoginRequired = bOn;
}

// Stores the choice and tells the caller what to do; the switch itself is not made here. An index
// outside DE to FR changes nothing.
TLanguageSelect TOptionsEditState::selectLanguage(int iLanguage, bool bRunInProgress) {
  if (iLanguage < DE || iLanguage > FR) return lsNone;
  FaFields.iLanguage = iLanguage;
  const bool differs = iLanguage != int(currentLanguage());
  if (bRunInProgress) {
    // Overwritten at each choice, so going back to the language in use during the same run
    // withdraws the change.
    FbLangChanged = differs;
    return differs ? lsAfterRun : lsNone;
  }
  return differs ? lsSwitchNow : lsNone;
}

// Tidies the thread count when its field is left. A number above kMaxThreads falls to kMinThreads
// too, not to the maximum.
std::string TOptionsEditState::leaveThreadCount(std::string_view sText) {
  const auto v = parseInt(trim(sText));
  return v && *v >= kMinThreads && *v <= kMaxThreads ? numberText(*v) : numberText(kMinThreads);
}

// " 300 " becomes "300"; "0", "-5" and text without a number become "250".
std::string TOptionsEditState::leaveMinVolume(std::string_view sText) {
  const auto v = parseInt(trim(sText));
  return v && *v >= 1 ? numberText(*v) : numberText(kDefaultMinVolume);
}

std::string TOptionsEditState::typedPort(std::string_view sText) {
  const std::string t = trim(sText);
  // Empty text is let through, so the field can be cleared while typing; toSettings turns it into
  // 587.
  if (t.empty()) return t;
  const auto v = parseInt64(t);
  return v && *v >= 1 && *v <= 65535 ? t : numberText(kDefaultPort);
}

std::string TOptionsEditState::leaveUpdateInterval(std::string_view sText) {
  const std::string t = trim(sText);
  return t.empty() ? numberText(kDefaultUpdateInterval) : t;
}

TOptionsFields TOptionsEditState::defaults() const {
  TOptionsFields f;
  // Twice the processors, but never more than the store reads back.
  f.sMtMaxThreadNr = numberText(std::clamp(2 * FiProcessors, kMinThreads, kMaxThreads));
  return f;
}

// Copies the defaults of one page into the fields and leaves the other pages alone. A new field
// has to be added to its page here, or a reset passes over it.
void TOptionsEditState::resetInto(TOptionsFields& f, TOptionsPage aPage) const {
  const TOptionsFields d = defaults();
  switch (aPage) {
    case opGeneral:
      // The language and the ignored drives stay.
      f.sSaveLogsForDays = d.sSaveLogsForDays;
      f.aEventLogging = d.aEventLogging;
      f.bShowNewDrives = d.bShowNewDrives;
      break;
    case opProgram:
      f.bStartWithSystem = d.bStartWithSystem;
      f.iWaitIndex = d.iWaitIndex;
      f.bStartMinimised = d.bStartMinimised;
      f.bHideSysIcon = d.bHideSysIcon;
      f.bMinimizeToTrayOnClose = d.bMinimizeToTrayOnClose;
      f.bShowExitDlg = d.bShowExitDlg;
      f.bShowSplashScreen = d.bShowSplashScreen;
      f.bMsgBoxShowCountdown = d.bMsgBoxShowCountdown;
      f.sMsgBoxCountdown = d.sMsgBoxCountdown;
      f.bEnableLowMemoryWarning = d.bEnableLowMemoryWarning;
      break;
    case opPerformance:
      f.iCopyPriority = d.iCopyPriority;
      f.bUseMultithreading = d.bUseMultithreading;
      f.sMtMaxThreadNr = d.sMtMaxThreadNr;
      f.sMtMinCopyVolume = d.sMtMinCopyVolume;
      f.bUseMultithreadingAdvanced = d.bUseMultithreadingAdvanced;
      break;
    case opFileHandling:
      f.bMoveFilesToBin = d.bMoveFilesToBin;
      f.bShowBalloonHints = d.bShowBalloonHints;
      f.bShowAnimatedTrayIcon = d.bShowAnimatedTrayIcon;
      f.bShowProgress = d.bShowProgress;
      f.aProgressType = d.aProgressType;
      break;
    case opNotification:
      f.bNotEnabled = d.bNotEnabled;
      f.sNotEmail = d.sNotEmail;
      f.bNotLoginRequired = d.bNotLoginRequired;
      f.sNotSmtp = d.sNotSmtp;
      f.sNotPort = d.sNotPort;
      f.sNotUsername = d.sNotUsername;
      f.sNotPassword = d.sNotPassword;
      f.bUseSsl = d.bUseSsl;
      f.iTlsMode = d.iTlsMode;
      f.bNotOnlyOnErrors = d.bNotOnlyOnErrors;
      break;
    case opUpdate:
      f.bUseAutoUpdater = d.bUseAutoUpdater;
      f.bConfirmUpdateInstallation = d.bConfirmUpdateInstallation;
      f.sAutoUpdaterInterval = d.sAutoUpdaterInterval;
      f.bSilentUpdate = d.bSilentUpdate;
      f.iArchitecture = d.iArchitecture;
      break;
    case opUsageData:
      f.bSendUsageData = d.bSendUsageData;
      break;
  }
}

// Sets the running program's logging level at once, ahead of any save. Only the first call
// remembers the former level; a second would otherwise store elLogEverything, and cancel could not
// go back.
void TOptionsEditState::setLiveLoggingToDefault() {
  TAppState& app = appState();
  if (!FaLiveLoggingBefore) FaLiveLoggingBefore = app.aEventLogging.load();
  app.aEventLogging = elLogEverything;
}

void TOptionsEditState::resetPage(TOptionsPage aPage) {
  resetInto(FaFields, aPage);
  if (aPage == opGeneral) setLiveLoggingToDefault();
}

void TOptionsEditState::resetAll() {
  for (int p = 0; p < kOptionsPageCount; ++p) resetInto(FaFields, TOptionsPage(p));
  setLiveLoggingToDefault();
}

// Takes the ticked drives out of the settings file at once, without waiting for save. It works on
// the list found in the file, so entries appended there since the load are kept.
TFileResult TOptionsEditState::deleteCheckedDrives() {
  std::vector<std::string> remaining;
  const TFileResult r = changeSettingsFile([&](TIniFile& ini) {
    // Only entries that still stand at the place the list showed them go.
    const std::vector<std::string> stored = splitString(ini.readString(kSettings, "ignoredrives"), '|');
    for (size_t i = 0; i < stored.size(); ++i) {
      // Place and text must both match: with A|B|C stored and B ticked, A|C remains, but if X now
      // stands at the second place, X is kept.
      const bool checked = i < FaDriveChecked.size() && FaDriveChecked[i] && i < FaFields.slIgnoreDrives.size() &&
                           sameTextNoCase(trim(stored[i]), FaFields.slIgnoreDrives[i]);
      if (!checked && !trim(stored[i]).empty()) remaining.push_back(trim(stored[i]));
    }
    ini.writeString(kSettings, "ignoredrives", joinStrings(remaining, "|"));
  });
  if (!r) return r;
  FaFields.slIgnoreDrives = remaining;
  // Deleted drives must leave this copy too, or cancel would bring them back into the fields.
  FaLoaded.slIgnoreDrives = remaining;
  FaDriveChecked.assign(remaining.size(), false);
  return r;
}

TFileResult TOptionsEditState::resetDialogs() {
  if (!resetDontShowAgainMarks()) {
    TFileResult fail;
    fail.bOk = false;
    fail.sError = "Could not write settings.dat";
    return fail;
  }
  // The exit question's mark is also a field here. Both copies are set, so neither a later save
  // nor a cancel brings the old value back.
  FaFields.bShowExitDlg = true;
  FaLoaded.bShowExitDlg = true;
  return {};
}

const TText* TOptionsEditState::unstorableField() const {
  const TOptionsTexts& t = optionsTexts();
  const std::pair<const std::string*, const TText*> fields[] = {{&FaFields.sNotEmail, &t.sMailEnabled},
                                                                {&FaFields.sNotSmtp, &t.sSmtpServer},
                                                                {&FaFields.sNotUsername, &t.sUserName},
                                                                {&FaFields.sNotPassword, &t.sPassword}};
  for (const auto& [text, caption] : fields)
    if (!scramblerCanStore(*text)) return caption;
  return nullptr;
}

// Starts from the settings as loaded and overwrites what the fields cover. Numbers are checked
// again here, since a field may still hold text that gives no usable number.
TGlobalSettings TOptionsEditState::toSettings() const {
  const TOptionsFields& f = FaFields;
  TGlobalSettings s = FaBase;
  s.iLanguage = f.iLanguage;
  const int days = fieldNumber(f.sSaveLogsForDays, 0);
  s.iSaveLogsForDays = days < 0 ? 0 : days;  // empty keeps the logs for ever
  s.aEventLogging = f.aEventLogging;
  s.slIgnoreDrives = f.slIgnoreDrives;
  s.bIgnoreNewDevices = !f.bShowNewDrives;

  s.bStartWithWindows = f.bStartWithSystem;
  // Reverses waitIndexOfSeconds: an entry of 5 minutes is stored as 300. An index outside the list
  // means no delay.
  s.iWaitAfterStart = f.iWaitIndex >= 0 && f.iWaitIndex < int(kWaitMinutes.size()) ? kWaitMinutes[size_t(f.iWaitIndex)] * 60 : 0;
  s.bStartMinimised = f.bStartMinimised;
  s.bHideSysIcon = f.bHideSysIcon;
  s.bMinimizeToTrayOnClose = f.bMinimizeToTrayOnClose;
  s.bShowExitDlg = f.bShowExitDlg;
  s.bShowSplashScreen = f.bShowSplashScreen;
  s.bMsgBoxShowCountdown = f.bMsgBoxShowCountdown;
  const int countdown = fieldNumber(f.sMsgBoxCountdown, kDefaultCountdown);
  s.iMsgBoxCountdown = countdown < 0 ? kDefaultCountdown : countdown;
  s.bEnableLowMemoryWarning = f.bEnableLowMemoryWarning;

  s.iCopyPriority = std::clamp(f.iCopyPriority, 0, 3);
  s.bUseMultithreading = f.bUseMultithreading && FiProcessors > 1;
  s.iMtMaxThreadNr = fieldNumber(leaveThreadCount(f.sMtMaxThreadNr), kMinThreads);
  s.iMtMinCopyVolume = fieldNumber(leaveMinVolume(f.sMtMinCopyVolume), kDefaultMinVolume);
  s.bUseMultithreadingAdvanced = f.bUseMultithreadingAdvanced;

  s.bMoveFilesToBin = f.bMoveFilesToBin;
  s.bShowBalloonHints = f.bShowBalloonHints;
  s.bShowAnimatedTrayIcon = f.bShowAnimatedTrayIcon;
  s.bShowProgress = f.bShowProgress;
  s.aProgressType = f.aProgressType == ptNoProgress ? ptProgressWithDetails : f.aProgressType;

  s.bNotEnabled = f.bNotEnabled;
  s.sNotEmail = trim(f.sNotEmail);
  s.bNotLoginRequired = f.bNotLoginRequired;
  s.sNotSmtp = trim(f.sNotSmtp);
  // Two steps: typedPort turns 70000 into 587 and leaves empty text empty, which fieldNumber then
  // replaces with 587.
  s.iNotPort = fieldNumber(typedPort(f.sNotPort), kDefaultPort);
  s.sNotUsername = trim(f.sNotUsername);
  s.sNotPassword = f.sNotPassword;  // blanks can belong to a password
  s.bUseSsl = f.bUseSsl;
  s.iTlsMode = f.iTlsMode;
  s.bNotOnlyOnErrors = f.bNotOnlyOnErrors;

  s.bUseAutoUpdater = f.bUseAutoUpdater;
  s.bConfirmUpdateInstallation = f.bConfirmUpdateInstallation;
  const int interval = fieldNumber(f.sAutoUpdaterInterval, kDefaultUpdateInterval);
  s.iAutoUpdaterInterval = interval < 0 ? kDefaultUpdateInterval : interval;
  s.bSilentUpdate = f.bSilentUpdate;
  s.iArchitecture = f.iArchitecture;
  s.bSendUsageData = f.bSendUsageData;
  return s;
}

// Writes only when something was edited. After a success the new values become those cancel
// returns to, and the former logging level is forgotten; after a failure both stay, so the user
// can try again or cancel.
TOptionsEditState::TSaveResult TOptionsEditState::save() {
  TSaveResult r;
  if (!changed()) return r;
  r.aFile = writeOptions(toSettings());
  r.bWritten = r.aFile.bOk;
  if (r.bWritten) {
    FaLoaded = FaFields;
    FaLiveLoggingBefore.reset();
  }
  return r;
}

// Undoes the edits since the load or the last save, the running program's logging level included.
// The caller gets the language to switch back to, or nothing when the language in use is still the
// one found by load.
std::optional<int> TOptionsEditState::cancel() {
  if (FaLiveLoggingBefore) appState().aEventLogging = *FaLiveLoggingBefore;
  FaLiveLoggingBefore.reset();
  FaFields = FaLoaded;
  FbLangChanged = false;
  if (int(currentLanguage()) != FiOldLanguage) return FiOldLanguage;
  return std::nullopt;
}

// Uses the fields as they stand, saved or not, with the same trimming and port rule as toSettings,
// so a test tries what a save would store.
TMailSettings TOptionsEditState::testMailSettings() const {
  const TOptionsFields& f = FaFields;
  TMailSettings m;
  m.sRecipient = trim(f.sNotEmail);
  m.sHost = trim(f.sNotSmtp);
  m.iPort = fieldNumber(typedPort(f.sNotPort), kDefaultPort);
  m.bLoginRequired = f.bNotLoginRequired;
  m.sUsername = trim(f.sNotUsername);
  m.sPassword = f.sNotPassword;
  m.bUseSsl = f.bUseSsl;
  m.iTlsMode = f.iTlsMode;
  m.sCaFile = FaBase.sNotCaFile;
  return m;
}

}  // namespace vorsa
