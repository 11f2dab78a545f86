/*
 * Renders the program's windows to PNG files, once for each of three languages. screenshots()
 * lists named entries, each with a function that makes a widget and sometimes a step to run before
 * the grab; renderScreenshots() works through them in order on newly created windows. An entry
 * that returns null stands for the main window, which it has set up itself. The helpers fill the
 * windows with fixed sample data, and in doing so write files, start a server and change global
 * state such as the run counters, so they need a data directory they may write to and the
 * fixture's profiles.
 */
#include "ui/uScreenshots.h"

#include <QApplication>
#include <QDateTime>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeView>
#include <QTreeWidget>

#include <cerrno>
#include <cstdio>
#include <sys/time.h>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "copy/uCopyWorkerTexts.h"
#include "logging/_functions_log_files.h"
#include "logging/_functions_run_log.h"
#include "logging/uLogViewer.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/uGlobalSettings.h"
#include "schedule/threadFolderSize.h"
#include "profiles/uProfileEditTexts.h"
#include "remote/uServerProtocol.h"
#include "run/uPreviewModel.h"
#include "shell/_functions_main_form.h"
#include "text/language.h"
#include "ui/frmDriveLetterChange.h"
#include "ui/frmMain.h"
#include "ui/frmMessageBox.h"
#include "ui/frmNewDriveInfo.h"
#include "ui/frmProfilePreview.h"
#include "ui/frmProfilesExport.h"
#include "ui/frmProfilesImport.h"
#include "ui/frmProfileSettings.h"
#include "ui/frmProfileSettingsAdvanced.h"
#include "ui/frmProfileSettingsArchiveOptions.h"
#include "ui/frmProfileSettingsIncludeExclude.h"
#include "ui/frmProgressDetails.h"
#include "ui/frmProgressTray.h"
#include "ui/frmServer.h"
#include "ui/frmOptions.h"
#include "ui/frmLog.h"
#include "ui/frmStatistic.h"
#include "ui/uProfileTableModel.h"
#include "ui/uTrayIcon.h"
#include "ui/uUiSupport.h"
#include "ui/uWindowsFrontEnd.h"

namespace vorsa {

namespace {
// Waits for layouts and paint events to settle.
void settle() {
  // Handling one event can post others, as when a layout leads to a resize and that to a repaint,
  // hence several rounds. Five is a fixed number and no proof that the queue is empty; work done
  // in the background needs a wait of its own.
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
  }
}

// The server window over a running server with two clients logged in, one of them blocked.
std::unique_ptr<QWidget> serverPicture(int iPage) {
  TCommandServer& server = commandServer();
  static std::vector<std::unique_ptr<QTcpSocket>> clients;  // logged in for every language's picture
  // Only the first call starts the server and logs the clients in. Later pages and languages find
  // it running, and the static vector keeps the sockets open, since destroying them would end the
  // connections.
  if (!server.isRunning()) {
    QTcpServer probe;  // a free port
    probe.listen(QHostAddress::LocalHost);
    const int port = probe.serverPort();
    // The port number is read before the probe closes, and the probe closes before the server
    // starts, because both cannot listen on the same port.
    probe.close();
    serverConsole().execute("server start port:" + std::to_string(port) + " local");
    for (const char* name : {"anna", "buero-pc"}) {
      auto c = std::make_unique<QTcpSocket>();
      c->connectToHost(QHostAddress::LocalHost, quint16(server.port()));
      c->waitForConnected(3000);
      // A plain socket plays the client: the login code and its three lines go out in one write.
      c->write(QByteArray::fromStdString(encodeInt(rcLogIn) + encodeLine("192.168.1.20") + encodeLine(name) +
                                         encodeLine("1.0.1")));
      c->waitForBytesWritten(3000);
      clients.push_back(std::move(c));
    }
    // Waits about two seconds at most (200 times 10 ms) for both logins and handles events
    // meanwhile. After that the picture is made with whichever users are there, which is why the
    // lookup below allows for a missing one.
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

// The statistics window on one of its pages, over the fixture's totals.
std::unique_ptr<QWidget> statisticsPicture(int iPage) {
  auto w = std::make_unique<TfrmStatistic>();
  w->show();
  w->pages()->setCurrentIndex(iPage);
  return w;
}

// The fixture's day: three runs written by the run log in the picture's
// language, one of them with errors; an older day makes a second bold date.
std::unique_ptr<QWidget> logPicture(bool bOnlyErrors) {
  const QDate day(2026, 12, 14);
  // Pins the log's today to the fixture's day, so that the picture does not depend on the clock.
  // Nothing here sets it back.
  setLogTodayForTest([day] { return day; });
  TThreadStringList buffer;
  const TCopyWorkerStrings& t = copyWorkerStrings();
  auto run = [&](const std::string& sProfile, int iProcessed, const std::vector<std::pair<int, std::string>>& lines) {
    TRunCounters& rc = appState().runCounters;
    // The figures follow from the item count: 1284 items give 942459852 bytes and 7 + 1284 / 40 =
    // 39 seconds, 3 items give 7 seconds. The cast comes before the multiplication, as an int
    // product would overflow from 2926 items on.
    rc.iBytesProcessed = int64_t(iProcessed) * 734003;
    beginRunLog(sProfile, &buffer);
    rc.iRunStart = 1000;
    rc.iRunEnd = 1000 + 7 + iProcessed / 40;
    int iErrors = 0;
    for (const auto& [iKind, sText] : lines) {
      // Set anew for every line, so that no code left by an earlier call is in force when the line
      // is added: EACCES for an error, 0 for the rest.
      errno = iKind == lkError ? EACCES : 0;
      iErrors += iKind == lkError;
      addLogLine(iKind == lkError ? errorTag() + " " + sText : sText, TLogLineKind(iKind), &buffer);
    }
    endRunLog(sProfile, iProcessed, iErrors, &buffer, 0);
  };
  run("Dokumente", 1284,
      {{lkAction, tx(t.sDirCreated) + ": /media/anna/Sicherung/Dokumente/bash"},
       {lkAction, tx(t.sFileCopied) + ": /usr/share/doc/bash/README  =>  /media/anna/Sicherung/Dokumente/bash/README"},
       {lkAction, tx(t.sFileCopied) + ": /usr/share/doc/bash/FAQ  =>  /media/anna/Sicherung/Dokumente/bash/FAQ"}});
  run("Projekte", 3,
      {{lkAction, tx(t.sFileCopied) + ": /home/anna/Projekte/Angebote/2026/Kunde A.odt  =>  /srv/nas/anna/Projekte/"
                                      "aktuell/2026/Angebote/2026/Kunde A.odt"},
       {lkError, tx(t.sFileNotCopied) + ": /home/anna/Projekte/Rechnungen/R-0001.pdf"},
       {lkAction, tx(t.sFileCopied) + ": /home/anna/Projekte/notizen.txt  =>  /srv/nas/anna/Projekte/aktuell/2026/"
                                      "notizen.txt"}});
  run("Fotos", 0, {{lkInformation, informationTag() + " /home/anna/Bilder"}});
  errno = 0;
  const std::vector<std::string> lines = buffer.lines();
  ensureDirectory(logsDirectory());
  // The buffer goes straight into the day's file, with a CR LF between the lines and none after
  // the last.
  writeFileAtomic(dayLogPath(day), joinStrings(lines, "\r\n"));
  // The older day is 10 December, and its file holds just the first line. front() needs a buffer
  // that is not empty, so the runs above must have logged something.
  writeFileAtomic(dayLogPath(day.addDays(-4)), lines.front());
  auto w = std::make_unique<TfrmLog>();
  w->show();
  w->onlyErrorsBox()->setChecked(bOnlyErrors);
  // Goes on until loading is over and more than one line is shown, or until 500 rounds of at least
  // 10 ms have passed. settle() keeps events flowing, which a plain sleep would not.
  for (int i = 0; i < 500 && (w->isLoading() || w->shownLines().size() <= 1); ++i) {
    settle();
    QThread::msleep(10);
  }
  return w;
}

// A small planned run on a real tree: copies, a deletion, a copy over newer
// data and an unticked row; with bDiskNote the drive is too small.
std::unique_ptr<QWidget> previewPicture(bool bDiskNote) {
  // Static because the window is handed a reference to the plan and is used after this function
  // returns. The next call replaces the plan; by then renderScreenshots() has destroyed the
  // earlier window.
  static std::unique_ptr<TPreviewPlan> plan;
  const std::string src = dataFilePath("preview/Dokumente/"), dst = dataFilePath("preview/Sicherung/");
  // Also creates the parent folder, and must come before the files, two of which lie in this
  // subfolder.
  ensureDirectory(src + "Rechnungen");
  ensureDirectory(dst);
  const std::pair<const char*, int> files[] = {{"Angebot 2026.odt", 48213}, {"Rechnungen/Januar.pdf", 220113},
                                               {"Rechnungen/Februar.pdf", 198441}, {"Notizen.txt", 912},
                                               {"Urlaub.ods", 30551}};
  for (const auto& [name, size] : files) writeFileAtomic(src + name, std::string(size_t(size), 'x'));
  writeFileAtomic(dst + "Alt.txt", std::string(4000, 'x'));
  writeFileAtomic(dst + "Notizen.txt", std::string(700, 'x'));
  const int64_t now = QDateTime::currentSecsSinceEpoch();
  // The copy at the destination gets the present time and the source one a day less (86400
  // seconds). This has to follow the writes, which would set the times anew.
  const struct timeval newer[2] = {{now, 0}, {now, 0}}, older[2] = {{now - 86400, 0}, {now - 86400, 0}};
  ::utimes((dst + "Notizen.txt").c_str(), newer);
  ::utimes((src + "Notizen.txt").c_str(), older);
  TPreviewRows rows;
  // The rows are written by hand and not worked out by a comparison, so they must match the files
  // above. " => " marks a copy and " X " a deletion; false as the last argument marks a folder.
  auto add = [&](const char* rel, const char* action, bool bIsFile = true) {
    TTreeData r;
    r.sSource = r.sDestination = rel;
    r.sAction = action;
    r.bIsFile = bIsFile;
    rows.push_back(r);
  };
  add("Alt.txt", " X ");
  add("Angebot 2026.odt", " => ");
  add("Notizen.txt", " => ");
  add("Rechnungen/", " => ", false);
  add("Rechnungen/Februar.pdf", " => ");
  add("Rechnungen/Januar.pdf", " => ");
  add("Urlaub.ods", " => ");
  plan = std::make_unique<TPreviewPlan>(rows, src, dst, _ExactCopy, false);
  plan->sProfileName = "Dokumente";
  TCompareResult r;
  // The totals are kept in step by hand. 498230 is the sum of the five source files (48213 +
  // 220113 + 198441 + 912 + 30551), and the 6 items are those files and their folder. The one
  // deletion is Alt.txt with 4000 bytes. The destination's 4700 bytes below are its two files,
  // 4000 + 700.
  r.iItemsToProcess = 6;
  r.iBytesToProcess = 498230;
  r.iItemsToDelete = 1;
  r.iBytesToDelete = 4000;
  plan->sSourceLine = previewSourceLine(6, 498230, r);
  plan->sDestinationLine = previewDestinationLine(2, 4700, r);
  // Counted from 0 in the order added above, row 6 is Urlaub.ods.
  plan->setTicked(6, false);
  TPreviewDiskSpace d;
  d.sDrive = "/media/anna/BACKUP";
  d.sLabel = "BACKUP";
  // With the note, 300000 bytes are free against 498230 needed, so 198230 are lacking; without it
  // there is room many times over.
  d.iTotal = bDiskNote ? 1000000 : 64000000000;
  d.iFree = bDiskNote ? 300000 : 41000000000;
  d.iNeeded = 498230;
  plan->setDiskSpace(d);
  auto w = std::make_unique<TfrmProfilePreview>();
  w->loadPlan(*plan);
  w->resize(1000, 560);
  return w;
}

// The export on its list with two profiles ticked, or on its last step.
std::unique_ptr<QWidget> exportPicture(bool bFinish) {
  auto w = std::make_unique<TfrmProfilesExport>();
  w->prepare();
  // The size test comes first, so a fixture with fewer than two profiles just gets fewer ticks.
  for (size_t i = 0; i < w->profileBoxes().size() && i < 2; ++i) w->profileBoxes()[i]->setChecked(true);
  if (bFinish) w->nextButton()->click();
  return w;
}

// The import of a small file: its list, the rename page with a bad name, or the choice.
std::unique_ptr<QWidget> importPicture(int iPage) {
  const std::string file = dataFilePath("Profiles-Laptop.dat");
  // Four sections with nothing but a source folder; the list page needs at least one, since the
  // rename page takes the first item.
  writeFileAtomic(file, "[Dokumente]\r\nsourcedir=/home/anna/Dokumente\r\n[Fotos Urlaub]\r\nsourcedir=/home/anna/Bilder/"
                        "Urlaub\r\n[Musik]\r\nsourcedir=/home/anna/Musik\r\n[Projekte 2026]\r\nsourcedir=/srv/projekte");
  auto w = std::make_unique<TfrmProfilesImport>();
  w->prepare();
  w->pathEdit()->setText(QString::fromStdString(file));
  // The pages are reached through the window's own buttons, so each one carries the state that the
  // steps before it have left. The path must be in its field before the first click.
  w->nextButton()->click();
  if (iPage == ipEditProfile) {
    w->list()->setCurrentItem(w->list()->topLevelItem(0));
    w->editButton()->click();
    w->nameEdit()->setText(QStringLiteral("Doku/mente"));
  } else if (iPage == ipImportType) {
    w->nextButton()->click();
    w->addChoice()->setChecked(true);
  }
  return w;
}

// A widget that shows a menu's picture: menus are popups and cannot be grabbed as they are.
std::unique_ptr<QWidget> menuPicture(QMenu* menu) {
  // popup() returns at once, where exec() would wait for a choice. The menu has to be on screen
  // and settled before the grab, and is hidden only after it.
  menu->popup(QPoint(0, 0));
  settle();
  auto label = std::make_unique<QWidget>();
  const QPixmap pix = menu->grab();
  menu->hide();
  // A pixmap brush repeats to fill its area, so a widget larger than the pixmap would show the
  // menu more than once.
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
  // The figures fit together: 2048 of 4796 MiB is 42 percent, 95 seconds at 22 MiB per second come
  // to about 2048 MiB, and the remaining 2748 MiB take about 125 seconds. Change one and the
  // others need changing too. The LL suffix is needed, as 4 * 1073741824 does not fit an int.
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

// Feeds the window the way TProgressDisplays does in a run, the start report before the update.
// The view is switched in between, so that the figures arrive when it already has its final form.
std::unique_ptr<QWidget> progressDetails(bool bLong) {
  auto details = std::make_unique<TfrmProgressDetails>();
  details->showForRun(demoProgress(ppStart));
  if (bLong) details->setDetailedView(true);
  details->update(demoProgress(ppUpdate));
  return details;
}
}  // namespace

namespace {
// The profile editor on one page of a stored profile (or a new one).
std::unique_ptr<QWidget> editorOnPage(TEditEntry aEntry, const char* sProfile, int iPage) {
  auto editor = std::make_unique<TfrmProfileSettings>();
  TEditRequest r;
  r.aEntry = aEntry;
  r.sProfileName = sProfile;
  // The request is loaded before the page is chosen. exec() is not used, as it would block in an
  // event loop of its own; renderScreenshots() shows the window later.
  editor->begin(r);
  editor->showPage(iPage);
  return editor;
}

// The sub-dialogs edit a profile in place; the pictures use a copy kept here.
TProfileSettings& shotSettings(const char* sProfile) {
  // One object serves all the sub-dialogs and lives on after the call, since they are built on a
  // reference to it. Each call overwrites it, so only one such dialog should be in use at a time.
  static TProfileSettings settings;
  settings = readProfileSettings(sProfile);
  return settings;
}

std::unique_ptr<QWidget> advancedOnPage(int iPage) {
  auto dlg = std::make_unique<TfrmProfileSettingsAdvanced>(shotSettings("Projekte"));
  dlg->prepare();
  dlg->pages()->setCurrentIndex(iPage);
  return dlg;
}

std::unique_ptr<QWidget> archiveOnPage(int iPage, bool b7z) {
  TProfileSettings& s = shotSettings("Mails archivieren");
  // The settings are changed before the dialog is built on them, so that prepare() already finds
  // these values.
  s.sArchiveType = b7z ? "7z" : "zip";
  if (iPage == 3) {
    s.aArchiveFileNameType = anCustomMask;
    s.sArchiveFileNameMask = "Mails-%yyyy%-%mm%-%dd%";
    s.sArchiveEncryptionMethod = "emAES256";
  }
  auto dlg = std::make_unique<TfrmProfileSettingsArchiveOptions>(s);
  dlg->prepare("Mails archivieren");
  if (iPage == 3) {
    dlg->passwordEdit(0)->setText(QStringLiteral("geheim"));
    dlg->passwordEdit(1)->setText(QStringLiteral("geheim!"));
    // setText() does not emit textEdited, which Qt keeps for the user's typing, so the signal is
    // sent by hand to run the dialog's handler. The second password differs from the first here.
    emit dlg->passwordEdit(1)->textEdited(dlg->passwordEdit(1)->text());
  }
  dlg->pages()->setCurrentIndex(iPage);
  return dlg;
}

void addEditorShots(std::vector<TScreenshot>& shots) {
  // The entries hold functions only; a window is made when renderScreenshots() calls one. The page
  // is captured by value, because the loop variable is long gone by then.
  for (int page = 0; page < kEditPageCount; ++page)
    shots.push_back({"profile-editor-" + std::to_string(page), [page] { return editorOnPage(eeEdit, "Projekte", page); }});
  shots.push_back({"profile-editor-new-express", [] { return editorOnPage(eeNew, "", epStart); }});
  shots.push_back({"profile-editor-name-in-use", [] {
                     auto w = editorOnPage(eeNew, "", epFinish);
                     // The cast holds because editorOnPage() makes nothing but this type. The name
                     // differs from the fixture's Fotos in case alone.
                     static_cast<TfrmProfileSettings*>(w.get())->nameEdit()->setText(QStringLiteral("fotos"));
                     return w;
                   }});
  shots.push_back({"profile-editor-archive", [] { return editorOnPage(eeEdit, "Mails archivieren", epOptions); }});
  for (int page = 0; page < 3; ++page)
    shots.push_back({"profile-advanced-" + std::to_string(page), [page] { return advancedOnPage(page); }});
  shots.push_back({"archive-options-0", [] { return archiveOnPage(0, false); }});
  shots.push_back({"archive-options-1", [] { return archiveOnPage(1, false); }});
  shots.push_back({"archive-options-2", [] { return archiveOnPage(2, true); }});
  shots.push_back({"archive-options-3", [] { return archiveOnPage(3, false); }});
  shots.push_back({"data-selection",
                   [] {
                     auto dlg = std::make_unique<TfrmProfileSettingsIncludeExclude>();
                     const TProfileSettings s = readProfileSettings("Projekte");
                     dlg->prepare(s.sSourceDir, s.sIncludeList, true,
                                  qtx(profileEditTexts().sIncludeList));
                     return dlg;
                   },
                   [] {
                     // The tree fills in the background: wait for it and open the first folders.
                     for (QWidget* top : QApplication::topLevelWidgets()) {
                       // The dialog now belongs to renderScreenshots(), so this step has no
                       // pointer to it and looks among the top-level widgets. Windows of another
                       // type and hidden ones are passed over.
                       auto* dlg = qobject_cast<TfrmProfileSettingsIncludeExclude*>(top);
                       if (!dlg || !dlg->isVisible()) continue;
                       // Waits five seconds at most; after that the tree is pictured as far as it
                       // has been filled.
                       QElapsedTimer t;
                       t.start();
                       while (!dlg->loaded() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 50);
                       dlg->tree()->expandToDepth(0);
                       // Leaves time for what the opened folders set off: up to 20 rounds of 50
                       // ms, and less when no events are waiting.
                       for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 50);
                     }
                   }});
  shots.push_back({"new-drive", [] {
                     auto w = std::make_unique<TfrmNewDriveInfo>();
                     w->showFor({"/media/anna/BACKUP/", "BACKUP"});
                     w->choice(2)->setChecked(true);
                     return w;
                   }});
  shots.push_back({"drive-letters-1", [] {
                     auto w = std::make_unique<TfrmDriveLetterChange>();
                     w->prepare();
                     // Without rows the dialog is pictured just as prepared. The field is tested
                     // too, since rowField() returns a pointer that can be null.
                     if (w->rowCount() > 0) {
                       w->rowBox(0)->setChecked(true);
                       if (QLineEdit* e = w->rowField(0, ffDestination)) e->setText(QStringLiteral("/media/anna/NEU"));
                     }
                     return w;
                   }});
  shots.push_back({"drive-letters-2", [] {
                     auto w = std::make_unique<TfrmDriveLetterChange>();
                     w->prepare();
                     if (w->rowCount() > 0) {
                       w->rowBox(0)->setChecked(true);
                       if (QLineEdit* e = w->rowField(0, ffDestination)) {
                         e->setText(QStringLiteral("/media/anna/NEU"));
                         // Sent by hand because setText() does not emit it. It comes before the
                         // click on Next, so that the dialog has heard of the new path when it
                         // moves on.
                         emit e->textEdited(e->text());
                       }
                       w->nextButton()->click();
                     }
                     return w;
                   }});
}

}  // namespace

// The options dialog on one of its pages, as the fixture's settings fill it.
TScreenshot optionsPage(const char* sName, int iPage, std::function<void(TfrmOptions&)> prepare = nullptr) {
  // Page and prepare step are captured by value, since the function runs after optionsPage() has
  // returned. The optional step comes last, so its changes go on top of what showing() has put
  // into the dialog.
  return {sName, [iPage, prepare] {
            auto dialog = std::make_unique<TfrmOptions>();
            dialog->setStartPage(iPage);
            dialog->showing();
            if (prepare) prepare(*dialog);
            return std::unique_ptr<QWidget>(std::move(dialog));
          }};
}

std::vector<TScreenshot> screenshots() {
  std::vector<TScreenshot> shots = {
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
         // The Rows flag widens the single index to the whole row, and ClearAndSelect drops any
         // other selection.
         main->reportView()->selectionModel()->select(main->tableModel()->index(0, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
         // Allows up to five seconds (200 times 25 ms) for the folder size and handles events, so
         // that the result can reach the list.
         for (int i = 0; i < 200 && isFolderSizeRunning(); ++i) {
           QApplication::processEvents();
           QThread::msleep(25);
         }
         settle();
         // No run is active, so the run's controls are set by hand, after the waiting and settling
         // above. The 42 agrees with demoProgress() and the tray window's picture.
         main->progressPanelAction()->setVisible(true);
         main->progressBar()->setVisible(true);
         main->action(mcPauseRun)->setEnabled(true);
         main->action(mcStopRun)->setEnabled(true);
         main->progressBar()->setValue(42);
         main->progressBar()->setFormat(QStringLiteral("42%"));
         // Null tells renderScreenshots() to grab the main window.
         return std::unique_ptr<QWidget>();
       }},
      {"main-window-icons",
       [] {
         // Works on the same main window as the entry before, whose changes are still in place;
         // the order of these entries therefore matters. updateCommands() works out the commands
         // afresh after Pause and Stop were enabled by hand.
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
         // true is what TProgressDisplays passes when two or more profiles are queued. The bar is
         // filled afterwards, as showForRun() takes no percentage.
         tray->showForRun(QStringLiteral("Fotos"), true);
         tray->bar()->setValue(42);
         return std::unique_ptr<QWidget>(std::move(tray));
       }},
      {"statistics", [] { return statisticsPicture(0); }},
      {"preview", [] { return previewPicture(false); }},
      {"preview-disk-space", [] { return previewPicture(true); }},
      {"export-list", [] { return exportPicture(false); }},
      {"export-finish", [] { return exportPicture(true); }},
      {"import-list", [] { return importPicture(ipProfileList); }},
      {"import-rename", [] { return importPicture(ipEditProfile); }},
      {"import-type", [] { return importPicture(ipImportType); }},
      {"statistics-sizes", [] { return statisticsPicture(2); }},
      {"log-window", [] { return logPicture(false); }},
      {"log-window-errors", [] { return logPicture(true); }},
      {"message-box",
       [] {
         TQuestion q = exitQuestion();
         TMessageBoxPlan plan;
         plan.bShowDontShowAgain = true;
         plan.iCountdownSeconds = 30;
         // The box is built on the program's own exit question but never executed, so nothing
         // waits for an answer.
         auto box = std::make_unique<TfrmMessageBox>(q, plan);
         return std::unique_ptr<QWidget>(std::move(box));
       }},
  };
  addEditorShots(shots);
  const std::vector<TScreenshot> options = {
      optionsPage("options-general", opGeneral,
                  [](TfrmOptions& o) {
                    // The list can be empty, and item(0) would then be null.
                    if (o.ignoredDrivesList()->count() > 0) o.ignoredDrivesList()->item(0)->setCheckState(Qt::Checked);
                  }),
      optionsPage("options-program", opProgram),
      optionsPage("options-performance", opPerformance),
      optionsPage("options-file-handling", opFileHandling),
      optionsPage("options-notification", opNotification,
                  [](TfrmOptions& o) {
                    o.addressEdit()->setText(QStringLiteral("anna@example.org"));
                    o.serverEdit()->setText(QStringLiteral("smtp.example.org"));
                    o.userEdit()->setText(QStringLiteral("anna@example.org"));
                    o.passwordEdit()->setText(QStringLiteral("geheim"));
                  }),
      optionsPage("options-update", opUpdate),
      optionsPage("options-usage-data", opUsageData),
  };
  shots.insert(shots.end(), options.begin(), options.end());
  return shots;
}

int renderScreenshots(const std::string& sOutDir) {
  QDir().mkpath(QString::fromStdString(sOutDir));
  int written = 0;
  for (int lang : {int(DE), int(EN), int(FR)}) {
    // The language is set before the windows are created, and they are destroyed at the end of the
    // round, so no window has to change its texts while it exists. The entries are built anew for
    // each language too.
    setLanguage(lang);
    createWindows();
    for (const TScreenshot& shot : screenshots()) {
      // Owned for one pass only: each window is gone before the next entry runs, and before
      // destroyWindows() takes the main window away.
      std::unique_ptr<QWidget> own = shot.aMake();
      QWidget* w = own ? own.get() : mainForm();
      if (own) own->show();
      settle();
      // Runs once the window is visible and settled, as the step for the folder tree looks for a
      // visible dialog. What it changes needs settling again.
      if (shot.aBeforeGrab) {
        shot.aBeforeGrab();
        settle();
      }
      // Passing all three strings in one arg() call replaces the markers in a single pass, so a
      // percent sign in the folder's name is not taken for a marker.
      const QString file = QStringLiteral("%1/%2-%3.png")
                               .arg(QString::fromStdString(sOutDir), QString::fromStdString(shot.sName),
                                    QString::fromStdString(languageCodeOf(TLanguageList(lang))));
      // A picture that cannot be saved is reported and left out of the count, and the loop goes
      // on. The caller can tell a failure only by a count lower than expected.
      if (w->grab().save(file)) {
        ++written;
        std::printf("%s\n", file.toLocal8Bit().constData());
      } else {
        std::fprintf(stderr, "could not write %s\n", file.toLocal8Bit().constData());
      }
      if (own) own->hide();  // only hidden: a window with edits would ask before it closes
    }
    destroyWindows();
  }
  return written;
}

}  // namespace vorsa
