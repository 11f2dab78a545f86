// The small progress window beside the tray while the main window is hidden:
// the running profile, its own bar, pause, stop and cancel-all, a pin to keep
// it on top, and a button that brings the main window back.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace vorsa {

class TfrmProgressTray : public QWidget {
  Q_OBJECT
public:
  explicit TfrmProgressTray(QWidget* parent = nullptr);

  void showForRun(const QString& sProfile, bool bSeveralQueued);
  void hideWindow();
  bool formVisible() const { return FbFormVisible; }
  bool closedByUser() const { return FbClosedByUser; }
  void setClosedByUser(bool b) { FbClosedByUser = b; }
  void setPaused(bool bPaused);
  void setProfileLine(const QString& sText);
  QProgressBar* bar() const { return FpBar; }
  QPushButton* showProgramButton() const { return FbtnShow; }
  QToolButton* pinButton() const { return FbtnPin; }
  QToolButton* cancelAllButton() const { return FbtnCancelAll; }

signals:
  void showProgramRequested();

protected:
  void changeEvent(QEvent* event) override;

private:
  void retranslate();
  void placeAtTrayCorner();

  QLabel* FlblTitle = nullptr;
  QLabel* FlblPicture = nullptr;
  QLabel* FlblProfile = nullptr;
  QProgressBar* FpBar = nullptr;
  QToolButton* FbtnPin = nullptr;
  QToolButton* FbtnClose = nullptr;
  QToolButton* FbtnPause = nullptr;
  QToolButton* FbtnStop = nullptr;
  QToolButton* FbtnCancelAll = nullptr;
  QPushButton* FbtnShow = nullptr;
  QTimer* FpAnimation = nullptr;
  int FiFrame = 0;
  bool FbFormVisible = false;
  bool FbClosedByUser = false;
};

}  // namespace vorsa
