// Whole data files: reading only a version that held still, and the atomic
// save (a temporary file in the same folder, fsync, rename, fsync of the
// folder). Plain POSIX, so the INI file and the globals can use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorsa {

constexpr unsigned kDataFileMode = 0600;
constexpr unsigned kDataDirMode = 0700;

struct TFileResult {
  bool bOk = true;
  int iErrno = 0;
  std::string sError;  // what failed, where and why
  explicit operator bool() const { return bOk; }
};

std::optional<std::string> readWholeFile(const std::string& sPath, int* piErrno = nullptr);

// The version of a file as it was read: a later save may replace it only
// while the file on disk is still this version.
struct TFileVersion {
  bool bExists = false;
  uint64_t iDevice = 0;
  uint64_t iInode = 0;
  int64_t iSize = 0;
  int64_t iModifyNs = 0;
  uint64_t iHash = 0;  // of the content, within this process
  bool operator==(const TFileVersion&) const = default;
};

constexpr size_t kMaxDataFileBytes = 64u << 20;

// Reads one of the program's data files whole, and only a version that held
// still while it was read (a file rewritten in place meanwhile is read again,
// a few times at most). Links are followed to a regular file; anything else
// (a FIFO, a device) is refused at once without waiting on it. Errors:
// ENOENT absent (pVersion->bExists false), EINVAL not a regular file, EFBIG
// more than iMaxBytes, EAGAIN it kept changing, or the system's error.
std::optional<std::string> readDataFile(const std::string& sPath, TFileVersion* pVersion = nullptr,
                                        int* piErrno = nullptr, size_t iMaxBytes = kMaxDataFileBytes);
// The version of a file this process has just written with sData (not
// existing when the file cannot be looked at).
TFileVersion writtenFileVersion(const std::string& sPath, std::string_view sData);
TFileResult writeFileAtomic(const std::string& sPath, std::string_view data, unsigned iMode = kDataFileMode);

// Test seam: called after the temporary file is complete and before the
// rename; returning false simulates a crash at that point.
using TAtomicWriteFault = std::function<bool(const std::string& sTarget)>;
void setAtomicWriteFaultForTest(TAtomicWriteFault fault);

// A failed TFileResult: "<op> "<path>": <reason>".
TFileResult fileFailure(const char* op, const std::string& sPath, int err);

std::string joinPath(std::string_view sDir, std::string_view sName);
std::string parentPath(std::string_view sPath);
// The same as a part of sPath (or "." or "/"), without a string of its own.
std::string_view parentView(std::string_view sPath);
std::string fileNameOf(std::string_view sPath);

}  // namespace vorsa
