/*
 * Routes each progress report of a run by its phase. The start report stores kind, percentage and
 * profile and resets the displays, updates feed the display in view, and the end report returns to
 * pkNone. For the tray kind a one-second timer swaps between the main window's bar and the tray
 * window as the main window is shown or hidden. The start report has to come first, since the
 * later steps go by the stored kind.
 */
#include "ui/uProgressDisplays.h"

#include <QProgressBar>
#include <QTimer>

#include "common/_global_vars.h"
#include "copy/uProgressDisplay.h"
#include "schedule/uRunQueue.h"
#include "shell/_startup_procs.h"
#include "ui/frmMain.h"
#include "ui/frmProgressDetails.h"
#include "ui/frmProgressTray.h"
#include "ui/uTrayIcon.h"
#include "ui/uUiSupport.h"

namespace vorsa {

TProgressDisplays::TProgressDisplays(TfrmMain& mainForm, TTrayIcon& tray, QObject* parent)
    : QObject(parent), FaMain(mainForm), FaTray(tray), FpDetails(std::make_unique<TfrmProgressDetails>()),
      FpTray(std::make_unique<TfrmProgressTray>()), FpTrayWatcher(new QTimer(this)) {
  FpTrayWatcher->setInterval(1000);
  connect(FpTrayWatcher, &QTimer::timeout, this, &TProgressDisplays::watchTray);
  connect(FpTray.get(), &TfrmProgressTray::showProgramRequested, this, [this] {
    FaTray.showMainWindow();
    // Updates skip the main bar while its window is hidden, so it is brought up to date here at
    // once.
    if (FiKind != pkNone) setMainBar(FiPercent, QString());
  });
}

TProgressDisplays::~TProgressDisplays() = default;

void TProgressDisplays::onProgress(const TProgressInfo& info) {
  switch (info.aPhase) {
    case ppStart: start(info); break;
    case ppUpdate: update(info); break;
    case ppText: phaseText(info); break;
    case ppEnd: end(); break;
  }
}

void TProgressDisplays::setMainBar(int iPercent, const QString& sText) {
  QProgressBar* bar = FaMain.progressBar();
  bar->setValue(iPercent);
  bar->setFormat(sText.isEmpty() ? QStringLiteral("%p%") : sText);
}

void TProgressDisplays::start(const TProgressInfo& info) {
  FiKind = info.iKind;
  FiPercent = 0;
  FsProfile = info.sProfile;
  FaMain.setProgressKind(FiKind);
  setMainBar(0, QString());
  FaTray.setProgressHint(QString());
  if (FiKind == pkDetails) FpDetails->showForRun(info);
  // In silent mode the watcher stays off. Otherwise its step is also called directly, so that the
  // tray window need not wait a second for the first tick.
  if (FiKind == pkTray && !appState().bSilentMode.load()) {
    FpTray->bar()->setValue(0);
    FpTray->bar()->setFormat(QStringLiteral("%p%"));
    FpTrayWatcher->start();
    watchTray();
  }
}

void TProgressDisplays::update(const TProgressInfo& info) {
  // The shown percentage never falls within a run: after 40, a report of 38 still shows 40. The
  // details window gets the report as it came.
  if (info.iPercent > FiPercent) FiPercent = info.iPercent;
  if (FiKind == pkDetails) {
    FpDetails->update(info);
  } else if (FiKind == pkMainForm || FiKind == pkTray) {
    if (FpTray->formVisible()) {
      FpTray->bar()->setValue(FiPercent);
      FpTray->bar()->setFormat(QStringLiteral("%p%"));
      FpTray->setPaused(info.bPaused);
    } else if (FaMain.isVisible() && !FaMain.isMinimized()) {
      // The main bar is not touched while the window is hidden or minimised.
      setMainBar(FiPercent, QString());
    }
  }
  FaTray.setProgressHint(QString::fromUtf8(progressTrayHint(info.sProfile, FiPercent)));
}

void TProgressDisplays::phaseText(const TProgressInfo& info) {
  if (info.sCurrentItem.empty()) return;
  const QString text = QString::fromUtf8(info.sCurrentItem);
  if (FiKind == pkDetails) FpDetails->setPhaseText(info.sCurrentItem);
  if (FpTray->formVisible()) {
    FpTray->setProfileLine(text + QStringLiteral(" ..."));
    FpTray->bar()->setFormat(text);
  }
  // Set even while the window is hidden; the text stays until the next setMainBar() call.
  FaMain.progressBar()->setFormat(text);
  FaTray.setProgressHint(text);
}

void TProgressDisplays::end() {
  FpTrayWatcher->stop();
  FpTray->hideWindow();
  // Tests the kind, so it has to come before the reset to pkNone.
  if (FiKind == pkDetails) FpDetails->runFinished();
  FiKind = pkNone;
  FiPercent = 0;
  FaMain.setProgressKind(pkNone);
  setMainBar(0, QString());
  FaTray.setProgressHint(QString());
}

void TProgressDisplays::watchTray() {
  if (FiKind != pkTray || appState().bSilentMode.load()) return;
  const bool mainVisible = FaMain.isVisible() && !FaMain.isMinimized();
  // A visible main window cancels the user's earlier closing of the tray window, which may then
  // appear again the next time the main window is hidden.
  if (mainVisible) FpTray->setClosedByUser(false);
  if (FpTray->closedByUser()) return;
  // The window that takes over shows the run's latest position (the hidden
  // one's bar was not touched meanwhile).
  if (mainVisible && FpTray->formVisible()) {
    setMainBar(std::max(FiPercent, FpTray->bar()->value()), QString());
    FpTray->hideWindow();
  } else if (!mainVisible && !FpTray->formVisible()) {
    QProgressBar* main = FaMain.progressBar();
    FpTray->bar()->setValue(std::max(FiPercent, main->value()));
    FpTray->bar()->setFormat(QStringLiteral("%p%"));
    FpTray->showForRun(toDisplay(FsProfile), queuedProfiles().size() >= 2);
  }
}

}  // namespace vorsa
