/*
 * Loads "settings.dat" into a TGlobalSettings record, keeps the latest record and the engine
 * options derived from it for the whole process, and writes changes back to the file. On a read,
 * readSettings fills the record, deriveEngineOptions reduces it to what the engine needs, and
 * readGlobalSettings replaces both shared copies under one mutex. Writers take the separate file
 * lock, load the file afresh, change some keys and save. Writing does not touch the shared copies,
 * so new values become visible to globalSettings and engineOptions only after another
 * readGlobalSettings.
 */
#include "profiles/uGlobalSettings.h"

#include "profiles/_functions_load_profiles.h"

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "common/_functions_string_utils.h"
#include "common/uScrambler.h"
#include "logging/_functions_log.h"
#include "platform/uAutostart.h"

namespace vorsa {

namespace {

constexpr std::string_view kSettings = "settings";
constexpr std::string_view kSettingsFile = "settings.dat";
// In seconds. Applied both when reading and when writing, so a value outside the range neither
// enters the record nor gets back into the file.
constexpr int kMaxWaitAfterStart = 3600;
// A threshold, not a cap: readSettings replaces a larger number with 2 instead of lowering it to
// 25.
constexpr int kMaxThreadsAccepted = 25;

// The enum value is the index, so the order here must match TProcessTypes. These texts are also
// what the file stores; changing one makes existing files fall back to the default kind.
constexpr const char* kProcessTypeNames[] = {"ptNoProgress", "ptProgressOnlyOnMainForm", "ptProgressWithDetails",
                                             "ptProgressInSystemTray"};
// Indexed by the TEventLogging value, so the order must follow that enum; the texts are the stored
// form.
constexpr const char* kEventLoggingNames[] = {"elLogOnlyErrorsAndSummary", "elLogEverything", "elLogNothing"};

// Serialises every open-change-save cycle of "settings.dat" in this process,
// so two writers never lose each other's keys.
// "settings.dat" is also written by the group edits of the profile store:
// one lock for both keeps their open-change-save cycles apart.
std::recursive_mutex& settingsFileLock() { return profileStoreLock(); }

// Qt may be unable to detect the count; the lower bound keeps the result usable as a thread number
// in any case.
int processorCount() { return std::max(1, QThread::idealThreadCount()); }

// Until the first read, every reader sees the defaults of an empty file.
struct TPublished {
  // Guards the three members below. It is not recursive, so no code holding it may call
  // globalSettings, engineOptions or setLogPruneHook.
  std::mutex aLock;
  TGlobalSettings aSettings = readSettings(TIniFile{});
  // Must stay declared after aSettings: members are initialised in declaration order, and this one
  // is computed from that record.
  TEngineOptions aOptions = deriveEngineOptions(aSettings, false, "x64");
  TLogPruneHook aPruneHook;
};
TPublished& published() {
  // Built on the first call, which C++ makes thread-safe, so no start-up order between source
  // files has to be kept.
  static TPublished p;
  return p;
}

// A flag as the program writes it ("-1"/"0"); any other integer but 0, or
// the word "True", also reads as true.
std::optional<bool> parseFlag(std::string_view s) {
  // An empty optional means "not a flag" and lets the caller keep its own default, which is
  // different from a stored false.
  const std::string t = trim(s);
  if (sameTextNoCase(t, "true")) return true;
  if (sameTextNoCase(t, "false")) return false;
  if (auto v = parseInt64(t)) return *v != 0;
  return std::nullopt;
}

// A "|" list of column shares: an entry that is not a number, is negative or
// is missing takes the default entry at its position.
template <size_t N>
std::array<int, N> readShares(const TIniFile& ini, std::string_view key, const std::array<int, N>& defaults) {
  // Starting from the defaults covers every gap: with defaults 20|15|15|11|19|19, a stored
  // "30|x|-5" gives 30, 15, 15, 11, 19, 19. Entries beyond N are ignored, and 0 is accepted.
  std::array<int, N> out = defaults;
  if (!ini.valueExists(kSettings, key)) return out;
  const auto parts = splitString(ini.readString(kSettings, key), '|');
  for (size_t i = 0; i < N && i < parts.size(); ++i) {
    auto v = parseInt(parts[i]);
    if (v && *v >= 0) out[i] = *v;
  }
  return out;
}

// Reads the form searchOptionsText writes: one entry for each flag, then the search text. A
// missing key gives the defaults of TSearchOptions, and an entry that is no flag leaves the
// default at its position.
TSearchOptions readSearchOptions(const TIniFile& ini) {
  TSearchOptions out;
  if (!ini.valueExists(kSettings, "searchoptions")) return out;
  const auto parts = splitString(ini.readString(kSettings, "searchoptions"), '|');
  for (size_t i = 0; i < out.aFlags.size() && i < parts.size(); ++i)
    if (auto f = parseFlag(parts[i])) out.aFlags[i] = *f;
  // The search text is the rest of the line: a "|" typed into it stays part of it.
  if (parts.size() > out.aFlags.size()) {
    // With seven flags, "-1|-1|-1|-1|-1|-1|0|a|b" splits into nine parts; the last two are joined
    // again to the text "a|b".
    std::vector<std::string> rest(parts.begin() + ptrdiff_t(out.aFlags.size()), parts.end());
    out.sText = joinStrings(rest, "|");
  }
  return out;
}

// Each flag is followed by its own "|", so the text begins right after the seventh bar and needs
// no escaping. The number of flags is part of the stored format: another count would shift where
// the text starts.
std::string searchOptionsText(const TSearchOptions& o) {
  std::string s;
  for (bool f : o.aFlags) s += f ? "-1|" : "0|";
  return s + o.sText;
}

// Missing sizes come from def. The position is taken only when both coordinates exist and parse,
// so a window never gets one stored coordinate paired with a made-up one.
TWindowPlacement readPlacement(const TIniFile& ini, std::string_view section, TWindowPlacement def) {
  TWindowPlacement p = def;
  p.iWidth = ini.readInteger(section, "width", def.iWidth);
  p.iHeight = ini.readInteger(section, "height", def.iHeight);
  if (ini.valueExists(section, "posx") && ini.valueExists(section, "posy")) {
    auto x = parseInt(ini.readString(section, "posx"));
    auto y = parseInt(ini.readString(section, "posy"));
    if (x && y) {
      p.bHasPosition = true;
      p.iPosX = *x;
      p.iPosY = *y;
    }
  }
  return p;
}

// Without a position, posx and posy are not touched, so coordinates already in the section stay
// there.
void writePlacement(TIniFile& ini, std::string_view section, const TWindowPlacement& p) {
  ini.writeInteger(section, "width", p.iWidth);
  ini.writeInteger(section, "height", p.iHeight);
  if (p.bHasPosition) {
    ini.writeInteger(section, "posx", p.iPosX);
    ini.writeInteger(section, "posy", p.iPosY);
  }
}

// The blank check comes first because an empty text is stored empty, not scrambled; there is
// nothing to descramble then.
std::string readScrambled(const TIniFile& ini, std::string_view key, const std::string& sKey) {
  const std::string stored = ini.readString(kSettings, key);
  if (trim(stored).empty()) return {};
  return descramble(stored, sKey);
}

}  // namespace

// The range check keeps a value cast from a stray integer from indexing outside the name table;
// such a value is named as the default kind.
const char* processTypeName(TProcessTypes a) {
  return a >= ptNoProgress && a <= ptProgressInSystemTray ? kProcessTypeNames[a] : kProcessTypeNames[ptProgressWithDetails];
}

// Ignores case and surrounding blanks. An unknown name gives no value, so the caller decides on
// the fallback; readSettings takes ptProgressWithDetails.
std::optional<TProcessTypes> processTypeFromName(std::string_view sName) {
  const std::string t = trim(sName);
  for (int i = 0; i < 4; ++i)
    if (sameTextNoCase(t, kProcessTypeNames[i])) return TProcessTypes(i);
  return std::nullopt;
}

// Out-of-range values get the name of elLogEverything, which keeps the array access within bounds.
const char* eventLoggingName(TEventLogging a) {
  return a >= elLogOnlyErrorsAndSummary && a <= elLogNothing ? kEventLoggingNames[a] : kEventLoggingNames[elLogEverything];
}

// Unknown names give no value on purpose: readSettings then keeps the current level, and
// readGlobalSettings uses the same test to decide whether to touch the application state.
std::optional<TEventLogging> eventLoggingFromName(std::string_view sName) {
  const std::string t = trim(sName);
  for (int i = 0; i < 3; ++i)
    if (sameTextNoCase(t, kEventLoggingNames[i])) return TEventLogging(i);
  // Earlier versions of this program stored the first level under a shorter name.
  if (sameTextNoCase(t, "elLogOnlyErrors")) return elLogOnlyErrorsAndSummary;
  return std::nullopt;
}

TGlobalSettings readSettings(const TIniFile& ini, const TSettingsReadContext& ctx) {
  // A count passed in the context replaces the computer's own, which makes the thread settings
  // below independent of the machine.
  const int iProcessors = ctx.iProcessors > 0 ? ctx.iProcessors : processorCount();
  const std::string_view S = kSettings;
  TGlobalSettings s;

  s.iLanguage = ini.readInteger(S, "language", -1);
  s.iSaveLogsForDays = ini.readInteger(S, "savelogsfordays", 7);
  // Only negative values are replaced. 0 stays 0 and means that readGlobalSettings does not call
  // the prune hook.
  if (s.iSaveLogsForDays < 0) s.iSaveLogsForDays = 7;
  // Two different fallbacks: a missing key reads as elLogEverything, while a name that is present
  // but unknown keeps the level from the context.
  s.aEventLogging = eventLoggingFromName(ini.readString(S, "eventloggingtype", "elLogEverything"))
                        .value_or(ctx.aCurrentLogging);
  s.bIgnoreNewDevices = ini.readBool(S, "ignorenewdevices", false);
  for (const std::string& d : splitString(ini.readString(S, "ignoredrives"), '|'))
    if (!trim(d).empty()) s.slIgnoreDrives.push_back(trim(d));
  s.iCopyPriority = ini.readInteger(S, "copypriority", 1);
  // An out-of-range priority goes back to the default 1 rather than to the nearest limit: a stored
  // 9 gives 1, not 3.
  if (s.iCopyPriority < 0 || s.iCopyPriority > 3) s.iCopyPriority = 1;
  s.bShowProgress = ini.readBool(S, "showprogress", true);
  s.aProgressType = processTypeFromName(ini.readString(S, "progresstype")).value_or(ptProgressWithDetails);
  s.bStartWithWindows = ini.readBool(S, "startwithwindows", false);
  // Here the nearest limit is taken: 5000 becomes 3600 and -5 becomes 0.
  s.iWaitAfterStart = std::clamp(ini.readInteger(S, "waitafterstart", 0), 0, kMaxWaitAfterStart);
  s.bStartMinimised = ini.readBool(S, "startminimised", false);
  s.bHideSysIcon = ini.readBool(S, "hidesysicon", false);
  s.bMinimizeToTrayOnClose = ini.readBool(S, "minimizetotrayonclose", false);
  s.bShowExitDlg = ini.readBool(S, "showexitdlg", true);
  s.bShowSplashScreen = ini.readBool(S, "showsplashscreen", true);
  s.bMsgBoxShowCountdown = ini.readBool(S, "msgboxshowcountdown", true);
  // A negative countdown would close a notice at once; it means the default.
  s.iMsgBoxCountdown = ini.readInteger(S, "msgboxcountdown", 30);
  if (s.iMsgBoxCountdown < 0) s.iMsgBoxCountdown = 30;
  s.bEnableLowMemoryWarning = ini.readBool(S, "enablelowmemorywarning", true);
  s.bMoveFilesToBin = ini.readBool(S, "movefilestobin", true);
  s.bShowBalloonHints = ini.readBool(S, "showballoonhints", true);
  s.bShowAnimatedTrayIcon = ini.readBool(S, "showanimatedtrayicon", true);

  // With a single processor the result is false whatever the file says.
  s.bUseMultithreading = iProcessors >= 2 && ini.readBool(S, "usemultithreading", false);
  s.iMtMaxThreadNr = ini.readInteger(S, "mtmaxthreadnr", iProcessors);
  // The default passes through this check too: with no stored value on 32 processors, 32 exceeds
  // 25 and becomes 2. The check for less than 1 comes afterwards, so its processor count is not
  // limited again.
  if (s.iMtMaxThreadNr > kMaxThreadsAccepted) s.iMtMaxThreadNr = 2;
  // Fewer than one copy thread cannot copy anything.
  if (s.iMtMaxThreadNr < 1) s.iMtMaxThreadNr = iProcessors;
  s.iMtMinCopyVolume = ini.readInteger(S, "mtmincopyvolume", 250);
  // Uses the flag as corrected above, not the stored key, so the advanced mode cannot be on while
  // multithreading is off.
  s.bUseMultithreadingAdvanced = s.bUseMultithreading && ini.readBool(S, "usemultithreadingadvanced", false);

  s.sScramblerKey = trim(ini.readString(S, "scramblerkey"));
  // The key has to be settled before the four readScrambled calls below, which all use it.
  if (s.sScramblerKey.empty()) s.sScramblerKey = std::string(kDefaultScramblerKey);
  s.bNotEnabled = ini.readBool(S, "notenabled", false);
  s.sNotEmail = readScrambled(ini, "notemail", s.sScramblerKey);
  s.bNotLoginRequired = ini.readBool(S, "notloginrequired", false);
  s.bNotOnlyOnErrors = ini.readBool(S, "notonlyonerrors", false);
  s.sNotSmtp = readScrambled(ini, "notsmtp", s.sScramblerKey);
  s.iNotPort = ini.readInteger(S, "notport", 587);
  s.sNotUsername = readScrambled(ini, "notusername", s.sScramblerKey);
  s.sNotPassword = readScrambled(ini, "notpassword", s.sScramblerKey);
  s.bUseSsl = ini.readBool(S, "usessl", false);
  s.iTlsMode = ini.readInteger(S, "tlsmode", -1);
  s.sNotCaFile = trim(ini.readString(S, "notcafile"));

  s.bUseAutoUpdater = ini.readBool(S, "useautoupdater", false);
  s.bConfirmUpdateInstallation = ini.readBool(S, "confirmupdateinstallation", true);
  s.iAutoUpdaterInterval = ini.readInteger(S, "autoupdaterinterval", 7);
  s.bSilentUpdate = ini.readBool(S, "silentupdate", false);
  s.iArchitecture = ini.readInteger(S, "architecture", 0);

  s.sProfileGroups = ini.readString(S, "profilegroups");
  s.sLastSelectedProfiles = ini.readString(S, "lastselectedprofiles");
  s.sArchiveTmpFile = ini.readString(S, "archivetmpfile");
  s.bCorrectShutdown = ini.readBool(S, "correctshutdown", false);

  s.iGroupPos = ini.readInteger(S, "grouppos", 0);
  s.iView = ini.readInteger(S, "view", kViewDetails);
  s.aCols = readShares(ini, "cols", kDefaultCols);
  s.aColsListDetails = readShares(ini, "colslistdetails", kDefaultColsListDetails);
  s.bSearchVisible = ini.readBool(S, "searchvisible", true);
  s.aSearchOptions = readSearchOptions(ini);
  s.iLastGroup = ini.readInteger(S, "lastgroup", 0);
  s.bShowToolbar = ini.readBool(S, "showtoolbar", true);
  s.bShowStatusbar = ini.readBool(S, "showstatusbar", true);
  s.bShowTips = ini.readBool(S, "showtips", true);

  s.bShowSilentModeDlg = ini.readBool(S, "showsilentmodedlg", true);
  s.bShowRestartDlg = ini.readBool(S, "showrestartdlg", true);
  s.bShowProfSettingsDlg = ini.readBool(S, "showprofsettingsdlg", true);
  s.bTooManyFilesDlg = ini.readBool(S, "toomanyfilesdlg", true);
  s.bShowCrashedDlg = ini.readBool(S, "showcrasheddlg", true);

  s.aForm = readPlacement(ini, "form", {910, 650});
  s.aLogForm = readPlacement(ini, "logform", {1000, 600});
  s.aPreviewForm = readPlacement(ini, "previewform", {1000, 600});
  s.aDetailsForm = readPlacement(ini, "detailsform", {});

  s.iUpdateLastCheck = ini.readInt64("update", "LC", 0);
  s.iUpdateLastDownload = ini.readInt64("update", "LI", 0);
  // Presence is kept apart from the text, because a key stored with an empty value would otherwise
  // look the same as no key.
  s.bHasOldVersion = ini.valueExists("update", "oldversion");
  s.sOldVersion = ini.readString("update", "oldversion");
  s.sUpdateFilesPath = ini.readString("update", "updatefilespath");
  s.bSendUsageData = ini.readBool("usagedata", "sendusagedata", false);
  s.sUiSent = ini.readString("usagedata", "uisent");
  return s;
}

// At most one of the three progress flags comes out true, since each asks for a different
// aProgressType. With showprogress off all three are false; in silent mode only the main form kind
// can remain.
TEngineOptions deriveEngineOptions(const TGlobalSettings& s, bool bSilentMode, const std::string& sPreviousArchitecture) {
  TEngineOptions o;
  o.iCopyPriority = s.iCopyPriority;
  o.bProgressMainForm = s.bShowProgress && s.aProgressType == ptProgressOnlyOnMainForm;
  o.bProgressDetails = s.bShowProgress && !bSilentMode && s.aProgressType == ptProgressWithDetails;
  o.bProgressTray = s.bShowProgress && !bSilentMode && s.aProgressType == ptProgressInSystemTray;
  o.bMoveFilesToBin = s.bMoveFilesToBin;
  o.bShowBalloonHints = s.bShowBalloonHints && !bSilentMode;
  o.bAnimatedTrayIcon = s.bShowAnimatedTrayIcon;
  o.bHideSysIcon = s.bHideSysIcon;
  o.bCloseExits = !s.bMinimizeToTrayOnClose;
  o.bMsgBoxShowCountdown = s.bMsgBoxShowCountdown;
  o.iMsgBoxCountdown = s.iMsgBoxCountdown;
  o.bUseMultithreading = s.bUseMultithreading;
  o.iMaxThreads = s.iMtMaxThreadNr;
  o.iMinCopyVolume = s.iMtMinCopyVolume;
  o.bUseMultithreadingAdvanced = s.bUseMultithreadingAdvanced;
  o.sUpdateArchitecture = s.iArchitecture == 0   ? "x86"
                          : s.iArchitecture == 1 ? "x64"
                                                 : sPreviousArchitecture;
  return o;
}

// Replaces the hook set before; an empty one turns pruning off. It takes effect at the next
// readGlobalSettings, as nothing is called from here.
void setLogPruneHook(TLogPruneHook hook) {
  TPublished& p = published();
  std::lock_guard<std::mutex> g(p.aLock);
  p.aPruneHook = std::move(hook);
}

TGlobalSettings readGlobalSettings(bool bSettingsReread, bool bFirstLoad, TIniFile* open) {
  // Separators, window placement and the main list are the front end's part;
  // it reads them from the published record.
  (void)bSettingsReread;
  (void)bFirstLoad;
  // Declared outside the block so that the file object outlives it: open points into it until the
  // end of the method.
  std::optional<TIniFile> own;
  if (!open) {
    // The file lock is held only while opening and checking the file. A file passed in by the
    // caller is used as it is, without taking the lock here.
    std::lock_guard<std::recursive_mutex> g(settingsFileLock());
    own.emplace(dataFilePath(std::string(kSettingsFile)));
    open = &*own;
    // A failed load is logged but does not stop the method; the rest runs on and publishes the
    // resulting record.
    if (own->loadState() == TIniFile::lsFailed)
      writeSystemLog("The settings \"" + own->path() + "\" cannot be read: the defaults are used and the file is " +
                     "not written (" + std::strerror(own->loadErrno()) + ")");
  }
  TAppState& state = appState();
  TSettingsReadContext ctx;
  // Gives readSettings the level in force, so that a record read with an unknown level name
  // carries that level and not a default.
  ctx.aCurrentLogging = TEventLogging(state.aEventLogging.load());
  const TGlobalSettings s = readSettings(*open, ctx);

  TLogPruneHook prune;
  {
    TPublished& p = published();
    std::lock_guard<std::mutex> g(p.aLock);
    // The hook is copied under the mutex and called after its release. It may therefore call
    // globalSettings itself without a deadlock, but it still sees the previous record, as
    // publishing comes later.
    prune = p.aPruneHook;
  }
  if (prune && s.iSaveLogsForDays > 0) prune(s.iSaveLogsForDays);

  // An unknown name leaves both the level and the saved level as they are.
  if (eventLoggingFromName(open->readString(kSettings, "eventloggingtype", "elLogEverything"))) {
    state.aEventLogging = s.aEventLogging;
    state.aSavedEventLogging = s.aEventLogging;
  }

  {
    TPublished& p = published();
    std::lock_guard<std::mutex> g(p.aLock);
    // The architecture published last is the fallback: if "x64" is in force and the file says 2,
    // it stays "x64". Reading it and replacing both copies under one lock keeps two concurrent
    // reads from mixing their results.
    p.aOptions = deriveEngineOptions(s, state.bSilentMode.load(), p.aOptions.sUpdateArchitecture);
    p.aSettings = s;
  }
  return s;
}

// Returns a copy, so the caller's record does not change during a later read. Calling this and
// engineOptions one after the other takes the lock twice, and a new record may be published in
// between.
TGlobalSettings globalSettings() {
  TPublished& p = published();
  std::lock_guard<std::mutex> g(p.aLock);
  return p.aSettings;
}

TEngineOptions engineOptions() {
  TPublished& p = published();
  std::lock_guard<std::mutex> g(p.aLock);
  return p.aOptions;
}

// The file is loaded again inside the lock, so change works on the current content and keys it
// does not set are kept. The lock is recursive, so a thread that already holds the profile store's
// lock can call this.
TFileResult changeSettingsFile(const std::function<void(TIniFile&)>& change) {
  std::lock_guard<std::recursive_mutex> g(settingsFileLock());
  TIniFile ini(dataFilePath(std::string(kSettingsFile)));
  change(ini);
  return ini.save();
}

// Works in the order check paths, scramble, save, set autostart; the first failure ends it and is
// returned. Both checks come before the file is opened, so a rejected value leaves the file
// unchanged.
TFileResult writeOptions(const TGlobalSettings& s) {
  // A path with a line break cannot be stored as it is; storing another path is no answer.
  std::vector<std::string> paths = s.slIgnoreDrives;
  // The CA file is added to a local copy of the list only to share the check; the list stored
  // later is s.slIgnoreDrives itself.
  paths.push_back(s.sNotCaFile);
  for (const std::string& path : paths)
    if (path.find_first_of("\r\n") != std::string::npos) {
      TFileResult fail;
      fail.bOk = false;
      // Set by hand, since no system call has failed here that would supply an error number.
      fail.iErrno = EINVAL;
      fail.sError = "A path contains a line break and cannot be stored: \"" + escapeForLog(path) + "\"";
      return fail;
    }
  // Scramble first: a text that cannot be stored must not leave a half-written
  // or mangled set of mail settings behind.
  const std::string key = currentScramblerKey();
  struct TScrambled {
    const char* sKey;
    // Points into the caller's record, which outlives this array; only the scrambled form is held
    // here.
    const std::string* pText;
    std::string sStored;
  };
  TScrambled texts[] = {{"notemail", &s.sNotEmail, {}},
                        {"notsmtp", &s.sNotSmtp, {}},
                        {"notusername", &s.sNotUsername, {}},
                        {"notpassword", &s.sNotPassword, {}}};
  for (TScrambled& t : texts) {
    TScrambleResult r = scramble(*t.pText, 0, 5, key);
    if (!r.bOk) {
      TFileResult fail;
      fail.bOk = false;
      fail.sError = std::string("The setting \"") + t.sKey + "\" cannot be stored: " + r.sError;
      return fail;
    }
    t.sStored = std::move(r.sText);
  }

  TFileResult saved = changeSettingsFile([&](TIniFile& ini) {
    const std::string_view S = kSettings;
    ini.writeInteger(S, "language", s.iLanguage);
    ini.writeInteger(S, "savelogsfordays", s.iSaveLogsForDays);
    ini.writeString(S, "eventloggingtype", eventLoggingName(s.aEventLogging));
    ini.writeBool(S, "ignorenewdevices", s.bIgnoreNewDevices);
    ini.writeString(S, "ignoredrives", joinStrings(s.slIgnoreDrives, "|"));
    ini.writeInteger(S, "copypriority", s.iCopyPriority);
    ini.writeBool(S, "showprogress", s.bShowProgress);
    ini.writeString(S, "progresstype", processTypeName(s.aProgressType));
    ini.writeBool(S, "startwithwindows", s.bStartWithWindows);
    // Repeats the clamp of readSettings, because the record may come from a caller that changed it
    // after reading.
    ini.writeInteger(S, "waitafterstart", std::clamp(s.iWaitAfterStart, 0, kMaxWaitAfterStart));
    ini.writeBool(S, "startminimised", s.bStartMinimised);
    ini.writeBool(S, "hidesysicon", s.bHideSysIcon);
    ini.writeBool(S, "minimizetotrayonclose", s.bMinimizeToTrayOnClose);
    ini.writeBool(S, "showexitdlg", s.bShowExitDlg);
    ini.writeBool(S, "showsplashscreen", s.bShowSplashScreen);
    ini.writeBool(S, "msgboxshowcountdown", s.bMsgBoxShowCountdown);
    ini.writeInteger(S, "msgboxcountdown", s.iMsgBoxCountdown < 0 ? 30 : s.iMsgBoxCountdown);
    ini.writeBool(S, "enablelowmemorywarning", s.bEnableLowMemoryWarning);
    ini.writeBool(S, "movefilestobin", s.bMoveFilesToBin);
    ini.writeBool(S, "showballoonhints", s.bShowBalloonHints);
    ini.writeBool(S, "showanimatedtrayicon", s.bShowAnimatedTrayIcon);
    ini.writeBool(S, "usemultithreading", s.bUseMultithreading);
    // Stored as given; the limits for the thread number are applied when the file is read.
    ini.writeInteger(S, "mtmaxthreadnr", s.iMtMaxThreadNr);
    ini.writeInteger(S, "mtmincopyvolume", s.iMtMinCopyVolume);
    ini.writeBool(S, "usemultithreadingadvanced", s.bUseMultithreadingAdvanced);
    ini.writeBool(S, "notenabled", s.bNotEnabled);
    ini.writeBool(S, "notloginrequired", s.bNotLoginRequired);
    ini.writeBool(S, "notonlyonerrors", s.bNotOnlyOnErrors);
    ini.writeInteger(S, "notport", s.iNotPort);
    for (const TScrambled& t : texts) ini.writeString(S, t.sKey, t.sStored);
    ini.writeBool(S, "usessl", s.bUseSsl);
    ini.writeInteger(S, "tlsmode", s.iTlsMode);
    ini.writeString(S, "notcafile", s.sNotCaFile);
    ini.writeBool(S, "useautoupdater", s.bUseAutoUpdater);
    ini.writeBool(S, "confirmupdateinstallation", s.bConfirmUpdateInstallation);
    ini.writeInteger(S, "autoupdaterinterval", s.iAutoUpdaterInterval);
    ini.writeBool(S, "silentupdate", s.bSilentUpdate);
    ini.writeInteger(S, "architecture", s.iArchitecture);
    ini.writeBool("usagedata", "sendusagedata", s.bSendUsageData);
  });
  // Stops before the autostart entry is changed, so the system does not follow a choice that the
  // file failed to store.
  if (!saved) return saved;
  // The file is already saved at this point. A failure returned from here concerns only the
  // autostart entry, and the options stay stored.
  return setStartWithSystem(s.bStartWithWindows, executablePath());
}

// Writes all window state in one cycle, so it is saved together or not at all. Optional members
// that are not set leave their keys as they are.
TFileResult saveWindowState(const TWindowState& w) {
  TFileResult r = changeSettingsFile([&](TIniFile& ini) {
    const std::string_view S = kSettings;
    writePlacement(ini, "form", w.aForm);
    if (w.aLogForm) writePlacement(ini, "logform", *w.aLogForm);
    if (w.aPreviewForm) writePlacement(ini, "previewform", *w.aPreviewForm);
    ini.writeInteger(S, "grouppos", w.iGroupPos);
    ini.writeInteger(S, "view", w.iView);
    // In other views the shares stored from the last details view are kept.
    if (w.iView == kViewDetails) {
      std::vector<std::string> cols;
      for (int c : w.aCols) cols.push_back(std::to_string(c));
      ini.writeString(S, "cols", joinStrings(cols, "|"));
    }
    // A share of 0 is replaced with the default at its position: 0 and 60 are stored as "41|60".
    std::vector<std::string> details;
    for (size_t i = 0; i < w.aColsListDetails.size(); ++i)
      details.push_back(std::to_string(w.aColsListDetails[i] == 0 ? kDefaultColsListDetails[i] : w.aColsListDetails[i]));
    ini.writeString(S, "colslistdetails", joinStrings(details, "|"));
    ini.writeBool(S, "searchvisible", w.bSearchVisible);
    ini.writeString(S, "searchoptions", searchOptionsText(w.aSearchOptions));
    ini.writeInteger(S, "lastgroup", w.iLastGroup);
    if (w.sLastSelectedProfiles) ini.writeString(S, "lastselectedprofiles", *w.sLastSelectedProfiles);
    // Goes into the same save as the window state, so the mark is stored only if that save
    // succeeds.
    ini.writeBool(S, "correctshutdown", true);
  });
  if (r) writeSystemLog("Settings saved");
  return r;
}

TFileResult ensureSettingsFile() {
  // Held across both the check and the creation; otherwise another thread could save settings
  // between them and have its file replaced with the empty section. An existing file is left
  // alone, whatever it contains.
  std::lock_guard<std::recursive_mutex> g(settingsFileLock());
  const std::string path = dataFilePath(std::string(kSettingsFile));
  if (pathExists(path)) return {};
  return writeFileAtomic(path, "[settings]\n", kDataFileMode);
}

}  // namespace vorsa
