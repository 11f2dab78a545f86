/*
 * Reads and replaces whole files with plain POSIX calls and splits paths. A guarded read compares
 * the file's metadata before and after and retries when they differ; it hands back the data with a
 * version record for later comparison. A save writes a temporary file beside the target, flushes
 * it and renames it into place, so readers see either the old content or the new. The steps of
 * that save must keep their order.
 */
#include "common/uDataFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "common/uFd.h"

namespace vorsa {

// The caller passes errno as an argument, so it is captured before the string building here can
// change it.
TFileResult fileFailure(const char* op, const std::string& sPath, int err) {
  TFileResult r;
  r.bOk = false;
  r.iErrno = err;
  r.sError = std::string(op) + " \"" + sPath + "\": " + std::strerror(err);
  return r;
}

namespace {
std::mutex gFaultLock;
TAtomicWriteFault gFault;

// write() may take fewer bytes than asked, so the loop goes on from where it stopped, and an
// interrupted call is repeated. On false, errno still tells the reason.
bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}
}  // namespace

void setAtomicWriteFaultForTest(TAtomicWriteFault fault) {
  std::lock_guard<std::mutex> g(gFaultLock);
  gFault = std::move(fault);
}

std::optional<std::string> readWholeFile(const std::string& sPath, int* piErrno) {
  TFd fd(::open(sPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    if (piErrno) *piErrno = errno;
    return std::nullopt;
  }
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd.get(), buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (piErrno) *piErrno = errno;
      return std::nullopt;
    }
    if (r == 0) break;
    data.append(buf, size_t(r));
  }
  return data;
}

namespace {

// The change time is compared as well because a writer can set the modification time back, but an
// ordinary write still moves the change time.
bool sameStat(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// One attempt; EAGAIN when the file changed while it was read.
int readDataFileOnce(const std::string& sPath, size_t iMaxBytes, std::string& sData, struct stat& stOut) {
  // O_NONBLOCK: opening a FIFO without a writer must not wait.
  TFd fd(::open(sPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return errno;
  struct stat before {};
  if (::fstat(fd.get(), &before) != 0) return errno;
  if (!S_ISREG(before.st_mode)) return EINVAL;
  if (before.st_size < 0 || uint64_t(before.st_size) > iMaxBytes) return EFBIG;
  sData.clear();
  sData.reserve(size_t(before.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t r = ::read(fd.get(), buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) break;
    sData.append(buf, size_t(r));
    // The file may grow after the size check above, so the limit is applied again to what was
    // really read.
    if (sData.size() > iMaxBytes) return EFBIG;
  }
  if (::fstat(fd.get(), &stOut) != 0) return errno;
  // The byte count must match too: a file that shrank or grew during the read gives EAGAIN, not a
  // mixed content.
  if (!sameStat(before, stOut) || sData.size() != size_t(stOut.st_size)) return EAGAIN;
  return 0;
}

TFileVersion versionOf(const struct stat& st, std::string_view sData) {
  TFileVersion v;
  v.bExists = true;
  v.iDevice = uint64_t(st.st_dev);
  v.iInode = uint64_t(st.st_ino);
  v.iSize = int64_t(st.st_size);
  v.iModifyNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  // The hash tells apart contents whose size and times happen to agree.
  v.iHash = std::hash<std::string_view>{}(sData);
  return v;
}

}  // namespace

TFileVersion writtenFileVersion(const std::string& sPath, std::string_view sData) {
  struct stat st {};
  return ::stat(sPath.c_str(), &st) == 0 ? versionOf(st, sData) : TFileVersion{};
}

std::optional<std::string> readDataFile(const std::string& sPath, TFileVersion* pVersion, int* piErrno,
                                        size_t iMaxBytes) {
  std::string data;
  int err = EAGAIN;
  struct stat st {};
  for (int iTry = 0; iTry < 5 && err == EAGAIN; ++iTry) {
    // The pauses grow by 20 ms: 20, 40, 60 and 80, so five attempts wait about 200 ms in all.
    // Other errors end the loop at once.
    if (iTry > 0) ::usleep(20000u * unsigned(iTry));
    err = readDataFileOnce(sPath, iMaxBytes, data, st);
  }
  // Reset before the error check, so a failed read leaves a version that says the file does not
  // exist.
  if (pVersion) *pVersion = {};
  if (piErrno) *piErrno = err;
  if (err != 0) return std::nullopt;
  if (pVersion) *pVersion = versionOf(st, data);
  return data;
}

TFileResult writeFileAtomic(const std::string& sPath, std::string_view data, unsigned iMode) {
  // The temporary name lies in the target's folder because rename() cannot cross file systems.
  std::string sTmp = sPath + ".XXXXXX";
  TFd fd(::mkostemp(sTmp.data(), O_CLOEXEC));
  if (!fd) return fileFailure("Could not create a temporary file for", sPath, errno);
  // mkostemp has filled in the real name by now; the guard needs that name to remove the file on
  // the error returns below.
  TTempFileGuard guard(sTmp);
  // fchmod is not subject to the umask, so the file gets exactly iMode.
  if (::fchmod(fd.get(), iMode) != 0) return fileFailure("Could not set the mode of", sTmp, errno);
  if (!writeAll(fd.get(), data.data(), data.size())) return fileFailure("Could not write", sTmp, errno);
  // The content must reach the disk before the rename, or a power failure could leave the new name
  // on an empty file.
  if (::fsync(fd.get()) != 0) return fileFailure("Could not flush", sTmp, errno);
  if (int err = fd.close(); err != 0) return fileFailure("Could not close", sTmp, err);
  {
    std::lock_guard<std::mutex> g(gFaultLock);
    // The hook runs with gFaultLock held, so it must not save a file this way or set another hook:
    // either would deadlock.
    if (gFault && !gFault(sPath)) {
      guard.release();  // a crash leaves the temporary file behind
      return fileFailure("Simulated crash before renaming", sPath, EIO);
    }
  }
  if (::rename(sTmp.c_str(), sPath.c_str()) != 0) return fileFailure("Could not rename to", sPath, errno);
  // After the rename the temporary name is gone, and the guard has nothing left to remove.
  guard.release();
  TFd dir(::open(parentPath(sPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Syncing the folder makes the rename itself last through a power failure.
  if (dir) ::fsync(dir.get());
  return {};
}

std::string joinPath(std::string_view sDir, std::string_view sName) {
  std::string r(sDir);
  if (r.empty()) return std::string(sName);
  if (r.back() != '/') r += '/';
  r += sName;
  return r;
}

std::string parentPath(std::string_view sPath) { return std::string(parentView(sPath)); }

// "/a/b/" gives "/a", "/a" gives "/" and "a" gives ".". The view points into sPath or a literal,
// so the caller's text must outlive it.
std::string_view parentView(std::string_view sPath) {
  while (sPath.size() > 1 && sPath.back() == '/') sPath.remove_suffix(1);
  const size_t pos = sPath.rfind('/');
  if (pos == std::string_view::npos) return ".";
  if (pos == 0) return "/";
  return sPath.substr(0, pos);
}

// Trailing slashes are ignored: "/a/b/" gives "b", and "/" gives an empty name.
std::string fileNameOf(std::string_view sPath) {
  while (sPath.size() > 1 && sPath.back() == '/') sPath.remove_suffix(1);
  size_t pos = sPath.rfind('/');
  return std::string(pos == std::string_view::npos ? sPath : sPath.substr(pos + 1));
}

}  // namespace vorsa
