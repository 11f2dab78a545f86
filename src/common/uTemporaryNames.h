// The names the program gives its own temporary items inside the user's
// folders: ".<name>.vorsa-XXXXXX" for a file (or link) being copied, beside
// its target, and ".vorsa-archive-XXXXXX" for the folder an archive is built
// in, beside the archive. XXXXXX is six letters or digits. A listing never
// takes such an item for data, and a run removes the ones a crash left.
#pragma once

#include <string>
#include <string_view>

namespace vorsa {

inline constexpr std::string_view kCopyTemporaryMarker = ".vorsa-";
inline constexpr std::string_view kArchiveBuildFolderPrefix = ".vorsa-archive-";
inline constexpr size_t kTemporaryRandomLength = 6;

// The temporary name of a copy of sName; sRandom is the six-character part.
// The name part is cut so the whole stays within NAME_MAX bytes.
std::string copyTemporaryName(std::string_view sName, std::string_view sRandom);

bool isCopyTemporaryName(std::string_view sName);
bool isArchiveBuildFolderName(std::string_view sName);

}  // namespace vorsa
