// Deleting for good or into the freedesktop.org trash. Both work on the entry
// itself: a symbolic link is removed or trashed as a link, never followed.
#pragma once

#include <string>

#include "platform/_functions_files.h"

namespace vorsa {

// Moves a file, link or whole folder into the trash of its own file system:
// the home trash ($XDG_DATA_HOME/Trash, created when missing) when it lies on
// the same device, else "$topdir/.Trash/$uid" (a sticky, real folder) or
// "$topdir/.Trash-$uid" of its mount. Nothing is ever copied across devices:
// without a trash on the item's file system the call fails with EXDEV and the
// item stays. Names are bytes; the info file carries the path percent-encoded.
TFileResult moveToTrash(const std::string& sPath);

// The home trash folder ($XDG_DATA_HOME/Trash or ~/.local/share/Trash).
std::string homeTrashFolder();

// Removes a file, a link, or a folder with everything below it. Walks with
// directory descriptors and O_NOFOLLOW, so a link inside the tree (or one
// swapped in meanwhile) is removed as a link and nothing outside is touched.
TFileResult removeTree(const std::string& sPath);

}  // namespace vorsa
