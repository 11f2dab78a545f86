// Start-up and shut-down of the program.
#pragma once

#include <string>
#include <vector>

namespace vorsa {

inline constexpr const char* kAppName = "Vorsa Backup";
inline constexpr const char* kExecutableName = "vorsa-backup";

struct TDataDirChoice {
  std::string sDir;
  bool bPortable = false;
};

// Portable when a folder "Vorsa" lies beside the executable or the executable
// is on a removable or network file system; otherwise $XDG_CONFIG_HOME/Vorsa.
TDataDirChoice chooseDataDirectory(const std::string& sExecutablePath);

// Creates the folder (0700) and proves it writable; the error text otherwise.
std::string prepareDataDirectory(const std::string& sDir);

bool wantsHeadless(const std::vector<std::string>& args);
std::string helpText();

int runApplication(int argc, char** argv);

}  // namespace vorsa
