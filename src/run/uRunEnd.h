// The end of a run as those who report on runs see it. Every run, whatever
// came of it, calls notifyRunEnd once on the main thread, after its own lines
// and before its end block closes the log; the e-mail report listens here, so
// the run knows nothing of mail. Listeners may add lines to the run-log buffer
// and count errors in the run counters: the run reads its counts afterwards.
#pragma once

#include <functional>
#include <string>

namespace vorsa {

struct TRunEnd {
  std::string sProfile;
  bool bCancelled = false;
  // No other run waits in the run queue, or all pending runs were cancelled:
  // the batch's totals (run counters) include this run and are reset after
  // the listeners have run.
  bool bBatchEnds = false;
};

using TRunEndListener = std::function<void(const TRunEnd& end)>;
// Listeners are called in the order they were added.
int addRunEndListener(TRunEndListener listener);
void removeRunEndListener(int iId);

// Adds the run's processed and error counts to the batch totals, calls every
// listener and, when the batch ends, sets the totals back to 0.
void notifyRunEnd(const std::string& sProfile, bool bCancelled);

}  // namespace vorsa
