/*
 * Carries the process from its command line through start-up and the event loop to its exit code.
 * runApplication() takes the instance lock or hands its parameters to the holder, picks the data
 * folder, loads the settings, completes the hooks and enters the loop. Closing is asynchronous:
 * closeProgram() marks it and cancels the run, a timer waits until nothing runs, and finishClose()
 * saves and leaves the loop. A restart is only noted in gRestart and carried out after the loop.
 * The steps share the file-level flags; signals reach them through a pipe.
 */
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
#include "run/_functions_pause.h"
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
// The handler writes to the second end, and a socket notifier in the event loop watches the first.
int gSignalPipe[2] = {-1, -1};
// Filled in two stages: setLifeCycleHooks() may set hooks before runApplication(), which later
// supplies defaults for the empty ones. Some have no default and stay empty, so each is tested
// before use.
TLifeCycleHooks gLifeCycle;
// Once true it stays true: a close cannot be taken back, and later requests to close or restart
// are turned away by it.
bool gCloseStarted = false;
bool gCloseForced = false;     // a second signal: nothing more is waited for
bool gRunEndProfiles = false;  // the close runs the end-of-program profiles
bool gRestarted = false;
// Holds only the option as typed, not the headless mode chosen for want of a display, so a restart
// passes on just what the user asked for.
bool gHeadlessArg = false;
int gSessionEnd = -1;  // a TSessionEnd to ask logind for once closed

// A restart asked for: the new instance starts once this one has let go of
// its lock and hand-over socket, so it never has to wait for them.
struct TPendingRestart {
  bool bAsked = false;
  QStringList slArgs;
  bool bElevated = false;
};
TPendingRestart gRestart;

// Runs in signal context, where few calls are permitted; write() is one of them. The pipe does not
// block, so a full one loses the byte instead of hanging the program.
void onTerminationSignal(int iSignal) {
  const char c = char(iSignal);
  [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  // An empty HOME is treated like a missing one, so the folder built from it is still absolute.
  return home && *home ? home : "/";
}

void tellUser(const std::string& sText) { std::fprintf(stderr, "%s: %s\n", kExecutableName, sText.c_str()); }

QString pkexecPath() { return QStandardPaths::findExecutable("pkexec"); }

// Starts the program anew, detached; elevated through pkexec.
bool startNewInstance(const QStringList& args, bool bElevated, std::string* psError = nullptr) {
  // With elevation pkexec is the program and this executable its first argument. True then means
  // only that pkexec was started, not that the user was granted the rights.
  const QString exe = QString::fromLocal8Bit(executablePath().c_str());
  QProcess process;
  if (bElevated) {
    const QString pkexec = pkexecPath();
    if (pkexec.isEmpty()) {
      if (psError) *psError = "pkexec is missing";
      return false;
    }
    process.setProgram(pkexec);
    process.setArguments(QStringList{exe} + args);
  } else {
    process.setProgram(exe);
    process.setArguments(args);
  }
  if (process.startDetached()) return true;
  if (psError) *psError = process.errorString().toStdString();
  return false;
}

// Stands in for the clean-up hook when detectUncleanExit() finds none. An empty or relative path
// is ignored, and lstat() is used because stat() would look through a link at its target.
void defaultCleanUpArchive(const std::string& sPath) {
  struct stat st {};
  // Only the file itself: a link or a folder under that name is not ours to remove.
  if (sPath.empty() || sPath[0] != '/' || ::lstat(sPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (::unlink(sPath.c_str()) != 0)
    writeSystemLog("Could not remove the temporary archive \"" + escapeForLog(sPath) + "\": " + std::strerror(errno));
}

void finishClose() {
  // The sources of new work stop first, then the state is saved and the close is marked. The
  // session's end is asked for after that, because it may end this process before another line
  // runs.
  if (commandServerExists()) commandServer().stopServer(false);
  if (gLifeCycle.stopWatchers) gLifeCycle.stopWatchers();
  if (gLifeCycle.saveState) gLifeCycle.saveState();
  if (writeCorrectShutdown()) writeSystemLog("Settings saved");
  else writeSystemLog("Could not record the correct shut-down in settings.dat");
  if (gSessionEnd >= 0) {
    if (std::string err = requestSessionEnd(TSessionEnd(gSessionEnd)); !err.empty())
      writeSystemLog("Could not end the session: " + err);
  }
  // Only tells the event loop to return; the remaining steps, a restart among them, follow in
  // runApplication().
  QCoreApplication::exit(runsExitCode());
}
}  // namespace

void setLifeCycleHooks(TLifeCycleHooks hooks) { gLifeCycle = std::move(hooks); }

TLifeCycleHooks defaultLifeCycleHooks() {
  // The hooks for creating the application, showing and ending the windows and saving the state
  // get no default, which is what lets the program run without windows.
  TLifeCycleHooks h;
  h.installCopyWorker = [] { installCopyWorker(); };
  h.startWatchers = [] { startTriggers(); };
  h.stopWatchers = [] { stopTriggers(); };
  h.runStartProfiles = [] { runStartProfiles(); };
  h.runEndProfiles = [] { runEndProfiles(); };
  h.cleanUpArchiveTempFile = [] { cleanUpArchiveTempFile(); };
  h.pauseRun = [](bool bPause) { bPause ? pauseRun() : resumeRun(); };
  h.pauseProfileSchedule = [](const std::string& sName, bool bPause) {
    // Returns the state before the call, or nothing when the profile has no watcher. The schedule
    // can only be toggled, so the comparison is needed: asking to pause a profile already paused
    // would otherwise resume it.
    const std::optional<bool> paused = isWatcherPaused(sName);
    if (paused && *paused != bPause) pauseToggle(sName);
    return paused;
  };
  return h;
}

namespace {
template <class F>
void fillUnset(F& target, const F& fallback) {
  // A hook set before the start is kept.
  if (!target) target = fallback;
}
}  // namespace

TDataDirChoice chooseDataDirectory(const std::string& sExecutablePath) {
  TDataDirChoice choice;
  const std::string exeDir = parentPath(sExecutablePath);
  const std::string portable = joinPath(exeDir, "Vorsa");
  // A "Vorsa" folder beside the program decides for portable use, and so does a program on a
  // removable or network file system, even if that folder does not exist yet. An empty program
  // path skips the test, since there is no folder to look beside.
  if (!sExecutablePath.empty() &&
      (directoryExists(portable) || isRemovableFileSystem(exeDir) || isNetworkFileSystem(exeDir))) {
    choice.sDir = portable;
    choice.bPortable = true;
    return choice;
  }
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the base directory rules demand: "/data/cfg" gives
  // "/data/cfg/Vorsa", while "cfg" leads to ".config/Vorsa" in the home folder.
  std::string base = xdg && *xdg && xdg[0] == '/' ? std::string(xdg) : joinPath(homeFolder(), ".config");
  choice.sDir = joinPath(base, "Vorsa");
  // A first start is recognised by the missing folder alone, so this must be asked before
  // prepareDataDirectory() creates it.
  choice.bFirstStart = !directoryExists(choice.sDir);
  return choice;
}

std::string prepareDataDirectory(const std::string& sDir) {
  // Returns an empty text on success and otherwise the reason to show the user.
  if (auto r = ensureDirectory(sDir, kDataDirMode); !r) return r.sError;
  struct stat st;
  // Applies only to a folder that belongs to this user and is open to others: mode 0755 leaves 055
  // under the mask and is tightened, 0700 leaves 0 and is not touched.
  if (::stat(sDir.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
    ::chmod(sDir.c_str(), kDataDirMode);  // the data folder holds credentials: ours alone
  // The data folder itself must take files: that is where everything is written.
  std::string probe = joinPath(sDir, ".writetest.XXXXXX");
  // Creating a real file also catches what mode bits do not show, such as a read-only mount.
  // mkostemp() replaces the X characters in place, so probe then holds the name to remove.
  TFd fd(::mkostemp(probe.data(), O_CLOEXEC));
  if (!fd) return "The data folder \"" + sDir + "\" is not writable: " + std::strerror(errno);
  fd.reset();
  ::unlink(probe.c_str());
  return {};
}

bool wantsHeadless(const TCommandLine& cmd) {
  // The option wins over the environment. Otherwise one non-empty display variable, X11 or
  // Wayland, is enough for windows.
  if (cmd.bHeadless) return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !(display && *display) && !(wayland && *wayland);
}

std::string helpText() {
  // The command server's options appear only in a build that has it enabled.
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
  // Both counts are taken at the time of the call, so the data folder must be set and the watchers
  // started before it.
  const size_t profiles = listProfiles().size();
  const size_t watched = watcherNames().size();
  return "running without windows; data folder " + escapeForLog(sDataDir) + ", " + std::to_string(profiles) +
         (profiles == 1 ? " profile, " : " profiles, ") + std::to_string(watched) +
         (watched == 1 ? " schedule" : " schedules") + " watched; stop with Ctrl+C or \"" + kExecutableName +
         " -exit\"";
}

bool writeCorrectShutdown() {
  // This mark is what detectUncleanExit() looks for at the next start; false means that the
  // settings file could not be changed.
  return static_cast<bool>(changeSettingsFile([](TIniFile& ini) { ini.writeBool("settings", "correctshutdown", true); }));
}

bool detectUncleanExit(bool bDetect) {
  // Read before anything is changed, because both the missing mark and the archive's name are
  // taken from this copy.
  TIniFile before(dataFilePath("settings.dat"));
  const bool unclean = bDetect && !before.readBool("settings", "correctshutdown", false);
  if (unclean) {
    writeSystemLog("Possible crash detected (not closed correctly last time)");
    // The clean-up reads "archivetmpfile" itself, so the key goes only afterwards.
    if (gLifeCycle.cleanUpArchiveTempFile) gLifeCycle.cleanUpArchiveTempFile();
    else defaultCleanUpArchive(before.readString("settings", "archivetmpfile"));
  }
  // The mark is removed at each start, with or without detection. It returns only through
  // finishClose(), so a process that dies in between leaves it missing.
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
  // The end-of-program profiles run only when nothing was running and the
  // program is not in silent mode.
  const bool runWasActive = isRunInProgress() || runRequestsPending();
  // Whether a run was active must be settled before the requests are dropped and the run cancelled
  // below, or the answer would be lost. A restart sets its flag before calling here, so it does
  // not run these profiles.
  gRunEndProfiles = aKind == ckUser && !runWasActive && !app.bSilentMode && !gRestart.bAsked;
  // Nothing new starts; the running profile is cancelled.
  app.bClosing = true;
  dropRunRequests();
  if (isRunInProgress()) TRunProfileFunctions::cancelRun(false);
  // Wait from the event loop itself, not nested inside the run that must end.
  auto* timer = new QTimer(QCoreApplication::instance());  // owned by the application
  timer->setInterval(25);
  // gCloseForced is read when the wait ends, not when it begins, so a second signal during the
  // wait still suppresses the end-of-program profiles.
  QObject::connect(timer, &QTimer::timeout, timer, [timer] {
    if (isRunInProgress() || runRequestsPending()) return;
    // Stopped before the profiles run, so that no further tick can enter finishClose() if they
    // process events.
    timer->stop();
    timer->deleteLater();
    if (gRunEndProfiles && !gCloseForced && gLifeCycle.runEndProfiles) gLifeCycle.runEndProfiles();
    finishClose();
  });
  timer->start();
}

void forceClose() {
  // May be the first call to close at all. During start-up closeProgram() only puts the close off,
  // and this call then ends without forcing anything.
  if (!gCloseStarted) {
    closeProgram(ckWithoutAsking);
    if (!gCloseStarted) return;  // start-up not finished: the close follows it
  }
  if (gCloseForced) return;
  gCloseForced = true;
  writeSystemLog("Closing at once");
  // Whatever runs or waits is cancelled; a report being sent gives up.
  abortMailSending();
  dropRunRequests();
  clearRunQueue();
  // Needed besides the cancel in closeProgram(), since the run in progress may be an
  // end-of-program profile that the close itself started.
  if (isRunInProgress()) TRunProfileFunctions::cancelRun(false);
}

void closeProgramAndEndSession(int iSessionEnd) {
  // The range is checked here because finishClose() later turns the number into a TSessionEnd
  // without another test.
  if (gCloseStarted || iSessionEnd < seLogOff || iSessionEnd > sePowerOff) return;
  // Recorded before the close begins; finishClose() acts on it only after the settings are
  // written.
  gSessionEnd = iSessionEnd;
  closeProgram(ckUser);
}

std::string restartProgram(bool bElevated, bool bSilent) {
  // An empty result means that the restart is under way, anything else is the reason for refusing
  // it. The new instance does not exist yet when this returns.
  TAppState& app = appState();
  if (!app.bStartupFinished) return "the program is still starting";
  if (gCloseStarted) return "the program is closing";
  if (bElevated && ::geteuid() == 0) bElevated = false;  // root has the rights already
  // Checked before the question and before the close, because afterwards there would be no running
  // program left to fall back on.
  if (bElevated && pkexecPath().isEmpty()) {
    writeSystemLog("Restart with administrator rights is not possible: pkexec is missing");
    return "restart with administrator rights is not possible: pkexec is missing";
  }
  // Silent and headless operation skip the question, and so does a user who has switched it off.
  if (!app.bSilentMode && !app.bHeadless && globalSettings().bShowRestartDlg) {
    TQuestion q;
    q.sTitle = tx(messageDialogs().sConfirmationTitle);
    q.sText = substitute(tx(shellTexts().sReallyRestart), {kAppName});
    q.aButtons = {mbYes, mbNo};
    q.aDefault = mbNo;
    q.sDontShowAgainKey = "showrestartdlg";
    if (uiObserver().ask(q) != mbYes) return "the restart was declined";
  }
  gRestart.bAsked = true;
  gRestart.bElevated = bElevated;
  // The marker makes the new instance wait for the lock instead of handing its parameters to this
  // one.
  gRestart.slArgs = QStringList{kSelfRestartMarker};
  if (bSilent || app.bSilentMode) gRestart.slArgs << "-silent";
  if (gHeadlessArg) gRestart.slArgs << "-headless";
  // A running command server starts again in the new instance on its port and in its mode.
  if (commandServerExists())
    for (const std::string& a : commandServer().restartArguments()) gRestart.slArgs << QString::fromStdString(a);
  closeProgram(ckWithoutAsking);
  return {};
}

namespace {
std::string workingFolder() {
  std::string cwd(4096, '\0');
  // getcwd() reports ERANGE when the buffer is too small, so it doubles from 4096 to 8192 and on.
  // Any other error gives an empty text.
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) return {};
    cwd.resize(cwd.size() * 2);
  }
  // Cuts the buffer at the terminating zero; otherwise the result would carry the unused rest.
  cwd.resize(std::strlen(cwd.c_str()));
  return cwd;
}

void installSignalHandlers() {
  // The pipe comes before the handlers, which write to it. If it cannot be made, no handler is
  // installed and the signals keep their default effect. Not blocking matters to the reader too:
  // onSignals() reads until the pipe is empty.
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = onTerminationSignal;
  sigemptyset(&sa.sa_mask);
  for (int iSignal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(iSignal, &sa, nullptr);
}

void onSignals() {
  char c = 0;
  // Several signals may have arrived before the loop gets here. After start-up, two Ctrl+C presses
  // read in one pass work like two separate ones: the first starts the close and the second forces
  // it.
  while (::read(gSignalPipe[0], &c, 1) == 1) {
    // A second signal does not wait for anything any more.
    if (gCloseStarted) forceClose();
    // SIGINT is the user's own close; SIGTERM and SIGHUP end the session's
    // programs, like the end of a Windows session.
    else closeProgram(c == SIGINT ? ckUser : ckWithoutAsking);
  }
}

// A restarted instance that cannot take over says why where the user looks.
void reportFailedTakeOver(const std::string& sExecutable, const std::string& sWhy) {
  tellUser(sWhy);
  // The data folder is not set this early, so it is worked out here. If it does not exist, nothing
  // is logged, as a failed restart should not create it.
  const TDataDirChoice choice = chooseDataDirectory(sExecutable);
  if (choice.bFirstStart || !directoryExists(choice.sDir)) return;
  setDataDirectory(choice.sDir);
  writeSystemLog("The restart failed: " + sWhy);
}
}  // namespace

int runApplication(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() > 1) {
    // A relative destination means the caller's folder, not the running instance's.
    const std::vector<std::string> items =
        withAbsoluteDestination(std::vector<std::string>(args.begin() + 1, args.end()), workingFolder());
    // The changed items overwrite the old ones in place, which requires that their number stays
    // the same. Both the own command line and a hand-over then use the absolute path.
    std::copy(items.begin(), items.end(), args.begin() + 1);
  }
  const TCommandLine cmd = parseCommandLine(args);
  // Version and help are answered before the lock is taken, so they work beside a running instance
  // and without a display.
  if (cmd.bVersion) {
    std::printf("%s %s\n", kAppName, VORSA_VERSION);
    return 0;
  }
  if (cmd.bHelp) {
    std::fputs(helpText().c_str(), stdout);
    return 0;
  }

  QElapsedTimer startTimer;
  startTimer.start();
  gHeadlessArg = cmd.bHeadless;
  appState().bHeadless = wantsHeadless(cmd);
  // A missing hook or one that returns nothing leads to the plain core application, and the
  // program goes on without windows.
  std::unique_ptr<QCoreApplication> appObject =
      !appState().bHeadless && gLifeCycle.createApplication ? gLifeCycle.createApplication(argc, argv) : nullptr;
  if (!appObject) {
    appState().bHeadless = true;
    appObject = std::make_unique<QCoreApplication>(argc, argv);
  }
  QCoreApplication& app = *appObject;
  QCoreApplication::setApplicationName(kExecutableName);
  const std::string exe = executablePath();

  // One instance per user. A restarted instance waits for the old one; any
  // other second start hands its parameters over and ends.
  TInstanceLock lock;
  // The lock lives until this function ends, unless a restart gives it up earlier.
  if (cmd.bSelfRestart) {
    if (!lock.acquireWithin(kRestartLockWaitMs)) {
      reportFailedTakeOver(exe, lock.folderFailed() ? lock.error() : "the previous instance did not close in time");
      return 1;
    }
  } else if (!lock.tryAcquire()) {
    // A lock folder that cannot be used is an error of its own; otherwise the lock is held by
    // another instance, which gets the parameters.
    if (lock.folderFailed()) {
      tellUser(lock.error());
      return 1;
    }
    // Without a keyword meant for the running instance, the second start only asks it to come to
    // the front.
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
  // Not fatal: without the socket the program still works, but cannot take parameters from later
  // starts.
  if (std::string err; !server.listen(handOverSocketPath(), &err)) tellUser("no hand-over from second starts: " + err);

  // The file-name check, in the system's language: no settings are read yet.
  if (fileNameOf(exe) != kExecutableName) {
    setLanguage(detectLanguageFromName(systemLanguageName()));
    tellUser(tx(shellTexts().sWrongFileName) + " \"" + kExecutableName + "\" !\r\n\r\n" + tx(shellTexts().sAppWillEnd));
    return 1;
  }

  // The data directory.
  TDataDirChoice choice = chooseDataDirectory(exe);
  bool becamePortable = false;
  if (choice.bFirstStart) {
    // The option takes the portable folder without a question. Cancel ends the program before a
    // data folder is made.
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
    // The elevated instance waits for this one to end. It is told of a portable choice so that the
    // user is not asked twice. If it cannot be started, the program goes on with its present
    // rights.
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
  // Judged by the profiles file, unlike the earlier test for the folder, so an existing but empty
  // data folder still counts. Both file tests come before ensureSettingsFile(), which could change
  // the answer.
  const bool firstStart = !fileExists(dataFilePath("profiles.dat"));
  // Only a settings file that an earlier start left behind can miss its close mark.
  const bool settingsExisted = fileExists(dataFilePath("settings.dat"));
  ensureSettingsFile();
  setLogPruneHook([](int iDays) {
    TPruneOptions options;
    options.iDays = iDays;
    pruneLogs(options);
  });
  if (cmd.bSilent) appState().bSilentMode = true;
  writeSystemLog(std::string(kAppName) + (gRestarted ? " restarted" : " started"));
  {
    QElapsedTimer loadTimer;
    loadTimer.start();
    TIniFile settings(dataFilePath("settings.dat"));
    std::string sLanguageError;
    // The language comes before the other settings, and a file that fails to load is logged
    // without stopping the start.
    pickStartupLanguage(settings, &sLanguageError);
    if (!sLanguageError.empty()) writeExceptionLog(sLanguageError);
    readGlobalSettings(true, true, &settings);
    // Saved only if reading has changed something, so an ordinary start leaves the file alone.
    if (settings.isModified()) settings.save();
    writeSystemLog("Settings loaded in " + std::to_string(loadTimer.elapsed()) + " milli seconds");
  }

  // The pipe must exist before the notifier below can watch it.
  installSignalHandlers();
  QSocketNotifier notifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { onSignals(); });

  {
    // Hooks set for a program with windows stay in place; only the gaps are filled, so each of
    // these eight can be used from here on.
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
  // Built after the defaults are in place, because the pause and start hooks are copied here as
  // they stand. A close by command is of the kind that skips the end-of-program profiles.
  TCommandHooks hooks;
  hooks.closeProgram = [] { closeProgram(ckWithoutAsking); };
  hooks.restartProgram = [](bool bElevated, bool bSilent) { return restartProgram(bElevated, bSilent); };
  hooks.pauseRun = gLifeCycle.pauseRun;
  hooks.pauseProfileSchedule = gLifeCycle.pauseProfileSchedule;
  hooks.runStartProfiles = gLifeCycle.runStartProfiles;
  setCommandHooks(hooks);

  // The previous close, before anything runs that could write a new temporary
  // archive. Only a plain start looks for an unclean exit.
  const TGlobalSettings settings = globalSettings();
  // Any argument switches the check off: with "-silent" there are two entries and detect is false.
  // The same goes for a first start, a minimised start or a missing settings file.
  const bool detect = args.size() == 1 && !appState().bClosing && !appState().bSilentMode && !firstStart &&
                      settingsExisted && !settings.bStartMinimised;
  // The detection must stand first in the condition. It also removes the old mark and the
  // left-over archive, which has to happen when the message is switched off.
  if (detectUncleanExit(detect) && settings.bShowCrashedDlg) {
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
  // A one-shot job ("-exit") starts no schedules: it must not move other
  // profiles' next runs.
  if (!cmd.bExit && gLifeCycle.startWatchers) gLifeCycle.startWatchers();
  // From here on closes that were put off can go ahead and restarts are accepted.
  appState().bStartupFinished = true;
  writeSystemLog(std::string(kAppName) + " initialised in " + std::to_string(startTimer.elapsed()) + " milli seconds");
  if (appState().bHeadless && ::isatty(STDERR_FILENO)) tellUser(headlessStartLine(dataDirectory()));
  // Hand-overs that came in meanwhile are carried out now, in their order.
  server.setReady();
  // Runs once the event loop has begun, since the parameters can start runs or a close that depend
  // on it. The values are captured by copy.
  QTimer::singleShot(0, &app, [cmd, firstStart] { processOwnCommandLine(cmd, firstStart); });

  // Returns the code that finishClose() passed to exit(), which reflects the outcome of the runs.
  int rc = app.exec();
  if (gLifeCycle.endWindows && !appState().bHeadless) gLifeCycle.endWindows();
  appState().bTerminating = true;
  writeSystemLog(std::string(kAppName) + " closed");
  if (gRestart.bAsked) {
    // Only now: the new instance finds the lock free and the socket gone.
    server.close();
    lock.release();
    std::string err;
    if (!startNewInstance(gRestart.slArgs, gRestart.bElevated, &err)) {
      writeSystemLog("Could not start the new instance for the restart: " + err);
      tellUser("could not start the new instance for the restart: " + err);
      // The old instance is ending in any case, so a failed restart can only be reported by
      // message and exit code.
      rc = 1;
    }
  }
  return rc;
}

}  // namespace vorsa
