#include "run/uFileCompare.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

#include "common/_functions_string_utils.h"
#include "common/uReserve.h"
#include "common/_global_vars.h"
#include "logging/_functions_log.h"
#include "platform/uFd.h"
#include "run/_functions_get_files_in_directory.h"
#include "run/_functions_paths.h"

namespace vorsa {

namespace {

// One planned action for a listed entry: kind, size, attributes and times
// come from the entry (files carry size, attributes and mode; folders none).
TFileEntry_CopyProcess plannedAction(TProcessFileAction aAction, std::string sItem, std::string sTarget,
                                     const TFileListEntry_Compare& e) {
  TFileEntry_CopyProcess a;
  a.FaFileAction = aAction;
  a.FsSourceDirItem = std::move(sItem);
  a.FsDestDirItem = std::move(sTarget);
  a.FaDataType = e.bIsFile ? dtFile : dtDirectory;
  if (e.bIsFile) {
    a.FiFileSize = e.iFileSize;
    a.FaFileAttr = e.aAttr;
    a.FiMode = e.iMode;
    a.FbIsSymLink = (e.aAttr & faSymLink) != 0;
  }
  a.FiCreationTime = e.iCreationTime;
  a.FiLastAccessTime = e.iLastAccessTime;
  a.FiLastWriteTime = e.lastWriteTime();
  return a;
}


constexpr size_t kCompareBlock = 65536;
constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kSplitThreshold = 500;

// ---- File-system helpers (links never followed) ---------------------------

bool lstatPath(const std::string& sPath, struct stat& st) { return ::lstat(sPath.c_str(), &st) == 0; }

bool isRealDirectory(const std::string& sPath) {
  struct stat st {};
  return lstatPath(sPath, st) && S_ISDIR(st.st_mode);
}

bool existsNoFollow(const std::string& sPath) {
  struct stat st {};
  return lstatPath(sPath, st);
}

// The destination-empty decision: a destination that does not exist yet holds
// nothing, so every file is planned without comparing. One that cannot be
// read is not known to be empty, so its files are still compared one by one.
bool isDestinationEmpty(const std::string& sPath) {
  if (isDirectoryEmpty(sPath)) return true;
  struct stat st {};
  return !lstatPath(sPath, st) && errno == ENOENT;
}

std::string readLinkText(const std::string& sPath, int& iErr) {
  std::string sBuf(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(sPath.c_str(), sBuf.data(), sBuf.size());
    if (n < 0) {
      iErr = errno;
      return {};
    }
    if (size_t(n) < sBuf.size()) {
      sBuf.resize(size_t(n));
      return sBuf;
    }
    sBuf.resize(sBuf.size() * 2);
  }
}

// Reads until the block is full or the file ends; short reads are not ends.
ssize_t readBlock(int fd, char* pBuf, size_t iSize) {
  size_t iDone = 0;
  while (iDone < iSize) {
    const ssize_t n = ::read(fd, pBuf + iDone, iSize - iDone);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    iDone += size_t(n);
  }
  return ssize_t(iDone);
}

TFd openRegularForCompare(const std::string& sPath, int& iErr) {
  // O_NONBLOCK: a FIFO swapped in after lstat must not hang the pass.
  TFd fd(::open(sPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    iErr = errno;
    return fd;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    iErr = 0;  // not a regular file any more: simply different
    return TFd();
  }
  return fd;
}

// ---- Names ----------------------------------------------------------------

int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool lessByName(const TFileListEntry_Compare& a, const TFileListEntry_Compare& b) {
  return a.sFileName < b.sFileName;  // std::string order is unsigned byte order, as sortInventory's
}

// Byte-exact binary search; names differing only in letter case are two files.
const TFileListEntry_Compare* lookUp(std::span<const TFileListEntry_Compare> inventory, const std::string& sName) {
  auto it = std::lower_bound(inventory.begin(), inventory.end(), sName,
                             [](const TFileListEntry_Compare& e, const std::string& s) { return e.sFileName < s; });
  return (it != inventory.end() && it->sFileName == sName) ? &*it : nullptr;
}

// ---- Pass machinery -------------------------------------------------------

struct TPassSetup {
  std::string sSrc;     // root with trailing "/"
  std::string sDst;
  std::string sBackup;  // normalised; empty: none
  // One root nested in the other: its name relative to the outer root (else empty).
  // The inner tree belongs to the other side and is never taken for this side's data.
  std::string sSrcInDst;
  std::string sDstInSrc;
  bool bDestEmpty = false;
};

// The relative name sName is sFolder or lies below it.
bool atOrBelow(std::string_view sName, std::string_view sFolder) {
  return !sFolder.empty() && sName.size() >= sFolder.size() && sName.compare(0, sFolder.size(), sFolder) == 0 &&
         (sName.size() == sFolder.size() || sName[sFolder.size()] == '/');
}

// The name of root sInner relative to root sOuter when it lies below it (both with a trailing "/").
std::string nestedName(const std::string& sInner, const std::string& sOuter) {
  if (sInner.size() <= sOuter.size() || sInner.compare(0, sOuter.size(), sOuter) != 0) return {};
  return sInner.substr(sOuter.size(), sInner.size() - sOuter.size() - 1);
}

bool isCancelled(const TCompareContext& ctx) {
  return ctx.aIsCancelled ? ctx.aIsCancelled() : appState().bCancelPending.load();
}

bool checkRoot(const std::string& sRoot, bool bIsDestination, std::string& sOut, std::vector<TCompareNote>& notes) {
  // An empty root must never turn into "/" by the trailing separator, and a
  // destination of "/" would let an exact mode plan deletions across the system.
  sOut = sRoot;
  if (!sOut.empty() && sOut.back() != '/') sOut += '/';
  if (sOut.empty() || sOut[0] != '/' || (bIsDestination && sOut == "/")) {
    notes.push_back({cnInvalidRoot, sRoot, 0, {}});
    return false;
  }
  return true;
}

bool prepareSetup(const TCompareContext& ctx, std::span<const TFileListEntry_Compare> lookedUp, bool bLooksUp,
                  TPassSetup& setup, std::vector<TCompareNote>& notes) {
  const bool bSrcOk = checkRoot(ctx.sSourceDir, false, setup.sSrc, notes);
  const bool bDstOk = checkRoot(ctx.sDestinationDir, true, setup.sDst, notes);
  if (!bSrcOk || !bDstOk) return false;
  // A binary search in an unsorted list misses names, and a missed name in an
  // exact mode is a deletion: refuse instead.
  if (bLooksUp && !std::is_sorted(lookedUp.begin(), lookedUp.end(), lessByName)) {
    notes.push_back({cnUnsortedInventory, {}, 0, {}});
    return false;
  }
  setup.sBackup = normalizePath(ctx.sBackupDir);
  setup.sSrcInDst = nestedName(setup.sSrc, setup.sDst);
  setup.sDstInSrc = nestedName(setup.sDst, setup.sSrc);
  setup.bDestEmpty = isDestinationEmpty(setup.sDst);
  return true;
}

void deliverNotes(const TCompareContext& ctx, std::vector<TCompareNote>& notes) {
  if (ctx.aOnNote)
    for (const auto& n : notes) ctx.aOnNote(n);
  notes.clear();
}

// The start of every pass: a pending cancel or unusable roots abort it.
bool beginPass(const TCompareContext& ctx, std::span<const TFileListEntry_Compare> lookedUp, bool bLooksUp,
               TPassSetup& setup, std::vector<TCompareNote>& notes, TCompareResult& result) {
  if (isCancelled(ctx) || !prepareSetup(ctx, lookedUp, bLooksUp, setup, notes)) {
    result.bAborted = true;
    deliverNotes(ctx, notes);
    return false;
  }
  return true;
}

void reportCancel(TCompareResult& result, std::vector<TCompareNote>& notes) {
  notes.push_back({cnCancelled, {}, 0, {}});
  appState().runCounters.iErrors.fetch_add(1);
  result.bAborted = true;
}

// A relative name equal to or below one of the names of the set.
bool isGuarded(const std::unordered_set<std::string>& guarded, const std::string& sRel) {
  if (guarded.empty()) return false;
  for (size_t pos = sRel.find('/'); pos != std::string::npos; pos = sRel.find('/', pos + 1))
    if (guarded.count(sRel.substr(0, pos))) return true;
  return guarded.count(sRel) > 0;
}

void renumberRows(TPreviewRows* pRows) {
  if (!pRows) return;
  int32_t i = 0;
  for (auto& r : *pRows) r.iIndex = i++;
}

// Content or identity test that leaves an information line when a file
// could not be read; such a file counts as different, so it is processed and
// the copy worker reports what really fails.
bool sameContentNoted(const std::string& sA, const std::string& sB, bool bIdentity,
                      std::vector<TCompareNote>& notes) {
  int iErr = 0;
  const bool bSame = bIdentity ? isFileIdentical(sA, sB, &iErr) : isContentEqual(sA, sB, &iErr);
  if (!bSame && iErr != 0 && iErr != ENOENT && iErr != ENOTDIR) notes.push_back({cnUnreadable, sA, iErr, sB});
  return bSame;
}

class TSourceRange {
public:
  TSourceRange(const TCompareContext& ctx, const TPassSetup& setup, bool bInteractive, TActionList& actions,
               TPreviewRows* pRows, TCompareResult& result, std::vector<TCompareNote>& notes)
      : FaCtx(ctx), FaSetup(setup), FbInteractive(bInteractive), FaActions(actions), FpRows(pRows),
        FaResult(result), FaNotes(notes) {}

  // True when a cancel stopped it.
  bool run(int64_t iFirst, int64_t iLast) {
    const int64_t n = int64_t(FaCtx.slSource.size());
    iFirst = std::max<int64_t>(iFirst, 0);
    iLast = std::min<int64_t>(iLast, n - 1);
    int iShown = -1;
    for (int64_t i = iFirst; i <= iLast; ++i) {
      if (isCancelled(FaCtx)) return true;
      visit(FaCtx.slSource[size_t(i)]);
      if (FbInteractive) {
        if (FaCtx.aOnProgress) {
          const int iPercent = int(i * 50 / n);
          if (iPercent > iShown) FaCtx.aOnProgress(iShown = iPercent);
        }
        if (FaCtx.aPumpMessages) FaCtx.aPumpMessages();
      }
    }
    return false;
  }

private:
  void visit(const TFileListEntry_Compare& e) {
    const std::string sSrcPath = FaSetup.sSrc + e.sFileName;
    if (!FaSetup.sBackup.empty() && isInsideFolder(sSrcPath, FaSetup.sBackup)) return;  // the backup folder is never touched
    if (atOrBelow(e.sFileName, FaSetup.sDstInSrc)) return;  // earlier copies are not copied into themselves
    if (e.bIsFile)
      visitFile(e, sSrcPath);
    else
      visitFolder(e, sSrcPath);
  }

  void visitFile(const TFileListEntry_Compare& e, const std::string& sSrcPath) {
    FaResult.iTotalBytes += e.iFileSize;
    if (isExcludedByAttributes(e, FaCtx.aData)) return;
    const std::string sDstPath = FaSetup.sDst + e.sFileName;
    if (!planFile(e, sSrcPath, sDstPath)) return;
    const TCopyModes aMode = FaCtx.aCopyMode;
    ++FaResult.iItemsToProcess;
    FaResult.iBytesToProcess += e.iFileSize;
    if (!FaCtx.bPreviewOnly) {
      TFileEntry_CopyProcess a =
          plannedAction((aMode == _Move || aMode == _ExactMove) ? paMove : paCopy, sSrcPath, sDstPath, e);
      if (aMode == _SimpleCopy || isArchiveMode(aMode))
        a.FsSourceDirPath = sSrcPath.substr(0, sSrcPath.rfind('/') + 1);
      FaActions.push_back(std::move(a));
    }
    if (FaCtx.bShowPreview && FpRows) {
      TTreeData r;
      r.iFileSize = e.iFileSize;
      r.sFileName = sSrcPath;
      r.sSource = r.sDestination = e.sFileName;
      r.sAction = " => ";
      r.bSrcHasIcon = r.bDestHasIcon = true;
      r.bIsFile = true;
      r.sArchiveFile = FaCtx.aData.sArchiveFile;
      FpRows->push_back(std::move(r));
    }
  }

  bool planFile(const TFileListEntry_Compare& e, const std::string& sSrcPath, const std::string& sDstPath) {
    const bool bCompareAge = FaCtx.aData.bCompareFileAge;
    auto missingOrNewer = [&] {
      const auto* d = lookUp(FaCtx.slDest, e.sFileName);
      return !d || isNewerMs(e.aFileDate, d->aFileDate);
    };
    switch (FaCtx.aCopyMode) {
      case _SimpleCopy:
      case _Move:
      case _ExactMove:
        if (FaSetup.bDestEmpty) return true;
        return bCompareAge ? missingOrNewer() : !sameContentNoted(sSrcPath, sDstPath, false, FaNotes);
      case _ExactCopy:
      case _Synchronise:
        if (FaSetup.bDestEmpty) return true;
        return bCompareAge ? missingOrNewer() : !sameContentNoted(sSrcPath, sDstPath, true, FaNotes);
      case _Mirroring: {
        if (FaSetup.bDestEmpty) return true;
        const auto* d = lookUp(FaCtx.slDest, e.sFileName);
        return !d || isNewerMs(e.aFileDate, d->aFileDate) || isNewerMs(d->aFileDate, e.aFileDate);
      }
      case _Compress:
      case _ExactCompress:
        return true;  // the archive is built anew
    }
    return false;
  }

  void visitFolder(const TFileListEntry_Compare& e, const std::string& sSrcPath) {
    if (!FaCtx.bIncludeSubFolders || FaCtx.aData.bDeleteEmptyFoldersFromSource) return;
    TProcessFileAction aAction = paCopy;
    switch (FaCtx.aCopyMode) {
      case _SimpleCopy:
      case _ExactCopy:
      case _Synchronise:
      case _Mirroring:
        if (isExcludedByAttributes(e, FaCtx.aData)) return;
        break;
      case _Move:
      case _ExactMove:
        aAction = paMove;  // every missing folder, so the source can be emptied
        break;
      case _Compress:
      case _ExactCompress:
        return;
    }
    const std::string sDstPath = FaSetup.sDst + e.sFileName;
    if (isRealDirectory(sDstPath)) return;
    ++FaResult.iItemsToProcess;
    if (!FaCtx.bPreviewOnly) {
      FaActions.push_back(plannedAction(aAction, sSrcPath + "/", sDstPath, e));
    }
    if (FaCtx.bShowPreview && FpRows) {
      TTreeData r;
      r.sFileName = sSrcPath + "/";
      r.sSource = r.sDestination = e.sFileName + "/";
      r.sAction = " => ";
      r.bSrcHasIcon = r.bDestHasIcon = true;
      r.bIsFile = false;
      r.sArchiveFile = FaCtx.aData.sArchiveFile;
      FpRows->push_back(std::move(r));
    }
  }

  const TCompareContext& FaCtx;
  const TPassSetup& FaSetup;
  const bool FbInteractive;
  TActionList& FaActions;
  TPreviewRows* FpRows;
  TCompareResult& FaResult;
  std::vector<TCompareNote>& FaNotes;
};

bool sourceLooksUp(const TCompareContext& ctx) { return !isArchiveMode(ctx.aCopyMode); }

bool destinationLooksUp(const TCompareContext& ctx) {
  switch (ctx.aCopyMode) {
    case _Synchronise:
    case _ExactCopy:
    case _ExactMove:
    case _Mirroring:
      return true;
    default:
      return false;
  }
}

void addSums(TCompareResult& to, const TCompareResult& from) {
  to.iTotalBytes += from.iTotalBytes;
  to.iItemsToProcess += from.iItemsToProcess;
  to.iBytesToProcess += from.iBytesToProcess;
  to.iItemsToDelete += from.iItemsToDelete;
  to.iBytesToDelete += from.iBytesToDelete;
}

// One half of a split source pass: its own lists, no shared state but the
// read-only inventories, and nothing thrown out of the thread.
struct THalf {
  TActionList aActions;
  TPreviewRows aRows;
  TCompareResult aResult;
  std::vector<TCompareNote> aNotes;
  bool bCancelled = false;
  std::string sError;
  std::atomic<bool> bDone{false};
};

void runHalf(const TCompareContext& ctx, const TPassSetup& setup, THalf& half, int64_t iFirst, int64_t iLast,
             bool bRows) noexcept {
  try {
    reserveAhead(half.aActions, size_t(std::max<int64_t>(iLast - iFirst + 1, 0)));
    TSourceRange range(ctx, setup, false, half.aActions, bRows ? &half.aRows : nullptr, half.aResult,
                       half.aNotes);
    half.bCancelled = range.run(iFirst, iLast);
  } catch (const std::exception& e) {
    half.sError = e.what();
  } catch (...) {
    half.sError = "unknown exception";
  }
  half.bDone.store(true);
}

}  // namespace

// ---- Public operations ----------------------------------------------------

bool isNewerMs(int64_t iTimeA, int64_t iTimeB) { return floorDiv(iTimeA, kNsPerMs) > floorDiv(iTimeB, kNsPerMs); }

bool isContentEqual(const std::string& sPathA, const std::string& sPathB, int* piErrno) {
  int iErr = 0;
  auto result = [&](bool b) {
    if (piErrno) *piErrno = iErr;
    return b;
  };
  struct stat sa {}, sb {};
  if (!lstatPath(sPathA, sa) || !lstatPath(sPathB, sb)) {
    iErr = errno;
    return result(false);
  }
  if (S_ISLNK(sa.st_mode) || S_ISLNK(sb.st_mode)) {
    if (!S_ISLNK(sa.st_mode) || !S_ISLNK(sb.st_mode)) return result(false);
    const std::string sLinkA = readLinkText(sPathA, iErr);
    if (iErr) return result(false);
    const std::string sLinkB = readLinkText(sPathB, iErr);
    if (iErr) return result(false);
    return result(sLinkA == sLinkB);
  }
  if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode)) return result(false);
  if (sa.st_size != sb.st_size) return result(false);

  TFd fa = openRegularForCompare(sPathA, iErr);
  if (!fa) return result(false);
  TFd fb = openRegularForCompare(sPathB, iErr);
  if (!fb) return result(false);
  std::vector<char> blockA(kCompareBlock), blockB(kCompareBlock);
  for (;;) {
    const ssize_t na = readBlock(fa.get(), blockA.data(), kCompareBlock);
    if (na < 0) {
      iErr = errno;
      return result(false);
    }
    const ssize_t nb = readBlock(fb.get(), blockB.data(), kCompareBlock);
    if (nb < 0) {
      iErr = errno;
      return result(false);
    }
    if (na != nb || std::memcmp(blockA.data(), blockB.data(), size_t(na)) != 0) return result(false);
    if (na == 0) return result(true);
  }
}

bool isFileIdentical(const std::string& sPathA, const std::string& sPathB, int* piErrno) {
  struct stat sa {}, sb {};
  if (!lstatPath(sPathA, sa) || !lstatPath(sPathB, sb)) {
    if (piErrno) *piErrno = errno;
    return false;
  }
  if (piErrno) *piErrno = 0;
  if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
  if (sa.st_size != sb.st_size) return false;
  return isContentEqual(sPathA, sPathB, piErrno);
}

void compareSourcePass(const TCompareContext& ctx, TComparePart aPart, int64_t iFirst, int64_t iLast,
                       TActionList& actions, TCompareResult& result, TPreviewRows* pRows) {
  std::vector<TCompareNote> notes;
  TPassSetup setup;
  if (!beginPass(ctx, ctx.slDest, sourceLooksUp(ctx), setup, notes, result)) return;
  if (aPart != cpSecondHalf && isArchiveMode(ctx.aCopyMode) && !ctx.slSource.empty() && ctx.aCreateArchiveFile)
    ctx.aCreateArchiveFile();
  TSourceRange range(ctx, setup, aPart == cpWhole, actions, pRows, result, notes);
  const bool bCancelled = range.run(iFirst, iLast);
  result.iTotalItems = int64_t(ctx.slSource.size());
  if (bCancelled) reportCancel(result, notes);
  renumberRows(pRows);
  deliverNotes(ctx, notes);
}

bool shouldSplitSourcePass(const TCompareContext& ctx, unsigned iProcessors) {
  return iProcessors > 1 && int64_t(ctx.slSource.size()) >= kSplitThreshold && !isArchiveMode(ctx.aCopyMode);
}

void planSourcePass(const TCompareContext& ctx, TActionList& actions, TCompareResult& result, bool bParallel,
                    TPreviewRows* pRows) {
  // Every source entry plans one action at most, and the destination pass
  // adds its deletions: room for all of them keeps the list from moving.
  reserveAhead(actions, actions.size() + ctx.slSource.size() + ctx.slDest.size());
  if (bParallel && shouldSplitSourcePass(ctx, std::thread::hardware_concurrency()))
    planSourcePassInHalves(ctx, actions, result, pRows);
  else
    compareSourcePass(ctx, cpWhole, 0, int64_t(ctx.slSource.size()) - 1, actions, result, pRows);
}

void planSourcePassInHalves(const TCompareContext& ctx, TActionList& actions, TCompareResult& result,
                            TPreviewRows* pRows, int64_t iPartEntries) {
  std::vector<TCompareNote> notes;
  TPassSetup setup;
  if (!beginPass(ctx, ctx.slDest, sourceLooksUp(ctx), setup, notes, result)) return;
  const int64_t n = int64_t(ctx.slSource.size());
  if (isArchiveMode(ctx.aCopyMode) && n > 0 && ctx.aCreateArchiveFile) ctx.aCreateArchiveFile();

  // Two threads plan the parts in order; this thread appends each part to the
  // list as soon as the ones before it are in, so only a few parts wait in
  // memory at a time (a list of a million actions is never held twice).
  const bool bRows = ctx.bShowPreview && pRows;
  const int64_t iPartSize = std::max<int64_t>(1, std::min<int64_t>(iPartEntries, (n + 1) / 2));
  const int64_t iParts = n > 0 ? (n + iPartSize - 1) / iPartSize : 0;
  const auto parts = std::make_unique<THalf[]>(size_t(std::max<int64_t>(iParts, 1)));
  std::atomic<int64_t> next{0};
  auto work = [&] {
    for (int64_t p = next.fetch_add(1); p < iParts; p = next.fetch_add(1))
      runHalf(ctx, setup, parts[size_t(p)], p * iPartSize, std::min(n, (p + 1) * iPartSize) - 1, bRows);
  };
  std::vector<std::jthread> threads;
  for (int i = 0; i < 2; ++i) {
    try {
      threads.emplace_back(work);
    } catch (const std::exception&) {
      break;  // no thread to be had
    }
  }
  if (threads.empty()) work();

  bool bCancelled = false;
  for (int64_t iTaken = 0; iTaken < iParts;) {
    THalf& h = parts[size_t(iTaken)];
    if (!h.bDone.load()) {
      if (ctx.aPumpMessages) ctx.aPumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    actions.insert(actions.end(), std::make_move_iterator(h.aActions.begin()),
                   std::make_move_iterator(h.aActions.end()));
    TActionList().swap(h.aActions);  // its memory goes now
    if (pRows) {
      pRows->insert(pRows->end(), std::make_move_iterator(h.aRows.begin()), std::make_move_iterator(h.aRows.end()));
      TPreviewRows().swap(h.aRows);
    }
    addSums(result, h.aResult);
    notes.insert(notes.end(), h.aNotes.begin(), h.aNotes.end());
    bCancelled = bCancelled || h.bCancelled;
    if (!h.sError.empty()) {
      writeExceptionLog(h.sError, "comparison of profile \"" + escapeForLog(ctx.sProfileName) + "\"");
      notes.push_back({cnException, {}, 0, h.sError});
      result.bAborted = true;
    }
    ++iTaken;
  }
  threads.clear();  // joins
  result.iTotalItems = n;
  if (bCancelled) reportCancel(result, notes);
  renumberRows(pRows);
  deliverNotes(ctx, notes);
}

void compareDestinationPass(const TCompareContext& ctx, TActionList& actions, TCompareResult& result,
                            TPreviewRows* pRows) {
  std::vector<TCompareNote> notes;
  TPassSetup setup;
  if (!beginPass(ctx, ctx.slSource, destinationLooksUp(ctx), setup, notes, result)) return;
  const TPrepareProfileData& data = ctx.aData;
  const TCopyModes aMode = ctx.aCopyMode;
  const bool bRows = ctx.bShowPreview && pRows;
  const bool bDeletes = aMode == _ExactCopy || aMode == _ExactMove || aMode == _ExactCompress || aMode == _Mirroring;
  const bool bSourceHasFiles =
      std::any_of(ctx.slSource.begin(), ctx.slSource.end(), [](const TFileListEntry_Compare& e) { return e.bIsFile; });
  const std::unordered_set<std::string> unreadable(ctx.slSourceUnreadable.begin(), ctx.slSourceUnreadable.end());
  int64_t iHeld = 0;  // deletions left out because the source holds no file

  // Deletions are gathered ascending and put in front reversed, so a folder's
  // contents are deleted before the folder; copies back go to the end.
  TActionList deletes, backs;
  reserveAhead(deletes, ctx.slDest.size());  // address space only, see uReserve.h
  TPreviewRows deleteRows, backRows;
  TCompareResult own;
  bool bCancelled = false;
  const int64_t n = int64_t(ctx.slDest.size());
  int iShown = -1;

  for (int64_t i = 0; i < n; ++i) {
    if (isCancelled(ctx)) {
      bCancelled = true;
      break;
    }
    const TFileListEntry_Compare& e = ctx.slDest[size_t(i)];
    const std::string sDstPath = setup.sDst + e.sFileName;
    const std::string sSrcPath = setup.sSrc + e.sFileName;
    // The backup folder is never touched, and neither is what the source could not show, nor the source itself.
    const bool bSkip = (!setup.sBackup.empty() && isInsideFolder(sDstPath, setup.sBackup)) ||
                       isGuarded(unreadable, e.sFileName) || atOrBelow(e.sFileName, setup.sSrcInDst);
    if (!bSkip && e.bIsFile) own.iTotalBytes += e.iFileSize;

    if (bSkip) {
      // the backup folder is never touched
    } else if (aMode == _Synchronise) {
      bool bBack = false;
      if (e.bIsFile) {
        if (!isExcludedByAttributes(e, data)) {
          if (data.bCompareFileAge) {
            const auto* s = lookUp(ctx.slSource, e.sFileName);
            bBack = !s || isNewerMs(e.aFileDate, s->aFileDate);
          } else {
            bBack = existsNoFollow(sDstPath) && !existsNoFollow(sSrcPath);
          }
        }
      } else if (ctx.bIncludeSubFolders && !data.bDeleteEmptyFoldersFromDest && !isExcludedByAttributes(e, data)) {
        bBack = isDirectoryEmpty(sDstPath) && !isRealDirectory(sSrcPath);
      }
      if (bBack) {
        ++own.iItemsToProcess;
        if (e.bIsFile) own.iBytesToProcess += e.iFileSize;
        const std::string sSlash = e.bIsFile ? "" : "/";
        if (!ctx.bPreviewOnly) {
          backs.push_back(plannedAction(paCopy, sDstPath + sSlash, sSrcPath, e));
        }
        if (bRows) {
          TTreeData r;
          r.iFileSize = e.bIsFile ? e.iFileSize : 0;
          r.sFileName = sDstPath + sSlash;
          r.sSource = r.sDestination = e.sFileName + sSlash;
          r.sAction = " <= ";
          r.bSrcHasIcon = r.bDestHasIcon = true;
          r.bIsFile = e.bIsFile;
          backRows.push_back(std::move(r));
        }
      }
    } else if (bDeletes) {
      bool bDelete = true;
      if (!e.bIsFile && data.bDeleteEmptyFoldersFromDest) bDelete = false;
      // A folder that holds the backup folder is kept: deleting it would take the backups along.
      else if (!e.bIsFile && !setup.sBackup.empty() && isInsideFolder(setup.sBackup, sDstPath)) bDelete = false;
      // Likewise a folder that holds the source.
      else if (!e.bIsFile && atOrBelow(setup.sSrcInDst, e.sFileName)) bDelete = false;
      else if (aMode != _ExactCompress) bDelete = lookUp(ctx.slSource, e.sFileName) == nullptr;
      if (bDelete && (ctx.bHoldDeletions || !bSourceHasFiles)) {
        ++iHeld;
        bDelete = false;
      }
      if (bDelete) {
        ++own.iItemsToDelete;
        if (e.bIsFile) own.iBytesToDelete += e.iFileSize;
        const std::string sSlash = e.bIsFile ? "" : "/";
        if (!ctx.bPreviewOnly) {
          deletes.push_back(plannedAction(paDelete, sDstPath + sSlash, {}, e));
        }
        if (bRows) {
          TTreeData r;
          r.iFileSize = e.bIsFile ? e.iFileSize : 0;
          r.sFileName = sDstPath;
          r.sSource = r.sDestination = e.sFileName + sSlash;
          r.sAction = " X ";
          r.bSrcHasIcon = false;
          r.bDestHasIcon = true;
          r.bIsFile = e.bIsFile;
          deleteRows.push_back(std::move(r));
        }
      }
    }

    if (ctx.aOnProgress) {
      const int iPercent = 50 + int(i * 50 / n);
      if (iPercent > iShown) ctx.aOnProgress(iShown = iPercent);
    }
    if (ctx.aPumpMessages) ctx.aPumpMessages();
  }

  result.iTotalItems = n;
  if (bDeletes && ctx.bHoldDeletions) notes.push_back({cnUnfinishedMove, {}, 0, {}});
  else if (iHeld > 0) notes.push_back({cnNoSourceFiles, ctx.sSourceDir, 0, {}});
  if (bCancelled) {
    // Nothing half-planned is handed on: a partial deletion list must never run.
    result.iTotalBytes += own.iTotalBytes;
    reportCancel(result, notes);
    deliverNotes(ctx, notes);
    return;
  }
  addSums(result, own);
  actions.insert(actions.begin(), std::make_move_iterator(deletes.rbegin()), std::make_move_iterator(deletes.rend()));
  actions.insert(actions.end(), std::make_move_iterator(backs.begin()), std::make_move_iterator(backs.end()));
  if (pRows) {
    pRows->insert(pRows->begin(), std::make_move_iterator(deleteRows.rbegin()),
                  std::make_move_iterator(deleteRows.rend()));
    pRows->insert(pRows->end(), std::make_move_iterator(backRows.begin()), std::make_move_iterator(backRows.end()));
    renumberRows(pRows);
  }
  if (ctx.aOnProgress) ctx.aOnProgress(100);
  deliverNotes(ctx, notes);
}

std::string compareNoteText(const TCompareNote& note, int iLanguage) {
  struct TTexts {
    const char* de;
    const char* en;
    const char* fr;
  };
  static constexpr TTexts kTexts[] = {
      {"Vorgang abgebrochen", "Operation cancelled", "Opération annulée"},
      {"Ungültiges Quell- oder Zielverzeichnis, es wird nichts geplant:",
       "Invalid source or destination folder, nothing is planned:",
       "Dossier source ou destination non valide, rien n'est planifié :"},
      {"Interner Fehler: Die Dateiliste ist nicht sortiert, es wird nichts geplant.",
       "Internal error: the file list is not sorted, nothing is planned.",
       "Erreur interne : la liste des fichiers n'est pas triée, rien n'est planifié."},
      {"Datei konnte nicht verglichen werden und wird verarbeitet:",
       "File could not be compared and is processed:", "Le fichier n'a pas pu être comparé et sera traité :"},
      {"Fehler beim Vergleich:", "Comparison failed:", "Échec de la comparaison :"},
      {"Das Quellverzeichnis enthält keine Dateien, im Zielverzeichnis wird daher nichts gelöscht:",
       "The source folder holds no files, so nothing is deleted in the destination folder:",
       "Le dossier source ne contient aucun fichier, rien n'est donc supprimé dans le dossier de destination :"},
      {"Der letzte Lauf dieses Profils wurde nicht vollständig beendet. Es wird verschoben, aber nichts gelöscht, "
       "bis ein Lauf ohne Fehler endet.",
       "The last run of this profile did not end completely. Data is moved, but nothing is deleted until a run ends "
       "without errors.",
       "La dernière exécution de ce profil ne s'est pas terminée complètement. Les données sont déplacées, mais rien "
       "n'est supprimé jusqu'à ce qu'une exécution se termine sans erreur."},
  };
  const TTexts& t = kTexts[note.aKind];
  std::string s = iLanguage == 1 ? t.en : iLanguage == 2 ? t.fr : t.de;
  switch (note.aKind) {
    case cnCancelled:
    case cnUnsortedInventory:
    case cnUnfinishedMove:
      break;
    case cnNoSourceFiles:
      s += " " + escapeForLog(note.sPath);
      break;
    case cnInvalidRoot:
      s += " \"" + escapeForLog(note.sPath) + "\"";
      break;
    case cnUnreadable:
      s += " " + escapeForLog(note.sPath) + " (" + std::strerror(note.iErrno) + ")";
      break;
    case cnException:
      s += " " + escapeForLog(note.sDetail);
      break;
  }
  return s;
}

}  // namespace vorsa
