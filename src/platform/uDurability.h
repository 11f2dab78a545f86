// Durability of what a run wrote: before a source or a destination item goes
// for good, its copy must be on the disk, not only in the page cache.
#pragma once

#include <functional>
#include <string>

#include "platform/_functions_files.h"

namespace vorsa {

// Writes out everything cached for the file system that holds sPath
// (syncfs): one call makes a whole batch of copies durable.
TFileResult flushFileSystemOf(const std::string& sPath);

// Test seam: called with the path before each flush (empty: none).
void setFlushObserverForTest(std::function<void(const std::string& sPath)> observer);

}  // namespace vorsa
