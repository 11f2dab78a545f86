/*
 * Builds the main window in code and ties its widgets to FaList, which holds the profile rows,
 * group tab, search and selected names. Menus, toolbar and shortcuts share one QAction per
 * command; a triggered action goes to runCommand, which acts and then lets updateCommands work out
 * what is enabled. reloadList reads the profiles anew and rebuilds the tabs and table;
 * refreshTable pushes the selection into the views, and selectionChanged carries it back, with
 * FbUpdatingSelection breaking that loop. Captions come from retranslate, which runs again on
 * selection changes because they depend on the state. restoreWindowState and windowState are the
 * loading and saving halves of the layout.
 */
#include "ui/frmMain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "run/_functions_pause.h"
#include "copy/uProgressDisplay.h"
#include "logging/_functions_log.h"
#include "logging/_functions_log_files.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profile_groups.h"
#include "remote/uCommandServer.h"
#include "run/_functions_run_profile.h"
#include "run/uPreviewModel.h"
#include "run/uSilentMode.h"
#include "schedule/_functions_next_run.h"
#include "schedule/threadFolderSize.h"
#include "schedule/threadProfileWatcher.h"
#include "schedule/uRunQueue.h"
#include "shell/_startup_procs.h"
#include "shell/uJumpList.h"
#include "shell/uMainFormTexts.h"
#include "shell/uMessageBoxPolicy.h"
#include "text/lang_tables.h"
#include "ui/frmProfilesExport.h"
#include "ui/frmProfilesImport.h"
#include "ui/frmServer.h"
#include "ui/frmLog.h"
#include "ui/frmStatistic.h"
#include "ui/uProfileTableModel.h"
#include "ui/uProfileWindows.h"
#include "ui/uSearchPanel.h"
#include "ui/uTipsStrip.h"
#include "ui/uUiSupport.h"
#include "ui/uWindowsFrontEnd.h"

namespace vorsa {

namespace {
// Views are numbered 0 to 4 in the order of the commands from mcViewLargeIcons to mcViewDetails. A
// stored number outside that range falls back to 4, the table.
constexpr int kViewCount = 5;

// The payload holds one Base64 text per line. Base64 has no line feed in its alphabet, so
// splitting at line feeds cannot cut a name, whatever characters it contains. A null mime object
// or an empty payload gives an empty vector.
std::vector<std::string> namesFromMime(const QMimeData* mime) {
  std::vector<std::string> names;
  if (!mime) return names;
  for (const QByteArray& line : mime->data(QString::fromLatin1(kProfilesMimeType)).split('\n'))
    if (!line.isEmpty()) names.push_back(QByteArray::fromBase64(line).toStdString());
  return names;
}
}  // namespace

// ---- TGroupTabBar --------------------------------------------------------------

TGroupTabBar::TGroupTabBar(QWidget* parent) : QTabBar(parent) {
  setObjectName(QStringLiteral("tabGroups"));
  setAcceptDrops(true);
  setExpanding(false);
  setDocumentMode(true);
}

void TGroupTabBar::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(QString::fromLatin1(kProfilesMimeType))) event->acceptProposedAction();
}

// Acceptance is decided anew at each position, so the cursor shows a refusal over the empty
// stretch beside the last tab, where tabAt returns -1.
void TGroupTabBar::dragMoveEvent(QDragMoveEvent* event) {
  if (tabAt(event->position().toPoint()) >= 0) event->acceptProposedAction();
  else event->ignore();
}

// The bar moves nothing itself: it reports the tab index and the names, and the handler in
// connectCommands does the move. The index is a tab position, so 0 stands for all profiles and not
// for the first group.
void TGroupTabBar::dropEvent(QDropEvent* event) {
  const int tab = tabAt(event->position().toPoint());
  if (tab < 0) return;
  event->acceptProposedAction();
  emit profilesDropped(tab, namesFromMime(event->mimeData()));
}

namespace {
// Column widths are stored as shares of the list's width; both ways round to
// the nearest, so a width read back is stored again as the same share.
int shareToWidth(int iShare, int iWidth) { return (iShare * iWidth + 50) / 100; }
// iWidth must not be 0; callers raise it to at least 1. Worked example in a list 500 wide: a
// column of 137 gives (13700 + 250) / 500 = 27, share 27 gives (13500 + 50) / 100 = 135, and 135
// gives 27 again.
int widthToShare(int iColumn, int iWidth) { return (iColumn * 100 + iWidth / 2) / iWidth; }
}  // namespace

// ---- TfrmMain ------------------------------------------------------------------

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowIcon(programIcon(false));
  FaList.setWaitAfterStart(waitAfterStartSeconds());
  FpTable = new TProfileTableModel(FaList, this);
  // The order matters from here on. Menus and toolbar take the actions by command, connectCommands
  // needs the selection model that exists once the view has its model, and retranslate writes to
  // widgets from all the steps before it. Until retranslate runs, the captions are empty.
  createActions();
  createMenus();
  createToolBar();
  createCentralWidget();
  createStatusBar();
  connectCommands();
  retranslate();
  resize(910, 650);
}

// The folder measurement is stopped before the base class destructor deletes the child widgets
// that show its result.
TfrmMain::~TfrmMain() { stopFolderSize(); }

void TfrmMain::createActions() {
  for (const TCommandInfo& info : mainCommands()) {
    auto* a = new QAction(this);
    a->setObjectName(QStringLiteral("act%1").arg(int(info.aCommand)));
    a->setCheckable(info.bCheckable);
    if (info.iShortCut) a->setShortcut(keySequence(info.iShortCut));
    if (info.sIconName) a->setIcon(themedIcon(info.sIconName));
    // The command's numeric value is the index, so the array must have room for the highest
    // command number.
    FaActions[size_t(info.aCommand)] = a;
    addAction(a);  // shortcuts work while the menu bar is hidden as well
  }
  // An action group is exclusive by default: checking one view unchecks the others. setView and
  // setTabPosition rely on this and only ever check the new choice.
  FpViewGroup = new QActionGroup(this);
  for (TMainCommand c : {mcViewLargeIcons, mcViewSmallIcons, mcViewList, mcViewListDetails, mcViewDetails})
    FpViewGroup->addAction(action(c));
  FpTabPosGroup = new QActionGroup(this);
  FpTabPosGroup->addAction(action(mcTabTop));
  FpTabPosGroup->addAction(action(mcTabBottom));
  // These are the defaults until restoreWindowState applies the stored ones. setChecked emits
  // toggled but not triggered, so no command runs from here or from later calls that merely bring
  // a check mark up to date.
  action(mcTabTop)->setChecked(true);
  action(mcToolbar)->setChecked(true);
  action(mcStatusbar)->setChecked(true);
  action(mcTips)->setChecked(true);
  action(mcViewDetails)->setChecked(true);
}

void TfrmMain::createMenus() {
  QMenuBar* bar = menuBar();
  // The titles stay empty here; retranslate fills them, so a change of language needs no new
  // menus.
  for (auto& m : FpMenus) m = bar->addMenu(QString());
  QMenu* file = FpMenus[mpFile];
  file->addAction(action(mcNewProfile));
  FpGroupMenu = file->addMenu(QString());
  FpGroupMenu->addAction(action(mcNewGroup));
  FpGroupMenu->addAction(action(mcDeleteGroup));
  FpGroupMenu->addAction(action(mcRenameGroup));
  // This submenu also appears in the context menu of the tabs, so it is kept in a member.
  FpTabPosMenu = FpGroupMenu->addMenu(QString());
  FpTabPosMenu->addAction(action(mcTabTop));
  FpTabPosMenu->addAction(action(mcTabBottom));
  file->addSeparator();
  file->addAction(action(mcPauseAll));
  file->addAction(action(mcSilentMode));
  file->addSeparator();
  file->addAction(action(mcRestart));
  file->addAction(action(mcRestartAdmin));
  file->addSeparator();
  file->addAction(action(mcMinimizeToTray));
  file->addAction(action(mcExit));

  QMenu* edit = FpMenus[mpEdit];
  for (TMainCommand c : {mcResetError, mcResetAllErrors}) edit->addAction(action(c));
  edit->addSeparator();
  for (TMainCommand c : {mcRunSelected, mcDeleteSelected, mcRenameProfile, mcDeleteLogs, mcDuplicate, mcPreview,
                         mcProperties})
    edit->addAction(action(c));
  edit->addSeparator();
  edit->addAction(action(mcShowSource));
  edit->addAction(action(mcShowDestination));
  edit->addSeparator();
  for (TMainCommand c : {mcSearch, mcRefresh, mcSelectAll}) edit->addAction(action(c));
  edit->addSeparator();
  edit->addAction(action(mcOptions));

  QMenu* tools = FpMenus[mpTools];
  for (TMainCommand c : {mcImport, mcExport}) tools->addAction(action(c));
  tools->addSeparator();
  for (TMainCommand c : {mcDriveLetters, mcBatchFile, mcStartServer}) tools->addAction(action(c));

  QMenu* view = FpMenus[mpView];
  for (TMainCommand c : {mcToolbar, mcStatusbar, mcTips}) view->addAction(action(c));
  view->addSeparator();
  for (TMainCommand c : {mcViewLargeIcons, mcViewSmallIcons, mcViewList, mcViewListDetails, mcViewDetails})
    view->addAction(action(c));
  view->addSeparator();
  view->addAction(action(mcShowLog));

  QMenu* help = FpMenus[mpHelp];
  help->addAction(action(mcStatistics));
  help->addAction(action(mcResetDialogs));
  help->addAction(action(mcWelcome));
  help->addSeparator();
  for (TMainCommand c : {mcContact, mcWebPage, mcCheckUpdates}) help->addAction(action(c));
  help->addSeparator();
  help->addAction(action(mcAbout));

  // This menu hangs in no menu bar. showListMenu inserts it into the context menu of the list, and
  // the window owns it so that it outlives each of those short-lived menus.
  FpShortcutMenu = new QMenu(this);
  FpDesktopMenu = FpShortcutMenu->addMenu(QString());
  FpDesktopMenu->addAction(action(mcShortcutDesktopCreate));
  FpDesktopMenu->addAction(action(mcShortcutDesktopDelete));
  FpStartMenuMenu = FpShortcutMenu->addMenu(QString());
  FpStartMenuMenu->addAction(action(mcShortcutStartMenuCreate));
  FpStartMenuMenu->addAction(action(mcShortcutStartMenuDelete));
}

void TfrmMain::createToolBar() {
  FpToolBar = addToolBar(QString());
  FpToolBar->setObjectName(QStringLiteral("tbMain"));
  FpToolBar->setMovable(false);
  FpToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  FpToolBar->setIconSize(QSize(24, 24));
  FpToolBar->addAction(action(mcNewProfile));
  FpRunMenu = new QMenu(this);
  FpRunMenu->addAction(action(mcRunSelected));
  FpRunMenu->addAction(action(mcRunGroup));
  FbtnRun = new QToolButton(this);
  FbtnRun->setObjectName(QStringLiteral("btnRun"));
  // The default action lends the button its icon, text and enabled state, and a click on the main
  // part triggers it. The arrow beside it opens the menu, which also offers the run of the whole
  // group.
  FbtnRun->setDefaultAction(action(mcRunSelected));
  FbtnRun->setMenu(FpRunMenu);
  FbtnRun->setPopupMode(QToolButton::MenuButtonPopup);
  FbtnRun->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  FpToolBar->addWidget(FbtnRun);
  FpToolBar->addAction(action(mcDeleteSelected));
  FpToolBar->addAction(action(mcProperties));
  FpToolBar->addSeparator();
  FpToolBar->addAction(action(mcSearch));
  FpToolBar->addAction(action(mcRefresh));
  FpToolBar->addAction(action(mcOptions));
  FpToolBar->addAction(action(mcShowLog));
  // Only the main commands carry their caption: the bar keeps room for the run's progress.
  for (TMainCommand c : {mcProperties, mcSearch, mcRefresh, mcOptions, mcShowLog})
    if (auto* b = qobject_cast<QToolButton*>(FpToolBar->widgetForAction(action(c))))
      b->setToolButtonStyle(Qt::ToolButtonIconOnly);

  // The run's progress, in the toolbar's right part while a run is active.
  auto* spacer = new QWidget(this);
  // An expanding empty widget takes up the free width and so pushes the progress panel to the
  // right edge.
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  FpToolBar->addWidget(spacer);
  FpProgressPanel = new QWidget(this);
  FpProgressPanel->setObjectName(QStringLiteral("pnlProgress"));
  auto* pl = new QHBoxLayout(FpProgressPanel);
  pl->setContentsMargins(4, 0, 4, 0);
  FpProgress = new QProgressBar(FpProgressPanel);
  FpProgress->setObjectName(QStringLiteral("pbMain"));
  FpProgress->setRange(0, 100);
  FpProgress->setMinimumWidth(220);
  FpProgress->setTextVisible(true);
  pl->addWidget(FpProgress);
  for (TMainCommand c : {mcPauseRun, mcStopRun}) {
    auto* b = new QToolButton(FpProgressPanel);
    b->setDefaultAction(action(c));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    pl->addWidget(b);
  }
  // A widget in a tool bar shows and hides through its action.
  FpProgressAction = FpToolBar->addWidget(FpProgressPanel);
  // Hidden until updateCommands finds a run in progress.
  FpProgressAction->setVisible(false);
}

void TfrmMain::createCentralWidget() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  FpMainSplitter = new QSplitter(Qt::Horizontal, central);
  FpMainSplitter->setObjectName(QStringLiteral("splMain"));
  FpSearch = new TSearchPanel(FpMainSplitter);
  auto* right = new QWidget(FpMainSplitter);
  auto* rl = new QVBoxLayout(right);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(0);
  FpTabs = new TGroupTabBar(right);
  FpTabs->setContextMenuPolicy(Qt::CustomContextMenu);
  rl->addWidget(FpTabs);

  FpListSplitter = new QSplitter(Qt::Vertical, right);
  FpListSplitter->setObjectName(QStringLiteral("splList"));
  FpViews = new QStackedWidget(FpListSplitter);
  FvReport = new QTreeView(FpViews);
  FvReport->setObjectName(QStringLiteral("lvProfiles"));
  // setModel gives the view a fresh selection model, so it has to come before the selection model
  // is shared with the icon view and before connectCommands attaches to it.
  FvReport->setModel(FpTable);
  FvReport->setRootIsDecorated(false);
  FvReport->setUniformRowHeights(true);
  FvReport->setSortingEnabled(false);  // the engine's model sorts: a second click reverses
  // No arrow is drawn until a header is clicked for the first time; the handler in connectCommands
  // then switches it on.
  FvReport->header()->setSortIndicatorShown(false);
  // With the view's own sorting off, clickable sections must be asked for explicitly, or
  // sectionClicked would never arrive.
  FvReport->header()->setSectionsClickable(true);
  FvReport->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FvReport->setDragEnabled(true);
  FvReport->setDragDropMode(QAbstractItemView::DragOnly);
  FvReport->setContextMenuPolicy(Qt::CustomContextMenu);
  FvReport->setAlternatingRowColors(true);
  FvIcons = new QListView(FpViews);
  FvIcons->setObjectName(QStringLiteral("lvProfileIcons"));
  FvIcons->setModel(FpTable);
  // Both views work on one selection model, so a selection survives a change of view and a single
  // connection covers both. It must follow setModel on FvIcons, which would install a separate
  // selection model again.
  FvIcons->setSelectionModel(FvReport->selectionModel());
  FvIcons->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FvIcons->setDragEnabled(true);
  FvIcons->setDragDropMode(QAbstractItemView::DragOnly);
  FvIcons->setContextMenuPolicy(Qt::CustomContextMenu);
  FvIcons->setMovement(QListView::Static);
  FvIcons->setResizeMode(QListView::Adjust);
  FpViews->addWidget(FvReport);
  FpViews->addWidget(FvIcons);
  // The label lies directly on the viewport without a layout. Its size is therefore kept up by
  // refreshTable and the event filter, and setView moves it to whichever view is showing.
  FlblEmpty = new QLabel(FvReport->viewport());
  FlblEmpty->setObjectName(QStringLiteral("lblEmpty"));
  FlblEmpty->setAlignment(Qt::AlignCenter);
  FlblEmpty->setTextFormat(Qt::RichText);
  FlblEmpty->setCursor(Qt::PointingHandCursor);

  FvDetails = new QTreeWidget(FpListSplitter);
  FvDetails->setObjectName(QStringLiteral("lvDetails"));
  FvDetails->setColumnCount(2);
  FvDetails->setRootIsDecorated(false);
  // The pane only displays settings; nothing acts on a row chosen in it.
  FvDetails->setSelectionMode(QAbstractItemView::NoSelection);
  FpListSplitter->addWidget(FpViews);
  FpListSplitter->addWidget(FvDetails);
  FpListSplitter->setStretchFactor(0, 3);
  FpListSplitter->setStretchFactor(1, 2);
  rl->addWidget(FpListSplitter, 1);

  FpMainSplitter->addWidget(FpSearch);
  FpMainSplitter->addWidget(right);
  FpMainSplitter->setStretchFactor(1, 1);
  // The two parts add up to 910, the default width of the window.
  FpMainSplitter->setSizes({190, 720});
  layout->addWidget(FpMainSplitter, 1);
  FpTips = new TTipsStrip(central);
  layout->addWidget(FpTips);
  setCentralWidget(central);
  // Every watched widget exists before the first event reaches the filter.
  FlblEmpty->installEventFilter(this);
  // The viewports are watched for resizing: the hint label has to follow their size, and stored
  // column shares can be turned into pixels only when the real width is known.
  FvReport->viewport()->installEventFilter(this);
  FvIcons->viewport()->installEventFilter(this);
  FvDetails->viewport()->installEventFilter(this);
}

void TfrmMain::createStatusBar() {
  FlblCount = new QLabel(this);
  FlblCount->setObjectName(QStringLiteral("lblCount"));
  FlblState = new QLabel(this);
  FlblState->setObjectName(QStringLiteral("lblState"));
  FlblScheduled = new QLabel(this);
  FlblScheduled->setObjectName(QStringLiteral("lblScheduled"));
  statusBar()->addWidget(FlblCount);
  // The stretch factor gives this label the free width, since it carries the run's text, which can
  // be long.
  statusBar()->addWidget(FlblState, 1);
  statusBar()->addPermanentWidget(FlblScheduled);
}

void TfrmMain::connectCommands() {
  for (const TCommandInfo& info : mainCommands()) {
    const TMainCommand c = info.aCommand;
    // triggered fires for a user's click or shortcut and for trigger(), not for setChecked. A
    // checkable action has already flipped when the command runs, so runCommand reads the new
    // state from isChecked.
    connect(action(c), &QAction::triggered, this, [this, c] { runCommand(c); });
  }
  connect(FvReport->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmMain::selectionChanged);
  // FaList does the sorting and decides the direction; the arrow is set afterwards from its
  // answer. refreshTable then keeps the selection by name, as the row numbers have changed.
  connect(FvReport->header(), &QHeaderView::sectionClicked, this, [this](int section) {
    FaList.sortByColumn(section);
    FvReport->header()->setSortIndicatorShown(true);
    FvReport->header()->setSortIndicator(section, FaList.sortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    refreshTable();
  });
  connect(FvReport, &QWidget::customContextMenuRequested, this, &TfrmMain::showListMenu);
  connect(FvIcons, &QWidget::customContextMenuRequested, this, &TfrmMain::showListMenu);
  connect(FvReport, &QAbstractItemView::doubleClicked, this, [this] {
    // runCommand does not test whether a command is enabled, so a path that bypasses the action
    // has to ask first.
    if (action(mcProperties)->isEnabled()) runCommand(mcProperties);
  });
  connect(FvIcons, &QAbstractItemView::doubleClicked, this, [this] {
    if (action(mcProperties)->isEnabled()) runCommand(mcProperties);
  });
  connect(FpTabs, &QTabBar::currentChanged, this, [this](int tab) {
    // The tab is -1 when the bar has no tabs. A tab equal to the current group needs no reload,
    // which would read all profiles again for nothing.
    if (tab < 0 || tab == FaList.groupTab()) return;
    FaList.setGroupTab(tab);
    reloadList();
  });
  connect(FpTabs, &QWidget::customContextMenuRequested, this, &TfrmMain::showTabMenu);
  connect(FpTabs, &TGroupTabBar::profilesDropped, this, [this](int tab, const std::vector<std::string>& names) {
    FaList.moveToGroup(names, tab);
    reloadList();
  });
  // A search changes only which rows are shown, so refreshing the table is enough and the profiles
  // are not read again.
  connect(FpSearch, &TSearchPanel::changed, this, [this] {
    FaList.setSearch(FpSearch->options());
    refreshTable();
  });
  connect(FpTips, &TTipsStrip::closeRequested, this, [this] {
    // setChecked does not emit triggered, so the command is called by hand; it reads the cleared
    // check mark, hides the strip and stores the choice.
    action(mcTips)->setChecked(false);
    runCommand(mcTips);
  });
}

// ---- Commands --------------------------------------------------------------------

void TfrmMain::runCommand(TMainCommand aCommand) {
  // Commands are dropped until startup has finished, whichever way they were called.
  if (!appState().bStartupFinished.load()) return;
  TAppState& app = appState();
  switch (aCommand) {
    case mcNewGroup: case mcDeleteGroup: case mcRenameGroup:
      groupCommand(aCommand, FaList.groupTab());
      break;
    case mcTabTop: case mcTabBottom:
      setTabPosition(aCommand == mcTabBottom);
      break;
    case mcPauseAll:
      pauseAllToggle();
      reloadList();
      break;
    case mcSilentMode:
      setSilentMode(!app.bSilentMode.load(), scMainWindow);
      break;
    case mcRestart: restartProgram(false, false); break;
    case mcRestartAdmin: restartProgram(true, false); break;
    case mcMinimizeToTray:
      // The callback is optional; without one the command has no effect.
      if (aShowOrHide) aShowOrHide();
      break;
    case mcExit: requestExit(); break;
    case mcStartServer:
      if (kCommandServerEnabled) showServerWindow();
      break;
    case mcResetError:
      for (const std::string& n : FaList.selectedNames()) vorsa::setErrorFlag(n, false);
      reloadList();
      break;
    case mcResetAllErrors:
      resetAllErrorFlags();
      reloadList();
      break;
    case mcRunSelected:
      // FaList picks the names and calls back for each profile to be run. The lambda marks the
      // request as coming from the user.
      FaList.runSelected([](const std::string& n) { return requestProfileRun(n, rtUser); });
      break;
    case mcRunGroup:
      FaList.runShownGroup([](const std::string& n) { return requestProfileRun(n, rtUser); });
      break;
    case mcDeleteSelected:
      FaList.deleteSelected([](const TQuestion& q) { return uiObserver().ask(q); });
      reloadList();
      break;
    case mcDeleteLogs: {
      // The selection is counted again here, because only a single profile names the log to be
      // deleted unmistakably.
      const std::vector<std::string> names = FaList.selectedNames();
      if (names.size() != 1) break;
      TQuestion q;
      q.sTitle = tx(messageDialogs().sConfirmationTitle);
      q.sText = tx(mainFormTexts().sReallyDeleteLog);
      q.aButtons = {mbYes, mbNo};
      q.aDefault = mbNo;
      if (uiObserver().ask(q) == mbYes) deleteLogForProfile(names.front());
      // Goes through the selection handler again, so that the check for existing logs is repeated
      // and the command's state follows the deletion. It also runs after a No, where it changes
      // nothing.
      selectionChanged();
      break;
    }
    case mcShowSource: openFolder(false); break;
    case mcShowDestination: openFolder(true); break;
    case mcSearch:
      FpSearch->setVisible(action(mcSearch)->isChecked());
      // The focus moves to the word field only when the panel has really appeared, not when the
      // command has just hidden it.
      if (FpSearch->isVisible()) FpSearch->wordEdit()->setFocus();
      break;
    case mcRefresh: reloadList(); break;
    // The shared selection model makes this work for the icon views too, even while the table is
    // hidden.
    case mcSelectAll: FvReport->selectAll(); break;
    case mcToolbar:
      FpToolBar->setVisible(action(mcToolbar)->isChecked());
      storeViewOption("showtoolbar", action(mcToolbar)->isChecked());
      break;
    case mcStatusbar:
      statusBar()->setVisible(action(mcStatusbar)->isChecked());
      storeViewOption("showstatusbar", action(mcStatusbar)->isChecked());
      break;
    case mcTips:
      FpTips->setVisible(action(mcTips)->isChecked());
      storeViewOption("showtips", action(mcTips)->isChecked());
      break;
    case mcViewLargeIcons: case mcViewSmallIcons: case mcViewList: case mcViewListDetails: case mcViewDetails:
      // The view number is the distance from the first view command: mcViewLargeIcons gives 0,
      // mcViewDetails gives 4. The five commands must therefore stay next to each other and in
      // this order.
      setView(int(aCommand - mcViewLargeIcons));
      break;
    case mcResetDialogs: resetDontShowAgainMarks(); break;
    case mcOptions: showOptions(); break;
    case mcShortcutDesktopCreate: case mcShortcutStartMenuCreate: case mcShortcutDesktopDelete:
    case mcShortcutStartMenuDelete:
      shortcutCommand(aCommand);
      break;
    case mcAbout:
      QMessageBox::about(this, qtx(mainFormTexts().sAbout),
                         QStringLiteral("<b>%1</b> %2").arg(QString::fromUtf8(kAppName), QStringLiteral(VORSA_VERSION)));
      break;
    case mcPauseProfile: {
      const std::vector<std::string> names = FaList.selectedNames();
      if (names.size() == 1) pauseToggle(names.front());
      reloadList();
      break;
    }
    case mcStatistics: showStatisticsWindow(); break;
    case mcShowLog: showLogWindow(); break;
    case mcPauseRun: togglePause(); break;
    case mcStopRun: stopRun(false); break;
    case mcNewProfile: openProfileEditorFor(eeNew, {}); break;
    case mcProperties: case mcRenameProfile: case mcDuplicate: {
      const std::vector<std::string> names = FaList.selectedNames();
      if (names.size() != 1) break;
      // Renaming opens the same editor as the properties do; the last argument tells it that the
      // name is the point. Duplicating differs by its editor mode.
      openProfileEditorFor(aCommand == mcDuplicate ? eeDuplicate : eeEdit, names.front(), aCommand == mcRenameProfile);
      break;
    }
    case mcDriveLetters: openDriveLetterDialog(); break;
    case mcExport: showProfilesExport(this); break;
    case mcImport:
      // After an import the list and the watchers follow the new store.
      TfrmProfilesImport::afterImport() = [this] {
        // The old watchers stop before new ones start, so that none keeps working from the
        // replaced settings, and the list is read last.
        stopAllWatchers(srRestart);
        startWatchers();
        reloadList();
      };
      // The hook holds a pointer to this window and is cleared right after the call. The import
      // therefore has to finish inside showProfilesImport; a dialog that returned early would find
      // no hook.
      showProfilesImport(this);
      TfrmProfilesImport::afterImport() = nullptr;
      break;
    case mcPreview: {
      const std::vector<std::string> names = FaList.selectedNames();
      if (names.size() != 1) break;
      TRunOptions options;
      // The request takes the same way as a normal run; this option alone makes it a preview.
      options.bPreviewOnly = true;
      requestProfileRun(names.front(), rtUser, options);
      break;
    }
    default:
      break;  // the windows of the other commands come later
  }
  // Each command that gets past the startup test ends here, as it may have changed the selection,
  // the groups or the run state.
  updateCommands();
}

// iTab is a tab position: 0 is the tab of all profiles and n is groups[n - 1], so tab 2 means
// groups[1]. Any position without a group, including -1 from the empty part of the bar, leaves
// current empty, and then deleting and renaming do nothing. The tab is passed in because the
// context menu may act on one that is not shown.
void TfrmMain::groupCommand(TMainCommand aCommand, int iTab) {
  const std::vector<std::string>& groups = FaList.groups();
  const std::string current = iTab > 0 && iTab <= int(groups.size()) ? groups[size_t(iTab - 1)] : std::string();
  if (aCommand == mcDeleteGroup) {
    if (current.empty() || uiObserver().ask(deleteGroupQuestion(current)) != mbYes) return;
    deleteGroup(current);
    // Removing a group shifts the ones after it to the left. With tab 3 shown and group 2 deleted,
    // index 3 would now mean another group, so the list goes back to all profiles. With tab 1
    // shown the index still fits and stays.
    if (FaList.groupTab() >= iTab) FaList.setGroupTab(0);
    reloadList();
    return;
  }
  if (aCommand == mcRenameGroup && current.empty()) return;
  // current is a copy of the name, so it still holds when reloadList replaces the groups. An empty
  // optional means cancelled; an entered empty text is passed on, and addGroup or renameGroup
  // decides about it.
  const std::optional<std::string> name = askGroupName(current);
  if (!name) return;
  const TGroupEditResult r = aCommand == mcNewGroup ? addGroup(*name) : renameGroup(current, *name);
  reloadList();
  // Tab 0 is not a group, so the number of groups is also the index of the last tab: with 3 groups
  // that is tab 3. The change of tab raises currentChanged, whose handler sets the group and loads
  // its rows.
  if (r.bOk && aCommand == mcNewGroup) FpTabs->setCurrentIndex(int(FaList.groups().size()));
}

std::optional<std::string> TfrmMain::askGroupName(const std::string& sCurrent) {
  QInputDialog dialog(this);
  dialog.setWindowTitle(qtx(messageDialogs().sNewGroupTitle));
  dialog.setLabelText(QString::fromUtf8(groupNamePrompt()));
  dialog.setTextValue(QString::fromStdString(sCurrent));
  // QInputDialog has no length limit of its own, so the limit is set on the line edit found inside
  // it. This must come after the text value is set.
  if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMaxLength(MaxGroupNameLength);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

// Returns the name as addGroup reports it, which need not be the text typed, or an empty string
// when the user cancelled or the group was refused. The list is reloaded so the new tab appears,
// but the shown tab does not change.
std::string TfrmMain::createGroupFromEditor() {
  const std::optional<std::string> name = askGroupName({});
  if (!name) return {};
  const TGroupEditResult r = addGroup(*name);
  reloadList();
  return r.bOk ? r.sName : std::string();
}

void TfrmMain::showSavedProfile(const std::string& sName, const std::optional<std::string>& sNewGroup, bool bSaved) {
  // The reload comes first: the new row and a new group's tab must exist before they can be
  // selected. It also happens when nothing was saved.
  reloadList();
  if (!bSaved || sName.empty()) return;
  if (sNewGroup) {
    const std::vector<std::string>& groups = FaList.groups();
    const auto it = std::find(groups.begin(), groups.end(), *sNewGroup);
    // A group that is not found leads to tab 0, where all profiles are listed. Without a new group
    // the shown tab stays as it is.
    FpTabs->setCurrentIndex(it == groups.end() ? 0 : int(it - groups.begin()) + 1);
  }
  // The name is set in FaList first; refreshTable then carries it into the views. If the search
  // hides the row, there is nothing to mark and the selection ends up empty.
  FaList.setSelection({sName});
  refreshTable(false);
}

void TfrmMain::shortcutCommand(TMainCommand aCommand) {
  const std::vector<std::string> names = FaList.selectedNames();
  if (names.size() != 1) return;
  // The two desktop commands share one place and the two start menu commands the other; whether to
  // create or delete is decided separately below.
  const TShortcutLocation where =
      aCommand == mcShortcutDesktopCreate || aCommand == mcShortcutDesktopDelete ? slDesktop : slStartMenu;
  if (aCommand == mcShortcutDesktopDelete || aCommand == mcShortcutStartMenuDelete) {
    deleteProfileShortcut(names.front(), where);
    return;
  }
  const TFileResult r = createProfileShortcut(executablePath(), names.front(), runProfileArguments(names.front()), where);
  if (r) return;
  // A launcher that was not made is said so: the user would look for it in vain.
  TQuestion q;
  q.aKind = mkWarning;
  q.sText = tx(jumpListTexts().sNotCreated) + "\r\n\r\n" + r.sError;
  q.aButtons = {mbOk};
  q.aDefault = mbOk;
  uiObserver().ask(q);
}

void TfrmMain::openFolder(bool bDestination) {
  const std::vector<std::string> names = FaList.selectedNames();
  if (names.size() != 1) return;
  const TProfileSettings s = readProfileSettings(names.front());
  const std::string stored = bDestination ? s.sDestinationDir : s.sSourceDir;
  // An empty result means there is no folder to open. The message then shows the stored text, so
  // the user sees which setting is meant.
  const std::string folder = existingFolderToOpen(stored);
  if (folder.empty()) {
    TQuestion q;
    q.aKind = mkWarning;
    q.sText = substitute(tx(mainFormTexts().sOpenFolderMissing), {escapeForLog(stored)});
    q.aButtons = {mbOk};
    q.aDefault = mbOk;
    uiObserver().ask(q);
    return;
  }
  // The path is read in the local 8-bit encoding, unlike the captions, which are UTF-8. Decoding
  // it as UTF-8 would spoil names with letters outside ASCII wherever the two differ.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(folder.c_str())));
}

// Writes the option at once instead of waiting for the window state to be saved at the end.
void TfrmMain::storeViewOption(const char* sKey, bool bValue) {
  changeSettingsFile([&](TIniFile& ini) { ini.writeBool("settings", sKey, bValue); });
}

// ---- List -------------------------------------------------------------------------

void TfrmMain::reloadList() {
  // Folder measuring is switched off during the reload, since the selection passes through
  // fillDetails on the way. It comes back at the end only if the window has been shown before; for
  // the first showing, showEvent switches it on with a delay.
  folderSizeFlags().bEnabled = false;
  // The selection is remembered by name, as row numbers mean nothing after the reload.
  const std::vector<std::string> keep = FaList.selectedNames();
  FaList.setWaitAfterStart(waitAfterStartSeconds());
  FaList.reload();
  FaList.setSelection(keep);
  std::vector<std::string> all;
  for (const TProfileRow& r : FaList.allRows()) all.push_back(r.sName);
  // The jump list depends on the names alone, so a reload that leaves them unchanged does not
  // rebuild it.
  if (FaJumpListNames.changed(all)) rebuildJumpList(true);
  rebuildTabs();
  refreshTable();
  {
    // The inner block closes the store before the listener at the end is called, so that the
    // listener does not run while it is open.
    TProfileStore store = openStore();
    FlblScheduled->setText(toDisplay(scheduledLabelText(store)));
  }
  folderSizeFlags().bEnabled = !FbFirstShow;
  if (aListReloaded) aListReloaded();
}

void TfrmMain::rebuildTabs() {
  // Removing and adding tabs changes the current index several times. Without the blocker each
  // change would reach the currentChanged handler, which switches the group and calls reloadList,
  // and that would lead back here.
  QSignalBlocker block(FpTabs);
  while (FpTabs->count() > 0) FpTabs->removeTab(0);
  FpTabs->addTab(qtx(mainFormTexts().sAllProfiles));
  for (const std::string& g : FaList.groups()) FpTabs->addTab(toDisplay(g));
  FpTabs->setCurrentIndex(FaList.groupTab());
}

void TfrmMain::refreshTable(bool bKeepSelection) {
  // Refreshing the model can clear the selection in the views. The names are saved first, and the
  // flag keeps selectionChanged from copying that cleared state into FaList.
  const std::vector<std::string> keep = FaList.selectedNames();
  FbUpdatingSelection = true;
  FpTable->refresh();
  FbUpdatingSelection = false;
  if (bKeepSelection) FaList.setSelection(keep);
  applySelectionToViews();
  const bool empty = FpTable->rowCount() == 0;
  FlblEmpty->setVisible(empty);
  // The resize filter reacts only when the viewport changes, so a label that has just appeared
  // gets its size here.
  if (empty) FlblEmpty->resize(FvReport->viewport()->size());
  FlblCount->setText(QString::fromUtf8(FaList.countText()));
  // The signals were suppressed while the flag was up, so the handler is called once by hand to
  // update details, status text and commands.
  selectionChanged();
}

void TfrmMain::applySelectionToViews() {
  FbUpdatingSelection = true;
  QItemSelection selection;
  for (const std::string& n : FaList.selectedNames()) {
    const int row = FpTable->rowOf(n);
    // A whole row is marked, from the first to the last column. Names without a row, hidden by the
    // group or the search, are left out; when selectionChanged later reads the views back, FaList
    // forgets them too.
    if (row >= 0) selection.select(FpTable->index(row, 0), FpTable->index(row, kProfileColumnCount - 1));
  }
  FvReport->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  FbUpdatingSelection = false;
}

std::vector<std::string> TfrmMain::selectedNamesFromView() const {
  // The icon and list views select the first column only, the table whole
  // rows: a row counts when any of its cells is selected.
  std::set<int> rows;
  // A fully selected table row yields one index per column; the set reduces these to one entry. It
  // is also sorted, so the names come out in the order shown.
  for (const QModelIndex& i : FvReport->selectionModel()->selectedIndexes()) rows.insert(i.row());
  std::vector<std::string> names;
  for (int row : rows)
    if (const TProfileRow* r = FpTable->rowAt(row)) names.push_back(r->sName);
  return names;
}

void TfrmMain::selectionChanged() {
  // Changes made by the program itself are skipped; whoever raised the flag calls this method
  // afterwards.
  if (FbUpdatingSelection) return;
  FaList.setSelection(selectedNamesFromView());
  const std::vector<std::string> names = FaList.selectedNames();
  fillDetails();
  // The log command counts as having no logs until the check has answered, so the answer can only
  // switch it on.
  FbLogsExist = false;
  // Each change of selection gets a new number, and an answer with an older one is dropped. If
  // profile A is selected with number 5 and then B with number 6, a late answer for A finds 6 in
  // FiLogCheck and is ignored.
  const uint64_t generation = ++FiLogCheck;
  if (names.size() == 1) {
    QPointer<TfrmMain> self(this);
    const std::string name = names.front();
    // The check runs on a pool thread, so a slow disk does not hold up the selection. The worker
    // gets the name by value and does not touch the window.
    QThreadPool::globalInstance()->start([self, name, generation] {
      const bool has = profileHasLogs(name);
      // Posts the answer to the main thread, since widgets may be used only there. The guarded
      // pointer is tested there as well, because the window may have been destroyed in the
      // meantime.
      QMetaObject::invokeMethod(qApp, [self, generation, has] {
        if (!self || self->FiLogCheck != generation) return;
        self->FbLogsExist = has;
        self->updateCommands();
      });
    });
  }
  // The run's text shows only while nothing is selected; otherwise the label counts the selected
  // profiles. FsRunStatus keeps the text, so it returns when the selection is cleared.
  if (names.empty()) FlblState->setText(FsRunStatus.empty() ? QString() : toDisplay(FsRunStatus));
  else FlblState->setText(QString::fromUtf8(profileCountText(int(names.size()))));
  // Captions depend on the selection as well as on the language. retranslate ends with
  // updateCommands, so the enabled states are brought up to date too.
  retranslate();
}

void TfrmMain::fillDetails() {
  // The running measurement belongs to the profile shown before. It has to stop before the rows
  // are replaced, or its result could land in the size row of another profile.
  stopFolderSize();
  FvDetails->clear();
  const std::vector<std::string> names = FaList.selectedNames();
  if (names.size() != 1) return;
  const TProfileSettings s = readProfileSettings(names.front());
  const auto rows = profileDetailRows(s, waitAfterStartSeconds());
  for (const auto& [caption, value] : rows)
    new QTreeWidgetItem(FvDetails, {QString::fromUtf8(caption), toDisplay(value)});
  // The caption column gets its stored share of the pane, but at least 40 pixels, so it stays
  // readable in a pane that has no real width yet.
  FvDetails->setColumnWidth(0, std::max(shareToWidth(FaDetailShares[0], FvDetails->viewport()->width()), 40));
  QTreeWidgetItem* sizeItem = FvDetails->topLevelItem(kDetailSizeRow);
  if (!sizeItem) return;
  // Decides both the text to show now and whether measuring is needed. Whether the window is
  // active counts in that decision, so a window in the background need not cause disk work.
  const TFolderSizeRow row = folderSizeRow(s, scheduleNow(), mayMeasureFolderSize(isActiveWindow()));
  sizeItem->setText(1, toDisplay(row.sText));
  if (row.aAction != fsMeasure) return;
  QPointer<QTreeWidget> details(FvDetails);
  const std::string name = s.sName;
  // The callback looks the row up again instead of keeping sizeItem: the tree deletes its items in
  // clear(), while the guarded pointer covers only the tree itself.
  startFolderSize(name, row.sRootFolder, row.sDefaultText, [details, name](const std::string& text) {
    if (!details) return;
    QTreeWidgetItem* item = details->topLevelItem(kDetailSizeRow);
    if (item) item->setText(1, toDisplay(text));
  });
}

void TfrmMain::showListMenu(const QPoint& pos) {
  QMenu menu(this);
  menu.addAction(action(mcRunSelected));
  menu.addAction(action(mcPauseProfile));
  menu.addAction(action(mcResetError));
  menu.addSeparator();
  menu.addMenu(FpShortcutMenu);
  menu.addSeparator();
  menu.addAction(action(mcDuplicate));
  menu.addAction(action(mcDeleteSelected));
  menu.addAction(action(mcPreview));
  menu.addSeparator();
  menu.addAction(action(mcProperties));
  // Both views are connected to this slot, and sender() tells which one asked. The position is
  // relative to its viewport, so it must be mapped from there. If sender() gives no view, the menu
  // opens at the mouse pointer.
  auto* view = qobject_cast<QAbstractItemView*>(sender());
  menu.exec(view ? view->viewport()->mapToGlobal(pos) : QCursor::pos());
}

void TfrmMain::showTabMenu(const QPoint& pos) {
  // Keeps the tab under the mouse, which need not be the one shown. It is -1 beside the tabs,
  // where only a new group can be made.
  FiTabMenuTab = FpTabs->tabAt(pos);
  QMenu menu(this);
  // These are separate entries, not the main actions: those are enabled for, and act on, the shown
  // group.
  QAction* add = menu.addAction(qtx(mainFormTexts().sNewGroup));
  QAction* rename = menu.addAction(qtx(mainFormTexts().sRenameGroup));
  QAction* remove = menu.addAction(qtx(mainFormTexts().sDeleteGroup));
  menu.addSeparator();
  menu.addMenu(FpTabPosMenu);
  rename->setEnabled(FiTabMenuTab > 0);
  remove->setEnabled(FiTabMenuTab > 0);
  // Returns null when the menu is dismissed, which matches none of the three. An entry of the
  // position submenu matches none either; its own action has already run the command.
  QAction* chosen = menu.exec(FpTabs->mapToGlobal(pos));
  if (chosen == add) groupCommand(mcNewGroup, FiTabMenuTab);
  else if (chosen == rename) groupCommand(mcRenameGroup, FiTabMenuTab);
  else if (chosen == remove) groupCommand(mcDeleteGroup, FiTabMenuTab);
}

// ---- Run state -----------------------------------------------------------------------

void TfrmMain::setRowState(const std::string& sProfile, TRowState aState) {
  // A start changes only the marks in the rows, so the stored profiles are not read again.
  if (aState == rsRunning) {
    FaList.setRunning(sProfile, true);
    FpTable->refreshRowStates();
  } else {
    FaList.setRunning(sProfile, false);
    // A refused run marks the row like a failed one; any other end clears the mark.
    FaList.setErrorFlag(sProfile, aState == rsError || aState == rsRefused);
    FsRunStatus.clear();
    // The run's end wrote its last and next run: the list shows them.
    reloadList();
  }
  updateCommands();
}

void TfrmMain::setStatusTextFromRun(const std::string& sText) {
  // The text is kept even while a selection hides it, and selectionChanged shows it later.
  FsRunStatus = sText;
  if (FaList.selectedNames().empty()) FlblState->setText(toDisplay(sText));
}

// ---- State and texts -----------------------------------------------------------------

TMainFormState TfrmMain::commandState() const {
  // Collects a snapshot that decides captions, visibility and enabled state together, so the rules
  // elsewhere need no access to the window. It changes nothing.
  TMainFormState s;
  const TAppState& app = appState();
  s.bStartupFinished = app.bStartupFinished.load();
  s.bClosing = app.bClosing.load();
  s.bRunActive = isRunInProgress();
  s.bSilentMode = app.bSilentMode.load();
  // Counts the rows shown under the current group and search, not all stored profiles.
  s.iProfileCount = FpTable->rowCount();
  const std::vector<std::string> names = FaList.selectedNames();
  s.iSelected = int(names.size());
  for (const TProfileRow& r : FaList.allRows())
    if (r.bRunning && FaList.isSelected(r.sName)) s.bRunningSelected = true;
  // The query has a value for a watched profile whether or not it is paused; the pause state
  // itself plays no part here.
  s.bSelectedHasSchedule = names.size() == 1 && isWatcherPaused(names.front()).has_value();
  s.bLogsExist = FbLogsExist;
  s.iGroupTab = FaList.groupTab();
  s.iGroupCount = int(FaList.groups().size());
  s.bHasWatchers = !watcherNames().empty();
  s.bCanElevate = canRestartElevated();
  s.bServerFeature = kCommandServerEnabled;
  s.bWindowAvailable[mcStartServer] = true;
  for (TMainCommand c : {mcNewProfile, mcProperties, mcRenameProfile, mcDuplicate, mcDriveLetters})
    s.bWindowAvailable[c] = true;
  for (TMainCommand c : {mcOptions, mcShortcutDesktopCreate, mcShortcutDesktopDelete, mcShortcutStartMenuCreate,
                         mcShortcutStartMenuDelete})
    s.bWindowAvailable[c] = true;
  s.bWindowAvailable[mcStatistics] = true;
  s.bWindowAvailable[mcShowLog] = true;
  for (TMainCommand c : {mcPreview, mcImport, mcExport}) s.bWindowAvailable[c] = true;
  return s;
}

void TfrmMain::updateCommands() {
  const TMainFormState s = commandState();
  for (const TCommandInfo& info : mainCommands()) {
    QAction* a = action(info.aCommand);
    a->setEnabled(commandEnabled(info.aCommand, s));
    a->setVisible(commandVisible(info.aCommand, s));
    // This replaces the tool tip that retranslate has set to the caption, which is why
    // updateCommands has to run after it.
    if (info.bWindowLater && !s.bWindowAvailable[info.aCommand]) a->setToolTip(qtx(mainFormTexts().sNotYetAvailable));
  }
  // The panel needs both an active run and a progress kind other than pkDetails. With pkNone the
  // panel can still appear, but without the bar, so pausing and stopping stay in reach.
  FpProgressAction->setVisible(s.bRunActive && FiProgressKind != pkDetails);
  FpProgress->setVisible(FiProgressKind != pkNone);
  // Follows the real pause state, which can change without a click on this button. setChecked does
  // not trigger the command, so this cannot toggle the pause again.
  action(mcPauseRun)->setChecked(isRunPaused());
}

void TfrmMain::retranslate() {
  const TMainFormTexts& t = mainFormTexts();
  setWindowTitle(applicationTitle());
  const TMainFormState s = commandState();
  for (const TCommandInfo& info : mainCommands()) {
    QAction* a = action(info.aCommand);
    const QString caption = QString::fromUtf8(commandCaption(info.aCommand, s));
    const std::string shortcut = commandShortCutText(info.aCommand);
    // In a menu, text after a tab character is drawn in the shortcut column. The toolbar uses the
    // icon text, which is therefore set without that part.
    a->setText(shortcut.empty() ? caption : caption + QLatin1Char('\t') + QString::fromUtf8(shortcut));
    a->setIconText(caption);
    a->setToolTip(caption);
  }
  // The order must be that of the indices into FpMenus: file, edit, tools, view, help.
  const TText* menus[] = {&t.sMenuFile, &t.sMenuEdit, &t.sMenuTools, &t.sMenuView, &t.sMenuHelp};
  for (int i = 0; i < 5; ++i) FpMenus[i]->setTitle(qtx(*menus[i]));
  FpGroupMenu->setTitle(qtx(t.sProfileGroup));
  FpTabPosMenu->setTitle(qtx(t.sTabPosition));
  FpShortcutMenu->setTitle(qtx(t.sShortcut));
  FpDesktopMenu->setTitle(qtx(t.sDesktop));
  FpStartMenuMenu->setTitle(qtx(t.sStartMenu));
  FpToolBar->setWindowTitle(qtx(t.sToolbar));
  // Only the first tab has a translated title; the others bear the users' group names. During
  // construction there are no tabs yet.
  if (FpTabs->count() > 0) FpTabs->setTabText(0, qtx(t.sAllProfiles));
  FvDetails->setHeaderLabels({qtx(t.sDetailOption), qtx(t.sDetailSetting)});
  // The label shows rich text, so the translations are escaped; a character such as < in one would
  // otherwise be read as markup. The link only gives the look, as the event filter handles the
  // click.
  FlblEmpty->setText(QStringLiteral("<p><b>%1</b></p><p><a href=\"#new\">%2</a></p>")
                         .arg(qtx(t.sNoProfiles).toHtmlEscaped(), qtx(t.sClickToCreate).toHtmlEscaped()));
  FvReport->setAccessibleName(qtx(t.aColumns[0]));
  FvIcons->setAccessibleName(qtx(t.aColumns[0]));
  FvDetails->setAccessibleName(qtx(t.sDetailSetting));
  FpTabs->setAccessibleName(qtx(t.sProfileGroup));
  FpProgress->setAccessibleName(qtx(t.sStartCopy));
  FpSearch->retranslate();
  FpTips->retranslate();
  // Makes the table view ask the model for the column captions again.
  FpTable->headerDataChanged(Qt::Horizontal, 0, kProfileColumnCount - 1);
  updateCommands();
}

void TfrmMain::setProgressKind(int iKind) {
  FiProgressKind = iKind;
  updateCommands();
}

void TfrmMain::setTabPosition(bool bBottom) {
  // Relies on createCentralWidget: the parent of the tabs has a vertical layout holding just the
  // tabs and the list splitter. Once the tabs are taken out, the splitter is at 0, so index 1 puts
  // them below it and 0 above it.
  auto* rl = static_cast<QVBoxLayout*>(FpTabs->parentWidget()->layout());
  rl->removeWidget(FpTabs);
  rl->insertWidget(bBottom ? 1 : 0, FpTabs);
  FpTabs->setShape(bBottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
  action(bBottom ? mcTabBottom : mcTabTop)->setChecked(true);
}

void TfrmMain::setView(int iView, bool bStore) {
  // 0 is large icons, 1 small icons, 2 list, 3 list with details, 4 the table.
  if (iView < 0 || iView >= kViewCount) iView = 4;
  FiView = iView;
  stopFolderSize();
  action(TMainCommand(mcViewLargeIcons + iView))->setChecked(true);
  if (iView == 4) {
    FpViews->setCurrentWidget(FvReport);
  } else {
    FpViews->setCurrentWidget(FvIcons);
    const bool icons = iView <= 1;
    FvIcons->setViewMode(iView == 0 ? QListView::IconMode : QListView::ListMode);
    // The icon views fill rows from the left, the lists fill columns from the top. View 2 starts
    // another column when the height is used up; view 3 does not wrap and stays one column above
    // its details pane.
    FvIcons->setFlow(icons ? QListView::LeftToRight : QListView::TopToBottom);
    FvIcons->setWrapping(iView != 3);
    FvIcons->setIconSize(iView == 0 ? QSize(48, 48) : QSize(16, 16));
    // An empty size switches the fixed grid off again, which matters when coming from the large
    // icons.
    FvIcons->setGridSize(iView == 0 ? QSize(120, 84) : QSize());
    FvIcons->setSpacing(iView == 0 ? 4 : 2);
  }
  FvDetails->setVisible(iView >= 3);
  // A widget is hidden when it gets a new parent. refreshTable below shows the label again if the
  // table is empty, so it has to come after this.
  FlblEmpty->setParent(FpViews->currentWidget() == FvReport ? FvReport->viewport() : FvIcons->viewport());
  refreshTable();
  if (bStore) changeSettingsFile([iView](TIniFile& ini) { ini.writeInteger("settings", "view", iView); });
}

void TfrmMain::applyColumnShares(const std::array<int, 6>& aShares) {
  // Before the first layout the viewport can be very narrow, so at least 400 is assumed. Columns
  // have a lower limit too: a share of 3 in 600 gives 18 pixels and is raised to 24.
  const int width = std::max(FvReport->viewport()->width(), 400);
  for (int i = 0; i < kProfileColumnCount; ++i)
    FvReport->setColumnWidth(i, std::max(shareToWidth(aShares[size_t(i)], width), 24));
}

std::array<int, 6> TfrmMain::columnShares() const {
  std::array<int, 6> shares{};
  // A width of at least 1 keeps the division valid, and the clamp keeps a share between 1 and 100,
  // so no column is stored as 0. The array has room for six columns.
  const int width = std::max(FvReport->viewport()->width(), 1);
  for (int i = 0; i < kProfileColumnCount; ++i)
    shares[size_t(i)] = std::clamp(widthToShare(FvReport->columnWidth(i), width), 1, 100);
  return shares;
}

void TfrmMain::restoreWindowState(const TGlobalSettings& g) {
  resize(g.aForm.iWidth > 0 ? g.aForm.iWidth : 910, g.aForm.iHeight > 0 ? g.aForm.iHeight : 650);
  if (g.aForm.bHasPosition) move(g.aForm.iPosX, g.aForm.iPosY);
  setTabPosition(g.iGroupPos == 1);
  action(mcSearch)->setChecked(g.bSearchVisible);
  FpSearch->setVisible(g.bSearchVisible);
  FpSearch->setOptions(g.aSearchOptions);
  FaList.setSearch(g.aSearchOptions);
  action(mcToolbar)->setChecked(g.bShowToolbar);
  FpToolBar->setVisible(g.bShowToolbar);
  action(mcStatusbar)->setChecked(g.bShowStatusbar);
  statusBar()->setVisible(g.bShowStatusbar);
  action(mcTips)->setChecked(g.bShowTips);
  FpTips->setVisible(g.bShowTips);
  FaDetailShares = g.aColsListDetails;
  // The groups must be loaded before the stored tab can be set, since its index refers to them.
  // The search was set earlier for the same reason: the first rows shown already obey it.
  FaList.reload();
  FaList.setGroupTab(g.iLastGroup);
  FiView = g.iView >= 0 && g.iView < kViewCount ? g.iView : 4;
  action(TMainCommand(mcViewLargeIcons + FiView))->setChecked(true);
  reloadList();
  // Passing false avoids writing back the view number that has just been read.
  setView(FiView, false);
  // The list may not have its final width yet. The shares are applied now as a first estimate and
  // kept, so that the event filter can apply them again at the first resize of the visible table.
  FaPendingShares = g.aCols;
  FbSharesPending = true;
  applyColumnShares(g.aCols);
  // Comes after reloadList and setView, whose refreshes write the views' selection back to FaList
  // and would lose names restored earlier.
  FaList.restoreSelection(g.sLastSelectedProfiles);
  applySelectionToViews();
  selectionChanged();
}

TWindowState TfrmMain::windowState() const {
  TWindowState w;
  // For a maximised or minimised window the normal geometry is the one it returns to; this is what
  // gets stored, not the size of the screen.
  const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
  w.aForm.iWidth = r.width();
  w.aForm.iHeight = r.height();
  // move() places the frame, the geometry is the inside: store the frame's
  // corner, or the window creeps by the frame at every start.
  const QPoint frame = geometry().topLeft() - frameGeometry().topLeft();
  w.aForm.bHasPosition = true;
  w.aForm.iPosX = r.x() - frame.x();
  w.aForm.iPosY = r.y() - frame.y();
  w.iGroupPos = FpTabs->shape() == QTabBar::RoundedSouth ? 1 : 0;
  w.iView = FiView;
  // While the stored shares still wait for the real width, they are handed back unchanged.
  // Measuring the provisional columns would overwrite the user's layout when the window was never
  // shown.
  w.aCols = FbSharesPending ? FaPendingShares : columnShares();
  const int dw = std::max(FvDetails->viewport()->width(), 1);
  // Only the first column is measured, the second share is passed through. A hidden pane has no
  // useful width, so both old shares are kept then.
  if (FvDetails->isVisible())
    w.aColsListDetails = {std::clamp(widthToShare(FvDetails->columnWidth(0), dw), 1, 100), FaDetailShares[1]};
  else w.aColsListDetails = FaDetailShares;
  w.bSearchVisible = action(mcSearch)->isChecked();
  w.aSearchOptions = FpSearch->options();
  w.iLastGroup = FaList.groupTab();
  w.sLastSelectedProfiles = FaList.selectionText();
  w.aLogForm = logWindowPlacement();
  w.aPreviewForm = rememberedPreviewPlacement();
  return w;
}

void TfrmMain::saveWindowState() {
  // The qualified name calls the free function; without it the member of the same name would be
  // found. A failure goes to the log and is not shown to the user.
  if (auto r = vorsa::saveWindowState(windowState()); !r) writeSystemLog("Could not save the window state: " + r.sError);
}

// ---- Events ---------------------------------------------------------------------------

void TfrmMain::changeEvent(QEvent* event) {
  // Rows carry texts of the language too (modes, intervals, dates): read them anew.
  if (event->type() == QEvent::LanguageChange) reloadList();
  QMainWindow::changeEvent(event);
}

// The window closes for real only when the program is already closing or terminating. Any other
// close request is ignored and turned into hiding or into the exit question; before startup has
// finished it has no effect at all.
void TfrmMain::closeEvent(QCloseEvent* event) {
  TAppState& app = appState();
  if (app.bClosing.load() || app.bTerminating.load()) {
    event->accept();
    return;
  }
  event->ignore();
  if (!app.bStartupFinished.load()) return;
  // The window's own close button hides it to the tray when the options say so.
  if (globalSettings().bMinimizeToTrayOnClose && aShowOrHide) aShowOrHide();
  else requestExit();
}

void TfrmMain::requestExit() {
  // Shared by the exit command and the close button. Once closing has begun, no second question is
  // asked.
  const TAppState& app = appState();
  if (!app.bStartupFinished.load() || app.bClosing.load()) return;
  // Close hides the window to the tray through the message box's own close path.
  if (uiObserver().ask(exitQuestion()) == mbYes) closeProgram(ckUser);
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!FbFirstShow) return;
  // Cleared before the timer fires: from now on reloadList switches measuring back on by itself,
  // so a reload within the first second ends the delay early.
  FbFirstShow = false;
  // Measuring folders starts a moment after the window is first seen.
  QTimer::singleShot(1000, this, [] { folderSizeFlags().bEnabled = true; });
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FlblEmpty && event->type() == QEvent::MouseButtonRelease) {
    // Going through the action takes the same path as the menu entry, including its enabled state.
    // Returning true uses the click up, so the label does not handle its link as well.
    if (action(mcNewProfile)->isEnabled()) action(mcNewProfile)->trigger();
    return true;
  }
  if ((watched == FvReport->viewport() || watched == FvIcons->viewport()) && event->type() == QEvent::Resize) {
    // The label has no layout, so it takes on the size of the resized viewport here to keep its
    // text centred.
    FlblEmpty->resize(static_cast<QWidget*>(watched)->size());
    // The stored shares are parts of the width the list really gets.
    if (watched == FvReport->viewport() && FbSharesPending && FvReport->isVisible()) {
      // Cleared first, so the stored shares are applied just once. After that the widths belong to
      // the user, and windowState measures them.
      FbSharesPending = false;
      applyColumnShares(FaPendingShares);
    }
  }
  // Unlike the table's columns, the caption column is set from its stored share at every resize of
  // the visible pane.
  if (watched == FvDetails->viewport() && event->type() == QEvent::Resize && FvDetails->isVisible())
    FvDetails->setColumnWidth(0, std::max(shareToWidth(FaDetailShares[0], FvDetails->viewport()->width()), 40));
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace vorsa
