/*
 * Stores profiles with a due time, starts the watchers and pumps events while they queue their
 * runs, then compares the due time a watcher holds with the one stored in the profile. Profiles
 * must be written before the watchers start, except where the scheduler hooks pass on saves and
 * deletions. Some tests replace the schedule clock with a shared atomic value or offset, so that
 * hours of schedule need only seconds of pumping. The recording executor stands in for copying, so
 * a run lasts as long as the test asks.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <memory>

#include "common/_functions_time.h"
#include "scheduleTestSupport.h"

using namespace vorsa;
using vorsa::test::runRecord;

namespace {

class TWatcherTest : public test::TScheduleTest {
protected:
  // These keys follow the caller's and are written last, so they win over the same key given
  // twice. Mode 1 with interval 10 makes a step of 600 seconds, the figure the tests calculate
  // with.
  void writeDue(const std::string& name, int64_t iNextRun, std::vector<std::pair<std::string, std::string>> keys = {}) {
    keys.emplace_back("intervalmode", "1");
    keys.emplace_back("interval", "10");
    keys.emplace_back("nextrun", std::to_string(iNextRun));
    writeProfile(name, keys);
  }
};

TEST_F(TWatcherTest, AWatcherRunsItsProfileAtTheDueTimeAndCountsOnFromTheEnd) {
  const int64_t due = localUnixNow() + 2;
  writeDue("Alpha", due);
  startWatchers();
  EXPECT_TRUE(runRecord().slRuns.empty());
  ASSERT_TRUE(pumpUntil([] { return runRecord().slRuns.size() == 1 && isRunQueueIdle() && !isRunInProgress(); }, 8000));
  const int64_t end = localUnixNow();
  EXPECT_GE(end, due);
  const int64_t next = *watcherDueTime("Alpha");
  // The step counts from the end of the run, not from the old due time. The end is read here
  // slightly after the watcher read it, so one second of slack is allowed downwards.
  EXPECT_GE(next, end + 600 - 1);
  EXPECT_LE(next, end + 600);
  EXPECT_EQ(storedInt("Alpha", "nextrun"), next);
  EXPECT_GT(storedInt("Alpha", "lastrun"), 0);
  pumpWait(1500);  // not due again
  EXPECT_EQ(runRecord().slRuns.size(), 1u);
}

TEST_F(TWatcherTest, TwoProfilesDueTogetherRunOneAfterTheOther) {
  // The clock stands still until the watchers are set up: a second that
  // passes meanwhile must not make the due time a missed one.
  auto now = std::make_shared<std::atomic<int64_t>>(localUnixNow());
  setScheduleClock([now] { return now->load(); });
  const int64_t due = *now + 1;
  writeDue("Alpha", due);
  writeDue("Beta", due);
  runRecord().iRunMs = 300;
  startWatchers();
  EXPECT_EQ(*watcherDueTime("Beta"), due + 1);  // pulled apart by a second
  *now = due + 1;
  // The clock now stands at due + 1, which makes both profiles due at once; the 300 ms runs would
  // overlap if the queue let them.
  ASSERT_TRUE(pumpUntil([] { return runRecord().slRuns.size() == 2 && isRunQueueIdle() && !isRunInProgress(); }, 10000));
  EXPECT_EQ(runRecord().slRuns, (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(runRecord().iMaxActive, 1);
  EXPECT_GT(*watcherDueTime("Alpha"), localUnixNow());
  EXPECT_GT(*watcherDueTime("Beta"), localUnixNow());
}

TEST_F(TWatcherTest, APauseBeforeTheDueTimeMovesItByThePause) {
  auto now = std::make_shared<std::atomic<int64_t>>(localUnixNow());
  setScheduleClock([now] { return now->load(); });
  const int64_t due = *now + 600;
  writeDue("Alpha", due);
  startWatchers();
  ASSERT_TRUE(pauseToggle("Alpha"));
  EXPECT_TRUE(*isWatcherPaused("Alpha"));
  *now += 90;
  // The watcher follows a pause in its ticks, so events must be pumped before the moved due time
  // can be read.
  pumpWait(1200);  // a tick of the watcher while paused
  EXPECT_EQ(*watcherDueTime("Alpha"), due + 90);
  *now += 3;
  ASSERT_TRUE(pauseToggle("Alpha"));
  EXPECT_FALSE(*isWatcherPaused("Alpha"));
  // No tick saw the last 3 seconds; resuming has to add them itself: 90 + 3 = 93.
  EXPECT_EQ(*watcherDueTime("Alpha"), due + 93);
  EXPECT_EQ(storedInt("Alpha", "nextrun"), due + 93);
  EXPECT_TRUE(runRecord().slRuns.empty());
  EXPECT_FALSE(pauseToggle("Nobody"));
}

// The clock runs at its real pace here, a few seconds before the due time,
// so that a pause is as long on the clock as in the watcher's ticks.
TEST_F(TWatcherTest, APauseAcrossTheDueTimeSkipsThatRun) {
  const int64_t stored = localUnixNow() + 600;
  // The schedule clock reads real time + 598 while the stored due time is real time + 600, which
  // leaves two seconds.
  auto offset = std::make_shared<std::atomic<int64_t>>(600 - 2);  // the due time is two seconds away
  setScheduleClock([offset] { return localUnixNow() + offset->load(); });
  writeDue("Alpha", stored);
  startWatchers();
  ASSERT_TRUE(pauseToggle("Alpha"));
  pumpWait(4200);  // the due time passes while paused
  const int64_t noticed = scheduleNow();
  ASSERT_TRUE(pauseToggle("Alpha"));
  // Merely moving the due time by the pause would put it a few seconds ahead. A full step of 600
  // is expected instead, with 3 seconds of slack for ticks and rounding.
  EXPECT_GE(*watcherDueTime("Alpha"), noticed + 600 - 3) << "the next run is a step after the pause";
  EXPECT_EQ(storedInt("Alpha", "nextrun"), *watcherDueTime("Alpha"));
  *offset += 10;  // some time later
  // The clock is now well past the skipped due time, so a run still owed would start during this
  // wait.
  pumpWait(1500);
  EXPECT_TRUE(runRecord().slRuns.empty()) << "the skipped run must not come late";
}

TEST_F(TWatcherTest, ARefusedRunStillMovesItsDueTime) {
  writeDue("Broken", localUnixNow() + 1, {{"sourcedir", FsSrc + "/missing"}});
  int iRuns = 0;
  // A refused run is counted by a listener, because the run record is filled by the executor and
  // would stay empty.
  const int id = addRunFinishedListener([&](const std::string&, const TRunOutcome&) { ++iRuns; });
  startWatchers();
  ASSERT_TRUE(pumpUntil([&] { return iRuns == 1; }, 6000));
  pumpWait(2500);  // no retry every few seconds
  removeRunFinishedListener(id);
  EXPECT_EQ(iRuns, 1);
  // The new due time is about 600 seconds on; 500 leaves room for the waits above.
  EXPECT_GT(*watcherDueTime("Broken"), localUnixNow() + 500);
  EXPECT_EQ(storedInt("Broken", "nextrun"), *watcherDueTime("Broken"));
}

TEST_F(TWatcherTest, SavingAndDeletingAProfileReplacesItsHolder) {
  // No watcher is started by hand in this test; the hooks make saving and deleting create, replace
  // and remove the holders.
  installSchedulerHooks();
  TSaveProfileRequest req;
  req.aSettings.sName = "Alpha";
  req.aSettings.sSourceDir = FsSrc;
  req.aSettings.sDestinationDir = FsDst;
  req.aSettings.aIntervalMode = imMinutes;
  req.aSettings.iInterval = 15;
  ASSERT_TRUE(saveProfile(req).ok());
  ASSERT_EQ(watcherNames(), std::vector<std::string>{"Alpha"});
  pauseToggle("Alpha");

  // An edit (renamed) keeps the pause and leaves one holder.
  req.sOldName = "Alpha";
  req.aSettings.sName = "Alpha2";
  ASSERT_TRUE(saveProfile(req).ok());
  EXPECT_EQ(watcherNames(), std::vector<std::string>{"Alpha2"});
  EXPECT_TRUE(*isWatcherPaused("Alpha2"));

  // Manual now: no holder.
  req.sOldName = "Alpha2";
  req.aSettings.aIntervalMode = imManual;
  ASSERT_TRUE(saveProfile(req).ok());
  EXPECT_TRUE(watcherNames().empty());

  // Back to a timed mode, so that the deletion below has a holder to remove.
  req.aSettings.aIntervalMode = imHours;
  req.aSettings.iInterval = 1;
  ASSERT_TRUE(saveProfile(req).ok());
  ASSERT_TRUE(deleteProfile("Alpha2"));
  EXPECT_TRUE(watcherNames().empty());
  const std::string log = systemLog();
  // Alpha2 starts with the rename and with the change to hours; it stops with the change to manual
  // and with the deletion.
  EXPECT_EQ(countOf(log, "Thread for profile \"Alpha2\" started"), 2);
  EXPECT_EQ(countOf(log, "Thread for profile \"Alpha2\" stopped"), 2);
}

// A change watch that only counts how many are alive.
int gLiveWatches = 0;
// The count falls only when the owner destroys the watch, so zero shows that its holder let go of
// it.
class TCountingWatch : public TChangeWatch {
public:
  TCountingWatch() { ++gLiveWatches; }
  ~TCountingWatch() override { --gLiveWatches; }
};

TEST_F(TWatcherTest, ExitDuringAWatchersRunEndsInSecondsAndStopsEveryHolder) {
  gLiveWatches = 0;
  setChangeWatchFactory([](const TChangeWatchTarget&) { return std::make_unique<TCountingWatch>(); });
  writeDue("Alpha", localUnixNow() + 1);
  writeDue("Beta", localUnixNow() + 900);
  writeProfile("Changes", {{"intervalmode", "5"}});
  startWatchers();
  ASSERT_EQ(watcherNames().size(), 3u);
  // Only the profile with interval mode 5 asks the factory for a watch; the two timed ones do not.
  EXPECT_EQ(gLiveWatches, 1);

  // Left alone, such a run would go on for 20 seconds, so an end within 3 seconds must come from
  // the exit.
  runRecord().bUntilCancelled = true;
  QElapsedTimer exitClock;
  runRecord().aDuring = [&](const std::string&) {
    // The timer fires while the run pumps events, so the exit is called from inside the run it has
    // to end. The delay lets the run get into its waiting loop first.
    QTimer::singleShot(200, [&] {
      exitClock.start();
      stopAllWatchers(srExit);
    });
  };
  ASSERT_TRUE(pumpUntil([] { return !runRecord().slRuns.empty(); }, 8000));
  // pumpUntil gives up once the program terminates: wait with plain events.
  QElapsedTimer guard;
  guard.start();
  // The clock becomes valid when the exit is called; until then the loop must go on even if no run
  // is active.
  while ((isRunInProgress() || !exitClock.isValid()) && guard.elapsed() < 25000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(exitClock.isValid());
  EXPECT_FALSE(isRunInProgress());
  EXPECT_LT(exitClock.elapsed(), 3000);
  EXPECT_TRUE(watcherNames().empty());
  EXPECT_EQ(gLiveWatches, 0);  // change-watch-only holders are stopped too
  const std::string log = systemLog();
  for (const char* n : {"Alpha", "Beta", "Changes"})
    EXPECT_EQ(countOf(log, std::string("Thread for profile \"") + n + "\" stopped"), 1) << n;
  // Beta is due only in 900 seconds and the change watch reports nothing, so neither may have run.
  EXPECT_EQ(runRecord().slRuns, std::vector<std::string>{"Alpha"});
}

}  // namespace
