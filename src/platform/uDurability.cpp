/*
 * Flushes whole file systems with syncfs, either once with the result reported, or repeatedly from
 * a background thread while a byte counter grows. FaLock guards the stop flag and the flush count,
 * which that thread shares with the owner of the TWriteBehind.
 */
#include "platform/uDurability.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/uFd.h"

namespace vorsa {

namespace {
// Held while the observer runs, so an observer that flushes or replaces itself would deadlock.
std::mutex gObserverLock;
std::function<void(const std::string&)> gObserver;
}  // namespace

void setFlushObserverForTest(std::function<void(const std::string&)> observer) {
  std::lock_guard<std::mutex> g(gObserverLock);
  gObserver = std::move(observer);
}

TFileResult flushFileSystemOf(const std::string& sPath) {
  {
    std::lock_guard<std::mutex> g(gObserverLock);
    if (gObserver) gObserver(sPath);
  }
  TFileResult r;
  TFd fd(::open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd || ::syncfs(fd.get()) != 0) {
    r.bOk = false;
    r.iErrno = errno ? errno : EIO;
    r.sError = "flush the file system of \"" + sPath + "\": " + std::strerror(r.iErrno);
  }
  return r;
}

// Only a reference to the counter is kept, so the counter must outlive this object.
TWriteBehind::TWriteBehind(const std::string& sPath, const std::atomic<int64_t>& aBytesWritten, int64_t iEveryBytes,
                           std::chrono::milliseconds aInterval)
    : FaBytesWritten(aBytesWritten),
      FiEveryBytes(iEveryBytes),
      FiFlushedAt(aBytesWritten.load(std::memory_order_relaxed)) {
  FaFd = TFd(::open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!FaFd) return;  // nothing to start; the run's own flush reports the folder
  FaThread = std::thread([this, aInterval] { loop(FaFd.get(), aInterval); });
}

TWriteBehind::~TWriteBehind() {
  {
    // Set under the lock, so the loop cannot miss the wake-up between its test and its wait.
    std::lock_guard<std::mutex> g(FaLock);
    FbStop = true;
  }
  FaWake.notify_all();
  if (FaThread.joinable()) FaThread.join();
}

int TWriteBehind::flushes() const {
  std::lock_guard<std::mutex> g(FaLock);
  return FiFlushes;
}

void TWriteBehind::loop(int iFd, std::chrono::milliseconds aInterval) {
  std::unique_lock<std::mutex> g(FaLock);
  while (!FaWake.wait_for(g, aInterval, [this] { return FbStop; })) {
    const int64_t iNow = FaBytesWritten.load(std::memory_order_relaxed);
    if (iNow - FiFlushedAt < FiEveryBytes) continue;
    // Taken before the flush, so bytes written during it count towards the next one: with
    // iEveryBytes 100 and a flush at 250, the next starts once the counter reads 350 or more.
    FiFlushedAt = iNow;
    ++FiFlushes;
    // Unlocked so that flushes() does not have to wait for the disk.
    g.unlock();
    ::syncfs(iFd);
    g.lock();
  }
}

}  // namespace vorsa
