// Requests handed to the real program: whose run a request waits for, where a
// relative destination points, copy threads, groups, the answers, the report
// that waits for a slow server, and a flood of silent connections.
#include <gtest/gtest.h>

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/_functions_time.h"
#include "common/uScrambler.h"
#include "notify/smtpTestSupport.h"
#include "platform/uFd.h"
#include "shell/processTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {
// The working directory has to be set before start, because the child takes it over when it is
// launched.
int runIn(const TInstanceHome& home, const std::string& sFolder, const QStringList& args) {
  TInstance p(home);
  p.setWorkingDirectory(sFolder);
  p.start(args);
  return p.finish();
}

// The elapsed milliseconds of one hand-over, and its answer.
std::pair<qint64, std::vector<std::string>> timedHandOver(const TInstanceHome& home,
                                                         const std::vector<std::string>& args) {
  // The limit of 20000 is far above the 1500 ms the caller accepts, so a slow answer shows up as a
  // measured time.
  QElapsedTimer t;
  t.start();
  std::vector<std::string> reply = handOver(home, args, 20000);
  return {t.elapsed(), reply};
}
}  // namespace

TEST(HandOver, ARequestWaitsForItsOwnRunNotForOneOfTheSameName) {
  TInstanceHome home;
  home.addProfile("X");
  // The sleep stretches X's run, so the second request arrives while the run begun at the start is
  // still going on.
  home.setProgramsBefore("X", "/bin/sleep,2,0,1,0\r\n");
  // X runs at the program's start when the job with "-exit" comes.
  home.setProfileKeys("X", {{"onstartend", "-1|0"}, {"askmebeforerunning", "0"}});
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());
  ASSERT_TRUE(waitForLog(home, "Profile run \"X\" started"));
  // A start that passes its request on to a running instance ends with 1. The result of the run
  // itself appears in the exit code of the first instance.
  EXPECT_EQ(runOnce(home, {"-runprofile", "X", "-nopreview", "-exit"}), 1);
  EXPECT_EQ(first.finish(20000), 0) << "both runs of X ran to their end";
  // Were the request matched by name alone, the end of the first run would satisfy it, and "-exit"
  // would close the program before the second run had finished. Two finished lines and no
  // cancelled one rule that out.
  EXPECT_EQ(countOf(home.systemLog(), "Profile run \"X\" finished"), 2u) << home.systemLog();
  EXPECT_FALSE(logHas(home, "cancelled"));
}

TEST(HandOver, ARelativeDestinationIsTheCallersFolder) {
  TInstanceHome home;
  home.addProfile("P");
  // Both processes get a folder of their own, so the place where "out" appears shows whose working
  // directory was used to resolve the relative path.
  ensureDirectory(home.dir().file("instance"));
  ensureDirectory(home.dir().file("caller"));
  TInstance first(home);
  first.setWorkingDirectory(home.dir().file("instance"));
  first.start();
  ASSERT_TRUE(first.waitReady());
  EXPECT_EQ(runIn(home, home.dir().file("caller"), {"-runprofile", "P", "-nopreview", "-destinationdir", "out/here"}), 1);
  ASSERT_TRUE(waitForLog(home, "Profile run \"P\" finished"));
  EXPECT_TRUE(fileExists(home.dir().file("caller/out/here/a.txt")));
  EXPECT_FALSE(pathExists(home.dir().file("instance/out")));
  handOver(home, {"-exit"});
  EXPECT_EQ(first.finish(), 0);
}

TEST(HandOver, MultithreadingFromTheCommandLineDecidesTheCopyThreads) {
  TInstanceHome home;
  home.addProfile("P");
  for (int i = 0; i < 12; ++i) home.dir().write("src-P/f" + std::to_string(i) + ".txt", std::string(1000, 'x'));
  // The settings: four threads from any volume on.
  home.setSettings({{"usemultithreading", "1"}, {"mtmaxthreadnr", "4"}, {"mtmincopyvolume", "0"}});
  struct TCase {
    const char* sName;
    QStringList slArgs;
    int iThreads;
  };
  // The last case asks for 0 threads and falls back to the four of the settings. A count of 40 is
  // not cut down to 25 but becomes 2.
  const TCase cases[] = {
      {"enabledThree", {"-multithreading", "enabled", "3"}, 3},
      {"countAbove25IsTwo", {"-multithreading", "enabled", "40"}, 2},
      {"disabled", {"-multithreading", "disabled"}, 1},
      {"countZeroLeavesTheSettings", {"-multithreading", "enabled", "0"}, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sName);
    ::unlink(home.dataFile("system.log").c_str());
    // The log and the destination are removed before each case. An old log would still hold the
    // thread lines of the case before, and an existing destination could leave nothing to copy.
    QDir(QString::fromStdString(home.dir().file("dst-P"))).removeRecursively();
    EXPECT_EQ(runOnce(home, QStringList{"-runprofile", "P", "-nopreview", "-exit"} + c.slArgs), 0);
    const std::string log = home.systemLog();
    // Finding thread n but not thread n + 1 fixes the count: three threads mean "Copy thread 3" is
    // logged and "Copy thread 4" is not.
    EXPECT_TRUE(logHas(home, "Copy thread " + std::to_string(c.iThreads) + " with priority")) << log;
    EXPECT_FALSE(logHas(home, "Copy thread " + std::to_string(c.iThreads + 1) + " with priority")) << log;
    EXPECT_TRUE(fileExists(home.dir().file("dst-P/f11.txt")));
  }
}

TEST(HandOver, AGroupNameWithACommaAndOptionsOnlyWhereOptionsStand) {
  TInstanceHome home;
  home.addProfile("H");
  home.addProfile("G");
  home.setProfileKeys("H", {{"group", "Home"}});
  home.setProfileKeys("G", {{"group", "Home, Garden"}});
  // Group names are separated by a bar here, which leaves the comma free to be part of a name.
  // Splitting "Home, Garden" at its comma would also select "Home" and run H, which the check on H
  // below would reveal.
  home.setSettings({{"profilegroups", "Home|Home, Garden"}});
  EXPECT_EQ(runOnce(home, {"-rungroup", "Home, Garden", "-nopreview", "-exit"}), 0);
  EXPECT_TRUE(logHas(home, "Profile run \"G\" finished"));
  EXPECT_FALSE(logHas(home, "Profile run \"H\""));

  // A value that looks like an option is a value.
  TInstance p(home);
  p.start({"-destinationdir", "/version", "-exit"});
  EXPECT_EQ(p.finish(), 0);
  EXPECT_EQ(p.output().find("Vorsa Backup "), std::string::npos);
  // One start line comes from the group run above and one from this start. Had "/version" been
  // read as an option, the second would be absent.
  EXPECT_EQ(countOf(home.systemLog(), " initialised in "), 2u) << "a real start, not the version";
}

TEST(HandOver, ScheduleAnswersSayWhatHappened) {
  TInstanceHome home;
  home.addProfile("S");
  // The next run lies 7200 seconds ahead, so the schedule only waits during the test and no run
  // disturbs the answers.
  home.setProfileKeys("S", {{"intervalmode", "2"}, {"interval", "5"}, {"nextrun", std::to_string(localUnixNow() + 7200)}});
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());
  // The first pause may only be sent once the schedule is being watched, hence the wait for its
  // thread.
  ASSERT_TRUE(waitForLog(home, "Thread for profile \"S\" started"));
  EXPECT_EQ(handOver(home, {"-pause", "S"}).back(), "schedule paused");
  // The lower-case "s" finds profile S as well, and a repeated pause gets an answer of its own and
  // leaves the schedule paused.
  EXPECT_EQ(handOver(home, {"-pause", "s"}).back(), "schedule already paused");
  EXPECT_EQ(handOver(home, {"-resume", "S"}).back(), "schedule resumed");
  EXPECT_EQ(handOver(home, {"-resume", "S"}).back(), "schedule not paused");
  handOver(home, {"-exit"});
  EXPECT_EQ(first.finish(), 0);
}

TEST(HandOver, AOneShotJobLeavesOtherSchedulesAlone) {
  TInstanceHome home;
  home.addProfile("A");
  home.addProfile("B");
  // B missed its run long ago.
  home.setProfileKeys("B", {{"intervalmode", "1"}, {"interval", "5"}, {"nextrun", "1000000000"}});
  EXPECT_EQ(runOnce(home, {"-runprofile", "A", "-nopreview", "-exit"}), 0);
  EXPECT_TRUE(logHas(home, "Profile run \"A\" finished"));
  // An unchanged time shows that the job neither made up for B's missed run nor planned a new one.
  EXPECT_EQ(TIniFile(home.dataFile("profiles.dat")).readString("B", "nextrun"), "1000000000");
  EXPECT_FALSE(logHas(home, "Thread for profile"));
}

TEST(HandOver, HandOversAreAnsweredWhileTheReportWaitsForASlowServer) {
  TSilentListener server;  // accepts and never says a word
  ASSERT_GT(server.port(), 0);
  TInstanceHome home;
  home.addProfile("P");
  // The program expects these settings in scrambled form, so the test has to store them the same
  // way. The port and the switches are plain text.
  auto scrambled = [](const std::string& s) { return scramble(s, 0, 5).sText; };
  home.setSettings({{"language", "0"},
                    {"notenabled", "1"},
                    {"notemail", scrambled("admin@example.org")},
                    {"notsmtp", scrambled("127.0.0.1")},
                    {"notport", std::to_string(server.port())},
                    {"notloginrequired", "0"},
                    {"notusername", scrambled("backup@example.com")}});
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());
  handOver(home, {"-runprofile", "P", "-nopreview"});
  ASSERT_TRUE(waitForLog(home, "Profile run \"P\" started"));
  QThread::msleep(1000);  // the copy is done; the report waits for the server's greeting
  // The modes alternate so that each request asks for a real change. An instance held up by the
  // mail server could not answer within 1500 ms.
  for (const char* mode : {"silentmode", "normalmode", "silentmode"}) {
    const auto [ms, reply] = timedHandOver(home, {"-set", mode});
    EXPECT_FALSE(reply.empty());
    EXPECT_LT(ms, 1500) << mode;
  }
  // This gives the timings above their meaning: the run was still open after all three answers, so
  // they were given during the wait.
  EXPECT_FALSE(logHas(home, "Profile run \"P\" finished")) << "the report was still waiting";
  ASSERT_TRUE(waitForLog(home, "E-mail report could not be sent", 30000));
  // The system log has the failure in English, while the day's log has it in the language chosen
  // by the settings, here German.
  EXPECT_TRUE(waitFor(
      [&] { return home.dayLog().find("Bericht konnte nicht per E-Mail gesendet werden") != std::string::npos; },
      15000));
  handOver(home, {"-exit"});
  EXPECT_EQ(first.finish(), 2) << "a report that could not be sent is an error of the run";
}

TEST(HandOver, ManySilentConnectionsNeverCostTheHandOverSocket) {
  TInstanceHome home;
  TInstance first(home);
  // With 128 descriptors, the 400 connection attempts below are more than the program can hold at
  // once.
  first.setDescriptorLimit(128);
  first.start();
  ASSERT_TRUE(first.waitReady());

  // Far more connections than the program may hold descriptors, none says a word.
  std::vector<TFd> silent;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = home.socketPath();
  // The copy includes the terminating null. sun_path is a fixed array, 108 bytes on Linux, so the
  // test's folder must keep the socket path short enough.
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  for (int i = 0; i < 400; ++i) {
    // The socket does not block, so a full backlog makes connect fail at once and cannot hang the
    // test. A socket that was not moved into the vector is closed at the end of its round.
    TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    ASSERT_TRUE(fd);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 || errno == EINPROGRESS)
      silent.push_back(std::move(fd));
    // A short rest after every 50 attempts gives the program time to accept what is queued.
    if (i % 50 == 49) QThread::msleep(50);
  }
  // More than 150 connections must have got through, above the limit of 128. With fewer, the test
  // would not put the descriptors under pressure.
  ASSERT_GT(silent.size(), 150u);
  // While they hang on, a real request still gets through...
  EXPECT_TRUE(contains(handOver(home, {"-set", "silentmode"}, 15000), "silent mode on"));
  // ...and after they are gone as well.
  silent.clear();
  EXPECT_TRUE(contains(handOver(home, {"-set", "normalmode"}), "silent mode off"));
  EXPECT_TRUE(contains(handOver(home, {"-exit"}), "closing"));
  EXPECT_EQ(first.finish(), 0);
}
