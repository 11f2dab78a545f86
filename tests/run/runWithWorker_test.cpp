// Runs through runProfile and the real copy worker on real trees: which
// folders a run may use, what counts as processed data, the programs after
// the run, the counts of a cancel and the statistics of every kind of run.
#include <gtest/gtest.h>

#include <QDate>
#include <QElapsedTimer>
#include <QTimer>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "copy/threadCopyProcess.h"
#include "logging/_functions_log_files.h"
#include "logging/_functions_run_log.h"
#include "logging/_functions_statistics.h"
#include "logging/uLogViewer.h"
#include "platform/_functions_files.h"
#include "platform/uFd.h"
#include "platform/uMounts.h"
#include "profiles/uGlobalSettings.h"
#include "run/_functions_run_apps.h"
#include "run/_functions_run_profile.h"
#include "run/uRunObserver.h"
#include "shell/processTestSupport.h"
#include "support/uTestSupport.h"
#include "text/lang_tables.h"
#include "text/language.h"

using namespace vorsa;

namespace {

class TWorkerObserver : public THeadlessObserver {
public:
  void showBalloon(const std::string& sTitle, const std::string& sText, TBalloonIcon, int) override {
    balloons.push_back(sTitle + ": " + sText);
  }
  void setStatusText(const std::string& sText) override {
    if (onStatus) onStatus(sText);
  }
  std::vector<std::string> balloons;
  std::function<void(const std::string&)> onStatus;
};

class TRunWithWorkerTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
    installCopyWorker();
    observer = std::make_shared<TWorkerObserver>();
    setUiObserver(observer);
    TIniFile ini(dataFilePath("settings.dat"));
    ini.writeString("settings", "showballoonhints", "1");
    ASSERT_TRUE(ini.save());
    readGlobalSettings(false, false, &ini);
    FsSrc = FaTemp.path() + "/src";
    FsDst = FaTemp.path() + "/dst";
    ensureDirectory(FsSrc, 0755);
    ensureDirectory(FsDst, 0755);
    FaTemp.write("mark.sh", "#!/bin/sh\nprintf x > \"$1\"\n");
    ::chmod(FaTemp.file("mark.sh").c_str(), 0755);
  }
  void TearDown() override {
    waitForAfterPrograms();
    TRunProfileFunctions::setExecutor(nullptr);
    setUiObserver(nullptr);
    TIniFile empty;
    readGlobalSettings(false, false, &empty);
    appState().bCancelPending = false;
    TDataDirTest::TearDown();
  }
  void profile(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys = {}) {
    TIniFile ini(dataFilePath("profiles.dat"));
    ini.writeString(name, "sourcedir", FsSrc);
    ini.writeString(name, "destinationdir", FsDst);
    ini.writeString(name, "askmebeforerunning", "0");
    for (const auto& [k, v] : keys) ini.writeString(name, k, v);
    ASSERT_TRUE(ini.save());
  }
  // A program after the run that leaves a marker file; waited for, so that
  // waitForAfterPrograms also waits for the marker.
  std::string afterProgram(const std::string& sMarker, bool bForced, int iDelayMs = 0, bool bWait = true) {
    return FaTemp.file("mark.sh") + "," + FaTemp.file(sMarker) + "," + std::to_string(iDelayMs) + "," +
           (bForced ? "1," : "0,") + (bWait ? "1," : "0,") + "0\n";
  }
  void programsAfter(const std::string& name, const std::string& sLines) {
    ASSERT_TRUE(writeFileAtomic(dataFilePath(name + ".rap.dat"), sLines));
  }
  TRunOutcome run(const std::string& name) {
    TRunOptions o;
    o.bNoPreview = true;
    const TRunOutcome out = TRunProfileFunctions::runProfile(0, name, o);
    waitForAfterPrograms();
    return out;
  }
  std::string dayLog() const {
    auto text = readWholeFile(joinPath(logsDirectory(), dayLogFileName(QDate::currentDate())));
    return text ? *text : std::string();
  }
  bool noDataBalloonShown() const {
    for (const std::string& b : observer->balloons)
      if (b.find(tx(balloonHints().sNoDataProcessed)) != std::string::npos) return true;
    return false;
  }

  std::shared_ptr<TWorkerObserver> observer;
  std::string FsSrc, FsDst;
};

// The rule for drives that are not mounted keeps a run from creating folders
// on the disk below a mount point; a folder that is already there is a folder.
struct TPlaceCase {
  const char* sName;
  const char* sPattern;  // %s: the process id
};
void PrintTo(const TPlaceCase& c, std::ostream* os) { *os << c.sName; }


class TExistingFolderTest : public TRunWithWorkerTest, public ::testing::WithParamInterface<TPlaceCase> {};

TEST_P(TExistingFolderTest, BelowAnUnmountedPlaceIsUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "creating folders there needs root";
  const std::string base = substitute(std::string(GetParam().sPattern), {std::to_string(::getpid())});
  std::string top = base;  // the first folder this test creates, removed at its end
  while (!pathExists(parentPath(top))) top = parentPath(top);
  ASSERT_FALSE(pathExists(top));
  struct TRemove {
    std::string sPath;
    ~TRemove() { std::filesystem::remove_all(sPath); }
  } remove{top};
  ASSERT_TRUE(ensureDirectory(base + "/src", 0755));
  ASSERT_TRUE(ensureDirectory(base + "/dst", 0755));
  ASSERT_TRUE(isBelowAbsentMount(base + "/src")) << "the place is one where a drive is expected";
  FsSrc = base + "/src";
  FsDst = base + "/dst";
  FaTemp.write("a.txt", "a");
  ASSERT_TRUE(copyFileAtomic(FaTemp.file("a.txt"), FsSrc + "/a.txt"));
  profile("Stick", {{"copymode", "1"}});
  const TRunOutcome out = run("Stick");
  EXPECT_EQ(out.aRefusal, rfNone);
  EXPECT_EQ(readWholeFile(FsDst + "/a.txt").value_or(""), "a");
}

INSTANTIATE_TEST_SUITE_P(RunWithWorker, TExistingFolderTest,
                         ::testing::Values(TPlaceCase{"Mnt", "/mnt/vorsa-test-%s"},
                                           TPlaceCase{"Media", "/media/vorsa-test-%s/stick"},
                                           TPlaceCase{"RunMedia", "/run/media/vorsa-test-%s/stick"}),
                         [](const ::testing::TestParamInfo<TPlaceCase>& info) { return std::string(info.param.sName); });

TEST_F(TRunWithWorkerTest, ARunThatOnlyCreatesFoldersProcessedData) {
  ensureDirectory(FsSrc + "/empty", 0755);
  ensureDirectory(FsSrc + "/sub/deeper", 0755);
  profile("Folders");
  programsAfter("Folders", afterProgram("after", false));
  const TRunOutcome out = run("Folders");
  EXPECT_EQ(out.aResult, rrDone);
  EXPECT_TRUE(directoryExists(FsDst + "/empty"));
  EXPECT_TRUE(directoryExists(FsDst + "/sub/deeper"));
  EXPECT_FALSE(noDataBalloonShown());
  EXPECT_TRUE(fileExists(FaTemp.file("after"))) << "the programs after a run that processed data start";
}

TEST_F(TRunWithWorkerTest, ARefusedRunStartsOnlyTheForcedProgramsAfter) {
  profile("Refused", {{"sourcedir", FaTemp.file("missing")}});
  programsAfter("Refused", afterProgram("plain", false) + afterProgram("forced", true));
  const TRunOutcome out = run("Refused");
  EXPECT_EQ(out.aRefusal, rfFolderUnusable);
  EXPECT_EQ(out.iErrors, 1);
  EXPECT_FALSE(fileExists(FaTemp.file("plain")));
  EXPECT_TRUE(fileExists(FaTemp.file("forced")));
}

TEST_F(TRunWithWorkerTest, ACancelEndsTheDelayOfTheProgramsAfter) {
  FaTemp.write("src/a.txt", "a");
  profile("Delayed");
  programsAfter("Delayed", afterProgram("late", true, 20000, false));
  TRunOptions o;
  o.bNoPreview = true;
  TRunProfileFunctions::runProfile(0, "Delayed", o);
  EXPECT_TRUE(afterProgramsRunning()) << "the programs after run on their own";
  TRunProfileFunctions::cancelRun(false);
  QElapsedTimer clock;
  clock.start();
  waitForAfterPrograms();
  EXPECT_LT(clock.elapsed(), 2000);
  EXPECT_FALSE(fileExists(FaTemp.file("late")));
}

TEST_F(TRunWithWorkerTest, AMissingProgramBeforeIsSkippedWithoutAnError) {
  FaTemp.write("src/a.txt", "a");
  profile("Skip", {{"errorflag", "1"}});
  ASSERT_TRUE(writeFileAtomic(dataFilePath("Skip.rbp.dat"), FaTemp.file("no-such-program") + ",,0,1,0\n"));
  const TRunOutcome out = run("Skip");
  EXPECT_EQ(out.aResult, rrDone);
  EXPECT_EQ(out.iErrors, 0);
  EXPECT_EQ(FaTemp.read("dst/a.txt"), "a");
  TIniFile ini(dataFilePath("profiles.dat"));
  EXPECT_FALSE(ini.readBool("Skip", "errorflag", true));
  const std::string log = dayLog();
  const size_t at = log.find("no-such-program");
  ASSERT_NE(at, std::string::npos) << "the skipped program is named";
  EXPECT_NE(log.rfind("class=\"information\"", at), std::string::npos);
  EXPECT_EQ(test::countOf(log, "class=\"error\""), 0u);
}

// A comparison slow enough for a cancel to land inside it: content is compared
// (no file times) and the first file is large, but sparse.
TEST_F(TRunWithWorkerTest, ACancelDuringTheComparisonCountsOneError) {
  for (const std::string& root : {FsSrc, FsDst}) {
    const std::string big = root + "/a-big";
    TFd fd(::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(fd);
    ASSERT_EQ(::ftruncate(fd.get(), int64_t(128) << 20), 0);
  }
  for (const char* n : {"b.txt", "c.txt", "d.txt"}) FaTemp.write(std::string("src/") + n, n);
  profile("Cancel", {{"usefileagetocompare", "0"}, {"enablestatistics", "1"}});
  const std::string preparing = substitute(tx(generalStrings().sPreparing), {"Cancel"});
  observer->onStatus = [&](const std::string& text) {
    if (text == preparing) QTimer::singleShot(0, [] { appState().bCancelPending = true; });
  };
  const TRunOutcome out = run("Cancel");
  EXPECT_EQ(out.aResult, rrCancelled);
  EXPECT_EQ(out.iErrors, 1);
  EXPECT_FALSE(fileExists(FsDst + "/b.txt")) << "nothing of a cancelled plan is carried out";
  const std::string log = dayLog();
  EXPECT_EQ(test::countOf(log, tx(generalStrings().sOperationCancelled)), 1u) << log;
  EXPECT_NE(log.find("Fehler: <b>1</b>"), std::string::npos) << log;
  EXPECT_EQ(readStatistics()[scErrors], 1);
}

// Both trees are listed at once: the destination's notices still follow the
// source's in the log, and an exact copy over large trees plans from both
// complete listings (every changed file copied, every extra one deleted).
TEST_F(TRunWithWorkerTest, BothListingsAreCompleteAndTheirNoticesKeepTheirOrder) {
  ensureDirectory(FsSrc + "/s", 0755);
  ensureDirectory(FsDst + "/s", 0755);
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "/s/f" + std::to_string(i);
    FaTemp.write("src" + name, "new");
    if (i % 3 != 0) FaTemp.write("dst" + name, i % 3 == 1 ? "new" : "old!");
  }
  for (int i = 0; i < 500; ++i) FaTemp.write("dst/s/extra" + std::to_string(i), "x");
  const timeval old[2] = {{1000000, 0}, {1000000, 0}};
  for (int i = 2; i < 3000; i += 3) ASSERT_EQ(::utimes((FsDst + "/s/f" + std::to_string(i)).c_str(), old), 0);
  ASSERT_EQ(::mkfifo((FsSrc + "/pipe-in-source").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((FsDst + "/pipe-in-destination").c_str(), 0600), 0);
  profile("Both", {{"copymode", "1"}});
  const TRunOutcome out = run("Both");
  EXPECT_EQ(out.iErrors, 0);
  // 1000 missing + 1000 older copies, 500 deletions.
  EXPECT_EQ(out.iProcessed, 2500);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(FaTemp.read("dst/s/f" + std::to_string(i)), "new") << i;
  EXPECT_FALSE(pathExists(FsDst + "/s/extra0"));
  const std::string log = dayLog();
  const size_t inSource = log.find("pipe-in-source"), inDestination = log.find("pipe-in-destination");
  ASSERT_NE(inSource, std::string::npos) << log.substr(0, 2000);
  ASSERT_NE(inDestination, std::string::npos) << log.substr(0, 2000);
  EXPECT_LT(inSource, inDestination);
}

TEST_F(TRunWithWorkerTest, TheProcessedFigureIsLoweredByTheErrors) {
  FaTemp.write("src/a.txt", "a");
  FaTemp.write("src/b.txt", "b");
  FaTemp.write("src/c.txt", "c");
  // A non-empty folder where "b.txt" is to go: that copy fails.
  ensureDirectory(FsDst + "/b.txt", 0755);
  FaTemp.write("dst/b.txt/inside", "x");
  const timeval old[2] = {{1000000, 0}, {1000000, 0}};
  ASSERT_EQ(::utimes((FsDst + "/b.txt").c_str(), old), 0);
  profile("Lowered");
  const TRunOutcome out = run("Lowered");
  EXPECT_EQ(FaTemp.read("dst/a.txt"), "a");
  EXPECT_EQ(FaTemp.read("dst/c.txt"), "c");
  EXPECT_EQ(out.iErrors, 1);
  EXPECT_EQ(out.iProcessed, 1) << "two copies less one error";
  // The summary line as log readers parse it: the rate follows the errors.
  EXPECT_NE(dayLog().find("Verarbeitete Daten: <b>1</b>, Fehler: <b>1</b>, ~ <b>"), std::string::npos) << dayLog();
}

// The log viewer reads what real runs leave: in English the processed count
// carries a "," ("1,001"), and two runs of one profile that drew the same run
// number share their START line. The error filter still shows exactly the
// run with the error.
TEST_F(TRunWithWorkerTest, TheLogViewerFiltersTheBlocksRealRunsWrite) {
  setLanguage(EN);
  const QDate day(2026, 3, 14);
  setLogTodayForTest([day] { return day; });
  setRunNumberSourceForTest([] { return 7; });
  for (int i = 0; i < 1002; ++i) FaTemp.write("src/f" + std::to_string(i) + ".txt", "x");
  ensureDirectory(FsDst + "/f0.txt", 0755);
  FaTemp.write("dst/f0.txt/inside", "x");  // that copy fails
  const timeval old[2] = {{1000000, 0}, {1000000, 0}};
  ASSERT_EQ(::utimes((FsDst + "/f0.txt").c_str(), old), 0);
  profile("Bulk");
  const TRunOutcome first = run("Bulk");
  EXPECT_EQ(first.iErrors, 1);
  EXPECT_EQ(first.iProcessed, 1000);
  std::filesystem::remove_all(FsDst + "/f0.txt");
  const TRunOutcome second = run("Bulk");
  EXPECT_EQ(second.iErrors, 0);
  setRunNumberSourceForTest(nullptr);
  setLogTodayForTest(nullptr);

  const std::vector<std::string> lines = readDayLogText(dayLogPath(day));
  const std::vector<TLogBlock> blocks = findLogBlocks(lines);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(lines[blocks[0].iStart], lines[blocks[1].iStart]);
  EXPECT_NE(lines[blocks[0].iEnd - 3].find("<b>1,000</b>"), std::string::npos) << lines[blocks[0].iEnd - 3];
  EXPECT_EQ(blocks[0].aCounts.iProcessed, 1000);
  EXPECT_EQ(blocks[0].aCounts.iErrors, 1);

  const TLogDay shown = loadLogDay(day, {true, false});
  ASSERT_FALSE(shown.bEmpty);
  const std::vector<std::string> want(lines.begin() + std::ptrdiff_t(blocks[0].iStart),
                                      lines.begin() + std::ptrdiff_t(blocks[0].iStart) + 3);
  ASSERT_GE(shown.slLines.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(shown.slLines.begin(), shown.slLines.begin() + 3), want);
  EXPECT_EQ(shown.slLines.back(), lines[blocks[0].iEnd]);
  size_t iErrorLines = 0;
  for (const std::string& l : shown.slLines) iErrorLines += l.find("class=\"error\"") != std::string::npos;
  EXPECT_EQ(iErrorLines, 1u);
  EXPECT_EQ(shown.slLines.size(), 8u) << "one run: its frame and its one error line";
}

// Every run's counters reach "statistics.dat", whatever came of the run,
// when its profile has statistics on; a profile with statistics off (the
// default, also for a section without the key and for a missing profile)
// leaves the totals alone.
struct TStatisticsCase {
  const char* sName;
  bool bStored;  // false: a run of a profile that does not exist
  std::vector<std::pair<std::string, std::string>> keys;  // "@name": a folder in the test's temporary folder
  int64_t iErrors;
  int64_t iCopied;
};
void PrintTo(const TStatisticsCase& c, std::ostream* os) { *os << c.sName; }


class TRunStatisticsTest : public TRunWithWorkerTest, public ::testing::WithParamInterface<TStatisticsCase> {};

TEST_P(TRunStatisticsTest, ReachTheTotals) {
  const TStatisticsCase& c = GetParam();
  FaTemp.write("src/a.txt", "a");
  FaTemp.write("dst/a.txt", "a");  // the same and newer: nothing to do unless a key says otherwise
  ASSERT_EQ(::utimes((FsDst + "/a.txt").c_str(), nullptr), 0);
  std::vector<std::pair<std::string, std::string>> keys = c.keys;
  for (auto& [k, v] : keys)
    if (startsWith(v, "@")) v = FaTemp.file(v.substr(1));
  if (c.bStored) profile(c.sName, keys);
  run(c.sName);
  const TStatisticsTotals totals = readStatistics();
  EXPECT_EQ(totals[scErrors], c.iErrors);
  EXPECT_EQ(totals[scCopied], c.iCopied);
}

const std::vector<std::pair<std::string, std::string>> kAllDaysExcluded = {{"excludedays", "-1|-1|-1|-1|-1|-1|-1"}};
const std::pair<std::string, std::string> kStatisticsOn = {"enablestatistics", "1"};

INSTANTIATE_TEST_SUITE_P(
    RunWithWorker, TRunStatisticsTest,
    ::testing::Values(TStatisticsCase{"Refused", true, {kAllDaysExcluded[0], kStatisticsOn}, 1, 0},
                      TStatisticsCase{"Missing", false, {}, 0, 0},
                      TStatisticsCase{"NothingToDo", true, {kStatisticsOn}, 0, 0},
                      TStatisticsCase{"Copied", true, {{"destinationdir", "@fresh"}, kStatisticsOn}, 0, 1},
                      TStatisticsCase{"CopiedWithoutTheKey", true, {{"destinationdir", "@fresh"}}, 0, 0},
                      TStatisticsCase{"SwitchedOff", true, {kAllDaysExcluded[0], {"enablestatistics", "0"}}, 0, 0}),
    [](const ::testing::TestParamInfo<TStatisticsCase>& info) { return std::string(info.param.sName); });

// With "-exit" the program closes only after the programs after its run have
// been started, however long their delay; a program before that does not
// exist is no error (exit code 0).
TEST(TRunWithWorkerProgram, ExitWaitsForADelayedForcedProgramAfter) {
  test::TInstanceHome home;
  home.addProfile("Late");
  const std::string marker = home.dir().file("late-marker");
  home.dir().write("mark.sh", "#!/bin/sh\nprintf x > \"$1\"\n");
  ::chmod(home.dir().file("mark.sh").c_str(), 0755);
  ASSERT_TRUE(writeFileAtomic(home.dataFile("Late.rap.dat"), home.dir().file("mark.sh") + "," + marker + ",1500,1,0,0\n"));
  ASSERT_TRUE(writeFileAtomic(home.dataFile("Late.rbp.dat"), home.dir().file("no-such-program") + ",,0,1,0\n"));
  EXPECT_EQ(test::runOnce(home, {"-headless", "-runprofile", "Late", "-nopreview", "-exit"}), 0);
  EXPECT_TRUE(test::waitFor([&] { return fileExists(marker); }, 3000)) << "the delayed program after never ran";
}

}  // namespace
