/*
 * Checks the measuring of a source folder from the walk over the tree to the size kept in the
 * profile. Some tests call the walk directly with a stop flag, others start the thread and pump
 * until its texts have arrived. The row rule decides beforehand whether to measure, to show the
 * stored size or to show zero. Storing is a separate step that checks the profile and its source
 * folder again, since both can change while a measurement runs. One measurement's running state is
 * shared by the whole process, so it must be stopped before the next test begins.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

#include "common/_functions_time.h"
#include "schedule/threadFolderSize.h"
#include "scheduleTestSupport.h"
#include "text/_functions_format.h"

using namespace vorsa;

namespace {

// Builds the small tree afresh for each test, so links or modes changed in one test cannot alter
// the totals another expects.
class TFolderSizeTest : public test::TScheduleTest {
protected:
  void SetUp() override {
    TScheduleTest::SetUp();
    FsRoot = makeMeasureTree(FaTemp);
  }
  // Five files of 1130 bytes in all, two of them in two sub-folders.
  static std::string makeMeasureTree(const test::TTempDir& aDir) {
    // Takes the directory as a parameter because the test without root rights builds the same tree
    // in a second place.
    const std::string sRoot = aDir.file("measure");
    ensureDirectory(sRoot + "/d1");
    ensureDirectory(sRoot + "/d2");
    aDir.write("measure/a.txt", std::string(100, 'a'));
    aDir.write("measure/.hidden", std::string(20, 'h'));  // hidden entries count
    aDir.write("measure/c", std::string(3, 'c'));
    aDir.write("measure/d1/x", std::string(1000, 'x'));
    aDir.write("measure/d2/y", std::string(7, 'y'));
    return sRoot;
  }
  void TearDown() override {
    // A failed ASSERT can leave a test while its thread still runs. It is stopped first, before
    // the base class clears away what the thread works on.
    stopFolderSize();
    TScheduleTest::TearDown();
  }
  std::string FsRoot;
  // Stays false throughout; it is the stop flag for walks that should run to their end.
  std::atomic<bool> FbNoStop{false};
};

TEST_F(TFolderSizeTest, CountsFilesAndSubFoldersWithoutFollowingLinks) {
  TFolderSizeResult r = measureFolderSize(FsRoot, FbNoStop);
  EXPECT_TRUE(r.bExists);
  EXPECT_FALSE(r.bStopped);
  EXPECT_EQ(r.iFileCount, 5);
  // The measured folder itself is not counted, only d1 and d2 below it.
  EXPECT_EQ(r.iDirectoryCount, 2);
  EXPECT_EQ(r.iFolderSize, 100 + 20 + 3 + 1000 + 7);

  // A link to a large folder outside and a link to itself: each is one entry, never walked.
  ensureDirectory(FaTemp.path() + "/outside");
  FaTemp.write("outside/big", std::string(50000, 'b'));
  ASSERT_EQ(::symlink((FaTemp.path() + "/outside").c_str(), (FsRoot + "/d1/out").c_str()), 0);
  // Following this link would lead back to the start of the tree, and the walk would go round in
  // it.
  ASSERT_EQ(::symlink(FsRoot.c_str(), (FsRoot + "/d2/loop").c_str()), 0);
  r = measureFolderSize(FsRoot, FbNoStop);
  // Both links count as files without adding bytes: 5 + 2 = 7 files, still 2 folders and 1130
  // bytes. Following the outer link would have added 50000.
  EXPECT_EQ(r.iFileCount, 7);
  EXPECT_EQ(r.iDirectoryCount, 2);
  EXPECT_EQ(r.iFolderSize, 100 + 20 + 3 + 1000 + 7);

  setLanguage(DE);
  EXPECT_EQ(folderSizeResultText(r), formatSize(1130, 2, false) + " (7 Datei(en) und 2 Verzeichnis(se))");
  setLanguage(EN);
  EXPECT_EQ(folderSizeResultText(r), formatSize(1130, 2, false) + " (7 file(s) and 2 folder(s))");
  setLanguage(DE);
}

TEST_F(TFolderSizeTest, AStopOrAMissingFolderEndsTheWalk) {
  // The flag is set before the walk begins, so the result must report the stop even though the
  // folder exists.
  std::atomic<bool> stop{true};
  EXPECT_TRUE(measureFolderSize(FsRoot, stop).bStopped);
  const TFolderSizeResult missing = measureFolderSize(FsRoot + "/none", FbNoStop);
  EXPECT_FALSE(missing.bExists);
  EXPECT_EQ(missing.entries(), 0);
}

TEST_F(TFolderSizeTest, AnUnreadableSubFolderCountsWhatWasFound) {
  // Root reads every folder: as root the walk runs as nobody, in a tree nobody can reach.
  const test::TTempDir shared(test::taOthersCanEnter);
  ASSERT_TRUE(shared.ok()) << shared.error();
  const std::string sRoot = makeMeasureTree(shared);
  ASSERT_TRUE(test::openTreeToOthers(sRoot));
  // Without any mode bits d1 can still be seen from its parent but not listed by a user without
  // root rights.
  ASSERT_EQ(::chmod((sRoot + "/d1").c_str(), 0), 0);
  const std::string sSeen = test::runWithoutRootRights([&] {
    std::atomic<bool> noStop{false};
    const TFolderSizeResult r = measureFolderSize(sRoot, noStop);
    return std::to_string(r.iFileCount) + " files, " + std::to_string(r.iDirectoryCount) + " folders, " +
           std::to_string(r.iFolderSize) + " bytes";
  });
  ::chmod((sRoot + "/d1").c_str(), 0755);
  // d1 still counts as a folder, but x inside it is lost: 5 - 1 = 4 files and 1130 - 1000 = 130
  // bytes.
  EXPECT_EQ(sSeen, "4 files, 2 folders, 130 bytes");
}

TEST_F(TFolderSizeTest, StoringNeverBringsBackADeletedProfile) {
  writeProfile("Alpha", {{"sourcedir", FsRoot}});
  // The lower-case name must find the section "Alpha", so profile names match without regard to
  // case.
  EXPECT_TRUE(storeFolderSize("alpha", FsRoot, 1234, 5678));
  EXPECT_EQ(storedInt("Alpha", "sourcedirsize"), 1234);
  EXPECT_EQ(storedInt("Alpha", "sourcedirlastcalculated"), 5678);

  // The folder passed in must still be the profile's source. A size measured for another folder is
  // refused and the stored 1234 stays.
  EXPECT_FALSE(storeFolderSize("Alpha", FsRoot + "/d1", 1, 1));  // the source moved meanwhile
  EXPECT_EQ(storedInt("Alpha", "sourcedirsize"), 1234);

  ASSERT_TRUE(deleteProfile("Alpha"));
  EXPECT_FALSE(storeFolderSize("Alpha", FsRoot, 99, 99));
  // Writing a key into a missing section would create it, so the profile has to be looked up
  // before the write.
  EXPECT_FALSE(storedHasSection("Alpha"));
}

TEST_F(TFolderSizeTest, TheThreadShowsAndStoresTheResult) {
  writeProfile("Alpha", {{"sourcedir", FsRoot}});
  std::vector<std::string> texts;
  // The profile was written without a size, so the row must ask for a measurement.
  const TFolderSizeRow row = folderSizeRow(readProfileSettings("Alpha"), localUnixNow(), true);
  ASSERT_EQ(row.aAction, fsMeasure);
  ASSERT_TRUE(startFolderSize("Alpha", row.sRootFolder, row.sDefaultText, [&](const std::string& t) { texts.push_back(t); }));
  EXPECT_FALSE(folderSizeFlags().bFree.load());
  // Waits for both conditions, as the end of the thread alone does not show that its last text has
  // been delivered.
  ASSERT_TRUE(pumpUntil([&] { return !isFolderSizeRunning() && texts.size() == 2; }, 5000));
  EXPECT_EQ(texts[0], "Wird berechnet ...");
  EXPECT_EQ(texts[1], formatSize(1130, 2, false) + " (5 Datei(en) und 2 Verzeichnis(se))");
  EXPECT_TRUE(folderSizeFlags().bFree.load());
  EXPECT_EQ(storedInt("Alpha", "sourcedirsize"), 1130);
  // The thread takes its own time stamp, so a few seconds of difference are allowed.
  EXPECT_NEAR(double(storedInt("Alpha", "sourcedirlastcalculated")), double(localUnixNow()), 5.0);
}

TEST_F(TFolderSizeTest, AFolderWithOneEntryIsShownButNotStored) {
  ensureDirectory(FaTemp.path() + "/single");
  FaTemp.write("single/only", "12345");
  writeProfile("Single", {{"sourcedir", FaTemp.path() + "/single"}});
  std::vector<std::string> texts;
  ASSERT_TRUE(startFolderSize("Single", FaTemp.path() + "/single", "-", [&](const std::string& t) { texts.push_back(t); }));
  ASSERT_TRUE(pumpUntil([&] { return !isFolderSizeRunning() && texts.size() == 2; }, 5000));
  EXPECT_EQ(texts[1], formatSize(5, 2, false) + " (1 Datei(en) und 0 Verzeichnis(se))");
  // One file and no folder make a single entry, which is too few to store. The helper returns -1
  // for a key that is not there.
  EXPECT_EQ(storedInt("Single", "sourcedirsize"), -1);
}

TEST_F(TFolderSizeTest, AStoppedMeasurementSendsNothingMore) {
  writeProfile("Alpha", {{"sourcedir", FsRoot}});
  std::vector<std::string> texts;
  ASSERT_TRUE(startFolderSize("Alpha", FsRoot, "old", [&](const std::string& t) { texts.push_back(t); }));
  // Stops before any events are pumped, so even the first text, "Wird berechnet ...", must not
  // arrive.
  stopFolderSize();
  EXPECT_FALSE(isFolderSizeRunning());
  // Pumps for a while so that a text still waiting in the queue would show up and fail the check.
  pumpWait(100);
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(folderSizeFlags().bFree.load());
}

// The limit is 600 seconds inclusive: an age of 600 shows the stored size, 601 measures. A stored
// 0 counts as missing at any age, unless measuring is not allowed; then even 0 is shown. A missing
// folder shows zero although 500 is stored.
TEST_F(TFolderSizeTest, TheRowMeasuresOnlyWhenTheStoredSizeIsMissingOrOld) {
  const int64_t now = localUnixFromParts(2026, 12, 14, 10, 0, 0);
  struct TCase {
    const char* sWhat;
    std::string sSource;
    int64_t iSize;
    int64_t iAge;
    bool bMayMeasure;
    TFolderSizeRowAction aAction;
  } cases[] = {
      {"measured 5 minutes ago", FsRoot, 500, 300, true, fsShowStored},
      {"measured exactly 10 minutes ago", FsRoot, 500, 600, true, fsShowStored},
      {"measured 601 seconds ago", FsRoot, 500, 601, true, fsMeasure},
      {"measured 11 minutes ago", FsRoot, 500, 660, true, fsMeasure},
      {"stored size 0", FsRoot, 0, 10, true, fsMeasure},
      {"during a run", FsRoot, 0, 10, false, fsShowStored},
      {"missing folder", FsRoot + "/gone", 500, 9999, true, fsShowZero},
  };
  for (const TCase& c : cases) {
    TProfileSettings s;
    // The blanks around the path must be trimmed, or the existing folder would not be found and
    // the text would differ.
    s.sSourceDir = "  " + c.sSource + " ";
    s.iSourceDirSize = c.iSize;
    s.aSourceDirLastCalculated = now - c.iAge;
    const TFolderSizeRow row = folderSizeRow(s, now, c.bMayMeasure);
    EXPECT_EQ(row.aAction, c.aAction) << c.sWhat;
    // When the row asks for a measurement its text is the plain folder path; the two other actions
    // replace it below.
    std::string sExpected = c.sSource;
    if (c.aAction == fsShowStored)
      sExpected = formatSize(c.iSize, 2, false) + " (zuletzt berechnet " + formatDateTime(now - c.iAge) + ")";
    if (c.aAction == fsShowZero) sExpected = "0 Byte";
    EXPECT_EQ(row.sText, sExpected) << c.sWhat;
  }
}

}  // namespace
