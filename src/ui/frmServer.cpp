/*
 * Presents the command server in a window of three pages: protocol, command line and users on the
 * first, the white and black lists on the second, bans and permissions on the third. Commands
 * typed or started by the server buttons go as text to FaConsole.execute(), and the results come
 * back through the server's signals, which redraw the protocol, the users and the state. The list
 * pages work through FaLists instead and are read again after each change and whenever they come
 * into view. One instance is kept in a static slot; it is built on first use and must be destroyed
 * explicitly at the end.
 */
#include "ui/frmServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/_functions_string_utils.h"
#include "ui/frmMain.h"
#include "ui/uUiSupport.h"
#include "ui/uWindowsFrontEnd.h"

namespace vorsa {

namespace {
// The protocol keeps at most this many lines; beyond it the text document drops the oldest ones by
// itself.
constexpr int kProtocolLines = 5000;

QColor lineColor(TLineColor aColor, const QPalette& palette) {
  switch (aColor) {
    case lcError: return QColor(Qt::red);
    case lcInfo: return QColor(Qt::blue);
    case lcSuccess: return QColor(0, 128, 0);
    case lcPlain: break;
  }
  // Plain lines take the text colour of the palette, so they stay readable on a dark theme.
  return palette.color(QPalette::Text);
}

QIcon userIcon(TUserIconKind aKind) {
  switch (aKind) {
    case ukAdministrator: return themedIcon("security-high");
    case ukBlocked: return themedIcon("action-unavailable");
    case ukUser: break;
  }
  return themedIcon("avatar-default");
}
}  // namespace

// The pages are built first with empty tab names, since retranslate() needs all their widgets to
// exist. The protocol and the users are then loaded once by hand, because the signals report only
// changes made from now on.
TfrmServer::TfrmServer(TCommandServer& server, TServerConsole& console, QWidget* pParent)
    : QWidget(pParent, Qt::Window), FaServer(server), FaConsole(console), FaLists(server) {
  setObjectName(QStringLiteral("frmServer"));
  FaPages = new QTabWidget(this);
  FaPages->addTab(buildGeneralPage(), QString());
  FaPages->addTab(buildListsPage(), QString());
  FaPages->addTab(buildRightsPage(), QString());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FaPages);
  resize(860, 560);

  // The lists are read again whenever one of their pages is shown.
  connect(FaPages, &QTabWidget::currentChanged, this, [this](int i) {
    if (i > 0) refreshLists();
  });
  connect(&FaServer, &TCommandServer::lineAdded, this, &TfrmServer::appendLine);
  connect(&FaServer, &TCommandServer::linesCleared, this, [this] { FedProtocol->clear(); });
  // The state is refreshed too, because the info box also has a line about the users.
  connect(&FaServer, &TCommandServer::usersChanged, this, [this] {
    refreshUsers();
    refreshState();
  });
  connect(&FaServer, &TCommandServer::stateChanged, this, &TfrmServer::refreshState);
  // The uptime changes without any signal from the server, so it is read again each second.
  FaUptimeTimer = new QTimer(this);
  FaUptimeTimer->setInterval(1000);
  connect(FaUptimeTimer, &QTimer::timeout, this, &TfrmServer::refreshState);
  FaUptimeTimer->start();
  // The console can close this window by calling the function, which holds a bare pointer to it;
  // the destructor must therefore take it away again.
  FaConsole.setCloseWindow([this] { close(); });

  retranslate();
  reloadProtocol();
  refreshUsers();
  refreshState();
}

// The console outlives the window: its "exit" must not reach a window that is gone.
TfrmServer::~TfrmServer() { FaConsole.setCloseWindow(nullptr); }

// The widgets are created without a parent and get one when the layouts are attached to the page,
// which the tab widget then owns.
QWidget* TfrmServer::buildGeneralPage() {
  auto* page = new QWidget;
  FedProtocol = new QPlainTextEdit;
  FedProtocol->setReadOnly(true);
  FedProtocol->setMaximumBlockCount(kProtocolLines);
  FedProtocol->setLineWrapMode(QPlainTextEdit::NoWrap);
  FcbAutoScroll = new QCheckBox;
  FcbAutoScroll->setChecked(true);
  FcbTemplates = new QComboBox;
  FedCommand = new QLineEdit;
  // Lets eventFilter() catch the up and down keys for the command history before the field handles
  // them.
  FedCommand->installEventFilter(this);
  FbtnSend = new QPushButton;
  FbtnSend->setEnabled(false);
  FbtnSend->setDefault(true);
  // Blanks alone do not enable the button. The Return key does not pass through it, which is why
  // sendCommand() makes the same test again.
  connect(FedCommand, &QLineEdit::textChanged, this, [this](const QString& s) { FbtnSend->setEnabled(!s.trimmed().isEmpty()); });
  connect(FedCommand, &QLineEdit::returnPressed, this, &TfrmServer::sendCommand);
  connect(FbtnSend, &QPushButton::clicked, this, &TfrmServer::sendCommand);
  // activated comes only from a choice by the user, so filling the box or setting its index in the
  // program does not overwrite the command field.
  connect(FcbTemplates, qOverload<int>(&QComboBox::activated), this, &TfrmServer::chooseTemplate);

  FtvUsers = new QTreeWidget;
  FtvUsers->setRootIsDecorated(false);
  FtvUsers->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FtvUsers, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // With no user selected there is no menu. exec() waits until the menu closes, and the pointer
    // then frees it. The position is relative to the viewport, not to the whole tree.
    if (std::unique_ptr<QMenu> menu = userMenu()) menu->exec(FtvUsers->viewport()->mapToGlobal(at));
  });

  FgbInfo = new QGroupBox;
  FlblAddress = new QLabel;
  FlblPort = new QLabel;
  FlblUptime = new QLabel;
  FlblUsers = new QLabel;
  auto* info = new QVBoxLayout(FgbInfo);
  for (QLabel* l : {FlblAddress, FlblPort, FlblUptime, FlblUsers}) info->addWidget(l);
  FbtnStart = new QPushButton;
  FbtnRestart = new QPushButton;
  FbtnExit = new QPushButton;
  // One button both starts and stops: the command is worked out from the server at the moment of
  // the click, and refreshState() keeps the caption in step.
  connect(FbtnStart, &QPushButton::clicked, this, [this] { FaConsole.execute(startButtonCommand(FaServer)); });
  connect(FbtnRestart, &QPushButton::clicked, this, [this] { FaConsole.execute("server restart"); });
  connect(FbtnExit, &QPushButton::clicked, this, [this] {
    // The function is set from outside, by serverWindow(); while it is empty the button does
    // nothing.
    if (aExitProgram) aExitProgram();
  });

  auto* command = new QHBoxLayout;
  command->addWidget(FcbTemplates, 1);
  command->addWidget(FedCommand, 2);
  command->addWidget(FbtnSend);
  auto* left = new QVBoxLayout;
  left->addWidget(FedProtocol, 1);
  left->addWidget(FcbAutoScroll);
  left->addLayout(command);
  auto* right = new QVBoxLayout;
  right->addWidget(FtvUsers, 1);
  right->addWidget(FgbInfo);
  right->addWidget(FbtnStart);
  right->addWidget(FbtnRestart);
  right->addWidget(FbtnExit);
  auto* layout = new QHBoxLayout(page);
  layout->addLayout(left, 3);
  layout->addLayout(right, 1);
  return page;
}

// Builds one list with its input and buttons, used alike for the white, black and ban list; aFile
// tells FaLists which one is meant. The result is a set of plain pointers, and the widgets belong
// to the page that takes up pBox.
TfrmServer::TListWidgets TfrmServer::buildList(TServerListFile aFile) {
  TListWidgets w;
  w.pBox = new QGroupBox;
  w.pList = new QListWidget;
  w.pInput = new QLineEdit;
  w.pSave = new QPushButton;
  w.pRemove = new QPushButton;
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(w.pInput, 1);
  buttons->addWidget(w.pSave);
  buttons->addWidget(w.pRemove);
  auto* layout = new QVBoxLayout(w.pBox);
  layout->addWidget(w.pList, 1);
  layout->addLayout(buttons);
  // The handlers outlive this function, so they capture the widgets themselves and not the local
  // w.
  QListWidget* list = w.pList;
  QLineEdit* input = w.pInput;
  connect(w.pSave, &QPushButton::clicked, this, [this, aFile, input] {
    // A refused entry stays in the field to be corrected. The list is read again in both cases, so
    // it shows what FaLists really holds.
    if (FaLists.saveEntry(aFile, input->text().toStdString())) input->clear();
    refreshLists();
  });
  connect(w.pRemove, &QPushButton::clicked, this, [this, aFile, list] {
    if (QListWidgetItem* item = list->currentItem()) FaLists.removeEntry(aFile, item->text().toStdString());
    refreshLists();
  });
  return w;
}

QWidget* TfrmServer::buildListsPage() {
  auto* page = new QWidget;
  FaWhitelist = buildList(lfWhitelist);
  FaBlacklist = buildList(lfBlacklist);
  auto* layout = new QHBoxLayout(page);
  layout->addWidget(FaWhitelist.pBox);
  layout->addWidget(FaBlacklist.pBox);
  return page;
}

QWidget* TfrmServer::buildRightsPage() {
  auto* page = new QWidget;
  FaBanned = buildList(lfBanned);
  FgbPermissions = new QGroupBox;
  FtvPermissions = new QTreeWidget;
  FtvPermissions->setRootIsDecorated(false);
  FtvPermissions->setColumnCount(3);
  FedPermName = new QLineEdit;
  FedPermAddress = new QLineEdit;
  FcbPermLevel = new QComboBox;
  FbtnPermSave = new QPushButton;
  FbtnPermRemove = new QPushButton;
  connect(FbtnPermSave, &QPushButton::clicked, this, &TfrmServer::savePermission);
  connect(FbtnPermRemove, &QPushButton::clicked, this, [this] {
    if (QTreeWidgetItem* item = FtvPermissions->currentItem()) FaLists.removePermission(item->text(0).toStdString());
    refreshLists();
  });
  // Choosing a row copies it into the fields for editing. With no current row the fields keep
  // their contents. The level comes from the stored number, because the visible word depends on
  // the language.
  connect(FtvPermissions, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item) return;
    FedPermName->setText(item->text(0));
    FedPermAddress->setText(item->text(1));
    FcbPermLevel->setCurrentIndex(item->data(2, Qt::UserRole).toInt());
  });
  auto* inputs = new QHBoxLayout;
  inputs->addWidget(FedPermName, 2);
  inputs->addWidget(FedPermAddress, 2);
  inputs->addWidget(FcbPermLevel, 1);
  inputs->addWidget(FbtnPermSave);
  inputs->addWidget(FbtnPermRemove);
  auto* permissions = new QVBoxLayout(FgbPermissions);
  permissions->addWidget(FtvPermissions, 1);
  permissions->addLayout(inputs);
  auto* layout = new QHBoxLayout(page);
  layout->addWidget(FaBanned.pBox, 2);
  layout->addWidget(FgbPermissions, 3);
  return page;
}

void TfrmServer::changeEvent(QEvent* pEvent) {
  if (pEvent->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(pEvent);
}

// Runs at the start and at each change of language. It ends with refreshState() and
// refreshLists(), as the start button and the level column also carry translated words.
void TfrmServer::retranslate() {
  const TServerWindowTexts& t = serverWindowTexts();
  setWindowTitle(qtx(t.sCaption));
  FaPages->setTabText(0, qtx(t.sGeneralPage));
  FaPages->setTabText(1, qtx(t.sListsPage));
  FaPages->setTabText(2, qtx(t.sRightsPage));
  FcbAutoScroll->setText(qtx(t.sAutoScroll));
  FtvUsers->setHeaderLabels({qtx(t.sUsers)});
  FtvUsers->setAccessibleName(qtx(t.sUsers));
  FedProtocol->setAccessibleName(qtx(t.sCaption));
  FcbTemplates->setAccessibleName(qtx(t.sTemplates));
  FcbTemplates->setToolTip(qtx(t.sTemplates));
  FedCommand->setAccessibleName(qtx(t.sSend));
  FbtnSend->setText(qtx(t.sSend));
  FgbInfo->setTitle(qtx(t.sServerInfo));
  FbtnRestart->setText(qtx(t.sRestartServer));
  FbtnExit->setText(qtx(t.sExitProgram));
  // The pairs hold pointers, so the loop works on the window's own lists and not on copies.
  for (auto [w, text] : {std::pair{&FaWhitelist, &t.sWhitelist}, std::pair{&FaBlacklist, &t.sBlacklist},
                         std::pair{&FaBanned, &t.sBannedUsers}}) {
    w->pBox->setTitle(qtx(*text));
    w->pList->setAccessibleName(qtx(*text));
    w->pInput->setAccessibleName(qtx(*text));
    w->pSave->setText(qtx(t.sSave));
    w->pRemove->setText(qtx(t.sRemove));
  }
  FgbPermissions->setTitle(qtx(t.sRightsPage));
  FtvPermissions->setHeaderLabels({qtx(t.sUserColumn), qtx(t.sAddressColumn), qtx(t.sRightColumn)});
  FtvPermissions->setAccessibleName(qtx(t.sRightsPage));
  FedPermName->setPlaceholderText(qtx(t.sUserColumn));
  FedPermName->setAccessibleName(qtx(t.sUserColumn));
  FedPermAddress->setPlaceholderText(qtx(t.sAddressColumn));
  FedPermAddress->setAccessibleName(qtx(t.sAddressColumn));
  // Clearing the box loses the choice, so it is saved first. On the first call the box is empty
  // and its index is -1, which becomes 0; later a chosen 1 stays 1.
  const int level = std::max(0, FcbPermLevel->currentIndex());
  FcbPermLevel->clear();
  // The order counts: the index in this box is used directly as the permission level, here, when a
  // row is chosen and in savePermission().
  FcbPermLevel->addItems({qtx(t.sAdministrator), qtx(t.sUserLevel)});
  FcbPermLevel->setCurrentIndex(FcbPermLevel->count() > level ? level : plUser);
  FbtnPermSave->setText(qtx(t.sSave));
  FbtnPermRemove->setText(qtx(t.sRemove));
  refreshState();
  refreshLists();
}

// Adds one server line at the end, in its colour. It uses a cursor of its own, so the user's
// cursor and selection in the protocol are not moved.
void TfrmServer::appendLine(const TServerLine& aLine) {
  QTextCharFormat format;
  format.setForeground(lineColor(aLine.aColor, palette()));
  QTextCursor cursor(FedProtocol->document());
  cursor.movePosition(QTextCursor::End);
  // Plain text with a colour: a client's name is never read as markup.
  const QStringList parts = toDisplay(serverLineText(aLine)).split(QStringLiteral("\r\n"));
  for (const QString& part : parts) {
    // A new block comes before each part, except in an empty document, so the protocol does not
    // begin with a blank line. "a\r\nb" as the first entry gives exactly two lines.
    if (!FedProtocol->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(part, format);
  }
  // Scrolls only if the box is ticked and the protocol is in view; with the box off the user can
  // read older lines undisturbed.
  if (FcbAutoScroll->isChecked() && isVisible() && FaPages->currentIndex() == 0)
    FedProtocol->verticalScrollBar()->setValue(FedProtocol->verticalScrollBar()->maximum());
}

// Rebuilds the protocol from the lines the server still holds, so a window created late also shows
// what happened before. Clearing first prevents doubles.
void TfrmServer::reloadProtocol() {
  FedProtocol->clear();
  for (const TServerLine& line : FaServer.lines()) appendLine(line);
}

void TfrmServer::refreshUsers() {
  // The selection must be read before clear(), which deletes the items. It is found again by the
  // user's ID, since names and positions may change; if the user has left, nothing is selected.
  const std::optional<TUser> selected = selectedUser();
  FtvUsers->clear();
  for (const TUser& u : FaServer.users()) {
    auto* item = new QTreeWidgetItem(FtvUsers, {toDisplay(u.sUserName)});  // owned by the list
    item->setIcon(0, userIcon(userIconKind(u)));
    item->setData(0, Qt::UserRole, u.iUserID);
    if (selected && selected->iUserID == u.iUserID) FtvUsers->setCurrentItem(item);
  }
}

// Called by the server's signals, by the timer and after a change of language, so it only reads
// the server and sets the display.
void TfrmServer::refreshState() {
  const TServerWindowTexts& t = serverWindowTexts();
  const TServerInfo info = serverInfo(FaServer);
  FlblAddress->setText(toDisplay(info.sAddress));
  FlblPort->setText(toDisplay(info.sPort));
  FlblUptime->setText(toDisplay(info.sUptime));
  FlblUsers->setText(toDisplay(info.sUsers));
  const bool running = FaServer.isRunning();
  FbtnStart->setText(qtx(running ? t.sStopServer : t.sStartServer));
  FbtnRestart->setEnabled(running);
  // Setting the interval of a running timer starts its wait again, so after a refresh caused by a
  // signal the next one comes a full second later.
  FaUptimeTimer->setInterval(1000);
}

// Reads the lists anew through FaLists and fills all four views from them. The views are emptied
// first, so any row selected in them is lost.
void TfrmServer::refreshLists() {
  FaLists.reload();
  for (auto [w, file] : {std::pair{&FaWhitelist, lfWhitelist}, std::pair{&FaBlacklist, lfBlacklist}, std::pair{&FaBanned, lfBanned}}) {
    w->pList->clear();
    for (const std::string& e : FaLists.entries(file)) w->pList->addItem(toDisplay(e));
  }
  const TServerWindowTexts& t = serverWindowTexts();
  FtvPermissions->clear();
  for (const TPermission& p : FaLists.permissions()) {
    auto* item = new QTreeWidgetItem(FtvPermissions, {toDisplay(p.sName), toDisplay(p.sAddress),
                                                      qtx(p.iLevel == plAdministrator ? t.sAdministrator : t.sUserLevel)});
    // The number is kept beside the translated word, for the handler that copies a chosen row into
    // the fields.
    item->setData(2, Qt::UserRole, p.iLevel);
  }
}

void TfrmServer::savePermission() {
  // Anything other than the administrator entry is saved as plUser, including -1 when nothing is
  // chosen, so a missing choice never grants the higher level.
  const int level = FcbPermLevel->currentIndex() == plAdministrator ? plAdministrator : plUser;
  // The fields are emptied only if the permission was accepted. The users are redrawn as well,
  // with their icons worked out afresh.
  if (FaLists.savePermission(FedPermName->text().toStdString(), FedPermAddress->text().toStdString(), level)) {
    FedPermName->clear();
    FedPermAddress->clear();
  }
  refreshLists();
  refreshUsers();
}

// Serves both the Return key and the button. The text is taken before the field is cleared and
// passed on as typed; trimming is used only for the test.
void TfrmServer::sendCommand() {
  const QString text = FedCommand->text();
  if (text.trimmed().isEmpty()) return;
  FedCommand->clear();
  FaConsole.execute(text.toStdString());
}

void TfrmServer::fillTemplates() {
  FcbTemplates->clear();
  // The templates are made with a random port, so each filling can show a different one.
  for (const std::string& t : TServerConsole::templates(TServerConsole::randomPort())) FcbTemplates->addItem(toDisplay(t));
  // Nothing is preselected, so picking the first template is a real choice like any other.
  FcbTemplates->setCurrentIndex(-1);
}

void TfrmServer::chooseTemplate(int iIndex) {
  if (iIndex >= 0) putIntoInput(TServerConsole::templateInput(FcbTemplates->itemText(iIndex).toStdString()));
}

// Puts a prepared command on the first page and selects the part the user is to replace. The page
// is brought forward because the call may come from elsewhere, and the text is set before the
// selection, which setText() would remove.
void TfrmServer::putIntoInput(const TServerConsole::TInputTemplate& aInput) {
  FaPages->setCurrentIndex(0);
  FedCommand->setText(toDisplay(aInput.sText));
  FedCommand->setFocus();
  // The rule counts bytes, the edit counts UTF-16 units.
  const QString before = toDisplay(aInput.sText.substr(0, aInput.iSelStart));
  const QString selected = toDisplay(aInput.sText.substr(aInput.iSelStart, aInput.iSelLength));
  // With "für 1" and the 1 to be selected, the rule gives start 5, as ü takes two bytes in UTF-8;
  // converted, the part before it has 4 units, so the selection starts at 4.
  FedCommand->setSelection(int(before.size()), int(selected.size()));
}

// The row holds only the ID; the user is looked up in the server's present list and returned as a
// copy. A row whose user has left in the meantime gives no result.
std::optional<TUser> TfrmServer::selectedUser() const {
  const QTreeWidgetItem* item = FtvUsers->currentItem();
  if (!item) return std::nullopt;
  const int id = item->data(0, Qt::UserRole).toInt();
  for (const TUser& u : FaServer.users())
    if (u.iUserID == id) return u;
  return std::nullopt;
}

std::unique_ptr<QMenu> TfrmServer::userMenu() {
  const std::optional<TUser> user = selectedUser();
  if (!user) return nullptr;
  auto menu = std::make_unique<QMenu>();
  // The actions capture this copy, so they still refer to the same user if the list is rebuilt
  // while the menu is open.
  const TUser u = *user;
  menu->addAction(QStringLiteral("Kick"), this, [this, u] { FaConsole.menuKick(u); });
  menu->addAction(QStringLiteral("Ban"), this, [this, u] { FaConsole.menuBan(u); });
  // The caption depends on the user's state when the menu is built. After the change the users are
  // redrawn so that the icon follows.
  menu->addAction(toDisplay(blockMenuCaption(u)), this, [this, u] {
    FaConsole.menuToggleBlock(u);
    refreshUsers();
  });
  menu->addAction(QStringLiteral("Send message"), this, [this, u] { putIntoInput(TServerConsole::messageTemplate(u)); });
  // Shown for information only, hence disabled.
  menu->addAction(toDisplay(addressMenuCaption(u)))->setEnabled(false);
  return menu;
}

const TfrmServer::TListWidgets& TfrmServer::listWidgets(TServerListFile aFile) const {
  return aFile == lfWhitelist ? FaWhitelist : aFile == lfBlacklist ? FaBlacklist : FaBanned;
}

// Up and down replace the field's text with an entry of the console's history. Returning true ends
// the handling of the key there; all other events go on as usual.
bool TfrmServer::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pWatched == FedCommand && pEvent->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(pEvent);
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
      FedCommand->setText(toDisplay(key->key() == Qt::Key_Up ? FaConsole.historyUp() : FaConsole.historyDown()));
      return true;
    }
  }
  return QWidget::eventFilter(pWatched, pEvent);
}

// Unlike a QDialog, a plain QWidget does not close on Escape by itself.
void TfrmServer::keyPressEvent(QKeyEvent* pEvent) {
  if (pEvent->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(pEvent);
}

// The templates are filled only at the first showing and then kept. A running server's console is
// not reset, so opening the window late loses nothing.
void TfrmServer::showEvent(QShowEvent* pEvent) {
  QWidget::showEvent(pEvent);
  if (!FbShownOnce) {
    FbShownOnce = true;
    // The first show of a stopped server starts from a clean state.
    if (!FaServer.isRunning()) FaConsole.reset();
    fillTemplates();
  }
  // Opening the window again on a list page does not change the page, so the tab signal does not
  // come and the lists must be read here.
  if (FaPages->currentIndex() > 0) refreshLists();
}

namespace {
// Gives access to the single window without creating it, which hiding and destroying rely on.
std::unique_ptr<TfrmServer>& serverWindowSlot() {
  static std::unique_ptr<TfrmServer> w;
  return w;
}
}  // namespace

// Creates the window on the first call and returns the same one afterwards. The slot keeps
// ownership, so callers must not delete it or hold the pointer beyond destroyServerWindow().
TfrmServer* serverWindow() {
  std::unique_ptr<TfrmServer>& w = serverWindowSlot();
  if (!w) {
    w = std::make_unique<TfrmServer>(commandServer(), serverConsole());
    w->aExitProgram = [] {
      // The main window is looked up at the click, not when this is set up, so it may be created
      // later or be gone already. Leaving goes through its exit action, as from the menu.
      if (TfrmMain* main = mainForm()) main->action(mcExit)->trigger();
    };
  }
  return w.get();
}

// show() alone would leave an already open window behind others, so it is also raised and made
// active.
void showServerWindow() {
  TfrmServer* w = serverWindow();
  w->show();
  w->raise();
  w->activateWindow();
}

void hideServerWindow() {
  if (TfrmServer* w = serverWindowSlot().get()) w->hide();
}

// Widgets must be gone before QApplication is, and a static slot alone would keep the window until
// the very end. Calling this without a window does nothing, and a later serverWindow() would build
// a new one.
void destroyServerWindow() { serverWindowSlot().reset(); }

}  // namespace vorsa
