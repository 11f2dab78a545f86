/*
 * Carries the engine's calls from whichever thread makes them to the main thread and on to the
 * callbacks in FaSinks, skipping those not set. ask() blocks its caller until there is an answer,
 * while balloons, row states, status texts and progress are queued from other threads and run
 * directly on the main one. One message box is open at a time; planMessageBox() decides whether a
 * question arriving meanwhile is queued or just answered. This object has to live on the main
 * thread, as invokeMethod() runs the calls in the object's thread.
 */
#include "ui/uWindowObserver.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include "common/_global_vars.h"
#include "logging/_functions_log.h"
#include "profiles/uGlobalSettings.h"
#include "run/uSilentMode.h"
#include "shell/uMessageBoxPolicy.h"
#include "ui/frmMessageBox.h"
#include "ui/frmProfilePreview.h"

namespace vorsa {

namespace {
bool onMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }
}  // namespace

TWindowObserver::TWindowObserver() { setObjectName(QStringLiteral("windowObserver")); }

TMessageButton TWindowObserver::ask(const TQuestion& question) {
  // A blocking queued call to one's own thread would deadlock, so the main thread calls directly.
  if (onMainThread()) return askOnMainThread(question);
  TMessageButton answer = question.aDefault;
  // Capturing by reference works because this thread waits until the lambda has run. The default
  // set above stands if the call is not delivered.
  QMetaObject::invokeMethod(this, [&] { answer = askOnMainThread(question); }, Qt::BlockingQueuedConnection);
  return answer;
}

TMessageButton TWindowObserver::askOnMainThread(const TQuestion& question) {
  TAppState& app = appState();
  const TEngineOptions options = engineOptions();
  TMessageBoxContext ctx;
  ctx.bBoxOpen = app.bMessageBoxOpen.load() || FpOpenBox;
  ctx.bSilentMode = app.bSilentMode.load();
  ctx.bShowCountdown = options.bMsgBoxShowCountdown;
  ctx.iCountdown = options.iMsgBoxCountdown;
  const TMessageBoxPlan plan = planMessageBox(question, ctx);
  switch (plan.aStep) {
    case msSuppressed: return plan.aAnswer;
    case msBusyQueue:
      // The asker gets the planned answer at once and does not wait. The question is shown later,
      // and what the user then clicks is not returned to the asker.
      FaQueued.push_back(question);
      return plan.aAnswer;
    case msBusyAnswer:
      writeSystemLog("Question answered with its most careful answer (another message box was open)");
      return plan.aAnswer;
    case msShow: break;
  }

  QWidget* parent = FaSinks.dialogParent ? FaSinks.dialogParent() : nullptr;
  TfrmMessageBox box(question, plan, parent);
  if (FaSinks.mayOfferClose) box.setCloseButtonEnabled(FaSinks.mayOfferClose());
  // Both marks are set before exec(), whose nested event loop can deliver another question that
  // must find this box open.
  app.bMessageBoxOpen = true;
  FpOpenBox = &box;
  // Fires once the event loop of exec() runs, so the hook sees the box on screen. With the box as
  // context the call is dropped if the box is gone first.
  if (aOnBoxShown) QTimer::singleShot(0, &box, [this, &box] { aOnBoxShown(box); });
  box.exec();
  FpOpenBox = nullptr;
  app.bMessageBoxOpen = false;

  const TMessageButton answer = box.answer();
  if (storeMessageBoxAnswer(question, answer, box.dontShowAgainTicked(), box.silentModeTicked()))
    setSilentMode(true, scMessageBox);
  if (answer == mbClose && FaSinks.closeButton) FaSinks.closeButton();
  // Deferred by a timer, so that this answer reaches its asker before the next box opens.
  if (!FaQueued.empty()) QTimer::singleShot(0, this, &TWindowObserver::showQueuedNotice);
  return answer;
}

void TWindowObserver::showQueuedNotice() {
  if (FaQueued.empty() || FpOpenBox) return;
  const TQuestion next = FaQueued.front();
  // Taken off before it is asked; otherwise the queue test at the end of askOnMainThread() would
  // find it still there and show it again.
  FaQueued.pop_front();
  askOnMainThread(next);
}

void TWindowObserver::showBalloon(const std::string& sTitle, const std::string& sText, TBalloonIcon aIcon,
                                  int iSeconds) {
  if (appState().bSilentMode.load()) return;
  // Captures copies, because a queued call runs after the caller's references may have ended.
  QMetaObject::invokeMethod(this, [=, this] {
    if (FaSinks.balloon) FaSinks.balloon(sTitle, sText, aIcon, iSeconds);
  }, onMainThread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

void TWindowObserver::setRowState(const std::string& sProfile, TRowState aState) {
  QMetaObject::invokeMethod(this, [=, this] {
    if (FaSinks.rowState) FaSinks.rowState(sProfile, aState);
  }, onMainThread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

void TWindowObserver::setStatusText(const std::string& sText) {
  QMetaObject::invokeMethod(this, [=, this] {
    if (FaSinks.statusText) FaSinks.statusText(sText);
  }, onMainThread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

TPreviewAnswer TWindowObserver::showPreview(TPreviewPlan& plan) { return previewWindow()->showPlan(plan); }

void TWindowObserver::onProgress(const TProgressInfo& progress) {
  // Never waits for the main thread: a copy or mail thread only queues.
  QMetaObject::invokeMethod(this, [=, this] {
    if (FaSinks.progress) FaSinks.progress(progress);
  }, onMainThread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

}  // namespace vorsa
