// The close of the real program: signals, the end-of-program profiles, run
// requests that come in while it closes, and the restart.
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "shell/processTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {
// A profile that runs when the program ends; its program before waits as long as asked.
void addEndProfile(TInstanceHome& home, const std::string& sName, int iSeconds) {
  home.addProfile(sName);
  home.setProfileKeys(sName, {{"onstartend", "0|-1"}, {"askmebeforerunning", "0"}});
  if (iSeconds > 0) home.setProgramsBefore(sName, "/bin/sleep," + std::to_string(iSeconds) + ",0,1,0\r\n");
}
}  // namespace

TEST(Close, ARunRequestedWhileClosingIsRefusedAndTheCloseEnds) {
  TInstanceHome home;
  home.addProfile("P");
  addEndProfile(home, "AtEnd", 3);
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());
  // The user's close: the end-of-program profile keeps the close waiting a while.
  ::kill(pid_t(first.pid()), SIGINT);
  ASSERT_TRUE(waitForLog(home, "Profile run \"AtEnd\" started"));

  const std::vector<std::string> refused = handOver(home, {"-runprofile", "P", "-nopreview"});
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused[0], "error");
  EXPECT_TRUE(contains(handOver(home, {"-exit"}), "closing"));
  EXPECT_EQ(first.finish(15000), 0) << "the close must end";
  EXPECT_TRUE(logHas(home, "Profile run \"AtEnd\" finished"));
  EXPECT_FALSE(logHas(home, "Profile run \"P\""));
  EXPECT_TRUE(logHas(home, "Vorsa Backup closed"));
}

TEST(Close, SignalsCloseAsTheUserOrTheSessionWould) {
  struct TCase {
    const char* sName;
    int iSignal;
    bool bSilent;
    bool bDuringARun;
    bool bEndProfileRuns;
    int iExitCode;
  };
  const TCase cases[] = {
      // The user's close runs the end-of-program profiles, unless silent or a run was active.
      {"interruptIdle", SIGINT, false, false, true, 0},
      {"interruptSilent", SIGINT, true, false, false, 0},
      {"interruptDuringARun", SIGINT, false, true, false, 2},
      // The session's end closes without them.
      {"terminate", SIGTERM, false, false, false, 0},
      {"hangUp", SIGHUP, false, false, false, 0},
      {"hangUpDuringARun", SIGHUP, false, true, false, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sName);
    TInstanceHome home;
    home.addLongProfile("Long");
    addEndProfile(home, "AtEnd", 0);
    TInstance first(home);
    first.start(c.bSilent ? QStringList{"-silent"} : QStringList{});
    ASSERT_TRUE(first.waitReady());
    if (c.bDuringARun) {
      handOver(home, {"-runprofile", "Long", "-nopreview"});
      ASSERT_TRUE(waitForLog(home, "Profile run \"Long\" started"));
    }
    QElapsedTimer t;
    t.start();
    ::kill(pid_t(first.pid()), c.iSignal);
    EXPECT_EQ(first.finish(15000), c.iExitCode);
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(logHas(home, "Profile run \"AtEnd\" started"), c.bEndProfileRuns);
    if (c.bDuringARun) {
      EXPECT_TRUE(logHas(home, "Profile run \"Long\" cancelled"));
    }
    EXPECT_TRUE(TIniFile(home.dataFile("settings.dat")).readBool("settings", "correctshutdown", false));
  }
}

TEST(Close, ASecondSignalClosesAtOnce) {
  TInstanceHome home;
  addEndProfile(home, "AtEnd", 30);
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());
  ::kill(pid_t(first.pid()), SIGINT);
  ASSERT_TRUE(waitForLog(home, "Profile run \"AtEnd\" started"));
  QElapsedTimer t;
  t.start();
  ::kill(pid_t(first.pid()), SIGINT);
  EXPECT_EQ(first.finish(15000), 2) << "the end-of-program run was cancelled";
  EXPECT_LT(t.elapsed(), 8000);
  EXPECT_TRUE(logHas(home, "Profile run \"AtEnd\" cancelled"));
  EXPECT_TRUE(TIniFile(home.dataFile("settings.dat")).readBool("settings", "correctshutdown", false));
}

TEST(Close, ARestartEndsWithOneInstanceEvenWhenARunWaitsOutADelay) {
  TInstanceHome home;
  home.addProfile("Delayed");
  // A program before the run that is started only after a minute.
  home.setProgramsBefore("Delayed", "/bin/true,,60000,0,0\r\n");
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());
  handOver(home, {"-runprofile", "Delayed", "-nopreview"});
  ASSERT_TRUE(waitForLog(home, "Profile run \"Delayed\" started"));

  EXPECT_TRUE(contains(handOver(home, {"-restart"}), "restarting"));
  EXPECT_EQ(first.finish(15000), 2) << "the cancelled run";
  ASSERT_TRUE(waitForLog(home, "Vorsa Backup restarted"));
  ASSERT_TRUE(waitFor([&] { return countOf(home.systemLog(), " initialised in ") == 2; }, 15000));
  // The new instance answers, and it is the only one.
  EXPECT_TRUE(contains(handOver(home, {"-exit"}), "closing"));
  ASSERT_TRUE(waitFor([&] { return countOf(home.systemLog(), "Vorsa Backup closed") == 2; }, 15000));
  EXPECT_FALSE(logHas(home, "Could not start the new instance"));
}

TEST(Close, ARestartAsAdministratorAnswersWhatHappens) {
  TInstanceHome home;
  // No pkexec anywhere on the path.
  ensureDirectory(home.dir().file("emptybin"));
  home.setEnv("PATH", home.dir().file("emptybin"));
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());
  const std::vector<std::string> reply = handOver(home, {"-restart", "admin"});
  ASSERT_FALSE(reply.empty());
  if (::geteuid() == 0) {
    // Root has the rights already: a plain restart, and it happens.
    EXPECT_TRUE(contains(reply, "restarting"));
    EXPECT_EQ(first.finish(), 0);
    ASSERT_TRUE(waitFor([&] { return countOf(home.systemLog(), " initialised in ") == 2; }, 15000));
  } else {
    EXPECT_EQ(reply[0], "error");
    EXPECT_NE(reply.back().find("pkexec"), std::string::npos);
    QThread::msleep(500);
    EXPECT_TRUE(first.running());
  }
  handOver(home, {"-exit"});
  ASSERT_TRUE(waitFor(
      [&] { return countOf(home.systemLog(), "Vorsa Backup closed") == countOf(home.systemLog(), " initialised in "); },
      15000));
}
