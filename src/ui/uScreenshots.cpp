#include "ui/uScreenshots.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTreeView>

#include <cstdio>

#include "common/_global_vars.h"
#include "profiles/uGlobalSettings.h"
#include "schedule/threadFolderSize.h"
#include "shell/_functions_main_form.h"
#include "text/language.h"
#include "ui/frmMain.h"
#include "ui/frmMessageBox.h"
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
         main->progressPanel()->setVisible(true);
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
         main->show();
         return std::unique_ptr<QWidget>();
       }},
      {"main-window-list-details",
       [] {
         TfrmMain* main = mainForm();
         main->setView(3, false);
         main->show();
         return std::unique_ptr<QWidget>();
       }},
      {"tray-menu", [] { return menuPicture(trayIcon()->menu()); }},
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
