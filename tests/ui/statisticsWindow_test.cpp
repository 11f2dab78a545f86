// Wiring of the statistics window: the main window's command opens it with
// the stored totals, and "Zurücksetzen" resets only after a Yes.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTabWidget>

#include "logging/_functions_statistics.h"
#include "platform/_functions_files.h"
#include "ui/frmMessageBox.h"
#include "ui/frmStatistic.h"
#include "ui/uWindowObserver.h"
#include "uiTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {
class TStatisticsWindowTest : public TWindowTest {
protected:
  // SetUp calls this after saving the profiles but before readGlobalSettings and createWindows, so
  // the totals are on disk before any window exists.
  void prepareData() override {
    ASSERT_TRUE(writeFileAtomic(dataFilePath("statistics.dat"), "[stats]\ncopied=42\nmovedsize=1024\n"));
  }
  void TearDown() override {
    // The hook set in ResetOnlyAfterYes captures a local of the test body by reference. That local
    // is gone by now, so the hook is dropped before the base class destroys the windows.
    windowObserver()->aOnBoxShown = nullptr;
    TWindowTest::TearDown();
  }
};
}  // namespace

TEST_F(TStatisticsWindowTest, TheCommandShowsTheStoredTotals) {
  ASSERT_TRUE(main().action(mcStatistics)->isEnabled());
  main().action(mcStatistics)->trigger();
  TfrmStatistic* w = statisticsWindow();
  ASSERT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Vorsa Backup - Statistik"));
  EXPECT_EQ(w->pages()->currentIndex(), 0);
  EXPECT_EQ(w->chart(0)->bars()[2].sValue, "42");
  // The stored 1024 bytes make exactly 1 KB; the decimal comma comes from the German language set
  // in SetUp.
  EXPECT_EQ(w->chart(2)->bars()[2].sValue, "1,00 KB");
  // The picture is the project's own: a painted widget, not an empty page.
  const QImage picture = w->chart(0)->grab().toImage();
  bool coloured = false;
  // Sampling every second pixel in both directions is enough to find a filled bar, and both loops
  // stop at the first hit.
  for (int x = 0; x < picture.width() && !coloured; x += 2)
    for (int y = 0; y < picture.height() && !coloured; y += 2) {
      const QColor c = picture.pixelColor(x, y);
      // Saturation runs from 0 to 255 and is 0 for black, white and grey, so plain text or
      // background does not count.
      coloured = c.saturation() > 100;
    }
  EXPECT_TRUE(coloured) << "the copied bar is drawn";
  w->close();
  EXPECT_TRUE(w->chart(0)->bars().empty()) << "closing clears the charts";
}

TEST_F(TStatisticsWindowTest, ResetOnlyAfterYes) {
  showStatisticsWindow();
  TfrmStatistic* w = statisticsWindow();
  // Starts as false, so the check below also fails if no box appears at all.
  bool cancelWasDefault = false;
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    cancelWasDefault = box.button(mbCancel) && box.button(mbCancel)->isDefault();
    box.button(mbCancel)->click();
  };
  w->resetButton()->click();
  EXPECT_TRUE(cancelWasDefault);
  EXPECT_EQ(readStatistics()[scCopied], 42);

  // Replaces the cancelling hook, so the second click takes the Yes path.
  windowObserver()->aOnBoxShown = [](TfrmMessageBox& box) { box.button(mbYes)->click(); };
  w->resetButton()->click();
  EXPECT_EQ(readStatistics()[scCopied], 0);
  // The open window must show the reset too, without being closed and shown again.
  for (int p = 0; p < 4; ++p)
    for (const TStatisticsBar& bar : w->chart(p)->bars()) EXPECT_EQ(bar.iHeight, 0) << bar.sName;
}
