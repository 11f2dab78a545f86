/*
 * Holds the single application state and the access to its data directory, names the statistics
 * counters and clears the counters of a run. The directory text is copied in and out under its
 * lock, so callers hold no reference into shared memory.
 */
#include "common/_global_vars.h"

#include "common/uDataFile.h"

namespace vorsa {

const char* statisticsKey(TStatisticsCounter c) {
  static constexpr const char* kKeys[scCount] = {
      "errors",     "deleted",    "copied",     "moved",       "archived",      "wpr",
      "emailssent", "dirscopied", "dirsmoved",  "dirscreated", "dirsdeleted",   "filesbackuped",
      "copiedsize", "deletedsize", "movedsize", "archivedsize", "backupedsize"};
  return c >= 0 && c < scCount ? kKeys[c] : "";
}

// The batch counters are left alone, as they span several runs. Each atomic is cleared separately,
// so a concurrent reader can see a half-reset record.
void TRunCounters::resetRun() {
  iProcessed = 0;
  iErrors = 0;
  iBytesProcessed = 0;
  iItemsToProcess = 0;
  iItemsToDelete = 0;
  iBytesTotal = 0;
  iBytesToProcess = 0;
  iItemsDone = 0;
  iRunStart = 0;
  iRunEnd = 0;
  iPauseTicks = 0;
  iCopyMode = 0;
  dArchiveRatio = 0.0;
  std::lock_guard<std::mutex> g(aTextLock);
  sSourceDir.clear();
  sDestinationDir.clear();
  sArchivePath.clear();
}

TAppState& appState() {
  // Built on the first call; C++ makes that initialisation thread-safe.
  static TAppState state;
  return state;
}

std::string dataDirectory() {
  TAppState& s = appState();
  std::lock_guard<std::mutex> g(s.aTextLock);
  return s.sDataDir;
}

void setDataDirectory(const std::string& sDir) {
  TAppState& s = appState();
  // "/data//" becomes "/data", while the root "/" keeps its slash.
  std::string d = sDir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  std::lock_guard<std::mutex> g(s.aTextLock);
  s.sDataDir = d;
}

std::string dataFilePath(const std::string& sName) { return joinPath(dataDirectory(), sName); }

}  // namespace vorsa
