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
  // A program file that does not exist: it is skipped, which is no error.
  std::function<void(const std::string&)> onSkipped;
  // Asked while waiting: true ends the current delay or wait (a cancel), and
  // no further program of the list is started.
  std::function<bool()> shouldStop;
};

// The argument list a program entry starts with: the expanded path and the
// expanded, split parameters; a file that is not executable is opened with xdg-open.
std::vector<std::string> programArguments(const TRunAppBeforeAfter& app);

// Starts the entries of the given kind in list order. After-programs start
// only when bForceExecution is set or data was processed. Returns the number started.
int runExternalPrograms(const std::vector<TRunAppBeforeAfter>& apps, TRunAppOn aKind, bool bDataProcessed,
                        const TRunAppsOptions& options);

// The after-programs of a closed run, started on their own thread. A run that
// is still starting the programs of the previous one waits first, so they
// never overlap. bShouldStop ends their delays and waits (a cancel).
void startAfterPrograms(std::vector<TRunAppBeforeAfter> apps, bool bDataProcessed,
                        std::function<bool()> shouldStop, std::function<void(const std::string&)> onError);
// The after-programs of the last run are still being started or waited for.
bool afterProgramsRunning();
// Waits until they are done, dispatching events on the main thread.
void waitForAfterPrograms();

}  // namespace vorsa
