// The scheduler's side of next runs: the pulling apart of equal next runs,
// the status label and the start-up wait (the calculation itself is in
// profiles/uNextRun.h). Times are local-clock Unix seconds (64-bit).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "profiles/_functions_load_profiles.h"
#include "profiles/_shared_variables.h"
#include "profiles/uNextRun.h"

namespace vorsa {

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
