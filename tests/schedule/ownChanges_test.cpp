// A change-triggered profile through a real inotify watch, the run queue and
// real runs with the copy worker: what the run changes itself never starts
// another run; a change made by someone else during the run gives one more.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "common/_functions_pump.h"
#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "copy/threadCopyProcess.h"
#include "platform/_functions_files.h"
#include "run/_functions_run_profile.h"
#include "run/uOwnChanges.h"
#include "run/uRunObserver.h"
#include "schedule/uDirectoryWatch.h"
#include "schedule/uRunQueue.h"
#include "support/uTestSupport.h"
#include "text/lang_tables.h"
#include "text/language.h"

using namespace vorsa;

namespace {

class TStatusObserver : public THeadlessObserver {
public:
  void setStatusText(const std::string& sText) override {
    if (onStatus) onStatus(sText);
  }
  std::function<void(const std::string&)> onStatus;
};

struct TOwnChangeCase {
  const char* sName;
  TCopyModes aMode;
  const char* sDestFile;       // a file only the destination holds at first ("" none)
  const char* sArriving;       // moved into the source from outside: the change that starts the run
  bool bOutsideChangeInRun;    // someone else adds a file while the run lists and plans
  size_t iRuns;
  const char* sDestAfter;      // a file the destination holds after the runs
};
void PrintTo(const TOwnChangeCase& c, std::ostream* os) { *os << c.sName; }


class TOwnChangesTest : public test::TDataDirTest, public ::testing::WithParamInterface<TOwnChangeCase> {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
    installCopyWorker();
    observer = std::make_shared<TStatusObserver>();
    setUiObserver(observer);
    appState().bStartupFinished = true;
    changeTriggerState().reset();
    FsSrc = FaTemp.path() + "/src";
    FsDst = FaTemp.path() + "/dst";
    FsOutside = FaTemp.path() + "/outside";
    for (const std::string& d : {FsSrc, FsDst, FsOutside}) ASSERT_TRUE(ensureDirectory(d, 0755));
    FiListener = addRunFinishedListener([this](const std::string& sName, const TRunOutcome&) { FslRuns.push_back(sName); });
  }
  void TearDown() override {
    removeRunFinishedListener(FiListener);
    clearRunQueue();
    pumpUntil([] { return isRunQueueIdle() && !isRunInProgress(); }, 20000, 10);
    TRunProfileFunctions::setExecutor(nullptr);
    setUiObserver(nullptr);
    changeTriggerState().reset();
    appState().bStartupFinished = false;
    TDataDirTest::TearDown();
  }
  // A new file arrives in the source in one step, as a finished download would.
  void arrive(const std::string& sName) {
    FaTemp.write("outside/" + sName, sName);
    ASSERT_EQ(std::rename((FsOutside + "/" + sName).c_str(), (FsSrc + "/" + sName).c_str()), 0);
  }
  std::shared_ptr<TStatusObserver> observer;
  std::string FsSrc, FsDst, FsOutside;
  std::vector<std::string> FslRuns;
  int FiListener = -1;
};

TEST_P(TOwnChangesTest, ARunNeverTriggersItself) {
  const TOwnChangeCase& c = GetParam();
  if (*c.sDestFile) FaTemp.write(std::string("dst/") + c.sDestFile, c.sDestFile);
  {
    TIniFile ini(dataFilePath("profiles.dat"));
    ini.writeString("Watched", "sourcedir", FsSrc);
    ini.writeString("Watched", "destinationdir", FsDst);
    ini.writeString("Watched", "askmebeforerunning", "0");
    ini.writeString("Watched", "showpreview", "0");
    ini.writeString("Watched", "intervalmode", "5");
    ini.writeInteger("Watched", "copymode", int(c.aMode));
    ASSERT_TRUE(ini.save());
  }
  bool outsideDone = false;
  const std::string sorting = substitute(tx(generalStrings().sSortingFileList), {"Watched"});
  observer->onStatus = [&](const std::string& text) {
    if (!c.bOutsideChangeInRun || outsideDone || text != sorting) return;
    outsideDone = true;
    arrive("late.txt");  // listed already: this run does not see it
  };

  TChangeTrigger trigger("Watched", FsSrc, std::nullopt);
  ASSERT_TRUE(trigger.start());
  ASSERT_TRUE(pumpUntil([&] { return trigger.watch().watching(); }, 3000));
  changeTriggerState().reset();  // as at program start: the first change runs the profile
  arrive(c.sArriving);

  ASSERT_TRUE(pumpUntil([&] { return FslRuns.size() >= c.iRuns && isRunQueueIdle() && !isRunInProgress(); }, 20000));
  // The run's own changes have arrived by now; none of them may queue a run.
  pumpWait(1500);
  EXPECT_EQ(FslRuns.size(), c.iRuns);
  EXPECT_TRUE(isRunQueueIdle());
  EXPECT_TRUE(fileExists(FsDst + "/" + c.sDestAfter));
  trigger.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Change, TOwnChangesTest,
    ::testing::Values(
        // The write test of the source folder must not count.
        TOwnChangeCase{"SimpleCopy", _SimpleCopy, "", "new.txt", false, 1, "new.txt"},
        // Moving files out of the source is the run's own doing.
        TOwnChangeCase{"Move", _Move, "", "new.txt", false, 1, "new.txt"},
        TOwnChangeCase{"ExactMove", _ExactMove, "", "new.txt", false, 1, "new.txt"},
        // So is copying the destination's news into the source.
        TOwnChangeCase{"Synchronise", _Synchronise, "fromdst.txt", "new.txt", false, 1, "new.txt"},
        // A file someone else adds meanwhile gets one more run, which copies it.
        TOwnChangeCase{"OutsideChangeDuringRun", _SimpleCopy, "", "new.txt", true, 2, "late.txt"},
        TOwnChangeCase{"OutsideChangeDuringMove", _Move, "", "new.txt", true, 2, "late.txt"}),
    [](const ::testing::TestParamInfo<TOwnChangeCase>& info) { return std::string(info.param.sName); });

// The registry itself: only the profile's own run, only for a moment after it.
TEST(OwnChanges, OnlyTheRunningProfilesOwnWritesCount) {
  TOwnChanges own;
  own.beginRun("Docs", "/data/src", "/backup/dst", "");
  TActionList plan;
  TFileEntry_CopyProcess copyBack;
  copyBack.FaFileAction = paCopy;
  copyBack.FsSourceDirItem = "/backup/dst/sub/x.txt";
  copyBack.FsDestDirItem = "/data/src/sub/x.txt";
  TFileEntry_CopyProcess copyOut;
  copyOut.FaFileAction = paCopy;
  copyOut.FsSourceDirItem = "/data/src/read.txt";
  copyOut.FsDestDirItem = "/backup/dst/read.txt";
  plan = {copyBack, copyOut};
  own.addPlan(plan, {});

  struct TCase {
    const char* sProfile;
    const char* sPath;
    bool bOwn;
  };
  for (const TCase& c : std::initializer_list<TCase>{
           {"Docs", "/data/src", true},                        // the write test, the folder's times
           {"docs", "/data/src/sub/x.txt", true},              // written by the run (name without case)
           {"Docs", "/data/src/sub", true},                    // the folder above it
           {"Docs", "/data/src/sub/.x.txt.vorsa-Ab12Cd", true},  // its temporary name
           {"Docs", "/data/src/read.txt", false},              // only read: someone else changed it
           {"Docs", "/data/src/other.txt", false},
           {"Other", "/data/src/sub/x.txt", false},            // another profile's watch sees a change
       })
    EXPECT_EQ(own.isOwnChange(c.sProfile, c.sPath), c.bOwn) << c.sProfile << " " << c.sPath;
  // A destination inside the source: what the run writes there is its own,
  // and so are the times of the folders above it; the rest of the source is not.
  own.beginRun("Nest", "/data/src", "/data/src/backup/dst", "");
  TFileEntry_CopyProcess copyIn;
  copyIn.FaFileAction = paCopy;
  copyIn.FsSourceDirItem = "/data/src/deep/y.txt";
  copyIn.FsDestDirItem = "/data/src/backup/dst/deep/y.txt";
  own.addPlan({copyIn}, {});
  for (const TCase& c : std::initializer_list<TCase>{
           {"Nest", "/data/src/backup/dst/deep/y.txt", true},
           {"Nest", "/data/src/backup/dst/deep", true},
           {"Nest", "/data/src/backup", true},          // the folder above the destination
           {"Nest", "/data/src/backup/new.txt", false},  // someone else's file beside it
           {"Nest", "/data/src/deep/y.txt", false},      // only read
       })
    EXPECT_EQ(own.isOwnChange(c.sProfile, c.sPath), c.bOwn) << c.sProfile << " " << c.sPath;
  EXPECT_TRUE(isOwnTemporaryName("chk.tmp.a1B2c3"));
  EXPECT_FALSE(isOwnTemporaryName(".x.txt.vorsa-"));
  EXPECT_FALSE(isOwnTemporaryName("report.vorsa-ab12cd"));
}

// The next run may begin at once (a change during a run queues one): the
// moves of the run before it may still be on their way to the watch, and
// stay that run's own for the usual moment after its end.
TEST(OwnChanges, TheRunBeforeKeepsItsChangesWhenTheNextBeginsAtOnce) {
  TOwnChanges own;
  auto moveOf = [](const std::string& sName) {
    TFileEntry_CopyProcess a;
    a.FaFileAction = paMove;
    a.FsSourceDirItem = "/data/src/" + sName;
    a.FsDestDirItem = "/backup/dst/" + sName;
    return a;
  };
  own.beginRun("Docs", "/data/src", "/backup/dst", "");
  own.addPlan({moveOf("first.txt")}, {});
  own.endRun();
  own.beginRun("Docs", "/data/src", "/backup/dst", "");
  own.addPlan({moveOf("late.txt")}, {});
  EXPECT_TRUE(own.isOwnChange("Docs", "/data/src/first.txt"));
  EXPECT_TRUE(own.isOwnChange("Docs", "/data/src/late.txt"));
  EXPECT_FALSE(own.isOwnChange("Docs", "/data/src/other.txt"));
  EXPECT_FALSE(own.isOwnChange("Other", "/data/src/first.txt"));
  // A run that never ended leaves nothing to the next.
  own.beginRun("Docs", "/data/src", "/backup/dst", "");
  EXPECT_FALSE(own.isOwnChange("Docs", "/data/src/late.txt"));
}

}  // namespace
