/*
 * Checks how file changes below a source folder become run requests. The first tests feed
 * decideChange with made-up times, so mute, quiet time and rename rules are checked without files
 * or waiting. The next group runs a real TDirectoryWatch on a temporary folder and compares the
 * names it reports. The last group joins both in TChangeTrigger, with the run requester replaced
 * by a list. The watch sets itself up on its own thread, so a test waits for watching() before it
 * makes the changes it wants reported.
 */
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ftw.h>

#include "common/_functions_pump.h"
#include "common/_global_vars.h"
#include "platform/_functions_files.h"
#include "platform/uMounts.h"
#include "schedule/uDirectoryWatch.h"
#include "support/uTestSupport.h"

namespace vorsa {
namespace {

// ---------------------------------------------------------------------------
// The decision, step by step through the shared state.

struct TStep {
  const char* sWhat;
  TWatchAction aAction;
  int64_t iNow;
  bool bRunInProgress;
  TChangeDecision aExpected;
};

// Plays all steps against one state, so each expected decision depends on the steps before it;
// reordering them changes the results.
void playSteps(const std::vector<TStep>& steps, int64_t iDontRunBefore = 0, bool bReady = true) {
  TChangeTriggerState state;
  state.bChangeMuted = true;  // as after creating a change watch
  for (const TStep& s : steps) {
    TChangeContext ctx{s.iNow, iDontRunBefore, bReady, s.bRunInProgress};
    EXPECT_EQ(decideChange(state, s.aAction, ctx), s.aExpected) << s.sWhat;
  }
}

// The quiet time counts from the change that lifted the mute, not from the run: the mute goes at
// 1001, so 1010 is 9 s later and still quiet, while 1011 is 10 s later and runs.
TEST(ChangeDecision, MuteAndQuietTimeAfterATriggeredRun) {
  playSteps({
      {"first change after start runs at once", waModified, 1000, false, cdRun},
      {"next change only lifts the mute", waModified, 1001, false, cdUnmute},
      {"within 10 s: quiet", waAdded, 1005, false, cdQuiet},
      {"9 s after: still quiet", waRemoved, 1010, false, cdQuiet},
      {"10 s after: runs", waRemoved, 1011, false, cdRun},
      {"then muted again", waAdded, 1012, false, cdUnmute},
  });
}

// At 120 the quiet time since 100 is over, yet the new name gives cdIgnore, while the old name one
// second later runs. So it is not the quiet time that stops the new name.
TEST(ChangeDecision, RenameCountsOnceByItsOldName) {
  TChangeTriggerState state;
  EXPECT_EQ(decideChange(state, waRenamedOld, {100, 0, true, false}), cdRun);
  EXPECT_EQ(decideChange(state, waRenamedNew, {100, 0, true, false}), cdUnmute);  // its pair only lifts the mute
  EXPECT_EQ(decideChange(state, waRenamedNew, {120, 0, true, false}), cdIgnore);  // a new name alone runs nothing
  EXPECT_EQ(decideChange(state, waRenamedOld, {121, 0, true, false}), cdRun);
}

// The change at 1002 comes while the mute from the run at 1000 is still on, and is queued all the
// same. It does not use up the mute: the change at 1030 still gives cdUnmute and not cdRun.
TEST(ChangeDecision, ChangeDuringRunLeadsToOneMoreRun) {
  playSteps({
      {"first change runs", waModified, 1000, false, cdRun},
      {"change while it runs: once more after it", waModified, 1002, true, cdRunAfterCurrent},
      {"the new name of a rename is not a change", waRenamedNew, 1003, true, cdIgnore},
      {"after the run the mute holds", waModified, 1030, false, cdUnmute},
  });
}

// The date 5000 is inclusive: a change at exactly 5000 lifts the mute, and at 5010 the 10 s are
// just over. The changes at 1100 and 1200 leave the mute on, or the one at 5000 would find nothing
// to lift.
TEST(ChangeDecision, DontRunBeforeAndReadiness) {
  playSteps(
      {
          {"first change after start runs despite the future date", waModified, 1000, false, cdRun},
          {"mute is not lifted before the date", waModified, 1100, false, cdIgnore},
          {"nor does a change during a run queue it", waModified, 1200, true, cdIgnore},
          {"from the date on the mute lifts", waModified, 5000, false, cdUnmute},
          {"and runs after the quiet time", waModified, 5010, false, cdRun},
      },
      5000);
  playSteps({{"not started or closing: nothing", waModified, 1000, false, cdIgnore}}, 0, false);
  // A clock set back does not make the quiet time last until it catches up.
  TChangeTriggerState state;
  state.bChangeSeen = true;
  state.aChangeMutedAt = 100000;
  // 500 - 100000 is negative and so below 10; a plain comparison of the difference with the quiet
  // time would stay quiet for over a day.
  EXPECT_EQ(decideChange(state, waModified, {500, 0, true, false}), cdRun);
}

// ---------------------------------------------------------------------------
// The real watch in a temporary tree.

class ChangeWatchTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    FsRoot = FaTemp.path() + "/src";
    ASSERT_TRUE(ensureDirectory(FsRoot));
    FaWatch.setOnNotify([this](TWatchAction a, const std::string& sName) { FaSeen.push_back({a, sName}); });
  }
  void TearDown() override {
    // The callback writes to FaSeen, which is declared after FaWatch and therefore destroyed
    // first. Stopping here ends the watch while the list still exists.
    FaWatch.stop();
    TDataDirTest::TearDown();
  }
  bool seen(TWatchAction a, const std::string& sName) const {
    for (const TWatchNotification& n : FaSeen)
      if (n.aAction == a && n.sName == sName) return true;
    return false;
  }
  // The worker sets its watches up on its own thread: wait for them.
  void startWatch(TDirectoryWatch& watch) {
    ASSERT_TRUE(watch.start());
    ASSERT_TRUE(pumpUntil([&] { return watch.watching(); }, 3000));
  }
  bool waitSeen(TWatchAction a, const std::string& sName, int iMs = 3000) {
    return pumpUntil([&] { return seen(a, sName); }, iMs);
  }
  void touch(const std::string& sRel) {
    FILE* f = std::fopen((FsRoot + "/" + sRel).c_str(), "w");
    ASSERT_NE(f, nullptr) << sRel;
    std::fputs("x", f);
    std::fclose(f);
  }
  std::string FsRoot;
  TDirectoryWatch FaWatch;
  std::vector<TWatchNotification> FaSeen;
};

TEST_F(ChangeWatchTest, NestedNewSubfoldersAreWatched) {
  FaWatch.setDirectory(FsRoot);
  startWatch(FaWatch);
  // Made in one go: the deeper folders exist before the watch learns of "a".
  ASSERT_EQ(::system(("mkdir -p '" + FsRoot + "/a/b/c' && echo x > '" + FsRoot + "/a/b/c/f.txt'").c_str()), 0);
  EXPECT_TRUE(waitSeen(waAdded, "a"));
  EXPECT_TRUE(waitSeen(waAdded, "a/b/c/f.txt"));
  // Four folders: src itself, a, a/b and a/b/c. Waiting for the count makes sure that the deepest
  // folder has its own watch before later.txt is written.
  ASSERT_TRUE(pumpUntil([&] { return FaWatch.watchedFolderCount() == 4; }, 3000));
  // Later changes three levels deep are seen by the new folders' own watches.
  touch("a/b/c/later.txt");
  EXPECT_TRUE(waitSeen(waAdded, "a/b/c/later.txt"));
  ASSERT_EQ(::unlink((FsRoot + "/a/b/c/f.txt").c_str()), 0);
  EXPECT_TRUE(waitSeen(waRemoved, "a/b/c/f.txt"));
}

TEST_F(ChangeWatchTest, MovesInOutAndInside) {
  const std::string outside = FaTemp.path() + "/outside";
  ASSERT_TRUE(ensureDirectory(outside + "/tree/sub"));
  ASSERT_TRUE(ensureDirectory(FsRoot + "/d"));
  touch("keep.txt");
  touch("leave.txt");
  FaWatch.setDirectory(FsRoot);
  startWatch(FaWatch);
  // A rename moves the whole tree in one step; sub itself raises no event, so the watch has to
  // look into the new folder to find it.
  ASSERT_EQ(::rename((outside + "/tree").c_str(), (FsRoot + "/tree").c_str()), 0);
  EXPECT_TRUE(waitSeen(waAdded, "tree"));
  EXPECT_TRUE(waitSeen(waAdded, "tree/sub"));  // the moved-in folder's content counts as added
  ASSERT_EQ(::rename((FsRoot + "/leave.txt").c_str(), (outside + "/leave.txt").c_str()), 0);
  EXPECT_TRUE(waitSeen(waRenamedOld, "leave.txt"));
  ASSERT_EQ(::rename((FsRoot + "/keep.txt").c_str(), (FsRoot + "/d/kept.txt").c_str()), 0);
  EXPECT_TRUE(waitSeen(waRenamedNew, "d/kept.txt"));
  EXPECT_TRUE(seen(waRenamedOld, "keep.txt"));
  // A folder renamed inside keeps being watched under its new name.
  ASSERT_EQ(::rename((FsRoot + "/tree").c_str(), (FsRoot + "/moved").c_str()), 0);
  EXPECT_TRUE(waitSeen(waRenamedNew, "moved"));
  touch("moved/sub/new.txt");
  EXPECT_TRUE(waitSeen(waAdded, "moved/sub/new.txt"));
}

TEST_F(ChangeWatchTest, SymlinkedFolderIsNotFollowed) {
  const std::string outside = FaTemp.path() + "/outside";
  ASSERT_TRUE(ensureDirectory(outside));
  ASSERT_EQ(::symlink(outside.c_str(), (FsRoot + "/link").c_str()), 0);
  FaWatch.setDirectory(FsRoot);
  startWatch(FaWatch);
  EXPECT_EQ(FaWatch.watchedFolderCount(), 1);
  ASSERT_EQ(::mkdir((outside + "/x").c_str(), 0755), 0);
  // link/x was made first, so once marker is reported an event for x should have come in too.
  // Without this later event the negative check would prove only that nothing had arrived yet.
  touch("marker");
  ASSERT_TRUE(waitSeen(waAdded, "marker"));
  EXPECT_FALSE(seen(waAdded, "link/x"));
}

TEST_F(ChangeWatchTest, DeletedSourceFolderIsCreatedAgain) {
  FaWatch.setDirectory(FsRoot);
  startWatch(FaWatch);
  ASSERT_EQ(::rmdir(FsRoot.c_str()), 0);
  EXPECT_TRUE(waitSeen(waRemoved, ""));
  ASSERT_TRUE(pumpUntil([&] { return directoryExists(FsRoot) && FaWatch.watchedFolderCount() == 1; }, 3000));
  touch("after.txt");
  EXPECT_TRUE(waitSeen(waAdded, "after.txt"));
}

TEST_F(ChangeWatchTest, MissingFolderBelowAbsentMountIsNeverCreated) {
  // /mnt/<name> is where a drive is expected; this one is not mounted.
  const std::string mount = "/mnt/vorsa-absent-" + std::to_string(::getpid());
  ASSERT_FALSE(pathExists(mount));
  ASSERT_TRUE(isBelowAbsentMount(mount + "/src"));
  FaWatch.setDirectory(mount + "/src");
  ASSERT_TRUE(FaWatch.start());
  pumpWait(1300);  // more than one retry of the watch
  const bool created = pathExists(mount);
  // Cleans up before the check, so that a failure leaves no folder behind under /mnt.
  if (created) ::system(("rm -rf '" + mount + "'").c_str());
  EXPECT_FALSE(created);
  EXPECT_EQ(FaWatch.watchedFolderCount(), 0);
}

TEST_F(ChangeWatchTest, ActionFilterAndEmptyFolder) {
  FaWatch.setDirectory(FsRoot);
  FaWatch.setWatchActions(watchActionBit(waRemoved));
  startWatch(FaWatch);
  touch("f");
  ASSERT_EQ(::unlink((FsRoot + "/f").c_str()), 0);
  // The file had to be created before it could be removed, so when the removal is here the
  // creation was already filtered out.
  ASSERT_TRUE(waitSeen(waRemoved, "f"));
  EXPECT_FALSE(seen(waAdded, "f"));
  FaWatch.stop();
  EXPECT_FALSE(FaWatch.running());
  TDirectoryWatch empty;
  EXPECT_FALSE(empty.start());  // no folder: never the root or the working directory
}

TEST_F(ChangeWatchTest, WatchLimitIsLoggedAndTheRestStillWatched) {
  ASSERT_TRUE(ensureDirectory(FsRoot + "/full"));
  // Takes the place of the system call and must be set before the watch starts. Paths with "/full"
  // fail with ENOSPC, the error inotify_add_watch gives when the user's watch limit is reached;
  // other paths go to the real call.
  setInotifyAddWatchForTest([](int iFd, const char* sPath, uint32_t iMask) {
    if (std::string(sPath).find("/full") != std::string::npos) {
      errno = ENOSPC;
      return -1;
    }
    return ::inotify_add_watch(iFd, sPath, iMask);
  });
  std::vector<TWatchProblem> problems;
  FaWatch.setOnProblem([&](const TWatchProblem& p) { problems.push_back(p); });
  FaWatch.setDirectory(FsRoot);
  startWatch(FaWatch);
  ASSERT_TRUE(pumpUntil([&] { return !problems.empty(); }, 3000));
  setInotifyAddWatchForTest(nullptr);
  EXPECT_EQ(problems[0].aKind, wpWatchLimit);
  EXPECT_NE(problems[0].sText.find("max_user_watches"), std::string::npos);
  const std::string log = readWholeFile(dataFilePath("system.log")).value_or("");
  EXPECT_NE(log.find("inotify watch limit"), std::string::npos) << log;
  EXPECT_TRUE(FaWatch.running());  // a limit is no failure: the rest goes on
  touch("still.txt");
  EXPECT_TRUE(waitSeen(waAdded, "still.txt"));
}

// ---------------------------------------------------------------------------
// The trigger: changes become run requests through the run queue.

class ChangeTriggerTest : public ChangeWatchTest {
protected:
  void SetUp() override {
    ChangeWatchTest::SetUp();
    // The mute and the quiet time live in one shared state; without the reset a test could begin
    // inside the quiet time left by the one before it.
    changeTriggerState().reset();
    appState().bStartupFinished = true;
    setChangeRunRequester([this](const std::string& sName) {
      FslRequests.push_back(sName);
      return true;
    });
  }
  void TearDown() override {
    setChangeRunRequester(nullptr);
    setChangeClock(nullptr);
    appState().bStartupFinished = false;
    appState().bRunInProgress = false;
    changeTriggerState().reset();
    ChangeWatchTest::TearDown();
  }
  std::vector<std::string> FslRequests;
};

// Many events arrive, one request is left: the first change runs, the next lifts the mute, and the
// others, g.txt included, fall into the 10 s quiet time.
TEST_F(ChangeTriggerTest, ChangeInNestedNewSubfolderTriggersOneRun) {
  TChangeTrigger trigger("Docs", FsRoot, std::nullopt);
  startWatch(trigger.watch());
  ASSERT_EQ(::system(("mkdir -p '" + FsRoot + "/a/b/c' && echo x > '" + FsRoot + "/a/b/c/f.txt'").c_str()), 0);
  ASSERT_TRUE(pumpUntil([&] { return !FslRequests.empty(); }, 3000));
  touch("a/b/c/g.txt");  // within the quiet time after the burst
  pumpWait(300);
  EXPECT_EQ(FslRequests, std::vector<std::string>{"Docs"});
}

TEST_F(ChangeTriggerTest, ChangeDuringRunIsQueuedNotDropped) {
  int64_t now = 1000;
  setChangeClock([&] { return now; });
  TChangeTrigger trigger("Docs", FsRoot, std::nullopt);
  startWatch(trigger.watch());
  touch("one");
  ASSERT_TRUE(pumpUntil([&] { return FslRequests.size() == 1; }, 3000));
  pumpWait(100);  // the rest of the burst only lifts the mute
  appState().bRunInProgress = true;
  // Only 2 s after the burst, so outside a run this change would be quiet. The second request can
  // come only from bRunInProgress being set.
  now = 1002;
  touch("two");
  // Each event of the write asks again; the queue keeps the name once.
  ASSERT_TRUE(pumpUntil([&] { return FslRequests.size() >= 2; }, 3000));
  appState().bRunInProgress = false;
}

TEST_F(ChangeTriggerTest, SourceWithVariableWatchesTheExpandedFolder) {
  setenv("VORSA_WATCH_TEST_SRC", FsRoot.c_str(), 1);
  TChangeTrigger trigger("Docs", " ${VORSA_WATCH_TEST_SRC} ", std::nullopt);
  // The variable is gone before directory() is read, so the constructor must already have expanded
  // it and dropped the blanks around it.
  unsetenv("VORSA_WATCH_TEST_SRC");
  EXPECT_EQ(trigger.watch().directory(), FsRoot);
}

TEST_F(ChangeTriggerTest, NothingBeforeStartupFinished) {
  appState().bStartupFinished = false;
  TChangeTrigger trigger("Docs", FsRoot, std::nullopt);
  startWatch(trigger.watch());
  touch("x");
  pumpWait(300);
  EXPECT_TRUE(FslRequests.empty());
}

}  // namespace
}  // namespace vorsa
