// "Neues Laufwerk erkannt": offers a profile for a newly mounted drive that no
// profile is bound to. Shown without blocking, on top, and it answers "Nein"
// by itself after ten seconds unless the user touches it.
#pragma once

#include <QDialog>

#include <functional>

#include "schedule/uDriveWindowRules.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace vorsa {

class TfrmNewDriveInfo : public QDialog {
  Q_OBJECT
public:
  explicit TfrmNewDriveInfo(QWidget* parent = nullptr);

  // An arrival: the labels, the countdown from ten, the window in front. A
  // second arrival while it is open rewrites both and restarts the countdown.
  void showFor(const TNewDriveInfo& aInfo);
  // "Ja": the editor for a new profile of the drive (set by the window side).
  std::function<void(const TEditRequest&)> aOpenEditor;
  // The main window's current group tab for the editor.
  std::function<std::string()> aCurrentGroup;

  void retranslate();
  int secondsLeft() const { return FiCountDown; }
  bool countdownRunning() const;

  // For tests.
  QPushButton* yesButton() const { return FbtnYes; }
  QPushButton* noButton() const { return FbtnNo; }
  QRadioButton* choice(int i) const;  // 0 ignore this drive, 1 source, 2 destination
  QCheckBox* dontShowAgainBox() const { return FcbDontShow; }
  QLabel* countdownLabel() const { return FlblCountdown; }
  void tick();  // one second of the countdown
  void reject() override;  // Escape and any other close: stores nothing

protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TNewDriveChoice currentChoice() const;
  void stopCountdown();
  void answerNo();
  void answerYes();
  void finish();

  TNewDriveInfo FaInfo;
  int FiCountDown = 0;
  QTimer* FaTimer = nullptr;
  QLabel* FlblInfo = nullptr;
  QLabel* FlblRootCaption = nullptr;
  QLabel* FlblRoot = nullptr;
  QLabel* FlblLabelCaption = nullptr;
  QLabel* FlblLabel = nullptr;
  QRadioButton* FrbIgnore = nullptr;
  QRadioButton* FrbSource = nullptr;
  QRadioButton* FrbDest = nullptr;
  QCheckBox* FcbDontShow = nullptr;
  QLabel* FlblCountdown = nullptr;
  QPushButton* FbtnYes = nullptr;
  QPushButton* FbtnNo = nullptr;
};

}  // namespace vorsa
