// Durability of what a run wrote: before a source or a destination item goes
// for good, its copy must be on the disk, not only in the page cache.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/_functions_files.h"
#include "platform/uFd.h"

namespace vorsa {

// Writes out everything cached for the file system that holds sPath
// (syncfs): one call makes a whole batch of copies durable.
TFileResult flushFileSystemOf(const std::string& sPath);

// Starts the disk on what a run writes while the run is still writing: the
// file system that holds sPath is flushed in the background whenever the
// counter of bytes written (read every interval) has grown by iEveryBytes
// since the last flush. Without it everything a large run wrote waits in the
// page cache for the closing flush, and the disk idles meanwhile; flushing by
// the clock instead would stall runs of many small files on journal commits.
// It promises nothing: failures are ignored, the run's own flushes stay the
// durability points (and the only ones a flush observer sees).
class TWriteBehind {
public:
  TWriteBehind(const std::string& sPath, const std::atomic<int64_t>& aBytesWritten, int64_t iEveryBytes,
               std::chrono::milliseconds aInterval = std::chrono::milliseconds(50));
  ~TWriteBehind();
  TWriteBehind(const TWriteBehind&) = delete;
  TWriteBehind& operator=(const TWriteBehind&) = delete;
  int flushes() const;  // how many were started, for tests

private:
  void loop(int iFd, std::chrono::milliseconds aInterval);
  const std::atomic<int64_t>& FaBytesWritten;
  const int64_t FiEveryBytes;
  int64_t FiFlushedAt;  // the counter at the last flush (at the start: the counter then)
  mutable std::mutex FaLock;
  std::condition_variable FaWake;
  bool FbStop = false;
  int FiFlushes = 0;
  TFd FaFd;
  std::thread FaThread;
};

// Test seam: called with the path before each flush (empty: none).
void setFlushObserverForTest(std::function<void(const std::string& sPath)> observer);

}  // namespace vorsa
