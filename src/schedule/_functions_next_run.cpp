/*
 * Adjusts and reports the stored next runs of automatic profiles, those whose intervalmode is
 * above 0. Spreading works on the ini data in memory and saves once at the end; the label only
 * reads.
 */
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

std::vector<TMovedNextRun> spreadNextRuns(TProfileStore& store) {
  std::vector<TMovedNextRun> moved;
  TIniFile& ini = store.ini();
  const std::vector<std::string> names = listProfiles(store);
  auto nextOf = [&](const std::string& n) { return ini.readInt64(n, "nextrun", 0); };
  auto automatic = [&](const std::string& n) { return ini.readInteger(n, "intervalmode", 0) > 0; };
  // Values are read afresh at each step, so earlier moves count. With A, B and C all at 100, A
  // moves B to 101, B finds no equal, and C moves A to 102, because 101 is taken. The search for a
  // free second also looks at profiles that are not automatic.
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
      // An empty list tells the caller that no move was stored.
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
    // Strictly greater: on a tie the first profile listed keeps the label, and a next run of 0
    // never counts.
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
