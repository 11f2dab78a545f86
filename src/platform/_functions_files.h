// File helpers of the Linux layer; the data-file reading and the atomic
// whole-file save are in common/uDataFile.h (the INI file below needs them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/uDataFile.h"

namespace vorsa {

bool fileExists(const std::string& sPath);       // regular file (links not followed)
bool directoryExists(const std::string& sPath);  // directory (links followed)
bool pathExists(const std::string& sPath);       // anything, links not followed
TFileResult ensureDirectory(const std::string& sPath, unsigned iMode = kDataDirMode);
TFileResult removeFileIfExists(const std::string& sPath);
TFileResult renamePath(const std::string& sFrom, const std::string& sTo);
// The source is read as a data file (readDataFile).
TFileResult copyFileAtomic(const std::string& sFrom, const std::string& sTo, unsigned iMode = kDataFileMode);

std::string executablePath();

}  // namespace vorsa
