#include "logging/_functions_statistics.h"

#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include "common/_functions_string_utils.h"
#include "common/uIniFile.h"

namespace vorsa {

namespace {

constexpr const char* kStatisticsFile = "statistics.dat";
constexpr const char* kSection = "stats";

// One open-change-save cycle of "statistics.dat" at a time in this process.
std::mutex& statisticsFileLock() {
  static std::mutex m;
  return m;
}

int64_t storedValue(const TIniFile& ini, TStatisticsCounter c) {
  std::optional<int64_t> v = parseInt64(ini.readString(kSection, statisticsKey(c), "0"));
  return v.value_or(0);
}

// A total that would pass the 64-bit range stays at its end instead of wrapping.
int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace

const std::array<TStatisticsCounter, scCount>& statisticsFlushOrder() {
  static constexpr std::array<TStatisticsCounter, scCount> kOrder = {
      scErrors,     scDeleted,     scCopied,      scMoved,       scArchived,      scDirsCopied,
      scDirsCreated, scDirsDeleted, scDirsMoved,  scCopiedSize,  scDeletedSize,   scMovedSize,
      scArchivedSize, scBackupedSize, scWpr,      scEmailsSent,  scFilesBackuped};
  return kOrder;
}

TFileResult flushStatistics() {
  TStatisticsCounters& counters = appState().statistics;
  std::lock_guard<std::mutex> g(statisticsFileLock());
  // Each counter is taken and cleared in one step, so an addition that comes
  // in meanwhile is neither lost nor counted twice.
  TStatisticsTotals taken{};
  for (TStatisticsCounter c : statisticsFlushOrder())
    taken[c] = counters.aValues[c].exchange(0, std::memory_order_relaxed);
  TIniFile ini(dataFilePath(kStatisticsFile));
  for (TStatisticsCounter c : statisticsFlushOrder())
    ini.writeString(kSection, statisticsKey(c), std::to_string(saturatingAdd(storedValue(ini, c), taken[c])));
  return ini.save();
}

TFileResult resetStatistics() {
  std::lock_guard<std::mutex> g(statisticsFileLock());
  TIniFile ini(dataFilePath(kStatisticsFile));
  for (TStatisticsCounter c : statisticsFlushOrder()) ini.writeString(kSection, statisticsKey(c), "0");
  return ini.save();
}

void clearStatisticsCounters() { appState().statistics.clear(); }

TStatisticsTotals readStatistics() {
  std::lock_guard<std::mutex> g(statisticsFileLock());
  const TIniFile ini(dataFilePath(kStatisticsFile));
  TStatisticsTotals totals{};
  for (TStatisticsCounter c : statisticsFlushOrder()) totals[c] = storedValue(ini, c);
  return totals;
}

}  // namespace vorsa
