// The run's progress without windows: which display a run uses, the figures
// (percent, speed, time left, items left) and the texts the displays show,
// and the feeder: a main-thread timer that reads the shared run counters and
// hands the figures to the UI seam. No thread ever waits for the main thread.
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "profiles/_shared_variables.h"
#include "profiles/uGlobalSettings.h"
#include "run/uRunObserver.h"
#include "text/language.h"

class QTimer;

namespace vorsa {

// Where a run shows its progress (the run-counter record's display kind).
enum TProgressKind { pkNone = 0, pkMainForm = 1, pkDetails = 2, pkTray = 3 };

struct TProgressChoice {
  bool bShowProgress = true;
  TProcessTypes aType = ptProgressWithDetails;
  bool bSilentMode = false;
  int iRunPlace = -1;  // the command line's "tempprogress": 0 main window, 1 details, 2 tray; -1 none
  int64_t iBytesToProcess = 0;
  int64_t iItemsToProcess = 0;
  int64_t iItemsToDelete = 0;
};
// Off: none. A place of the run's own wins; else the main-window kind, the
// tray kind, or the details window for a run that has anything to do (more
// than 100 MiB, an item to process or one to delete); silent mode turns the
// details and tray kinds into the main-window bar.
TProgressKind chooseProgressDisplay(const TProgressChoice& c);

// trunc(done / total * 100 + 0.5); 0 when either is 0 or less; at most 100.
int progressPercent(int64_t iDone, int64_t iTotal);

struct TProgressTexts {
  TText sVerbProcess, sVerbMove, sVerbCompress, sVerbSynchronise;
  TText sTitleOne;    // "%s von %s Element (%s)"
  TText sTitleMany;   // "%s von %s Elementen (%s)"
  TText sFoundOne;    // "%s Element (%s) wurde gefunden ..."
  TText sFoundMany;   // "%s Elemente (%s) wurden gefunden ..."
  TText sProfileName;  // "Profilname"
  TText sCalculating;  // "Wird berechnet ..."
  TText sMoreInfo, sLessInfo, sPause, sCancel, sCancelAll;
  TText sApproximately;  // "Ungefähr"
  TText sPerSecond;      // "%s / Sekunde"
  TText sThread, sThreads;
  TText sCompressing;  // "Komprimiere"
  TText sArchiveCreating, sArchiveMoving, sArchiveSplitting;
  TText sHoldOnTop, sReleaseOnTop;
  TText sShowProgram;  // "%s anzeigen"
};
const TProgressTexts& progressTexts();

// "Verarbeiten", "Verschieben", "Komprimieren" or "Synchronisieren".
std::string progressVerb(int iCopyMode);
// "Verarbeiten von 1 Element (2,00 GB)".
std::string progressTitle(int iCopyMode, int64_t iItems, int64_t iBytes);
// "3 Elemente (1,50 MB) wurden gefunden ...".
std::string progressFoundText(int64_t iItems, int64_t iBytes);
// "Profilname: <name>", cut to its first 46 characters + " ..." from 48 on.
std::string progressProfileLine(const std::string& sProfile);
// "12 MB / Sekunde (3 Threads)": no decimals from 10 MiB per second on.
std::string progressSpeedText(int64_t iBytesPerSecond, int iThreads);
// "Ungefähr 1 Stunde" for more than 10 seconds below 100 %, else "Wenige Sekunden verbleibend".
std::string progressTimeLeftText(int64_t iSecondsLeft, int iPercent);
// "1.234 (1,5 GB)": one decimal from 10 GiB on; an item count of 0 shows as 1.
std::string progressItemsLeftText(int64_t iItemsLeft, int64_t iBytesLeft);
// "%s wird ausgeführt: 42%" for the tray icon's hint.
std::string progressTrayHint(const std::string& sProfile, int iPercent);

// A path with more than three "/" keeps its text up to the iLead-th "/" and
// from the iTrail-th last on, around "/...".
std::string shortenPath(const std::string& sPath, int iLead = 2, int iTrail = 2);
// The folder as a link for the details window's rich text: the link is built
// from the local file (percent-encoded), the label and the shortened path
// are escaped, so no folder name can add markup.
std::string folderLink(const std::string& sFolder);

// The counters the feeder reads, taken at one moment.
struct TProgressSnapshot {
  bool bRunInProgress = false;
  bool bCancelled = false;
  bool bPaused = false;
  int64_t iBytesToProcess = 0;
  int64_t iBytesDone = 0;
  int64_t iItemsToProcess = 0;
  int64_t iItemsToDelete = 0;
  int64_t iItemsDone = 0;
  int iCopyMode = 0;
  std::string sProfile;
  std::string sSourceDir, sDestinationDir, sArchivePath;
};
TProgressSnapshot takeProgressSnapshot();

// The feeder's arithmetic, apart from clocks and timers: fed with a snapshot
// and the milliseconds since the run's display started, it says what to show.
// The bar moves forwards only and at most every 500 ms; speed and time left
// are counted once a second of unpaused work (64-bit: fast copies pass
// 2 GiB per second).
class TProgressTracker {
public:
  // A run's display starts once its plan is known (the choice takes the
  // plan's counts from the snapshot); ends when the run does.
  std::optional<TProgressInfo> step(int64_t iNowMs, const TProgressSnapshot& snap, const TProgressChoice& choice,
                                    int iThreads);
  bool active() const { return FbActive; }
  TProgressKind kind() const { return FaKind; }

private:
  TProgressInfo base(const TProgressSnapshot& snap) const;

  bool FbActive = false;
  TProgressKind FaKind = pkNone;
  int FiShownPercent = 0;
  int64_t FiLastBarMs = 0;
  int64_t FiLastSecondMs = 0;
  int64_t FiElapsed = 0;  // whole seconds of unpaused work
  int64_t FiSpeed = 0;
  int64_t FiSecondsLeft = -1;
  int64_t FiStartMs = 0;
  bool FbPausedShown = false;
};

// The feeder: checks the counters every 100 ms on the main thread and hands
// each change to uiObserver().onProgress(). One per process, started at start-up.
class TProgressFeeder : public QObject {
  Q_OBJECT
public:
  explicit TProgressFeeder(QObject* parent = nullptr);
  ~TProgressFeeder() override;
  void start();
  void stop();

private:
  void onTick();

  QTimer* FpTimer = nullptr;
  TProgressTracker FaTracker;
  QElapsedTimer FaClock;
};

// "[detailsform]": the details window's width and position when it closes.
TFileResult storeDetailsFormPlacement(int iWidth, int iPosX, int iPosY);

}  // namespace vorsa
