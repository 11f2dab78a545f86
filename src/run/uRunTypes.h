// Records shared by listing, comparison, planning and the copy worker.
// Paths are bytes; relative names use "/" and carry no leading "/".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "profiles/_shared_variables.h"  // TCopyModes

namespace vorsa {

// Attribute bits as the rest of the program knows them (Linux meaning in brackets).
enum TFileAttr : uint32_t {
  faReadOnly = 0x01,   // owner write bit clear
  faHidden = 0x02,     // name begins with "."
  faSystem = 0x04,     // never set on Linux
  faDirectory = 0x10,
  faArchive = 0x20,    // never set on Linux
  faSymLink = 0x400,   // a symbolic link, listed and copied as a link
};

inline bool isArchiveMode(int mode) { return mode == _Compress || mode == _ExactCompress; }
inline bool changesSource(int mode) { return mode == _Move || mode == _ExactMove || mode == _Synchronise; }

// One listed item. Times are nanoseconds since 1970-01-01 UTC (statx).
struct TFileListEntry_Compare {
  std::string sFileName;      // relative to the listed root, folders without trailing "/"
  int64_t iFileSize = 0;      // 0 for folders
  int64_t aFileDate = 0;      // last-write time
  uint32_t aAttr = 0;         // TFileAttr bits
  uint32_t iMode = 0;         // permission bits as found
  bool bIsFile = true;        // false for folders (a symlink counts as a file)
  // Times for the copy, read only when details were asked for; the last-write
  // time then is aFileDate (one field less in every entry of a large tree).
  bool bHasDetails = false;
  int64_t iCreationTime = 0;  // 0 unless details were asked for or not known
  int64_t iLastAccessTime = 0;
  int64_t lastWriteTime() const { return bHasDetails ? aFileDate : 0; }
};

// An inventory: entries sorted by sFileName bytes after listing, so a relative
// name is found by binary search.
using TInventory = std::vector<TFileListEntry_Compare>;

// The profile switches a run's listing and comparison read.
struct TPrepareProfileData {
  bool bProcessAllData = true;
  bool bDeleteEmptyFoldersFromSource = false;
  bool bDeleteEmptyFoldersFromDest = false;
  bool bCompareFileAge = true;
  bool bCopySystemFiles = true;
  bool bCopyHiddenFiles = true;
  bool bCopyProtectedFiles = true;
  bool bCopyEmptyFolders = true;
  bool bIgnoreFilesOlderThan = false;
  bool bIgnoreFilesNewerThan = false;
  bool bCopyFileAttributes = true;
  std::string sArchiveFile;
  int64_t aIgnoreOlder = 0;  // local-clock Unix seconds of the bound's day (its midnight)
  int64_t aIgnoreNewer = 0;
  std::vector<std::string> sIncludeDataList;  // empty: none
  std::vector<std::string> sExcludeDataList;
};

enum TProcessFileAction { paDelete = 0, paCopy = 1, paMove = 2 };
enum TDataType { dtFile = 0, dtDirectory = 1 };

// One planned action. Paths are absolute; folders end in "/".
struct TFileEntry_CopyProcess {
  TProcessFileAction FaFileAction = paCopy;
  std::string FsSourceDirItem;  // copies and moves: the source; deletions: the destination item
  std::string FsDestDirItem;    // the target; empty for deletions
  std::string FsSourceDirPath;  // folder of FsSourceDirItem (simple copy and archive modes)
  int64_t FiFileSize = 0;
  bool FbExcludeItem = false;
  TDataType FaDataType = dtFile;
  uint32_t FaFileAttr = 0;
  uint32_t FiMode = 0;  // permission bits to give the target
  bool FbIsSymLink = false;
  int64_t FiCreationTime = 0;
  int64_t FiLastAccessTime = 0;
  int64_t FiLastWriteTime = 0;
};
using TActionList = std::vector<TFileEntry_CopyProcess>;

struct TCompareResult {
  bool bAborted = false;
  int64_t iTotalItems = 0;
  int64_t iTotalBytes = 0;
  int64_t iItemsToProcess = 0;
  int64_t iBytesToProcess = 0;
  int64_t iItemsToDelete = 0;
  int64_t iBytesToDelete = 0;
};

}  // namespace vorsa
