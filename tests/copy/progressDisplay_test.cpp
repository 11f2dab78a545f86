// The run's progress without windows: the display choice, the figures and
// texts, the tracker's pace, and the feeder through a real run.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/_functions_pump.h"
#include "copy/uProgressDisplay.h"
#include "copyRunFixture.h"
#include "text/language.h"

using namespace vorsa;
using namespace vorsa::test;

// One row of the choice table. sName becomes the end of the generated test's name, so it has to be
// unique in the table and may hold only letters, digits and underscores.
struct TChoiceCase {
  const char* sName;
  TProgressChoice aChoice;
  TProgressKind aKind;
};

class TProgressChoiceTest : public ::testing::TestWithParam<TChoiceCase> {};

TEST_P(TProgressChoiceTest, ChoosesTheDisplay) { EXPECT_EQ(chooseProgressDisplay(GetParam().aChoice), GetParam().aKind); }

namespace {
// Builds the input of one row. The defaults stand for a run that is not silent, has no place of
// its own (-1) and shows its progress. Bytes, items and deletes share one integer type, so two of
// them swapped would still compile and test something else.
TProgressChoice choice(TProcessTypes t, int64_t bytes, int64_t items, int64_t deletes, bool silent = false,
                       int place = -1, bool show = true) {
  TProgressChoice c;
  c.aType = t;
  c.iBytesToProcess = bytes;
  c.iItemsToProcess = items;
  c.iItemsToDelete = deletes;
  c.bSilentMode = silent;
  c.iRunPlace = place;
  c.bShowProgress = show;
  return c;
}
}  // namespace

// The size limit is inclusive: 104857600 bytes are exactly 100 * 1024 * 1024 and give the details,
// while one byte less with no items and no deletions gives the main bar. The run's own place beats
// both the type and silent mode: 2 takes the tray, and 1 takes the details even for a silent run
// with nothing planned.
INSTANTIATE_TEST_SUITE_P(
    Choice, TProgressChoiceTest,
    ::testing::Values(
        TChoiceCase{"Off", choice(ptProgressWithDetails, 1, 1, 0, false, -1, false), pkNone},
        TChoiceCase{"DetailsForAnOnlyDeletingRun", choice(ptProgressWithDetails, 0, 0, 1), pkDetails},
        TChoiceCase{"DetailsForOneItem", choice(ptProgressWithDetails, 10, 1, 0), pkDetails},
        TChoiceCase{"DetailsForMoreThan100MiB", choice(ptProgressWithDetails, 104857600, 0, 0), pkDetails},
        TChoiceCase{"MainBarForNothingToDo", choice(ptProgressWithDetails, 104857599, 0, 0), pkMainForm},
        TChoiceCase{"SilentModeTakesTheMainBar", choice(ptProgressWithDetails, 1, 5, 0, true), pkMainForm},
        TChoiceCase{"SilentTrayTakesTheMainBar", choice(ptProgressInSystemTray, 1, 5, 0, true), pkMainForm},
        TChoiceCase{"Tray", choice(ptProgressInSystemTray, 1, 5, 0), pkTray},
        TChoiceCase{"MainForm", choice(ptProgressOnlyOnMainForm, 1, 5, 0), pkMainForm},
        TChoiceCase{"NoProgressTypeStillTheBar", choice(ptNoProgress, 1, 5, 0), pkMainForm},
        TChoiceCase{"TheRunsOwnPlaceWins", choice(ptProgressOnlyOnMainForm, 1, 5, 0, false, 2), pkTray},
        TChoiceCase{"TheRunsOwnDetails", choice(ptProgressInSystemTray, 0, 0, 0, true, 1), pkDetails}),
    [](const ::testing::TestParamInfo<TChoiceCase>& info) { return std::string(info.param.sName); });

TEST(ProgressTexts, FiguresInTheLanguagesOwnFormat) {
  setLanguage(DE);
  // Sizes count in steps of 1024: 2147483648 is 2 * 1024^3, and 1572864 in the next line is 1.5 *
  // 1024^2.
  EXPECT_EQ(progressTitle(_SimpleCopy, 1, 2147483648LL), "Verarbeiten von 1 Element (2,00 GB)");
  EXPECT_EQ(progressTitle(_Synchronise, 1234, 1572864), "Synchronisieren von 1.234 Elementen (1,50 MB)");
  EXPECT_EQ(progressFoundText(3, 1572864), "3 Elemente (1,50 MB) wurden gefunden ...");
  EXPECT_EQ(progressSpeedText(12 * 1048576, 3), "12 MB / Sekunde (3 Threads)");
  EXPECT_EQ(progressSpeedText(1572864, 1), "1,50 MB / Sekunde (1 Thread)");
  // Above 2 GiB per second (reflinks): a 64-bit figure, no overflow.
  EXPECT_EQ(progressSpeedText(3LL * 1073741824, 1), "3 GB / Sekunde (1 Thread)");
  EXPECT_EQ(progressTimeLeftText(9, 50), "Wenige Sekunden verbleibend");
  EXPECT_EQ(progressTimeLeftText(3725, 50), "Ungefähr 1 Stunde");
  // The same 3725 seconds that gave one hour above; at 100 percent they no longer matter.
  EXPECT_EQ(progressTimeLeftText(3725, 100), "Wenige Sekunden verbleibend");
  // While bytes are outstanding, a count of 0 items is shown as 1.
  EXPECT_EQ(progressItemsLeftText(0, 1572864), "1 (1,50 MB)");
  EXPECT_EQ(progressItemsLeftText(5, 12LL * 1073741824), "5 (12,0 GB)");
  const std::string fifty(50, 'x');
  EXPECT_EQ(progressProfileLine(fifty), "Profilname: " + std::string(34, 'x') + " ...");
  EXPECT_EQ(progressProfileLine("Fotos"), "Profilname: Fotos");
  EXPECT_EQ(progressTrayHint("Fotos", 42), "Fotos wird ausgeführt: 42%");
  setLanguage(EN);
  EXPECT_EQ(progressTitle(_Move, 2, 0), "Moving of 2 items (0 Byte)");
  // The language set here outlasts the test, so German is put back for whatever runs next.
  setLanguage(DE);
}

TEST(ProgressTexts, FolderLinksAreEscapedAndShortened) {
  EXPECT_EQ(shortenPath("/home/anna/a/b/c"), "/home/.../b/c");
  EXPECT_EQ(shortenPath("/home/anna/a"), "/home/anna/a");
  const std::string link = folderLink("/srv/x/<img src=x onerror=y>&\"q");
  EXPECT_EQ(link.find("<img"), std::string::npos) << link;  // the name adds no markup
  EXPECT_NE(link.find(">&lt;img src=x onerror=y&gt;&amp;&quot;q</a></b> (/srv/x/&lt;img"), std::string::npos) << link;
  // The address is escaped in two steps: percent encoding turns the angle brackets, the spaces and
  // the quote into %3C, %3E, %20 and %22, then the ampersand, which passes that step, is escaped
  // for HTML.
  EXPECT_NE(link.find("href=\"file:///srv/x/%3Cimg%20src=x%20onerror=y%3E&amp;%22q\""), std::string::npos) << link;
  EXPECT_EQ(folderLink("/"), "<b><a href=\"file:///\">/</a></b>");
  EXPECT_EQ(folderLink("/data/"), "<b><a href=\"file:///data\">data</a></b> (/data)");
}

namespace {
// A running copy of 8 GiB in 4 items, so each 2 GiB done are 25 percent. The number of finished
// items stays at its default; the percentages below follow from the bytes alone.
TProgressSnapshot planned(int64_t bytesDone, bool paused = false) {
  TProgressSnapshot s;
  s.bRunInProgress = true;
  s.iBytesToProcess = 8LL * 1073741824;
  s.iBytesDone = bytesDone;
  s.iItemsToProcess = 4;
  s.sProfile = "P";
  s.bPaused = paused;
  return s;
}
}  // namespace

// One tracker goes through the whole test, and each step builds on the ones before it. The first
// argument of step() is the time in milliseconds, and an empty result means there is nothing to
// show at that moment.
TEST(ProgressTracker, StartsWithThePlanMovesForwardsAtItsPaceAndCountsOnlyWork) {
  TProgressTracker t;
  TProgressChoice c;
  TProgressSnapshot idle;
  idle.bRunInProgress = true;  // still listing: nothing planned yet
  EXPECT_FALSE(t.step(0, idle, c, 1));
  auto start = t.step(100, planned(0), c, 1);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->aPhase, ppStart);
  EXPECT_EQ(start->iKind, pkDetails);

  // 25 % after 300 ms: shown at once (first refresh), then not again before 500 ms.
  auto p = t.step(400, planned(2LL * 1073741824), c, 1);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->iPercent, 25);
  // Only 200 ms after the refresh at 400, so the 50 percent are held back; the step at 950
  // delivers them.
  EXPECT_FALSE(t.step(600, planned(4LL * 1073741824), c, 1));
  p = t.step(950, planned(4LL * 1073741824), c, 1);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->iPercent, 50);
  // One second of work: 6 GiB done, 3 GiB... per second from here on.
  p = t.step(1100, planned(6LL * 1073741824), c, 2);
  ASSERT_TRUE(p);
  // The clock began with the start report at 100, so 1100 is one full second. 6 GiB in that second
  // give the speed below, and the remaining 2 GiB would take a third of a second, shown as 0.
  EXPECT_EQ(p->iElapsedSeconds, 1);
  EXPECT_EQ(p->iBytesPerSecond, 6LL * 1073741824);  // above 2^32: no 32-bit wrap
  EXPECT_EQ(p->iSecondsLeft, 0);
  EXPECT_EQ(p->iThreads, 2);
  // A pause stops the clock: ten paused seconds add nothing.
  EXPECT_TRUE(t.step(1200, planned(6LL * 1073741824, true), c, 1));
  t.step(11200, planned(6LL * 1073741824, true), c, 1);
  p = t.step(11300, planned(7LL * 1073741824), c, 1);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->iElapsedSeconds, 1);
  // One more working second after the step at 11300; with the ten paused seconds counted, the
  // figure would be 12.
  p = t.step(12300, planned(7LL * 1073741824), c, 1);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->iElapsedSeconds, 2);
  // Never backwards.
  p = t.step(13300, planned(1), c, 1);
  ASSERT_TRUE(p);
  // 7 of 8 GiB are 87.5 percent, rounded to 88. The snapshot with a single byte done would be 0
  // percent, so the tracker holds the highest figure it has shown.
  EXPECT_EQ(p->iPercent, 88);
  TProgressSnapshot over = planned(0);
  over.bRunInProgress = false;
  auto end = t.step(13400, over, c, 1);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->aPhase, ppEnd);
  EXPECT_FALSE(t.active());
}

namespace {
class TRecordingObserver : public THeadlessObserver {
public:
  std::vector<TProgressInfo> aInfos;
  void onProgress(const TProgressInfo& p) override { aInfos.push_back(p); }
};

class TProgressFeederTest : public TCopyWorkerTest {};
}  // namespace

TEST_F(TProgressFeederTest, ARealRunReportsItsStartFiguresAndEndThroughTheSeam) {
  makeTree(FsSrc, {{"a.bin", std::string(300000, 'a')}, {"b.bin", std::string(200000, 'b')}});
  profile("P", {});
  // Each file takes a moment, so the feeder sees the copying on its way.
  setCopyPrimitivesForTest({[](const TFileEntry_CopyProcess& a, const TCopyItemOptions& o) {
                              std::this_thread::sleep_for(std::chrono::milliseconds(400));
                              return copyActionItem(a, o);
                            },
                            nullptr});
  auto observer = std::make_shared<TRecordingObserver>();
  setUiObserver(observer);
  TProgressFeeder feeder;
  // The feeder and the observer must be in place before the run begins, or the start report
  // checked below could be missed.
  feeder.start();
  const TRunOutcome out = run("P");
  // The end report may still be on its way when run() returns, so events are pumped for up to 3
  // seconds until it arrives.
  pumpUntil([&] { return !observer->aInfos.empty() && observer->aInfos.back().aPhase == ppEnd; }, 3000, 10);
  feeder.stop();
  setUiObserver(nullptr);
  EXPECT_EQ(out.aResult, rrDone);
  EXPECT_EQ(readTree(FsDst).size(), 2u);
  // An assertion that ends the test, because front() and back() below need a filled vector. The
  // start and the end make two reports at least.
  ASSERT_GE(observer->aInfos.size(), 2u);
  const TProgressInfo& first = observer->aInfos.front();
  EXPECT_EQ(first.aPhase, ppStart);
  EXPECT_EQ(first.iKind, pkDetails);
  EXPECT_EQ(first.sProfile, "P");
  EXPECT_EQ(first.iItemsTotal, 2);
  EXPECT_EQ(first.iBytesTotal, 500000);
  EXPECT_EQ(observer->aInfos.back().aPhase, ppEnd);
  int last = 0;
  for (const TProgressInfo& i : observer->aInfos) {
    EXPECT_GE(i.iPercent, last);
    last = i.iPercent;
  }
  EXPECT_EQ(last, 100);
}
