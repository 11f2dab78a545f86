/*
 * Checks the command line at two levels. The first three tests call parseCommandLine and
 * withAbsoluteDestination directly with literal argument lists, while the last one starts the
 * built program against a temporary home. That last test first saves a profile store, then starts
 * the program through runProgram and judges its output, its exit codes and the log it leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "common/_functions_string_utils.h"
#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "remote/uParameterProcessing.h"
#include "support/uTestSupport.h"

using namespace vorsa;

namespace {
struct TProgramRun {
  int iExitCode = -1;
  std::string sOut;
};

// Redirects the XDG folders into the temporary home and removes both display variables, so the
// child works on the test's profiles and finds no graphical session. A run over 60 seconds fails
// the expectation, but the function still returns.
TProgramRun runProgram(const test::TTempDir& home, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(home.file("config")));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.file("runtime")));
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  p.setProcessEnvironment(env);
  p.start(VORSA_TEST_BINARY_DIR "/bin/vorsa-backup", args);
  EXPECT_TRUE(p.waitForFinished(60000));
  return {p.exitCode(), p.readAllStandardOutput().toStdString()};
}
}  // namespace

TEST(CommandLine, ParsesNamesSwitchesAndKeepsPathCase) {
  // Options may start with one dash, two dashes or a slash, in any letter case. "Photos" still
  // belongs to --RunProfile because names are collected up to the next option. "/Media/USB" also
  // starts with a slash, yet it is the value of -destinationdir.
  const TCommandLine cmd = parseCommandLine(
      {"vorsa-backup", "--RunProfile", "Daily Backup", "Photos", "/NoPreview", "-destinationdir", "/Media/USB", "-EXIT"});
  EXPECT_EQ(cmd.slProfiles, (std::vector<std::string>{"Daily Backup", "Photos"}));
  EXPECT_TRUE(cmd.bNoPreview);
  EXPECT_TRUE(cmd.bExit);
  EXPECT_EQ(cmd.sDestinationDir, "/Media/USB");
}

TEST(CommandLine, VersionAndHelpOnlyWhereAnOptionStands) {
  struct TCase {
    std::vector<std::string> slArgs;
    bool bVersion;
    bool bHelp;
  };
  const TCase cases[] = {
      {{"p", "-version"}, true, false},
      {{"p", "/h"}, false, true},
      {{"p", "--HELP"}, false, true},
      {{"p", "-destinationdir", "/version"}, false, false},
      {{"p", "-destinationdir", "/h", "-exit"}, false, false},
      {{"p", "-runprofile", "A", "-?"}, false, true},
  };
  for (const TCase& c : cases) {
    const TCommandLine cmd = parseCommandLine(c.slArgs);
    EXPECT_EQ(cmd.bVersion, c.bVersion) << joinStrings(c.slArgs, " ");
    EXPECT_EQ(cmd.bHelp, c.bHelp) << joinStrings(c.slArgs, " ");
  }
}

TEST(CommandLine, ARelativeDestinationIsMadeAbsolute) {
  using TItems = std::vector<std::string>;
  struct TCase {
    TItems slIn;
    TItems slOut;
  };
  // The base folder is put in front without tidying, so "." becomes "/home/u/.". Values starting
  // with "~" or "$HOME" stay as they are, and a keyword without a value adds nothing.
  const TCase cases[] = {
      {{"-runprofile", "A", "-destinationdir", "out/x"}, {"-runprofile", "A", "-destinationdir", "/home/u/out/x"}},
      {{"/DestinationDir", "/abs"}, {"/DestinationDir", "/abs"}},
      {{"-destinationdir", "~/b"}, {"-destinationdir", "~/b"}},
      {{"-destinationdir", "$HOME/b"}, {"-destinationdir", "$HOME/b"}},
      {{"-destinationdir"}, {"-destinationdir"}},
      // Only the value after the keyword: a profile called "out" stays a name.
      {{"-runprofile", "out", "-destinationdir", "."}, {"-runprofile", "out", "-destinationdir", "/home/u/."}},
  };
  for (const TCase& c : cases) EXPECT_EQ(withAbsoluteDestination(c.slIn, "/home/u"), c.slOut) << joinStrings(c.slIn, " ");
}

TEST(CommandLine, ProgramRunsAProfileAndExitsWithItsResult) {
  test::TTempDir home;
  ensureDirectory(home.file("config/Vorsa"));
  ensureDirectory(home.file("runtime"));
  ensureDirectory(home.file("src"));
  home.write("src/a.txt", "x");
  TIniFile ini(home.file("config/Vorsa/profiles.dat"));
  ini.writeString("Daily Backup", "sourcedir", home.file("src"));
  ini.writeString("Daily Backup", "destinationdir", home.file("dst"));
  ASSERT_TRUE(ini.save());

  // rfind from position 0 can match only at the very start, so the output has to begin with the
  // program's name.
  EXPECT_EQ(runProgram(home, {"-version"}).sOut.rfind("Vorsa Backup", 0), 0u);
  EXPECT_EQ(runProgram(home, {"-runprofile", "Daily Backup", "-nopreview", "-exit"}).iExitCode, 0);
  EXPECT_EQ(runProgram(home, {"-runprofile", "Nobody", "-nopreview", "-exit"}).iExitCode, 2);
  auto log = readWholeFile(home.file("config/Vorsa/system.log"));
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("Profile run \"Daily Backup\" finished"), std::string::npos);
}
