// The real program with windows (on the offscreen platform): it starts with
// its main window, carries out a handed-over run, closes on "-exit" and
// leaves its window state in "settings.dat".
#include <gtest/gtest.h>

#include <QProcess>

#include "common/uIniFile.h"
#include "platform/uDesktopEntry.h"
#include "platform/uProfileShortcut.h"
#include "shell/processTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

TEST(WindowedInstance, RunsAHandedOverProfileClosesOnExitAndSavesTheWindowState) {
  TInstanceHome home;
  home.addProfile("Daten");
  QProcessEnvironment env = home.environment();
  env.insert("DISPLAY", ":vorsa-test");  // a display is there: the program shows windows
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(QString::fromStdString(programPath()), {});
  ASSERT_TRUE(program.waitForStarted(5000));
  ASSERT_TRUE(waitFor([&] { return home.systemLog().find(" initialised in ") != std::string::npos; }, 20000))
      << program.readAllStandardError().toStdString();

  EXPECT_EQ(runOnce(home, {"-runprofile", "Daten", "-nopreview"}), 1);
  ASSERT_TRUE(waitFor([&] { return home.systemLog().find("Profile run \"Daten\" finished") != std::string::npos; }, 20000));
  EXPECT_TRUE(fileExists(home.dir().file("dst-Daten/a.txt")));

  EXPECT_EQ(runOnce(home, {"-exit"}), 1);
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
  EXPECT_EQ(program.exitCode(), 0);
  const TIniFile settings(home.dataFile("settings.dat"));
  EXPECT_EQ(settings.readInteger("form", "width", 0), 910);
  EXPECT_EQ(settings.readString("settings", "view"), "4");
  EXPECT_TRUE(settings.valueExists("settings", "lastselectedprofiles"));
  EXPECT_TRUE(settings.readBool("settings", "correctshutdown", false));
}

// A desktop action or launcher started while the program runs: its Exec line
// reaches the running instance through the hand-over, and a name with a
// comma arrives whole (the profile "Mails" beside it does not run).
TEST(WindowedInstance, ALauncherOfAProfileWithACommaRunsItInTheRunningProgram) {
  TInstanceHome home;
  home.addProfile("Mails, Archiv");
  home.addProfile("Mails");
  QProcessEnvironment env = home.environment();
  env.insert("DISPLAY", ":vorsa-test");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(QString::fromStdString(programPath()), {});
  ASSERT_TRUE(program.waitForStarted(5000));
  ASSERT_TRUE(waitFor([&] { return home.systemLog().find(" initialised in ") != std::string::npos; }, 20000))
      << program.readAllStandardError().toStdString();

  TIniFile launcher;
  launcher.setText(profileShortcutText(programPath(), "Mails, Archiv", runProfileArguments("Mails, Archiv")));
  const std::vector<std::string> args = parseDesktopExec(launcher.readString("Desktop Entry", "Exec"));
  ASSERT_EQ(args.size(), 3u);
  QStringList rest;
  for (size_t i = 1; i < args.size(); ++i) rest << QString::fromStdString(args[i]);
  rest << "-nopreview";
  EXPECT_EQ(runOnce(home, rest), 1);  // handed over to the running program
  ASSERT_TRUE(waitFor([&] { return fileExists(home.dir().file("dst-Mails, Archiv/a.txt")); }, 20000))
      << home.systemLog();
  EXPECT_EQ(runOnce(home, {"-exit"}), 1);
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_FALSE(pathExists(home.dir().file("dst-Mails/a.txt")));
}
