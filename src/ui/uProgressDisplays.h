// Drives the three progress displays of a run from the progress feeder's
// figures: the main window's bar, the details window or the tray window, as
// the run's display kind says, plus the tray icon's hint. Main thread only.
#pragma once

#include <QObject>

#include <memory>

#include "run/uRunObserver.h"

class QTimer;

namespace vorsa {

class TfrmMain;
class TfrmProgressDetails;
class TfrmProgressTray;
class TTrayIcon;

class TProgressDisplays : public QObject {
  Q_OBJECT
public:
  TProgressDisplays(TfrmMain& mainForm, TTrayIcon& tray, QObject* parent = nullptr);
  ~TProgressDisplays() override;

  void onProgress(const TProgressInfo& info);
  int kind() const { return FiKind; }
  TfrmProgressDetails* details() const { return FpDetails.get(); }
  TfrmProgressTray* trayWindow() const { return FpTray.get(); }
  // The tray watcher's step (every second while the tray kind runs).
  void watchTray();

private:
  void start(const TProgressInfo& info);
  void update(const TProgressInfo& info);
  void phaseText(const TProgressInfo& info);
  void end();
  void setMainBar(int iPercent, const QString& sText);

  TfrmMain& FaMain;
  TTrayIcon& FaTray;
  std::unique_ptr<TfrmProgressDetails> FpDetails;
  std::unique_ptr<TfrmProgressTray> FpTray;
  QTimer* FpTrayWatcher = nullptr;
  int FiKind = 0;
  int FiPercent = 0;
  std::string FsProfile;
};

}  // namespace vorsa
