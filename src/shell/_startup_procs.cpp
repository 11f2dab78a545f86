#include "shell/_startup_procs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "logging/_functions_log.h"
#include "logging/_functions_log_files.h"
#include "platform/_functions_files.h"
#include "platform/uFd.h"
#include "platform/uMounts.h"
#include "profiles/uGlobalSettings.h"
#include "remote/uParameterProcessing.h"
#include "text/language.h"

namespace vorsa {

namespace {
int gSignalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
  const char c = 1;
  [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/";
}

bool hasArg(const std::vector<std::string>& args, std::string_view name) {
  for (size_t i = 1; i < args.size(); ++i) {
    std::string a = args[i];
    if (!a.empty() && (a[0] == '-' || a[0] == '/')) a.erase(0, 1);
    if (!a.empty() && a[0] == '-') a.erase(0, 1);  // --name as well
    if (sameTextNoCase(a, name)) return true;
  }
  return false;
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
  return choice;
}

std::string prepareDataDirectory(const std::string& sDir) {
  if (auto r = ensureDirectory(sDir, kDataDirMode); !r) return r.sError;
  struct stat st;
  if (::stat(sDir.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
    ::chmod(sDir.c_str(), kDataDirMode);  // the data folder holds credentials: ours alone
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
         "  -headless     run without windows (also when no display is available)\n"
         "  -version      print the version and exit\n"
         "  -help         print this help and exit\n\n"
         "Data folder: a folder \"Vorsa\" beside the program (portable use), otherwise\n"
         "$XDG_CONFIG_HOME/Vorsa (~/.config/Vorsa).\n";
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
  const bool headless = wantsHeadless(args);
  appState().bHeadless = headless;
  // The windows arrive with the graphical front end; until then every start is headless.
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(kExecutableName);

  const TDataDirChoice choice = chooseDataDirectory(executablePath());
  if (std::string err = prepareDataDirectory(choice.sDir); !err.empty()) {
    std::fprintf(stderr, "%s: %s\n", kExecutableName, err.c_str());
    return 1;
  }
  setDataDirectory(choice.sDir);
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
  writeSystemLog(std::string(kAppName) + " started");

  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
  }
  QSocketNotifier notifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });

  appState().bStartupFinished = true;
  writeSystemLog(std::string(kAppName) + " initialised in " + std::to_string(startTimer.elapsed()) + " milli seconds");

  // The program's own command line, once the event loop runs.
  const TCommandLine cmd = parseCommandLine(args);
  if (cmd.bSilent) appState().bSilentMode = true;
  int exitCode = 0;
  if (!cmd.slProfiles.empty() || cmd.bExit) {
    QTimer::singleShot(0, &app, [&cmd, &exitCode] {
      exitCode = runCommandLineProfiles(cmd);
      if (cmd.bExit) QCoreApplication::exit(exitCode);
    });
  }
  const int rc = app.exec();
  appState().bTerminating = true;
  writeSystemLog(std::string(kAppName) + " closed");
  return rc;
}

}  // namespace vorsa
