// One run from request to end: checks, questions, programs before, listings,
// planning, hand-over of the actions, and the run's close (calcNewRun).
// Everything here runs on the main thread; one run at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "run/uRunTypes.h"

namespace vorsa {

// Why a run did not start.
enum TRefusal {
  rfNone = 0,
  rfForbiddenName = 1,
  rfIdenticalFolders = 2,
  rfSevenZipMissing = 3,
  rfSevenZipOutdated = 4,
  rfFolderUnusable = 5,
  rfExcludedDay = 6,
  rfSourceVolume = 7,
  rfDestVolume = 8,
  rfBackupFolder = 9  // the backup folder holds the source or the destination: nothing would be processed
};

// Options of one run request, from the command line or the caller.
struct TRunOptions {
  bool bNoPreview = false;   // "-nopreview": neither preview nor question
  bool bPreviewOnly = false;
  std::string sDestinationOverride;  // "-destinationdir"
  int iCopyThreads = 0;  // "-multithreading": 0 the settings decide, else this many copy threads
  bool operator==(const TRunOptions&) const = default;
};

enum TRunResult { rrDone, rrDoneWithErrors, rrRefused, rrDeclined, rrCancelled, rrNothingToDo, rrMissing };

struct TRunOutcome {
  TRunResult aResult = rrDone;
  TRefusal aRefusal = rfNone;
  int iProcessed = 0;
  int iErrors = 0;
  int64_t iActions = 0;
  bool bLogNotSaved = false;  // the run's log block could not be written
  bool failed() const { return bLogNotSaved || (aResult != rrDone && aResult != rrNothingToDo); }
};

// The state of the run in progress that the passes and the worker share.
struct TRunContext {
  std::string sProfileName;
  int iProfileID = -1;       // list index, looked up again by name
  std::string aSourceDir;    // ending in "/"
  std::string aDestinationDir;
  bool bShowPreview = false;
  bool bIncludeSubFolders = true;
  TCopyModes iCopyMode = _SimpleCopy;
  TPrepareProfileData aData;
  TInventory slSource;
  TInventory slDest;
  TActionList aActions;
  TCompareResult aResult;
  TProfileSettings aSettings;  // the profile as read for this run, for the worker
  int iCopyThreads = 0;        // TRunOptions::iCopyThreads
};

class TRunProfileFunctions {
public:
  static TRunOutcome runProfile(int iListIndex, const std::string& sName, const TRunOptions& options = {});
  // Sets the cancel flag; with bCancelAll all pending runs are dropped as well.
  static void cancelRun(bool bCancelAll);
  // A file can be created in the folder. A missing folder is created with its
  // parents for the test (and removed again when the test fails), but never
  // below a mount point that is not mounted.
  static bool isDirectoryWritable(const std::string& sFolder);
  static std::string refusalMessage(TRefusal aRefusal);

  // Seam for the copy worker: carries out ctx.aActions and returns the count
  // of items processed. Until a worker is installed the actions are logged.
  using TExecutor = int (*)(TRunContext& ctx);
  static void setExecutor(TExecutor executor);
};

// True while a run is in progress (one at a time).
bool isRunInProgress();

// Stages a caller following a run is told about, on the main thread: the
// profile exists and its run begins; the user confirmed the question before it.
enum TRunStage { stBegun, stConfirmed };
using TRunStageListener = std::function<void(const std::string& sName, TRunStage aStage)>;
int addRunStageListener(TRunStageListener listener);
void removeRunStageListener(int iId);

}  // namespace vorsa
