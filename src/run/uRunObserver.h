// The one seam between the engine and whatever shows the program: questions,
// balloons, row marks, status texts and progress. Windows implement it; the
// headless implementation answers every question with its default at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorsa {

enum TMessageButton { mbYes, mbNo, mbYesToAll, mbNoToAll, mbOk, mbCancel, mbClose };
enum TMessageKind { mkInformation, mkWarning, mkError, mkConfirmation };
enum TBalloonIcon { biInfo, biWarning, biError };
enum TRowState { rsNormal, rsRunning, rsError, rsRefused };

struct TQuestion {
  std::string sTitle;
  std::string sText;
  TMessageKind aKind = mkConfirmation;
  std::vector<TMessageButton> aButtons{mbYes, mbNo};
  TMessageButton aDefault = mbYes;
  std::string sDontShowAgainKey;  // empty: no "do not show again" box
  // Where the key lives: section "settings" of "settings.dat" when empty,
  // else this profile's section of "profiles.dat".
  std::string sDontShowAgainProfile;
  bool bOfferSilentMode = false;  // a second box that switches silent mode on
  bool bAllowCountdown = true;
  // The answer when the key says "do not show" (the default button when unset).
  std::optional<TMessageButton> aSuppressedAnswer;
};

// ppText: a phase text only (sending the report, building an archive).
// ppStart, ppUpdate, ppEnd: the run's display from the progress feeder.
enum TProgressPhase { ppText, ppStart, ppUpdate, ppEnd };

struct TProgressInfo {
  int iPercent = 0;
  int64_t iItemsDone = 0;
  int64_t iItemsTotal = 0;
  int64_t iBytesPerSecond = 0;  // 64-bit: reflinks pass 2 GiB per second
  int64_t iSecondsLeft = -1;  // -1: unknown
  std::string sCurrentItem;
  TProgressPhase aPhase = ppText;
  int iKind = 0;  // TProgressKind of the run
  std::string sProfile;
  int iCopyMode = 0;
  int64_t iBytesDone = 0;
  int64_t iBytesTotal = 0;
  int64_t iItemsToDelete = 0;
  int64_t iElapsedSeconds = 0;  // unpaused work, counted once a second
  int iThreads = 1;
  bool bPaused = false;
  std::string sSourceDir, sDestinationDir, sArchivePath;
};

class TPreviewPlan;

// The user's answer in the preview window.
struct TPreviewAnswer {
  bool bOk = false;            // run the ticked actions (preview-only: just closed)
  bool bDontShowAgain = false; // "Dieses Fenster nicht mehr anzeigen" was ticked with OK
};

class TUiObserver {
public:
  virtual ~TUiObserver() = default;
  virtual TMessageButton ask(const TQuestion& question) = 0;  // main thread; may block
  virtual void showBalloon(const std::string& sTitle, const std::string& sText, TBalloonIcon aIcon, int iSeconds) = 0;
  virtual void setRowState(const std::string& sProfile, TRowState aState) = 0;
  virtual void setStatusText(const std::string& sText) = 0;
  virtual void onProgress(const TProgressInfo& progress) = 0;  // any thread
  // The preview before a run; without a window to show it a run has none.
  virtual bool canShowPreview() const { return false; }
  virtual TPreviewAnswer showPreview(TPreviewPlan& plan);  // main thread, modal
};

// Without windows: defaults at once; questions and balloons go to the system
// log; progress is one line on standard error when that is a terminal.
class THeadlessObserver : public TUiObserver {
public:
  TMessageButton ask(const TQuestion& question) override;
  void showBalloon(const std::string& sTitle, const std::string& sText, TBalloonIcon aIcon, int iSeconds) override;
  void setRowState(const std::string& sProfile, TRowState aState) override;
  void setStatusText(const std::string& sText) override;
  void onProgress(const TProgressInfo& progress) override;

private:
  bool FbProgressShown = false;
};

TUiObserver& uiObserver();
void setUiObserver(std::shared_ptr<TUiObserver> observer);  // nullptr restores the headless one

}  // namespace vorsa
