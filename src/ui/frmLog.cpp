/*
 * Shows the run log of one day in a single non-modal window. startLoad() copies the day and
 * filters out of the widgets, a pool thread reads the file and builds the document, and
 * finishLoad() takes both over on the window's thread. showLines() swaps FslShown and FpDocument
 * together, because exports and button states go by the lines while view and print use the
 * document. FiLoad numbers the loads, so a result overtaken by a newer load or by hiding is
 * dropped. Free functions at the end own the window and reload it when a run saves its log.
 */
#include "ui/frmLog.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "logging/_functions_log_files.h"
#include "logging/_functions_run_log.h"
#include "logging/uLogViewer.h"
#include "logging/uLogViewerTexts.h"
#include "notify/uMailMessage.h"
#include "run/uRunObserver.h"
#include "shell/uToolWindowQuestions.h"
#include "ui/frmMain.h"
#include "ui/uUiSupport.h"
#include "ui/uWindowsFrontEnd.h"

namespace vorsa {

// What one background load brings back: its number for the check in finishLoad(), the lines and
// the parsed document. It travels in a shared_ptr because the future hands out copies of its
// result, and the unique_ptr makes the struct itself uncopyable.
struct TLoadedLogDay {
  uint64_t iLoad = 0;
  TLogDay aDay;
  std::unique_ptr<TLogDocument> pDocument;
};

namespace {

// The one owner of the window. destroyLogWindow() can empty it before static objects are
// destroyed, which matters because a widget must not outlive the application object.
std::unique_ptr<TfrmLog>& logSlot() {
  static std::unique_ptr<TfrmLog> w;
  return w;
}

// Parses the shown lines into a document. Runs on a pool thread for a day
// file; the document leaves with no thread, and the window pulls it over.
std::unique_ptr<TLogDocument> makeLogDocument(const std::vector<std::string>& slLines, const QFont& aFont) {
  auto doc = std::make_unique<TLogDocument>();
  doc->setUndoRedoEnabled(false);
  doc->setDefaultFont(aFont);
  const std::string html = joinStrings(slLines, "\r\n");
  doc->setHtml(QString::fromUtf8(html.data(), qsizetype(html.size())));
  // Qt lets an object be moved away only by the thread it lives in. An object without a thread is
  // the exception: the receiving thread may claim it.
  doc->moveToThread(nullptr);
  return doc;
}

// "Alle Dateien|*.*|Textdateien|*.txt" as the file dialog's filters.
QStringList dialogFilters(const std::string& sPipeFilter) {
  const std::vector<std::string> parts = splitString(sPipeFilter, '|');
  QStringList filters;
  // Takes label and pattern in pairs; a last label without a pattern is dropped.
  // "Logs|*.txt;*.log" becomes "Logs (*.txt *.log)", as Qt separates patterns by spaces.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = QString::fromStdString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')).simplified();
    // As a wildcard "*.*" asks for a dot in the name; "*" also matches files without an extension.
    if (patterns == QLatin1String("*.*")) patterns = QStringLiteral("*");
    filters << QStringLiteral("%1 (%2)").arg(QString::fromStdString(parts[i]), patterns);
  }
  return filters;
}

}  // namespace

// ---- View -----------------------------------------------------------------------------

TLogBrowser::TLogBrowser(QWidget* pParent) : QTextBrowser(pParent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setUndoRedoEnabled(false);
  // The page is black on white whatever colours the desktop theme sets.
  QPalette p = palette();
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::Text, Qt::black);
  setPalette(p);
  FpCopy = new QAction(this);
  FpCopy->setShortcut(QKeySequence::Copy);
  // Limits the shortcut to the moments when the view itself has the focus.
  FpCopy->setShortcutContext(Qt::WidgetShortcut);
  connect(FpCopy, &QAction::triggered, this, &QTextBrowser::copy);
  addAction(FpCopy);
}

void TLogBrowser::contextMenuEvent(QContextMenuEvent* pEvent) {
  FpCopy->setEnabled(textCursor().hasSelection());
  // Replaces the standard menu of the text view. The menu lives for this call, while the action
  // belongs to the view and outlives it.
  QMenu menu(this);
  menu.addAction(FpCopy);
  menu.exec(pEvent->globalPos());
}

// ---- Window ---------------------------------------------------------------------------

TfrmLog::TfrmLog(QWidget* pParent) : QDialog(pParent) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
  setModal(false);

  FpStack = new QStackedWidget(this);
  FpView = new TLogBrowser(FpStack);
  FpStack->addWidget(FpView);
  auto* loading = new QWidget(FpStack);
  auto* loadingLayout = new QVBoxLayout(loading);
  FlblLoading = new QLabel(loading);
  FlblLoading->setAlignment(Qt::AlignCenter);
  FpProgress = new QProgressBar(loading);
  FpProgress->setMaximumWidth(320);
  loadingLayout->addStretch(1);
  loadingLayout->addWidget(FlblLoading);
  loadingLayout->addWidget(FpProgress, 0, Qt::AlignHCenter);
  loadingLayout->addStretch(1);
  FpStack->addWidget(loading);
  FpDocument = std::make_unique<TLogDocument>();
  // The view does not take ownership: FpDocument does, and it has to stay alive as long as the
  // view shows it.
  FpView->setDocument(FpDocument.get());

  FgbOptions = new QGroupBox(this);
  auto* options = new QVBoxLayout(FgbOptions);
  FpCalendar = new QCalendarWidget(FgbOptions);
  FpCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  options->addWidget(FpCalendar);
  FgbFilter = new QGroupBox(FgbOptions);
  auto* filter = new QVBoxLayout(FgbFilter);
  FcbOnlyErrors = new QCheckBox(FgbFilter);
  FcbOnlyInformation = new QCheckBox(FgbFilter);
  filter->addWidget(FcbOnlyErrors);
  filter->addWidget(FcbOnlyInformation);
  options->addWidget(FgbFilter);
  FbtnSaveAs = new QPushButton(FgbOptions);
  FbtnSaveHtml = new QPushButton(FgbOptions);
  FbtnPrint = new QPushButton(FgbOptions);
  FbtnDelete = new QPushButton(FgbOptions);
  FbtnRefresh = new QPushButton(FgbOptions);
  for (QPushButton* b : {FbtnSaveAs, FbtnSaveHtml, FbtnPrint, FbtnDelete, FbtnRefresh}) {
    // In a dialog push buttons are auto-default, so without this the Enter key could set off an
    // export or a delete.
    b->setAutoDefault(false);
    options->addWidget(b);
  }
  options->addStretch(1);
  FbtnClose = new QPushButton(this);
  FbtnClose->setAutoDefault(false);

  auto* side = new QVBoxLayout;
  side->addWidget(FgbOptions, 1);
  side->addWidget(FbtnClose);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(FpStack, 1);
  layout->addLayout(side);

  connect(FpCalendar, &QCalendarWidget::selectionChanged, this, &TfrmLog::onDateChosen);
  connect(FpCalendar, &QCalendarWidget::currentPageChanged, this, [this] { markLogDays(); });
  connect(FcbOnlyErrors, &QCheckBox::toggled, this, &TfrmLog::reload);
  connect(FcbOnlyInformation, &QCheckBox::toggled, this, &TfrmLog::reload);
  connect(FbtnSaveAs, &QPushButton::clicked, this, &TfrmLog::exportText);
  connect(FbtnSaveHtml, &QPushButton::clicked, this, &TfrmLog::exportHtml);
  connect(FbtnPrint, &QPushButton::clicked, this, &TfrmLog::printLog);
  connect(FbtnDelete, &QPushButton::clicked, this, &TfrmLog::deleteLog);
  connect(FbtnRefresh, &QPushButton::clicked, this, &TfrmLog::reload);
  connect(FbtnClose, &QPushButton::clicked, this, &QDialog::close);
  connect(&FaLoad, &QFutureWatcherBase::finished, this, [this] { finishLoad(FaLoad.result()); });
  // The running flag falls after writeExport() has returned, so the button keeps its waiting
  // caption while the save dialog is open.
  connect(&FaTextExport, &QFutureWatcherBase::finished, this, [this] {
    writeExport(false, FaTextExport.result());
    FbTextExportRunning = false;
    retranslate();
    updateButtons();
  });
  // The newest run is at the end: the view stays there while the document is
  // laid out in steps, until the user scrolls.
  QScrollBar* bar = FpView->verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, [this] { stickToEnd(); });
  // actionTriggered comes from scrolling by the user and not from setValue(), so stickToEnd() does
  // not switch itself off.
  connect(bar, &QScrollBar::actionTriggered, this, [this] { FbStickToEnd = false; });

  resize(1000, 600);
  retranslate();
  updateButtons();
}

TfrmLog::~TfrmLog() {
  // A parse still running holds no pointer into the window; its result is dropped.
  FaLoad.disconnect(this);
  FaTextExport.disconnect(this);
  // A text conversion under way is waited for; a load is not.
  FaTextExport.waitForFinished();
  // The view must not outlive the document it shows: members go before the dialog's children.
  hide();
  FpView->setDocument(nullptr);
}

// Also switches the two export buttons between their normal and waiting captions, so it is called
// whenever one of the running flags changes.
void TfrmLog::retranslate() {
  const TLogViewerStrings& t = logViewerStrings();
  setWindowTitle(qtx(t.sCaption));
  FgbOptions->setTitle(qtx(t.sOptions));
  FgbFilter->setTitle(qtx(t.sFilter));
  FcbOnlyErrors->setText(qtx(t.sOnlyErrors));
  FcbOnlyInformation->setText(qtx(t.sOnlyInformation));
  FbtnSaveAs->setText(qtx(FbTextExportRunning ? t.sPleaseWait : t.sSaveAs));
  FbtnSaveHtml->setText(qtx(FbHtmlExportRunning ? t.sPleaseWait : t.sSaveHtml));
  FbtnPrint->setText(qtx(t.sPrint));
  FbtnDelete->setText(qtx(t.sDelete));
  FbtnRefresh->setText(qtx(t.sRefresh));
  FbtnClose->setText(qtx(t.sClose));
  FpView->copyAction()->setText(qtx(t.sCopy));
  FlblLoading->setText(qtx(t.sLoading));
  FpView->setAccessibleName(qtx(t.sCaption));
  FpCalendar->setAccessibleName(qtx(t.sOptions));
  FpCalendar->setLocale(QLocale(QString::fromStdString(languageCode())));
}

std::optional<TWindowPlacement> TfrmLog::placement() const {
  if (!FbWindowPositionSet) return std::nullopt;
  // For a maximized window the size it would return to is reported, so that a later start does not
  // take the full screen as the normal size.
  const QRect r = isMaximized() && normalGeometry().isValid() ? normalGeometry() : geometry();
  TWindowPlacement p;
  p.iWidth = r.width();
  p.iHeight = r.height();
  p.bHasPosition = true;
  p.iPosX = r.x();
  p.iPosY = r.y();
  return p;
}

// Runs on the first showing and leaves the window where the user put it on later ones. placement()
// reports nothing before that.
void TfrmLog::placeOnce() {
  if (FbWindowPositionSet) return;
  FbWindowPositionSet = true;
  const TWindowPlacement p = globalSettings().aLogForm;
  const QSize least = minimumSizeHint();
  // A missing size falls back to 1000 x 600, and neither side goes below the layout's minimum: a
  // stored width of 300 with a minimum of 500 gives 500.
  const QSize size(std::max(p.iWidth > 0 ? p.iWidth : 1000, least.width()),
                   std::max(p.iHeight > 0 ? p.iHeight : 600, least.height()));
  const QScreen* home = mainForm() ? mainForm()->screen() : QGuiApplication::primaryScreen();
  auto centredOn = [&](const QScreen* s) {
    const QRect area = s ? s->availableGeometry() : QRect(0, 0, size.width(), size.height());
    // On a screen area of 1920 x 1080 at the origin, the centre is (959, 539), so a 1000 x 600
    // window starts at (459, 239).
    return QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
  };
  QRect r = p.bHasPosition ? QRect(QPoint(p.iPosX, p.iPosY), size) : centredOn(home);
  bool bOnScreen = false;
  // A stored position may lie on a monitor that is no longer connected. Touching some screen is
  // enough to keep it; otherwise the window is centred on the primary one.
  for (const QScreen* s : QGuiApplication::screens()) bOnScreen = bOnScreen || s->geometry().intersects(r);
  if (!bOnScreen) r = centredOn(QGuiApplication::primaryScreen());
  setGeometry(r);
}

void TfrmLog::showEvent(QShowEvent* pEvent) {
  placeOnce();
  QDialog::showEvent(pEvent);
  // hideEvent() clears the flag, so a showing after a hide starts again at today; a further show
  // event without one leaves the chosen day alone.
  if (FbLogLoaded) return;
  FbLogLoaded = true;
  {
    // Without the blocker, setting the date would call onDateChosen() and start a load in the
    // middle of showing. It also silences the page change, hence the markLogDays() call below.
    const QSignalBlocker block(FpCalendar);
    FpCalendar->setSelectedDate(logToday());
    FpCalendar->setCurrentPage(logToday().year(), logToday().month());
  }
  // An invalid date means that no load has started in this showing; the timer below tests for it.
  FaCurrentDateSelected = QDate();
  showLines({}, std::make_unique<TLogDocument>());
  markLogDays();
  // The load waits for the event loop, so showing the window is not held up. It is skipped if the
  // window was hidden meanwhile or a load has already begun.
  QTimer::singleShot(0, this, [this] {
    if (isVisible() && FbLogLoaded && FbLoadingDone && !FaCurrentDateSelected.isValid()) startLoad();
  });
}

void TfrmLog::hideEvent(QHideEvent* pEvent) {
  FbLogLoaded = false;
  ++FiLoad;  // a load still running is not shown any more
  // finishLoad() returns early for the dropped load, so the state it would have restored is put
  // back here.
  FbLoadingDone = true;
  FgbOptions->setEnabled(true);
  FpStack->setCurrentIndex(0);
  showLines({}, std::make_unique<TLogDocument>());  // a big day is not kept while hidden
  QDialog::hideEvent(pEvent);
}

void TfrmLog::changeEvent(QEvent* pEvent) {
  if (pEvent->type() == QEvent::LanguageChange) {
    retranslate();
    if (isVisible()) reload();  // the empty-log line speaks the language too
  }
  QDialog::changeEvent(pEvent);
}

// A hidden window ignores the call; its next showing loads anyway.
void TfrmLog::reload() {
  if (!isVisible()) return;
  startLoad();
}

void TfrmLog::onDateChosen() {
  // Compares with the day last loaded, so choosing the same day again does not read the file
  // twice.
  if (FpCalendar->selectedDate() != FaCurrentDateSelected) reload();
}

void TfrmLog::startLoad() {
  // If load 5 is still running when this makes FiLoad 6, the result carrying 5 fails the check in
  // finishLoad().
  const uint64_t iLoad = ++FiLoad;
  FbLoadingDone = false;
  showLines({}, std::make_unique<TLogDocument>());
  FpProgress->setRange(0, 0);  // parsing a day gives no steps to count
  // Locks the calendar, filters, exports and delete while the day is loading. The Close button
  // sits outside this group and stays usable.
  FgbOptions->setEnabled(false);
  FpStack->setCurrentIndex(1);

  // Widgets may be used on the main thread only, so day, filter and font are read here and passed
  // to the task by value.
  const QDate day = FpCalendar->selectedDate();
  FaCurrentDateSelected = day;
  FsCurrentLogFile = dayLogPath(day);
  const TLogFilter filter{FcbOnlyErrors->isChecked(), FcbOnlyInformation->isChecked()};
  const QFont font = FpView->font();
  FaLoad.setFuture(QtConcurrent::run([iLoad, day, filter, font] {
    auto r = std::make_shared<TLoadedLogDay>();
    r->iLoad = iLoad;
    r->aDay = loadLogDay(day, filter);
    r->pDocument = makeLogDocument(r->aDay.slLines, font);
    return r;
  }));
}

void TfrmLog::finishLoad(std::shared_ptr<TLoadedLogDay> aDay) {
  if (!aDay || aDay->iLoad != FiLoad) return;  // a newer load or a hide came in between
  // The document arrives without a thread and must belong to this one before the view uses it.
  aDay->pDocument->moveToThread(thread());
  showLines(std::move(aDay->aDay.slLines), std::move(aDay->pDocument));
  if (isVisible()) FpView->setFocus();
  FpProgress->setRange(0, 100);
  FpProgress->setValue(100);
  FgbOptions->setEnabled(true);
  FpStack->setCurrentIndex(0);
  // Set again for each new day, since scrolling in the previous one cleared it. Later layout steps
  // change the scroll range and call stickToEnd() again.
  FbStickToEnd = true;
  stickToEnd();
  FbLoadingDone = true;
  markLogDays();
}

// The document must not be null and must already belong to the window's thread. Lines and document
// have to describe the same content, or an export would differ from what is on screen.
void TfrmLog::showLines(std::vector<std::string> slLines, std::unique_ptr<TLogDocument> pDocument) {
  FslShown = std::move(slLines);
  FpView->setDocument(pDocument.get());
  FpDocument = std::move(pDocument);  // the one shown before goes now, no longer in the view
  updateButtons();
}

void TfrmLog::stickToEnd() {
  if (!FbStickToEnd) return;
  QScrollBar* bar = FpView->verticalScrollBar();
  bar->setValue(bar->maximum());
}

// The states depend on the number of shown lines and the two running flags, so this has to follow
// a change to any of them.
void TfrmLog::updateButtons() {
  const TLogViewButtons b = logViewButtons(FslShown.size(), FbTextExportRunning, FbHtmlExportRunning);
  FbtnSaveAs->setEnabled(b.bSaveAs);
  FbtnSaveHtml->setEnabled(b.bSaveHtml);
  FbtnPrint->setEnabled(b.bPrint);
  FbtnDelete->setEnabled(b.bDelete);
}

void TfrmLog::markLogDays() {
  // A null date clears the formats of all days, so a day whose log is gone loses its bold type.
  FpCalendar->setDateTextFormat(QDate(), QTextCharFormat());
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  for (const QDate& d : dayLogDates()) FpCalendar->setDateTextFormat(d, bold);
}

// An empty result means the user cancelled. The test seam, when set, replaces the dialog
// completely.
QString TfrmLog::askSaveFile(const TSaveRequest& r) {
  if (aAskSaveFile) return aAskSaveFile(r);
  QFileDialog dialog(this, r.sCaption);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(r.sSuffix);
  const QStringList filters = dialogFilters(r.sFilter.toStdString());
  dialog.setNameFilters(filters);
  // Preselects the second filter: for "Alle Dateien|*.*|Textdateien|*.txt" that is the one for
  // text files.
  if (filters.size() > 1) dialog.selectNameFilter(filters[1]);
  dialog.selectFile(r.sFileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void TfrmLog::writeExport(bool bHtml, const std::string& sContent) {
  // Blank content ends the export before a file name is asked for.
  if (trim(sContent).empty()) return;
  const TLogViewerStrings& t = logViewerStrings();
  const QString path = askSaveFile({qtx(bHtml ? t.sSaveHtml : t.sSaveAs), QString::fromStdString(logExportFileName()),
                                    qtx(bHtml ? t.sHtmlFilter : t.sTextFilter),
                                    QStringLiteral("%1").arg(bHtml ? "html" : "txt")});
  if (path.isEmpty()) return;
  // The file functions take a byte string, so the name is converted to the encoding of the file
  // system.
  const std::string target = QFile::encodeName(path).toStdString();
  const std::string data = bHtml ? buildLogExportDocument(sContent, target) : sContent;
  if (const TFileResult r = writeLogExport(target, data); !r) uiObserver().ask(logExportFailedNotice(r.sError));
  activateWindow();
}

void TfrmLog::exportText() {
  // A single line counts as no log: it is what deleteLog() leaves behind with emptyLogLine().
  if (FbTextExportRunning || FslShown.size() <= 1) return;
  FbTextExportRunning = true;
  retranslate();
  updateButtons();
  // The lines are joined here, before the task starts, so the pool thread works on its own copy
  // and a reload may replace FslShown meanwhile.
  FaTextExport.setFuture(QtConcurrent::run([shown = joinStrings(FslShown, "\r\n")] { return logPlainText(shown); }));
}

// Runs on the window's thread from start to end. The save dialog keeps handling events, so the
// flag stops a second export, and the joined copy stays the same even if the day is reloaded
// meanwhile.
void TfrmLog::exportHtml() {
  if (FbHtmlExportRunning || FslShown.size() <= 1) return;
  FbHtmlExportRunning = true;
  retranslate();
  updateButtons();
  writeExport(true, joinStrings(FslShown, "\r\n"));
  FbHtmlExportRunning = false;
  retranslate();
  updateButtons();
}

void TfrmLog::printLog() {
  if (FslShown.size() <= 1) return;
  FbtnPrint->setEnabled(false);
  std::unique_ptr<QPrinter> printer;
  // The test seam goes first, then the system's default printer. If neither yields a printer, the
  // pointer stays null and the user gets a notice.
  if (aMakePrinter) {
    printer = aMakePrinter();
  } else if (const QPrinterInfo info = QPrinterInfo::defaultPrinter(); !info.isNull()) {
    printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  }
  if (!printer) {
    uiObserver().ask(logPrintFailedNotice(lpNoPrinter));
  } else {
    printer->setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    // Prints the formatted document, not the raw lines; both come from the same load.
    FpDocument->print(printer.get());
    if (printer->printerState() == QPrinter::Error) uiObserver().ask(logPrintFailedNotice(lpPrinterError));
  }
  updateButtons();
}

void TfrmLog::deleteLog() {
  if (FslShown.size() <= 1) return;
  if (uiObserver().ask(logDeleteQuestion()) != mbYes) return;
  // The path was set by startLoad() together with the day, so it names the file of the day last
  // loaded, not a date read from the calendar now.
  if (!deleteDayLogFile(FsCurrentLogFile)) return;  // nothing changes when it could not be deleted
  FbtnDelete->setEnabled(false);
  // Shows the empty-log line directly, without another load. The document comes from
  // makeLogDocument() without a thread, so it is claimed here just as in finishLoad().
  showLines({emptyLogLine()}, [&] {
    auto doc = makeLogDocument({emptyLogLine()}, FpView->font());
    doc->moveToThread(thread());
    return doc;
  }());
  markLogDays();
}

// ---- The one window -------------------------------------------------------------------

TfrmLog* existingLogWindow() { return logSlot().get(); }

TfrmLog* logWindow() {
  std::unique_ptr<TfrmLog>& w = logSlot();
  if (!w) {
    w = std::make_unique<TfrmLog>();
    // A run that saved its log while the window is shown: load the day again.
    setRunLogSavedHook([] {
      // Queued to the application object, so the reload runs on the main thread after the hook has
      // returned. The window is looked up at that point, as it may be gone by then.
      QMetaObject::invokeMethod(
          qApp,
          [] {
            // A load under way starts again, so the new run is not missed.
            if (TfrmLog* l = existingLogWindow(); l && l->isVisible()) l->reload();
          },
          Qt::QueuedConnection);
    });
  }
  return w.get();
}

void showLogWindow() {
  if (!appState().bStartupFinished.load()) return;
  TfrmLog* w = logWindow();
  if (!w->isVisible()) w->show();
  // A window that is already open may lie behind others, so it is brought to the front as well.
  w->raise();
  w->activateWindow();
}

void destroyLogWindow() {
  // The hook goes first, so no further reload is requested. One already queued finds the slot
  // empty and does nothing.
  setRunLogSavedHook(nullptr);
  logSlot().reset();
}

// Asks for the existing window rather than logWindow(), so that querying the placement does not
// create one.
std::optional<TWindowPlacement> logWindowPlacement() {
  const TfrmLog* w = existingLogWindow();
  return w ? w->placement() : std::nullopt;
}

}  // namespace vorsa
