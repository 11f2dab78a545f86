/*
 * Keeps copies of items that a run is about to delete, in numbered folders below a backup folder.
 * backupVersionFolder picks the folder, rotating the old ones when every number is taken, and its
 * result has the form that runBackupPass expects as sVersionFolder. The pass then rebuilds each
 * deletion's path below that folder and returns flags by which the caller holds back deletions
 * without a backup. It must therefore finish before anything is deleted. Counts go to the
 * statistics in appState().
 */
#include "copy/uBackupVersions.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "copy/threadCopyProcess.h"
#include "copy/uCopyWorkerTexts.h"
#include "logging/_functions_run_log.h"
#include "platform/_functions_files.h"
#include "platform/uDirFd.h"
#include "platform/uTrash.h"
#include "run/_functions_paths.h"

namespace vorsa {

namespace {




// Plain concatenation, so sBase must already end in a slash: "/b/" and 2 give "/b/2. Backup".
std::string versionName(const std::string& sBase, int i) { return sBase + std::to_string(i) + ". Backup"; }

// mkdir -p below an existing base; the created folders get the usual modes.
bool makeFolders(const std::string& sPath, int& iErr) {
  const TFileResult r = ensureDirectory(withoutSlash(sPath), 0777);
  iErr = r.iErrno;
  if (!r) return false;
  // The result must pass the same test that backupVersionFolder searches with, or the next run
  // would take this number for free again.
  if (!isRealFolder(withoutSlash(sPath))) {
    iErr = ENOTDIR;
    return false;
  }
  return true;
}

}  // namespace

std::string backupVersionFolder(const std::string& sBaseIn, int iVersions, bool bCreate, int* piErrno) {
  int iIgnored = 0;
  int& iErr = piErrno ? *piErrno : iIgnored;
  iErr = 0;
  // These cases return an empty string with error 0, so callers must test the string and not the
  // error code.
  if (iVersions < 1 || trim(sBaseIn).empty()) return {};
  iVersions = std::min(iVersions, MaxBackups);
  const std::string base = withSlash(sBaseIn);
  // The lowest free number wins, even below a used one: with 1 and 3 present and three versions
  // allowed, the result is 2.
  std::string result;
  for (int i = 1; i <= iVersions && result.empty(); ++i)
    if (!isRealFolder(versionName(base, i))) result = versionName(base, i);
  if (result.empty()) {
    // All in use: the oldest goes for good, the others move one down.
    if (const TFileResult r = removeTree(versionName(base, 1)); !r) {
      iErr = r.iErrno;
      return {};
    }
    // Ascending order matters, as each rename needs the name freed by the step before: with three
    // versions, 1 is removed, then 2 becomes 1 and 3 becomes 2, which leaves 3 free. Folders
    // numbered above iVersions are not touched.
    for (int j = 2; j <= iVersions; ++j) {
      // A failed rename would make the next run write into an older version.
      if (std::rename(versionName(base, j).c_str(), versionName(base, j - 1).c_str()) != 0) {
        iErr = errno;
        return {};
      }
    }
    result = versionName(base, iVersions);
  }
  // bCreate governs only this step; a rotation has already happened by now, even when just the
  // name is wanted.
  if (bCreate && !makeFolders(result, iErr)) return {};
  return result + "/";
}

bool runKeepsVersions(TCopyModes aMode, int iBackups, const std::string& sBackupDir) {
  const bool mode = aMode == _ExactCopy || aMode == _ExactMove || aMode == _ExactCompress || aMode == _Synchronise ||
                    aMode == _Mirroring;
  // The same limits as the early return of backupVersionFolder, so a run accepted here is not
  // turned away there.
  return mode && iBackups >= 1 && !trim(sBackupDir).empty();
}

std::vector<char> runBackupPass(const TActionList& actions, const TBackupPassOptions& o) {
  const TCopyWorkerStrings& t = copyWorkerStrings();
  TStatisticsCounters& stats = appState().statistics;
  // One flag per action at the same index; 0 remains for actions other than deletions and for
  // items backed up successfully.
  std::vector<char> keep(actions.size(), 0);
  const std::string version = withSlash(o.sVersionFolder);
  const std::string dest = withSlash(o.sDestinationDir);
  // Below the backup folder itself no link is followed: the version folders
  // and what they hold are ours.
  const std::string root = parentPath(withoutSlash(version));
  auto makeFoldersBelowRoot = [&](const std::string& sPath, int& iErr) {
    const TFolderBeneath f = openFolderBeneath(root, withoutSlash(sPath), foCreate);
    iErr = f.iErrno;
    return static_cast<bool>(f);
  };
  bool cancelled = false;

  for (size_t i = 0; i < actions.size(); ++i) {
    const TFileEntry_CopyProcess& a = actions[i];
    if (a.FaFileAction != paDelete) continue;
    // Once set, the cancel stays set and the callback is not asked again, so every later deletion
    // is kept.
    if (!cancelled && o.aIsCancelled && o.aIsCancelled()) cancelled = true;
    if (cancelled) {
      // Never reached: its deletion must not go ahead either.
      keep[i] = 1;
      continue;
    }
    const bool folder = a.FaDataType == dtDirectory;
    const std::string path = withoutSlash(withoutLongPathPrefix(a.FsSourceDirItem));
    try {
      // Only items below the destination can be placed in the version folder.
      if (!startsWith(path, dest) || path.size() <= dest.size()) {
        logErrorLine(folder ? t.sDirNotBackedUp : t.sFileNotBackedUp, path, EINVAL);
        keep[i] = 1;
        continue;
      }
      // Keeps the path relative to the destination: with "/d/" and "/b/2. Backup/", the item
      // "/d/a/x.txt" goes to "/b/2. Backup/a/x.txt".
      const std::string target = version + path.substr(dest.size());
      int err = 0;
      if (folder) {
        if (!makeFoldersBelowRoot(target, err)) {
          logErrorLine(t.sDirNotBackedUp, path, err);
          keep[i] = 1;
          continue;
        }
        if (o.bCopyAttributes) {
          // A changed copy of the action: the folder to be deleted becomes the source, while mode
          // and times recorded in the list stay and take precedence. Attributes that cannot be set
          // do not hold the deletion back.
          TFileEntry_CopyProcess times = a;
          times.FsSourceDirItem = path + "/";
          times.FsDestDirItem = target;
          applyFolderAttributes(times, root);
        }
      } else {
        if (!makeFoldersBelowRoot(parentPath(target), err)) {
          logErrorLine(t.sFileNotBackedUp, path, err);
          keep[i] = 1;
          continue;
        }
        TCopyItemOptions co;
        co.bMove = false;
        co.bCopyAttributes = o.bCopyAttributes;
        co.bLargeFilePath = false;
        // As a backup copy, a target in use does not stop it, and it is left out of the run's
        // processed count.
        co.bBackupCopy = true;
        co.bSyncBeforeRename = false;  // the run flushes the file system before it reports success
        co.sTargetRoot = root;
        const TCopyItemResult r = o.aCopyFile ? o.aCopyFile(path, target, co) : callCopyFile(path, target, co);
        // A skipped item reports bOk, for example a FIFO, yet nothing was copied, so it has to
        // count as not backed up.
        if (!r.bOk || r.bSkipped) {
          if (r.bCancelled) {
            cancelled = true;
          } else {
            logErrorLine(t.sFileNotBackedUp, path, r.iErrno);
          }
          keep[i] = 1;
          continue;
        }
      }
      logDetailLine(folder ? t.sDirBackedUp : t.sFileBackedUp, path);
      stats.add(scFilesBackuped, 1);
      stats.add(scBackupedSize, a.FiFileSize);
    } catch (const std::exception& e) {
      // An exception costs only this item its deletion; the loop goes on with the next.
      logSectionError(std::string(e.what()) + ": " + path, "###0", "uBackupVersions");
      keep[i] = 1;
    }
  }
  return keep;
}

}  // namespace vorsa
