// When an automatic profile runs next: the first run after a save, the due
// time at program start and the next run after a run. Times are local-clock
// Unix seconds (64-bit). Below the run driver, which stores the next run.
#pragma once

#include <cstdint>
#include <functional>

#include "profiles/_shared_variables.h"

namespace vorsa {

// The clock of the scheduler; tests replace it (nullptr restores the real one).
using TScheduleClock = std::function<int64_t()>;
void setScheduleClock(TScheduleClock aClock);
int64_t scheduleNow();

// Monday-first weekday (0..6) of a local-clock second.
int weekdayOfLocalUnix(int64_t iLocalUnix);
// One step of the profile's mode: minutes, hours or days x interval; one day for imDaily.
int64_t scheduleStep(const TProfileSettings& aSettings);
// The clock modes that have a due time: imMinutes to imDays.
bool hasClockSchedule(int iIntervalMode);

// The first next run when a profile is saved; 0 for imManual and imOnChange.
// Excluded weekdays move it to tomorrow; a later don't-run-before moment is
// applied by the store.
int64_t firstNextRun(const TProfileSettings& aSettings, int64_t iNow);

// The next run after a run has ended (refused, declined and empty runs too):
// one step after the end, except imDaily, which keeps its time of day.
int64_t nextRunAfterRun(const TProfileSettings& aSettings, int64_t iNow);

// The due time a watcher gets at program start. A next run in the future is
// kept; a missed one is not caught up: the next run is one step after the
// start (imDaily: its next time of day), and the store then holds the due
// time minus the start-up wait, so that the shown time (stored + wait) is
// the due time.
struct TStartDueTime {
  int64_t iDueTime = 0;
  bool bRewriteNextRun = false;
  int64_t iNextRun = 0;  // to store when bRewriteNextRun
};
TStartDueTime dueTimeAtStart(const TProfileSettings& aSettings, int64_t iStoredNextRun, int64_t iNow,
                             int iWaitAfterStart);

}  // namespace vorsa
