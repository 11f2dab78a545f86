/*
 * Tests the choice of the numbered folder that receives backups and the pass that copies items
 * into it before they are deleted. backupVersionFolder works on real folders whose marker files
 * show how they were renumbered; runKeepsVersions is checked as a plain table. runBackupPass takes
 * a list of actions and answers with one flag for each, where 1 means that the deletion must not
 * happen. Counters and run log are global state, so the fixture clears them before each test.
 */
#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

#include "common/_global_vars.h"
#include "copy/uBackupVersions.h"
#include "platform/_functions_files.h"
#include "support/uTestSupport.h"
#include "text/language.h"

using namespace vorsa;

namespace {

// Keeps the version folders below the temporary folder of the test. FsBase ends with a slash
// because names such as 1. Backup/ are appended to it directly.
class TBackupVersionsTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
    FsBase = FaTemp.path() + "/versions/";
    appState().statistics.clear();
    appState().runCounters.resetRun();
    appState().slRunLog.clear();
  }
  // The marker text goes with the folder, so a test can tell after a renumbering which version now
  // has which number.
  void makeVersion(int i, const std::string& marker) {
    ensureDirectory(FsBase + std::to_string(i) + ". Backup", 0755);
    FaTemp.write("versions/" + std::to_string(i) + ". Backup/marker", marker);
  }
  std::string marker(int i) { return FaTemp.read("versions/" + std::to_string(i) + ". Backup/marker"); }
  std::string FsBase;
};

TEST_F(TBackupVersionsTest, PicksTheFirstFreeNumber) {
  makeVersion(1, "one");
  makeVersion(3, "three");
  // With 1 and 3 taken the gap at 2 is used, and nothing is dropped.
  EXPECT_EQ(backupVersionFolder(FsBase, 3, false), FsBase + "2. Backup/");
  EXPECT_FALSE(pathExists(FsBase + "2. Backup")) << "made only with the first item";
  EXPECT_EQ(backupVersionFolder(FsBase, 3, true), FsBase + "2. Backup/");
  EXPECT_TRUE(directoryExists(FsBase + "2. Backup"));
  EXPECT_EQ(backupVersionFolder(FaTemp.path() + "/nothing-yet", 5, false), FaTemp.path() + "/nothing-yet/1. Backup/");
}

TEST_F(TBackupVersionsTest, AllInUseDropsTheOldestAndRenumbers) {
  makeVersion(1, "one");
  makeVersion(2, "two");
  makeVersion(3, "three");
  // All three numbers are taken: folder 1 is removed, 2 becomes 1, 3 becomes 2, and 3 is free
  // again. This happens even with false as the last argument, which merely leaves the new folder
  // unmade.
  EXPECT_EQ(backupVersionFolder(FsBase, 3, false), FsBase + "3. Backup/");
  EXPECT_EQ(marker(1), "two");
  EXPECT_EQ(marker(2), "three");
  EXPECT_FALSE(pathExists(FsBase + "3. Backup"));
  // The next choice takes the freed number without dropping anything.
  EXPECT_EQ(backupVersionFolder(FsBase, 3, true), FsBase + "3. Backup/");
  EXPECT_EQ(marker(1), "two");
}

TEST_F(TBackupVersionsTest, NoVersionsWithoutCountOrFolder) {
  EXPECT_EQ(backupVersionFolder(FsBase, 0, true), "");
  EXPECT_EQ(backupVersionFolder("  ", 3, true), "");
  struct TCase {
    TCopyModes aMode;
    int iBackups;
    const char* sDir;
    bool bKeeps;
  };
  // The plain copy, move and compress rows keep no versions although count and folder are set; the
  // other modes need a count above 0 and a folder name that is not blank.
  const TCase cases[] = {
      {_ExactCopy, 3, "/b", true},     {_ExactMove, 1, "/b", true},   {_ExactCompress, 1, "/b", true},
      {_Synchronise, 1, "/b", true},   {_Mirroring, 1, "/b", true},   {_SimpleCopy, 3, "/b", false},
      {_Move, 3, "/b", false},         {_Compress, 3, "/b", false},   {_ExactCopy, 0, "/b", false},
      {_ExactCopy, 3, "   ", false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(runKeepsVersions(c.aMode, c.iBackups, c.sDir), c.bKeeps) << c.aMode << " " << c.iBackups;
}

TEST_F(TBackupVersionsTest, PassKeepsRelativePathsAndMarksFailures) {
  const std::string dst = FaTemp.path() + "/dst/";
  ensureDirectory(dst + "Sub1", 0755);
  ensureDirectory(dst + "Sub2", 0755);
  ensureDirectory(dst + "Sub/Old", 0755);
  // Two files of the same name in different folders: if the pass dropped the relative path, the
  // second backup would replace the first.
  FaTemp.write("dst/Sub1/a.txt", "one");
  FaTemp.write("dst/Sub2/a.txt", "two");
  FaTemp.write("dst/bad.txt", "bad");

  auto del = [](const std::string& path, TDataType type, int64_t size) {
    TFileEntry_CopyProcess a;
    a.FaFileAction = paDelete;
    a.FsSourceDirItem = path;
    a.FaDataType = type;
    a.FiFileSize = size;
    return a;
  };
  TActionList actions;
  actions.push_back(del(dst + "Sub1/a.txt", dtFile, 3));
  actions.push_back(del(dst + "Sub2/a.txt", dtFile, 3));
  actions.push_back(del(dst + "Sub/Old/", dtDirectory, 0));
  actions.push_back(del(dst + "bad.txt", dtFile, 3));
  // This path is not below sDestinationDir, so it has no relative path to keep in the version
  // folder; the item must stay and counts as an error.
  actions.push_back(del(FaTemp.path() + "/elsewhere.txt", dtFile, 1));
  TFileEntry_CopyProcess copy;
  copy.FsSourceDirItem = FaTemp.path() + "/src/x";
  actions.push_back(copy);

  TBackupPassOptions o;
  o.sVersionFolder = FsBase + "1. Backup/";
  o.sDestinationDir = dst;
  o.aCopyFile = [](const std::string& from, const std::string& to, const TCopyItemOptions& co) {
    if (from.find("bad.txt") != std::string::npos) {
      TCopyItemResult r;
      r.iErrno = ENOSPC;
      return r;
    }
    EXPECT_TRUE(co.bBackupCopy);
    return copyFileChecked(from, to, co);
  };
  const std::vector<char> keep = runBackupPass(actions, o);
  // The flags follow the order of the actions: two files and a folder are backed up, bad.txt and
  // elsewhere.txt are kept, and the copy action needs no backup.
  EXPECT_EQ(keep, (std::vector<char>{0, 0, 0, 1, 1, 0}));
  EXPECT_EQ(FaTemp.read("versions/1. Backup/Sub1/a.txt"), "one");
  EXPECT_EQ(FaTemp.read("versions/1. Backup/Sub2/a.txt"), "two");
  EXPECT_TRUE(directoryExists(FsBase + "1. Backup/Sub/Old"));
  EXPECT_FALSE(pathExists(FsBase + "1. Backup/bad.txt"));
  const TStatisticsCounters& s = appState().statistics;
  // The folder counts as an item too: 2 files and 1 folder make 3, with 3 + 3 + 0 = 6 bytes.
  EXPECT_EQ(s.get(scFilesBackuped), 3);
  EXPECT_EQ(s.get(scBackupedSize), 6);
  EXPECT_EQ(s.get(scErrors), 2);
  EXPECT_EQ(appState().runCounters.iErrors.load(), 2);
  const std::string log = appState().slRunLog.text();
  EXPECT_NE(log.find("Datei konnte nicht in Backupverzeichnis kopiert werden"), std::string::npos) << log;
  EXPECT_NE(log.find("Verzeichnis in Backupverzeichnis kopiert"), std::string::npos);
}

TEST_F(TBackupVersionsTest, CancelKeepsEveryDeletionNotYetBackedUp) {
  const std::string dst = FaTemp.path() + "/dst/";
  ensureDirectory(dst, 0755);
  TActionList actions;
  for (int i = 0; i < 5; ++i) {
    FaTemp.write("dst/f" + std::to_string(i), "x");
    TFileEntry_CopyProcess a;
    a.FaFileAction = paDelete;
    a.FsSourceDirItem = dst + "f" + std::to_string(i);
    actions.push_back(a);
  }
  int asked = 0;
  TBackupPassOptions o;
  o.sVersionFolder = FsBase + "1. Backup/";
  o.sDestinationDir = dst;
  // Answers no twice and yes from the third question on. With one question for each item, f0 and
  // f1 are backed up and f2 to f4 must not be deleted.
  o.aIsCancelled = [&] { return ++asked > 2; };
  const std::vector<char> keep = runBackupPass(actions, o);
  EXPECT_EQ(keep, (std::vector<char>{0, 0, 1, 1, 1}));
}

}  // namespace
