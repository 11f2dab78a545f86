// The 7-Zip command-line program that writes the archives: where it is,
// which version it has, and one run of it as a child process.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsa {

inline constexpr int kMinSevenZipVersion = 1604;  // 16.04

// Beside the executable first, then on PATH; "" when there is none.
std::string findSevenZipProgram();
// Version from the banner "7-Zip [64] 26.02" as 2602; 0 when unreadable.
int sevenZipVersionFromBanner(const std::string& sBanner);
int sevenZipVersion(const std::string& sProgram);

// Tests: use this program instead of looking (empty: look again).
void setSevenZipProgramForTest(const std::string& sProgram);

// One run of 7z. No shell: the arguments reach it as they are. Standard input
// carries sInput (the password line) and is closed after it, or is /dev/null,
// so 7z never waits for a terminal.
struct TSevenZipCall {
  std::string sProgram;
  std::vector<std::string> slArgs;  // without the program itself
  std::string sWorkDir;
  std::optional<std::string> sInput;
  std::function<void(int iPercent)> onPercent;  // from "-bsp1" on standard output
  std::function<bool()> isCancelled;            // polled; true kills 7z
  std::function<bool()> isPaused;               // 7z is stopped while true
};

struct TSevenZipOutcome {
  bool bStarted = false;
  bool bCancelled = false;
  int iExitCode = -1;  // 0 ok, 1 warnings (files left out), 2 and above failed
  int iErrno = 0;      // why it did not start
  std::string sStdErr;
};

TSevenZipOutcome runSevenZip(const TSevenZipCall& call);

// Turns the "-bsp1" stream ("  25% 2 + name" with backspaces between
// updates) into percentages; chunks may end anywhere.
class TSevenZipProgressParser {
public:
  // Returns the last complete percentage seen in this chunk, or -1.
  int feed(std::string_view sChunk);

private:
  std::string FsPending;
  int parseToken(std::string_view s) const;
};

}  // namespace vorsa
