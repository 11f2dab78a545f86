// Copying one planned item: a file under a temporary name in its target
// folder, renamed into place when complete; folders and symlinks as such.
#pragma once

#include <string>

#include "run/uRunTypes.h"

namespace vorsa {

struct TCopyItemOptions {
  bool bMove = false;             // delete the source after the target is complete
  bool bCopyAttributes = true;    // permission bits, times (owner and group as root)
  bool bLargeFilePath = true;     // progress per block for files from 10 MiB
  TProcessFileAction aKind = paCopy;
  bool bBackupCopy = false;       // a copy into the version folder
};

struct TCopyItemResult {
  bool bOk = false;
  int iErrno = 0;
  std::string sError;  // what failed, where and why
  explicit operator bool() const { return bOk; }
};

// Carries out one copy or move action. Never leaves a partial file under the
// final name; a failed move never deletes its source.
TCopyItemResult copyActionItem(const TFileEntry_CopyProcess& action, const TCopyItemOptions& options);
// One file (or symlink) from sFrom to sTo with the same guarantees.
TCopyItemResult copyFileChecked(const std::string& sFrom, const std::string& sTo, const TCopyItemOptions& options);
// Another process holds the file open for writing (a write lease cannot be taken).
bool isFileInUse(const std::string& sPath);

}  // namespace vorsa
