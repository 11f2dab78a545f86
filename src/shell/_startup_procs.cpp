#include "shell/_startup_procs.h"

#include "schedule/uTriggerWiring.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "common/_functions_pump.h"
#include "copy/_functions_pause.h"
#include "copy/threadCopyProcess.h"
#include "copy/uArchiveName.h"
#include "copy/uProgressDisplay.h"
#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "logging/_functions_log.h"
#include "logging/_functions_log_files.h"
#include "notify/uSendMail.h"
#include "platform/_functions_files.h"
#include "platform/uFd.h"
#include "platform/uHandOver.h"
#include "platform/uInstanceLock.h"
#include "platform/uMounts.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/uGlobalSettings.h"
#include "remote/uCommandServer.h"
#include "remote/uParameterProcessing.h"
#include "run/_functions_run_profile.h"
#include "run/uRunObserver.h"
#include "schedule/threadProfileWatcher.h"
#include "schedule/uRunQueue.h"
#include "shell/uSessionEnd.h"
#include "shell/uShellTexts.h"
#include "text/lang_tables.h"
#include "text/language.h"

namespace vorsa {

namespace {
int gSignalPipe[2] = {-1, -1};
TLifeCycleHooks gLifeCycle;
bool gCloseStarted = false;
bool gRestarted = false;
bool gHeadlessArg = false;
int gSessionEnd = -1;  // a TSessionEnd to ask logind for once closed

void onTerminationSignal(int iSignal) {
  const char c = char(iSignal);
  [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/";
}

bool hasArg(const std::vector<std::string>& args, std::string_view name) {
  for (size_t i = 1; i < args.size(); ++i) {
    std::string a = args[i];
    if (a.empty() || (a[0] != '-' && a[0] != '/')) continue;  // a value such as a profile named "help"
    a.erase(0, 1);
    if (!a.empty() && a[0] == '-') a.erase(0, 1);  // --name as well
    if (sameTextNoCase(a, name)) return true;
  }
  return false;
}

void tellUser(const std::string& sText) { std::fprintf(stderr, "%s: %s\n", kExecutableName, sText.c_str()); }

QString pkexecPath() { return QStandardPaths::findExecutable("pkexec"); }

// Starts the program anew, detached; elevated through pkexec.
bool startNewInstance(const QStringList& args, bool bElevated) {
  const QString exe = QString::fromLocal8Bit(executablePath().c_str());
  if (!bElevated) return QProcess::startDetached(exe, args);
  const QString pkexec = pkexecPath();
  if (pkexec.isEmpty()) return false;
  return QProcess::startDetached(pkexec, QStringList{exe} + args);
}

void defaultCleanUpArchive(const std::string& sPath) {
  struct stat st {};
  // Only the file itself: a link or a folder under that name is not ours to remove.
  if (sPath.empty() || sPath[0] != '/' || ::lstat(sPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (::unlink(sPath.c_str()) != 0)
    writeSystemLog("Could not remove the temporary archive \"" + escapeForLog(sPath) + "\": " + std::strerror(errno));
}

void finishClose() {
  if (commandServerExists()) commandServer().stopServer(false);
  if (gLifeCycle.stopWatchers) gLifeCycle.stopWatchers();
  if (gLifeCycle.saveState) gLifeCycle.saveState();
  if (!writeCorrectShutdown()) writeSystemLog("Could not record the correct shut-down in settings.dat");
  if (gSessionEnd >= 0) {
    if (std::string err = requestSessionEnd(TSessionEnd(gSessionEnd)); !err.empty())
      writeSystemLog("Could not end the session: " + err);
  }
  QCoreApplication::exit(runsExitCode());
}
}  // namespace

void setLifeCycleHooks(TLifeCycleHooks hooks) { gLifeCycle = std::move(hooks); }

TLifeCycleHooks defaultLifeCycleHooks() {
  TLifeCycleHooks h;
  h.installCopyWorker = [] { installCopyWorker(); };
  h.startWatchers = [] { startTriggers(); };
  h.stopWatchers = [] { stopTriggers(); };
  h.runStartProfiles = [] { runStartProfiles(); };
  h.runEndProfiles = [] { runEndProfiles(); };
  h.cleanUpArchiveTempFile = [] { cleanUpArchiveTempFile(); };
  h.pauseRun = [](bool bPause) { bPause ? pauseRun() : resumeRun(); };
  h.pauseProfileSchedule = [](const std::string& sName, bool bPause) {
    const std::optional<bool> paused = isWatcherPaused(sName);
    if (!paused) return false;
    if (*paused != bPause) pauseToggle(sName);
    return true;
  };
  return h;
}

namespace {
template <class F>
void fillUnset(F& target, const F& fallback) {
  if (!target) target = fallback;
}
}  // namespace

TDataDirChoice chooseDataDirectory(const std::string& sExecutablePath) {
  TDataDirChoice choice;
  const std::string exeDir = parentPath(sExecutablePath);
  const std::string portable = joinPath(exeDir, "Vorsa");
  if (!sExecutablePath.empty() &&
      (directoryExists(portable) || isRemovableFileSystem(exeDir) || isNetworkFileSystem(exeDir))) {
    choice.sDir = portable;
    choice.bPortable = true;
    return choice;
  }
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base = xdg && *xdg && xdg[0] == '/' ? std::string(xdg) : joinPath(homeFolder(), ".config");
  choice.sDir = joinPath(base, "Vorsa");
  choice.bFirstStart = !directoryExists(choice.sDir);
  return choice;
}

std::string prepareDataDirectory(const std::string& sDir) {
  if (auto r = ensureDirectory(sDir, kDataDirMode); !r) return r.sError;
  struct stat st;
  if (::stat(sDir.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
    ::chmod(sDir.c_str(), kDataDirMode);  // the data folder holds credentials: ours alone
  // The data folder itself must take files: that is where everything is written.
  std::string probe = joinPath(sDir, ".writetest.XXXXXX");
  TFd fd(::mkostemp(probe.data(), O_CLOEXEC));
  if (!fd) return "The data folder \"" + sDir + "\" is not writable: " + std::strerror(errno);
  fd.reset();
  ::unlink(probe.c_str());
  return {};
}

bool wantsHeadless(const std::vector<std::string>& args) {
  if (hasArg(args, "headless")) return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !(display && *display) && !(wayland && *wayland);
}

std::string helpText() {
  return std::string(kAppName) + " " VORSA_VERSION
         "\n\nUsage: vorsa-backup [options]\n\n"
         "  -runprofile NAME[,NAME...]   run profiles (names with blanks in quotes)\n"
         "  -rungroup GROUP              run every profile of a group\n"
         "  -destinationdir FOLDER       with a run: use this destination\n"
         "  -nopreview                   with a run: no preview and no question\n"
         "  -showmessageonfinish         with a run: report when done\n"
         "  -exit [force]                close (after the runs)\n"
         "  -silent, -set silentmode|normalmode\n"
         "  -cancel, -pause [NAME], -resume [NAME], -restart [force] [silent] [admin]\n"
         "  -noportabledialogue          first start: use the portable folder without asking\n"
         "  -headless     run without windows (also when no display is available)\n"
         + std::string(kCommandServerEnabled
                           ? "  -startserver [PORT [MODE]] [local|online]   start the command server (MODE: 0 normal,\n"
                             "                               1 whitelist, 2 blacklist; no PORT: a random one)\n"
                             "  -stopserver                  stop the command server\n"
                             "      The command server's protocol is cleartext and has no password: allow only\n"
                             "      trusted machines (a firewall) or reach it through an SSH tunnel.\n"
                           : "") +
         "  -version      print the version and exit\n"
         "  -help         print this help and exit\n\n"
         "A second start hands its parameters to the running instance and ends with 1.\n"
         "Exit codes after -exit: 0 every run clean, 2 a run failed, was refused or cancelled.\n\n"
         "Data folder: a folder \"Vorsa\" beside the program (portable use), otherwise\n"
         "$XDG_CONFIG_HOME/Vorsa (~/.config/Vorsa).\n";
}

std::string headlessStartLine(const std::string& sDataDir) {
  const size_t profiles = listProfiles().size();
  const size_t watched = watcherNames().size();
  return "running without windows; data folder " + escapeForLog(sDataDir) + ", " + std::to_string(profiles) +
         (profiles == 1 ? " profile, " : " profiles, ") + std::to_string(watched) +
         (watched == 1 ? " schedule" : " schedules") + " watched; stop with Ctrl+C or \"" + kExecutableName +
         " -exit\"";
}

bool writeCorrectShutdown() {
  return static_cast<bool>(changeSettingsFile([](TIniFile& ini) { ini.writeBool("settings", "correctshutdown", true); }));
}

bool detectUncleanExit(bool bFirstStart) {
  TIniFile before(dataFilePath("settings.dat"));
  const bool unclean = !bFirstStart && !before.readBool("settings", "correctshutdown", false);
  if (unclean) {
    writeSystemLog("Possible crash detected (not closed correctly last time)");
    // The clean-up reads "archivetmpfile" itself, so the key goes only afterwards.
    if (gLifeCycle.cleanUpArchiveTempFile) gLifeCycle.cleanUpArchiveTempFile();
    else defaultCleanUpArchive(before.readString("settings", "archivetmpfile"));
  }
  changeSettingsFile([&](TIniFile& ini) {
    ini.deleteKey("settings", "correctshutdown");
    if (unclean) ini.deleteKey("settings", "archivetmpfile");
  });
  return unclean;
}

void closeProgram(TCloseKind aKind) {
  TAppState& app = appState();
  if (!app.bStartupFinished) {
    // Put off until start-up is done.
    QTimer::singleShot(50, QCoreApplication::instance(), [aKind] { closeProgram(aKind); });
    return;
  }
  if (gCloseStarted) return;
  gCloseStarted = true;
  // Nothing new starts; the running profile is cancelled (the end-of-program
  // profiles of a user's close run afterwards).
  app.bClosing = true;
  dropRunRequests();
  if (isRunInProgress()) TRunProfileFunctions::cancelRun(false);
  // Wait from the event loop itself, not nested inside the run that must end.
  auto* timer = new QTimer(QCoreApplication::instance());  // owned by the application
  timer->setInterval(25);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, aKind] {
    if (isRunInProgress() || runRequestsPending()) return;
    timer->stop();
    timer->deleteLater();
    if (aKind == ckUser && gLifeCycle.runEndProfiles) gLifeCycle.runEndProfiles();
    finishClose();
  });
  timer->start();
}

void closeProgramAndEndSession(int iSessionEnd) {
  if (gCloseStarted || iSessionEnd < seLogOff || iSessionEnd > sePowerOff) return;
  gSessionEnd = iSessionEnd;
  closeProgram(ckUser);
}

void restartProgram(bool bElevated, bool bSilent) {
  TAppState& app = appState();
  if (!app.bStartupFinished || gCloseStarted) return;
  if (!app.bSilentMode && !app.bHeadless && globalSettings().bShowRestartDlg) {
    TQuestion q;
    q.sTitle = tx(messageDialogs().sConfirmationTitle);
    q.sText = substitute(tx(shellTexts().sReallyRestart), {kAppName});
    q.aButtons = {mbYes, mbNo};
    q.aDefault = mbNo;
    q.sDontShowAgainKey = "showrestartdlg";
    if (uiObserver().ask(q) != mbYes) return;
  }
  if (bElevated && pkexecPath().isEmpty()) {
    writeSystemLog("Restart with administrator rights is not possible: pkexec is missing");
    return;
  }
  QStringList args{kSelfRestartMarker};
  if (bSilent || app.bSilentMode) args << "-silent";
  if (gHeadlessArg) args << "-headless";
  // A running command server starts again in the new instance on its port and in its mode.
  if (commandServerExists())
    for (const std::string& a : commandServer().restartArguments()) args << QString::fromStdString(a);
  if (!startNewInstance(args, bElevated)) {
    writeSystemLog("Could not start the new instance for the restart");
    return;
  }
  closeProgram(ckWithoutAsking);
}

int runApplication(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (hasArg(args, "version")) {
    std::printf("%s %s\n", kAppName, VORSA_VERSION);
    return 0;
  }
  if (hasArg(args, "help") || hasArg(args, "h") || hasArg(args, "?")) {
    std::fputs(helpText().c_str(), stdout);
    return 0;
  }

  QElapsedTimer startTimer;
  startTimer.start();
  const TCommandLine cmd = parseCommandLine(args);
  gHeadlessArg = cmd.bHeadless;
  appState().bHeadless = wantsHeadless(args);
  std::unique_ptr<QCoreApplication> appObject =
      !appState().bHeadless && gLifeCycle.createApplication ? gLifeCycle.createApplication(argc, argv) : nullptr;
  if (!appObject) {
    appState().bHeadless = true;
    appObject = std::make_unique<QCoreApplication>(argc, argv);
  }
  QCoreApplication& app = *appObject;
  QCoreApplication::setApplicationName(kExecutableName);

  // One instance per user. A restarted instance waits for the old one; any
  // other second start hands its parameters over and ends.
  TInstanceLock lock;
  if (cmd.bSelfRestart) {
    if (!lock.acquireWithin(kRestartLockWaitMs)) {
      tellUser(lock.folderFailed() ? lock.error() : "the previous instance did not close in time");
      return 1;
    }
  } else if (!lock.tryAcquire()) {
    if (lock.folderFailed()) {
      tellUser(lock.error());
      return 1;
    }
    std::vector<std::string> items{"setforeground"};
    if (cmd.hasHandOverKeyword()) items.assign(args.begin() + 1, args.end());
    std::string err;
    const auto reply = sendHandOver(handOverSocketPath(), items, kHandOverTimeoutMs, &err);
    if (!reply) tellUser("hand-over failed: " + err);
    else
      for (size_t i = 1; i < reply->size(); ++i) std::printf("%s\n", escapeForLog((*reply)[i]).c_str());
    return 1;
  }
  gRestarted = cmd.bSelfRestart;
  THandOverServer server([](const std::vector<std::string>& items) { return processHandOver(items); });
  if (std::string err; !server.listen(handOverSocketPath(), &err)) tellUser("no hand-over from second starts: " + err);

  // The file-name check.
  const std::string exe = executablePath();
  if (fileNameOf(exe) != kExecutableName) {
    pickStartupLanguage();
    tellUser(tx(shellTexts().sWrongFileName) + " \"" + kExecutableName + "\" !\r\n\r\n" + tx(shellTexts().sAppWillEnd));
    return 1;
  }

  // The data directory.
  TDataDirChoice choice = chooseDataDirectory(exe);
  bool becamePortable = false;
  if (choice.bFirstStart) {
    bool portable = cmd.bNoPortableDialogue;
    if (!portable) {
      TQuestion q;
      q.sTitle = tx(messageDialogs().sConfirmationTitle);
      q.sText = tx(shellTexts().sFirstStart) + "\r\n\r\n" + tx(shellTexts().sAskPortable);
      q.aButtons = {mbYes, mbNo, mbCancel};
      q.aDefault = mbNo;
      const TMessageButton answer = uiObserver().ask(q);
      if (answer == mbCancel) return 1;
      portable = answer == mbYes;
    }
    if (portable) {
      choice.sDir = joinPath(parentPath(exe), "Vorsa");
      choice.bPortable = becamePortable = true;
    }
  }
  if (cmd.bAdmin && ::geteuid() != 0) {  // root already has the rights asked for
    QStringList restartArgs{kSelfRestartMarker};
    if (becamePortable) restartArgs << "-noportabledialogue";
    if (startNewInstance(restartArgs, true)) return 1;
    tellUser(tx(shellTexts().sAdminUnavailable));
  }
  if (std::string err = prepareDataDirectory(choice.sDir); !err.empty()) {
    tellUser(err);
    TQuestion q;
    q.sTitle = tx(messageDialogs().sErrorTitle);
    q.sText = substitute(tx(shellTexts().sNoAccess), {kAppName}) + "\r\n" + choice.sDir + "\r\n\r\n" +
              substitute(tx(shellTexts().sAskAdmin), {kAppName});
    q.aKind = mkError;
    q.aButtons = {mbYes, mbNo};
    q.aDefault = mbNo;
    if (uiObserver().ask(q) == mbYes) startNewInstance({kSelfRestartMarker}, true);
    return 1;
  }
  setDataDirectory(choice.sDir);
  const bool firstStart = !fileExists(dataFilePath("profiles.dat"));
  // Only a settings file that an earlier start left behind can miss its close mark.
  const bool settingsExisted = fileExists(dataFilePath("settings.dat"));
  ensureSettingsFile();
  setLogPruneHook([](int iDays) {
    TPruneOptions options;
    options.iDays = iDays;
    pruneLogs(options);
  });
  {
    TIniFile settings(dataFilePath("settings.dat"));
    pickStartupLanguage(settings);
    readGlobalSettings(true, true, &settings);
    if (settings.isModified()) settings.save();
  }
  if (cmd.bSilent) appState().bSilentMode = true;
  writeSystemLog(std::string(kAppName) + (gRestarted ? " restarted" : " started"));

  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
  }
  QSocketNotifier notifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
    char c = 0;
    while (::read(gSignalPipe[0], &c, 1) == 1) {
      // SIGTERM ends the session's programs: like the end of a Windows session.
      closeProgram(c == SIGINT ? ckUser : ckWithoutAsking);
    }
  });

  {
    const TLifeCycleHooks defaults = defaultLifeCycleHooks();
    fillUnset(gLifeCycle.installCopyWorker, defaults.installCopyWorker);
    fillUnset(gLifeCycle.startWatchers, defaults.startWatchers);
    fillUnset(gLifeCycle.stopWatchers, defaults.stopWatchers);
    fillUnset(gLifeCycle.runStartProfiles, defaults.runStartProfiles);
    fillUnset(gLifeCycle.runEndProfiles, defaults.runEndProfiles);
    fillUnset(gLifeCycle.cleanUpArchiveTempFile, defaults.cleanUpArchiveTempFile);
    fillUnset(gLifeCycle.pauseRun, defaults.pauseRun);
    fillUnset(gLifeCycle.pauseProfileSchedule, defaults.pauseProfileSchedule);
  }
  if (gLifeCycle.installCopyWorker) gLifeCycle.installCopyWorker();
  TProgressFeeder progressFeeder;  // the run's progress to the windows or the terminal
  progressFeeder.start();
  installReportMail();
  // Runs started by watchers and start profiles count towards the exit code too.
  addRunFinishedListener([](const std::string&, const TRunOutcome& outcome) { noteRunOutcome(outcome); });
  TCommandHooks hooks;
  hooks.closeProgram = [] { closeProgram(ckWithoutAsking); };
  hooks.restartProgram = [](bool bElevated, bool bSilent) { restartProgram(bElevated, bSilent); };
  hooks.pauseRun = gLifeCycle.pauseRun;
  hooks.pauseProfileSchedule = gLifeCycle.pauseProfileSchedule;
  hooks.runStartProfiles = gLifeCycle.runStartProfiles;
  setCommandHooks(hooks);

  // The previous close, before anything runs that could write a new temporary archive.
  const bool unclean = detectUncleanExit(firstStart || !settingsExisted);
  const TGlobalSettings settings = globalSettings();
  if (unclean && args.size() == 1 && !appState().bSilentMode && !settings.bStartMinimised &&
      settings.bShowCrashedDlg) {
    TQuestion q;
    q.sTitle = tx(messageDialogs().sInformationTitle);
    q.sText = substitute(tx(shellTexts().sCrashed), {kAppName}) + "\r\n\r\n" +
              substitute(tx(shellTexts().sCrashedAdvice), {kAppName});
    q.aKind = mkInformation;
    q.aButtons = {mbOk};
    q.aDefault = mbOk;
    q.sDontShowAgainKey = "showcrasheddlg";
    uiObserver().ask(q);
  }

  if (gLifeCycle.showWindows && !appState().bHeadless) gLifeCycle.showWindows();
  if (gLifeCycle.startWatchers) gLifeCycle.startWatchers();
  appState().bStartupFinished = true;
  writeSystemLog(std::string(kAppName) + " initialised in " + std::to_string(startTimer.elapsed()) + " milli seconds");
  if (appState().bHeadless && ::isatty(STDERR_FILENO)) tellUser(headlessStartLine(dataDirectory()));
  // Hand-overs that came in meanwhile are carried out now, in their order.
  server.setReady();
  QTimer::singleShot(0, &app, [cmd, firstStart] { processOwnCommandLine(cmd, firstStart); });

  const int rc = app.exec();
  if (gLifeCycle.endWindows && !appState().bHeadless) gLifeCycle.endWindows();
  appState().bTerminating = true;
  writeSystemLog(std::string(kAppName) + " closed");
  return rc;
}

}  // namespace vorsa
