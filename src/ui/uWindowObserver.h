// The UI seam with windows: questions through the program's message box (one
// at a time), balloons through the tray icon or desktop notifications, row
// marks and status texts in the main window, progress in the chosen display.
#pragma once

#include <QObject>

#include <deque>
#include <functional>

#include "run/uRunObserver.h"

namespace vorsa {

class TfrmMessageBox;

// What the observer reaches in the windows; each may be unset.
struct TWindowSinks {
  std::function<void(const std::string& sTitle, const std::string& sText, TBalloonIcon aIcon, int iSeconds)> balloon;
  std::function<void(const std::string& sProfile, TRowState aState)> rowState;
  std::function<void(const std::string& sText)> statusText;
  std::function<void(const TProgressInfo& progress)> progress;  // main thread
  std::function<void()> closeButton;       // the message box's Close: show or hide the main window
  std::function<bool()> mayOfferClose;     // whether the Close button is enabled
  std::function<QWidget*()> dialogParent;  // the window a box belongs to
};

class TWindowObserver : public QObject, public TUiObserver {
  Q_OBJECT
public:
  TWindowObserver();
  void setSinks(TWindowSinks sinks) { FaSinks = std::move(sinks); }

  TMessageButton ask(const TQuestion& question) override;
  void showBalloon(const std::string& sTitle, const std::string& sText, TBalloonIcon aIcon, int iSeconds) override;
  void setRowState(const std::string& sProfile, TRowState aState) override;
  void setStatusText(const std::string& sText) override;
  void onProgress(const TProgressInfo& progress) override;
  bool canShowPreview() const override { return true; }
  TPreviewAnswer showPreview(TPreviewPlan& plan) override;

  // The box on screen, for tests and for closing it ("-restart force").
  TfrmMessageBox* openBox() const { return FpOpenBox; }
  // Called with each box just before it is shown (tests answer it from here).
  std::function<void(TfrmMessageBox&)> aOnBoxShown;

private:
  TMessageButton askOnMainThread(const TQuestion& question);
  void showQueuedNotice();

  TWindowSinks FaSinks;
  TfrmMessageBox* FpOpenBox = nullptr;
  std::deque<TQuestion> FaQueued;
};

}  // namespace vorsa
