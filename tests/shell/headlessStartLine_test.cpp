// The line a headless start shows on a terminal.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>

#include "common/uIniFile.h"
#include "shell/processTestSupport.h"
#include "shell/_startup_procs.h"
#include "support/uTestSupport.h"

using namespace vorsa;

class THeadlessStartLineTest : public test::TDataDirTest {};

TEST_F(THeadlessStartLineTest, SaysWhereWhatAndHowToStop) {
  // The store must be saved first, because the line is built from the data folder passed in. Two
  // profiles without any schedule keys give "2 profiles" and "0 schedules watched".
  TIniFile profiles(FsDataDir + "/profiles.dat");
  profiles.writeString("A", "sourcedir", "/a");
  profiles.writeString("B", "sourcedir", "/b");
  ASSERT_TRUE(profiles.save());
  const std::string line = headlessStartLine(FsDataDir);
  EXPECT_NE(line.find("data folder " + FsDataDir), std::string::npos) << line;
  EXPECT_NE(line.find("2 profiles"), std::string::npos) << line;
  EXPECT_NE(line.find("0 schedules watched"), std::string::npos) << line;
  EXPECT_NE(line.find("vorsa-backup -exit"), std::string::npos) << line;
  // The function returns the bare text; the line end that readLineFrom waits for is added when the
  // program prints it.
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

namespace {
// Reads what the program writes to its terminal until a line ends or time is up.
std::string readLineFrom(int iFd, int iTimeoutMs) {
  std::string text;
  QElapsedTimer t;
  t.start();
  // Waiting in slices of 100 ms lets the deadline be checked even if nothing arrives. When time
  // runs out, the text read so far is returned.
  while (text.find('\n') == std::string::npos && t.elapsed() < iTimeoutMs) {
    pollfd p{iFd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(iFd, buf, sizeof buf);
    // Linux reports an error on the master side once the last slave descriptor is closed, so a
    // program that ends early also ends the loop.
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  return text;
}
}  // namespace

// The real program: on a terminal it says its one line, to a pipe (scripts,
// services) it stays silent as before.
TEST(HeadlessStartLine, TheProgramSaysItOnATerminalOnly) {
  test::TInstanceHome home;
  home.addProfile("Daten");
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  QProcess program;
  program.setProcessEnvironment(home.environment());
  // The modifier runs in the child before the program is executed and puts only standard error on
  // the terminal. The parent closes its own slave descriptor afterwards, so the child's copies
  // alone keep the terminal open.
  program.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
  program.start(QString::fromStdString(test::programPath()), {});
  ASSERT_TRUE(program.waitForStarted(5000));
  ::close(slave);
  const std::string line = readLineFrom(master, 20000);
  // The program keeps running after its line, so a second start has to close it; 1 means the
  // request was handed over.
  EXPECT_EQ(test::runOnce(home, {"-exit"}), 1);
  EXPECT_TRUE(program.waitForFinished(20000));
  ::close(master);
  EXPECT_NE(line.find("vorsa-backup: running without windows; data folder " + home.dataDir() + ", 1 profile, 0 schedules watched"),
            std::string::npos)
      << line;

  test::TInstance piped(home);
  piped.start();
  ASSERT_TRUE(piped.waitReady());
  EXPECT_EQ(test::runOnce(home, {"-exit"}), 1);
  EXPECT_EQ(piped.finish(), 0);
  EXPECT_EQ(piped.errorOutput().find("running without windows"), std::string::npos);
}
