// The real path with windows: a profile run from the main window shows the
// details window, pauses and stops from its buttons; silent mode asked for
// by a second start hides the window and closes dialogs through their own
// close path.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <thread>

#include "copy/_functions_pause.h"
#include "copy/threadCopyProcess.h"
#include "copy/uProgressDisplay.h"
#include "platform/_functions_files.h"
#include "remote/uParameterProcessing.h"
#include "run/_functions_run_profile.h"
#include "schedule/uRunQueue.h"
#include "ui/frmProgressDetails.h"
#include "ui/uProfileTableModel.h"
#include "ui/uProgressDisplays.h"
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
  // The stopped run left fewer files than it planned, and its row shows the error.
  int copied = 0;
  for (int i = 0; i < 6; ++i) copied += fileExists(FaTemp.path() + "/dst-Alpha/f" + std::to_string(i) + ".bin");
  EXPECT_LT(copied, 6);
  const TProfileRow* row = main().tableModel()->rowAt(main().tableModel()->rowOf("Alpha"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(rowIcon(*row), riError);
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
