/*
 * Measures the size of a profile's source folder in a background thread and shows the outcome in a
 * row of the window. folderSizeRow decides whether a stored size will do; if not, startFolderSize
 * launches the thread, which walks the tree, posts its texts to the main thread and stores the
 * result. One slot holds the thread, and a generation number ties each posted text to the
 * measurement it came from. Starting, stopping and querying belong on the main thread.
 */
#include "schedule/threadFolderSize.h"

#include <QCoreApplication>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "logging/_functions_log.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "schedule/uScheduleTexts.h"
#include "text/_functions_format.h"

namespace vorsa {

namespace {

struct TDirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using TDirOwner = std::unique_ptr<DIR, TDirCloser>;

// Takes ownership of iDirFd.
void walkFolder(int iDirFd, TFolderSizeResult& r, const std::atomic<bool>& bStop) {
  // On success the stream owns the descriptor and closedir closes it; on failure it is still ours
  // and has to be closed by hand.
  TDirOwner dir(::fdopendir(iDirFd));
  if (!dir) {
    ::close(iDirFd);
    return;
  }
  const int fd = ::dirfd(dir.get());
  while (true) {
    if (bStop) {
      r.bStopped = true;
      return;
    }
    errno = 0;
    const dirent* e = ::readdir(dir.get());
    if (!e) return;  // the end, or an error that ends this folder
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    // Links are not followed, so a link to a folder counts as a file and cannot lead the walk into
    // a loop. An entry that cannot be examined is left out of the counts.
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      ++r.iDirectoryCount;
      // Opened relative to the parent's descriptor, and O_NOFOLLOW refuses a folder that was
      // replaced by a link since fstatat. The folder is already counted, even if it cannot be
      // opened.
      const int sub = ::openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // Each level keeps its directory open during the recursion, so the depth of the tree sets
      // how many descriptors are in use.
      if (sub >= 0) walkFolder(sub, r, bStop);
      if (r.bStopped) return;
    } else {
      ++r.iFileCount;
      // Links, sockets and devices count as files but add no bytes.
      if (S_ISREG(st.st_mode)) r.iFolderSize += st.st_size;
    }
  }
}

std::mutex gSlotLock;  // guards the generation against the threads' posts
uint64_t gGeneration = 0;
std::unique_ptr<TFolderSize> gSlot;  // main thread only

bool isCurrent(uint64_t iGeneration) {
  std::lock_guard<std::mutex> g(gSlotLock);
  return iGeneration == gGeneration;
}

}  // namespace

TFolderSizeResult measureFolderSize(const std::string& sRoot, const std::atomic<bool>& bStop) {
  TFolderSizeResult r;
  if (sRoot.empty()) return r;
  // No O_NOFOLLOW here: the root itself may be a link to a folder. If it cannot be opened, bExists
  // stays false.
  const int fd = ::open(sRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return r;
  r.bExists = true;
  walkFolder(fd, r, bStop);
  return r;
}

// Opens its own store rather than sharing one, and returns false if the profile is gone, its
// source folder has changed or saving fails.
bool storeFolderSize(const std::string& sProfileName, const std::string& sRootFolder, int64_t iSize, int64_t iNow) {
  TProfileStore store = openStore();
  TIniFile& ini = store.ini();
  const std::string section = storedProfileName(store, sProfileName);
  if (section.empty()) return false;
  // The user may have pointed the profile elsewhere while we measured.
  if (trim(ini.readString(section, "sourcedir")) != sRootFolder) return false;
  ini.writeInteger(section, "sourcedirlastcalculated", iNow);
  ini.writeString(section, "sourcedirsize", std::to_string(iSize));
  if (auto r = store.save(); !r) {
    writeSystemLog("Could not save the folder size of profile \"" + sProfileName + "\": " + r.sError);
    return false;
  }
  return true;
}

std::string folderSizeResultText(const TFolderSizeResult& aResult) {
  return formatSize(aResult.iFolderSize, 2, false) + " (" +
         substitute(tx(scheduleTexts().sFilesAndFolders),
                    {formatCount(aResult.iFileCount), formatCount(aResult.iDirectoryCount)}) +
         ")";
}

std::string folderSizeStoredText(int64_t iSize, int64_t iLastCalculated) {
  return formatSize(iSize, 2, false) + " (" + tx(scheduleTexts().sLastCalculated) + " " +
         formatDateTime(iLastCalculated) + ")";
}

TFolderSizeFlags& folderSizeFlags() {
  static TFolderSizeFlags flags;
  return flags;
}

TFolderSizeRow folderSizeRow(const TProfileSettings& aSettings, int64_t iNow, bool bMayMeasure) {
  TFolderSizeRow row;
  row.sRootFolder = trim(aSettings.sSourceDir);
  if (row.sRootFolder.empty() || !directoryExists(row.sRootFolder)) {
    row.sText = formatSize(0, 2, false);
    return row;
  }
  const std::string stored = folderSizeStoredText(aSettings.iSourceDirSize, aSettings.aSourceDirLastCalculated);
  // A stored size of 0 is measured again regardless of age; otherwise the age must exceed 600
  // seconds. Calculated at 1000, it is still shown at 1600 and measured anew at 1601.
  if (bMayMeasure && (aSettings.iSourceDirSize == 0 || iNow - aSettings.aSourceDirLastCalculated > 600)) {
    row.aAction = fsMeasure;
    row.sText = row.sRootFolder;
    row.sDefaultText = stored;
    return row;
  }
  row.aAction = fsShowStored;
  row.sText = stored;
  return row;
}

TFolderSize::TFolderSize(const std::string& sProfileName, const std::string& sRootFolder,
                         const std::string& sDefaultText, TFolderSizeRowSink aSink, uint64_t iGeneration)
    : FsProfileName(sProfileName),
      FsRootFolder(sRootFolder),
      FsDefaultText(sDefaultText),
      FaSink(std::move(aSink)),
      FiGeneration(iGeneration) {}

void TFolderSize::showInRow(const std::string& sText) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!FaSink || !app) return;
  // Posted, never waited for: the main thread may be waiting for this thread.
  QMetaObject::invokeMethod(
      app,
      [sink = FaSink, sText, iGeneration = FiGeneration] {
        // Checked on delivery, in the main thread, where the generation is also raised, so a text
        // queued before a stop is dropped. The lambda holds copies and does not touch the thread
        // object, which may be gone by then.
        if (isCurrent(iGeneration)) sink(sText);
      },
      Qt::QueuedConnection);
}

void TFolderSize::run() {
  showInRow(tx(scheduleTexts().sCalculating));
  FaResult = measureFolderSize(FsRootFolder, FbStopGetFolderSize);
  const bool bTerminating = appState().bTerminating;
  if (FaResult.bStopped || bTerminating) {
    // Puts the earlier text back in place of the "calculating" one. After stopFolderSize it is
    // dropped, because the generation has already moved on.
    if (!bTerminating) showInRow(FsDefaultText);
  } else {
    showInRow(folderSizeResultText(FaResult));
    // A folder with fewer than two entries is shown, never stored.
    if (FaResult.bExists && FaResult.entries() >= 2)
      storeFolderSize(FsProfileName, FsRootFolder, FaResult.iFolderSize, localUnixNow());
  }
  folderSizeFlags().bFree = true;
}

bool startFolderSize(const std::string& sProfileName, const std::string& sRootFolder, const std::string& sDefaultText,
                     TFolderSizeRowSink aSink) {
  if (isFolderSizeRunning()) return false;
  stopFolderSize();  // frees an ended thread
  uint64_t iGeneration = 0;
  {
    std::lock_guard<std::mutex> g(gSlotLock);
    iGeneration = ++gGeneration;
  }
  // Has to follow stopFolderSize and precede start: the old thread sets the flag to true as it
  // ends, and so will the new one.
  folderSizeFlags().bFree = false;
  gSlot = std::make_unique<TFolderSize>(sProfileName, sRootFolder, sDefaultText, std::move(aSink), iGeneration);
  gSlot->start(QThread::LowPriority);
  return true;
}

void stopFolderSize() {
  if (!gSlot) return;
  {
    std::lock_guard<std::mutex> g(gSlotLock);
    // Raised before the thread is told to stop, so that its closing text is already out of date.
    ++gGeneration;  // texts still on their way are dropped
  }
  gSlot->stopCalc();
  gSlot->wait();  // the thread never waits for the main thread
  // Only after wait: a QThread must not be destroyed while it is still running.
  gSlot.reset();
}

bool isFolderSizeRunning() { return gSlot && !gSlot->isFinished(); }

}  // namespace vorsa
