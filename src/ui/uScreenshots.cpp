#include "ui/uScreenshots.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeView>

#include <cstdio>

#include "common/_global_vars.h"
#include "profiles/uGlobalSettings.h"
#include "schedule/threadFolderSize.h"
#include "shell/_functions_main_form.h"
#include "text/language.h"
#include "ui/frmMain.h"
#include "remote/uServerProtocol.h"
#include "ui/frmMessageBox.h"
#include "ui/frmServer.h"
#include "ui/frmProgressDetails.h"
#include "ui/frmProgressTray.h"
#include "ui/uProfileTableModel.h"
#include "ui/uTrayIcon.h"
#include "ui/uWindowsFrontEnd.h"

namespace vorsa {

namespace {
// Waits for layouts and paint events to settle.
void settle() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
  }
}

// The server window over a running server with two clients logged in, one of them blocked.
std::unique_ptr<QWidget> serverPicture(int iPage) {
  TCommandServer& server = commandServer();
  static std::vector<std::unique_ptr<QTcpSocket>> clients;  // logged in for every language's picture
  if (!server.isRunning()) {
    QTcpServer probe;  // a free port
    probe.listen(QHostAddress::LocalHost);
    const int port = probe.serverPort();
    probe.close();
    serverConsole().execute("server start port:" + std::to_string(port) + " local");
    for (const char* name : {"anna", "buero-pc"}) {
      auto c = std::make_unique<QTcpSocket>();
      c->connectToHost(QHostAddress::LocalHost, quint16(server.port()));
      c->waitForConnected(3000);
      c->write(QByteArray::fromStdString(encodeInt(rcLogIn) + encodeLine("192.168.1.20") + encodeLine(name) +
                                         encodeLine("1.0.1")));
      c->waitForBytesWritten(3000);
      clients.push_back(std::move(c));
    }
    for (int i = 0; i < 200 && server.users().size() < 2; ++i) {
      QApplication::processEvents();
      QThread::msleep(10);
    }
    if (const std::optional<TUser> u = server.findUser("buero-pc")) server.blockUser(u->iUserID, true, 0);
    serverConsole().execute("clientlist");
  }
  auto w = std::make_unique<TfrmServer>(server, serverConsole());
  w->pages()->setCurrentIndex(iPage);
  return w;
}

// A widget that shows a menu's picture: menus are popups and cannot be grabbed as they are.
std::unique_ptr<QWidget> menuPicture(QMenu* menu) {
  menu->popup(QPoint(0, 0));
  settle();
  auto label = std::make_unique<QWidget>();
  const QPixmap pix = menu->grab();
  menu->hide();
  label->setFixedSize(pix.size());
  label->setAutoFillBackground(true);
  QPalette p = label->palette();
  p.setBrush(QPalette::Window, QBrush(pix));
  label->setPalette(p);
  return label;
}
// The fixture's running profile as the feeder reports it after a while.
TProgressInfo demoProgress(TProgressPhase aPhase) {
  TProgressInfo p;
  p.aPhase = aPhase;
  p.iKind = 2;
  p.sProfile = "Fotos";
  p.iCopyMode = 7;
  p.iItemsTotal = 1284;
  p.iItemsDone = 530;
  p.iBytesTotal = 4LL * 1073741824 + 734003200;
  p.iBytesDone = 2LL * 1073741824;
  p.iPercent = 42;
  p.iElapsedSeconds = 95;
  p.iBytesPerSecond = 22 * 1048576;
  p.iSecondsLeft = 125;
  p.iThreads = 2;
  p.sSourceDir = "/home/anna/Bilder/";
  p.sDestinationDir = "/media/anna/Sicherung/Fotos/";
  return p;
}

std::unique_ptr<QWidget> progressDetails(bool bLong) {
  auto details = std::make_unique<TfrmProgressDetails>();
  details->showForRun(demoProgress(ppStart));
  if (bLong) details->setDetailedView(true);
  details->update(demoProgress(ppUpdate));
  return details;
}
}  // namespace

std::vector<TScreenshot> screenshots() {
  return {
      {"main-window",
       [] {
         // The fixture's running profile shows its icon and the run's progress bar.
         TfrmMain* main = mainForm();
         main->reloadList();
         main->show();
         QApplication::setActiveWindow(main);
         // The details list measures the selected profile's folder, as it does on screen.
         folderSizeFlags().bEnabled = true;
         QApplication::processEvents();
         main->listModel().setSelection({});
         main->reloadList();
         main->reportView()->selectionModel()->select(main->tableModel()->index(0, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
         for (int i = 0; i < 200 && isFolderSizeRunning(); ++i) {
           QApplication::processEvents();
           QThread::msleep(25);
         }
         settle();
         main->progressPanelAction()->setVisible(true);
         main->progressBar()->setVisible(true);
         main->action(mcPauseRun)->setEnabled(true);
         main->action(mcStopRun)->setEnabled(true);
         main->progressBar()->setValue(42);
         main->progressBar()->setFormat(QStringLiteral("42%"));
         return std::unique_ptr<QWidget>();
       }},
      {"main-window-icons",
       [] {
         TfrmMain* main = mainForm();
         main->setView(0, false);
         main->updateCommands();  // no run in this picture
         main->show();
         return std::unique_ptr<QWidget>();
       }},
      {"main-window-list-details",
       [] {
         TfrmMain* main = mainForm();
         main->setView(3, false);
         main->updateCommands();
         main->show();
         return std::unique_ptr<QWidget>();
       }},
      {"tray-menu", [] { return menuPicture(trayIcon()->menu()); }},
      {"server-window", [] { return serverPicture(0); }},
      {"server-lists", [] { return serverPicture(1); }},
      {"server-rights", [] { return serverPicture(2); }},
      {"progress-details", [] { return progressDetails(false); }},
      {"progress-details-long", [] { return progressDetails(true); }},
      {"progress-tray",
       [] {
         auto tray = std::make_unique<TfrmProgressTray>();
         tray->showForRun(QStringLiteral("Fotos"), true);
         tray->bar()->setValue(42);
         return std::unique_ptr<QWidget>(std::move(tray));
       }},
      {"message-box",
       [] {
         TQuestion q = exitQuestion();
         TMessageBoxPlan plan;
         plan.bShowDontShowAgain = true;
         plan.iCountdownSeconds = 30;
         auto box = std::make_unique<TfrmMessageBox>(q, plan);
         return std::unique_ptr<QWidget>(std::move(box));
       }},
  };
}

int renderScreenshots(const std::string& sOutDir) {
  QDir().mkpath(QString::fromStdString(sOutDir));
  int written = 0;
  for (int lang : {int(DE), int(EN), int(FR)}) {
    setLanguage(lang);
    createWindows();
    for (const TScreenshot& shot : screenshots()) {
      std::unique_ptr<QWidget> own = shot.aMake();
      QWidget* w = own ? own.get() : mainForm();
      if (own) own->show();
      settle();
      if (shot.aBeforeGrab) {
        shot.aBeforeGrab();
        settle();
      }
      const QString file = QStringLiteral("%1/%2-%3.png")
                               .arg(QString::fromStdString(sOutDir), QString::fromStdString(shot.sName),
                                    QString::fromStdString(languageCodeOf(TLanguageList(lang))));
      if (w->grab().save(file)) {
        ++written;
        std::printf("%s\n", file.toLocal8Bit().constData());
      } else {
        std::fprintf(stderr, "could not write %s\n", file.toLocal8Bit().constData());
      }
      if (own) own->close();
    }
    destroyWindows();
  }
  return written;
}

}  // namespace vorsa
