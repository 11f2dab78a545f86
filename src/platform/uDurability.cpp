#include "platform/uDurability.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/uFd.h"

namespace vorsa {

namespace {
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

}  // namespace vorsa
