#include "schedule/_functions_next_run.h"

#include <algorithm>
#include <mutex>

#include "common/_functions_time.h"
#include "common/uIniFile.h"
#include "logging/_functions_log.h"
#include "profiles/_functions_profiles.h"
#include "profiles/uGlobalSettings.h"
#include "schedule/uScheduleTexts.h"
#include "text/_functions_format.h"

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

std::vector<TMovedNextRun> spreadNextRuns(TProfileStore& store) {
  std::vector<TMovedNextRun> moved;
  TIniFile& ini = store.ini();
  const std::vector<std::string> names = listProfiles(store);
  auto nextOf = [&](const std::string& n) { return ini.readInt64(n, "nextrun", 0); };
  auto automatic = [&](const std::string& n) { return ini.readInteger(n, "intervalmode", 0) > 0; };
  for (const std::string& p : names) {
    if (!automatic(p)) continue;
    const int64_t n = nextOf(p);
    if (n == 0) continue;
    for (const std::string& q : names) {
      if (q == p || !automatic(q) || nextOf(q) != n) continue;
      int64_t k = 1;
      while (std::any_of(names.begin(), names.end(), [&](const std::string& r) { return nextOf(r) == n + k; })) ++k;
      ini.writeInteger(q, "nextrun", n + k);
      moved.push_back({q, n, n + k});
      break;  // one other profile per profile and pass
    }
  }
  if (!moved.empty())
    if (auto r = store.save(); !r) {
      writeSystemLog("Could not save the spread next runs: " + r.sError);
      return {};
    }
  return moved;
}

std::vector<TMovedNextRun> spreadNextRuns() {
  TProfileStore store = openStore();
  return spreadNextRuns(store);
}

std::string scheduledLabelText(TProfileStore& store) {
  std::string best;
  int64_t iLatest = 0;
  for (const std::string& n : listProfiles(store)) {
    if (store.ini().readInteger(n, "intervalmode", 0) <= 0) continue;
    const int64_t iNext = store.ini().readInt64(n, "nextrun", 0);
    if (iNext > iLatest) {
      iLatest = iNext;
      best = n;
    }
  }
  if (iLatest <= 0) return {};
  return tx(scheduleTexts().sScheduled) + ": " + best + " \xC2\xBB " + formatDateTime(iLatest);
}

int waitAfterStartSeconds() { return std::clamp(globalSettings().iWaitAfterStart, 0, 3600); }

}  // namespace vorsa
