// When an automatic profile runs next: the first run after a save, the due
// time at program start, the next run after a run, and the pulling apart of
// equal next runs. Times are local-clock Unix seconds (64-bit).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "profiles/_functions_load_profiles.h"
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

// Pulls apart equal next runs of automatic profiles, in sorted order: for
// each profile the first other one with the same next run moves to the next
// free second. Saves the store when anything moved.
struct TMovedNextRun {
  std::string sName;
  int64_t iOld = 0;
  int64_t iNew = 0;
};
std::vector<TMovedNextRun> spreadNextRuns(TProfileStore& store);
std::vector<TMovedNextRun> spreadNextRuns();

// The status label of the automatic profile with the latest stored next run:
// "Geplant: <name> » <date time>"; empty when no automatic profile has one.
std::string scheduledLabelText(TProfileStore& store);

// The start-up wait of the global settings, clamped to 0..3600 seconds.
int waitAfterStartSeconds();

}  // namespace vorsa
