// The watchers of the automatic profiles: one holder (TThreads) per profile
// with mode imMinutes to imOnChange. A clock-scheduled profile's watcher
// (TProfileWatcher) checks its due time once a second on the main thread and
// then asks the run queue for the run; a change-triggered profile holds a
// change watch instead. Nothing here blocks a thread on the main thread, so
// the main thread never has to wait for a watcher (no deadlock at exit).
// Everything in this header is for the main thread, unless it says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "profiles/_shared_variables.h"

class QTimer;

namespace vorsa {

// A change watch of an imOnChange profile; destroying it stops the watch.
class TChangeWatch {
public:
  virtual ~TChangeWatch() = default;
};

struct TChangeWatchTarget {
  std::string sProfileName;
  std::string sSourcePath;
  std::string sDestinationPath;
  int iProfileID = -1;
  int64_t iDontRunBefore = 0;
};

// The change-watching module installs the maker of its watches; until then a
// change-triggered holder has no watch. Any thread.
using TChangeWatchFactory = std::function<std::unique_ptr<TChangeWatch>(const TChangeWatchTarget& target)>;
void setChangeWatchFactory(TChangeWatchFactory factory);

class TProfileWatcher {
public:
  TProfileWatcher(const std::string& sProfileName, TCopyModes aCopyMode, int iProfileID, int iProfilePriority,
                  int64_t iNextRun);
  ~TProfileWatcher();
  TProfileWatcher(const TProfileWatcher&) = delete;
  TProfileWatcher& operator=(const TProfileWatcher&) = delete;

  // Pausing stops the clock: each full second paused moves the due time one
  // second later ("nextrun" is stored when the pause ends). When the due time
  // the pause began with passes while paused, that run is skipped and the
  // next one is a step later. Times come from the scheduler's clock.
  void setPausedState(bool bIsPaused, bool bStopThread);
  bool isPausedState() const { return FbIsPausedState; }
  bool stopRequested() const { return FbStopThread; }
  int64_t nextRun() const { return FiNextRun; }
  void setNextRun(int64_t iNextRun);
  bool awakeProfile() const { return FbAwakeProfile; }
  void setAwakeProfile(bool bAwake) { FbAwakeProfile = bAwake; }
  TCopyModes copyMode() const { return FaCopyMode; }
  const std::string& profileName() const { return FsProfileName; }

  // One cycle: queue the profile when it is due. The timer calls it every second.
  void checkNow();

private:
  enum TPauseStore { psKeep, psStore };
  void accountPause(TPauseStore aStore);

  bool FbAwakeProfile = false;
  int64_t FiNextRun = 0;
  TCopyModes FaCopyMode = _SimpleCopy;
  bool FbIsPausedState = false;
  bool FbStopThread = false;
  int FiProfileID = -1;
  int FiProfilePriority = ppNormal;
  std::string FsProfileName;
  int64_t FiPauseStart = 0;  // when the pause (or its part after a skipped run) began
  int64_t FiDueAtPause = 0;  // the due time then
  std::unique_ptr<QTimer> FaTimer;
};

// The holder of one automatic profile.
class TThreads {
public:
  TThreads(const std::string& sProfileName, const std::string& sSourcePath, const std::string& sDestinationPath,
           int iProfileID, TCopyModes aCopyMode, int iProfilePriority, TIntervalModes aIntervalMode, int64_t iDueTime,
           int64_t iDontRunBefore);
  ~TThreads();

  std::unique_ptr<TProfileWatcher> tProfile;  // modes 1 to 4
  std::unique_ptr<TChangeWatch> tWatch;       // mode 5
  int FiID = -1;
  int FiIntervalMode = imManual;
  std::string FsProfileName;
  std::string FaSourcePath;
  std::string FaDestinationPath;
  int64_t FiDontRunBefore = 0;
};

// Creates a holder for every automatic profile (program start). A missed run
// is not caught up; equal next runs are pulled apart.
void startWatchers();

enum TStopReason {
  srExit,     // program end: sets the terminating flag and cancels the run in progress
  srRestart   // the watchers are started again afterwards (drive letters)
};
// Stops and removes every holder, the last first, writing
// "Thread for profile \"<name>\" stopped" for each. Returns at once, also
// during a run.
void stopAllWatchers(TStopReason aReason);
// Stops one holder (profile deleted). False when there was none.
bool stopWatcher(const std::string& sName);
// Creates the holder of one profile anew from the store (profile saved).
// A holder that was paused is paused again.
void recreateWatcher(const std::string& sName, const std::string& sOldName);

// Pauses or resumes one profile's watcher; false when it has none.
bool pauseToggle(const std::string& sName);
// Inverts the pause state of every watcher.
void pauseAllToggle();

// After a run (and when a pause let the due time pass): a due time that is
// not in the future moves to the next run counted from now.
void advanceDueTime(const std::string& sName);

std::optional<int64_t> watcherDueTime(const std::string& sName);
std::optional<bool> isWatcherPaused(const std::string& sName);
std::vector<std::string> watcherNames();
// The holder of a profile, or nullptr (compared without regard to case).
TThreads* findWatcherHolder(const std::string& sName);

// Sets the profile store's hooks (next run at save, spreading, holders after
// a save or delete). Any thread may save; the holders change on the main thread.
void installSchedulerHooks();
// installSchedulerHooks and startWatchers: what the shell calls at start.
void startScheduler();

}  // namespace vorsa
