#include "run/_functions_run_apps.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "common/_functions_pump.h"
#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "platform/_functions_files.h"
#include "run/_functions_paths.h"
#include "run/uRunTexts.h"

namespace vorsa {

namespace {
QStringList toQStringList(const std::vector<std::string>& v, size_t from) {
  QStringList l;
  for (size_t i = from; i < v.size(); ++i) l << QString::fromStdString(v[i]);
  return l;
}

// A detached program is not our child: ask the kernel whether it still runs
// (a zombie left for init to reap counts as ended).
bool isProcessAlive(qint64 pid) {
  if (::kill(pid_t(pid), 0) != 0) return false;
  auto stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return false;
  size_t close = stat->rfind(')');
  return close == std::string::npos || close + 2 >= stat->size() || (*stat)[close + 2] != 'Z';
}

bool stopRequested(const TRunAppsOptions& options) {
  return appState().bTerminating || (options.shouldStop && options.shouldStop());
}

// Waits up to ms, in steps, until a stop is asked for; false when it was.
bool waitMs(int ms, const TRunAppsOptions& options) {
  constexpr int kStepMs = 25;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    if (stopRequested(options)) return false;
    const int step = int(std::min<qint64>(kStepMs, ms - clock.elapsed()));
    if (options.bOnMainThread) pumpWait(step);
    else QThread::msleep(ulong(step));
  }
  return !stopRequested(options);
}

// The after-programs' thread: one at a time, always joined, never detached.
struct TAfterProgramsTask {
  std::mutex aLock;  // guards aThread
  std::thread aThread;
  std::atomic<bool> bRunning{false};
  ~TAfterProgramsTask() {
    // At the program's end the terminating flag ends every delay and wait.
    if (aThread.joinable()) aThread.join();
  }
};

TAfterProgramsTask& afterProgramsTask() {
  static TAfterProgramsTask task;
  return task;
}

bool onMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

std::vector<std::string> programArguments(const TRunAppBeforeAfter& app) {
  const std::string path = expandPathVariables(trim(app.sFilePath));
  const std::string params = trim(expandPathVariables(app.sParam));
  std::vector<std::string> args;
  if (::access(path.c_str(), X_OK) != 0 || directoryExists(path)) {
    // Documents and folders open in the program the desktop associates with them.
    args = {"xdg-open", path};
    return args;
  }
  args.push_back(path);
  for (const QString& p : QProcess::splitCommand(QString::fromStdString(params))) args.push_back(p.toStdString());
  return args;
}

int runExternalPrograms(const std::vector<TRunAppBeforeAfter>& apps, TRunAppOn aKind, bool bDataProcessed,
                        const TRunAppsOptions& options) {
  int started = 0;
  auto error = [&](const std::string& text) {
    if (options.onError) options.onError(text);
  };
  for (const TRunAppBeforeAfter& app : apps) {
    if (appState().bTerminating) break;
    if (app.aRunAppOnType != aKind) continue;
    if (aKind == raAfterProfile && !app.bForceExecution && !bDataProcessed) continue;
    const std::string path = expandPathVariables(trim(app.sFilePath));
    if (path.empty() || !pathExists(path)) {
      if (options.onSkipped) options.onSkipped(textProgramNotFound(path));
      continue;
    }
    if (!waitMs(app.iDelay, options)) break;
    const std::vector<std::string> args = programArguments(app);
    const QString program = QString::fromStdString(args[0]);
    const QStringList arguments = toQStringList(args, 1);
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, QString(), &pid)) {
      error(textProgramNotStarted(path));
      continue;
    }
    ++started;
    if (!app.bWaitForCompletion || pid <= 0) continue;
    // The program runs on its own; the run only waits for its end, and stops
    // waiting on a cancel or when the application terminates.
    while (isProcessAlive(pid))
      if (!waitMs(options.bOnMainThread ? 1 : 25, options)) break;
    if (stopRequested(options)) break;
  }
  return started;
}

void startAfterPrograms(std::vector<TRunAppBeforeAfter> apps, bool bDataProcessed,
                        std::function<bool()> shouldStop, std::function<void(const std::string&)> onError) {
  waitForAfterPrograms();
  TAfterProgramsTask& task = afterProgramsTask();
  std::lock_guard<std::mutex> g(task.aLock);
  if (task.aThread.joinable()) task.aThread.join();
  task.bRunning = true;
  task.aThread = std::thread([&task, apps = std::move(apps), bDataProcessed, shouldStop = std::move(shouldStop),
                              onError = std::move(onError)] {
    TRunAppsOptions o;
    o.bOnMainThread = false;
    o.onError = onError;
    o.onSkipped = onError;
    o.shouldStop = shouldStop;
    runExternalPrograms(apps, raAfterProfile, bDataProcessed, o);
    task.bRunning = false;
  });
}

bool afterProgramsRunning() { return afterProgramsTask().bRunning.load(); }

void waitForAfterPrograms() {
  TAfterProgramsTask& task = afterProgramsTask();
  if (onMainThread()) pumpUntil([&task] { return !task.bRunning.load(); }, -1, 25);
  while (task.bRunning.load()) QThread::msleep(25);
  std::lock_guard<std::mutex> g(task.aLock);
  if (task.aThread.joinable()) task.aThread.join();
}

}  // namespace vorsa
