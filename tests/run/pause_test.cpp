/*
 * Checks how pausing, resuming and cancelling a run act on workers that call isCancelPending,
 * which blocks while the run is paused. The fixture puts the shared application state into a
 * running, unpaused condition before each test. Workers are started as real threads, and their
 * futures show whether they are still waiting or have been released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "common/_global_vars.h"
#include "run/_functions_pause.h"
#include "support/uTestSupport.h"

using namespace vorsa;
using namespace std::chrono_literals;

namespace {

class TPauseTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    reset();
    // Has to follow reset, which clears this flag; without it pauseRun would refuse.
    appState().bRunInProgress = true;
  }
  void TearDown() override {
    reset();
    TDataDirTest::TearDown();
  }
  // The state outlives a single test, so a leftover pause or cancel flag would leak into the next
  // one.
  static void reset() {
    endPause();
    TAppState& app = appState();
    app.bRunInProgress = false;
    app.bCancelPending = false;
    app.bCancelAll = false;
    app.runCounters.resetRun();
  }
};

TEST_F(TPauseTest, PauseAndResumeOnlyWhereTheyMeanSomething) {
  EXPECT_FALSE(resumeRun());
  EXPECT_TRUE(pauseRun());
  EXPECT_FALSE(pauseRun()) << "already paused";
  EXPECT_TRUE(isRunPaused());
  EXPECT_TRUE(togglePause());
  EXPECT_FALSE(isRunPaused());

  appState().bCancelPending = true;
  EXPECT_FALSE(pauseRun()) << "a cancelled run cannot be paused";
  appState().bCancelPending = false;
  // The cancel flag is already cleared, so this refusal comes from the run flag alone.
  appState().bRunInProgress = false;
  EXPECT_FALSE(pauseRun()) << "no run in progress";
}

TEST_F(TPauseTest, CheckpointWaitsWhilePausedAndCountsTheTicks) {
  ASSERT_TRUE(pauseRun());
  // The async policy forces a separate thread; a deferred call would never report a timeout.
  auto answer = std::async(std::launch::async, [] { return isCancelPending(); });
  EXPECT_EQ(answer.wait_for(150ms), std::future_status::timeout) << "a worker must wait while paused";
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(resumeRun());
  ASSERT_EQ(answer.wait_for(1s), std::future_status::ready);
  EXPECT_FALSE(answer.get());
  // About 250 ms paused: 10 ticks of 25 ms; the bounds leave room for a slow machine.
  const int64_t ticks = appState().runCounters.iPauseTicks.load();
  EXPECT_GE(ticks, 9);
  EXPECT_LT(ticks, 400);
  // Several waiting workers do not multiply the paused time.
  ASSERT_TRUE(pauseRun());
  auto a = std::async(std::launch::async, [] { return isCancelPending(); });
  auto b = std::async(std::launch::async, [] { return isCancelPending(); });
  std::this_thread::sleep_for(100ms);
  resumeRun();
  a.get();
  b.get();
  // Subtracting the earlier total leaves just the ticks of the second pause.
  EXPECT_LT(appState().runCounters.iPauseTicks.load() - ticks, 40);
}

TEST_F(TPauseTest, CancelReleasesPausedWorkersAtOnce) {
  struct TCase {
    const char* sLabel;
    void (*cancel)();
  };
  const TCase cases[] = {
      {"cancel flag", [] { appState().bCancelPending = true; }},
      {"cancel all", [] { appState().bCancelAll = true; }},
      {"stop", [] { stopRun(false); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sLabel);
    // Flags set by the previous case would make the next pauseRun fail.
    reset();
    appState().bRunInProgress = true;
    ASSERT_TRUE(pauseRun());
    auto answer = std::async(std::launch::async, [] { return isCancelPending(); });
    // Gives the worker time to start waiting before the cancel arrives.
    std::this_thread::sleep_for(50ms);
    c.cancel();
    ASSERT_EQ(answer.wait_for(1s), std::future_status::ready);
    EXPECT_TRUE(answer.get());
    // Where resumeRun returns false, pauseRun is not called and the check holds; where it returns
    // true, pauseRun must refuse.
    EXPECT_FALSE(resumeRun() && pauseRun()) << "a stopped run cannot pause again";
  }
  // stopRun resumes first, so nothing stays paused after a stop.
  EXPECT_FALSE(isRunPaused());
}

}  // namespace
