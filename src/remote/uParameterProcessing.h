// The command line: the keywords of the program's own start and of a second
// start that hands its arguments over to the running instance, and carrying
// them out on the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run/_functions_run_profile.h"

namespace vorsa {

// First argument of an instance the program started itself when restarting.
inline constexpr const char* kSelfRestartMarker = "resvsapp#12";

enum TRunKind { rkNone = -1, rkProfiles = 0, rkGroup = 1 };
enum TSetMode { smNone, smSilent, smNormal };

struct TCommandLine {
  TRunKind aRunKind = rkNone;
  // Targets after "-runprofile"/"-rungroup" as given: each may name several
  // separated by ","; a whole text that names a profile is taken as one name.
  std::vector<std::string> slProfiles;
  std::string sDestinationDir;  // kept as given: paths keep their letter case and any "|"
  bool bNoPreview = false;
  std::string sTempProgress;  // "mainform", "progressdetails", "traywindow" or empty
  std::optional<bool> aLowMemoryWarning;
  bool bMultithreadingOverride = false;
  bool bMultithreadingOn = false;
  int iThreadCount = -1;
  bool bShowMessageOnFinish = false;
  bool bExit = false;
  bool bExitForce = false;
  bool bSilent = false;
  TSetMode aSetMode = smNone;
  bool bMinimize = false;
  bool bRestore = false;
  bool bMinimizeToTray = false;
  bool bCancel = false;
  bool bPause = false;
  bool bResume = false;
  std::string sScheduleProfile;  // the name after "-pause"/"-resume"
  bool bRestart = false;
  bool bRestartForce = false;
  bool bRestartSilent = false;
  bool bRestartAdmin = false;
  std::string sJumpList;  // "web" or "checkupdate"
  bool bAdmin = false;
  bool bNoPortableDialogue = false;
  bool bHeadless = false;
  bool bSetForeground = false;
  bool bStartServer = false;
  std::string sServerPort;   // "-startserver" values: port, mode (0 to 2), "local" or "online"
  int iServerMode = -1;
  std::string sServerReach;
  bool bStopServer = false;
  bool bVersion = false;  // "-version" where an option stands (not as a value)
  bool bHelp = false;     // "-help", "-h", "-?"
  bool bSelfRestart = false;  // the first item is kSelfRestartMarker
  bool bFirstIsRunKeyword = false;
  std::vector<std::string> slUnknown;

  bool hasRunRequest() const { return aRunKind != rkNone && !slProfiles.empty(); }
  // Whether a second start hands anything over beyond bringing the instance forward.
  bool hasHandOverKeyword() const;
};

// Keywords ignore case and may start with "-", "--" or "/"; values that are
// keywords' own words ("force", "enabled", ...) ignore case too. Names and
// paths are kept as given. args[0] is the program path.
TCommandLine parseCommandLine(const std::vector<std::string>& args);
// The same for a list without the program path (a hand-over).
TCommandLine parseParameters(const std::vector<std::string>& slItems);

// The value after "-destinationdir" made absolute against sWorkingFolder when
// it is relative: a second start hands it to an instance that runs elsewhere.
// Paths beginning with "/", "~", "$" or "%" are left as they are.
std::vector<std::string> withAbsoluteDestination(std::vector<std::string> slItems, const std::string& sWorkingFolder);

// Names to run for one target text: the whole text when a profile has that
// name (names may hold ","), else the text split at "," (trimmed, empty parts dropped).
std::vector<std::string> resolveProfileNames(const std::string& sTarget);

// What the command line needs from the shell; the shell sets these at start.
struct TCommandHooks {
  std::function<void()> closeProgram;                          // exit without asking
  // Begins the restart: "" when it goes ahead, else why not.
  std::function<std::string(bool bElevated, bool bSilent)> restartProgram;
  std::function<void(bool bPause)> pauseRun;                   // default: the pause flag
  // Pauses or resumes a profile's schedule: whether it was paused before,
  // nothing when the profile has no schedule.
  std::function<std::optional<bool>(const std::string& sProfile, bool bPause)> pauseProfileSchedule;
  std::function<void()> runStartProfiles;
};
void setCommandHooks(TCommandHooks hooks);

// The window side of the command line, set by the windows (unset without
// them, and the keywords are said to have no effect).
struct THandOverWindowHooks {
  std::function<void()> bringToFront;  // a second start: the program's window forward
  std::function<void()> minimize;
  std::function<void()> restore;
  std::function<void()> minimizeToTray;
  // "-jumplist web|checkupdate"; false when that task is not available.
  std::function<bool(const std::string& sTask)> jumpListTask;
};
void setHandOverWindowHooks(THandOverWindowHooks hooks);

// The program restart a command-server administrator asked for (main thread).
void restartProgramForServer();

// Carries out a hand-over on the main thread. The answer: "ok" or "error",
// then lines that say what was done.
std::vector<std::string> processHandOver(const std::vector<std::string>& slItems);

// The program's own command line once start-up has finished.
void processOwnCommandLine(const TCommandLine& cmd, bool bFirstStart);

// Queues the request; at the next idle moment its profiles go into the run
// queue, so they never overlap with other runs. A request with "-exit"
// closes the program once its own runs have reported back. False (nothing
// queued) without a run target or while the program is closing.
bool startRunRequest(const TCommandLine& cmd);

// The run options a request asks for: preview, destination, copy threads.
TRunOptions runOptionsOf(const TCommandLine& cmd);

// The request being carried out, for the run's options (progress place,
// low-memory warning, threads); empty when no command-line run is active.
std::optional<TCommandLine> activeRunRequest();
bool runRequestsPending();
// Drops every request not yet run and empties the run queue ("-cancel", a close).
void dropRunRequests();

// Every run of this process counts towards the exit code: 0 all clean, 2
// when one had errors, was refused, declined or cancelled, or named a
// missing profile. Runs started elsewhere report here too.
void noteRunOutcome(const TRunOutcome& outcome);
int runsExitCode();
void resetRunsExitCodeForTest();

// Runs the requested profiles one after another at once (tests and scripts).
int runCommandLineProfiles(const TCommandLine& cmd);

}  // namespace vorsa
