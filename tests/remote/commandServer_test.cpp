// The command server's rules that need no client program: versions, peer
// networks, the access files, the console, and the bounds that keep a silent
// client from holding the server up (in-process, on a loopback port).
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/_functions_pump.h"
#include "platform/_functions_files.h"
#include "platform/uFd.h"
#include "remote/uCommandServer.h"
#include "remote/uParameterProcessing.h"
#include "remote/uServerConsole.h"
#include "remote/uServerLists.h"
#include "remote/uServerProtocol.h"
#include "remote/uServerWindowRules.h"
#include "support/uTestSupport.h"

using namespace vorsa;

namespace {

// Tests the server's pure rules first, then a running server over loopback. Table rows drive the
// version and address checks, and the list tests write real access files into the data folder of
// TDataDirTest, so later expectations in a test depend on what its earlier lines stored. The
// bounds tests start a TCommandServer with shortened limits in SetUp and connect TRawClient
// sockets to its port. A client that logs in is first awaited in the server's user list, and only
// then are times measured or rights changed.
struct TVersionCase {
  const char* sName;
  const char* sVersion;
  std::optional<int> aOrder;  // against "1.0.1"; empty: not a version
};

class TVersionTest : public ::testing::TestWithParam<TVersionCase> {};

// The expected signs hold only while kMinClientVersion is 1.0.1; raising the minimum means working
// the table out again.
TEST_P(TVersionTest, ComparesNumberByNumber) {
  EXPECT_EQ(compareVersions(GetParam().sVersion, kMinClientVersion), GetParam().aOrder) << GetParam().sVersion;
}

// 1.0.10 is newer because its last part counts as 10 against 1, and a lone 1 is read as 1.0.0,
// hence older. Text that is no version gives an empty result instead of a low rank.
INSTANTIATE_TEST_SUITE_P(
    Server, TVersionTest,
    ::testing::Values(TVersionCase{"Equal", "1.0.1", 0}, TVersionCase{"ShortNewer", "1.1", 1}, TVersionCase{"Major", "2.0", 1},
                      TVersionCase{"TwoDigits", "1.0.10", 1}, TVersionCase{"Older", "1.0.0", -1},
                      TVersionCase{"MissingPartsAreZero", "1", -1}, TVersionCase{"Blanks", " 1.2.0 ", 1},
                      TVersionCase{"Letters", "1.0.1b", std::nullopt}, TVersionCase{"EmptyPart", "1..1", std::nullopt},
                      TVersionCase{"Empty", "", std::nullopt}, TVersionCase{"Negative", "-1.0", std::nullopt}),
    [](const auto& info) { return std::string(info.param.sName); });

struct TPeerCase {
  const char* sName;
  const char* sAddress;
  bool bLocal;
};

class TPeerTest : public ::testing::TestWithParam<TPeerCase> {};

TEST_P(TPeerTest, LocalNetworks) { EXPECT_EQ(isLocalNetworkAddress(GetParam().sAddress), GetParam().bLocal) << GetParam().sAddress; }

INSTANTIATE_TEST_SUITE_P(
    Server, TPeerTest,
    ::testing::Values(TPeerCase{"Loopback", "127.0.0.1", true}, TPeerCase{"LoopbackNet", "127.8.9.10", true},
                      TPeerCase{"Ten", "10.200.1.1", true}, TPeerCase{"OneSevenTwo", "172.31.255.255", true},
                      TPeerCase{"OneSevenTwoOutside", "172.32.0.1", false}, TPeerCase{"OneNineTwo", "192.168.0.9", true},
                      TPeerCase{"LinkLocal", "169.254.3.4", true}, TPeerCase{"Public", "8.8.8.8", false},
                      TPeerCase{"CarrierNat", "100.64.0.1", false}, TPeerCase{"V6Loopback", "::1", true},
                      TPeerCase{"V6LinkLocal", "fe80::1", true}, TPeerCase{"V6UniqueLocal", "fd12:3456::1", true},
                      TPeerCase{"V6Public", "2001:db8::1", false}, TPeerCase{"V4Mapped", "::ffff:192.168.1.1", true},
                      TPeerCase{"V4MappedPublic", "::ffff:8.8.4.4", false}, TPeerCase{"Garbage", "not-an-address", false}),
    [](const auto& info) { return std::string(info.param.sName); });

TEST(ServerProtocol, IntegersAreLittleEndianAndLinesEndInCrLf) {
  // The length 4 is passed because the literal holds zero bytes: without it std::string would stop
  // after the first byte. 28 is 0x1c, sent lowest byte first.
  EXPECT_EQ(encodeInt(28), std::string("\x1c\0\0\0", 4));
  EXPECT_EQ(encodeInt(-1), std::string("\xff\xff\xff\xff", 4));
  EXPECT_EQ(encodeLine("_15"), "_15\r\n");
  // CR, LF and tab each turn into one blank, so the text cannot end a protocol line early.
  EXPECT_EQ(lineSafe("a\r\nb\tc"), "a  b c");
}

TEST(ServerCommandLine, StartServerTakesPortModeAndReach) {
  const TCommandLine c = parseParameters({"resvsapp#12", "-startserver", "4021", "2", "online", "-silent"});
  EXPECT_TRUE(c.bStartServer);
  EXPECT_EQ(c.sServerPort, "4021");
  EXPECT_EQ(c.iServerMode, 2);
  EXPECT_EQ(c.sServerReach, "online");
  EXPECT_TRUE(c.bSilent);
  // The keyword after -startserver is not swallowed as a port. An empty port and mode -1 stand for
  // values that were not given.
  const TCommandLine bare = parseParameters({"-startserver", "-headless"});
  EXPECT_TRUE(bare.bStartServer && bare.bHeadless);
  EXPECT_TRUE(bare.sServerPort.empty());
  EXPECT_EQ(bare.iServerMode, -1);
}

class TServerListTest : public test::TDataDirTest {};

TEST_F(TServerListTest, ListsAddLowerCasedAndRemoveIgnoringCase) {
  EXPECT_EQ(addServerListEntry(lfWhitelist, "  Ärger "), leDone);
  EXPECT_EQ(addServerListEntry(lfWhitelist, "ärger"), leDone);  // once
  EXPECT_EQ(addServerListEntry(lfWhitelist, "10.0.0.7"), leDone);
  EXPECT_EQ(readServerList(lfWhitelist), (std::vector<std::string>{"ärger", "10.0.0.7"}));
  EXPECT_TRUE(listNamesClient(readServerList(lfWhitelist), "ÄRGER", "1.1.1.1"));
  EXPECT_TRUE(listNamesClient(readServerList(lfWhitelist), "x", "10.0.0.7"));
  EXPECT_FALSE(listNamesClient(readServerList(lfWhitelist), "x", "10.0.0.70"));
  EXPECT_EQ(removeServerListEntry(lfWhitelist, "nobody"), leNotFound);
  EXPECT_EQ(removeServerListEntry(lfWhitelist, "ÄRGER"), leDone);
  EXPECT_EQ(readWholeFile(serverListPath(lfWhitelist)), "10.0.0.7\n");
}

TEST_F(TServerListTest, UnbanRemovesTheLastMatchingLineOnly) {
  ASSERT_TRUE(writeFileAtomic(serverListPath(lfBanned), "Eve\r\n10.0.0.1\r\n eve \r\n"));
  EXPECT_EQ(serverListLineCount(lfBanned), 3);
  ASSERT_TRUE(banClient("Mallory X"));
  // Both Eve lines match, since case and surrounding blanks are ignored. The later one goes and is
  // returned as written, so a name entered twice is still listed after one unban.
  EXPECT_EQ(unbanClient("EVE"), std::optional<std::string>(" eve "));
  EXPECT_EQ(readServerList(lfBanned), (std::vector<std::string>{"Eve", "10.0.0.1", "Mallory X"}));
  EXPECT_EQ(unbanClient("nobody"), std::nullopt);
}

TEST_F(TServerListTest, PermissionsNeedNameAndAddressAndAreReplacedByName) {
  ASSERT_TRUE(writeFileAtomic(serverListPath(lfPermissions),
                              "root;10.0.0.1;0\nbroken;10.0.0.1\nneg;10.0.0.2;-3\nword;10.0.0.3;x\n"));
  // Level 0 is the administrator, 1 the user. Name and address must both fit; another address, a
  // missing level, a negative one or a word falls back to plUser, so none of these damaged lines
  // grants rights.
  EXPECT_EQ(permissionLevel("ROOT", "10.0.0.1"), plAdministrator);
  EXPECT_EQ(permissionLevel("root", "10.0.0.9"), plUser);
  EXPECT_EQ(permissionLevel("broken", "10.0.0.1"), plUser);
  EXPECT_EQ(permissionLevel("neg", "10.0.0.2"), plUser);
  EXPECT_EQ(permissionLevel("word", "10.0.0.3"), plUser);
  // The name alone decides which line is replaced: root keeps its place but gets the new address
  // and level. An unknown name is appended, and the malformed lines are carried over untouched.
  ASSERT_TRUE(savePermission({" Root ", "10.0.0.5", plUser}));
  ASSERT_TRUE(savePermission({"New", "10.0.0.6", plAdministrator}));
  EXPECT_EQ(readServerList(lfPermissions),
            (std::vector<std::string>{"root;10.0.0.5;1", "broken;10.0.0.1", "neg;10.0.0.2;-3", "word;10.0.0.3;x", "new;10.0.0.6;0"}));
  EXPECT_TRUE(removePermission("NEW"));
  EXPECT_FALSE(removePermission("new"));
}

TEST(ServerConsole, PlaceholdersAndHistory) {
  const TServerConsole::TInputTemplate kick = TServerConsole::templateInput("kick client <name | ip>");
  EXPECT_EQ(kick.sText.substr(kick.iSelStart, kick.iSelLength), "<name | ip>");
  EXPECT_EQ(TServerConsole::templateInput("cls").iSelLength, 0u);
  TUser odd;
  odd.sUserName = "<Zoë>";  // the name's own "<" is not the placeholder
  const TServerConsole::TInputTemplate message = TServerConsole::messageTemplate(odd);
  EXPECT_EQ(message.sText, "send <Zoë> \"<message>\"");
  // The selection is a byte offset, as substr needs: ë takes two bytes in UTF-8, so <message>
  // starts at 13 and not at 12.
  EXPECT_EQ(message.sText.substr(message.iSelStart, message.iSelLength), "<message>");
  const std::vector<std::string> templates = TServerConsole::templates(4021);
  EXPECT_EQ(std::count_if(templates.begin(), templates.end(),
                          [](const std::string& t) { return t.find("server start port:4021 ") == 0; }),
            2);
  TCommandServer server;
  TServerConsole console(server);
  console.execute("  mode   normal ");
  console.execute("cls");
  console.execute("clientlist");
  EXPECT_EQ(console.history(), (std::vector<std::string>{"mode normal", "cls", "clientlist"}));
  // historyUp starts at the newest entry and walks back; historyDown walks forward and gives an
  // empty line once it passes the newest.
  EXPECT_EQ(console.historyUp(), "clientlist");
  EXPECT_EQ(console.historyUp(), "cls");
  EXPECT_EQ(console.historyDown(), "clientlist");
  EXPECT_EQ(console.historyDown(), "");
  ASSERT_FALSE(server.lines().empty());
  EXPECT_EQ(server.lines().back().sText, "Server is not running");
  EXPECT_EQ(server.lines().back().aColor, lcError);
}

// A raw client for the bounds: connects and, when asked, logs in.
class TRawClient {
public:
  explicit TRawClient(int iPort) : FaFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(iPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    FbConnected = ::connect(FaFd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  bool connected() const { return FbConnected; }
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
  // would end the test program. A failed ASSERT leaves only this method, not the calling test.
  void send(const std::string& s) { ASSERT_EQ(::send(FaFd.get(), s.data(), s.size(), MSG_NOSIGNAL), ssize_t(s.size())); }
  // The command number is followed by three lines: address text, name and version. No reply is
  // awaited, so callers watch users() to learn that the login went through.
  void logIn(const std::string& sName) { send(encodeInt(rcLogIn) + encodeLine("1.2.3.4") + encodeLine(sName) + encodeLine("1.0.1")); }
  // Milliseconds until the server closed the connection (reading and dropping anything it sent), -1 when it stayed open.
  int msUntilClosed(int iWithinMs) {
    QElapsedTimer t;
    t.start();
    // The 50 ms receive time-out brings recv back to the loop so that iWithinMs is checked;
    // without it a quiet open connection would block here for good.
    timeval tv{0, 50 * 1000};
    ::setsockopt(FaFd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    while (t.elapsed() < iWithinMs) {
      pumpWait(0);
      char buf[256];
      const ssize_t n = ::recv(FaFd.get(), buf, sizeof buf, 0);
      // Only 0 means the peer closed the stream; a time-out gives -1 and received bytes a positive
      // count, and both go round again.
      if (n == 0) return int(t.elapsed());
    }
    return -1;
  }

private:
  TFd FaFd;
  bool FbConnected = false;
};

class TServerBoundsTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    test::TDataDirTest::SetUp();
    TServerLimits limits;
    limits.iLoginTimeoutMs = 300;
    limits.iIdleTimeoutMs = 600;
    limits.iUserWaitOnStopMs = 400;
    limits.iThreadStopWaitMs = 2000;
    FaServer.setLimits(limits);
    // Port 0 lets the system pick a free port, so tests must ask port() for the real one.
    ASSERT_TRUE(FaServer.startServer(0, srLocal));
  }
  // The server stops before the base class tears down. A test may have stopped it already, so
  // stopServer has to cope with a second call.
  void TearDown() override {
    FaServer.stopServer(false);
    test::TDataDirTest::TearDown();
  }
  TCommandServer FaServer;
};

TEST_F(TServerBoundsTest, SilentConnectionsAreClosedAfterTheirTimeOut) {
  TRawClient silent(FaServer.port());
  ASSERT_TRUE(silent.connected());
  const int closedAfter = silent.msUntilClosed(5000);
  // The floor lies under the 300 ms login limit because the clock starts after the connection was
  // made, when part of the limit may be used up.
  EXPECT_GE(closedAfter, 200);
  EXPECT_LE(closedAfter, 2000);
  TRawClient idle(FaServer.port());
  idle.logIn("idle");
  EXPECT_TRUE(pumpUntil([&] { return FaServer.users().size() == 1; }, 3000, 10));
  const int idleClosedAfter = idle.msUntilClosed(5000);
  // 400 is above the login limit of 300 ms, so this tells the idle limit of 600 ms from a login
  // that was not recognised.
  EXPECT_GE(idleClosedAfter, 400);
  EXPECT_TRUE(pumpUntil([&] { return FaServer.users().empty(); }, 3000, 10));
}

TEST_F(TServerBoundsTest, AClientThatNeverPollsHoldsTheStopUpOnlyBriefly) {
  TRawClient quiet(FaServer.port());
  quiet.logIn("quiet");
  ASSERT_TRUE(pumpUntil([&] { return FaServer.users().size() == 1; }, 3000, 10));
  EXPECT_FALSE(FaServer.startServer(0, srLocal));
  EXPECT_EQ(FaServer.lines().back().sText, "Can not start server: server is already running!");
  QElapsedTimer t;
  t.start();
  FaServer.stopServer(true);
  // The 400 ms wait for users and the 2000 ms wait for threads add up to 2400 ms, which leaves 600
  // ms of slack.
  EXPECT_LT(t.elapsed(), 3000);
  EXPECT_FALSE(FaServer.isRunning());
  EXPECT_TRUE(FaServer.users().empty());
  EXPECT_GE(quiet.msUntilClosed(2000), 0);
  EXPECT_EQ(FaServer.restartArguments(), std::vector<std::string>{});
  ASSERT_TRUE(FaServer.startServer(0, srOnline));
  FaServer.setMode(svBlacklist);
  // The arguments carry the real port instead of the 0 asked for, then mode 2 and the reach, in
  // the order parseParameters reads them after -startserver.
  EXPECT_EQ(FaServer.restartArguments(),
            (std::vector<std::string>{"-startserver", std::to_string(FaServer.port()), "2", "online"}));
}

TEST_F(TServerBoundsTest, APermissionSavedOnTheRightsPageAppliesToTheLoggedInUserAtOnce) {
  TRawClient zoe(FaServer.port());
  zoe.logIn("Zoe");
  ASSERT_TRUE(pumpUntil([&] { return FaServer.users().size() == 1; }, 3000, 10));
  EXPECT_EQ(userIconKind(FaServer.users()[0]), ukUser);
  TServerListPages pages(FaServer);
  ASSERT_TRUE(pages.savePermission(" zoe ", "127.0.0.1", plAdministrator));
  EXPECT_EQ(FaServer.users()[0].iPermission, plAdministrator);
  EXPECT_EQ(userIconKind(FaServer.users()[0]), ukAdministrator);
  EXPECT_EQ(FaServer.lines().back().sText, "ZOE is now \"Administrator\"");
  EXPECT_EQ(pages.permissions().size(), 1u);
  EXPECT_EQ(pages.permissions()[0].sName, "zoe");
  ASSERT_TRUE(FaServer.blockUser(FaServer.users()[0].iUserID, true, 0));
  EXPECT_EQ(userIconKind(FaServer.users()[0]), ukBlocked);
  EXPECT_EQ(blockMenuCaption(FaServer.users()[0]), "Unblock commands");
  const TServerInfo info = serverInfo(FaServer);
  EXPECT_EQ(info.sPort, "Server Port: " + std::to_string(FaServer.port()) + " - local");
  EXPECT_EQ(info.sUsers, "Connected users: 1");
  EXPECT_FALSE(pages.saveEntry(lfBanned, "   "));
  EXPECT_TRUE(pages.saveEntry(lfBanned, " Mallory "));
  EXPECT_EQ(pages.entries(lfBanned), std::vector<std::string>{"mallory"});
  EXPECT_TRUE(pages.removeEntry(lfBanned, "MALLORY"));
  EXPECT_TRUE(pages.entries(lfBanned).empty());
  FaServer.stopServer(false);
  EXPECT_EQ(serverInfo(FaServer).sAddress, "Server-IP: -");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(startButtonCommand(FaServer).rfind("server start port:", 0), 0u);
}

}  // namespace
