#include "copy/uFastFileCopy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uTemporaryNames.h"
#include "copy/uCopyTexts.h"
#include "logging/_functions_log.h"
#include "logging/_functions_run_log.h"
#include "platform/_functions_files.h"
#include "platform/uDirFd.h"
#include "platform/uFd.h"
#include "platform/uFileMetadata.h"
#include "text/language.h"

namespace vorsa {

namespace {

constexpr int kDefaultChunk = 256 * 1024;        // block copy: progress, pause and cancel per block
constexpr int64_t kCopyRangeChunk = 8 << 20;      // copy_file_range: one call per 8 MiB
constexpr int kPauseStepMs = 25;
constexpr mode_t kPermissionBits = 0777;          // without set-uid, set-gid and sticky

// ---- test seams --------------------------------------------------------------

std::atomic<bool> gbSeamsSet{false};
std::mutex& seamLock() {
  static std::mutex m;
  return m;
}
TCopyTestSeams& seamStore() {
  static TCopyTestSeams s;
  return s;
}
TCopyTestSeams currentSeams() {
  if (!gbSeamsSet.load(std::memory_order_acquire)) return {};
  std::lock_guard<std::mutex> g(seamLock());
  return seamStore();
}

// ---- small helpers -----------------------------------------------------------

std::string errnoText(int iErr) {
  char buf[256];
  return strerror_r(iErr, buf, sizeof buf);  // GNU variant returns the text
}

void setFailure(TCopyItemResult& r, int iErr, std::string_view sWhat, const std::string& sPath) {
  r.bOk = false;
  r.iErrno = iErr;
  r.sError = std::string(sWhat) + " \"" + escapeForLog(sPath) + "\": " + errnoText(iErr);
}

bool isCancelRequested() {
  const TAppState& s = appState();
  return s.bCancelPending.load(std::memory_order_relaxed) || s.bTerminating.load(std::memory_order_relaxed);
}

void waitWhilePaused() {
  const TAppState& s = appState();
  while (s.bPaused.load(std::memory_order_relaxed) && !isCancelRequested())
    std::this_thread::sleep_for(std::chrono::milliseconds(kPauseStepMs));
}

void logInformation(const std::string& sHtml) {
  addLogLine(informationTag() + " " + sHtml, lkInformation, &appState().slRunLog);
}

// The process umask, read without changing it (umask() would race with
// other threads creating files).
mode_t processUmask() {
  static const mode_t kMask = [] {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
      if (startsWith(line, "Umask:")) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    return static_cast<mode_t>(022);
  }();
  return kMask;
}

std::string stripTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// ".<name>.vorsa-XXXXXX" (uTemporaryNames.h), shortened so it stays a legal name.
std::string temporaryName(const std::string& sName) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 gen = [] {
    uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, 0) != sizeof seed)
      seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return std::mt19937_64(seed);
  }();
  std::string sRandom;
  for (size_t i = 0; i < kTemporaryRandomLength; ++i) sRandom += kChars[gen() % (sizeof kChars - 1)];
  return copyTemporaryName(sName, sRandom);
}

// Removes a temporary entry of a folder unless released. An empty name (a
// file still without a name) guards nothing until it is given one.
class TTempEntry {
public:
  TTempEntry(int iDirFd, std::string sName) : FiDirFd(iDirFd), FsName(std::move(sName)), FbActive(!FsName.empty()) {}
  TTempEntry(const TTempEntry&) = delete;
  TTempEntry& operator=(const TTempEntry&) = delete;
  ~TTempEntry() {
    if (FbActive) ::unlinkat(FiDirFd, FsName.c_str(), 0);
  }
  const std::string& name() const { return FsName; }
  void guard(std::string sName) {
    FsName = std::move(sName);
    FbActive = true;
  }
  void release() { FbActive = false; }

private:
  int FiDirFd;
  std::string FsName;
  bool FbActive;
};

// Creates the missing folders of sDir (mode 0777 less the umask).
int makeFolders(const std::string& sDir) {
  if (sDir.empty()) return ENOENT;
  struct stat st{};
  if (::stat(sDir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  for (size_t pos = 1; pos <= sDir.size(); ++pos) {
    if (pos != sDir.size() && sDir[pos] != '/') continue;
    const std::string part = sDir.substr(0, pos);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  }
  return ::stat(sDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// Asked each time (a cheap call): a forked child may have given up root.
bool isRoot() { return ::geteuid() == 0; }

// What a file system was found unable to do, remembered for the process:
// asking again for every file would only fail again.
template <typename TKey>
class TRefusals {
public:
  bool has(const TKey& aKey) {
    std::lock_guard<std::mutex> g(FaLock);
    return std::find(FaKeys.begin(), FaKeys.end(), aKey) != FaKeys.end();
  }
  void note(const TKey& aKey) {
    std::lock_guard<std::mutex> g(FaLock);
    if (std::find(FaKeys.begin(), FaKeys.end(), aKey) == FaKeys.end()) FaKeys.push_back(aKey);
  }
  void clear() {
    std::lock_guard<std::mutex> g(FaLock);
    FaKeys.clear();
  }

private:
  std::mutex FaLock;
  std::vector<TKey> FaKeys;
};

// Pairs of devices (source, target) where cloning was refused as unsupported.
TRefusals<std::pair<dev_t, dev_t>>& noClonePairs() {
  static TRefusals<std::pair<dev_t, dev_t>> r;
  return r;
}
bool cloneKnownUnsupported(dev_t iSrc, dev_t iDst) { return noClonePairs().has({iSrc, iDst}); }
void noteCloneUnsupported(dev_t iSrc, dev_t iDst) { noClonePairs().note({iSrc, iDst}); }

// Devices where a new file cannot be written unnamed (O_TMPFILE) or not be
// linked under its name afterwards: new files there take a temporary name.
TRefusals<dev_t>& namedOnlyDevices() {
  static TRefusals<dev_t> r;
  return r;
}
bool unnamedKnownUnsupported(dev_t iDevice) { return namedOnlyDevices().has(iDevice); }
void noteUnnamedUnsupported(dev_t iDevice) { namedOnlyDevices().note(iDevice); }

// Gives an unnamed file (O_TMPFILE) the name sName in iDir; never replaces.
// Linking by descriptor needs a newer kernel or a privilege; the link through
// /proc does not.
int linkUnnamed(int iFd, int iDir, const std::string& sName) {
  if (::linkat(iFd, "", iDir, sName.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (const int iErr = errno; iErr != ENOENT && iErr != EPERM && iErr != EINVAL) return iErr;
  const std::string sProc = "/proc/self/fd/" + std::to_string(iFd);
  return ::linkat(AT_FDCWD, sProc.c_str(), iDir, sName.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// The target folder of this thread's previous file, kept open: a run's
// actions come sorted by folder, so most files find their folder open. The
// descriptor was opened without following a link; a folder removed meanwhile
// makes the copy fail with ENOENT, and the copy is then tried once with the
// folder opened anew.
struct TOpenFolder {
  std::string sRoot, sDir;
  TFd aFd;
  bool bKnown = false;  // device and new-file group read
  dev_t iDevice = 0;
  gid_t iNewFileGroup = 0;  // the group a file created in it gets
};
thread_local TOpenFolder tOpenFolder;

// Likewise the source folder of this thread's previous copy: the file is
// looked at and opened relative to it, one name instead of a whole path.
// Opened as the path names it (links on the way followed, as a lookup by
// path would); only search permission is needed. Moves keep to paths.
struct TOpenSourceFolder {
  std::string sDir;
  TFd aFd;
};
thread_local TOpenSourceFolder tOpenSource;

// Sources are opened without following a link and without waiting on a FIFO.
constexpr int kSourceOpenFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// Whoever opens a file while the probe below holds its lease breaks the lease,
// and the kernel tells the holder with SIGIO, whose default action ends the
// process: a file manager or an indexer touching a file at that moment would
// end the backup. The program uses SIGIO for nothing else; a handler someone
// set is left alone.
void ignoreLeaseBreaks() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGIO, &ignore, nullptr);
    }
  });
}

bool leaseRefused(int iFd) {
  ignoreLeaseBreaks();
  if (::fcntl(iFd, F_SETLEASE, F_WRLCK) == 0) {
    ::fcntl(iFd, F_SETLEASE, F_UNLCK);
    return false;
  }
  return errno == EAGAIN;  // another open descriptor; anything else: cannot tell, not in use
}

bool isSupportFallback(int iErr, bool bClone) {
  return iErr == EXDEV || iErr == EOPNOTSUPP || iErr == ENOSYS || iErr == EINVAL || iErr == ENOTTY ||
         (bClone && iErr == ETXTBSY);
}

// Moves the data of one regular file into the open temporary file.
class TDataCopier {
public:
  TDataCopier(int iSrc, int iDst, int64_t iSize, bool bSparse, const std::string& sTarget, const TCopyTestSeams& seams,
              bool bTryClone = true)
      : FiSrc(iSrc), FiDst(iDst), FiSize(iSize), FbSparse(bSparse), FbTryClone(bTryClone), FsTarget(sTarget),
        FaSeams(seams) {
    FiChunk = seams.iChunkSize > 0 ? seams.iChunkSize : kDefaultChunk;
  }
  ~TDataCopier() {
    // Bytes of a copy that did not complete are taken back from the run's
    // progress: the item is not done, and a retry counts them again.
    if (!FbDone && FiReported > 0) appState().runCounters.iBytesProcessed.fetch_sub(FiReported);
  }

  // 0 or the errno of the failure; ECANCELED for a cancel.
  int run(bool bBlockCopyOnly, TCopyMethod& aMethod) {
    FbCopyRange = !bBlockCopyOnly;
    if (!bBlockCopyOnly && FbTryClone) {
      const int iErr = tryReflink();  // shares the extents: holes stay holes
      if (iErr == 0) {
        aMethod = cmReflink;
        return finishChunk(FiSize - FiDone);
      }
      if (!isSupportFallback(iErr, true)) return iErr;
      FbCloneUnsupported = iErr != ETXTBSY;
    }
    // A file with holes keeps them, as cp does: only its data ranges are
    // copied, the holes are skipped and the size set at the end.
    const int iErr = FbSparse ? copySparse() : copyRange(FiSize);
    aMethod = FbUsedBlocks ? cmBlockCopy : cmCopyRange;
    return iErr;
  }
  void markDone() { FbDone = true; }
  // Cloning was refused as not supported between these two file systems.
  bool cloneUnsupported() const { return FbCloneUnsupported; }
  int64_t done() const { return FiDone; }

private:
  int tryReflink() {
    if (FaSeams.iReflinkErrno != 0) return FaSeams.iReflinkErrno;
    if (::ioctl(FiDst, FICLONE, FiSrc) == 0) return 0;
    return errno;
  }

  // The bytes from FiDone to iEnd: copy_file_range while the pair allows it,
  // else (or from where it stopped) the block loop.
  int copyRange(int64_t iEnd) {
    if (FbCopyRange) {
      const int iErr = tryCopyRange(iEnd);
      if (iErr == 0 && FiDone == iEnd) return 0;
      if (iErr != 0 && !isSupportFallback(iErr, false)) return iErr;
      // copy_file_range refused this pair (or returned nothing): the block
      // loop goes on from where it stopped, for the rest of the file too.
      FbCopyRange = false;
    }
    FbUsedBlocks = true;
    return blockCopy(iEnd);
  }

  int copySparse() {
    while (FiDone < FiSize) {
      off_t data = ::lseek(FiSrc, FiDone, SEEK_DATA);
      if (data < 0 && errno == ENXIO) data = FiSize;  // only a hole is left
      if (data < 0) return copyRange(FiSize);          // no hole support here after all
      if (data > FiSize) data = FiSize;
      if (data > FiDone)
        if (int iErr = finishChunk(data - FiDone); iErr != 0) return iErr;  // the hole: nothing to write
      if (FiDone >= FiSize) break;
      off_t hole = ::lseek(FiSrc, FiDone, SEEK_HOLE);
      if (hole < 0) return copyRange(FiSize);
      if (int iErr = copyRange(std::min<int64_t>(hole, FiSize)); iErr != 0) return iErr;
    }
    // A trailing hole: the size alone makes it.
    return ::ftruncate(FiDst, FiSize) == 0 ? 0 : errno;
  }

  int tryCopyRange(int64_t iEnd) {
    if (FaSeams.iCopyRangeErrno != 0) return FaSeams.iCopyRangeErrno;
    const int64_t iStep = FaSeams.iChunkSize > 0 ? FaSeams.iChunkSize : kCopyRangeChunk;
    while (FiDone < iEnd) {
      loff_t inOff = FiDone, outOff = FiDone;
      const ssize_t n = ::copy_file_range(FiSrc, &inOff, FiDst, &outOff,
                                          static_cast<size_t>(std::min(iStep, iEnd - FiDone)), 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (n == 0) return 0;  // nothing more from here: the block loop decides
      if (int iErr = finishChunk(n); iErr != 0) return iErr;
    }
    return 0;
  }

  int blockCopy(int64_t iEnd) {
    thread_local std::vector<char> buffer;
    if (buffer.size() < static_cast<size_t>(FiChunk)) buffer.resize(static_cast<size_t>(FiChunk));
    while (FiDone < iEnd) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(FiChunk, iEnd - FiDone));
      ssize_t got;
      do got = ::pread(FiSrc, buffer.data(), want, FiDone);
      while (got < 0 && errno == EINTR);
      if (got < 0) return errno;
      // The source ended before its size: it changed under us. Never wait
      // for data that is not coming.
      if (got == 0) return ENODATA;
      size_t written = 0;
      while (written < static_cast<size_t>(got)) {
        const ssize_t w = ::pwrite(FiDst, buffer.data() + written, static_cast<size_t>(got) - written,
                                   FiDone + static_cast<int64_t>(written));
        if (w < 0) {
          if (errno == EINTR) continue;
          return errno;
        }
        if (w == 0) return EIO;
        written += static_cast<size_t>(w);
      }
      if (int iErr = finishChunk(got); iErr != 0) return iErr;
    }
    return 0;
  }

  // Progress, fault seam, vanished source, pause and cancel after a chunk.
  int finishChunk(int64_t n) {
    FiDone += n;
    FiReported += n;
    appState().runCounters.iBytesProcessed.fetch_add(n, std::memory_order_relaxed);
    if (FaSeams.afterChunk)
      if (int iErr = FaSeams.afterChunk(FsTarget, FiDone); iErr != 0) return iErr;
    // A source deleted while it is copied stops the copy (once all its
    // bytes are over there is nothing left to stop).
    struct stat st{};
    if (FiDone < FiSize && ::fstat(FiSrc, &st) == 0 && st.st_nlink == 0) return ENOENT;
    waitWhilePaused();
    return isCancelRequested() ? ECANCELED : 0;
  }

  int FiSrc, FiDst;
  int64_t FiSize;
  bool FbSparse;
  bool FbTryClone;
  bool FbCloneUnsupported = false;
  bool FbCopyRange = true;
  bool FbUsedBlocks = false;
  const std::string& FsTarget;
  const TCopyTestSeams& FaSeams;
  int FiChunk;
  int64_t FiDone = 0;
  int64_t FiReported = 0;
  bool FbDone = false;
};

// What the caller wants the target to get.
struct TAttributeSource {
  uint32_t iMode = 0;        // 0: from the source
  int64_t iAccessTime = 0;   // nanoseconds; 0: from the source
  int64_t iModifyTime = 0;
};

timespec toTimespec(int64_t ns) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(ns / 1000000000);
  t.tv_nsec = static_cast<long>(ns % 1000000000);
  if (t.tv_nsec < 0) {
    t.tv_nsec += 1000000000;
    --t.tv_sec;
  }
  return t;
}

int64_t nsOf(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

void addWarning(TCopyItemResult& r, std::string_view sWhat, const std::string& sPath, int iErr) {
  if (!r.sAttributeWarning.empty()) r.sAttributeWarning += "; ";
  r.sAttributeWarning += std::string(sWhat) + " \"" + escapeForLog(sPath) + "\": " + errnoText(iErr);
}

// Owner (as root), permission bits and times of the open temporary file.
// pNewOwner: the owner and group the file got when it was created, when
// known; an owner that is right already is not set again.
void applyFileAttributes(int iFd, const struct stat& src, const TAttributeSource& want, bool bCopy,
                         const std::string& sTarget, TCopyItemResult& r,
                         const std::pair<uid_t, gid_t>* pNewOwner = nullptr) {
  if (!bCopy) {
    if (::fchmod(iFd, 0666 & ~processUmask()) != 0) addWarning(r, "chmod", sTarget, errno);
    // The last-write time always comes along, as with any file copy: the next
    // run compares by it, and a copy time would make every file look newer.
    const timespec times[2] = {{0, UTIME_OMIT},
                               toTimespec(want.iModifyTime != 0 ? want.iModifyTime : nsOf(src.st_mtim))};
    if (::futimens(iFd, times) != 0) addWarning(r, "set times of", sTarget, errno);
    return;
  }
  const bool bOwnerRight = pNewOwner && pNewOwner->first == src.st_uid && pNewOwner->second == src.st_gid;
  if (isRoot() && !bOwnerRight && ::fchown(iFd, src.st_uid, src.st_gid) != 0) addWarning(r, "chown", sTarget, errno);
  const mode_t mode = (want.iMode != 0 ? want.iMode : src.st_mode) & kPermissionBits;
  if (::fchmod(iFd, mode) != 0) addWarning(r, "chmod", sTarget, errno);
  const timespec times[2] = {toTimespec(want.iAccessTime != 0 ? want.iAccessTime : nsOf(src.st_atim)),
                             toTimespec(want.iModifyTime != 0 ? want.iModifyTime : nsOf(src.st_mtim))};
  if (::futimens(iFd, times) != 0) addWarning(r, "set times of", sTarget, errno);
}

struct TTargetState {
  bool bExists = false;
  struct stat st{};
};

// One item: a regular file, a symlink or a folder.
class TItemCopier {
public:
  TItemCopier(std::string sFrom, std::string sTo, const TAttributeSource& attrs, const TCopyItemOptions& o)
      : FsFrom(stripTrailingSlash(std::move(sFrom))), FsTo(stripTrailingSlash(std::move(sTo))), FaAttrs(attrs),
        FaOpt(o), FaSeams(currentSeams()) {
    FbMove = o.bMove || o.aKind == paMove;
  }

  // bPlannedFile: the listing found a regular file there.
  TCopyItemResult run(bool bFolderItem, bool bPlannedFile = false) {
    if (appState().bTerminating.load()) return cancelled();
    if (FaOpt.aKind == paDelete) {
      setFailure(FaResult, EINVAL, "not a copy or move action for", FsFrom);
      return FaResult;
    }
    if (bPlannedFile && !bFolderItem && openPlannedFile()) return copyEntry();
    if (!readSource()) {
      setFailure(FaResult, errno, "cannot read", FsFrom);
      return FaResult;
    }
    if (S_ISDIR(FaSrc.st_mode)) return copyFolder();
    if (bFolderItem) {
      setFailure(FaResult, ENOTDIR, "not a folder:", FsFrom);
      return FaResult;
    }
    if (S_ISLNK(FaSrc.st_mode) || S_ISREG(FaSrc.st_mode)) return copyEntry();
    logInformation(logHtml(substitute(tx(copyStrings().sSpecialFileSkipped), {FsFrom})));
    FaResult.bOk = true;
    FaResult.bSkipped = true;
    return FaResult;
  }

private:
  // The source's own facts (a link is not followed), from the kept-open
  // source folder when the item is copied. False with errno set.
  bool readSource() {
    FiSourceDir = -1;
    if (!FbMove) {
      bool bKept = false;
      if (const int dir = sourceFolder(bKept); dir >= 0) {
        if (::fstatat(dir, FsSourceName.c_str(), &FaSrc, AT_SYMLINK_NOFOLLOW) == 0) {
          FiSourceDir = dir;
          return true;
        }
        // Not there: the kept folder may have been replaced meanwhile; the path decides.
        if (errno != ENOENT || !bKept) return false;
        tOpenSource = TOpenSourceFolder{};
      }
    }
    return ::lstat(FsFrom.c_str(), &FaSrc) == 0;
  }

  // The source's folder as this thread keeps it open (bKept: it was open
  // already), with FsSourceName set; -1 when it cannot be opened.
  int sourceFolder(bool& bKept) {
    const std::string sDir = parentPath(FsFrom);
    FsSourceName = fileNameOf(FsFrom);
    TOpenSourceFolder& open = tOpenSource;
    bKept = open.aFd && open.sDir == sDir;
    if (!bKept) {
      open = TOpenSourceFolder{};
      TFd fd(::open(sDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (fd && !FsSourceName.empty()) {
        open.aFd = std::move(fd);
        open.sDir = sDir;
      }
    }
    return open.aFd ? open.aFd.get() : -1;
  }

  // A file the listing found is opened at once and judged by what the open
  // descriptor says: one name lookup instead of two. Anything else found
  // there now (a link, a folder, nothing) goes the full way.
  bool openPlannedFile() {
    if (FbMove) return false;
    bool bKept = false;
    const int dir = sourceFolder(bKept);
    if (dir < 0) return false;
    TFd fd(::openat(dir, FsSourceName.c_str(), kSourceOpenFlags));
    if (!fd || ::fstat(fd.get(), &FaSrc) != 0 || !S_ISREG(FaSrc.st_mode)) return false;
    FiSourceDir = dir;
    FaSrcFd = std::move(fd);
    return true;
  }

  TCopyItemResult cancelled() {
    setFailure(FaResult, ECANCELED, "copy stopped:", FsTo);
    FaResult.bCancelled = true;
    return FaResult;
  }

  TCopyItemResult copyFolder() {
    const std::string sName = fileNameOf(FsTo);
    int iErr = 0;
    TFd dir = openTargetFolder(parentPath(FsTo), iErr);
    if (!dir) return FaResult;
    struct stat st{};
    if (::fstatat(dir.get(), sName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(st.st_mode)) {
        refuseLink(FsTo);
        return FaResult;
      }
      if (!S_ISDIR(st.st_mode)) {
        setFailure(FaResult, ENOTDIR, "an entry that is no folder is in the way at", FsTo);
        return FaResult;
      }
    } else {
      if (isCancelRequested()) return cancelled();
      // Writable for us until its content is complete; the final bits come
      // with applyFolderAttributes.
      const mode_t mode = FaOpt.bCopyAttributes ? ((FaSrc.st_mode & kPermissionBits) | S_IRWXU) : 0777;
      if (::mkdirat(dir.get(), sName.c_str(), mode) != 0 && errno != EEXIST) {
        setFailure(FaResult, errno, "cannot create folder", FsTo);
        return FaResult;
      }
      FaResult.bFolderCreated = true;
    }
    FaResult.bOk = true;
    FaResult.aMethod = cmFolder;
    // A moved folder goes only once it is empty: its files are actions of
    // their own and may not be done yet.
    if (FbMove && ::rmdir(FsFrom.c_str()) == 0) FaResult.bSourceDeleted = true;
    return FaResult;
  }

  // The target's folder, created when missing. Temporary file, rename and
  // checks all work relative to it, so they meet the same folder. Below the
  // target root no link is followed: a link where a folder is expected is
  // refused. Failure: an invalid fd with FaResult set.
  TFd openTargetFolder(const std::string& sDir, int& iErr) {
    if (FaOpt.sTargetRoot.empty()) {
      iErr = makeFolders(sDir);
      TFd fd;
      if (iErr == 0) {
        fd = TFd(::open(sDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd) iErr = errno;
      }
      if (!fd) setFailure(FaResult, iErr, "cannot open the target folder", sDir);
      return fd;
    }
    TFolderBeneath f = openFolderBeneath(FaOpt.sTargetRoot, sDir, foCreate);
    iErr = f.iErrno;
    if (f.iErrno == ELOOP) {
      refuseLink(f.sFailed);
    } else if (!f) {
      setFailure(FaResult, f.iErrno, "cannot open the target folder", f.sFailed);
    }
    return std::move(f.aFd);
  }

  void refuseLink(const std::string& sLink) {
    setFailure(FaResult, ELOOP, "a link where a folder is expected:", sLink);
    FaResult.sRefusal = substitute(tx(copyStrings().sLinkInTheWay), {logHtml(sLink)});
  }

  void readTarget(int iDirFd, const std::string& sName) {
    FaTarget.bExists = ::fstatat(iDirFd, sName.c_str(), &FaTarget.st, AT_SYMLINK_NOFOLLOW) == 0;
  }

  // The in-use rule: an abandoned copy or move returns false with FaResult set.
  bool checkInUse(int iSrcFd, int iDirFd, const std::string& sName) {
    if (FaTarget.bExists && S_ISREG(FaTarget.st.st_mode)) {
      TFd target(::openat(iDirFd, sName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
      if (target && leaseRefused(target.get())) {
        logInformation(textFileInUse(FsTo));
        FaResult.bTargetInUse = true;
        if (!FaOpt.bBackupCopy) {
          setFailure(FaResult, EBUSY, "the target is in use:", FsTo);
          return false;
        }
      }
    }
    if (iSrcFd >= 0 && leaseRefused(iSrcFd)) {
      logInformation(textFileInUse(FsFrom));
      FaResult.bSourceInUse = true;
      if (FbMove) {
        setFailure(FaResult, EBUSY, "the source is in use:", FsFrom);
        return false;
      }
    }
    return true;
  }

  // Folder in the way, write protection. False with FaResult set when refused.
  bool checkTarget(int iDirFd, const std::string& sName) {
    if (!FaTarget.bExists) return true;
    if (S_ISDIR(FaTarget.st.st_mode)) {
      FaResult.sError = substitute(tx(copyStrings().sDestFolderInTheWay), {escapeForLog(FsTo)});
      FaResult.sRefusal = substitute(tx(copyStrings().sDestFolderInTheWay), {logHtml(FsTo)});
      FaResult.iErrno = EISDIR;
      return false;
    }
    if (S_ISREG(FaTarget.st.st_mode) && (FaTarget.st.st_mode & S_IWUSR) == 0) {
      if (!FaOpt.bTryOverwriteProtected) {
        FaResult.sError = substitute(tx(copyStrings().sTargetWriteProtected), {escapeForLog(FsTo)});
        FaResult.sRefusal = substitute(tx(copyStrings().sTargetWriteProtected), {logHtml(FsTo)});
        FaResult.iErrno = EACCES;
        FaResult.bTargetWriteProtected = true;
        return false;
      }
      if (::fchmodat(iDirFd, sName.c_str(), (FaTarget.st.st_mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW) != 0) {
        setFailure(FaResult, errno, "cannot remove the write protection of", FsTo);
        FaResult.bTargetWriteProtected = true;
        return false;
      }
      FaResult.bWriteProtectionRemoved = true;
      appState().statistics.add(scWpr, 1);
    }
    return true;
  }

  void noteReplaced() {
    if (!FaTarget.bExists || S_ISDIR(FaTarget.st.st_mode)) return;
    FaResult.bReplacedTarget = true;
    FaResult.iReplacedSize = S_ISREG(FaTarget.st.st_mode) ? FaTarget.st.st_size : 0;
    if (FbMove) {
      appState().statistics.add(scDeleted, 1);
      appState().statistics.add(scDeletedSize, FaResult.iReplacedSize);
    }
  }

  // The target folder, from this thread's open folder when it is the same;
  // -1 with FaResult set when it cannot be opened.
  int targetFolder(std::string_view sDir) {
    TOpenFolder& open = tOpenFolder;
    FbFolderKept = open.aFd && open.sDir == sDir && open.sRoot == FaOpt.sTargetRoot;
    if (FbFolderKept) return open.aFd.get();
    open = TOpenFolder{};
    int iErr = 0;
    TFd fd = openTargetFolder(std::string(sDir), iErr);
    if (!fd) return -1;
    struct stat st{};
    open.bKnown = ::fstat(fd.get(), &st) == 0;
    open.iDevice = st.st_dev;
    open.iNewFileGroup = (st.st_mode & S_ISGID) ? st.st_gid : ::getegid();
    open.aFd = std::move(fd);
    open.sDir = sDir;
    open.sRoot = FaOpt.sTargetRoot;
    return open.aFd.get();
  }

  TCopyItemResult copyEntry() {
    TCopyItemResult r = copyEntryIn();
    if (r.bOk || !FbFolderKept || r.iErrno != ENOENT || r.bCancelled) return r;
    // The kept folder may have been removed meanwhile: once more, opened anew.
    tOpenFolder = TOpenFolder{};
    FaResult = TCopyItemResult{};
    FaTarget = TTargetState{};
    return copyEntryIn();
  }

  TCopyItemResult copyEntryIn() {
    const bool bLink = S_ISLNK(FaSrc.st_mode);
    const std::string sName = fileNameOf(FsTo);
    const int dir = targetFolder(parentView(FsTo));
    if (dir < 0) return FaResult;
    TFd src = std::move(FaSrcFd);
    if (!bLink && !src) {
      src = TFd(FiSourceDir >= 0 ? ::openat(FiSourceDir, FsSourceName.c_str(), kSourceOpenFlags)
                                 : ::open(FsFrom.c_str(), kSourceOpenFlags));
      if (!src) {
        setFailure(FaResult, errno, "cannot open", FsFrom);
        return FaResult;
      }
      if (::fstat(src.get(), &FaSrc) != 0) {
        setFailure(FaResult, errno, "cannot read", FsFrom);
        return FaResult;
      }
      if (!S_ISREG(FaSrc.st_mode)) {  // replaced between the two looks
        setFailure(FaResult, EINVAL, "not a regular file:", FsFrom);
        return FaResult;
      }
    }
    readTarget(dir, sName);
    if (!checkInUse(src.get(), dir, sName)) return FaResult;
    if (isCancelRequested()) return cancelled();
    if (!checkTarget(dir, sName)) return FaResult;

    // A move within one file system is a rename: atomic, nothing to delete.
    if (FbMove) {
      if (::renameat(AT_FDCWD, FsFrom.c_str(), dir, sName.c_str()) == 0) {
        noteReplaced();
        FaResult.bOk = true;
        FaResult.aMethod = cmRename;
        FaResult.bSourceDeleted = true;
        FaResult.iBytesCopied = FaSrc.st_size;
        appState().runCounters.iBytesProcessed.fetch_add(FaSrc.st_size, std::memory_order_relaxed);
        return FaResult;
      }
      if (const int iErr = errno; iErr != EXDEV) {
        setFailure(FaResult, iErr, "cannot move to \"" + escapeForLog(FsTo) + "\":", FsFrom);
        return FaResult;
      }
    }

    const bool bDone = bLink ? writeLink(dir, sName) : writeFile(src.get(), dir, sName);
    if (!bDone) return FaResult;
    noteReplaced();
    FaResult.bOk = true;
    if (FbMove && FaOpt.bKeepCopiedSource) {
      FaResult.bSourcePending = true;  // the caller deletes it once the copy is durable
    } else if (FbMove) {
      // The target is complete and in place: only now the source goes.
      if (::unlink(FsFrom.c_str()) == 0 || errno == ENOENT) {
        FaResult.bSourceDeleted = true;
      } else {
        setFailure(FaResult, errno, "copied, but cannot delete the source", FsFrom);
      }
    }
    return FaResult;
  }

  bool writeFile(int iSrc, int iDir, const std::string& sName) {
    const TOpenFolder& folder = tOpenFolder;
    const bool bDeviceKnown = folder.bKnown && folder.aFd.get() == iDir;
    const bool bReplaces = FaTarget.bExists;
    TFd tmp;
    // A new file is written without a name and linked under its own once it
    // is complete: like a temporary name and a rename, nothing half-written
    // ever shows, and an interruption leaves nothing behind, with less work
    // for the file system. Replacements keep the temporary name, because a
    // link cannot replace.
    if (!bReplaces && bDeviceKnown && !FaSeams.bNamedOnly && !unnamedKnownUnsupported(folder.iDevice)) {
      tmp = TFd(::openat(iDir, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600));
      if (!tmp && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) noteUnnamedUnsupported(folder.iDevice);
    }
    const bool bUnnamed = bool(tmp);
    std::string sTmp;
    for (int i = 0; i < 16 && !tmp; ++i) {
      sTmp = temporaryName(sName);
      tmp = TFd(::openat(iDir, sTmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (!tmp && errno != EEXIST) break;
    }
    if (!tmp) {
      setFailure(FaResult, errno, "cannot create a temporary file for", FsTo);
      return false;
    }
    TTempEntry guard(iDir, std::move(sTmp));
    const std::string& sTemp = guard.name();
    // Fewer blocks than the size needs: the file has holes (cp's test).
    const bool bSparse = FaSrc.st_size > 0 && int64_t(FaSrc.st_blocks) * 512 < int64_t(FaSrc.st_size);
    const bool bTryClone = FaSeams.iReflinkErrno != 0 || !bDeviceKnown || !cloneKnownUnsupported(FaSrc.st_dev, folder.iDevice);
    TDataCopier copier(iSrc, tmp.get(), FaSrc.st_size, bSparse, FsTo, FaSeams, bTryClone);
    TCopyMethod aMethod = cmNone;
    const int iCopyErr = copier.run(FaResult.bSourceInUse, aMethod);
    if (bDeviceKnown && copier.cloneUnsupported() && FaSeams.iReflinkErrno == 0)
      noteCloneUnsupported(FaSrc.st_dev, folder.iDevice);
    if (int iErr = iCopyErr; iErr != 0) {
      if (iErr == ECANCELED) {
        cancelled();
      } else if (iErr == ENODATA) {
        setFailure(FaResult, EIO, "the source ended before its size was read:", FsFrom);
      } else {
        setFailure(FaResult, iErr, "cannot copy to \"" + escapeForLog(FsTo) + "\":", FsFrom);
      }
      return false;
    }
    FaResult.aMethod = aMethod;
    const std::pair<uid_t, gid_t> newOwner{::geteuid(), folder.iNewFileGroup};
    applyFileAttributes(tmp.get(), FaSrc, FaAttrs, FaOpt.bCopyAttributes, FsTo, FaResult,
                        bDeviceKnown ? &newOwner : nullptr);
    // Replacing an existing copy: its data must be on disk before the rename,
    // or a crash could leave neither the old nor the new content. A new file
    // has no old content to lose and waits for the run's closing flush.
    const bool bDefer = bReplaces && FaOpt.bDeferReplacement && !FbMove;
    if ((FaOpt.bSyncBeforeRename || (bReplaces && !bDefer)) && ::fsync(tmp.get()) != 0) {
      setFailure(FaResult, errno, "cannot write", FsTo);
      return false;
    }
    if (bUnnamed) {
      switch (nameUnnamed(tmp, iDir, sName, guard)) {
        case unNamed:
          copier.markDone();
          FaResult.iBytesCopied = copier.done();
          return true;
        case unFailed:
          return false;
        case unUnsupported:
          // Nothing was named: this copy goes, and the file is copied again
          // under a temporary name (its bytes are counted once, see ~TDataCopier).
          tmp.reset();
          return writeFile(iSrc, iDir, sName);
        case unTemporary:
          break;  // a file appeared under the name: replaced below
      }
    }
    if (int iErr = tmp.close(); iErr != 0) {
      setFailure(FaResult, iErr, "cannot write", FsTo);
      return false;
    }
    if (isCancelRequested()) {
      cancelled();
      return false;
    }
    if (bDefer) {
      // Complete under its temporary name; the caller flushes a whole batch
      // once and then puts each in place.
      FaResult.bRenamePending = true;
      FaResult.aDeferred = {FaOpt.sTargetRoot, parentPath(FsTo), sTemp, sName};
    } else if (int iErr = putInPlace(iDir, sTemp, sName, bReplaces); iErr != 0) {
      setFailure(FaResult, iErr, "cannot put the copy in place at", FsTo);
      return false;
    }
    guard.release();
    copier.markDone();
    FaResult.iBytesCopied = copier.done();
    return true;
  }

  enum TUnnamedOutcome { unNamed, unFailed, unUnsupported, unTemporary };

  // Links the complete unnamed file under sName. A file that appeared under
  // that name since it was looked at is not replaced here: the copy is given
  // a temporary name (unTemporary), and the caller replaces the way a target
  // found at the start is replaced, data on disk first.
  TUnnamedOutcome nameUnnamed(TFd& tmp, int iDir, const std::string& sName, TTempEntry& guard) {
    if (isCancelRequested()) {
      cancelled();  // the file goes with its descriptor
      return unFailed;
    }
    auto link = [&](const std::string& sAs) {
      return FaSeams.iLinkErrno != 0 ? FaSeams.iLinkErrno : linkUnnamed(tmp.get(), iDir, sAs);
    };
    int iErr = link(sName);
    if (iErr == 0) {
      if (int iCloseErr = tmp.close(); iCloseErr != 0) {
        ::unlinkat(iDir, sName.c_str(), 0);  // just made by this link, and incomplete
        setFailure(FaResult, iCloseErr, "cannot write", FsTo);
        return unFailed;
      }
      return unNamed;
    }
    if (iErr == EEXIST) {
      for (int i = 0; i < 16 && iErr == EEXIST; ++i) {
        std::string sTmp = temporaryName(sName);
        iErr = link(sTmp);
        if (iErr == 0) guard.guard(std::move(sTmp));
      }
      if (iErr == 0) return unTemporary;
    }
    // Refused although the folder is still there: this file system or kernel
    // cannot link such a file.
    struct stat st{};
    if (iErr == EPERM || iErr == EINVAL || iErr == EOPNOTSUPP ||
        (iErr == ENOENT && ::fstat(iDir, &st) == 0 && st.st_nlink > 0)) {
      noteUnnamedUnsupported(tOpenFolder.iDevice);
      return unUnsupported;
    }
    setFailure(FaResult, iErr, "cannot put the copy in place at", FsTo);
    return unFailed;
  }

  // The rename of a complete temporary file. Where the target was absent
  // when looked at, the rename must not replace anything: a file that
  // appeared since gets the replacing path, data on disk first.
  int putInPlace(int iDir, const std::string& sTmp, const std::string& sName, bool bReplaces) {
    if (!bReplaces) {
      if (::renameat2(iDir, sTmp.c_str(), iDir, sName.c_str(), RENAME_NOREPLACE) == 0) return 0;
      const int iErr = errno;
      if (iErr != EEXIST && iErr != EINVAL && iErr != ENOSYS) return iErr;
      struct stat st{};
      if (::fstatat(iDir, sName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !FaOpt.bSyncBeforeRename) {
        TFd again(::openat(iDir, sTmp.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!again) return errno;
        if (::fsync(again.get()) != 0) return errno;
        if (int iCloseErr = again.close(); iCloseErr != 0) return iCloseErr;
      }
    }
    return ::renameat(iDir, sTmp.c_str(), iDir, sName.c_str()) == 0 ? 0 : errno;
  }

  bool writeLink(int iDir, const std::string& sName) {
    std::string sLink(static_cast<size_t>(std::max<off_t>(FaSrc.st_size, 0)) + 1, '\0');
    for (;;) {
      const ssize_t n = ::readlink(FsFrom.c_str(), sLink.data(), sLink.size());
      if (n < 0) {
        setFailure(FaResult, errno, "cannot read the link", FsFrom);
        return false;
      }
      if (static_cast<size_t>(n) < sLink.size()) {
        sLink.resize(static_cast<size_t>(n));
        break;
      }
      sLink.resize(sLink.size() * 2);
    }
    std::string sTmp;
    int iErr = EEXIST;
    for (int i = 0; i < 16 && iErr == EEXIST; ++i) {
      sTmp = temporaryName(sName);
      iErr = ::symlinkat(sLink.c_str(), iDir, sTmp.c_str()) == 0 ? 0 : errno;
    }
    if (iErr != 0) {
      setFailure(FaResult, iErr, "cannot create the link", FsTo);
      return false;
    }
    TTempEntry guard(iDir, sTmp);
    if (FaOpt.bCopyAttributes && isRoot() &&
        ::fchownat(iDir, sTmp.c_str(), FaSrc.st_uid, FaSrc.st_gid, AT_SYMLINK_NOFOLLOW) != 0)
      addWarning(FaResult, "chown", FsTo, errno);
    // The last-write time comes along in any case (see applyFileAttributes).
    const timespec times[2] = {
        FaOpt.bCopyAttributes ? toTimespec(FaAttrs.iAccessTime != 0 ? FaAttrs.iAccessTime : nsOf(FaSrc.st_atim))
                              : timespec{0, UTIME_OMIT},
        toTimespec(FaAttrs.iModifyTime != 0 ? FaAttrs.iModifyTime : nsOf(FaSrc.st_mtim))};
    if (::utimensat(iDir, sTmp.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
      addWarning(FaResult, "set times of", FsTo, errno);
    if (isCancelRequested()) {
      cancelled();
      return false;
    }
    if (::renameat(iDir, sTmp.c_str(), iDir, sName.c_str()) != 0) {
      setFailure(FaResult, errno, "cannot put the link in place at", FsTo);
      return false;
    }
    guard.release();
    FaResult.aMethod = cmSymLink;
    FaResult.iBytesCopied = static_cast<int64_t>(sLink.size());
    appState().runCounters.iBytesProcessed.fetch_add(FaResult.iBytesCopied, std::memory_order_relaxed);
    return true;
  }

  std::string FsFrom, FsTo;
  TAttributeSource FaAttrs;
  const TCopyItemOptions& FaOpt;  // the caller's, which outlives the copier
  TCopyTestSeams FaSeams;
  bool FbMove = false;
  struct stat FaSrc{};
  TTargetState FaTarget;
  TCopyItemResult FaResult;
  bool FbFolderKept = false;  // the target folder came from this thread's open folder
  int FiSourceDir = -1;       // the kept-open source folder the source was read in, or -1: by path
  TFd FaSrcFd;                // the source opened ahead (openPlannedFile), taken by the copy
  std::string FsSourceName;
};

void countProcessed(const TCopyItemResult& r, const TCopyItemOptions& o) {
  if (r.bOk && !r.bSkipped && !o.bBackupCopy && appState().bRunInProgress.load())
    appState().runCounters.iProcessed.fetch_add(1);
}

}  // namespace

void setCopyTestSeams(TCopyTestSeams seams) {
  std::lock_guard<std::mutex> g(seamLock());
  seamStore() = std::move(seams);
  gbSeamsSet.store(true, std::memory_order_release);
}

void clearCopyTestSeams() {
  {
    std::lock_guard<std::mutex> g(seamLock());
    seamStore() = {};
    gbSeamsSet.store(false, std::memory_order_release);
  }
  namedOnlyDevices().clear();
}

TCopyItemResult copyActionItem(const TFileEntry_CopyProcess& action, const TCopyItemOptions& options) {
  TAttributeSource attrs;
  attrs.iMode = action.FiMode;
  attrs.iAccessTime = action.FiLastAccessTime;
  attrs.iModifyTime = action.FiLastWriteTime;
  TItemCopier copier(action.FsSourceDirItem, action.FsDestDirItem, attrs, options);
  TCopyItemResult r =
      copier.run(action.FaDataType == dtDirectory, action.FaDataType == dtFile && !action.FbIsSymLink);
  countProcessed(r, options);
  return r;
}

TCopyItemResult copyFileChecked(const std::string& sFrom, const std::string& sTo, const TCopyItemOptions& options) {
  TItemCopier copier(sFrom, sTo, TAttributeSource{}, options);
  TCopyItemResult r = copier.run(false);
  countProcessed(r, options);
  return r;
}

namespace {
// The folder of a deferred copy, opened as its copy opened it; the previous
// one is used again for the next item in the same folder.
int deferredFolder(const TDeferredCopy& d, std::pair<std::string, TFd>& last, int& iErr) {
  const std::string key = d.sTargetRoot + '\0' + d.sFolder;
  if (last.second && last.first == key) return last.second.get();
  last = {key, TFd()};
  if (d.sTargetRoot.empty()) {
    last.second = TFd(::open(d.sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    iErr = last.second ? 0 : errno;
  } else {
    TFolderBeneath f = openFolderBeneath(d.sTargetRoot, d.sFolder, foExisting);
    iErr = f.iErrno ? f.iErrno : (f.aFd ? 0 : ENOENT);
    last.second = std::move(f.aFd);
  }
  return last.second ? last.second.get() : -1;
}
}  // namespace

std::vector<int> placeDeferredCopies(const std::vector<TDeferredCopy>& aCopies, bool bPlace) {
  std::vector<int> result(aCopies.size(), 0);
  std::pair<std::string, TFd> last;
  for (size_t i = 0; i < aCopies.size(); ++i) {
    const TDeferredCopy& d = aCopies[i];
    int iErr = 0;
    const int dir = deferredFolder(d, last, iErr);
    if (dir < 0) {
      result[i] = iErr;
    } else if (!bPlace) {
      ::unlinkat(dir, d.sTemporaryName.c_str(), 0);
    } else if (::renameat(dir, d.sTemporaryName.c_str(), dir, d.sName.c_str()) != 0) {
      result[i] = errno;
      ::unlinkat(dir, d.sTemporaryName.c_str(), 0);
    }
  }
  return result;
}

void forgetOpenTargetFolder() {
  tOpenFolder = TOpenFolder{};
  tOpenSource = TOpenSourceFolder{};
}

bool isFileInUse(const std::string& sPath) {
  TFd fd(::open(sPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return errno == EWOULDBLOCK;  // another process holds a lease on it
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return leaseRefused(fd.get());
}

bool removeWriteProtection(const std::string& sPath, int* piErrno) {
  struct stat st{};
  int iErr = 0;
  if (::lstat(sPath.c_str(), &st) != 0) {
    iErr = errno;
  } else if (!S_ISLNK(st.st_mode) &&
             ::fchmodat(AT_FDCWD, sPath.c_str(), (st.st_mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW) != 0) {
    iErr = errno;  // EOPNOTSUPP: replaced by a link meanwhile, which is never changed
  }
  if (piErrno) *piErrno = iErr;
  return iErr == 0;
}

TCopyItemResult applyFolderAttributes(const TFileEntry_CopyProcess& action, const std::string& sTargetRoot) {
  TCopyItemResult r;
  const std::string sTo = stripTrailingSlash(action.FsDestDirItem);
  const std::string sFrom = stripTrailingSlash(action.FsSourceDirItem);
  // The folder itself, opened without following a link (below the root not
  // at all), so its owner, mode and times are changed and nothing else.
  TFd dir;
  if (sTargetRoot.empty()) {
    dir = TFd(::open(sTo.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) {
      setFailure(r, errno == ELOOP ? ENOTDIR : errno, "no folder at", sTo);
      return r;
    }
  } else {
    TFolderBeneath f = openFolderBeneath(sTargetRoot, sTo, foExisting);
    if (!f) {
      setFailure(r, f.iErrno, "no folder at", f.sFailed);
      return r;
    }
    dir = std::move(f.aFd);
  }
  struct stat src{};
  const bool bSource = ::lstat(sFrom.c_str(), &src) == 0 && S_ISDIR(src.st_mode);
  const mode_t mode = action.FiMode != 0 ? action.FiMode : (bSource ? src.st_mode : 0);
  if (bSource && isRoot() && ::fchown(dir.get(), src.st_uid, src.st_gid) != 0) addWarning(r, "chown", sTo, errno);
  if (mode != 0 && ::fchmod(dir.get(), mode & kPermissionBits) != 0) addWarning(r, "chmod", sTo, errno);
  const int64_t iAccess = action.FiLastAccessTime != 0 ? action.FiLastAccessTime : (bSource ? nsOf(src.st_atim) : 0);
  const int64_t iModify = action.FiLastWriteTime != 0 ? action.FiLastWriteTime : (bSource ? nsOf(src.st_mtim) : 0);
  if (iAccess != 0 || iModify != 0) {
    const timespec times[2] = {iAccess != 0 ? toTimespec(iAccess) : timespec{0, UTIME_OMIT},
                               iModify != 0 ? toTimespec(iModify) : timespec{0, UTIME_OMIT}};
    if (::futimens(dir.get(), times) != 0) {
      setFailure(r, errno, "cannot set the times of", sTo);
      return r;
    }
  }
  r.bOk = true;
  r.aMethod = cmFolder;
  return r;
}

}  // namespace vorsa
