// The 7-Zip command-line program that writes the archives: where it is and
// which version it has.
#pragma once

#include <string>

namespace vorsa {

inline constexpr int kMinSevenZipVersion = 1604;  // 16.04

// Beside the executable first, then on PATH; "" when there is none.
std::string findSevenZipProgram();
// Version from the banner "7-Zip [64] 26.02" as 2602; 0 when unreadable.
int sevenZipVersionFromBanner(const std::string& sBanner);
int sevenZipVersion(const std::string& sProgram);

// Tests: use this program instead of looking (empty: look again).
void setSevenZipProgramForTest(const std::string& sProgram);

}  // namespace vorsa
