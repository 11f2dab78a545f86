// Change watching: a recursive inotify watch of one folder (TDirWatchThread),
// its main-thread owner that hands each change to a handler (TDirectoryWatch),
// and the trigger of a change-triggered profile (TChangeTrigger) with the
// state that all change-triggered profiles share.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/uFd.h"

namespace vorsa {

// What happened: a move into the tree is waAdded, a move out of it waRenamedOld
// without a waRenamedNew, a rename inside it both.
enum TWatchAction { waAdded = 0, waRemoved = 1, waModified = 2, waRenamedOld = 3, waRenamedNew = 4 };
using TWatchActions = unsigned;  // bit (1 << action)
inline constexpr TWatchActions kAllWatchActions = 0x1F;
inline constexpr TWatchActions watchActionBit(TWatchAction a) { return 1u << unsigned(a); }

struct TWatchNotification {
  TWatchAction aAction = waModified;
  std::string sName;  // relative to the watched folder; "" for the folder itself or a lost queue
};

// What the worker reports besides changes.
enum TWatchProblemKind { wpWatchLimit, wpFailed };
struct TWatchProblem {
  TWatchProblemKind aKind = wpFailed;
  int iErrno = 0;
  std::string sText;  // English
};

// The inotify worker. It never follows a symbolic link, watches every
// subfolder (new ones as they appear, their entries reported as added), and
// re-creates a missing watched folder unless it lies below a mount point that
// is not mounted; until the folder is back it looks again every second.
class TDirWatchThread {
public:
  using TChangeSink = std::function<void(std::vector<TWatchNotification>)>;
  using TProblemSink = std::function<void(const TWatchProblem&)>;

  TDirWatchThread(std::string sDirectory, bool bWatchSubTree, TChangeSink onChanges, TProblemSink onProblem);
  ~TDirWatchThread();
  TDirWatchThread(const TDirWatchThread&) = delete;
  TDirWatchThread& operator=(const TDirWatchThread&) = delete;

  bool start();  // false when inotify or the wake-up descriptor cannot be had
  void stop();   // returns after the thread has ended
  int watchedFolderCount() const { return FiWatched.load(); }
  // The folder and its tree are watched (false while it is missing).
  bool watching() const { return FbWatching.load(); }

private:
  void threadLoop();
  bool watchRoot();
  void addTree(const std::string& sRel, std::vector<TWatchNotification>* pFound);
  bool addOne(const std::string& sRel);
  void dropTree(const std::string& sRel);
  void dropAll();
  void handleEvents(const char* pBuf, ssize_t iLen, std::vector<TWatchNotification>& out);
  std::string fullPath(const std::string& sRel) const;

  std::string FsDirectory;
  bool FbWatchSubTree;
  TChangeSink FaOnChanges;
  TProblemSink FaOnProblem;
  TFd FaInotify;
  TFd FaStopFd;
  std::thread FaThread;
  std::atomic<bool> FbStop{false};
  std::atomic<int> FiWatched{0};
  std::atomic<bool> FbWatching{false};
  std::unordered_map<int, std::string> FaWatches;  // wd -> folder relative to the root ("" the root)
  int FiRootWd = -1;
  bool FbLimitReported = false;
  std::vector<uint32_t> FaMoveCookies;  // recent moves out of a watched folder
};

// Owns the worker and delivers its changes on the thread that owns this
// object (the main thread), batched, as the per-file handler calls.
class TDirectoryWatch : public QObject {
public:
  using TNotifyHandler = std::function<void(TWatchAction aAction, const std::string& sName)>;
  using TProblemHandler = std::function<void(const TWatchProblem& aProblem)>;

  explicit TDirectoryWatch(QObject* parent = nullptr);
  ~TDirectoryWatch() override;

  // Setting a property while running restarts the watch.
  void setDirectory(const std::string& sDirectory);  // trimmed
  const std::string& directory() const { return FsDirectory; }
  void setWatchSubTree(bool bValue);
  void setWatchActions(TWatchActions aActions);
  void setOnNotify(TNotifyHandler handler) { FaOnNotify = std::move(handler); }
  // Called after a problem was logged; a wpFailed problem has stopped the watch.
  void setOnProblem(TProblemHandler handler) { FaOnProblem = std::move(handler); }
  void setOnChange(std::function<void()> handler) { FaOnChange = std::move(handler); }

  bool start();
  void stop();
  bool running() const { return FaThread != nullptr; }
  int watchedFolderCount() const;
  bool watching() const;  // the worker has set up its watches of the folder

private:
  void takeChanges(std::vector<TWatchNotification> changes);  // worker thread
  void deliverChanges();                                       // owner thread
  void handleProblem(const TWatchProblem& aProblem);           // owner thread
  void restartIfRunning();

  std::string FsDirectory;
  bool FbWatchSubTree = true;
  TWatchActions FaWatchActions = kAllWatchActions;
  TNotifyHandler FaOnNotify;
  TProblemHandler FaOnProblem;
  std::function<void()> FaOnChange;
  std::unique_ptr<TDirWatchThread> FaThread;
  std::mutex FaPendingLock;
  std::vector<TWatchNotification> FaPending;
  bool FbPosted = false;
  bool FbLimitShown = false;
};

// The state all change-triggered profiles share (false, false, 0 at start).
struct TChangeTriggerState {
  std::atomic<bool> bChangeSeen{false};
  std::atomic<bool> bChangeMuted{false};
  std::atomic<int64_t> aChangeMutedAt{0};  // local-clock Unix seconds
  void reset() {
    bChangeSeen = false;
    bChangeMuted = false;
    aChangeMutedAt = 0;
  }
};
TChangeTriggerState& changeTriggerState();

inline constexpr int64_t kChangeQuietSeconds = 10;

enum TChangeDecision {
  cdIgnore,          // not ready, closing, or not a qualifying action
  cdUnmute,          // the first change after a triggered run lifts the mute
  cdQuiet,           // within the quiet time after the mute was lifted
  cdRun,             // run the profile now
  cdRunAfterCurrent  // a run is going on: run the profile once more after it
};

struct TChangeContext {
  int64_t iNow = 0;
  int64_t iDontRunBefore = 0;  // 0 when none
  bool bReady = true;          // the program has started and is not closing
  bool bRunInProgress = false;
};

// The decision for one notification; it updates the shared state.
TChangeDecision decideChange(TChangeTriggerState& aState, TWatchAction aAction, const TChangeContext& aContext);

// The change watch of one profile of mode imOnChange: every change goes
// through decideChange, except the changes the profile's own run makes
// (TOwnChanges), and a run is asked for only through the run queue.
class TChangeTrigger : public QObject {
public:
  TChangeTrigger(std::string sProfileName, std::string sSourceDir, std::optional<int64_t> aDontRunBefore,
                 QObject* parent = nullptr);
  bool start();
  void stop() { FaWatch.stop(); }
  bool running() const { return FaWatch.running(); }
  const std::string& profileName() const { return FsProfileName; }
  TDirectoryWatch& watch() { return FaWatch; }

private:
  void onNotify(TWatchAction aAction, const std::string& sName);

  std::string FsProfileName;
  int64_t FiDontRunBefore;
  TDirectoryWatch FaWatch;
};

// Test seams; an empty function restores the default (requestProfileRun with
// rtChange, localUnixNow).
void setChangeRunRequester(std::function<bool(const std::string& sProfile)> requester);
void setChangeClock(std::function<int64_t()> clock);
// Stands in for inotify_add_watch (returns the watch or -1 with errno set), so
// a test can reach the system's watch limit without changing it for everyone.
void setInotifyAddWatchForTest(std::function<int(int iFd, const char* sPath, uint32_t iMask)> addWatch);

}  // namespace vorsa
