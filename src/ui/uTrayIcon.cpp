/*
 * Keeps a tray icon, its menu and the balloons in step with the main window and the run state.
 * Several entries trigger the main form's own actions, so both places do the same thing.
 * retranslate() reads the current state again and refreshes captions, enabled states, icon and
 * hint; it runs as the menu opens and after the state changes made here. The entries of the
 * profile submenu come from rebuildProfileMenu(). Where the icon cannot be used, hiding becomes
 * minimising and balloons go out over D-Bus.
 */
#include "ui/uTrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/uGlobalSettings.h"
#include "run/_functions_run_profile.h"
#include "run/uSilentMode.h"
#include "schedule/uRunQueue.h"
#include "shell/_startup_procs.h"
#include "shell/uMainFormTexts.h"
#include "shell/uSessionEnd.h"
#include "text/lang_tables.h"
#include "ui/frmMain.h"
#include "ui/uProfileWindows.h"
#include "ui/uUiSupport.h"

namespace vorsa {

namespace {
// A desktop notification over D-Bus, for desktops without a tray.
void notifyDesktop(const QString& sTitle, const QString& sText, bool bError, int iSeconds) {
  // The argument order and types are fixed by the Notify call: name, id to replace (0 for a new
  // one), icon, title, text, actions, hints, timeout in milliseconds. The urgency hint has to be a
  // byte, hence uchar: 2 is critical, 1 is normal.
  QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                  QStringLiteral("/org/freedesktop/Notifications"),
                                                  QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  m << QString::fromUtf8(kAppName) << uint(0) << QString::fromLatin1(kExecutableName) << sTitle << sText
    << QStringList() << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue<uchar>(bError ? 2 : 1)}}
    << iSeconds * 1000;
  // Sent without waiting for a reply, so a slow notification service does not hold up the caller.
  QDBusConnection::sessionBus().call(m, QDBus::NoBlock);
}
}  // namespace

TTrayIcon::TTrayIcon(TfrmMain& mainForm, QObject* parent) : QObject(parent), FaMain(mainForm) {
  setObjectName(QStringLiteral("trayIcon"));
  // No parent, because a QMenu accepts only a widget as parent and this object is none.
  // setContextMenu() does not take ownership either, so the destructor deletes the menu.
  FpMenu = new QMenu();
  FpMenu->setObjectName(QStringLiteral("pmTray"));
  FpShowHide = FpMenu->addAction(QString(), this, &TTrayIcon::showOrHideMainWindow);
  QFont bold = FpShowHide->font();
  bold.setBold(true);
  FpShowHide->setFont(bold);  // the default entry
  FpOptions = FpMenu->addAction(QString(), [this] { FaMain.action(mcOptions)->trigger(); });
  FpSilent = FpMenu->addAction(QString(), [] { setSilentMode(!appState().bSilentMode.load(), scTray); });
  FpProfiles = FpMenu->addMenu(QString());
  FpProfiles->setObjectName(QStringLiteral("pmTrayProfiles"));
  FpMenu->addSeparator();
  FpLog = FpMenu->addAction(QString(), [this] { FaMain.action(mcShowLog)->trigger(); });
  FpWeb = FpMenu->addAction(QString(), [this] { FaMain.action(mcWebPage)->trigger(); });
  FpAbout = FpMenu->addAction(QString(), [this] { FaMain.action(mcAbout)->trigger(); });
  FpMenu->addSeparator();
  FpExitAnd = FpMenu->addMenu(QString());
  FpLogOff = FpExitAnd->addAction(QString(), [] { closeProgramAndEndSession(seLogOff); });
  FpReboot = FpExitAnd->addAction(QString(), [] { closeProgramAndEndSession(seReboot); });
  FpPowerOff = FpExitAnd->addAction(QString(), [] { closeProgramAndEndSession(sePowerOff); });
  FpExit = FpMenu->addAction(QString(), [this] { FaMain.requestExit(); });

  FpIcon = new QSystemTrayIcon(this);
  FpIcon->setContextMenu(FpMenu);
  connect(FpIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // The context-menu reason is left out because the menu set above already serves it.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) showOrHideMainWindow();
  });
  connect(FpIcon, &QSystemTrayIcon::messageClicked, this, [this] { FaMain.action(mcShowLog)->trigger(); });
  FpAnimation = new QTimer(this);
  // At 100 ms a frame, the eight frames of a full turn take 0.8 seconds.
  FpAnimation->setInterval(100);
  connect(FpAnimation, &QTimer::timeout, this, &TTrayIcon::animate);
  // Silent mode, runs and the window can change while the menu is closed, so its entries are
  // brought up to date just before it is seen.
  connect(FpMenu, &QMenu::aboutToShow, this, &TTrayIcon::retranslate);
  retranslate();
  rebuildProfileMenu();
  applySettings();
}

void TTrayIcon::applySettings() {
  FpIcon->setVisible(!globalSettings().bHideSysIcon);
  retranslate();
}

TTrayIcon::~TTrayIcon() { delete FpMenu; }

// An icon switched off in the settings counts as no tray, so hideMainWindow() does not hide a
// window that the icon could not bring back.
bool TTrayIcon::available() const {
  return QSystemTrayIcon::isSystemTrayAvailable() && FpIcon->isVisible();
}

bool TTrayIcon::animating() const { return FpAnimation->isActive(); }

void TTrayIcon::showOrHideMainWindow() {
  const TAppState& app = appState();
  if (!app.bStartupFinished.load() || app.bClosing.load()) return;
  // Qt reports a minimised window as visible, so without the second test a click would hide it
  // instead of restoring it.
  if (FaMain.isVisible() && !FaMain.isMinimized()) hideMainWindow();
  else showMainWindow();
}

void TTrayIcon::hideMainWindow() {
  if (!available()) {
    // No tray to come back from: minimise instead of hiding.
    FaMain.showMinimized();
    // bInTray stays untouched on this path, because the window is still reachable from the
    // taskbar.
    return;
  }
  FaMain.hide();
  appState().bInTray = true;
  retranslate();
  const TEngineOptions options = engineOptions();
  // Shown at most once in the life of this object. The flag is set only when the notice is really
  // requested, so a first hide during a run or in silent mode leaves it for a later one.
  if (!FbNoticeShown && options.bShowBalloonHints && !appState().bSilentMode.load() && !isRunInProgress()) {
    FbNoticeShown = true;
    showBalloon(tx(balloonHints().sNoteTitle), tx(mainFormTexts().sMinimizedNotice), biInfo, 20);
  }
}

void TTrayIcon::showMainWindow() {
  FaMain.showNormal();
  FaMain.raise();
  FaMain.activateWindow();
  appState().bInTray = false;
  retranslate();
}

void TTrayIcon::showBalloon(const std::string& sTitle, const std::string& sText, TBalloonIcon aIcon, int iSeconds) {
  // Checked before the route is chosen, so silent mode and the balloon setting hold for tray
  // messages and desktop notifications alike.
  if (appState().bSilentMode.load() || !engineOptions().bShowBalloonHints) return;
  const QString title = toDisplay(sTitle);
  const QString text = QString::fromUtf8(sText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // A visible icon is not enough: a tray without message support also takes the D-Bus route.
  if (available() && QSystemTrayIcon::supportsMessages()) {
    const auto icon = aIcon == biError ? QSystemTrayIcon::Critical
                                       : aIcon == biWarning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information;
    FpIcon->showMessage(title, text, icon, iSeconds * 1000);
  } else {
    notifyDesktop(title, text, aIcon == biError, iSeconds);
  }
}

void TTrayIcon::setRunActive(bool bActive) {
  FbRunActive = bActive;
  if (bActive && engineOptions().bAnimatedTrayIcon) FpAnimation->start();
  else {
    // Also reached when a run starts with the animation switched off. The timer has to stop and
    // the hint be cleared before retranslate(), which puts back the still icon only while the
    // timer is idle and shows a remaining hint in place of the title.
    FpAnimation->stop();
    FiFrame = 0;
    FsProgressHint.clear();
  }
  retranslate();
}

void TTrayIcon::setProgressHint(const QString& sHint) {
  // Kept in the field as well, so that a later retranslate() shows the progress again and not the
  // plain title.
  FsProgressHint = sHint;
  FpIcon->setToolTip(sHint.isEmpty() ? applicationTitle() : sHint);
}

void TTrayIcon::animate() {
  FiFrame = (FiFrame + 1) % 8;
  // Frames go 0 to 7 and start over. The silent argument has no effect once a frame is given.
  FpIcon->setIcon(programIcon(false, FiFrame));
}

void TTrayIcon::runProfileFromTray(const std::string& sName) {
  // The entry may have been enabled before another run began, so the state is tested again at the
  // click.
  if (isRunInProgress()) return;
  TProfileListModel& list = FaMain.listModel();
  // The group tab is set in both the widget and the model before the selection is made. The old
  // selection is cleared first, so that runSelected() gets just this profile and passes it to
  // requestProfileRun as a run by the user.
  FaMain.groupTabs()->setCurrentIndex(0);
  list.setGroupTab(0);
  list.clearSelection();
  list.select(sName);
  FaMain.reloadList();
  list.runSelected([](const std::string& n) { return requestProfileRun(n, rtUser); });
}

void TTrayIcon::rebuildProfileMenu() {
  if (FbRebuilding) return;  // never twice at the same time
  FbRebuilding = true;
  FpProfiles->clear();
  int index = 0;
  for (const std::string& name : listProfiles()) {
    QMenu* entry = FpProfiles->addMenu(toDisplay(name));
    entry->menuAction()->setObjectName(QStringLiteral("trayProfile%1").arg(index++));
    // The name is captured by value because the action outlives the loop. It is the stored name,
    // not the caption, which toDisplay() may have altered.
    QAction* run = entry->addAction(qtx(mainFormTexts().sTrayRunProfile), [this, name] { runProfileFromTray(name); });
    run->setEnabled(!isRunInProgress());
    QAction* properties = entry->addAction(qtx(mainFormTexts().sTrayProfileProperties),
                                           [name] { openProfileEditorFor(eeEdit, name); });
    // The running profile is not edited, as in the main window.
    std::string running;
    {
      // The name is a string guarded by aTextLock, so it is copied under the lock and compared
      // after the lock is released.
      std::lock_guard<std::mutex> g(appState().aTextLock);
      running = appState().sRunningProfile;
    }
    // While "Docs" runs, the properties of "Docs" are disabled, also if the case differs, and
    // those of the other profiles stay open.
    properties->setEnabled(!isRunInProgress() || !sameTextNoCase(running, name));
  }
  FbRebuilding = false;
}

void TTrayIcon::retranslate() {
  const TMainFormTexts& t = mainFormTexts();
  const bool silent = appState().bSilentMode.load();
  // The same test as in showOrHideMainWindow(), so the caption names what the click will do.
  const bool hidden = !FaMain.isVisible() || FaMain.isMinimized();
  FpShowHide->setText(hidden ? QString::fromUtf8(substitute(tx(t.sTrayRestore), {kAppName})) : qtx(t.sTrayMinimize));
  FpOptions->setText(qtx(t.sOptions));
  FpOptions->setEnabled(FaMain.action(mcOptions)->isEnabled());
  FpSilent->setText(qtx(silent ? silentModeTexts().sOff : silentModeTexts().sOn));
  FpSilent->setEnabled(!isRunInProgress());
  FpProfiles->setTitle(qtx(t.sTrayProfiles));
  FpLog->setText(qtx(t.sShowLog));
  FpLog->setEnabled(FaMain.action(mcShowLog)->isEnabled());
  FpWeb->setText(qtx(t.sWebPage));
  FpWeb->setEnabled(FaMain.action(mcWebPage)->isEnabled());
  FpAbout->setText(qtx(t.sAbout));
  FpExitAnd->setTitle(qtx(t.sTrayExitAnd));
  FpLogOff->setText(qtx(t.sLogOff));
  FpReboot->setText(qtx(t.sReboot));
  FpPowerOff->setText(qtx(t.sPowerOff));
  FpExit->setText(qtx(t.sExit));
  // Relies on rebuildProfileMenu() adding the run action first in each submenu. Only that action
  // is refreshed here; the properties action keeps its state until the next rebuild.
  for (QAction* a : FpProfiles->actions())
    if (QMenu* m = a->menu(); m && !m->actions().isEmpty()) m->actions().front()->setEnabled(!isRunInProgress());
  // While the animation runs, animate() sets the icon; a still picture here would interrupt it
  // until the next frame.
  if (!FpAnimation->isActive()) FpIcon->setIcon(programIcon(silent));
  FpIcon->setToolTip(FsProgressHint.isEmpty() ? applicationTitle() : FsProgressHint);
}

}  // namespace vorsa
