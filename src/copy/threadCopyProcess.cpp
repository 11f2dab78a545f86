#include "copy/threadCopyProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <mutex>
#include <optional>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/_functions_pump.h"
#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "run/_functions_pause.h"
#include "copy/uArchiveName.h"
#include "copy/uArchiveWriter.h"
#include "copy/uBackupVersions.h"
#include "copy/uCopyTexts.h"
#include "copy/uCopyWorkerTexts.h"
#include "logging/_functions_log.h"
#include "logging/_functions_run_log.h"
#include "platform/_functions_files.h"
#include "platform/uDirFd.h"
#include "platform/uDurability.h"
#include "platform/uFd.h"
#include "platform/uPriority.h"
#include "platform/uFileMetadata.h"
#include "platform/uTrash.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/uGlobalSettings.h"
#include "run/_functions_paths.h"
#include "run/uRunObserver.h"

namespace vorsa {

// What the threads of one run share. Written before the threads start and
// only read afterwards, except the atomics and the locked lists.
struct TCopyRun {
  std::string sProfileName;
  std::string sSourceDir;       // ending in "/"
  std::string sDestinationDir;  // ending in "/"
  std::string sSourceRoot, sDestinationRoot;  // the two without their "/", made once for every action
  std::string sBackupDir;       // normalised, no trailing "/"; empty: none. Never touched by the run.
  bool bKeepsVersions = false;  // the run copies what it deletes into a version folder below sBackupDir
  TCopyModes iCopyMode = _SimpleCopy;
  bool bIncludeSubFolders = true;
  bool bProcessAllData = true;
  TProfileSettings aSettings;
  TPrepareProfileData aData;
  bool bMoveFilesToBin = true;
  int iCopyPriority = 1;
  bool bAdvanced = false;
  const TActionList* pActions = nullptr;
  std::vector<char> aKeep;  // per action: a deletion that must not go ahead
  bool bHaveSourceTimes = false;
  TFileMetadata aSourceRoot;
  std::atomic<int> iWorking{0};
  TThreadStringList slDeleteEmptyFolders;  // folders put off until they can go whole into the trash
  // The archive modes: the new archive's own names (whole archive, parts,
  // join script), which the writer put in place and the deletions leave alone.
  std::string sArchivePath;
  std::vector<std::string> slArchiveOwn;
  // Moves across file systems whose copies are complete but not yet known to
  // be on the disk: their sources go after one flush for the whole batch.
  std::mutex aPendingLock;
  std::vector<size_t> aPendingSources;  // action indices
  int64_t iPendingBytes = 0;
  // Copies that replace a file, complete under their temporary names: one
  // flush makes a whole batch durable, then each is renamed into place.
  struct TDeferred {
    size_t iAction;
    TDeferredCopy aCopy;
    std::string sAttributeWarning;
  };
  std::mutex aDeferredLock;
  std::vector<TDeferred> aDeferred;
  int64_t iDeferredBytes = 0;
};

namespace {

enum TActionGroup { agPlain, agExact, agMove };

// Copies made durable together with one flush: moves across file systems
// (their sources go afterwards) and replacements (renamed afterwards).
constexpr size_t kDurableBatchItems = 1000;
constexpr int64_t kDurableBatchBytes = int64_t(1) << 30;
// Data written before the destination's disk is set to work in the background.
constexpr int64_t kWriteBehindBytes = int64_t(64) << 20;

TCopyPrimitives gPrimitives;
std::function<TArchiveResult(const TArchiveJob&)> gArchiveBuilder;

TThreadStringList* runLog() { return &appState().slRunLog; }




TFileResult failed(const std::string& sWhat, const std::string& sPath, int iErr) {
  TFileResult r;
  r.bOk = false;
  r.iErrno = iErr;
  r.sError = sWhat + " \"" + sPath + "\": " + std::strerror(iErr);
  return r;
}

TActionGroup groupOf(TCopyModes m) {
  switch (m) {
    case _ExactCopy:
    case _ExactCompress:
    case _Mirroring: return agExact;
    case _Move:
    case _ExactMove: return agMove;
    default: return agPlain;
  }
}

bool cancelOrEnd() { return isCancelPending() || appState().bTerminating.load(); }

void countProcessed() {
  if (appState().bRunInProgress.load()) appState().runCounters.iProcessed.fetch_add(1);
}

const char* priorityName(int iPriority) {
  switch (iPriority) {
    case 0: return "idle";
    case 2: return "above normal";
    case 3: return "highest";
    default: return "normal";
  }
}

// Lowering always works; raising needs the right to, and is left when refused.
void applyThreadPriority(int iPriority) {
  if (iPriority == 0) {
    struct sched_param p {};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &p);
  } else if (iPriority >= 2) {
    ::setpriority(PRIO_PROCESS, ::gettid(), niceValueOfCopyPriority(iPriority));
  }
}

void bindToProcessor(int iProcessor) {
  if (iProcessor <= 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(iProcessor - 1, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// Folders up to sPath below an existing folder, never through a link below sRoot.
bool makeFolders(const std::string& sPath, int& iErr) {
  iErr = 0;
  const TFileResult r = ensureDirectory(withoutSlash(sPath), 0777);
  if (!r) {
    iErr = r.iErrno ? r.iErrno : EIO;
    return false;
  }
  if (!isRealFolder(withoutSlash(sPath))) {
    iErr = ENOTDIR;
    return false;
  }
  return true;
}

// The path lies below sRoot (or is sRoot when allowed) and every folder on
// the way below sRoot is a real folder, not a link.
bool isSafelyInside(const std::string& sPathIn, const std::string& sRootIn, bool bMayBeRoot, int& iErr) {
  iErr = EPERM;
  const std::string path = withoutSlash(normalizePath(sPathIn));
  const std::string root = withoutSlash(normalizePath(sRootIn));
  if (path.empty() || root.empty() || root == "/" || path[0] != '/') return false;
  if (path == root) return bMayBeRoot;
  if (!startsWith(path, root + "/")) return false;
  if (path.find("/../") != std::string::npos || endsWith(path, "/..")) return false;
  size_t pos = root.size() + 1;
  while (true) {
    const size_t next = path.find('/', pos);
    if (next == std::string::npos) break;
    if (!isRealFolder(path.substr(0, next))) {
      iErr = ELOOP;
      return false;
    }
    pos = next + 1;
  }
  iErr = 0;
  return true;
}

std::string tagLine(const char* sColour, const std::string& sLabel) {
  return std::string("<span style=\"color:#") + sColour + ";\"><b>[" + sLabel + "]</b></span>";
}

void logAdvice(const TText& aText, const std::string& sPath) {
  addLogLine(tagLine("008000", tx(copyWorkerStrings().sAdviceLabel)) + " " + tx(aText) + ": " + logHtml(sPath),
             lkAction, runLog());
}

// An error line that counts only in the statistics (the retry lines: the
// item's first failure is the run's error).
void logStatisticsErrorLine(const TText& aText, const std::string& sPath, int iErrno) {
  appState().statistics.add(scErrors, 1);
  errno = iErrno;
  addLogLine(errorTag() + " " + tx(aText) + ": " + logHtml(sPath), lkError, runLog());
  errno = 0;
}

void countError() {
  appState().runCounters.iErrors.fetch_add(1);
  appState().statistics.add(scErrors, 1);
}

// Why the primitive refused an item, in the user's language, before its error line.
void logRefusal(const TCopyItemResult& r) {
  if (!r.sRefusal.empty()) logInformationLine(r.sRefusal);
}

// The folder a target lies in or below: the destination, or the source for
// what _Synchronise copies back. Below it no link is followed.
const std::string& targetRootOf(const TCopyRun& run, const std::string& sTarget) {
  const std::string target = withoutSlash(normalizePath(sTarget));
  const std::string& dst = run.sDestinationRoot;
  if (target == dst || isInsideFolder(target, dst)) return dst;
  const std::string& src = run.sSourceRoot;
  if (target == src || isInsideFolder(target, src)) return src;
  return dst;  // outside both: refused by the primitive as not below the root
}

// The item's write protection on Linux: its own owner write bit and that of
// its folder (a file in a read-only folder cannot be removed).
bool removeWriteProtectionForDelete(const std::string& sPath, int& iErr) {
  iErr = 0;
  struct stat st {};
  if (::lstat(sPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR) &&
      !removeWriteProtection(sPath, &iErr))
    return false;
  const std::string parent = parentPath(sPath);
  if (::stat(parent.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR) && !removeWriteProtection(parent, &iErr))
    return false;
  return true;
}

// A failure is an error line of the run; returns whether it worked.
bool flushFileSystem(const std::string& sFolder) {
  const TFileResult r = flushFileSystemOf(withoutSlash(sFolder));
  if (!r) logErrorLine(copyWorkerStrings().sNotFlushed, withoutSlash(sFolder), r.iErrno);
  return r.bOk;
}

void listEmptyFoldersInto(const std::string& sFolder, const std::string& sSkip, bool bTop,
                          std::vector<std::string>& out) {
  DIR* dir = ::opendir(sFolder.c_str());
  if (!dir) return;
  std::vector<std::string> subfolders;
  bool empty = true;
  while (struct dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    empty = false;
    if (bTop && (name == ".Trash" || startsWith(name, ".Trash-"))) continue;
    const std::string path = sFolder + "/" + name;
    if (isRealFolder(path) && (sSkip.empty() || !isInsideFolder(path, sSkip))) subfolders.push_back(path);
  }
  ::closedir(dir);
  if (empty && !bTop) {
    out.push_back(sFolder);
    return;
  }
  std::sort(subfolders.begin(), subfolders.end());
  for (const std::string& s : subfolders) listEmptyFoldersInto(s, sSkip, false, out);
}

// Copies the items the run is about to delete into the run's version folder
// and marks those that must not be deleted (backup failed, cancelled, no
// version folder). The version folder is chosen only by a run that deletes
// something: choosing rotates the versions, and a run without deletions must
// not drop the oldest one.
void keepVersionsOfDeletions(TCopyRun& run) {
  const TActionList& actions = *run.pActions;
  const TCopyWorkerStrings& t = copyWorkerStrings();
  const bool anyDeletion = std::any_of(actions.begin(), actions.end(),
                                       [](const TFileEntry_CopyProcess& a) { return a.FaFileAction == paDelete; });
  if (!run.bKeepsVersions || run.sBackupDir.empty() || !anyDeletion) return;
  auto keepAll = [&] {
    for (size_t i = 0; i < actions.size(); ++i)
      if (actions[i].FaFileAction == paDelete) run.aKeep[i] = 1;
  };
  int versionErr = 0;
  const std::string version = backupVersionFolder(withSlash(run.sBackupDir), run.aSettings.iBackups, false, &versionErr);
  if (version.empty()) {
    logErrorText(substitute(tx(t.sNoVersionFolder), {logHtml(run.sBackupDir)}), versionErr);
    keepAll();
    return;
  }
  TBackupPassOptions bo;
  bo.sVersionFolder = version;
  bo.sDestinationDir = run.sDestinationDir;
  bo.bCopyAttributes = run.aSettings.bCopyFileAttributes;
  bo.aIsCancelled = [] { return cancelOrEnd(); };
  try {
    run.aKeep = runBackupPass(actions, bo);
  } catch (const std::exception& e) {
    logSectionError(e, "###0", "uBackupVersions");
    keepAll();
    return;
  }
  // The versions must be on the disk before their originals go: one flush of
  // the backup folder's file system for the whole pass. Without it nothing
  // is deleted.
  const bool backedUp = std::any_of(actions.begin(), actions.end(), [&](const TFileEntry_CopyProcess& a) {
    return a.FaFileAction == paDelete && !run.aKeep[size_t(&a - actions.data())];
  });
  if (backedUp && !flushFileSystem(run.sBackupDir)) keepAll();
}

}  // namespace

// ---- Public helpers --------------------------------------------------------

void installCopyWorker() { TRunProfileFunctions::setExecutor(&executePlannedActions); }

void setCopyPrimitivesForTest(TCopyPrimitives aPrimitives) { gPrimitives = aPrimitives; }

void setArchiveBuilderForTest(std::function<TArchiveResult(const TArchiveJob&)> aBuilder) {
  gArchiveBuilder = std::move(aBuilder);
}

TCopyItemResult callCopyAction(const TFileEntry_CopyProcess& action, const TCopyItemOptions& options) {
  return gPrimitives.copyAction ? gPrimitives.copyAction(action, options) : copyActionItem(action, options);
}

TCopyItemResult callCopyFile(const std::string& sFrom, const std::string& sTo, const TCopyItemOptions& options) {
  return gPrimitives.copyFile ? gPrimitives.copyFile(sFrom, sTo, options) : copyFileChecked(sFrom, sTo, options);
}

void logDetailLine(const TText& aText, const std::string& sPath, const std::string& sTarget) {
  std::string line = tx(aText);
  line.reserve(line.size() + sPath.size() + sTarget.size() + 16);
  line.append(": ");
  appendLogHtml(line, sPath);
  if (!sTarget.empty()) appendLogHtml(line.append("  =>  "), sTarget);
  addLogLine(line, lkAction, runLog());
}

void logErrorLine(const TText& aText, const std::string& sPath, int iErrno) {
  logErrorText(tx(aText) + ": " + logHtml(sPath), iErrno);
}

void logErrorText(const std::string& sHtml, int iErrno) {
  countError();
  errno = iErrno;
  addLogLine(errorTag() + " " + sHtml, lkError, runLog());
  errno = 0;
}

void logInformationLine(const std::string& sText) {
  addLogLine(informationTag() + " " + sText, lkInformation, runLog());
}

int copyThreadCount(bool bUseMultithreading, int iMaxThreads, int iMinCopyVolumeMiB, int64_t iBytesToProcess,
                    TCopyModes aMode, size_t iActions) {
  if (!bUseMultithreading || iMaxThreads <= 1 || iActions < 2 || isArchiveMode(aMode)) return 1;
  if (iBytesToProcess < int64_t(std::max(iMinCopyVolumeMiB, 0)) * 1048576) return 1;
  return iMaxThreads;
}

std::vector<TActionSlice> sliceActionList(size_t iActions, int iThreadCount) {
  std::vector<TActionSlice> slices;
  if (iActions == 0) return slices;
  if (iThreadCount <= 1 || iActions < 2) {
    slices.push_back({0, iActions, -1, true});
    return slices;
  }
  size_t share = iActions / size_t(iThreadCount);
  if (share <= 1) share = iActions / 2;
  size_t next = 0;
  for (int k = 0; k < iThreadCount && iActions - next >= share && share > 0; ++k) {
    size_t take = share;
    if (iActions - next - share == 1) ++take;  // never leave a single action behind
    slices.push_back({next, take, k, false});
    next += take;
  }
  if (next < iActions) slices.push_back({next, iActions - next, int(slices.size()), false});
  slices.back().bIsLast = true;
  return slices;
}

TFileResult deleteFileInside(const std::string& sPath, const std::string& sRoot, TDeleteWay aWay) {
  const std::string path = withoutSlash(sPath);
  int err = 0;
  if (!isSafelyInside(path, sRoot, false, err)) return failed("refused to delete outside", path, err);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return failed("delete", path, errno);
  if (S_ISDIR(st.st_mode)) return failed("delete", path, EISDIR);
  if (aWay == dwToTrash) return moveToTrash(path);
  if (::unlink(path.c_str()) != 0) return failed("delete", path, errno);
  return {};
}

TFileResult deleteFolderInside(const std::string& sPath, const std::string& sRoot, TDeleteWay aWay, bool bMayBeRoot) {
  const std::string path = withoutSlash(sPath);
  int err = 0;
  if (!isSafelyInside(path, sRoot, bMayBeRoot, err)) return failed("refused to delete outside", path, err);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return failed("delete", path, errno);
  if (!S_ISDIR(st.st_mode)) return failed("delete", path, ENOTDIR);
  if (aWay == dwToTrash) return moveToTrash(path);
  return removeTree(path);
}

std::vector<std::string> listEmptyFolders(const std::string& sRoot, const std::string& sSkip) {
  std::vector<std::string> out;
  const std::string root = withoutSlash(sRoot);
  if (root.empty() || root == "/") return out;
  listEmptyFoldersInto(root, sSkip.empty() ? std::string() : withoutSlash(sSkip), true, out);
  return out;
}

// ---- The copy thread ------------------------------------------------------

TCopyThread::TCopyThread(std::shared_ptr<TCopyRun> aRun, TActionSlice aSlice, int iProcessor)
    : FaRun(std::move(aRun)),
      FiFirst(aSlice.iFirst),
      FiCount(aSlice.iCount),
      FiThreadNr(aSlice.iThreadNr),
      FbIsLastThread(aSlice.bIsLast),
      FiProcessor(iProcessor) {}

TCopyThread::~TCopyThread() {
  if (FaThread.joinable()) FaThread.join();
}

void TCopyThread::start() {
  FaRun->iWorking.fetch_add(1);
  FaThread = std::thread([this] { execute(); });
}

void TCopyThread::execute() noexcept {
  TCopyRun& run = *FaRun;
  const int shownNr = std::max(FiThreadNr, 0) + 1;
  try {
    applyThreadPriority(run.iCopyPriority);
    bindToProcessor(FiProcessor);

    // The archive modes build the archive first: the old archive and all else
    // that _ExactCompress deletes go only once the new one is complete and in
    // place. A failed or cancelled build deletes nothing and keeps the old
    // archive.
    const bool archive = isArchiveMode(run.iCopyMode);
    const bool built = archive && !cancelOrEnd() && buildThreadArchive();
    if (!archive || built) runActions();
    // Completed moves and replacements finish even after a cancel: their
    // copies are whole.
    placeDeferredCopies();
    releaseHeldSources();

    const bool cancelled = cancelOrEnd();
    const TCopyWorkerStrings& t = copyWorkerStrings();
    logInformationLine(substitute(tx(cancelled ? t.sThreadCancelled : t.sThreadFinished), {std::to_string(shownNr)}));
    writeSystemLog(std::string("Copy thread ") + std::to_string(shownNr) + (cancelled ? " cancelled" : " finished"));
  } catch (const std::exception& e) {
    logSectionError(e, "###5", "threadCopyProcess");
  } catch (...) {
    logSectionError("unknown exception", "###5", "threadCopyProcess");
  }
  try {
    placeDeferredCopies();  // what an exception above left waiting
    releaseHeldSources();
  } catch (const std::exception& e) {
    logSectionError(e, "###5", "threadCopyProcess");
  }
  run.iWorking.fetch_sub(1);

  if (FbIsLastThread) {
    try {
      // Clean-ups and folder times must see every file of every thread in place.
      // Checked every millisecond: the run's end waits for this thread.
      while (run.iWorking.load() > 0 && !cancelOrEnd()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!cancelOrEnd()) endOfRunWork();
    } catch (const std::exception& e) {
      logSectionError(e, "###6", "threadCopyProcess");
    } catch (...) {
      logSectionError("unknown exception", "###6", "threadCopyProcess");
    }
  }
  FbFinished = true;
}

void TCopyThread::runActions() {
  TCopyRun& run = *FaRun;
  if (run.bAdvanced && FiCount > 1) {
    // The thread's actions on a few helper threads, each taking the next index.
    std::atomic<size_t> nextIndex{FiFirst};
    const size_t end = FiFirst + FiCount;
    const unsigned helpers = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    std::vector<std::jthread> pool;
    for (unsigned h = 0; h < helpers; ++h)
      pool.emplace_back([&] {
        for (size_t i = nextIndex.fetch_add(1); i < end; i = nextIndex.fetch_add(1)) {
          if (cancelOrEnd()) break;
          processAction(i);
        }
      });
    return;
  }
  for (size_t i = FiFirst; i < FiFirst + FiCount; ++i) {
    if (cancelOrEnd()) break;
    processAction(i);
  }
}

// Builds the archive of this thread's copies. True when the new archive (or
// its parts) is in place and no cancel is pending.
bool TCopyThread::buildThreadArchive() {
  TCopyRun& run = *FaRun;
  TArchiveJob job;
  job.aSettings = run.aSettings;
  job.sSourceDir = run.sSourceDir;
  job.sDestinationDir = run.sDestinationDir;
  job.sProfileName = run.sProfileName;
  for (size_t i = FiFirst; i < FiFirst + FiCount; ++i)
    if ((*run.pActions)[i].FaFileAction == paCopy) job.aFiles.push_back((*run.pActions)[i]);
  job.onLine = [](const std::string& sLine, TArchiveLineKind aKind, int iErrno) {
    switch (aKind) {
      case alError:  // counted below from the result
        errno = iErrno;
        addLogLine(errorTag() + " " + sLine, lkError, runLog());
        errno = 0;
        break;
      case alInformation: logInformationLine(sLine); break;
      case alAction: addLogLine(sLine, lkAction, runLog()); break;
    }
  };
  job.isCancelled = [] { return appState().bCancelPending.load() || appState().bCancelAll.load(); };
  job.isPaused = [] { return appState().bPaused.load(); };
  // The versions keep what the run deletes, the old archive of the same name
  // included, so they are made before the new archive takes its place.
  job.beforePlacing = [&run] {
    keepVersionsOfDeletions(run);
    return !cancelOrEnd();
  };
  const TArchiveResult r = gArchiveBuilder ? gArchiveBuilder(job) : buildArchive(job);
  TRunCounters& rc = appState().runCounters;
  TStatisticsCounters& stats = appState().statistics;
  rc.iProcessed.fetch_add(r.iArchived);
  rc.iItemsDone.fetch_add(r.iArchived);
  rc.iBytesProcessed.fetch_add(r.iBytesIn);
  rc.iErrors.fetch_add(r.iErrors);
  stats.add(scErrors, r.iErrors);
  stats.add(scArchived, r.iArchived);
  stats.add(scArchivedSize, r.iBytesIn);
  rc.dArchiveRatio = r.dRatio;
  {
    std::lock_guard<std::mutex> g(rc.aTextLock);
    rc.sArchivePath = r.sArchivePath;
  }
  if (!r.bOk && !r.bCancelled && r.iErrors == 0)
    logErrorLine(copyWorkerStrings().sArchiveNotCreated, r.sArchivePath.empty() ? run.sDestinationDir : r.sArchivePath, 0);
  if (r.bCancelRun) TRunProfileFunctions::cancelRun(false);
  run.sArchivePath = r.sArchivePath;
  run.slArchiveOwn = r.slParts;
  if (!r.sJoinScript.empty()) run.slArchiveOwn.push_back(r.sJoinScript);
  // The new archive must be on the disk before anything else goes.
  const bool built = r.bOk && !r.bCancelled && !cancelOrEnd() && flushFileSystem(run.sDestinationDir);
  if (!built && !cancelOrEnd() &&
      std::any_of(run.pActions->begin() + std::ptrdiff_t(FiFirst), run.pActions->begin() + std::ptrdiff_t(FiFirst + FiCount),
                  [](const TFileEntry_CopyProcess& a) { return a.FaFileAction == paDelete; }))
    logInformationLine(tx(copyWorkerStrings().sNothingDeletedWithoutArchive));
  return built;
}

// A move across file systems whose copy is complete: its source waits for
// the next flush of the destination. A full batch is flushed at once.
void TCopyThread::holdSource(const TFileEntry_CopyProcess& a) {
  TCopyRun& run = *FaRun;
  bool full;
  {
    std::lock_guard<std::mutex> g(run.aPendingLock);
    run.aPendingSources.push_back(size_t(&a - run.pActions->data()));
    run.iPendingBytes += a.FiFileSize;
    full = run.aPendingSources.size() >= kDurableBatchItems || run.iPendingBytes >= kDurableBatchBytes;
  }
  if (full) releaseHeldSources();
}

// One flush of the destination's file system makes every held copy durable;
// then their sources go. When the flush fails the sources stay: the move
// failed (the copy is there, the source too).
void TCopyThread::releaseHeldSources() {
  TCopyRun& run = *FaRun;
  std::vector<size_t> batch;
  {
    std::lock_guard<std::mutex> g(run.aPendingLock);
    batch.swap(run.aPendingSources);
    run.iPendingBytes = 0;
  }
  if (batch.empty()) return;
  const TCopyWorkerStrings& t = copyWorkerStrings();
  TStatisticsCounters& stats = appState().statistics;
  const bool durable = flushFileSystem(run.sDestinationDir);
  for (size_t i : batch) {
    const TFileEntry_CopyProcess& a = (*run.pActions)[i];
    const std::string source = withoutSlash(a.FsSourceDirItem);
    const TFileResult r = durable ? deleteFileInside(source, run.sSourceDir, dwPermanently) : TFileResult{false, EIO, {}};
    if (r || r.iErrno == ENOENT) {
      logDetailLine(t.sFileMoved, a.FsSourceDirItem, a.FsDestDirItem);
      stats.add(scMoved, 1);
      stats.add(scMovedSize, a.FiFileSize);
    } else {
      logErrorLine(t.sFileNotMoved, a.FsSourceDirItem, r.iErrno);
    }
  }
}

// A copy that replaces a file waits, complete, for the batch's flush.
void TCopyThread::deferCopy(const TFileEntry_CopyProcess& a, const TCopyItemResult& r) {
  TCopyRun& run = *FaRun;
  bool full;
  {
    std::lock_guard<std::mutex> g(run.aDeferredLock);
    run.aDeferred.push_back({size_t(&a - run.pActions->data()), r.aDeferred, r.sAttributeWarning});
    run.iDeferredBytes += a.FiFileSize;
    full = run.aDeferred.size() >= kDurableBatchItems || run.iDeferredBytes >= kDurableBatchBytes;
  }
  if (full) placeDeferredCopies();
}

// One flush per file system makes every waiting copy durable; then each is
// renamed over its target. When the flush fails the copies are removed and
// the old files stay: those copies failed.
void TCopyThread::placeDeferredCopies() {
  TCopyRun& run = *FaRun;
  std::vector<TCopyRun::TDeferred> batch;
  {
    std::lock_guard<std::mutex> g(run.aDeferredLock);
    batch.swap(run.aDeferred);
    run.iDeferredBytes = 0;
  }
  if (batch.empty()) return;
  std::vector<std::string> roots;
  std::vector<TDeferredCopy> copies;
  for (const TCopyRun::TDeferred& d : batch) {
    const std::string root = d.aCopy.sTargetRoot.empty() ? run.sDestinationDir : d.aCopy.sTargetRoot;
    if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    copies.push_back(d.aCopy);
  }
  bool durable = true;
  for (const std::string& root : roots) durable = flushFileSystem(root) && durable;
  const std::vector<int> placed = vorsa::placeDeferredCopies(copies, durable);
  const TCopyWorkerStrings& t = copyWorkerStrings();
  TStatisticsCounters& stats = appState().statistics;
  for (size_t i = 0; i < batch.size(); ++i) {
    const TFileEntry_CopyProcess& a = (*run.pActions)[batch[i].iAction];
    if (durable && placed[i] == 0) {
      logDetailLine(t.sFileCopied, a.FsSourceDirItem, a.FsDestDirItem);
      if (!batch[i].sAttributeWarning.empty())
        logInformationLine(substitute(tx(copyStrings().sAttributesIncomplete),
                                      {logHtml(a.FsDestDirItem), logHtml(batch[i].sAttributeWarning)}));
      stats.add(scCopied, 1);
      stats.add(scCopiedSize, a.FiFileSize);
    } else {
      // Counted as processed when its copy was complete.
      if (appState().bRunInProgress.load()) appState().runCounters.iProcessed.fetch_sub(1);
      logErrorLine(t.sFileNotCopied, a.FsSourceDirItem, durable ? placed[i] : EIO);
    }
  }
}

// A file copy or move with its lines and counts. A write-protected target
// is an error of the run; with "trytooverwriteprotectedfiles" the protection
// is then removed and the item tried once more, whose outcome counts only in
// the statistics (and as copied or moved on success).
void TCopyThread::copyOrMoveFile(const TFileEntry_CopyProcess& a, const TCopyItemOptions& co, const TText& aDone,
                                 const TText& aFailed, TStatisticsCounter aCount, TStatisticsCounter aSize) {
  const TCopyWorkerStrings& t = copyWorkerStrings();
  TStatisticsCounters& stats = appState().statistics;
  auto succeeded = [&](const TCopyItemResult& r) {
    if (r.bSkipped) return;  // FIFO, socket, device: the primitive wrote its line
    logDetailLine(aDone, a.FsSourceDirItem, a.FsDestDirItem);
    if (!r.sAttributeWarning.empty())
      logInformationLine(substitute(tx(copyStrings().sAttributesIncomplete),
                                    {logHtml(a.FsDestDirItem), logHtml(r.sAttributeWarning)}));
    stats.add(aCount, 1);
    stats.add(aSize, a.FiFileSize);
  };
  auto done = [&](const TCopyItemResult& r) {
    if (r.bRenamePending) {
      deferCopy(a, r);
    } else if (r.bSourcePending) {
      holdSource(a);
    } else {
      succeeded(r);
    }
  };
  const TCopyItemResult r = callCopyAction(a, co);
  if (r.bOk) {
    done(r);
    return;
  }
  if (r.bCancelled) return;
  logRefusal(r);
  logErrorLine(aFailed, a.FsSourceDirItem, r.iErrno);
  if (!r.bTargetWriteProtected || !FaRun->aSettings.bTryToOverwriteProtectedFiles || cancelOrEnd()) return;
  const std::string target = withoutSlash(a.FsDestDirItem);
  int err = 0;
  if (removeWriteProtection(target, &err)) {
    logAdvice(t.sWriteProtectionRemoved, target);
    stats.add(scWpr, 1);
  } else {
    logStatisticsErrorLine(t.sWriteProtectionNotRemoved, target, err);
  }
  const TCopyItemResult again = callCopyAction(a, co);
  if (again.bOk) {
    done(again);
  } else if (!again.bCancelled) {
    logRefusal(again);
    logStatisticsErrorLine(aFailed, a.FsSourceDirItem, again.iErrno);
  }
}

void TCopyThread::processAction(size_t iIndex) noexcept {
  TCopyRun& run = *FaRun;
  const TFileEntry_CopyProcess& a = (*run.pActions)[iIndex];
  const TCopyModes m = run.iCopyMode;
  const TActionGroup g = groupOf(m);
  const TCopyWorkerStrings& t = copyWorkerStrings();
  TStatisticsCounters& stats = appState().statistics;
  const bool isDelete = a.FaFileAction == paDelete;
  const bool isFolder = a.FaDataType == dtDirectory;
  try {
    if (!isDelete && !isArchiveMode(m)) appState().runCounters.iItemsDone.fetch_add(1);

    // Folder creation.
    const bool creates = g == agPlain ? (m == _SimpleCopy || m == _Synchronise)
                         : g == agExact ? (m == _ExactCopy || m == _Mirroring)
                                        : true;
    const std::string& root = targetRootOf(run, a.FsDestDirItem);
    if (isFolder && !isDelete && creates) {
      const std::string target = withoutSlash(normalizePath(a.FsDestDirItem));
      if (!isRealFolder(target)) {
        const TFolderBeneath f = openFolderBeneath(root, target, foCreate);
        if (f) {
          logDetailLine(t.sDirCreated, target);
          stats.add(scDirsCreated, 1);
        } else {
          if (f.iErrno == ELOOP) logInformationLine(substitute(tx(copyStrings().sLinkInTheWay), {logHtml(f.sFailed)}));
          logErrorLine(t.sDirNotCreated, target, f.iErrno);
        }
      }
    }

    TCopyItemOptions co;
    co.bCopyAttributes = run.aSettings.bCopyFileAttributes;
    // A write-protected target fails first (an error of the run); the worker
    // then removes the protection and tries once more.
    co.bTryOverwriteProtected = false;
    co.bSyncBeforeRename = false;  // the run flushes the file systems before it reports success
    co.sTargetRoot = root;
    const TDeleteWay way = run.bMoveFilesToBin ? dwToTrash : dwPermanently;

    if (isDelete) {
      const std::string path = withoutSlash(withoutLongPathPrefix(a.FsSourceDirItem));
      // The old archive of the same name was replaced by the new one.
      if (isArchiveMode(m) && (path == run.sArchivePath ||
                               std::find(run.slArchiveOwn.begin(), run.slArchiveOwn.end(), path) != run.slArchiveOwn.end()))
        return;
      if (run.aKeep[iIndex]) {
        logInformationLine(tx(t.sDeletionKept) + ": " + logHtml(path));
        return;
      }
      if (isFolder) {
        // A folder that still holds items the plan leaves alone is put off and
        // goes into the trash whole at the end, never removed with them.
        if (g != agPlain && !isDirectoryEmpty(path)) {
          run.slDeleteEmptyFolders.add(path);
          return;
        }
        const TFileResult r = deleteFolderInside(path, run.sDestinationDir, way);
        if (r) {
          countProcessed();
          logDetailLine(t.sDirDeleted, path);
          stats.add(scDirsDeleted, 1);
        } else {
          logErrorLine(t.sDirNotDeleted, path, r.iErrno);
        }
      } else {
        auto noteDeleted = [&] {
          countProcessed();
          logDetailLine(t.sFileDeleted, path);
          stats.add(scDeleted, 1);
          stats.add(scDeletedSize, a.FiFileSize);
        };
        const TFileResult r = deleteFileInside(path, run.sDestinationDir, way);
        if (r) {
          noteDeleted();
        } else {
          logErrorLine(t.sFileNotDeleted, path, r.iErrno);
          if (run.aSettings.bTryToOverwriteProtectedFiles && !cancelOrEnd()) {
            int err = 0;
            if (removeWriteProtectionForDelete(path, err)) {
              logAdvice(t.sWriteProtectionRemoved, path);
              stats.add(scWpr, 1);
            } else {
              logStatisticsErrorLine(t.sWriteProtectionNotRemoved, path, err);
            }
            const TFileResult again = deleteFileInside(path, run.sDestinationDir, dwToTrash);
            if (again) {
              noteDeleted();
            } else {
              logStatisticsErrorLine(t.sFileNotDeleted, path, again.iErrno);
            }
          }
        }
      }
      return;
    }

    if (a.FaFileAction == paCopy) {
      const bool copies = g == agPlain ? (m == _SimpleCopy || m == _Synchronise)
                          : g == agExact ? (m == _ExactCopy || m == _Mirroring)
                                         : false;
      if (!copies) return;
      co.aKind = paCopy;
      co.bDeferReplacement = true;  // made durable in batches, see placeDeferredCopies
      if (isFolder) {
        if (pathExists(withoutSlash(normalizePath(a.FsDestDirItem)))) return;
        const TCopyItemResult r = callCopyAction(a, co);
        if (r.bOk) {
          logDetailLine(t.sDirCopied, a.FsSourceDirItem);
          stats.add(scDirsCopied, 1);
        } else if (!r.bCancelled) {
          logRefusal(r);
          logErrorLine(t.sDirNotCopied, a.FsSourceDirItem, r.iErrno);
        }
        return;
      }
      copyOrMoveFile(a, co, t.sFileCopied, t.sFileNotCopied, scCopied, scCopiedSize);
      return;
    }

    // paMove: files only; folders were created above and their sources go at the end.
    if (g != agMove || isFolder) return;
    co.bMove = true;
    co.aKind = paMove;
    co.bKeepCopiedSource = true;  // its source goes after the batch's flush
    copyOrMoveFile(a, co, t.sFileMoved, t.sFileNotMoved, scMoved, scMovedSize);
  } catch (const std::exception& e) {
    const char* section = g == agPlain ? "###1" : g == agExact ? "###2" : "###3";
    logSectionError(std::string(e.what()) + ": " + a.FsSourceDirItem, section, "threadCopyProcess");
  } catch (...) {
    const char* section = g == agPlain ? "###1" : g == agExact ? "###2" : "###3";
    logSectionError("unknown exception: " + a.FsSourceDirItem, section, "threadCopyProcess");
  }
}

void TCopyThread::endOfRunWork() {
  TCopyRun& run = *FaRun;
  const TCopyModes m = run.iCopyMode;
  const TCopyWorkerStrings& t = copyWorkerStrings();
  const TActionList& actions = *run.pActions;
  const std::string src = withoutSlash(run.sSourceDir);
  const std::string dst = withoutSlash(run.sDestinationDir);

  // Move modes: the emptied source folders go, never anything with content.
  if (m == _Move || m == _ExactMove) {
    // Again until nothing goes: a folder that held only emptied folders is emptied too.
    for (bool removed = true; removed;) {
      removed = false;
      for (const std::string& f : listEmptyFolders(src, run.sBackupDir)) {
        if (cancelOrEnd()) return;
        int err = 0;
        if (isSafelyInside(f, src, false, err) && ::rmdir(f.c_str()) == 0) removed = true;
      }
    }
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
      if (it->FaFileAction != paMove || it->FaDataType != dtDirectory) continue;
      const std::string f = withoutSlash(it->FsSourceDirItem);
      int err = 0;
      if (f != src && isSafelyInside(f, src, false, err) && isRealFolder(f) && isDirectoryEmpty(f)) ::rmdir(f.c_str());
    }
    if (isRealFolder(src) && isDirectoryEmpty(src)) ::rmdir(src.c_str());
  }

  // Folders whose deletion was put off go into the trash with what the plan left in them.
  if (m == _ExactCopy || m == _ExactCompress || m == _Mirroring || m == _ExactMove) {
    for (const std::string& f : run.slDeleteEmptyFolders.lines()) {
      if (cancelOrEnd()) return;
      if (!isRealFolder(f)) continue;
      // Emptied meanwhile (its content was another thread's share): the run's own way.
      const TDeleteWay way = isDirectoryEmpty(f) && !run.bMoveFilesToBin ? dwPermanently : dwToTrash;
      const TFileResult r = deleteFolderInside(f, dst, way);
      if (r) {
        countProcessed();
        logDetailLine(t.sDirDeleted, f);
        appState().statistics.add(scDirsDeleted, 1);
      } else {
        logErrorLine(t.sDirNotDeleted, f, r.iErrno);
      }
    }
  }

  auto removeEmpty = [&](const std::string& sRoot) {
    for (const std::string& f : listEmptyFolders(sRoot, run.sBackupDir)) {
      if (cancelOrEnd()) return;
      const TFileResult r = deleteFolderInside(f, sRoot, dwToTrash);
      if (r) {
        countProcessed();
        logDetailLine(t.sDirDeleted, f);
        appState().statistics.add(scDirsDeleted, 1);
      } else {
        logErrorLine(t.sDirNotDeleted, f, r.iErrno);
      }
    }
  };
  if (run.aData.bDeleteEmptyFoldersFromSource && isRealFolder(src)) removeEmpty(src);
  if (run.aData.bDeleteEmptyFoldersFromDest && isRealFolder(dst)) removeEmpty(dst);

  // Folder times last: writing into a folder changes its times. Deepest first.
  if (!isArchiveMode(m) && run.aSettings.bCopyFileAttributes) {
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
      if (cancelOrEnd()) return;
      if (it->FaFileAction == paDelete || it->FaDataType != dtDirectory) continue;
      if (isRealFolder(withoutSlash(it->FsDestDirItem))) applyFolderAttributes(*it, targetRootOf(run, it->FsDestDirItem));
    }
    if (run.bHaveSourceTimes && isRealFolder(dst))
      setFileTimes(dst, run.aSourceRoot.iAccessTime, run.aSourceRoot.iModifyTime);
  }
}

// ---- The run's copying ------------------------------------------------------

int executePlannedActions(TRunContext& ctx) {
  TAppState& app = appState();
  TRunCounters& rc = app.runCounters;
  const TCopyWorkerStrings& t = copyWorkerStrings();
  // The main thread never waits in isCancelPending: a pause must not freeze it.
  const bool cancelled = app.bCancelPending.load() || app.bCancelAll.load();
  if (ctx.aActions.empty() || cancelled || ctx.aSourceDir.empty() || ctx.aDestinationDir.empty() ||
      ctx.aDestinationDir == "/")
    return rc.iProcessed.load();

  TEngineOptions opt = engineOptions();
  if (ctx.iCopyThreads > 0) {  // the command line's "-multithreading" for this run
    opt.bUseMultithreading = ctx.iCopyThreads > 1;
    opt.iMaxThreads = ctx.iCopyThreads;
  }
  auto run = std::make_shared<TCopyRun>();
  run->sProfileName = ctx.sProfileName;
  run->sSourceDir = withSlash(ctx.aSourceDir);
  run->sDestinationDir = withSlash(ctx.aDestinationDir);
  run->sSourceRoot = withoutSlash(run->sSourceDir);
  run->sDestinationRoot = withoutSlash(run->sDestinationDir);
  run->iCopyMode = ctx.iCopyMode;
  run->bIncludeSubFolders = ctx.bIncludeSubFolders;
  run->bProcessAllData = ctx.aData.bProcessAllData;
  run->aSettings = ctx.aSettings;
  run->aData = ctx.aData;
  run->bMoveFilesToBin = opt.bMoveFilesToBin;
  run->iCopyPriority = opt.iCopyPriority;
  run->bAdvanced = opt.bUseMultithreadingAdvanced && !isArchiveMode(ctx.iCopyMode);
  run->pActions = &ctx.aActions;
  run->aKeep.assign(ctx.aActions.size(), 0);
  run->bKeepsVersions = runKeepsVersions(ctx.iCopyMode, ctx.aSettings.iBackups, ctx.aSettings.sBackupDir);
  // Nothing inside the backup folder is touched, whatever the number of versions.
  if (!trim(ctx.aSettings.sBackupDir).empty())
    run->sBackupDir = withoutSlash(normalizePath(expandPathVariables(trim(ctx.aSettings.sBackupDir))));

  // An archive run's placeholder file, named in "archivetmpfile" so that a
  // start after an unclean end removes it; this run removes it at its end.
  const bool placeholder = isArchiveMode(ctx.iCopyMode) &&
                           std::any_of(ctx.aActions.begin(), ctx.aActions.end(),
                                       [](const TFileEntry_CopyProcess& a) { return a.FaFileAction == paCopy; });
  if (placeholder) createArchiveTempFile("." + archiveExtension(ctx.aSettings.sArchiveType));
  struct TPlaceholderGuard {
    bool bActive;
    ~TPlaceholderGuard() {
      if (bActive) cleanUpArchiveTempFile();
    }
  } placeholderGuard{placeholder};

  const int threads = copyThreadCount(opt.bUseMultithreading, opt.iMaxThreads, opt.iMinCopyVolume,
                                      ctx.aResult.iBytesToProcess, ctx.iCopyMode, ctx.aActions.size());

  // Both folders exist from here on (the source may be gone in move modes from an earlier run).
  int err = 0;
  makeFolders(run->sSourceDir, err);
  makeFolders(run->sDestinationDir, err);
  run->bHaveSourceTimes = readFileMetadata(withoutSlash(run->sSourceDir), run->aSourceRoot) == 0;
  rc.iRunStart = rc.iRunStart.load() > 0 ? rc.iRunStart.load() : localUnixNow();

  // Every item the run deletes is in the version folder before any thread
  // deletes anything. The archive modes do this after the archive is built:
  // they delete nothing unless it is.
  if (!isArchiveMode(ctx.iCopyMode)) {
    std::atomic<bool> done{false};
    std::jthread pass([&] {
      keepVersionsOfDeletions(*run);
      done = true;
    });
    while (!pumpUntil([&] { return done.load(); }, -1, 1)) {
      // The application is ending: the pass stops at its next item.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  const std::vector<TActionSlice> slices = sliceActionList(ctx.aActions.size(), threads);
  const bool multi = slices.size() > 1;
  if (multi && !isArchiveMode(ctx.iCopyMode)) logInformationLine(tx(t.sUseMultithreading));
  const int processors = int(std::max(1u, std::thread::hardware_concurrency()));
  // Declared before the workers, so it ends after they are joined.
  std::optional<TWriteBehind> writeBehind;
  if (!ctx.aActions.empty())
    writeBehind.emplace(withoutSlash(run->sDestinationDir), app.runCounters.iBytesProcessed, kWriteBehindBytes);
  std::vector<std::unique_ptr<TCopyThread>> workers;
  int started = 0;
  for (const TActionSlice& s : slices) {
    ++started;
    const int processor = multi && processors > 1 ? (started - 1) % processors + 1 : 0;
    logInformationLine(substitute(tx(t.sThreadStarted), {std::to_string(started), std::to_string(s.iCount)}));
    writeSystemLog("Copy thread " + std::to_string(started) + " with priority \"" + priorityName(opt.iCopyPriority) +
                   "\" started");
    workers.push_back(std::make_unique<TCopyThread>(run, s, processor));
    workers.back()->start();
  }
  auto allFinished = [&] {
    return std::all_of(workers.begin(), workers.end(), [](const auto& w) { return w->finished(); });
  };
  // Asked every millisecond (the events are pumped meanwhile in any case):
  // a coarser step would add up to a step's wait to both ends of the copy.
  while (!pumpUntil(allFinished, -1, 1)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  workers.clear();  // joins
  writeBehind.reset();

  // The run's end: reported once, whatever the number of threads.
  endPause();
  const bool wasCancelled = app.bCancelPending.load() || app.bCancelAll.load();
  if (wasCancelled) {
    countError();
    errno = 0;
    addLogLine(errorTag() + " " + tx(t.sOperationCancelled), lkError, runLog());
  }
  flushFileSystem(run->sDestinationDir);
  if (changesSource(ctx.iCopyMode) && isRealFolder(withoutSlash(run->sSourceDir))) flushFileSystem(run->sSourceDir);


  const int errors = rc.iErrors.load();
  if (errors > 0 && opt.bShowBalloonHints && !app.bSilentMode.load() && !app.bTerminating.load() &&
      !app.bClosing.load() && (!wasCancelled || errors > 1))
    uiObserver().showBalloon(tx(t.sErrorTitle), tx(t.sErrorsOccurred) + "\r\n" + tx(t.sSeeLog), biError, 20);
  return rc.iProcessed.load();
}

}  // namespace vorsa
