// The progress displays fed as the progress feeder feeds them: the details
// window with its figures and buttons, the tray window while the main window
// is hidden, and the main bar.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QToolButton>

#include "run/_functions_pause.h"
#include "copy/uProgressDisplay.h"
#include "ui/frmProgressDetails.h"
#include "ui/frmProgressTray.h"
#include "ui/uProgressDisplays.h"
#include "ui/uTrayIcon.h"
#include "uiTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {
// Hand-made progress records go straight into the display set, with no copy run behind them, and
// the widgets are read back. A ppStart opens the display that the record's kind asks for, updates
// move it and ppEnd finishes it. The run flags live in the process-wide appState(), so the tests
// set them directly or through the buttons. For the tray kind, watchTray() moves the display
// between the main bar and the tray window after the main window was hidden or shown.
class TProgressWindowTest : public TWindowTest {
protected:
  // The first test leaves bRunInProgress and bCancelPending set; without this reset they would
  // carry over into the next test of the same process.
  void TearDown() override {
    TAppState& app = appState();
    app.bRunInProgress = false;
    app.bPaused = false;
    app.bCancelPending = false;
    app.bCancelAll = false;
    TWindowTest::TearDown();
  }
  static TProgressInfo info(TProgressPhase phase, int kind, int percent = 0) {
    TProgressInfo p;
    p.aPhase = phase;
    p.iKind = kind;
    p.iPercent = percent;
    p.sProfile = "Fotos";
    p.iCopyMode = _SimpleCopy;
    p.iItemsTotal = 4;
    // The LL makes the product 64-bit: 8 * 1073741824 is 8589934592, too large for a 32-bit int,
    // and the title shows it as 8,00 GB.
    p.iBytesTotal = 8LL * 1073741824;
    p.sSourceDir = "/home/anna/Bilder/";
    p.sDestinationDir = "/media/anna/Sicherung/Fotos/";
    return p;
  }
};
}  // namespace

TEST_F(TProgressWindowTest, TheDetailsWindowShowsTheRunAndItsButtonsActOnIt) {
  appState().bRunInProgress = true;
  TProgressDisplays& displays = *progressDisplays();
  displays.onProgress(info(ppStart, pkDetails));
  TfrmProgressDetails& details = *displays.details();
  ASSERT_TRUE(details.isVisible());
  EXPECT_EQ(details.titleLabel()->text(), QStringLiteral("Verarbeiten von 4 Elementen (8,00 GB)"));
  EXPECT_EQ(details.elapsedCaption()->text(), QStringLiteral("4 Elemente (8,00 GB) wurden gefunden ..."));

  // The figures agree with each other: 6 of 8 GB is 75 percent, and 6 GB in 2 seconds gives 3 GB
  // per second. The remaining 2 GB need less than a second, hence zero seconds left, which is
  // shown as a phrase instead of a number.
  TProgressInfo p = info(ppUpdate, pkDetails, 75);
  p.iElapsedSeconds = 2;
  p.iBytesDone = 6LL * 1073741824;
  p.iBytesPerSecond = 3LL * 1073741824;  // beyond 32 bits
  p.iSecondsLeft = 0;
  p.iThreads = 2;
  displays.onProgress(p);
  EXPECT_EQ(details.bar()->value(), 75);
  EXPECT_EQ(details.speedValue()->text(), QStringLiteral("3 GB / Sekunde (2 Threads)"));
  EXPECT_EQ(details.timeLeftValue()->text(), QStringLiteral("Wenige Sekunden verbleibend"));
  displays.onProgress(info(ppUpdate, pkDetails, 50));
  EXPECT_EQ(details.bar()->value(), 75);  // never backwards

  details.detailsButton()->click();
  EXPECT_TRUE(details.detailedView());
  EXPECT_EQ(details.height(), 315);
  details.pauseButton()->click();
  EXPECT_TRUE(isRunPaused());
  details.pauseButton()->click();
  EXPECT_FALSE(isRunPaused());
  // Closing during the run asks it to stop; the window stays until the run ends.
  details.close();
  EXPECT_TRUE(details.isVisible());
  EXPECT_TRUE(appState().bCancelPending.load());

  // Moved before the end because ppEnd is what hides the window and stores its place. The default
  // of -1 makes a missing entry fail the checks below.
  details.move(120, 80);
  displays.onProgress(info(ppEnd, pkDetails, 100));
  EXPECT_FALSE(details.isVisible());
  EXPECT_EQ(TIniFile(dataFilePath("settings.dat")).readInteger("detailsform", "posx", -1), 120);
  EXPECT_EQ(TIniFile(dataFilePath("settings.dat")).readInteger("detailsform", "width", -1), details.width());
}

TEST_F(TProgressWindowTest, TheTrayWindowStandsInWhileTheMainWindowIsHidden) {
  TProgressDisplays& displays = *progressDisplays();
  TfrmProgressTray& tray = *displays.trayWindow();
  displays.onProgress(info(ppStart, pkTray));
  displays.onProgress(info(ppUpdate, pkTray, 30));
  EXPECT_EQ(main().progressBar()->value(), 30);
  EXPECT_FALSE(tray.isVisible());

  main().hide();
  displays.watchTray();
  ASSERT_TRUE(tray.isVisible());
  EXPECT_EQ(tray.bar()->value(), 30);  // carries the bar's position
  displays.onProgress(info(ppUpdate, pkTray, 60));
  EXPECT_EQ(tray.bar()->value(), 60);
  EXPECT_EQ(main().progressBar()->value(), 30);  // the hidden window's bar is not touched
  EXPECT_EQ(trayIcon()->icon()->toolTip(), QStringLiteral("Fotos wird ausgeführt: 60%"));

  // Closed by the user: it stays away until the main window has been shown again.
  tray.findChild<QToolButton*>(QStringLiteral("btnClose"))->click();
  // The main window is still hidden, so this check would reopen the tray window if the user's
  // close were not remembered.
  displays.watchTray();
  EXPECT_FALSE(tray.isVisible());
  main().show();
  displays.watchTray();
  // Still 30: the tray window was already closed, so its 60 is not handed back. Further down it is
  // open when the main window returns, and the bar takes over the 60.
  EXPECT_EQ(main().progressBar()->value(), 30);
  main().hide();
  displays.watchTray();
  EXPECT_TRUE(tray.isVisible());
  tray.showProgramButton()->click();
  EXPECT_TRUE(main().isVisible());
  displays.watchTray();
  EXPECT_FALSE(tray.isVisible());
  EXPECT_EQ(main().progressBar()->value(), 60);

  displays.onProgress(info(ppEnd, pkTray));
  EXPECT_EQ(main().progressBar()->value(), 0);
}

TEST_F(TProgressWindowTest, APhaseTextReachesTheBarOfTheKindShown) {
  TProgressDisplays& displays = *progressDisplays();
  displays.onProgress(info(ppStart, pkMainForm));
  // Only the text is filled in; phase and kind keep their defaults, so the display started just
  // before has to show it.
  TProgressInfo mail;
  mail.sCurrentItem = "Bericht wird per E-Mail gesendet ...";
  displays.onProgress(mail);
  EXPECT_EQ(main().progressBar()->format(), QStringLiteral("Bericht wird per E-Mail gesendet ..."));
  displays.onProgress(info(ppEnd, pkMainForm));
}
