#include "run/_functions_get_files_in_directory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "common/uReserve.h"
#include "common/_global_vars.h"
#include "common/uTemporaryNames.h"
#include "platform/uFd.h"
#include "platform/uFileMetadata.h"
#include "run/_functions_paths.h"

namespace vorsa {

static_assert(kAttrReadOnly == faReadOnly && kAttrHidden == faHidden && kAttrDirectory == faDirectory &&
              kAttrSymLink == faSymLink, "platform and run attribute bits must agree");

namespace {

// The listing's own lines until they move to the text tables.
struct TListingTexts {
  const char* sSkippedSpecial;
  const char* sUnreadableFolder;
  const char* sUnreadableEntry;
  const char* sTemporaryRemoved;
  const char* sTemporaryNotRemoved;
};
constexpr TListingTexts kListingTexts[] = {
    {"Übersprungen (keine reguläre Datei): %s", "Ordner kann nicht gelesen werden: %s",
     "Eintrag kann nicht gelesen werden: %s",
     "Temporäre Datei eines unterbrochenen Laufs entfernt: %s",
     "Temporäre Datei eines unterbrochenen Laufs konnte nicht entfernt werden: %s"},
    {"Skipped (not a regular file): %s", "Cannot read folder: %s", "Cannot read entry: %s",
     "Removed a temporary file of an interrupted run: %s",
     "Could not remove a temporary file of an interrupted run: %s"},
    {"Ignoré (pas un fichier normal) : %s", "Impossible de lire le dossier : %s",
     "Impossible de lire l'élément : %s",
     "Fichier temporaire d'une exécution interrompue supprimé : %s",
     "Impossible de supprimer le fichier temporaire d'une exécution interrompue : %s"},
};

std::string formatNotice(TListNoticeKind aKind, int iLanguage, const std::string& sPath, int iErrno) {
  const TListingTexts& t = kListingTexts[(iLanguage >= 0 && iLanguage <= 2) ? iLanguage : 0];
  const char* sTemplate = t.sUnreadableEntry;
  switch (aKind) {
    case lnSkippedSpecial: sTemplate = t.sSkippedSpecial; break;
    case lnUnreadableFolder: sTemplate = t.sUnreadableFolder; break;
    case lnUnreadableEntry: sTemplate = t.sUnreadableEntry; break;
    case lnStaleTemporaryRemoved: sTemplate = t.sTemporaryRemoved; break;
    case lnStaleTemporaryNotRemoved: sTemplate = t.sTemporaryNotRemoved; break;
  }
  std::string r = replaceAll(sTemplate, "%s", escapeForLog(sPath));
  if (iErrno != 0) r += std::string(" (") + std::strerror(iErrno) + ")";
  return r;
}

// Length of the character at s[i]: a whole UTF-8 sequence when valid, else one byte.
size_t charLenAt(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 1;
  if (n == 1 || i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// Both sides already case-folded. The classic single-star backtracking: on a
// mismatch only the last "*" is retried one character further, so the work
// stays proportional to text length times pattern length.
bool wildcardMatch(std::string_view s, std::string_view p) {
  size_t si = 0, pi = 0;
  size_t starP = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starS = si;
    } else if (pi < p.size() && p[pi] == '?') {
      si += charLenAt(s, si);
      ++pi;
    } else if (pi < p.size() && p[pi] == s[si]) {
      ++si;
      ++pi;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      starS += charLenAt(s, starS);
      si = starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

using TDirPtr = std::unique_ptr<DIR, int (*)(DIR*)>;

// Empty means nothing but "." and ".."; a folder that cannot be read is not
// known to be empty.
bool isDirectoryEmptyAt(int iDirFd, const char* sName) {
  TFd fd(::openat(iDirFd, sName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return false;
  TDirPtr dir(::fdopendir(fd.get()), &::closedir);
  if (!dir) return false;
  fd.release();
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view name(e->d_name);
    if (name != "." && name != "..") return false;
  }
  return true;
}

// An archive build folder holds only the plain files 7z and the splitter
// wrote; anything else in it means it is not ours to empty. 0 or an errno.
int removeArchiveBuildFolderAt(int iDirFd, const char* sName) {
  TFd fd(::openat(iDirFd, sName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return errno;
  TDirPtr dir(::fdopendir(fd.get()), &::closedir);
  if (!dir) return errno;
  fd.release();
  const int iFd = ::dirfd(dir.get());
  std::vector<std::string> files;
  errno = 0;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(iFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return ENOTEMPTY;
    files.emplace_back(name);
  }
  if (errno != 0) return errno;
  for (const std::string& f : files)
    if (::unlinkat(iFd, f.c_str(), 0) != 0 && errno != ENOENT) return errno;
  return ::unlinkat(iDirFd, sName, AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}

// The freedesktop trash of a file system lies at its top: a folder whose
// parent is on another device, or "/" itself.
bool isFileSystemTop(int iDirFd) {
  struct stat self, parent;
  if (::fstat(iDirFd, &self) != 0 || ::fstatat(iDirFd, "..", &parent, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

// An open folder still to be read, and its name relative to the root.
struct TFrame {
  TDirPtr aDir{nullptr, &::closedir};
  std::string sRel;  // "" for the root
};

// Folders one walker hands to another: two threads list one tree. A folder
// is handed over open, so nothing is looked up by name again and no link is
// followed. A few wait at a time, so a walker that is done with one finds
// the next at once instead of waiting for the other to pass a folder.
class TWalkPool {
public:
  bool wantsWork() const { return FiQueued.load(std::memory_order_relaxed) < kWaiting; }
  void give(TFrame aFrame) {
    std::lock_guard<std::mutex> g(FaLock);
    FaQueue.push_back(std::move(aFrame));
    ++FiPending;
    FiQueued.store(int(FaQueue.size()), std::memory_order_relaxed);
    FaChanged.notify_one();
  }
  // The next folder to walk; false once everything is walked or the walk stopped.
  bool take(TFrame& aFrame, const std::function<void()>& aPump) {
    std::unique_lock<std::mutex> lock(FaLock);
    while (FaQueue.empty() && FiPending > 0 && !FbStopped) {
      if (aPump) {  // the window keeps answering while the other thread lists
        lock.unlock();
        aPump();
        lock.lock();
      }
      FaChanged.wait_for(lock, std::chrono::milliseconds(25));
    }
    if (FaQueue.empty() || FbStopped) return false;
    aFrame = std::move(FaQueue.front());
    FaQueue.pop_front();
    FiQueued.store(int(FaQueue.size()), std::memory_order_relaxed);
    return true;
  }
  // A folder taken (or the root) is walked with all below it that was not handed on.
  void finished() {
    std::lock_guard<std::mutex> g(FaLock);
    if (--FiPending == 0) FaChanged.notify_all();
  }
  void stop() {
    std::lock_guard<std::mutex> g(FaLock);
    FbStopped = true;
    FaChanged.notify_all();
  }
  bool stopped() const { return FbStopped.load(); }

private:
  static constexpr int kWaiting = 4;  // open folders, each a descriptor
  std::mutex FaLock;
  std::condition_variable FaChanged;
  std::deque<TFrame> FaQueue;
  int FiPending = 1;  // the root
  std::atomic<bool> FbStopped{false};
  std::atomic<int> FiQueued{0};
};

class TWalker {
public:
  TWalker(const TListOptions& options, TInventory& inventory, const TFilterList* pInclude,
          const TFilterList* pExclude, TWalkPool* pPool = nullptr)
      : FaOptions(options), FaInventory(inventory), FpInclude(pInclude), FpExclude(pExclude), FpPool(pPool),
        FsTrashName(".Trash-" + std::to_string(::getuid())) {}

  // The whole tree; with a pool, the root and what this walker keeps of it,
  // then whatever the pool hands out.
  TListResult run(const std::string& sRoot);
  // A second walker's part: what the pool hands out.
  void serve(const std::string& sRoot);
  const TListResult& result() const { return FaResult; }

private:
  // Walks the stack empty; false when cancelled (the inventory is then cleared).
  bool walk(std::vector<TFrame>& stack);
  void servePool();
  bool goOn();
  void notice(TListNoticeKind aKind, const std::string& sRel, int iErrno);
  bool passes(const std::string& sRel, const std::string& sName, const TFileMetadata& meta, int iDirFd,
              uint32_t iAttr) const;
  bool isOwnTemporary(const std::string& sRel, const std::string& sName, const TFileMetadata& meta, int iDirFd);

  const TListOptions& FaOptions;
  TInventory& FaInventory;
  const TFilterList* FpInclude;
  const TFilterList* FpExclude;
  TWalkPool* FpPool;
  std::string FsTrashName;
  std::string FsRoot;
  TListResult FaResult;
  bool FbRootOk = true;
  std::chrono::steady_clock::time_point FaLastPump{};
};

// Pumps events at most every 50 ms, waits while paused; false on cancel.
bool TWalker::goOn() {
  using namespace std::chrono;
  TAppState& state = appState();
  auto pump = [&] {
    if (!FaOptions.aPumpEvents) return;
    const auto now = steady_clock::now();
    if (now - FaLastPump >= milliseconds(50)) {
      FaLastPump = now;
      FaOptions.aPumpEvents();
    }
  };
  pump();
  while (state.bPaused.load() && !state.bCancelPending.load()) {
    if (FaOptions.aPumpEvents) {
      FaLastPump = steady_clock::now();
      FaOptions.aPumpEvents();
    }
    std::this_thread::sleep_for(milliseconds(25));
  }
  return !state.bCancelPending.load();
}

void TWalker::notice(TListNoticeKind aKind, const std::string& sRel, int iErrno) {
  TListNotice n;
  n.aKind = aKind;
  if (n.isError()) ++FaResult.iErrors;
  if (!FaOptions.aOnNotice) return;
  n.sPath = sRel.empty() ? FsRoot : (FsRoot == "/" ? FsRoot : FsRoot + "/") + sRel;
  n.iErrno = iErrno;
  n.sText = formatNotice(aKind, FaOptions.iLanguage, n.sPath, iErrno);
  FaOptions.aOnNotice(n);
}

bool TWalker::passes(const std::string& sRel, const std::string& sName, const TFileMetadata& meta, int iDirFd,
                     uint32_t iAttr) const {
  if (!FpInclude) return true;  // unfiltered listing
  const bool bFolder = meta.aKind == fkDirectory;
  if (!FpInclude->empty() && !FpInclude->matchesAll() && !FpInclude->matches(sRel, bFolder)) return false;
  if (!FpExclude->empty() && FpExclude->matches(sRel, bFolder)) return false;
  if (!FaOptions.bIncludeSubfolders && bFolder && iAttr == faDirectory && isDirectoryEmptyAt(iDirFd, sName.c_str()))
    return false;
  return true;
}

// The program's own temporary items are never listed; a run may clear them away.
bool TWalker::isOwnTemporary(const std::string& sRel, const std::string& sName, const TFileMetadata& meta,
                             int iDirFd) {
  const bool bCopy = meta.aKind != fkDirectory && isCopyTemporaryName(sName);
  const bool bArchive = meta.aKind == fkDirectory && isArchiveBuildFolderName(sName);
  if (!bCopy && !bArchive) return false;
  if (FaOptions.bRemoveStaleTemporaries) {
    const int err = bCopy ? (::unlinkat(iDirFd, sName.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno)
                          : removeArchiveBuildFolderAt(iDirFd, sName.c_str());
    notice(err == 0 ? lnStaleTemporaryRemoved : lnStaleTemporaryNotRemoved, sRel, err);
  }
  return true;
}

TListResult TWalker::run(const std::string& sRoot) {
  FsRoot = sRoot;
  if (appState().bCancelPending.load()) {
    FaResult.bCancelled = true;
    return FaResult;
  }
  TFd rootFd(::open(sRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!rootFd) {
    FaResult.iErrno = errno;
    return FaResult;
  }
  TDirPtr rootDir(::fdopendir(rootFd.get()), &::closedir);
  if (!rootDir) {
    FaResult.iErrno = errno;
    return FaResult;
  }
  rootFd.release();

  std::vector<TFrame> stack;
  stack.push_back({std::move(rootDir), std::string()});
  const bool bWalked = walk(stack);
  if (FpPool) {
    FpPool->finished();
    if (bWalked) servePool();
    else FpPool->stop();
  }
  FaResult.bOk = FbRootOk && !FaResult.bCancelled;
  return FaResult;
}

void TWalker::serve(const std::string& sRoot) {
  FsRoot = sRoot;
  servePool();
}

void TWalker::servePool() {
  TFrame frame;
  while (FpPool->take(frame, FaOptions.aPumpEvents)) {
    std::vector<TFrame> stack;
    stack.push_back(std::move(frame));
    const bool bWalked = walk(stack);
    FpPool->finished();
    if (!bWalked) {
      FpPool->stop();
      return;
    }
  }
}

bool TWalker::walk(std::vector<TFrame>& stack) {
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    errno = 0;
    const dirent* e = ::readdir(frame.aDir.get());
    if (!e) {
      if (const int err = errno; err != 0) {
        if (frame.sRel.empty()) {
          FbRootOk = false;
          FaResult.iErrno = err;
        } else {
          notice(lnUnreadableFolder, frame.sRel, err);
          FaResult.slUnreadable.push_back(frame.sRel);
        }
      }
      stack.pop_back();
      continue;
    }
    const std::string sName(e->d_name);
    if (sName == "." || sName == "..") continue;
    if (!goOn()) {
      FaResult.bCancelled = true;
      FaInventory.clear();
      return false;
    }
    const int iDirFd = ::dirfd(frame.aDir.get());
    std::string sRel = frame.sRel.empty() ? sName : frame.sRel + "/" + sName;

    TFileMetadata meta;
    if (const int err = readFileMetadataAt(iDirFd, sName.c_str(), meta); err != 0) {
      // Gone meanwhile: simply not listed. Anything else may still be there.
      if (err != ENOENT) {
        notice(lnUnreadableEntry, sRel, err);
        FaResult.slUnreadable.push_back(std::move(sRel));
      }
      continue;
    }
    if (isOwnTemporary(sRel, sName, meta, iDirFd)) continue;
    if (meta.aKind == fkDirectory && sName == FsTrashName && (frame.sRel.empty() || isFileSystemTop(iDirFd)))
      continue;

    const uint32_t iAttr = fileAttributesOf(meta, sName);
    if (!passes(sRel, sName, meta, iDirFd, iAttr)) continue;
    if (meta.aKind == fkOther) {
      notice(lnSkippedSpecial, sRel, 0);
      continue;
    }

    const bool bFolder = meta.aKind == fkDirectory;
    TFileListEntry_Compare entry;
    entry.iFileSize = meta.iSize;
    entry.aFileDate = meta.iModifyTime;
    entry.bIsFile = !bFolder;
    entry.aAttr = iAttr;
    entry.iMode = meta.iMode & 07777;
    if (FaOptions.bDetails) {
      entry.iCreationTime = meta.bHasBirthTime ? meta.iBirthTime : 0;
      entry.iLastAccessTime = meta.iAccessTime;
      entry.bHasDetails = true;
    }
    if (!bFolder || !FaOptions.bIncludeSubfolders) {
      entry.sFileName = std::move(sRel);
      FaInventory.push_back(std::move(entry));
      continue;
    }
    entry.sFileName = sRel;
    FaInventory.push_back(std::move(entry));

    TFd childFd(::openat(iDirFd, sName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    TDirPtr childDir(childFd ? ::fdopendir(childFd.get()) : nullptr, &::closedir);
    if (!childDir) {
      // Listed, but its content is unknown: say so instead of letting it look empty.
      notice(lnUnreadableFolder, sRel, errno);
      FaResult.slUnreadable.push_back(std::move(sRel));
      continue;
    }
    childFd.release();
    if (FpPool && FpPool->wantsWork()) FpPool->give({std::move(childDir), std::move(sRel)});
    else stack.push_back({std::move(childDir), std::move(sRel)});  // invalidates frame
  }
  return true;
}

// Two walkers, one tree: the caller sorts the inventory, and the notices come
// after the walk, in path order, on the calling thread.
TListResult listInParallel(const TListOptions& options, TInventory& inventory, const TFilterList* pInclude,
                           const TFilterList* pExclude, const std::string& sRoot) {
  std::vector<TListNotice> mainNotices, helperNotices;
  TListOptions mainOptions = options, helperOptions = options;
  if (options.aOnNotice) {
    mainOptions.aOnNotice = [&mainNotices](const TListNotice& n) { mainNotices.push_back(n); };
    helperOptions.aOnNotice = [&helperNotices](const TListNotice& n) { helperNotices.push_back(n); };
  }
  helperOptions.aPumpEvents = nullptr;  // only the calling thread keeps the window answering
  TWalkPool pool;
  TInventory helperInventory;
  TWalker helper(helperOptions, helperInventory, pInclude, pExclude, &pool);
  std::exception_ptr helperFailure;
  std::jthread helperThread;
  try {
    helperThread = std::jthread([&] {
      try {
        // Another listing may have both processors busy: help once it is done.
        while (options.pSecondThreadMayStart && !options.pSecondThreadMayStart->load() && !pool.stopped())
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        helper.serve(sRoot);
      } catch (...) {  // handed to the calling thread
        helperFailure = std::current_exception();
        pool.stop();
      }
    });
  } catch (const std::exception&) {  // no thread to be had: one walker does it all
    pool.stop();
    return TWalker(options, inventory, pInclude, pExclude).run(sRoot);
  }
  TListResult result;
  try {
    result = TWalker(mainOptions, inventory, pInclude, pExclude, &pool).run(sRoot);
  } catch (...) {
    pool.stop();
    throw;  // the helper is joined on the way out
  }
  pool.stop();  // a root that could not be opened left the helper waiting
  helperThread.join();
  if (helperFailure) std::rethrow_exception(helperFailure);

  const TListResult& part = helper.result();
  result.iErrors += part.iErrors;
  result.slUnreadable.insert(result.slUnreadable.end(), part.slUnreadable.begin(), part.slUnreadable.end());
  std::sort(result.slUnreadable.begin(), result.slUnreadable.end());
  if (result.bCancelled || part.bCancelled) {
    result.bCancelled = true;
    result.bOk = false;
    inventory.clear();
  } else {
    inventory.insert(inventory.end(), std::make_move_iterator(helperInventory.begin()),
                     std::make_move_iterator(helperInventory.end()));
  }
  TInventory().swap(helperInventory);
  if (options.aOnNotice) {
    mainNotices.insert(mainNotices.end(), std::make_move_iterator(helperNotices.begin()),
                       std::make_move_iterator(helperNotices.end()));
    std::stable_sort(mainNotices.begin(), mainNotices.end(),
                     [](const TListNotice& a, const TListNotice& b) { return a.sPath < b.sPath; });
    for (const TListNotice& n : mainNotices) options.aOnNotice(n);
  }
  return result;
}

bool listsInParallel(const TListOptions& options) {
  return options.bAnyOrder && options.bIncludeSubfolders && std::thread::hardware_concurrency() > 1;
}

TListResult listImpl(const TListOptions& options, TInventory& inventory, bool bFiltered) {
  inventory.clear();
  TListResult result;
  const std::string sRoot = normalizePath(withLongPathPrefix(options.sRoot));
  if (sRoot.empty()) {
    // An empty listing here must not look like an empty source.
    result.iErrno = EINVAL;
    return result;
  }
  if (!bFiltered) {
    if (listsInParallel(options)) return listInParallel(options, inventory, nullptr, nullptr, sRoot);
    return TWalker(options, inventory, nullptr, nullptr).run(sRoot);
  }

  const TFilterList include(options.slInclude, sRoot);
  const TFilterList exclude(options.slExclude, sRoot);
  if (exclude.matchesAll()) {
    result.bOk = true;
    return result;
  }
  if (listsInParallel(options)) return listInParallel(options, inventory, &include, &exclude, sRoot);
  return TWalker(options, inventory, &include, &exclude).run(sRoot);
}

}  // namespace

TListResult listFolder(const TListOptions& options, TInventory& inventory) {
  return listImpl(options, inventory, false);
}

TListResult listFolderFiltered(const TListOptions& options, TInventory& inventory) {
  return listImpl(options, inventory, true);
}

void reserveForListing(TInventory& inventory) { reserveAhead(inventory, size_t(1) << 20); }

void sortInventory(TInventory& inventory) {
  std::sort(inventory.begin(), inventory.end(),
            [](const TFileListEntry_Compare& a, const TFileListEntry_Compare& b) { return a.sFileName < b.sFileName; });
}

int64_t findInInventory(const TInventory& inventory, std::string_view sFileName) {
  auto it = std::lower_bound(inventory.begin(), inventory.end(), sFileName,
                             [](const TFileListEntry_Compare& e, std::string_view s) { return e.sFileName < s; });
  if (it == inventory.end() || it->sFileName != sFileName) return -1;
  return int64_t(it - inventory.begin());
}

TFilterList::TFilterList(const std::vector<std::string>& slEntries, std::string_view sRoot)
    : FsRoot(normalizePath(sRoot)) {
  for (const std::string& sRaw : slEntries) {
    const std::string sEntry = trim(sRaw);
    if (sEntry.empty()) continue;
    if (sEntry == "*" || sEntry == "*.*") {
      FbMatchesAll = true;
      continue;
    }
    // A trailing "/" means "folders only"; normalising would drop it.
    const bool bFolderOnly = sEntry.size() > 1 && sEntry.back() == '/';
    const std::string sSlash = bFolderOnly ? "/" : "";
    if (sEntry == "." || startsWith(sEntry, "./")) {
      std::string sRel = normalizePath(sEntry.substr(1));
      while (!sRel.empty() && sRel.front() == '/') sRel.erase(0, 1);
      if (sRel.empty()) {
        FbMatchesAll = true;  // the root itself: everything below it
        continue;
      }
      FaRules.push_back({rkRelative, foldCase(sRel + sSlash)});
    } else if (sEntry.front() == '/') {
      const std::string sAbs = normalizePath(sEntry);
      FaRules.push_back({rkAbsolute, foldCase(sAbs == "/" ? sAbs : sAbs + sSlash)});
      FbHasAbsolute = true;
    } else {
      FaRules.push_back({rkPattern, "*" + foldCase(normalizePath(sEntry) + sSlash) + "*"});
    }
  }
}

bool TFilterList::matches(std::string_view sRelPath, bool bIsFolder) const {
  if (FbMatchesAll) return true;
  if (FaRules.empty()) return false;
  // A folder is tried as "name" and "name/", so "./a", "./a/" and "./a/*" all take it.
  const std::string sRel = foldCase(sRelPath);
  const std::string sRelDir = bIsFolder ? sRel + "/" : std::string();
  std::string sAbs, sAbsDir;
  if (FbHasAbsolute) {
    sAbs = foldCase(FsRoot == "/" ? FsRoot : FsRoot + "/") + sRel;
    if (bIsFolder) sAbsDir = sAbs + "/";
  }
  for (const TRule& rule : FaRules) {
    const std::string& sPlain = rule.aKind == rkAbsolute ? sAbs : sRel;
    const std::string& sDir = rule.aKind == rkAbsolute ? sAbsDir : sRelDir;
    if (wildcardMatch(sPlain, rule.sPattern)) return true;
    if (bIsFolder && wildcardMatch(sDir, rule.sPattern)) return true;
  }
  return false;
}

bool matchesFilterList(const std::vector<std::string>& slList, const std::string& sCandidate, const std::string& sRoot) {
  const TFilterList list(slList, sRoot);
  const std::string sRootN = normalizePath(sRoot), sCand = normalizePath(sCandidate);
  TFileMetadata meta;
  const bool bFolder = readFileMetadata(sCand, meta) == 0 && meta.aKind == fkDirectory;
  std::string sRel;
  if (isInsideFolder(sCand, sRootN) && sCand != sRootN) {
    sRel = sCand.substr(sRootN == "/" ? 1 : sRootN.size() + 1);
  } else {
    // Outside the root only absolute entries can match.
    std::vector<std::string> slAbsolute;
    for (const std::string& s : slList)
      if (startsWith(trim(s), "/")) slAbsolute.push_back(s);
    if (sCand.empty() || sCand.front() != '/') return false;
    return TFilterList(slAbsolute, "/").matches(sCand.substr(1), bFolder);
  }
  return list.matches(sRel, bFolder);
}

bool matchesPathSpec(std::string_view sPath, std::string_view sSpec) {
  return wildcardMatch(foldCase(sPath), foldCase(sSpec));
}

int64_t toLocalWallClockMs(int64_t iUtcNs) {
  const int64_t iMs = floorDiv(iUtcNs, 1000000);
  const time_t iSec = time_t(floorDiv(iMs, 1000));
  struct tm local;
  if (!::localtime_r(&iSec, &local)) return iMs;
  return iMs + int64_t(local.tm_gmtoff) * 1000;
}

bool isExcludedByAttributes(const TFileListEntry_Compare& entry, const TPrepareProfileData& data) {
  if (!entry.bIsFile) return !data.bCopyEmptyFolders;
  if (!data.bCopySystemFiles && (entry.aAttr & faSystem)) return true;
  if (!data.bCopyHiddenFiles && (entry.aAttr & faHidden)) return true;
  if (!data.bCopyProtectedFiles && (entry.aAttr & faReadOnly)) return true;
  if (data.bIgnoreFilesOlderThan || data.bIgnoreFilesNewerThan) {
    // The bounds are midnights of the local clock: older = before 00:00 of
    // that day, newer = after 00:00 of that day (so the day itself counts).
    const int64_t iLocalMs = toLocalWallClockMs(entry.aFileDate);
    if (data.bIgnoreFilesOlderThan && data.aIgnoreOlder * 1000 > iLocalMs) return true;
    if (data.bIgnoreFilesNewerThan && iLocalMs > data.aIgnoreNewer * 1000) return true;
  }
  return false;
}

}  // namespace vorsa
