/*
 * Keeps a locked list of listeners and, at the end of a run, adds its counts to the batch totals
 * before telling them about it.
 */
#include "run/uRunEnd.h"

#include <map>
#include <mutex>
#include <vector>

#include "common/_global_vars.h"

namespace vorsa {

namespace {
std::mutex gLock;
std::map<int, TRunEndListener> gListeners;  // ids grow: the map keeps the order of adding
int gNextId = 1;
}  // namespace

int addRunEndListener(TRunEndListener listener) {
  std::lock_guard<std::mutex> g(gLock);
  const int id = gNextId++;
  gListeners[id] = std::move(listener);
  return id;
}

void removeRunEndListener(int iId) {
  std::lock_guard<std::mutex> g(gLock);
  gListeners.erase(iId);
}

void notifyRunEnd(const std::string& sProfile, bool bCancelled) {
  TAppState& app = appState();
  TRunCounters& rc = app.runCounters;
  rc.iBatchProcessed += rc.iProcessed.load();
  rc.iBatchErrors += rc.iErrors.load();
  TRunEnd end;
  end.sProfile = sProfile;
  end.bCancelled = bCancelled;
  end.bBatchEnds = app.bCancelAll.load() || app.iRunsWaiting.load() == 0;
  std::vector<TRunEndListener> listeners;
  {
    // Listeners are copied under the lock and called without it: gLock is not recursive, so one
    // that adds or removes a listener would otherwise deadlock. One removed meanwhile is still
    // called in this pass.
    std::lock_guard<std::mutex> g(gLock);
    for (const auto& [id, l] : gListeners) listeners.push_back(l);
  }
  for (const TRunEndListener& l : listeners) l(end);
  if (end.bBatchEnds) {
    rc.iBatchProcessed = 0;
    rc.iBatchErrors = 0;
  }
}

}  // namespace vorsa
