// File metadata of the Linux layer: one statx call that never follows a
// symbolic link, mapped to the attribute bits the rest of the program knows.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/_functions_files.h"

namespace vorsa {

// The attribute bits of the rest of the program (TFileAttr in run/uRunTypes.h
// carries the same values; the platform layer does not look upward).
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrSymLink = 0x400;

enum TFileKind { fkFile, fkDirectory, fkSymLink, fkOther };  // fkOther: FIFO, socket, device

// Times are nanoseconds since 1970-01-01 UTC; 0 where the file system keeps none.
struct TFileMetadata {
  TFileKind aKind = fkOther;
  int64_t iSize = 0;
  uint32_t iMode = 0;  // st_mode as found (type and permission bits)
  uint32_t iUid = 0;
  uint32_t iGid = 0;
  uint64_t iDevice = 0;
  uint64_t iInode = 0;
  int64_t iModifyTime = 0;
  int64_t iAccessTime = 0;
  int64_t iChangeTime = 0;
  int64_t iBirthTime = 0;
  bool bHasBirthTime = false;
};

// Returns 0 or the errno of the failed call. The entry itself is described,
// never the target of a link.
int readFileMetadataAt(int iDirFd, const char* sName, TFileMetadata& aOut);
int readFileMetadata(const std::string& sPath, TFileMetadata& aOut);

// Attribute bits: read-only = owner write bit clear, hidden = name begins
// with ".", system never, directory and symlink by kind. sName is the last
// component of the path.
uint32_t fileAttributesOf(const TFileMetadata& aMeta, std::string_view sName);

// Sets last-access and last-write times (nanoseconds, UTC) of the entry itself,
// a link included. kKeepFileTime leaves that time as it is. The creation
// time cannot be set on Linux.
constexpr int64_t kKeepFileTime = INT64_MIN;
TFileResult setFileTimes(const std::string& sPath, int64_t iAccessTime, int64_t iModifyTime);

// Two spellings of one folder: equal text (a trailing "/" aside), or the same
// device and inode with links followed (symlinks, bind mounts).
bool sameFolder(const std::string& sA, const std::string& sB);

}  // namespace vorsa
