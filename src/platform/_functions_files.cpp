/*
 * Thin wrappers over POSIX file calls; where a reason matters, errno is turned into a TFileResult
 * that names the path.
 */
#include "platform/_functions_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "common/uFd.h"

namespace vorsa {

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

// Creates missing parents first by calling itself: for /a/b/c with only /a present it makes /a/b,
// then /a/b/c, both with iMode less the umask. An empty path is refused with ENOENT.
TFileResult ensureDirectory(const std::string& sPath, unsigned iMode) {
  if (sPath.empty()) return fileFailure("Could not create folder", sPath, ENOENT);
  if (directoryExists(sPath)) return {};
  std::string parent = parentPath(sPath);
  // The comparison with sPath ends the recursion at a path that is its own parent.
  if (!parent.empty() && parent != sPath && !directoryExists(parent)) {
    if (auto r = ensureDirectory(parent, iMode); !r) return r;
  }
  if (::mkdir(sPath.c_str(), iMode) != 0 && errno != EEXIST) return fileFailure("Could not create folder", sPath, errno);
  return {};
}

// ENOENT counts as success, so removing a file twice is no error. A link is removed itself, not
// its target.
TFileResult removeFileIfExists(const std::string& sPath) {
  if (::unlink(sPath.c_str()) != 0 && errno != ENOENT) return fileFailure("Could not delete", sPath, errno);
  return {};
}

// An existing file at sTo is replaced in one step. Across file systems rename fails with EXDEV,
// and no copy is tried instead.
TFileResult renamePath(const std::string& sFrom, const std::string& sTo) {
  if (::rename(sFrom.c_str(), sTo.c_str()) != 0) return fileFailure("Could not rename", sFrom, errno);
  return {};
}

TFileResult copyFileAtomic(const std::string& sFrom, const std::string& sTo, unsigned iMode) {
  int err = 0;
  auto data = readDataFile(sFrom, nullptr, &err);
  if (!data) return fileFailure("Could not read", sFrom, err);
  return writeFileAtomic(sTo, *data, iMode);
}

std::string executablePath() {
  char buf[4096];
  // readlink adds no terminating zero, so the string is built from the length n.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, size_t(n));
}

}  // namespace vorsa
