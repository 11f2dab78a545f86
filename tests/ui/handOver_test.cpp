// The window side of the command line: a second start brings the program
// forward (from the tray too), the window keywords act on the main window,
// "-set silentmode" reaches every window, "-showmessageonfinish" shows the
// result in the program's message box, and the desktop entry's web task
// opens the program's web page.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>

#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "remote/uParameterProcessing.h"
#include "run/_functions_run_profile.h"
#include "run/uSilentMode.h"
#include "schedule/uRunQueue.h"
#include "ui/frmMessageBox.h"
#include "ui/frmOptions.h"
#include "ui/uTrayIcon.h"
#include "ui/uUiSupport.h"
#include "ui/uWindowObserver.h"
#include "uiTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {
class THandOverWindowTest : public TWindowTest {
protected:
  void TearDown() override {
    // The hook captures locals of the test by reference and must not outlive them.
    if (windowObserver()) windowObserver()->aOnBoxShown = nullptr;
    // The flag is process-wide, so a test that ends with the window hidden would pass it on to the
    // next one.
    appState().bInTray = false;
    TWindowTest::TearDown();
  }
  // The last line of a reply carries the outcome. An empty reply gives an empty string, because
  // back() on an empty vector is undefined.
  static std::string last(const std::vector<std::string>& reply) { return reply.empty() ? std::string() : reply.back(); }
};

// What the desktop was asked to open, instead of opening it.
class TOpenedUrls : public QObject {
  Q_OBJECT
public:
  QList<QUrl> aOpened;
public slots:
  // Has to be a slot: setUrlHandler is given the method's name and calls it through Qt's
  // meta-object system. That is also why the class carries Q_OBJECT and the .moc file is included
  // at the end.
  void open(const QUrl& url) { aOpened << url; }
};
}  // namespace

TEST_F(THandOverWindowTest, ASecondStartBringsTheWindowBack) {
  // Into the tray, or minimised where the desktop has no tray.
  trayIcon()->hideMainWindow();
  ASSERT_TRUE(appState().bInTray.load() || main().isMinimized());
  // Passed without a dash here, yet the reply names it with one.
  EXPECT_EQ(last(processHandOver({"setforeground"})), "-setforeground: done");
  EXPECT_TRUE(main().isVisible());
  EXPECT_FALSE(main().isMinimized());
  EXPECT_FALSE(appState().bInTray.load());

  // A second start with a keyword comes forward as well.
  trayIcon()->hideMainWindow();
  processHandOver({"-pause"});
  EXPECT_TRUE(main().isVisible());
  EXPECT_FALSE(main().isMinimized());
}

TEST_F(THandOverWindowTest, TheWindowKeywordsActOnTheMainWindow) {
  EXPECT_EQ(last(processHandOver({"-minimize"})), "-minimize: done");
  EXPECT_TRUE(main().isMinimized());
  EXPECT_EQ(last(processHandOver({"-restore"})), "-restore: done");
  EXPECT_FALSE(main().isMinimized());
  EXPECT_TRUE(main().isVisible());
  processHandOver({"-minimizetotray"});
  // Whether there is a tray depends on the desktop the tests run on, so both outcomes are covered.
  if (trayIcon()->available()) {
    EXPECT_TRUE(appState().bInTray.load());
    EXPECT_FALSE(main().isVisible());
    processHandOver({"-restore"});
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(appState().bInTray.load());
  } else {
    EXPECT_TRUE(main().isMinimized());  // without a tray, hiding minimises
  }
}

TEST_F(THandOverWindowTest, SetSilentModeReachesEveryWindow) {
  // Opened before the switch, so that there is a second window for silent mode to reach.
  TfrmOptions* options = optionsForm();
  options->showing();
  options->show();
  EXPECT_EQ(last(processHandOver({"-set", "silentmode"})), "silent mode on");
  EXPECT_TRUE(appState().bSilentMode.load());
  EXPECT_TRUE(main().windowTitle().endsWith(QStringLiteral(" (Silent Mode)")));
  EXPECT_FALSE(options->isVisible());  // no edits: it closes like every dialog
  EXPECT_NE(readWholeFile(dataFilePath("system.log")).value_or("").find("Silent mode switched on"), std::string::npos);
  // Switching back is more than a second check: silent mode is process-wide and would otherwise
  // last into the next tests.
  EXPECT_EQ(last(processHandOver({"-set", "normalmode"})), "silent mode off");
  EXPECT_FALSE(appState().bSilentMode.load());
  EXPECT_EQ(main().windowTitle(), applicationTitle());
  EXPECT_FALSE(main().windowTitle().endsWith(QStringLiteral(" (Silent Mode)")));
}

TEST_F(THandOverWindowTest, TheResultMessageOfARunIsShownWhenItHasFinished) {
  ensureDirectory(FaTemp.path() + "/src-d");
  FaTemp.write("src-d/a.txt", "x");
  {
    TIniFile profiles(dataFilePath("profiles.dat"));
    profiles.writeString("Delta", "sourcedir", FaTemp.path() + "/src-d");
    profiles.writeString("Delta", "destinationdir", FaTemp.path() + "/dst-d");
    // The preview and the question before running are switched off, since nobody is there to
    // answer them.
    profiles.writeString("Delta", "showpreview", "0");
    profiles.writeString("Delta", "askmebeforerunning", "0");
    ASSERT_TRUE(profiles.save());
  }
  main().reloadList();
  std::string shown;
  // Notes the text and presses OK, because otherwise the box would stay open.
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    shown = box.findChild<QLabel*>(QStringLiteral("lblText"))->text().toStdString();
    box.button(mbOk)->click();
  };
  processHandOver({"-runprofile", "Delta", "-nopreview", "-showmessageonfinish"});
  // The run goes on after processHandOver has returned. The macro keeps the event loop turning
  // until the box appears, for 20 seconds at most.
  QTRY_VERIFY_WITH_TIMEOUT(!shown.empty(), 20000);
  // rfind with position 0 can match only at the start, so this checks how the text begins.
  EXPECT_EQ(shown.rfind("Alle Profile wurden ausgeführt! Folgende Statistik wurde festgehalten:", 0), 0u) << shown;
  // The two bytes are the UTF-8 form of the sign », so the line looked for reads "» Fehler: 0".
  EXPECT_NE(shown.find("\xC2\xBB Fehler: 0"), std::string::npos) << shown;
  // The box can appear before the queue has come to rest. Waiting here keeps the teardown from
  // taking the folders and windows away under a run.
  QTRY_VERIFY_WITH_TIMEOUT(isRunQueueIdle() && !isRunInProgress(), 20000);
}

TEST_F(THandOverWindowTest, TheResultMessageNamesTheProfilesThatFailed) {
  ensureDirectory(FaTemp.path() + "/src-e");
  FaTemp.write("src-e/a.txt", "x");
  {
    TIniFile profiles(dataFilePath("profiles.dat"));
    for (const char* name : {"Epsilon", "Zeta"}) {
      // Epsilon's source is there, Zeta's is not.
      profiles.writeString(name, "sourcedir", FaTemp.path() + (name[0] == 'E' ? "/src-e" : "/src-missing"));
      profiles.writeString(name, "destinationdir", FaTemp.path() + "/dst-" + name);
      profiles.writeString(name, "showpreview", "0");
      profiles.writeString(name, "askmebeforerunning", "0");
    }
    ASSERT_TRUE(profiles.save());
  }
  main().reloadList();
  std::vector<std::string> shown;
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    shown.push_back(box.findChild<QLabel*>(QStringLiteral("lblText"))->text().toStdString());
    // Boxes other than the result may come up, and one without an OK button is closed through
    // reject. All texts are collected, so the result can be picked out as the last one.
    if (QPushButton* ok = box.button(mbOk)) ok->click();
    else box.reject();
  };
  // In the singular, because only one of the two profiles fails.
  const std::string heading = "Bei folgendem Profil gab es Fehler";
  processHandOver({"-runprofile", "Epsilon,Zeta", "-nopreview", "-showmessageonfinish"});
  // Waits for the result text and not just for the first box. The emptiness test comes first, so
  // back() is not called on an empty vector.
  QTRY_VERIFY_WITH_TIMEOUT(!shown.empty() && shown.back().find("Alle Profile wurden") == 0, 30000);
  const std::string& result = shown.back();
  EXPECT_NE(result.find(heading), std::string::npos) << result;
  EXPECT_NE(result.find("\xC2\xBB Zeta"), std::string::npos) << result;
  // Epsilon ran without an error, so it must not be listed under the heading.
  EXPECT_EQ(result.find("\xC2\xBB Epsilon"), std::string::npos) << result;
  QTRY_VERIFY_WITH_TIMEOUT(isRunQueueIdle() && !isRunInProgress(), 20000);
}

TEST_F(THandOverWindowTest, TheWebTaskOfTheDesktopEntryOpensTheProgramsWebPage) {
  TOpenedUrls recorder;
  // From here on https addresses go to the recorder instead of a browser. The handler refers to a
  // local object, so it has to be unset before that object is destroyed.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
  EXPECT_EQ(last(processHandOver({"-jumplist", "web"})), "-jumplist web: not available");  // no address set
  // The address is stored in the settings file, and the same command then works without a restart.
  ASSERT_TRUE(changeSettingsFile(
      [](TIniFile& ini) { ini.writeString("settings", "webaddress", "https://backup.example.org/hilfe"); }));
  EXPECT_EQ(last(processHandOver({"-jumplist", "web"})), "-jumplist: done");
  // Comparing the whole list also shows that the refused first call opened nothing.
  EXPECT_EQ(recorder.aOpened, (QList<QUrl>{QUrl(QStringLiteral("https://backup.example.org/hilfe"))}));
  // Setting a web address makes only the web task available; this one is still refused.
  EXPECT_EQ(last(processHandOver({"-jumplist", "checkupdate"})), "-jumplist checkupdate: not available");
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

#include "handOver_test.moc"
