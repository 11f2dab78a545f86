/*
 * Watches a folder, and its subtree on request, through inotify and turns changes into requests to
 * run a profile. TDirWatchThread reads the events on its own thread and keeps a map from watch
 * descriptor to relative path, where "" is the watched folder itself. TDirectoryWatch collects its
 * batches under a lock and delivers them through the Qt event loop, so handlers do not run on the
 * watch thread. TChangeTrigger then drops changes made by the profile's own run and lets
 * decideChange choose between running, waiting and ignoring. The watch thread must be joined
 * before its map is touched from outside, and it must never join itself.
 */
#include "schedule/uDirectoryWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "logging/_functions_log.h"
#include "platform/_functions_files.h"
#include "platform/uMounts.h"
#include "run/_functions_paths.h"
#include "run/uOwnChanges.h"
#include "run/uRunObserver.h"
#include "schedule/uRunQueue.h"
#include "schedule/uTriggerTexts.h"

namespace vorsa {

namespace {

// IN_ONLYDIR makes the call fail if the path has meanwhile become something other than a folder.
// IN_EXCL_UNLINK ends events for files that are deleted but still open.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
constexpr size_t kMaxFoundPerScan = 256;   // entries of a new folder reported as added
constexpr size_t kMaxPendingChanges = 4096;  // beyond this the owner has enough to decide on
constexpr int kMissingFolderRetryMs = 1000;

// An empty sRel stands for the root, so its entries get no leading slash: "" and "a" give "a", "a"
// and "b" give "a/b".
std::string joinRel(const std::string& sRel, std::string_view sName) {
  if (sRel.empty()) return std::string(sName);
  std::string r = sRel;
  r += '/';
  r += sName;
  return r;
}

// The slash test keeps siblings apart: "a/b" is below "a", "ab" is not. The size test before it
// keeps the index in range.
bool isAtOrBelow(const std::string& sRel, const std::string& sFolder) {
  return sRel == sFolder || (sRel.size() > sFolder.size() && startsWith(sRel, sFolder) && sRel[sFolder.size()] == '/');
}

// mkdir -p with the user's umask; false at the first failure.
bool makeFolders(const std::string& sPath) {
  if (sPath.empty() || sPath[0] != '/') return false;
  size_t pos = 1;
  for (;;) {
    pos = sPath.find('/', pos);
    const std::string part = sPath.substr(0, pos);
    // For "/a/b" this makes "/a", then "/a/b". EEXIST is also returned for a plain file, so the
    // directoryExists call at the end decides.
    if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (pos == std::string::npos) break;
    ++pos;
  }
  return directoryExists(sPath);
}

std::string maxUserWatches() {
  auto text = readWholeFile("/proc/sys/fs/inotify/max_user_watches");
  return "fs.inotify.max_user_watches = " + (text ? trim(*text) : std::string("?"));
}

// Guards the three replaceable functions below. They are copied under the lock and called without
// it, so a replacement may take its time or install another one.
std::mutex gSeamLock;
std::function<bool(const std::string&)> gRequester;
std::function<int64_t()> gClock;
std::function<int(int, const char*, uint32_t)> gAddWatch;
// Lets addWatch skip the lock in the usual case, as it is called once for every folder of a tree.
std::atomic<bool> gHasAddWatch{false};

int addWatch(int iFd, const std::string& sPath, uint32_t iMask) {
  if (gHasAddWatch) {
    std::function<int(int, const char*, uint32_t)> fake;
    {
      std::lock_guard<std::mutex> g(gSeamLock);
      fake = gAddWatch;
    }
    if (fake) return fake(iFd, sPath.c_str(), iMask);
  }
  return ::inotify_add_watch(iFd, sPath.c_str(), iMask);
}

bool requestChangeRun(const std::string& sProfile) {
  std::function<bool(const std::string&)> requester;
  {
    std::lock_guard<std::mutex> g(gSeamLock);
    requester = gRequester;
  }
  return requester ? requester(sProfile) : requestProfileRun(sProfile, rtChange);
}

int64_t changeClockNow() {
  std::function<int64_t()> clock;
  {
    std::lock_guard<std::mutex> g(gSeamLock);
    clock = gClock;
  }
  return clock ? clock() : localUnixNow();
}

}  // namespace

// ---------------------------------------------------------------------------
// TDirWatchThread

TDirWatchThread::TDirWatchThread(std::string sDirectory, bool bWatchSubTree, TChangeSink onChanges,
                                 TProblemSink onProblem)
    : FsDirectory(std::move(sDirectory)),
      FbWatchSubTree(bWatchSubTree),
      FaOnChanges(std::move(onChanges)),
      FaOnProblem(std::move(onProblem)) {
  while (FsDirectory.size() > 1 && FsDirectory.back() == '/') FsDirectory.pop_back();
}

TDirWatchThread::~TDirWatchThread() { stop(); }

bool TDirWatchThread::start() {
  // A thread that ended after an error stays joinable, so start() does nothing until stop() has
  // joined it.
  if (FaThread.joinable()) return true;
  FaInotify = TFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!FaInotify) {
    const int e = errno;
    // Runs on the caller's thread, as the watch thread does not exist yet; later problems arrive
    // on the watch thread.
    FaOnProblem({wpFailed, e, std::string("inotify_init1: ") + std::strerror(e)});
    return false;
  }
  FaStopFd = TFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!FaStopFd) {
    const int e = errno;
    FaOnProblem({wpFailed, e, std::string("eventfd: ") + std::strerror(e)});
    return false;
  }
  // Cleared before the thread exists, because threadLoop tests it first and would end at once
  // after an earlier stop().
  FbStop = false;
  FaThread = std::thread([this] { threadLoop(); });
  return true;
}

// Must be called from another thread, since it joins the watch thread. Without a thread it does
// nothing, so repeated calls are harmless.
void TDirWatchThread::stop() {
  if (!FaThread.joinable()) return;
  // The flag ends a long addTree walk, and the write to the eventfd wakes a poll that may wait
  // without limit. Both are needed for the join to return soon.
  FbStop = true;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(FaStopFd.get(), &one, sizeof one);
  FaThread.join();
  // The thread uses the map without a lock, so it is cleared only after the join. The kernel's
  // watches go when the inotify descriptor is closed below.
  FaWatches.clear();
  FiWatched = 0;
  FbWatching = false;
  FiRootWd = -1;
  FaInotify.reset();
  FaStopFd.reset();
}

std::string TDirWatchThread::fullPath(const std::string& sRel) const {
  if (sRel.empty()) return FsDirectory;
  // A root of "/" already ends in the separator; without this case the path would start with two.
  return FsDirectory == "/" ? "/" + sRel : FsDirectory + "/" + sRel;
}

bool TDirWatchThread::addOne(const std::string& sRel) {
  // The watched folder itself may be a link the user chose; below it no link is followed.
  const uint32_t mask = sRel.empty() ? kWatchMask : (kWatchMask | IN_DONT_FOLLOW);
  const int wd = addWatch(FaInotify.get(), fullPath(sRel), mask);
  if (wd < 0) {
    const int e = errno;
    // Reported once per thread object, as a large tree would fail for folder after folder. Other
    // errors, such as a folder that has just vanished, only return false.
    if (e == ENOSPC && !FbLimitReported) {
      FbLimitReported = true;
      FaOnProblem({wpWatchLimit, e, maxUserWatches()});
    }
    return false;
  }
  // inotify returns the same descriptor for a folder it already watches, so the count rises only
  // for a new key.
  if (FaWatches.emplace(wd, sRel).second) ++FiWatched;
  else FaWatches[wd] = sRel;  // the same folder reached again: keep its latest name
  if (sRel.empty()) FiRootWd = wd;
  return true;
}

// Walks with its own stack instead of recursion, so deep trees cost no call stack. With pFound
// set, the entries met are also reported as added. Calling it on a tree already watched is allowed
// and refreshes the names.
void TDirWatchThread::addTree(const std::string& sRel, std::vector<TWatchNotification>* pFound) {
  std::vector<std::string> stack{sRel};
  while (!stack.empty() && !FbStop) {
    const std::string rel = std::move(stack.back());
    stack.pop_back();
    // The watch is set before the folder is listed. An entry created in between then shows up in
    // the listing, as an event or as both; the other order could miss it. A folder that cannot be
    // watched is skipped with all below it.
    if (!addOne(rel)) continue;
    if (!FbWatchSubTree) continue;
    // Same rule as in addOne: below the root a link is not opened.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (rel.empty() ? 0 : O_NOFOLLOW);
    TFd dirFd(::open(fullPath(rel).c_str(), flags));
    if (!dirFd) continue;
    DIR* dir = ::fdopendir(dirFd.get());
    // On failure dirFd still owns the descriptor and closes it.
    if (!dir) continue;
    dirFd.release();  // now owned by dir
    while (dirent* ent = ::readdir(dir)) {
      const std::string_view name = ent->d_name;
      if (name == "." || name == "..") continue;
      bool isDir = ent->d_type == DT_DIR;
      // Some file systems do not fill in the type. The stat does not follow links, so a link to a
      // folder is not descended into.
      if (ent->d_type == DT_UNKNOWN) {
        struct stat st;
        isDir = ::fstatat(::dirfd(dir), ent->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      }
      const std::string child = joinRel(rel, name);
      // The limit counts what the batch already holds, earlier events included. Past it entries
      // are no longer reported, but sub-folders are still watched.
      if (pFound && pFound->size() < kMaxFoundPerScan) pFound->push_back({waAdded, child});
      if (isDir) stack.push_back(child);
    }
    ::closedir(dir);
  }
}

// A watch follows the folder itself, not its path, so a folder that was moved away would go on
// reporting under its old name. If it moved within the tree, the IN_MOVED_TO event adds it again
// under the new one.
void TDirWatchThread::dropTree(const std::string& sRel) {
  for (auto it = FaWatches.begin(); it != FaWatches.end();) {
    if (it->first != FiRootWd && isAtOrBelow(it->second, sRel)) {
      ::inotify_rm_watch(FaInotify.get(), it->first);
      it = FaWatches.erase(it);
      --FiWatched;
    } else {
      ++it;
    }
  }
}

void TDirWatchThread::dropAll() {
  for (const auto& [wd, rel] : FaWatches) ::inotify_rm_watch(FaInotify.get(), wd);
  FaWatches.clear();
  FiWatched = 0;
  FiRootWd = -1;
}

bool TDirWatchThread::watchRoot() {
  // A missing folder is created with its parents. A path that exists but is no folder is left
  // untouched, and threadLoop tries again later.
  if (!directoryExists(FsDirectory)) {
    // A drive that is not mounted must not get its folders on the mount point's disk.
    if (pathExists(FsDirectory) || isBelowAbsentMount(FsDirectory) || !makeFolders(FsDirectory)) return false;
  }
  addTree("", nullptr);
  FbWatching = FiRootWd >= 0;
  return FbWatching;
}

void TDirWatchThread::handleEvents(const char* pBuf, ssize_t iLen, std::vector<TWatchNotification>& out) {
  bool rescan = false;
  bool rootLost = false;
  for (ssize_t off = 0; off + ssize_t(sizeof(inotify_event)) <= iLen;) {
    const auto* ev = reinterpret_cast<const inotify_event*>(pBuf + off);
    // Records vary in length by the name that follows them. The offset moves on here, before the
    // continue statements below, or the loop would never end.
    off += ssize_t(sizeof(inotify_event) + ev->len);
    if (ev->mask & IN_Q_OVERFLOW) {
      // Events were lost: count it as a change and pick up folders we missed.
      out.push_back({waModified, ""});
      rescan = true;
      continue;
    }
    auto it = FaWatches.find(ev->wd);
    // Events still queued for a watch already removed, among them the IN_IGNORED that follows each
    // removal, end here.
    if (it == FaWatches.end()) continue;
    // A copy, because the entry may be erased or renamed in the map while the event is handled.
    const std::string rel = it->second;
    // The kernel has already dropped this watch, so the entry is erased without a call to remove
    // it.
    if (ev->mask & IN_IGNORED) {
      if (ev->wd == FiRootWd) rootLost = true;
      FaWatches.erase(it);
      --FiWatched;
      continue;
    }
    if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
      // A subfolder's own end is told by its parent; the root's is the loss of the folder.
      if (ev->wd == FiRootWd) {
        out.push_back({waRemoved, ""});
        rootLost = true;
      }
      continue;
    }
    // An event without a name concerns the watched folder itself.
    const std::string name = ev->len ? joinRel(rel, std::string_view(ev->name)) : rel;
    const bool isDir = ev->mask & IN_ISDIR;
    if (ev->mask & IN_CREATE) {
      out.push_back({waAdded, name});
      // Files may have been put into the new folder before its watch existed; passing &out reports
      // them as added.
      if (isDir && FbWatchSubTree) addTree(name, &out);
    } else if (ev->mask & IN_DELETE) {
      out.push_back({waRemoved, name});
    } else if (ev->mask & (IN_MODIFY | IN_ATTRIB)) {
      out.push_back({waModified, name});
    } else if (ev->mask & IN_MOVED_FROM) {
      out.push_back({waRenamedOld, name});
      FaMoveCookies.push_back(ev->cookie);
      // A move out of the tree never gets its second half, so its cookie would stay for good. Only
      // the latest 64 are kept.
      if (FaMoveCookies.size() > 64) FaMoveCookies.erase(FaMoveCookies.begin());
      if (isDir) dropTree(name);
    } else if (ev->mask & IN_MOVED_TO) {
      auto c = std::find(FaMoveCookies.begin(), FaMoveCookies.end(), ev->cookie);
      // A known cookie means both halves of the move lie inside the tree. Otherwise the entry came
      // from outside, counts as added, and a folder's contents are reported too.
      const bool renamedInside = c != FaMoveCookies.end();
      if (renamedInside) FaMoveCookies.erase(c);
      out.push_back({renamedInside ? waRenamedNew : waAdded, name});
      if (isDir && FbWatchSubTree) addTree(name, renamedInside ? nullptr : &out);
    }
  }
  // Done after the loop, so the remaining events of the buffer still find their paths. With
  // FiRootWd at -1, threadLoop then tries to watch the root again.
  if (rootLost) {
    dropAll();
    FbWatching = false;
  } else if (rescan && FiRootWd >= 0) {
    addTree("", nullptr);
  }
}

void TDirWatchThread::threadLoop() {
  // The buffer is read as inotify_event records and needs their alignment.
  alignas(inotify_event) char buf[64 * 1024];
  std::vector<TWatchNotification> out;
  while (!FbStop) {
    if (FiRootWd < 0) watchRoot();
    pollfd fds[2] = {{FaStopFd.get(), POLLIN, 0}, {FaInotify.get(), POLLIN, 0}};
    // With the root watched, poll waits without limit for an event or a stop. Without it there is
    // no event to wait for, so the wait ends after a second and the root is tried again.
    const int rc = ::poll(fds, 2, FiRootWd < 0 ? kMissingFolderRetryMs : -1);
    if (rc < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      FaOnProblem({wpFailed, e, std::string("poll: ") + std::strerror(e)});
      return;
    }
    if (fds[0].revents) return;
    if (!(fds[1].revents & POLLIN)) continue;
    // Reads until the descriptor is empty, so a burst of events reaches the owner as one batch.
    for (;;) {
      const ssize_t n = ::read(FaInotify.get(), buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) break;
        const int e = errno;
        FaOnProblem({wpFailed, e, std::string("read: ") + std::strerror(e)});
        return;
      }
      if (n == 0) break;
      handleEvents(buf, n, out);
    }
    if (!out.empty()) {
      FaOnChanges(std::move(out));
      // A moved-from vector has no guaranteed content; clearing it makes it fit for the next
      // batch.
      out.clear();
    }
  }
}

// ---------------------------------------------------------------------------
// TDirectoryWatch

TDirectoryWatch::TDirectoryWatch(QObject* parent) : QObject(parent) {}

TDirectoryWatch::~TDirectoryWatch() {
  // Taken away first, or stop() would call back into an owner that may itself be in destruction.
  FaOnChange = nullptr;
  stop();
}

void TDirectoryWatch::setDirectory(const std::string& sDirectory) {
  FsDirectory = trim(sDirectory);
  restartIfRunning();
}

void TDirectoryWatch::setWatchSubTree(bool bValue) {
  FbWatchSubTree = bValue;
  restartIfRunning();
}

void TDirectoryWatch::setWatchActions(TWatchActions aActions) {
  FaWatchActions = aActions;
  restartIfRunning();
}

// A restart builds a new thread object and discards changes not yet delivered.
void TDirectoryWatch::restartIfRunning() {
  if (running()) {
    stop();
    start();
  } else if (FaOnChange) {
    FaOnChange();
  }
}

bool TDirectoryWatch::start() {
  if (running()) return true;
  if (FsDirectory.empty() || FsDirectory[0] != '/') return false;  // never "/" by accident, never relative
  auto thread = std::make_unique<TDirWatchThread>(
      FsDirectory, FbWatchSubTree, [this](std::vector<TWatchNotification> changes) { takeChanges(std::move(changes)); },
      [this](const TWatchProblem& problem) {
        // Posted rather than called, because handleProblem may call stop(), and the watch thread
        // would then join itself. The problem is copied, as the reference ends with the call.
        QMetaObject::invokeMethod(this, [this, problem] { handleProblem(problem); }, Qt::QueuedConnection);
      });
  if (!thread->start()) return false;
  FaThread = std::move(thread);
  if (FaOnChange) FaOnChange();
  return true;
}

void TDirectoryWatch::stop() {
  if (!FaThread) return;
  // The thread is joined before the list is cleared, otherwise it could still add changes. A
  // delivery already posted then finds an empty list and only resets FbPosted.
  FaThread->stop();
  FaThread.reset();
  {
    std::lock_guard<std::mutex> g(FaPendingLock);
    FaPending.clear();
  }
  if (FaOnChange) FaOnChange();
}

int TDirectoryWatch::watchedFolderCount() const { return FaThread ? FaThread->watchedFolderCount() : 0; }

bool TDirectoryWatch::watching() const { return FaThread && FaThread->watching(); }

// Runs on the watch thread. Changes beyond the limit are dropped.
void TDirectoryWatch::takeChanges(std::vector<TWatchNotification> changes) {
  std::lock_guard<std::mutex> g(FaPendingLock);
  for (TWatchNotification& n : changes) {
    if (FaPending.size() >= kMaxPendingChanges) break;
    FaPending.push_back(std::move(n));
  }
  // One posted call takes everything pending, so a second is not needed until deliverChanges has
  // cleared the flag.
  if (FbPosted) return;
  FbPosted = true;
  QMetaObject::invokeMethod(this, [this] { deliverChanges(); }, Qt::QueuedConnection);
}

void TDirectoryWatch::deliverChanges() {
  std::vector<TWatchNotification> changes;
  {
    std::lock_guard<std::mutex> g(FaPendingLock);
    // Swapped out so that the handlers run without the lock: one that calls stop() would otherwise
    // wait for a mutex its own thread holds.
    changes.swap(FaPending);
    FbPosted = false;
  }
  for (const TWatchNotification& n : changes) {
    if (!(FaWatchActions & watchActionBit(n.aAction)) || !FaOnNotify) continue;
    FaOnNotify(n.aAction, n.sName);
    if (!running()) break;  // the handler stopped the watch
  }
}

void TDirectoryWatch::handleProblem(const TWatchProblem& aProblem) {
  const TTriggerTexts& t = triggerTexts();
  if (aProblem.aKind == wpWatchLimit) {
    writeSystemLog("Change watch of \"" + escapeForLog(FsDirectory) +
                   "\": the inotify watch limit is reached (" + aProblem.sText +
                   "); changes in some subfolders are not noticed");
    // Belongs to this object and not to the thread, so the balloon appears once even if a
    // restarted watch meets the limit again. The log entry is written each time.
    if (!FbLimitShown) {
      FbLimitShown = true;
      uiObserver().showBalloon(tx(t.sWatchTitle), substitute(tx(t.sWatchLimit), {escapeForLog(FsDirectory), aProblem.sText}),
                               biWarning, 10);
    }
  } else {
    writeSystemLog("Change watch of \"" + escapeForLog(FsDirectory) + "\" stopped: " + aProblem.sText);
    uiObserver().showBalloon(tx(t.sWatchTitle),
                             substitute(tx(t.sWatchStopped), {escapeForLog(FsDirectory), aProblem.sText}), biError, 10);
    // The thread has ended or never started, so the watch is closed before FaOnProblem hears of
    // it. After a reached limit it goes on with the folders it has.
    stop();
  }
  if (FaOnProblem) FaOnProblem(aProblem);
}

// ---------------------------------------------------------------------------
// The trigger decision

TChangeTriggerState& changeTriggerState() {
  // One state for the whole program, so all triggers share the same mute and quiet time.
  static TChangeTriggerState state;
  return state;
}

// Example with nothing seen before, no run in progress and iDontRunBefore 0: a change at 100 gives
// cdRun and mutes. The next, at 130, gives only cdUnmute and starts the quiet time there. Changes
// less than kChangeQuietSeconds after 130 give cdQuiet; the first one after that gives cdRun
// again.
TChangeDecision decideChange(TChangeTriggerState& aState, TWatchAction aAction, const TChangeContext& aContext) {
  // Leaves the state untouched, so changes during start or shutdown do not count as seen.
  if (!aContext.bReady) return cdIgnore;
  // A rename gives the old and the new name: only the old one counts.
  const bool qualifying = aAction != waRenamedNew;
  const int64_t now = aContext.iNow;
  if (aContext.bRunInProgress) {
    // Not dropped: the run queue holds the profile until the current run has ended.
    if (!qualifying) return cdIgnore;
    if (aState.bChangeSeen && aState.bChangeMuted && now < aContext.iDontRunBefore) return cdIgnore;
    aState.bChangeSeen = true;
    aState.bChangeMuted = true;
    return cdRunAfterCurrent;
  }
  if (aState.bChangeSeen && aState.bChangeMuted) {
    if (now < aContext.iDontRunBefore) return cdIgnore;
    aState.bChangeMuted = false;
    aState.aChangeMutedAt = now;
    return cdUnmute;
  }
  if (aState.bChangeSeen) {
    const int64_t since = aState.aChangeMutedAt.load();
    // A clock set back must not stretch the quiet time.
    if (now >= since && now - since < kChangeQuietSeconds) return cdQuiet;
  }
  // Noted for the new name of a rename as well, though that alone starts no run.
  aState.bChangeSeen = true;
  if (!qualifying) return cdIgnore;
  aState.bChangeMuted = true;
  return cdRun;
}

TChangeTrigger::TChangeTrigger(std::string sProfileName, std::string sSourceDir, std::optional<int64_t> aDontRunBefore,
                               QObject* parent)
    : QObject(parent),
      FsProfileName(std::move(sProfileName)),
      FiDontRunBefore(aDontRunBefore.value_or(0)),
      FaWatch(this) {
  // Reaches the shared state: if a change was already seen, the next one outside a run can only
  // unmute.
  changeTriggerState().bChangeMuted = true;
  // The run reads the source with its variables expanded; the watch must see the same folder.
  FaWatch.setDirectory(expandPathVariables(trim(sSourceDir)));
  FaWatch.setOnNotify([this](TWatchAction a, const std::string& sName) { onNotify(a, sName); });
}

bool TChangeTrigger::start() { return FaWatch.start(); }

void TChangeTrigger::onNotify(TWatchAction aAction, const std::string& sName) {
  // Any change below the source counts, except one the profile's own run made:
  // a run must never trigger itself.
  const std::string& root = FaWatch.directory();
  // An empty name means the source folder itself.
  if (ownChanges().isOwnChange(FsProfileName, sName.empty() ? root : joinPath(root, sName))) return;
  TAppState& app = appState();
  TChangeContext ctx;
  ctx.iNow = changeClockNow();
  ctx.iDontRunBefore = FiDontRunBefore;
  ctx.bReady = app.bStartupFinished && !app.bClosing && !app.bTerminating;
  ctx.bRunInProgress = app.bRunInProgress;
  const TChangeDecision d = decideChange(changeTriggerState(), aAction, ctx);
  // The other decisions have done their work in the shared state and request nothing.
  if (d == cdRun || d == cdRunAfterCurrent) requestChangeRun(FsProfileName);
}

// An empty function restores the default, as it does for the clock and the watch call below.
void setChangeRunRequester(std::function<bool(const std::string&)> requester) {
  std::lock_guard<std::mutex> g(gSeamLock);
  gRequester = std::move(requester);
}

void setChangeClock(std::function<int64_t()> clock) {
  std::lock_guard<std::mutex> g(gSeamLock);
  gClock = std::move(clock);
}

void setInotifyAddWatchForTest(std::function<int(int, const char*, uint32_t)> addWatch) {
  std::lock_guard<std::mutex> g(gSeamLock);
  // Must be read before the move, which may leave addWatch empty.
  gHasAddWatch = bool(addWatch);
  gAddWatch = std::move(addWatch);
}

}  // namespace vorsa
