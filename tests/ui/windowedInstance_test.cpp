// The real program with windows (on the offscreen platform): it starts with
// its main window, carries out a handed-over run, closes on "-exit" and
// leaves its window state in "settings.dat".
#include <gtest/gtest.h>

#include <QProcess>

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
