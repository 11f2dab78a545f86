// The progress details window: title, the current work, the remaining time,
// speed, items left and elapsed time, the bar, and the details, pause and
// stop buttons. Closing it during a run asks the run to stop instead.
#pragma once

#include <QWidget>

#include "run/uRunObserver.h"

class QFormLayout;
class QLabel;
class QProgressBar;
class QToolButton;

namespace vorsa {

class TfrmProgressDetails : public QWidget {
  Q_OBJECT
public:
  explicit TfrmProgressDetails(QWidget* parent = nullptr);

  // The starting state ("Wird berechnet ..." everywhere, short view).
  void resetForm();
  // Title, profile line and found text of a run that starts; then shown.
  void showForRun(const TProgressInfo& info);
  void update(const TProgressInfo& info);
  void setPhaseText(const std::string& sText);
  void runFinished();
  void setDetailedView(bool bDetailed);
  bool detailedView() const { return FbDetailedInfo; }
  bool currentRunFinished() const { return FbCurrentRunFinished; }

  QProgressBar* bar() const { return FpBar; }
  QLabel* titleLabel() const { return FlblTitle; }
  QLabel* elapsedCaption() const { return FlblElapsedCaption; }
  QLabel* speedValue() const { return FlblSpeed; }
  QLabel* timeLeftValue() const { return FlblTimeLeft; }
  QToolButton* pauseButton() const { return FbtnPause; }
  QToolButton* stopButton() const { return FbtnStop; }
  QToolButton* detailsButton() const { return FbtnDetails; }

protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void retranslate();
  void showFolders(const TProgressInfo& info);
  void updatePauseButton(bool bPaused);

  QLabel* FlblTitle = nullptr;
  QLabel* FlblCurrentCaption = nullptr;
  QLabel* FlblCurrent = nullptr;
  QWidget* FpDetails = nullptr;
  QFormLayout* FpForm = nullptr;
  QLabel* FlblFrom = nullptr;
  QLabel* FlblTo = nullptr;
  QLabel* FlblTimeLeft = nullptr;
  QLabel* FlblSpeed = nullptr;
  QLabel* FlblItemsLeft = nullptr;
  QLabel* FlblElapsedCaption = nullptr;
  QLabel* FlblElapsed = nullptr;
  QProgressBar* FpBar = nullptr;
  QLabel* FlblProfile = nullptr;
  QToolButton* FbtnDetails = nullptr;
  QToolButton* FbtnPause = nullptr;
  QToolButton* FbtnStop = nullptr;
  bool FbDetailedInfo = false;
  bool FbCurrentRunFinished = true;
  bool FbPlacementSet = false;
  int64_t FiLastElapsed = -1;
  std::string FsRemaining;  // the short view's remaining-time text
};

}  // namespace vorsa
