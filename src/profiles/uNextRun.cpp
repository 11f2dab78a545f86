#include "profiles/uNextRun.h"

#include <QTime>

#include <algorithm>
#include <mutex>

#include "common/_functions_time.h"
#include "profiles/_functions_profiles.h"

namespace vorsa {

namespace {

constexpr int64_t kDay = 86400;

std::mutex gClockLock;
TScheduleClock gClock;

// Local-clock seconds: every day starts at a multiple of 86400.
int64_t startOfDay(int64_t iNow) { return iNow - (((iNow % kDay) + kDay) % kDay); }

int64_t timeOfDay(const TProfileSettings& s) {
  const QTime t = s.aOadTime.isValid() ? s.aOadTime : QTime(12, 0, 0);
  return t.msecsSinceStartOfDay() / 1000;
}

bool excludedOn(const TProfileSettings& s, int64_t iNow) {
  return s.aExcludeDays[size_t(weekdayOfLocalUnix(iNow))];
}

// The next daily start: today at T when that is still ahead (or now), else
// tomorrow at T, one second after T in both cases.
int64_t nextDailyStart(const TProfileSettings& s, int64_t iNow) {
  const int64_t iToday = startOfDay(iNow) + timeOfDay(s);
  return (iNow > iToday ? iToday + kDay : iToday) + 1;
}

}  // namespace

void setScheduleClock(TScheduleClock aClock) {
  std::lock_guard<std::mutex> g(gClockLock);
  gClock = std::move(aClock);
}

int64_t scheduleNow() {
  TScheduleClock clock;
  {
    std::lock_guard<std::mutex> g(gClockLock);
    clock = gClock;
  }
  return clock ? clock() : localUnixNow();
}

int weekdayOfLocalUnix(int64_t iLocalUnix) {
  const int64_t iDays = startOfDay(iLocalUnix) / kDay;
  // 1970-01-01 was a Thursday: index 3 with Monday first.
  return int((((iDays + 3) % 7) + 7) % 7);
}

int64_t scheduleStep(const TProfileSettings& aSettings) {
  const int64_t iCount = aSettings.aIntervalMode == imDaily ? 1 : std::max(aSettings.iInterval, 1);
  return intervalSeconds(aSettings.aIntervalMode, iCount);
}

bool hasClockSchedule(int iIntervalMode) { return iIntervalMode >= imMinutes && iIntervalMode <= imDays; }

int64_t firstNextRun(const TProfileSettings& aSettings, int64_t iNow) {
  const bool bExcludedToday = excludedOn(aSettings, iNow);
  const int64_t iTomorrow = startOfDay(iNow) + kDay;
  switch (aSettings.aIntervalMode) {
    case imMinutes:
    case imHours:
    case imDays:
      return bExcludedToday ? iTomorrow + 1 : iNow + scheduleStep(aSettings);
    case imDaily:
      // On an excluded day the run is tomorrow at T, even when tomorrow is
      // excluded as well (the run then refuses and the next one is a day later).
      return bExcludedToday ? iTomorrow + timeOfDay(aSettings) : nextDailyStart(aSettings, iNow);
    default:
      return 0;
  }
}

int64_t nextRunAfterRun(const TProfileSettings& aSettings, int64_t iNow) {
  switch (aSettings.aIntervalMode) {
    case imMinutes:
    case imHours:
    case imDays:
      return iNow + scheduleStep(aSettings);
    case imDaily:
      // Counting a day from the run's end would move the start later by the
      // run's length every day.
      return nextDailyStart(aSettings, iNow);
    default:
      return 0;
  }
}

TStartDueTime dueTimeAtStart(const TProfileSettings& aSettings, int64_t iStoredNextRun, int64_t iNow,
                             int iWaitAfterStart) {
  TStartDueTime r;
  if (!hasClockSchedule(aSettings.aIntervalMode)) return r;
  if (iNow < iStoredNextRun) {
    r.iDueTime = iStoredNextRun;
    return r;
  }
  // A missed run is not caught up.
  r.iDueTime = aSettings.aIntervalMode == imDaily ? nextDailyStart(aSettings, iNow)
                                                  : iNow + scheduleStep(aSettings) + 1;
  r.bRewriteNextRun = true;
  r.iNextRun = r.iDueTime - std::clamp(iWaitAfterStart, 0, 3600);
  return r;
}

}  // namespace vorsa
