// The command server's window wired to its engine: console input with Enter
// and history, the start button, the protocol as coloured plain text, the
// user list's menu on a logged-in client, and the list pages' files.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTreeWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "common/_functions_pump.h"
#include "platform/_functions_files.h"
#include "platform/uFd.h"
#include "remote/uServerProtocol.h"
#include "ui/frmServer.h"
#include "uiTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {
// A real command server runs inside the test process and is driven through the window's widgets
// and, in one test, over a loopback TCP connection. The fixture builds the server, a console on
// top of it and a window on both. Results are read from the window, from the server's user list
// and from the list files in the data directory. The last test leaves the fixture's window aside
// and opens the one that belongs to the main window.
class TServerWindowTest : public TWindowTest {
protected:
  void SetUp() override {
    TWindowTest::SetUp();
    FaServer = std::make_unique<TCommandServer>();
    // Set before a test can start the server. The start button test stops it with its client still
    // connected, and the short wait keeps that stop quick.
    TServerLimits limits;
    limits.iUserWaitOnStopMs = 300;  // the test's client never polls
    FaServer->setLimits(limits);
    FaConsole = std::make_unique<TServerConsole>(*FaServer);
    FaWindow = std::make_unique<TfrmServer>(*FaServer, *FaConsole);
    FaWindow->show();
    QApplication::processEvents();
  }
  // Goes against the order of construction: the window holds references to the console and the
  // server, and the console to the server. The stop also runs in tests that never started the
  // server or have already stopped it.
  void TearDown() override {
    FaWindow.reset();
    FaServer->stopServer(false);
    FaConsole.reset();
    FaServer.reset();
    TWindowTest::TearDown();
  }
  // keyClick delivers the key before it returns, so a caller can check the outcome on its next
  // line.
  void type(const QString& command) {
    FaWindow->commandInput()->setText(command);
    QTest::keyClick(FaWindow->commandInput(), Qt::Key_Return);
  }
  QString lastProtocolLine() const { return FaWindow->protocolView()->document()->lastBlock().text(); }

  std::unique_ptr<TCommandServer> FaServer;
  std::unique_ptr<TServerConsole> FaConsole;
  std::unique_ptr<TfrmServer> FaWindow;
};
}  // namespace

TEST_F(TServerWindowTest, EnterRunsTheCommandAndUpBringsItBack) {
  EXPECT_FALSE(FaWindow->sendButton()->isEnabled());
  type(QStringLiteral("clientlist"));
  // The server was never started, so the refusal is the expected answer. Only the end of the line
  // is compared; what stands before it is left open.
  EXPECT_TRUE(lastProtocolLine().endsWith(QStringLiteral("   -   Server is not running")));
  const QTextBlock block = FaWindow->protocolView()->document()->lastBlock();
  // Looks at the first fragment, the first stretch of text in one format, so the red has to begin
  // at the start of the line.
  EXPECT_EQ(block.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
  EXPECT_TRUE(FaWindow->commandInput()->text().isEmpty());
  QTest::keyClick(FaWindow->commandInput(), Qt::Key_Up);
  EXPECT_EQ(FaWindow->commandInput()->text(), QStringLiteral("clientlist"));
  EXPECT_TRUE(FaWindow->sendButton()->isEnabled());
  type(QStringLiteral("cls"));
  EXPECT_TRUE(FaWindow->protocolView()->toPlainText().isEmpty());
}

TEST_F(TServerWindowTest, ATemplateSelectsItsFirstPlaceholder) {
  QComboBox* box = FaWindow->templateBox();
  const int kick = box->findText(QStringLiteral("kick client <name | ip>"));
  ASSERT_GE(kick, 0);
  box->setCurrentIndex(kick);
  // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so the
  // test emits it itself.
  emit box->activated(kick);
  EXPECT_EQ(FaWindow->commandInput()->selectedText(), QStringLiteral("<name | ip>"));
}

TEST_F(TServerWindowTest, StartButtonStartsAndStopsAndTheUserMenuActsOnTheClient) {
  FaWindow->startButton()->click();
  ASSERT_TRUE(FaServer->isRunning());
  EXPECT_TRUE(FaWindow->restartButton()->isEnabled());
  EXPECT_EQ(FaWindow->startButton()->text(), QStringLiteral("Server stoppen"));

  TFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(FaServer->port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::string login = encodeInt(rcLogIn) + encodeLine("1.2.3.4") + encodeLine("<b>Vera</b>") + encodeLine("1.0.1");
  ASSERT_EQ(::send(client.get(), login.data(), login.size(), MSG_NOSIGNAL), ssize_t(login.size()));
  // The server has to accept the client and read its login first, so events are pumped until the
  // user appears in the list.
  ASSERT_TRUE(pumpUntil([&] { return FaWindow->userList()->topLevelItemCount() == 1; }, 5000, 10));
  // A client's name is shown as it is, never as markup.
  EXPECT_NE(FaWindow->protocolView()->toPlainText().indexOf(QStringLiteral("<b>Vera</b> with IP 127.0.0.1 connected")), -1);

  FaWindow->userList()->setCurrentItem(FaWindow->userList()->topLevelItem(0));
  // The actions belong to the menu, so it has to stay alive until the last of them has been
  // triggered.
  std::unique_ptr<QMenu> menu = FaWindow->userMenu();
  ASSERT_TRUE(menu);
  const QList<QAction*> actions = menu->actions();
  // The entries are addressed by position below; a different count ends the test before an index
  // can miss.
  ASSERT_EQ(actions.size(), 5);
  EXPECT_EQ(actions[2]->text(), QStringLiteral("Block commands"));
  EXPECT_EQ(actions[4]->text(), QStringLiteral("IP: 127.0.0.1"));
  EXPECT_FALSE(actions[4]->isEnabled());
  actions[2]->trigger();
  ASSERT_EQ(FaServer->users().size(), 1u);
  EXPECT_TRUE(FaServer->users()[0].bCommandsBlocked);
  EXPECT_EQ(FaServer->users()[0].iBlockReason, 0);
  // This entry sends nothing: it prepares the command line and selects the placeholder, so that
  // typing replaces it.
  actions[3]->trigger();
  EXPECT_EQ(FaWindow->commandInput()->text(), QStringLiteral("send <b>Vera</b> \"<message>\""));
  EXPECT_EQ(FaWindow->commandInput()->selectedText(), QStringLiteral("<message>"));

  FaWindow->startButton()->click();
  EXPECT_FALSE(FaServer->isRunning());
  EXPECT_EQ(FaWindow->startButton()->text(), QStringLiteral("Server starten"));
}

TEST_F(TServerWindowTest, ListPagesSaveLowerCasedAndAreReadAgainWhenShown) {
  FaWindow->pages()->setCurrentIndex(1);
  FaWindow->listWidgets(lfWhitelist).pInput->setText(QStringLiteral("  Walter "));
  FaWindow->listWidgets(lfWhitelist).pSave->click();
  // The surrounding blanks are gone as well: "  Walter " becomes "walter" and a line break.
  EXPECT_EQ(readWholeFile(dataFilePath("server_whitelist.dat")), std::optional<std::string>("walter\n"));
  ASSERT_EQ(FaWindow->listWidgets(lfWhitelist).pList->count(), 1);
  // Written past the window while another page is showing, so the entry can reach the list only by
  // a fresh read when page 2 opens.
  ASSERT_TRUE(writeFileAtomic(dataFilePath("server_bannedclients.dat"), "Xaver\n"));
  FaWindow->pages()->setCurrentIndex(2);
  ASSERT_EQ(FaWindow->listWidgets(lfBanned).pList->count(), 1);
  FaWindow->listWidgets(lfBanned).pList->setCurrentRow(0);
  FaWindow->listWidgets(lfBanned).pRemove->click();
  EXPECT_EQ(FaWindow->listWidgets(lfBanned).pList->count(), 0);
  // Removing the last entry leaves an empty file that can still be read; an empty optional would
  // not match.
  EXPECT_EQ(readWholeFile(dataFilePath("server_bannedclients.dat")), std::optional<std::string>(""));
}

TEST_F(TServerWindowTest, TheMainWindowsServerCommandShowsTheWindowWhereTheServerIsBuiltIn) {
  QAction* command = main().action(mcStartServer);
  // Checked in both kinds of build, hence ahead of the skip: without the command server the
  // command has to be hidden.
  EXPECT_EQ(command->isVisible(), kCommandServerEnabled);
  if (!kCommandServerEnabled) GTEST_SKIP() << "built without the command server";
  command->trigger();
  ASSERT_NE(serverWindow(), nullptr);
  EXPECT_TRUE(serverWindow()->isVisible());
  // Escape only hides the window; serverWindow() still has to return it for the check that
  // follows.
  QTest::keyClick(serverWindow(), Qt::Key_Escape);
  EXPECT_FALSE(serverWindow()->isVisible());
}
