#include "platform/_functions_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/uFd.h"

namespace vorsa {

namespace {
std::mutex gFaultLock;
TAtomicWriteFault gFault;

TFileResult fail(const char* op, const std::string& sPath, int err) {
  TFileResult r;
  r.bOk = false;
  r.iErrno = err;
  r.sError = std::string(op) + " \"" + sPath + "\": " + std::strerror(err);
  return r;
}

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

TFileResult writeFileAtomic(const std::string& sPath, std::string_view data, unsigned iMode) {
  std::string sTmp = sPath + ".XXXXXX";
  TFd fd(::mkostemp(sTmp.data(), O_CLOEXEC));
  if (!fd) return fail("Could not create a temporary file for", sPath, errno);
  TTempFileGuard guard(sTmp);
  if (::fchmod(fd.get(), iMode) != 0) return fail("Could not set the mode of", sTmp, errno);
  if (!writeAll(fd.get(), data.data(), data.size())) return fail("Could not write", sTmp, errno);
  if (::fsync(fd.get()) != 0) return fail("Could not flush", sTmp, errno);
  if (int err = fd.close(); err != 0) return fail("Could not close", sTmp, err);
  {
    std::lock_guard<std::mutex> g(gFaultLock);
    if (gFault && !gFault(sPath)) {
      guard.release();  // a crash leaves the temporary file behind
      return fail("Simulated crash before renaming", sPath, EIO);
    }
  }
  if (::rename(sTmp.c_str(), sPath.c_str()) != 0) return fail("Could not rename to", sPath, errno);
  guard.release();
  TFd dir(::open(parentPath(sPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
  return {};
}

bool fileExists(const std::string& sPath) {
  struct stat st;
  return ::lstat(sPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directoryExists(const std::string& sPath) {
  struct stat st;
  return ::stat(sPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathExists(const std::string& sPath) {
  struct stat st;
  return ::lstat(sPath.c_str(), &st) == 0;
}

TFileResult ensureDirectory(const std::string& sPath, unsigned iMode) {
  if (sPath.empty()) return fail("Could not create folder", sPath, ENOENT);
  if (directoryExists(sPath)) return {};
  std::string parent = parentPath(sPath);
  if (!parent.empty() && parent != sPath && !directoryExists(parent)) {
    if (auto r = ensureDirectory(parent, iMode); !r) return r;
  }
  if (::mkdir(sPath.c_str(), iMode) != 0 && errno != EEXIST) return fail("Could not create folder", sPath, errno);
  return {};
}

TFileResult removeFileIfExists(const std::string& sPath) {
  if (::unlink(sPath.c_str()) != 0 && errno != ENOENT) return fail("Could not delete", sPath, errno);
  return {};
}

TFileResult renamePath(const std::string& sFrom, const std::string& sTo) {
  if (::rename(sFrom.c_str(), sTo.c_str()) != 0) return fail("Could not rename", sFrom, errno);
  return {};
}

TFileResult copyFileAtomic(const std::string& sFrom, const std::string& sTo, unsigned iMode) {
  int err = 0;
  auto data = readWholeFile(sFrom, &err);
  if (!data) return fail("Could not read", sFrom, err);
  return writeFileAtomic(sTo, *data, iMode);
}

std::string joinPath(std::string_view sDir, std::string_view sName) {
  std::string r(sDir);
  if (r.empty()) return std::string(sName);
  if (r.back() != '/') r += '/';
  r += sName;
  return r;
}

std::string parentPath(std::string_view sPath) {
  while (sPath.size() > 1 && sPath.back() == '/') sPath.remove_suffix(1);
  size_t pos = sPath.rfind('/');
  if (pos == std::string_view::npos) return ".";
  if (pos == 0) return "/";
  return std::string(sPath.substr(0, pos));
}

std::string fileNameOf(std::string_view sPath) {
  while (sPath.size() > 1 && sPath.back() == '/') sPath.remove_suffix(1);
  size_t pos = sPath.rfind('/');
  return std::string(pos == std::string_view::npos ? sPath : sPath.substr(pos + 1));
}

std::string executablePath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, size_t(n));
}

}  // namespace vorsa
