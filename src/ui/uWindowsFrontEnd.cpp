/*
 * Creates the program's windows, wires them to the rest of the program through callbacks, and
 * takes them down again. One static record owns the windows, and the accessors hand out plain
 * pointers from it that callers must test for null. createWindows builds the main window first,
 * then the tray icon that refers to it, then the progress displays that refer to both, and gives
 * the observer sinks that forward run events to them. destroyWindows cuts those callbacks before
 * it deletes their targets. addWindowHooks passes the sequence to the start-up, which makes the
 * application object before any window.
 */
#include "ui/uWindowsFrontEnd.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QUrl>

#include <memory>

#include "common/_global_vars.h"
#include "profiles/uGlobalSettings.h"
#include "remote/uParameterProcessing.h"
#include "run/uSilentMode.h"
#include "schedule/uDriveArrival.h"
#include "shell/uJumpList.h"
#include "shell/uOptionsApply.h"
#include "ui/frmMain.h"
#include "ui/frmServer.h"
#include "ui/uProgressDisplays.h"
#include "ui/uProfileWindows.h"
#include "ui/frmOptions.h"
#include "ui/uLanguageSwitch.h"
#include "ui/frmLog.h"
#include "ui/frmProfilePreview.h"
#include "ui/frmStatistic.h"
#include "ui/uTrayIcon.h"
#include "ui/uUiSupport.h"
#include "ui/uWindowObserver.h"

namespace vorsa {

namespace {
// Holds the owners of the windows and the ids of the two registered listeners. Members are
// destroyed in reverse order, so the options dialog goes before the main window that is its
// parent.
struct TWindows {
  std::shared_ptr<TWindowObserver> aObserver;
  std::unique_ptr<TfrmMain> aMain;
  std::unique_ptr<TTrayIcon> aTray;
  std::unique_ptr<TProgressDisplays> aProgress;
  std::unique_ptr<TfrmOptions> aOptions;  // a child of the main window once made
  // Zero means not registered; destroyWindows tests for it before removing a listener.
  int iSilentListener = 0;
  int iTrayLanguage = 0;
};
// The static inside the function is built on the first call, so no other static object can meet it
// half made.
TWindows& windows() {
  static TWindows w;
  return w;
}

// A second start of the program: the first visible window of the program
// comes forward (a modal dialog before the others, the main window last);
// from the tray the main window is shown again.
void bringProgramForward() {
  TfrmMain* main = mainForm();
  if (!main || appState().bClosing.load()) return;
  // Hidden and in the tray are handled alike: the tray icon does the showing. Without a tray icon
  // nothing happens here.
  if (appState().bInTray.load() || !main->isVisible()) {
    if (TTrayIcon* tray = trayIcon()) tray->showMainWindow();
    return;
  }
  // An active modal dialog blocks input to the other windows, so raising one of those would leave
  // the user stuck.
  QWidget* target = QApplication::activeModalWidget();
  if (!target) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      const Qt::WindowType type = w->windowType();
      if (w == main || !w->isVisible() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
      // The first visible window is kept until a dialog turns up, and a dialog is not replaced.
      // With a plain window, dialog A and dialog B in that order, A comes forward.
      if (!target || (qobject_cast<QDialog*>(w) && !qobject_cast<QDialog*>(target))) target = w;
    }
  }
  if (!target) {
    // Raising alone does not restore a minimised window.
    if (main->isMinimized()) main->showNormal();
    target = main;
  }
  target->raise();
  target->activateWindow();
}

// The hooks look the windows up when they are called instead of capturing pointers, so a call that
// comes while no windows exist does nothing.
THandOverWindowHooks handOverWindowHooks() {
  THandOverWindowHooks h;
  h.bringToFront = bringProgramForward;
  h.minimize = [] {
    TfrmMain* main = mainForm();
    if (main && !appState().bInTray.load() && main->isVisible()) main->showMinimized();
  };
  h.restore = [] {
    TfrmMain* main = mainForm();
    if (!main) return;
    // A window in the tray comes back through the tray icon, the way it went there, and not
    // through showNormal below.
    if (appState().bInTray.load()) {
      if (TTrayIcon* tray = trayIcon()) tray->showMainWindow();
      return;
    }
    main->showNormal();
    main->raise();
    main->activateWindow();
  };
  h.jumpListTask = [](const std::string& sTask) {
    // The update check comes with the about window; the web task exists only with an address.
    const std::string address = sTask == "web" ? programWebAddress() : std::string();
    // A task other than "web" leaves the address empty and so reports false, as does an address
    // that could not be opened.
    return !address.empty() && QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
  };
  h.minimizeToTray = [] {
    TfrmMain* main = mainForm();
    TTrayIcon* tray = trayIcon();
    if (!main || !tray || appState().bInTray.load()) return;
    // A window that is merely hidden is shown first, so that it ends in the tray.
    if (!main->isVisible()) main->show();
    tray->hideMainWindow();
  };
  return h;
}

// Registered by createWindows. Switching silent mode on closes the open dialogs and then hides the
// main window; switching it off refreshes the texts but does not bring the window back.
void onSilentModeChanged(bool bOn) {
  TWindows& w = windows();
  if (!w.aMain) return;
  if (bOn) {
    // Dialogs close through their own close path: one with unsaved edits asks or stays.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != w.aMain.get() && top->isVisible() && top->isWindow() && qobject_cast<QDialog*>(top)) top->close();
    if (w.aTray) w.aTray->hideMainWindow();
  }
  w.aMain->retranslate();
  if (w.aTray) w.aTray->retranslate();
}
}  // namespace

TfrmMain* mainForm() { return windows().aMain.get(); }
TTrayIcon* trayIcon() { return windows().aTray.get(); }
// Available earlier than the windows: createApplication already makes the observer.
TWindowObserver* windowObserver() { return windows().aObserver.get(); }
TProgressDisplays* progressDisplays() { return windows().aProgress.get(); }

// Gives null while there is no main window, since the dialog needs it as parent. Later calls
// return the same dialog.
TfrmOptions* optionsForm() {
  TWindows& w = windows();
  if (!w.aOptions && w.aMain) w.aOptions = std::make_unique<TfrmOptions>(w.aMain.get());
  return w.aOptions.get();
}

void showOptions(int iStartPage) {
  TfrmOptions* options = optionsForm();
  if (!options) return;
  // A dialog that is already open keeps its page; iStartPage counts only for a fresh opening.
  if (options->isVisible()) {
    options->raise();
    options->activateWindow();
    return;
  }
  options->setStartPage(iStartPage);
  // The same object serves repeated openings, so it is prepared again before exec, which returns
  // when the dialog closes.
  options->showing();
  options->exec();
}

void createWindows() {
  TWindows& w = windows();
  // In a normal start createApplication has installed the observer already; this makes one when
  // the windows are created without the start-up.
  if (!w.aObserver) {
    w.aObserver = std::make_shared<TWindowObserver>();
    setUiObserver(w.aObserver);
  }
  w.aMain = std::make_unique<TfrmMain>();
  w.aTray = std::make_unique<TTrayIcon>(*w.aMain);
  TfrmMain* main = w.aMain.get();
  TTrayIcon* tray = w.aTray.get();
  // These callbacks hold a plain pointer to the tray icon, which can only be made after the main
  // window it refers to.
  main->aShowOrHide = [tray] { tray->showOrHideMainWindow(); };
  main->aTrayAvailable = [tray] { return tray->available(); };
  main->aListReloaded = [tray] { tray->rebuildProfileMenu(); };
  w.aProgress = std::make_unique<TProgressDisplays>(*main, *tray);
  TProgressDisplays* progress = w.aProgress.get();

  TWindowSinks sinks;
  sinks.balloon = [tray](const std::string& t, const std::string& s, TBalloonIcon i, int secs) {
    tray->showBalloon(t, s, i, secs);
  };
  sinks.rowState = [main, tray](const std::string& name, TRowState state) {
    main->setRowState(name, state);
    tray->setRunActive(state == rsRunning);
  };
  sinks.statusText = [main](const std::string& text) { main->setStatusTextFromRun(text); };
  sinks.progress = [progress](const TProgressInfo& info) { progress->onProgress(info); };
  sinks.closeButton = [tray] { tray->showOrHideMainWindow(); };
  // Close hides the window (to the tray, or minimised without one): only while it is shown.
  sinks.mayOfferClose = [main] { return main->isVisible() && !main->isMinimized(); };
  // A box raised from an open dialog belongs to that dialog. With no active window and a hidden
  // main window the box gets no parent.
  sinks.dialogParent = [main]() -> QWidget* {
    QWidget* active = QApplication::activeWindow();
    return active ? active : (main->isVisible() ? main : nullptr);
  };
  // The sinks hold plain pointers to the windows, so destroyWindows must empty them before it
  // deletes anything they point to.
  w.aObserver->setSinks(std::move(sinks));
  w.iSilentListener = addSilentModeListener(onSilentModeChanged);
  w.iTrayLanguage = addLanguageFollower([tray] {
    tray->retranslate();
    rebuildJumpList(true);  // the task titles are in the language
  });
  TOptionsApplyHooks options;
  options.afterReload = [](bool bLanguageChanged) {
    // The language changes first, so that the list and the tray icon are refreshed under the new
    // one.
    if (bLanguageChanged) applyLanguage(globalSettings().iLanguage);
    if (TfrmMain* m = mainForm()) m->reloadList();
    if (TTrayIcon* t = trayIcon()) t->applySettings();
  };
  setOptionsApplyHooks(std::move(options));
  setHandOverWindowHooks(handOverWindowHooks());
  main->restoreWindowState(globalSettings());
  if (kCommandServerEnabled) setServerWindowHooks(showServerWindow, hideServerWindow);
  setNewDriveHandler([](const TNewDriveInfo& info) { offerNewDrive(info); });
}

// Cuts the callbacks first, then deletes the windows, dependents before what they refer to, and
// lets go of the observer last.
void destroyWindows() {
  TWindows& w = windows();
  if (w.iSilentListener) removeSilentModeListener(w.iSilentListener);
  // Cleared so that a second call does not remove the same id again.
  w.iSilentListener = 0;
  if (w.iTrayLanguage) removeLanguageFollower(w.iTrayLanguage);
  w.iTrayLanguage = 0;
  setOptionsApplyHooks({});
  setHandOverWindowHooks({});
  // The observer outlives the windows for a while; with empty sinks it no longer reaches them.
  if (w.aObserver) w.aObserver->setSinks({});
  setServerWindowHooks(nullptr, nullptr);
  destroyServerWindow();
  // The displays were built on references to the main window and the tray icon, so they go before
  // both.
  w.aProgress.reset();
  setNewDriveHandler(nullptr);
  destroyProfileWindows();  // they belong to the main window
  // The dialog has an owner here and a Qt parent. Were the main window deleted first, it would
  // delete the dialog too, and this pointer would delete it a second time.
  w.aOptions.reset();
  destroyStatisticsWindow();
  destroyLogWindow();
  destroyPreviewWindow();
  w.aTray.reset();
  w.aMain.reset();
  setUiObserver(nullptr);
  w.aObserver.reset();
}

void addWindowHooks(TLifeCycleHooks& hooks) {
  hooks.createApplication = [](int& argc, char** argv) -> std::unique_ptr<QCoreApplication> {
    // Qt needs the application object before any widget is made, and the icon set below belongs to
    // it as well.
    auto app = std::make_unique<QApplication>(argc, argv);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kExecutableName));
    QApplication::setWindowIcon(programIcon(false));
    // The window hides to the tray; the program ends through its own close.
    QApplication::setQuitOnLastWindowClosed(false);
    TWindows& w = windows();
    // Installed before the windows exist, so the observer is in place early; its sinks stay unset
    // until createWindows fills them.
    w.aObserver = std::make_shared<TWindowObserver>();
    setUiObserver(w.aObserver);
    return app;
  };
  hooks.showWindows = [] {
    createWindows();
    TfrmMain* main = mainForm();
    const TGlobalSettings settings = globalSettings();
    if (appState().bSilentMode.load() || settings.bStartMinimised) {
      // The window has not been shown yet, so marking the state is enough to start in the tray.
      // Without a tray the window starts minimised, which leaves the user a way to reach it.
      if (trayIcon()->available()) appState().bInTray = true;
      else main->showMinimized();
    } else {
      main->show();
    }
    trayIcon()->retranslate();
  };
  hooks.saveState = [] {
    if (TfrmMain* main = mainForm()) main->saveWindowState();
  };
  hooks.endWindows = [] { destroyWindows(); };
}

}  // namespace vorsa
