// The process-wide records every Part shares: the application state, the
// run counters and the statistics counters. Flags and counters touched by
// more than one thread are atomics; the records have no behaviour of their own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "common/uStringList.h"

namespace vorsa {

// The program's display name, and the file name its executable must have.
inline constexpr const char* kAppName = "Vorsa Backup";
inline constexpr const char* kExecutableName = "vorsa-backup";

enum TEventLogging { elLogOnlyErrorsAndSummary = 0, elLogEverything = 1, elLogNothing = 2 };

// The seventeen counters of the run in progress, in the order of their keys
// in "statistics.dat".
enum TStatisticsCounter {
  scErrors, scDeleted, scCopied, scMoved, scArchived, scWpr, scEmailsSent,
  scDirsCopied, scDirsMoved, scDirsCreated, scDirsDeleted, scFilesBackuped,
  scCopiedSize, scDeletedSize, scMovedSize, scArchivedSize, scBackupedSize,
  scCount
};

struct TStatisticsCounters {
  std::array<std::atomic<int64_t>, scCount> aValues{};
  void add(TStatisticsCounter c, int64_t n) { aValues[c].fetch_add(n, std::memory_order_relaxed); }
  int64_t get(TStatisticsCounter c) const { return aValues[c].load(std::memory_order_relaxed); }
  void clear() {
    for (auto& v : aValues) v.store(0, std::memory_order_relaxed);
  }
};
const char* statisticsKey(TStatisticsCounter c);

// Counters of the run in progress and of the current batch.
struct TRunCounters {
  std::atomic<int32_t> iProcessed{0};
  std::atomic<int32_t> iErrors{0};
  std::atomic<int64_t> iBytesProcessed{0};
  std::atomic<int64_t> iItemsToProcess{0};
  std::atomic<int64_t> iItemsToDelete{0};
  std::atomic<int64_t> iBytesTotal{0};
  std::atomic<int64_t> iBytesToProcess{0};
  std::atomic<int64_t> iItemsDone{0};
  std::atomic<int64_t> iRunStart{0};  // Unix seconds of the local clock
  std::atomic<int64_t> iRunEnd{0};
  std::atomic<int64_t> iPauseTicks{0};  // 25 ms ticks
  std::atomic<int> iCopyMode{0};
  std::atomic<int32_t> iBatchProcessed{0};
  std::atomic<int32_t> iBatchErrors{0};
  std::atomic<double> dArchiveRatio{0.0};  // percent, 0 when there is none

  mutable std::mutex aTextLock;  // guards the texts below
  std::string sSourceDir, sDestinationDir, sArchivePath;

  void resetRun();
};

struct TAppState {
  std::atomic<bool> bStartupFinished{false};
  std::atomic<bool> bClosing{false};
  std::atomic<bool> bTerminating{false};
  std::atomic<bool> bRunInProgress{false};
  std::atomic<bool> bCancelPending{false};
  std::atomic<bool> bCancelAll{false};
  std::atomic<bool> bPaused{false};
  std::atomic<bool> bSilentMode{false};
  std::atomic<bool> bHeadless{false};
  std::atomic<bool> bInTray{false};
  std::atomic<bool> bMessageBoxOpen{false};
  std::atomic<int> aEventLogging{elLogEverything};
  std::atomic<int> aSavedEventLogging{elLogEverything};
  std::atomic<int> iRunsWaiting{0};  // names in the run queue, the running one not counted

  mutable std::mutex aTextLock;  // guards the texts below
  std::string sRunningProfile;
  std::string sDataDir;  // no trailing "/"

  TThreadStringList slRunLog;  // the run-log buffer
  TRunCounters runCounters;
  TStatisticsCounters statistics;
};

TAppState& appState();

// The data directory chosen at start ("settings.dat", "profiles.dat", logs).
std::string dataDirectory();
void setDataDirectory(const std::string& sDir);
std::string dataFilePath(const std::string& sName);

}  // namespace vorsa
