#include "run/_functions_run_apps.h"

#include <QProcess>
#include <QThread>

#include <csignal>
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

void waitMs(int ms, bool mainThread) {
  if (ms <= 0) return;
  if (mainThread) {
    pumpWait(ms);
    return;
  }
  for (int waited = 0; waited < ms && !appState().bTerminating; waited += 25) QThread::msleep(25);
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
      error(textProgramNotFound(path));
      continue;
    }
    waitMs(app.iDelay, options.bOnMainThread);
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
    while (isProcessAlive(pid)) {
      if (appState().bTerminating || (options.shouldStopWaiting && options.shouldStopWaiting())) break;
      waitMs(options.bOnMainThread ? 1 : 25, options.bOnMainThread);
    }
  }
  return started;
}

}  // namespace vorsa
