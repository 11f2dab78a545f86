// Version folders of the items a run deletes: "1. Backup" ... "N. Backup"
// below the profile's backup folder, the oldest dropped when all are in use.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "copy/uFastFileCopy.h"
#include "profiles/_shared_variables.h"
#include "run/uRunTypes.h"

namespace vorsa {

// The first of base + "1. Backup" ... base + N + ". Backup" that does not
// exist; when all exist, "1. Backup" is removed for good, the others renamed
// one down and base + N + ". Backup" is the result. Empty when the oldest
// cannot be removed or a rename fails (no folder is then safe to use). The
// result ends in "/"; it is created with its parents when bCreate is set.
// *piErrno gets the failure's own error code (0 when none).
std::string backupVersionFolder(const std::string& sBase, int iVersions, bool bCreate, int* piErrno = nullptr);

// Whether the run keeps versions: the modes that delete or overwrite in the
// destination (exact copy, exact move, exact compress, synchronise, mirror),
// at least one version and a backup folder that is not blank.
bool runKeepsVersions(TCopyModes aMode, int iBackups, const std::string& sBackupDir);

// What the backup pass needs. The copy function is the copy primitive's
// copyFileChecked unless a test puts another in.
struct TBackupPassOptions {
  std::string sVersionFolder;   // ending in "/"
  std::string sDestinationDir;  // ending in "/": relative paths are taken below it
  bool bCopyAttributes = true;
  std::function<TCopyItemResult(const std::string&, const std::string&, const TCopyItemOptions&)> aCopyFile;
  std::function<bool()> aIsCancelled;
};

// Copies every deletion of the list into the version folder, in list order,
// until a cancel. Logs and counts each item (run log lines, errors,
// "filesbackuped", "backupedsize"). The result holds one flag per action:
// true where a deletion must not go ahead because its backup failed or the
// pass was cancelled before reaching it.
std::vector<char> runBackupPass(const TActionList& actions, const TBackupPassOptions& options);

}  // namespace vorsa
