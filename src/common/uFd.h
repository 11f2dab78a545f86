// RAII owners for file descriptors and temporary files.
#pragma once

#include <cerrno>
#include <string>
#include <unistd.h>
#include <utility>

namespace vorsa {

class TFd {
public:
  TFd() = default;
  explicit TFd(int fd) : FiFd(fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  TFd(TFd&& other) noexcept : FiFd(std::exchange(other.FiFd, -1)) {}
  TFd& operator=(TFd&& other) noexcept {
    if (this != &other) {
      reset();
      FiFd = std::exchange(other.FiFd, -1);
    }
    return *this;
  }
  ~TFd() { reset(); }

  int get() const { return FiFd; }
  explicit operator bool() const { return FiFd >= 0; }
  int release() { return std::exchange(FiFd, -1); }
  void reset() {
    if (FiFd >= 0) ::close(FiFd);
    FiFd = -1;
  }
  // Close and report the error: after a write, close() may be the first to see it.
  int close() {
    if (FiFd < 0) return 0;
    int rc = ::close(std::exchange(FiFd, -1));
    return rc == 0 ? 0 : errno;
  }

private:
  int FiFd = -1;
};

// Removes a temporary file unless released (after the rename into place).
class TTempFileGuard {
public:
  explicit TTempFileGuard(std::string sPath) : FsPath(std::move(sPath)) {}
  TTempFileGuard(const TTempFileGuard&) = delete;
  TTempFileGuard& operator=(const TTempFileGuard&) = delete;
  ~TTempFileGuard() {
    if (FbActive) ::unlink(FsPath.c_str());
  }
  void release() { FbActive = false; }

private:
  std::string FsPath;
  bool FbActive = true;
};

}  // namespace vorsa
