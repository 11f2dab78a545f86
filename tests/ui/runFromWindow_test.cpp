// The real path with windows: a profile run from the main window shows the
// details window, the main bar or the tray window, and pauses and stops from
// that display's buttons; silent mode asked for by a second start hides the
// window and closes dialogs through their own close path.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <thread>

#include "run/_functions_pause.h"
#include "copy/threadCopyProcess.h"
#include "copy/uProgressDisplay.h"
#include "platform/_functions_files.h"
#include "remote/uParameterProcessing.h"
#include "run/_functions_run_profile.h"
#include "schedule/uRunQueue.h"
#include "ui/frmProgressDetails.h"
#include "ui/uProfileTableModel.h"
#include "ui/frmProgressTray.h"
#include "ui/uProgressDisplays.h"
#include "ui/uTrayIcon.h"
#include "uiTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {
class TRunFromWindowTest : public TWindowTest {
protected:
  void prepareData() override {
    ensureDirectory(FaTemp.path() + "/src");
    for (int i = 0; i < 6; ++i) FaTemp.write("src/f" + std::to_string(i) + ".bin", std::string(100000, 'x'));
    TIniFile profiles(dataFilePath("profiles.dat"));
    profiles.writeString("Alpha", "sourcedir", FaTemp.path() + "/src");
    profiles.writeString("Alpha", "askmebeforerunning", "0");
    ASSERT_TRUE(profiles.save());
    installCopyWorker();
    // Each file takes a moment: the run can be watched, paused and stopped.
    setCopyPrimitivesForTest({[](const TFileEntry_CopyProcess& a, const TCopyItemOptions& o) {
                                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                return copyActionItem(a, o);
                              },
                              nullptr});
  }
  // The stopped run left fewer files than it planned, and its row shows the error.
  void expectStoppedBeforeItsEnd() {
    int copied = 0;
    for (int i = 0; i < 6; ++i) copied += fileExists(FaTemp.path() + "/dst-Alpha/f" + std::to_string(i) + ".bin");
    EXPECT_LT(copied, 6);
    const TProfileRow* row = main().tableModel()->rowAt(main().tableModel()->rowOf("Alpha"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(rowIcon(*row), riError);
  }
  void TearDown() override {
    setCopyPrimitivesForTest({});
    appState().bCancelPending = false;
    appState().bCancelAll = false;
    TWindowTest::TearDown();
  }
};

// A dialog with unsaved edits keeps itself open when asked to close.
class TDirtyDialog : public QDialog {
protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
  void reject() override {}
};
}  // namespace

TEST_F(TRunFromWindowTest, ARunStartedFromTheListShowsItsProgressAndPausesAndStops) {
  TProgressFeeder feeder;
  feeder.start();
  main().listModel().setSelection({"Alpha"});
  main().reloadList();
  ASSERT_TRUE(main().action(mcRunSelected)->isEnabled());
  TfrmProgressDetails& details = *progressDisplays()->details();
  // The run pumps events while it works: the user's clicks come as events too.
  QString title;
  bool stopEnabled = false, pausedSeen = false, stillWhilePaused = false;
  int step = 0, barAtPause = -1;
  QTimer user;
  user.setInterval(50);
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (step == 0 && details.isVisible() && isRunInProgress()) {
      title = details.titleLabel()->text();
      stopEnabled = main().action(mcStopRun)->isEnabled();
      details.pauseButton()->click();
      pausedSeen = isRunPaused();
      step = 1;
    } else if (step >= 1 && step < 35) {
      // The item on its way when the pause came is finished; then nothing moves.
      if (++step == 20) barAtPause = details.bar()->value();  // the bar shows at most every 500 ms
    } else if (step == 35) {
      stillWhilePaused = details.bar()->value() == barAtPause;
      details.stopButton()->click();
      step = 36;
    }
  });
  user.start();
  QTest::keyClick(&main(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
  QTRY_VERIFY_WITH_TIMEOUT(step == 36 && !isRunInProgress() && isRunQueueIdle(), 15000);
  user.stop();
  EXPECT_EQ(title, QStringLiteral("Verarbeiten von 6 Elementen (585,94 KB)"));
  EXPECT_TRUE(stopEnabled);
  EXPECT_TRUE(pausedSeen);
  EXPECT_TRUE(stillWhilePaused);  // nothing moves while paused
  QTRY_VERIFY(!details.isVisible());
  EXPECT_FALSE(isRunPaused());
  expectStoppedBeforeItsEnd();
  feeder.stop();
}

TEST_F(TRunFromWindowTest, SilentModeFromASecondStartHidesTheWindowAndKeepsUnsavedEdits) {
  QDialog plain(&main());
  TDirtyDialog editor;
  plain.show();
  editor.show();
  const std::vector<std::string> reply = processHandOver({"-set", "silentmode"});
  EXPECT_EQ(reply.back(), "silent mode on");
  EXPECT_FALSE(plain.isVisible());
  EXPECT_TRUE(editor.isVisible());  // its edits are not thrown away
  EXPECT_TRUE(main().isHidden() || main().isMinimized());
  EXPECT_EQ(main().action(mcSilentMode)->text(), QStringLiteral("Silent Mode deaktivieren"));
  processHandOver({"-set", "normalmode"});
  EXPECT_FALSE(appState().bSilentMode.load());
  EXPECT_EQ(main().action(mcSilentMode)->text(), QStringLiteral("Silent Mode aktivieren"));
}

namespace {
// The main window's bar and the tray window: each display's own pause and
// stop act on the run that feeds it.
struct TDisplayCase {
  const char* sName;
  const char* sProgressType;
  bool bHideMainWindow;  // the tray window stands in only while the main window is away
};

class TRunDisplayTest : public TRunFromWindowTest, public ::testing::WithParamInterface<TDisplayCase> {
protected:
  void prepareData() override {
    TRunFromWindowTest::prepareData();
    ASSERT_TRUE(changeSettingsFile([](TIniFile& ini) {
      ini.writeString("settings", "progresstype", GetParam().sProgressType);
    }));
  }
  QProgressBar* bar() {
    return GetParam().bHideMainWindow ? progressDisplays()->trayWindow()->bar() : main().progressBar();
  }
  QAbstractButton* button(const char* sTrayName, TMainCommand aCommand) {
    if (GetParam().bHideMainWindow)
      return progressDisplays()->trayWindow()->findChild<QToolButton*>(QString::fromLatin1(sTrayName));
    // The toolbar's button of the command, as the user clicks it.
    for (QToolButton* b : main().progressPanel()->findChildren<QToolButton*>())
      if (b->defaultAction() == main().action(aCommand)) return b;
    return nullptr;
  }
};
}  // namespace

TEST_P(TRunDisplayTest, ItsOwnPauseAndStopActOnTheRun) {
  TProgressFeeder feeder;
  feeder.start();
  main().listModel().setSelection({"Alpha"});
  main().reloadList();
  if (GetParam().bHideMainWindow) main().hide();
  bool shown = false, pausedSeen = false, stillWhilePaused = false, animated = false;
  int step = 0, barAtPause = -1;
  QTimer user;
  user.setInterval(50);
  QObject::connect(&user, &QTimer::timeout, [&] {
    QAbstractButton* pause = button("btnPause", mcPauseRun);
    QAbstractButton* stop = button("btnStop", mcStopRun);
    if (step == 0 && isRunInProgress() && bar()->isVisible() && pause && pause->isVisible() && pause->isEnabled()) {
      shown = !progressDisplays()->details()->isVisible();
      animated = trayIcon()->animating();
      pause->click();
      pausedSeen = isRunPaused();
      step = 1;
    } else if (step >= 1 && step < 35) {
      if (++step == 20) barAtPause = bar()->value();
    } else if (step == 35) {
      stillWhilePaused = bar()->value() == barAtPause;
      pause->click();  // on again, then stopped
      if (!isRunPaused() && stop && stop->isEnabled()) stop->click();
      step = 36;
    }
  });
  user.start();
  main().action(mcRunSelected)->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(step == 36 && !isRunInProgress() && isRunQueueIdle(), 15000);
  user.stop();
  feeder.stop();
  EXPECT_TRUE(shown);  // this display, not the details window
  EXPECT_TRUE(animated);
  EXPECT_TRUE(pausedSeen);
  EXPECT_TRUE(stillWhilePaused);
  EXPECT_FALSE(isRunPaused());
  EXPECT_FALSE(trayIcon()->animating());
  expectStoppedBeforeItsEnd();
}

INSTANTIATE_TEST_SUITE_P(Displays, TRunDisplayTest,
                         ::testing::Values(TDisplayCase{"MainWindowBar", "ptProgressOnlyOnMainForm", false},
                                           TDisplayCase{"TrayWindow", "ptProgressInSystemTray", true}),
                         [](const ::testing::TestParamInfo<TDisplayCase>& info) { return std::string(info.param.sName); });
