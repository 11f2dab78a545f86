/*
 * Reads what the file system keeps about an entry and sets its times. readFileMetadataAt fills a
 * TFileMetadata from statx, fileAttributesOf derives the attribute bits from that record without
 * another system call, and setFileTimes takes times in the same nanosecond scale. Its conversion
 * is the inverse of toNs, also for times before 1970.
 */
#include "platform/uFileMetadata.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace vorsa {

namespace {

// tv_nsec counts forward even before 1970: -1 s and 750000000 ns give -250000000.
int64_t toNs(const struct statx_timestamp& t) { return int64_t(t.tv_sec) * 1000000000 + int64_t(t.tv_nsec); }

std::string_view withoutTrailingSlashes(std::string_view s) {
  while (s.size() > 1 && s.back() == '/') s.remove_suffix(1);
  return s;
}

}  // namespace

int readFileMetadataAt(int iDirFd, const char* sName, TFileMetadata& aOut) {
  struct statx stx;
  const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
  int rc;
  do {
    rc = ::statx(iDirFd, sName, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &stx);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return errno;

  // Cleared only after statx succeeded, so on failure aOut keeps its old content.
  aOut = TFileMetadata{};
  const mode_t mode = stx.stx_mode;
  if (S_ISREG(mode)) aOut.aKind = fkFile;
  else if (S_ISDIR(mode)) aOut.aKind = fkDirectory;
  else if (S_ISLNK(mode)) aOut.aKind = fkSymLink;
  else aOut.aKind = fkOther;
  aOut.iSize = aOut.aKind == fkDirectory ? 0 : int64_t(stx.stx_size);
  aOut.iMode = mode;
  aOut.iUid = stx.stx_uid;
  aOut.iGid = stx.stx_gid;
  // The major number goes into the upper 32 bits: device 8:1 becomes 0x800000001.
  aOut.iDevice = (uint64_t(stx.stx_dev_major) << 32) | stx.stx_dev_minor;
  aOut.iInode = stx.stx_ino;
  if (stx.stx_mask & STATX_MTIME) aOut.iModifyTime = toNs(stx.stx_mtime);
  if (stx.stx_mask & STATX_ATIME) aOut.iAccessTime = toNs(stx.stx_atime);
  if (stx.stx_mask & STATX_CTIME) aOut.iChangeTime = toNs(stx.stx_ctime);
  // bHasBirthTime tells a birth time that is not known from one that is really 0.
  if (stx.stx_mask & STATX_BTIME) {
    aOut.iBirthTime = toNs(stx.stx_btime);
    aOut.bHasBirthTime = true;
  }
  return 0;
}

int readFileMetadata(const std::string& sPath, TFileMetadata& aOut) {
  return readFileMetadataAt(AT_FDCWD, sPath.c_str(), aOut);
}

// The owner's write bit alone decides read-only, whoever runs the program: a file ".x" with mode
// 0444 gives 0x03, read-only and hidden.
uint32_t fileAttributesOf(const TFileMetadata& aMeta, std::string_view sName) {
  uint32_t attr = 0;
  switch (aMeta.aKind) {
    case fkDirectory: attr |= kAttrDirectory; break;
    case fkSymLink: attr |= kAttrSymLink; break;
    default: break;
  }
  // A link's own mode is always 0777, so a link is never read-only.
  if ((aMeta.iMode & S_IWUSR) == 0) attr |= kAttrReadOnly;
  if (!sName.empty() && sName.front() == '.') attr |= kAttrHidden;
  return attr;
}

TFileResult setFileTimes(const std::string& sPath, int64_t iAccessTime, int64_t iModifyTime) {
  auto toSpec = [](int64_t ns) {
    struct timespec ts;
    // Tested before the division, which would turn the marker into a real date.
    if (ns == kKeepFileTime) {
      ts.tv_sec = 0;
      ts.tv_nsec = UTIME_OMIT;
    } else {
      // Floor division: a time before 1970 still gets 0 <= tv_nsec < 1e9.
      int64_t sec = ns / 1000000000, rem = ns % 1000000000;
      // For -250000000 the division leaves sec 0 and rem -250000000, corrected here to -1 and
      // 750000000.
      if (rem < 0) {
        rem += 1000000000;
        --sec;
      }
      ts.tv_sec = time_t(sec);
      ts.tv_nsec = long(rem);
    }
    return ts;
  };
  const struct timespec times[2] = {toSpec(iAccessTime), toSpec(iModifyTime)};
  if (::utimensat(AT_FDCWD, sPath.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    // Saved first, since building the message may change errno.
    const int err = errno;
    TFileResult r;
    r.bOk = false;
    r.iErrno = err;
    r.sError = "Could not set file times \"" + sPath + "\": " + std::strerror(err);
    return r;
  }
  return {};
}

bool sameFolder(const std::string& sA, const std::string& sB) {
  if (sA.empty() || sB.empty()) return false;
  // Equal text is enough, even when the folder does not exist; differing texts need both folders
  // to be there for stat.
  if (withoutTrailingSlashes(sA) == withoutTrailingSlashes(sB)) return true;
  struct stat a, b;
  if (::stat(sA.c_str(), &a) != 0 || ::stat(sB.c_str(), &b) != 0) return false;
  // Inode numbers are unique only within one device, hence both are compared.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace vorsa
