/*
 * Makes this process the user's single instance by taking an exclusive flock on a file in a
 * private folder. tryAcquire checks the folder, opens the file and locks it, in that order;
 * acquireWithin repeats this while another holder is the only obstacle. The open descriptor in
 * FaFd carries the lock, so closing it lets go, and the lock file itself stays behind.
 */
#include "platform/uInstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <chrono>

#include "platform/_functions_files.h"

namespace vorsa {

std::string instanceFolderPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative or empty value is ignored; user 1000 then gets /tmp/vorsa-1000.
  if (runtime && runtime[0] == '/') return joinPath(runtime, "vorsa");
  return "/tmp/vorsa-" + std::to_string(::geteuid());
}

std::string instanceLockPath() { return joinPath(instanceFolderPath(), "instance.lock"); }
std::string handOverSocketPath() { return joinPath(instanceFolderPath(), "handover"); }

std::string ensurePrivateFolder(const std::string& sPath) {
  if (::mkdir(sPath.c_str(), 0700) != 0 && errno != EEXIST)
    return "Cannot create \"" + sPath + "\": " + std::strerror(errno);
  struct stat st {};
  // lstat does not follow a link, so a link to a folder fails the directory test.
  if (::lstat(sPath.c_str(), &st) != 0) return "Cannot read \"" + sPath + "\": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "\"" + sPath + "\" is not a folder";
  if (st.st_uid != ::geteuid()) return "\"" + sPath + "\" belongs to another user";
  // Mode 0755 leaves 055 under this mask and is tightened; 0700 leaves 0 and needs no chmod.
  if ((st.st_mode & 077) != 0 && ::chmod(sPath.c_str(), 0700) != 0)
    return "Cannot make \"" + sPath + "\" private: " + std::strerror(errno);
  return {};
}

bool TInstanceLock::tryAcquire() {
  if (FaFd) return true;
  FbFolderFailed = false;
  if (std::string err = ensurePrivateFolder(instanceFolderPath()); !err.empty()) {
    FsError = err;
    FbFolderFailed = true;
    return false;
  }
  const std::string path = instanceLockPath();
  TFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) {
    FsError = "Cannot open \"" + path + "\": " + std::strerror(errno);
    FbFolderFailed = true;
    return false;
  }
  int rc;
  do rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    FsError = errno == EWOULDBLOCK ? "Another instance is running" : std::string("flock: ") + std::strerror(errno);
    FbFolderFailed = errno != EWOULDBLOCK;
    return false;
  }
  FaFd = std::move(fd);
  FsError.clear();
  return true;
}

bool TInstanceLock::acquireWithin(int iTimeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
  while (true) {
    if (tryAcquire()) return true;
    // Waiting helps only against another holder, so a failed folder or file ends the attempt at
    // once.
    if (FbFolderFailed || std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace vorsa
