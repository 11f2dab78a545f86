#include "schedule/uRunQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "common/_functions_pump.h"
#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profiles.h"
#include "run/_functions_run_apps.h"
#include "schedule/threadProfileWatcher.h"

namespace vorsa {

namespace {

struct TQueueEntry {
  std::string sName;
  TRunTrigger aTrigger = rtUser;
  TRunOptions options;
  uint64_t iTicket = 0;
};

struct TListener {
  TRunFinishedListener aByName;
  TRunTicketListener aByTicket;
};

// One lock, held only for each single operation on the queue.
std::mutex gLock;
std::deque<TQueueEntry> gQueue;
std::string gRunning;
uint64_t gRunningTicket = 0;
uint64_t gNextTicket = 1;
std::map<int, TListener> gListeners;
int gNextListenerId = 1;

std::atomic<bool> gWorkPosted{false};
bool gWorking = false;  // main thread only

bool onMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void postWork(int iDelayMs) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;  // no loop yet: the shell calls workOffRunQueue once it has one
  if (iDelayMs > 0) {  // from the main thread only
    QTimer::singleShot(iDelayMs, app, [] { workOffRunQueue(); });
    return;
  }
  if (gWorkPosted.exchange(true)) return;
  QMetaObject::invokeMethod(
      app,
      [] {
        gWorkPosted = false;
        workOffRunQueue();
      },
      Qt::QueuedConnection);
}

// Under gLock: the count the run reads to know whether its batch ends.
void countWaiting() { appState().iRunsWaiting = int(gQueue.size()); }

bool takeFirst(TQueueEntry& entry) {
  std::lock_guard<std::mutex> g(gLock);
  if (gQueue.empty()) return false;
  entry = std::move(gQueue.front());
  gQueue.pop_front();
  countWaiting();
  gRunning = entry.sName;
  gRunningTicket = entry.iTicket;
  return true;
}

// Drops every waiting name; the names dropped.
std::vector<std::string> dropWaiting() {
  std::lock_guard<std::mutex> g(gLock);
  std::vector<std::string> dropped;
  for (const TQueueEntry& e : gQueue) dropped.push_back(e.sName);
  gQueue.clear();
  countWaiting();
  return dropped;
}

void notifyFinished(const TQueueEntry& entry, const TRunOutcome& outcome) {
  std::vector<TListener> listeners;
  {
    std::lock_guard<std::mutex> g(gLock);
    for (const auto& [id, l] : gListeners) listeners.push_back(l);
  }
  for (const TListener& l : listeners) {
    if (l.aByName) l.aByName(entry.sName, outcome);
    if (l.aByTicket) l.aByTicket(entry.iTicket, entry.sName, outcome);
  }
}

int addListener(TListener listener) {
  std::lock_guard<std::mutex> g(gLock);
  const int id = gNextListenerId++;
  gListeners[id] = std::move(listener);
  return id;
}

int queueStartEnd(bool bEnd) {
  std::vector<std::string> names;
  {
    TProfileStore store = openStore();
    for (const std::string& n : listProfiles(store)) {
      const std::vector<std::string> entries = splitString(store.ini().readString(n, "onstartend"), '|');
      if (entries.size() != 2) continue;
      const std::vector<bool> flags = parseFlagList(store.ini().readString(n, "onstartend"));
      if (flags.size() == 2 && flags[bEnd ? 1 : 0]) names.push_back(n);
    }
  }
  TRunOptions options;
  options.bNoPreview = true;
  int iQueued = 0;
  for (const std::string& n : names)
    if (requestProfileRun(n, rtStartEnd, options)) ++iQueued;
  return iQueued;
}

}  // namespace

bool requestProfileRun(const std::string& sName, TRunTrigger aTrigger) {
  return requestProfileRun(sName, aTrigger, TRunOptions{});
}

bool requestProfileRun(const std::string& sName, TRunTrigger aTrigger, const TRunOptions& options) {
  bool bAdded = false;
  queueProfileRun(sName, aTrigger, options, &bAdded);
  return bAdded;
}

uint64_t queueProfileRun(const std::string& sName, TRunTrigger aTrigger, const TRunOptions& options, bool* pbAdded) {
  if (pbAdded) *pbAdded = false;
  // A closing program starts nothing new but its end-of-program profiles.
  if (appState().bClosing && aTrigger != rtStartEnd) return 0;
  uint64_t iTicket = 0;
  {
    std::lock_guard<std::mutex> g(gLock);
    for (const TQueueEntry& e : gQueue)
      if (sameTextNoCase(e.sName, sName) && e.options == options) return e.iTicket;
    iTicket = gNextTicket++;
    gQueue.push_back({sName, aTrigger, options, iTicket});
    countWaiting();
  }
  if (pbAdded) *pbAdded = true;
  // Never run here: the caller may be a thread, or the main thread inside a
  // run that pumps events. The main loop picks the queue up.
  postWork(0);
  return iTicket;
}

bool isRunTicketPending(uint64_t iTicket) {
  std::lock_guard<std::mutex> g(gLock);
  if (iTicket != 0 && iTicket == gRunningTicket) return true;
  return std::any_of(gQueue.begin(), gQueue.end(), [&](const TQueueEntry& e) { return e.iTicket == iTicket; });
}

std::vector<std::string> queuedProfiles() {
  std::lock_guard<std::mutex> g(gLock);
  std::vector<std::string> r;
  for (const TQueueEntry& e : gQueue) r.push_back(e.sName);
  return r;
}

std::string runningQueuedProfile() {
  std::lock_guard<std::mutex> g(gLock);
  return gRunning;
}

bool isRunQueueIdle() {
  {
    std::lock_guard<std::mutex> g(gLock);
    if (!gQueue.empty() || !gRunning.empty()) return false;
  }
  // The programs after the last run are part of its work: closing waits for them.
  return !afterProgramsRunning();
}

void clearRunQueue() { dropWaiting(); }

void workOffRunQueue() {
  if (!onMainThread()) {
    postWork(0);
    return;
  }
  if (gWorking) return;  // the loop further down the stack takes the new names
  TAppState& app = appState();
  if (app.bTerminating) return;
  if (isRunInProgress()) {
    // A run that did not come through the queue: ours waits its turn.
    postWork(100);
    return;
  }
  gWorking = true;
  struct TWorkingGuard {
    ~TWorkingGuard() { gWorking = false; }
  } guard;
  app.bCancelAll = false;
  TQueueEntry entry;
  while (!app.bTerminating && takeFirst(entry)) {
    const TRunOutcome outcome =
        TRunProfileFunctions::runProfile(findProfileIndex(entry.sName), entry.sName, entry.options);
    // Every run moves its watcher on, whatever came of it: a refused or empty
    // run must not be retried at once.
    advanceDueTime(entry.sName);
    {
      std::lock_guard<std::mutex> g(gLock);
      gRunning.clear();
      gRunningTicket = 0;
    }
    notifyFinished(entry, outcome);
    if (app.bCancelAll) {
      // Runs cancelled before they started are failed runs of their profiles.
      for (const std::string& n : dropWaiting())
        if (!sameTextNoCase(n, entry.sName) && findProfileIndex(n) >= 0) setErrorFlag(n, true);
      app.bCancelAll = false;
    }
  }
}

int addRunFinishedListener(TRunFinishedListener listener) { return addListener({std::move(listener), {}}); }

int addRunTicketListener(TRunTicketListener listener) { return addListener({{}, std::move(listener)}); }

void removeRunFinishedListener(int iId) {
  std::lock_guard<std::mutex> g(gLock);
  gListeners.erase(iId);
}

int runStartProfiles() { return queueStartEnd(false); }

int runEndProfiles() {
  const int iQueued = queueStartEnd(true);
  // Inside a queued run (called from a pump below the queue's loop) the queue
  // cannot move on until we return: no waiting then.
  if (iQueued > 0 && onMainThread() && !gWorking) pumpUntil([] { return isRunQueueIdle(); }, -1, 100);
  return iQueued;
}

}  // namespace vorsa
