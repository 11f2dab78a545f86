// Start-up and shut-down of the program.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCoreApplication;

#include "common/_global_vars.h"

namespace vorsa {

// How long a restarted instance waits for the old one to release the lock.
inline constexpr int kRestartLockWaitMs = 30000;
// How long a second start waits for the running instance to answer.
inline constexpr int kHandOverTimeoutMs = 30000;

struct TDataDirChoice {
  std::string sDir;
  bool bPortable = false;
  bool bFirstStart = false;  // per-user folder that does not exist yet
};

// Portable when a folder "Vorsa" lies beside the executable or the executable
// is on a removable or network file system; otherwise $XDG_CONFIG_HOME/Vorsa.
TDataDirChoice chooseDataDirectory(const std::string& sExecutablePath);

// Creates the folder (0700) and proves it writable; the error text otherwise.
std::string prepareDataDirectory(const std::string& sDir);

struct TCommandLine;
bool wantsHeadless(const TCommandLine& cmd);
std::string helpText();
// The one line a headless start shows on a terminal: what it is doing and how to stop it.
std::string headlessStartLine(const std::string& sDataDir);

// Pieces of other modules that start-up and shut-down call when they are set:
// the watchers and the run queue's start and end profiles, the archive
// writer's clean-up, the window state. Unset ones are skipped.
struct TLifeCycleHooks {
  std::function<void()> installCopyWorker;
  std::function<void()> startWatchers;
  std::function<void()> stopWatchers;
  std::function<void()> runStartProfiles;
  std::function<void()> runEndProfiles;  // returns when the end-of-program runs are over
  // Removes the temporary archive named in "archivetmpfile" after an unclean
  // exit (the key is removed afterwards in any case).
  std::function<void()> cleanUpArchiveTempFile;
  std::function<void()> saveState;
  // Whether the profile's schedule was paused before; nothing without one.
  std::function<std::optional<bool>(const std::string& sProfile, bool bPause)> pauseProfileSchedule;
  std::function<void(bool bPause)> pauseRun;
  // The windows, when the program shows any: the application object (a
  // QApplication), the windows once settings and language are known, and
  // their end before the application object goes.
  std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)> createApplication;
  std::function<void()> showWindows;
  std::function<void()> endWindows;
};
void setLifeCycleHooks(TLifeCycleHooks hooks);
// The program's own modules: copy worker, scheduler, run queue, pause, archive
// clean-up. runApplication fills every member that is unset with these.
TLifeCycleHooks defaultLifeCycleHooks();

enum TCloseKind {
  ckUser,            // the user's own close: the end-of-program profiles run
  ckWithoutAsking,   // "-exit", SIGTERM, a restart: a running profile is cancelled
};

// Closes in order: nothing new starts (requests are refused), the running
// profile is cancelled, the end-of-program profiles run (ckUser, only when no
// run was active and silent mode is off), watchers stopped, state saved,
// "correctshutdown" written; then the event loop ends with the runs' exit
// code. A close asked for before start-up has finished waits until it has.
void closeProgram(TCloseKind aKind);

// A second signal: cancels every run, skips the end-of-program profiles and
// stops a report being sent, so the close ends at once.
void forceClose();

// The tray's "Programm beenden und ...": a user's close, then log off,
// restart or shut down through logind (seLogOff, seReboot, sePowerOff).
void closeProgramAndEndSession(int iSessionEnd);

// Closes this instance and, once it has let go of its lock and hand-over
// socket, starts a new one (marked as restarted); elevated through pkexec
// where it exists. "" when the restart goes ahead, else why not (nothing
// happens then). A new instance that cannot be started is reported in the
// system log.
std::string restartProgram(bool bElevated, bool bSilent);

// Records a normal close in "settings.dat".
bool writeCorrectShutdown();

// At start: removes "correctshutdown". With bDetect (a start without
// parameters, not silent, not the first, not minimised) a missing mark is an
// unclean exit: the recorded temporary archive is removed with its key and
// the crash line is logged. True after an unclean exit.
bool detectUncleanExit(bool bDetect);

int runApplication(int argc, char** argv);

}  // namespace vorsa
