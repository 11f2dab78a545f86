// Programs a profile starts before and after its run. They are started
// without a shell: the program and its split parameters as an argument list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "profiles/_shared_variables.h"

namespace vorsa {

struct TRunAppsOptions {
  bool bOnMainThread = true;  // pump events while waiting (before-programs)
  // Error lines for the run log (a program that cannot be started).
  std::function<void(const std::string&)> onError;
  // Asked while waiting: true stops waiting for the current program (a cancel).
  std::function<bool()> shouldStopWaiting;
};

// The argument list a program entry starts with: the expanded path and the
// expanded, split parameters; a file that is not executable is opened with xdg-open.
std::vector<std::string> programArguments(const TRunAppBeforeAfter& app);

// Starts the entries of the given kind in list order. After-programs start
// only when bForceExecution is set or data was processed. Returns the number started.
int runExternalPrograms(const std::vector<TRunAppBeforeAfter>& apps, TRunAppOn aKind, bool bDataProcessed,
                        const TRunAppsOptions& options);

}  // namespace vorsa
