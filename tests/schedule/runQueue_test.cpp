/*
 * Puts requests into the run queue and pumps events until it is idle, then reads from the shared
 * run record which profiles ran, in what order and whether two overlapped. A request only stores a
 * name; its run starts later, from the event loop of the main thread. Tests that need something to
 * happen in the middle of a run set a callback in the record, which the recording executor calls
 * while that run counts as active.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include <thread>

#include "scheduleTestSupport.h"

using namespace vorsa;
using vorsa::test::runRecord;

namespace {

class TRunQueueTest : public test::TScheduleTest {
protected:
  // Both conditions are checked because a run need not come from the queue. The result is false
  // when the time runs out first.
  static bool waitIdle(int iMs = 10000) {
    return pumpUntil([] { return isRunQueueIdle() && !isRunInProgress(); }, iMs, 5);
  }
};

TEST_F(TRunQueueTest, AQueuedNameStandsOnceAndRunsOnce) {
  writeProfile("Alpha", {});
  EXPECT_TRUE(requestProfileRun("Alpha", rtUser));
  EXPECT_FALSE(requestProfileRun("Alpha", rtSchedule));
  // The name is still waiting, so a further request is refused whatever its trigger.
  EXPECT_FALSE(requestProfileRun("ALPHA", rtChange));  // names compare without regard to case
  EXPECT_EQ(queuedProfiles(), std::vector<std::string>{"Alpha"});
  EXPECT_TRUE(runRecord().slRuns.empty());  // never run inside the request
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(runRecord().slRuns, std::vector<std::string>{"Alpha"});
}

TEST_F(TRunQueueTest, RequestsDuringARunWaitTheirTurnAndNeverOverlap) {
  writeProfile("Alpha", {});
  writeProfile("Beta", {});
  runRecord().iRunMs = 100;
  runRecord().aDuring = [](const std::string& name) {
    // The executor records the name before it calls back, so the size is 1 only in the first run.
    // Without this check the second Alpha run would queue both names again and the queue would
    // never become idle.
    if (name != "Alpha" || runRecord().slRuns.size() != 1) return;
    EXPECT_TRUE(requestProfileRun("Beta", rtSchedule));
    // The running profile is not "queued": asking again runs it once more afterwards.
    EXPECT_TRUE(requestProfileRun("Alpha", rtChange));
    EXPECT_FALSE(requestProfileRun("Alpha", rtChange));
    EXPECT_EQ(runningQueuedProfile(), "Alpha");
  };
  ASSERT_TRUE(requestProfileRun("Alpha", rtUser));
  ASSERT_TRUE(waitIdle());
  // Beta was requested before the second Alpha, so it runs between the two.
  EXPECT_EQ(runRecord().slRuns, (std::vector<std::string>{"Alpha", "Beta", "Alpha"}));
  // The executor counts up on entry and down after its pumping; a run nested in another would give
  // 2.
  EXPECT_EQ(runRecord().iMaxActive, 1);
}

TEST_F(TRunQueueTest, RequestsFromOtherThreadsAreWorkedOffOnTheMainThread) {
  writeProfile("Alpha", {});
  writeProfile("Beta", {});
  std::thread t([] {
    requestProfileRun("Alpha", rtDrive);
    requestProfileRun("Beta", rtDrive);
  });
  // Joining pumps no events, so both names are queued, in this order, before the first run can
  // start.
  t.join();
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(runRecord().slRuns, (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(TRunQueueTest, CancelAllDropsTheWaitingNames) {
  for (const char* n : {"Alpha", "Beta", "Gamma"}) writeProfile(n, {});
  runRecord().aDuring = [](const std::string&) { TRunProfileFunctions::cancelRun(true); };
  requestProfileRun("Alpha", rtUser);
  requestProfileRun("Beta", rtUser);
  requestProfileRun("Gamma", rtUser);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(runRecord().slRuns, std::vector<std::string>{"Alpha"});
  EXPECT_TRUE(queuedProfiles().empty());
  // The flag must be down again once the queue is idle, or it would hit later requests too.
  EXPECT_FALSE(appState().bCancelAll.load());
  // The next request runs normally.
  runRecord().aDuring = nullptr;
  requestProfileRun("Beta", rtUser);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(runRecord().slRuns, (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(TRunQueueTest, EveryRunIsReportedWhateverItsOutcome) {
  writeProfile("Good", {});
  writeProfile("Refused", {{"sourcedir", FsSrc + "/missing"}});
  std::vector<std::pair<std::string, TRunResult>> seen;
  const int id = addRunFinishedListener(
      [&](const std::string& name, const TRunOutcome& o) { seen.emplace_back(name, o.aResult); });
  requestProfileRun("Refused", rtUser);
  requestProfileRun("Good", rtUser);
  // No section of this name was written, so the run ends as missing but is still reported.
  requestProfileRun("Nobody", rtRemote);
  ASSERT_TRUE(waitIdle());
  // The listener refers to a local vector and must go before that does.
  removeRunFinishedListener(id);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(std::string("Refused"), rrRefused));
  EXPECT_EQ(seen[1], std::make_pair(std::string("Good"), rrDone));
  EXPECT_EQ(seen[2], std::make_pair(std::string("Nobody"), rrMissing));
}

TEST_F(TRunQueueTest, StartAndEndTriggersQueueTheirProfilesInSortedOrder) {
  // The first entry stands for the start, the second for the end; -1 switches it on and 0 off.
  writeProfile("Start", {{"onstartend", "-1|0"}});
  writeProfile("End", {{"onstartend", "0|-1"}});
  writeProfile("Both", {{"onstartend", "-1|-1"}});
  writeProfile("OneEntry", {{"onstartend", "-1"}});  // needs exactly two entries
  writeProfile("ThreeEntries", {{"onstartend", "-1|-1|-1"}});
  writeProfile("Neither", {{"onstartend", "0|0"}});

  EXPECT_EQ(runStartProfiles(), 2);
  // Written as Start, End, Both, yet queued by name.
  EXPECT_EQ(queuedProfiles(), (std::vector<std::string>{"Both", "Start"}));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(runRecord().slRuns, (std::vector<std::string>{"Both", "Start"}));

  // The end trigger returns only when its runs are over.
  EXPECT_EQ(runEndProfiles(), 2);
  EXPECT_TRUE(isRunQueueIdle());
  EXPECT_EQ(runRecord().slRuns, (std::vector<std::string>{"Both", "Start", "Both", "End"}));
}

TEST_F(TRunQueueTest, ARunStartedOutsideTheQueueIsWaitedFor) {
  writeProfile("Direct", {});
  writeProfile("Queued", {});
  runRecord().iRunMs = 300;
  // A run that did not come through the queue (as a direct call would) pumps
  // events; the queue must not start another run inside it.
  QTimer::singleShot(0, [] { requestProfileRun("Queued", rtSchedule); });
  // The timer fires while this call pumps its 300 ms, so the request arrives in the middle of the
  // direct run.
  TRunProfileFunctions::runProfile(-1, "Direct");
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(runRecord().slRuns, (std::vector<std::string>{"Direct", "Queued"}));
  EXPECT_EQ(runRecord().iMaxActive, 1);
}

}  // namespace
