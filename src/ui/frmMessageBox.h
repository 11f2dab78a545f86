// The program's own message box: text, the buttons of the request in the
// current language, a "do not show again" box, the silent-mode box and the
// countdown that presses the default button. What it shows and what an
// answer stores is decided by the engine's message-box rules.
#pragma once

#include <QDialog>
#include <QPoint>

#include <map>

#include "run/uRunObserver.h"
#include "shell/uMessageBoxPolicy.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace vorsa {

class TfrmMessageBox : public QDialog {
  Q_OBJECT
public:
  TfrmMessageBox(const TQuestion& question, const TMessageBoxPlan& plan, QWidget* parent = nullptr);

  TMessageButton answer() const { return FaAnswer; }
  bool dontShowAgainTicked() const;
  bool silentModeTicked() const;
  int secondsLeft() const { return FiSecondsLeft; }
  bool countdownRunning() const;
  QPushButton* button(TMessageButton aButton) const;
  // The Close button is offered only while the main window can be brought back.
  void setCloseButtonEnabled(bool bEnabled);

  void reject() override;  // Escape and the title bar: the most careful answer

private:
  void answerWith(TMessageButton aButton);
  void onTick();
  void onCursorCheck();
  void stopCountdown();

  TQuestion FaQuestion;
  TMessageButton FaAnswer;
  QCheckBox* FcbDontShowAgain = nullptr;
  QCheckBox* FcbSilentMode = nullptr;
  QLabel* FlblCountdown = nullptr;
  QTimer* FaCountdown = nullptr;
  QTimer* FaCursorWatch = nullptr;
  QPoint FaLastCursor;
  int FiSecondsLeft = 0;
  int FiTicks = 0;
  std::map<TMessageButton, QPushButton*> FaButtons;
};

}  // namespace vorsa
