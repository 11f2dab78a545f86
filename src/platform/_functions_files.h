// Whole-file helpers of the Linux layer. Every save of a whole file is atomic:
// a temporary file in the same folder, fsync, rename, fsync of the folder.
#pragma once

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
TFileResult writeFileAtomic(const std::string& sPath, std::string_view data, unsigned iMode = kDataFileMode);

// Test seam: called after the temporary file is complete and before the
// rename; returning false simulates a crash at that point.
using TAtomicWriteFault = std::function<bool(const std::string& sTarget)>;
void setAtomicWriteFaultForTest(TAtomicWriteFault fault);

bool fileExists(const std::string& sPath);       // regular file (links not followed)
bool directoryExists(const std::string& sPath);  // directory (links followed)
bool pathExists(const std::string& sPath);       // anything, links not followed
TFileResult ensureDirectory(const std::string& sPath, unsigned iMode = kDataDirMode);
TFileResult removeFileIfExists(const std::string& sPath);
TFileResult renamePath(const std::string& sFrom, const std::string& sTo);
TFileResult copyFileAtomic(const std::string& sFrom, const std::string& sTo, unsigned iMode = kDataFileMode);

std::string joinPath(std::string_view sDir, std::string_view sName);
std::string parentPath(std::string_view sPath);
std::string fileNameOf(std::string_view sPath);
std::string executablePath();

}  // namespace vorsa
