// The program's own command line: which profiles to run and how.
#pragma once

#include <string>
#include <vector>

namespace vorsa {

struct TCommandLine {
  std::vector<std::string> slProfiles;  // "-runprofile" names in order
  bool bNoPreview = false;
  bool bExit = false;
  bool bSilent = false;
  std::string sDestinationDir;  // kept as given: paths keep their letter case
  std::vector<std::string> slUnknown;
};

// Keywords ignore case and may start with "-", "--" or "/".
TCommandLine parseCommandLine(const std::vector<std::string>& args);

// Runs the requested profiles one after another; the exit code a process
// told to exit ends with: 0 when every run ended cleanly, 2 otherwise.
int runCommandLineProfiles(const TCommandLine& cmd);

}  // namespace vorsa
