// Folders below a root, opened without following links: what a run writes
// into its destination never lands where a link in that tree points.
#pragma once

#include <string>
#include <sys/types.h>

#include "platform/uFd.h"

namespace vorsa {

enum TFolderOpen { foExisting, foCreate };

struct TFolderBeneath {
  TFd aFd;              // the open folder; invalid on failure
  int iErrno = 0;       // ELOOP: a link where a folder is expected; ENOTDIR: another entry; EXDEV: not below the root
  std::string sFailed;  // the path at which it failed (the link, the entry in the way, the folder not created)
  bool bCreated = false;  // foCreate: the folder itself did not exist before
  explicit operator bool() const { return static_cast<bool>(aFd); }
};

// Opens sPath, which must be sRoot or lie below it. The root and the path up
// to it are the user's choice and resolved as usual; every folder below the
// root must be a real folder, never a link. With foCreate missing folders
// are created (mode iMode less the umask), the root with its parents too. Uses openat2 (RESOLVE_BENEATH |
// RESOLVE_NO_SYMLINKS) where the kernel has it, else one openat with
// O_NOFOLLOW per folder.
TFolderBeneath openFolderBeneath(const std::string& sRoot, const std::string& sPath, TFolderOpen aHow,
                                 mode_t iMode = 0777);

// Test seam: pretend the kernel has no openat2, so the per-folder walk is used.
void setNoOpenat2ForTest(bool bNoOpenat2);

}  // namespace vorsa
