// Lifetime totals of what runs did, kept in "statistics.dat" (section
// "stats"): the run's seventeen counters are added at the end of a run whose
// profile has statistics enabled, and cleared otherwise.
#pragma once

#include <array>
#include <cstdint>

#include "common/_global_vars.h"
#include "platform/_functions_files.h"

namespace vorsa {

using TStatisticsTotals = std::array<int64_t, scCount>;  // indexed by TStatisticsCounter

// The keys in the order a flush writes them.
const std::array<TStatisticsCounter, scCount>& statisticsFlushOrder();

// Adds every counter of appState().statistics to its stored total (a
// missing or damaged value counts as 0), writes the file atomically and
// clears the counters, the last even when writing failed. Call it after the
// run's copy threads have ended.
TFileResult flushStatistics();
// Writes 0 for all seventeen keys.
TFileResult resetStatistics();
// Sets the run's counters to 0 without touching the file.
void clearStatisticsCounters();
// The stored totals (0 for missing or damaged values).
TStatisticsTotals readStatistics();

}  // namespace vorsa
