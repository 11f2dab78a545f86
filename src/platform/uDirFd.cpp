/*
 * Opens or creates a folder below a root and hands back its descriptor, refusing links on the way
 * down. openFolderBeneath first checks the path as text, then opens the root, then tries the whole
 * rest in one openBeneath call. Where that call is unavailable or its error does not say enough,
 * it walks down one folder at a time, each name resolved from the descriptor of the folder opened
 * before it.
 */
#include "platform/uDirFd.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace vorsa {

namespace {

std::atomic<bool> gbNoOpenat2{false};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::string withoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Why an entry that should be a folder could not be opened as one.
int notAFolder(int iParent, const char* sName, int iErr) {
  // O_DIRECTORY together with O_NOFOLLOW can report a link as ENOTDIR, so the entry itself is
  // examined to tell a link from another entry.
  if (iErr != ELOOP && iErr != ENOTDIR) return iErr;
  struct stat st {};
  if (::fstatat(iParent, sName, &st, AT_SYMLINK_NOFOLLOW) == 0) return S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
  return iErr;
}

int openBeneath(int iRoot, const std::string& sRel) {
  if (gbNoOpenat2.load(std::memory_order_relaxed)) {
    errno = ENOSYS;
    return -1;
  }
  open_how how{};
  how.flags = kFolderFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd;
  // EAGAIN means that a rename or mount at the same moment kept the kernel from proving that the
  // path stays beneath the root, so the call is repeated.
  do fd = ::syscall(SYS_openat2, iRoot, sRel.c_str(), &how, sizeof how);
  while (fd < 0 && (errno == EINTR || errno == EAGAIN));
  return static_cast<int>(fd);
}

}  // namespace

void setNoOpenat2ForTest(bool bNoOpenat2) { gbNoOpenat2 = bNoOpenat2; }

TFolderBeneath openFolderBeneath(const std::string& sRootIn, const std::string& sPathIn, TFolderOpen aHow, mode_t iMode) {
  TFolderBeneath r;
  const std::string root = withoutTrailingSlash(sRootIn);
  const std::string path = withoutTrailingSlash(sPathIn);
  r.sFailed = path;
  if (root.empty() || root[0] != '/') {
    r.iErrno = EINVAL;
    return r;
  }
  std::vector<std::string> slParts;
  if (path != root) {
    // The slash at the end of the prefix keeps /a/bc from passing as a folder below /a/b.
    const std::string prefix = root == "/" ? root : root + "/";
    if (path.compare(0, prefix.size(), prefix) != 0) {
      r.iErrno = EXDEV;
      return r;
    }
    for (size_t at = prefix.size(); at <= path.size();) {
      size_t end = path.find('/', at);
      if (end == std::string::npos) end = path.size();
      const std::string part = path.substr(at, end - at);
      if (part.empty() || part == "." || part == "..") {
        r.iErrno = EXDEV;
        return r;
      }
      slParts.push_back(part);
      at = end + 1;
    }
  }

  TFd rootFd(::open(root.c_str(), kFolderFlags));
  if (!rootFd && errno == ENOENT && aHow == foCreate) {
    // The root is the user's path: created with its parents as named.
    for (size_t at = 1; at <= root.size(); ++at)
      if (at == root.size() || root[at] == '/') ::mkdir(root.substr(0, at).c_str(), iMode);
    // Errors of the mkdir calls are ignored, since a parent that exists gives EEXIST; this open
    // decides.
    rootFd = TFd(::open(root.c_str(), kFolderFlags));
    if (slParts.empty()) r.bCreated = static_cast<bool>(rootFd);
  }
  if (!rootFd) {
    r.iErrno = errno;
    r.sFailed = root;
    return r;
  }
  if (slParts.empty()) {
    r.aFd = std::move(rootFd);
    return r;
  }

  // One call for the whole path where the kernel can.
  const int fast = openBeneath(rootFd.get(), path.substr(root == "/" ? 1 : root.size() + 1));
  if (fast >= 0) {
    r.aFd = TFd(fast);
    return r;
  }
  const int fastErr = errno;
  // Errors the walk could not improve on end here. ENOSYS, EPERM, EINVAL and E2BIG can mean that
  // openat2 is not usable, ENOENT with foCreate needs folders made, and ELOOP, ENOTDIR and EXDEV
  // are walked again to find the entry for sFailed.
  if (fastErr != ENOSYS && fastErr != EPERM && fastErr != EINVAL && fastErr != E2BIG &&
      !(fastErr == ENOENT && aHow == foCreate) && fastErr != ELOOP && fastErr != ENOTDIR && fastErr != EXDEV) {
    r.iErrno = fastErr;
    return r;
  }

  // Folder by folder: finds where a link stands, and creates what is missing.
  TFd cur = std::move(rootFd);
  std::string sAt = root == "/" ? std::string() : root;
  for (size_t i = 0; i < slParts.size(); ++i) {
    const char* name = slParts[i].c_str();
    sAt += "/" + slParts[i];
    // O_NOFOLLOW covers only the last component of a path, hence one name per call.
    int fd = ::openat(cur.get(), name, kFolderFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && aHow == foCreate) {
      // EEXIST means that someone else made the entry meanwhile; the open below still refuses it
      // if it is a link.
      if (::mkdirat(cur.get(), name, iMode) != 0 && errno != EEXIST) {
        r.iErrno = errno;
        r.sFailed = sAt;
        return r;
      }
      // Set for the last part only; parents created on the way are not reported.
      if (i + 1 == slParts.size()) r.bCreated = true;
      fd = ::openat(cur.get(), name, kFolderFlags | O_NOFOLLOW);
    }
    if (fd < 0) {
      r.iErrno = notAFolder(cur.get(), name, errno);
      r.sFailed = sAt;
      return r;
    }
    cur = TFd(fd);
  }
  r.aFd = std::move(cur);
  return r;
}

}  // namespace vorsa
