// Whole runs (run driver, listing, planning and the copy worker) on real
// temporary trees: the ways a run could lose or spread data.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <ftw.h>
#include <set>
#include <sys/wait.h>

#include "copy/copyRunFixture.h"
#include "profiles/_functions_load_profiles.h"
#include "run/uFileCompare.h"

using namespace vorsa;

namespace {

using TEntries = std::set<std::string>;  // relative names below a root; folders end in "/"

TEntries entriesOf(const std::string& sRoot) {
  TEntries out;
  for (const auto& [name, content] : test::readTree(sRoot)) out.insert(name);
  return out;
}

int chownEntry(const char* sPath, const struct stat*, int, struct FTW*) { return ::lchown(sPath, 65534, 65534); }

class TDataSafetyTest : public test::TCopyWorkerTest {
protected:
  void SetUp() override {
    TCopyWorkerTest::SetUp();
    // Deletions are permanent here, so what a run deletes is gone from the tree.
    settings({{"movefilestobin", "0"}});
  }
  void TearDown() override {
    TRunProfileFunctions::setExecutor(nullptr);  // the other tests of this program only plan
    TCopyWorkerTest::TearDown();
  }
  // A file (with its folders) or, for a name ending in "/", a folder.
  void put(const std::string& sPath, const std::string& sContent = "x") {
    if (endsWith(sPath, "/")) {
      ASSERT_TRUE(ensureDirectory(sPath.substr(0, sPath.size() - 1), 0755));
      return;
    }
    ASSERT_TRUE(ensureDirectory(parentPath(sPath), 0755));
    std::ofstream(sPath, std::ios::binary) << sContent;
  }
  bool storedFlag(const std::string& sName, const char* sKey) const {
    return TIniFile(dataFilePath("profiles.dat")).readBool(sName, sKey, false);
  }
  // A 7z stand-in that passes the version check; the runs using it build no archive.
  void fakeSevenZip() {
    put(FaTemp.file("7z"), "#!/bin/sh\necho\necho '7-Zip [64] 23.01 : Copyright'\n");
    ::chmod(FaTemp.file("7z").c_str(), 0755);
    setSevenZipProgramForTest(FaTemp.file("7z"));
  }
};

std::string modeName(const ::testing::TestParamInfo<int>& info) {
  static const char* kNames[] = {"SimpleCopy", "ExactCopy", "Move",        "ExactMove",
                                 "Compress",   "ExactCompress", "Synchronise", "Mirroring"};
  return kNames[info.param];
}

}  // namespace

// ---- The backup folder -------------------------------------------------------

struct TBackupFolderCase {
  const char* sLabel;
  TCopyModes aMode;
  const char* sBackups;
  bool bInSource;  // else inside the destination
  bool bDeleteEmptyFolders;
};

void PrintTo(const TBackupFolderCase& c, std::ostream* os) { *os << c.sLabel; }

class TBackupFolderTest : public TDataSafetyTest, public ::testing::WithParamInterface<TBackupFolderCase> {};

TEST_P(TBackupFolderTest, NothingInsideItIsCopiedMovedOrDeleted) {
  const TBackupFolderCase& c = GetParam();
  const std::string side = c.bInSource ? FsSrc : FsDst;
  const std::string versions = side + "/Versions";
  put(FsSrc + "/a.txt", "new");
  put(FsDst + "/old.txt", "old");
  put(versions + "/1. Backup/old.txt", "kept version");
  put(versions + "/2. Backup/sub/");
  profile("P", {{"copymode", std::to_string(c.aMode)},
                {"backups", c.sBackups},
                {"backupdir", versions},
                {"deleteemptyfoldersfromdest", c.bDeleteEmptyFolders ? "1" : "0"}});
  const TEntries before = entriesOf(versions);

  const TRunOutcome out = run("P");
  EXPECT_FALSE(out.failed()) << dayLog();
  EXPECT_EQ(entriesOf(versions), before);
  EXPECT_EQ(readWholeFile(versions + "/1. Backup/old.txt").value_or(""), "kept version");
  // Neither copied nor moved to the other side.
  const std::string other = c.bInSource ? FsDst : FsSrc;
  EXPECT_FALSE(pathExists(other + "/Versions")) << c.sLabel;
  EXPECT_TRUE(fileExists(FsDst + "/a.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    DataSafety, TBackupFolderTest,
    ::testing::Values(TBackupFolderCase{"ExactCopyNoVersions", _ExactCopy, "0", false, false},
                      TBackupFolderCase{"MirrorNoVersions", _Mirroring, "0", false, false},
                      TBackupFolderCase{"ExactMoveNoVersions", _ExactMove, "0", false, false},
                      TBackupFolderCase{"ExactCopyEmptyFoldersRemoved", _ExactCopy, "0", false, true},
                      TBackupFolderCase{"SynchroniseFromSource", _Synchronise, "0", true, false},
                      TBackupFolderCase{"SimpleCopyFromSource", _SimpleCopy, "0", true, false}),
    [](const ::testing::TestParamInfo<TBackupFolderCase>& info) { return std::string(info.param.sLabel); });

// ---- One folder inside the other -------------------------------------------------

struct TNestedCase {
  const char* sLabel;
  TCopyModes aMode;
  bool bSourceInDestination;  // else the destination lies in the source
};

void PrintTo(const TNestedCase& c, std::ostream* os) { *os << c.sLabel; }

class TNestedFoldersTest : public TDataSafetyTest, public ::testing::WithParamInterface<TNestedCase> {};

// The inner folder belongs to the other side: a source inside the destination is
// never deleted as "not in the source", and a destination inside the source never
// receives copies of itself.
TEST_P(TNestedFoldersTest, TheInnerFolderIsNeverTakenForTheOuterOnesData) {
  const TNestedCase& c = GetParam();
  const std::string outer = FaTemp.file("outer");
  const std::string inner = outer + "/inner";
  const std::string src = c.bSourceInDestination ? inner : outer;
  const std::string dst = c.bSourceInDestination ? outer : inner;
  put(src + "/keep/precious.txt", "precious");
  ASSERT_TRUE(ensureDirectory(dst, 0755));
  profile("N", {{"copymode", std::to_string(c.aMode)}, {"sourcedir", src}, {"destinationdir", dst}});

  // A move that empties its source removes the source folder too, so a second run has no source.
  const bool bMoves = c.aMode == _Move || c.aMode == _ExactMove;
  for (int i = 0; i < (bMoves && c.bSourceInDestination ? 1 : 2); ++i) {
    const TRunOutcome out = run("N");
    EXPECT_FALSE(out.failed()) << c.sLabel << " run " << i << "\n" << dayLog();
  }
  EXPECT_EQ(readWholeFile(dst + "/keep/precious.txt").value_or("gone"), "precious") << c.sLabel;
  if (!bMoves) {
    EXPECT_EQ(readWholeFile(src + "/keep/precious.txt").value_or("gone"), "precious") << c.sLabel;
  }
  if (!bMoves) {
    EXPECT_TRUE(directoryExists(inner)) << c.sLabel;
  }
  EXPECT_FALSE(pathExists(inner + "/inner")) << c.sLabel << ": copied into itself";
  EXPECT_FALSE(pathExists(inner + "/keep/inner")) << c.sLabel;
}

INSTANTIATE_TEST_SUITE_P(
    DataSafety, TNestedFoldersTest,
    ::testing::Values(TNestedCase{"SourceInDestinationExactCopy", _ExactCopy, true},
                      TNestedCase{"SourceInDestinationMirror", _Mirroring, true},
                      TNestedCase{"SourceInDestinationSynchronise", _Synchronise, true},
                      TNestedCase{"SourceInDestinationExactMove", _ExactMove, true},
                      TNestedCase{"DestinationInSourceSimpleCopy", _SimpleCopy, false},
                      TNestedCase{"DestinationInSourceExactCopy", _ExactCopy, false},
                      TNestedCase{"DestinationInSourceSynchronise", _Synchronise, false},
                      TNestedCase{"DestinationInSourceMove", _Move, false}),
    [](const ::testing::TestParamInfo<TNestedCase>& info) { return std::string(info.param.sLabel); });

TEST_F(TDataSafetyTest, BackupFolderHoldingTheSourceOrDestinationIsRefused) {
  put(FsSrc + "/a.txt");
  put(FsDst + "/old.txt");
  struct TCase {
    const char* sLabel;
    std::string sBackupDir;
    const char* sBackups;
  };
  const std::vector<TCase> cases = {
      {"Root", "/", "1"},
      {"Source", FsSrc + "/", "0"},
      {"Destination", FsDst, "3"},
      {"AboveBoth", FaTemp.path(), "0"},
  };
  const std::string message = TRunProfileFunctions::refusalMessage(rfBackupFolder);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sLabel);
    clearLog();
    profile(c.sLabel, {{"copymode", "1"}, {"backups", c.sBackups}, {"backupdir", c.sBackupDir}});
    const TRunOutcome out = run(c.sLabel);
    EXPECT_EQ(out.aRefusal, rfBackupFolder);
    EXPECT_TRUE(out.failed());
    EXPECT_NE(dayLog().find(message), std::string::npos);
    EXPECT_EQ(entriesOf(FsDst), (TEntries{"old.txt"}));
  }
}

// ---- Temporary items of interrupted runs -------------------------------------

class TTemporaryItemsTest : public TDataSafetyTest, public ::testing::WithParamInterface<int> {};

TEST_P(TTemporaryItemsTest, AreNeverTakenForDataAndTheNextRunRemovesThem) {
  const TCopyModes mode = TCopyModes(GetParam());
  const std::string outside = FaTemp.file("outside");
  put(FsSrc + "/a.txt");
  put(FsSrc + "/.a.txt.vorsa-Ab12Cd", "half a copy");  // e.g. a source that is another profile's destination
  put(FsSrc + "/.notes.vorsa-draft", "data");          // near misses are data
  put(FsSrc + "/plain.vorsa-abcdef", "data");
  put(FsDst + "/.old.txt.vorsa-Zz99Yy", "half");
  put(FsDst + "/sub/.x.vorsa-abcdef", "half");
  put(FsDst + "/.vorsa-archive-Qw12Er/part.7z", "half an archive");
  put(outside + "/.o.vorsa-123456", "not ours to remove");
  ASSERT_EQ(::symlink(outside.c_str(), (FsDst + "/link").c_str()), 0);
  const std::string versions = FaTemp.file("versions");
  profile("T", {{"copymode", std::to_string(mode)}, {"backups", "2"}, {"backupdir", versions}});

  const TRunOutcome out = run("T");
  EXPECT_FALSE(out.failed()) << dayLog();
  const TEntries dst = entriesOf(FsDst);
  for (const std::string& e : dst) EXPECT_EQ(e.find("Zz99Yy"), std::string::npos) << e;
  EXPECT_EQ(dst.count("sub/.x.vorsa-abcdef"), 0u);
  EXPECT_EQ(dst.count(".vorsa-archive-Qw12Er/"), 0u);
  EXPECT_EQ(dst.count(".a.txt.vorsa-Ab12Cd"), 0u) << "a temporary file was copied";
  EXPECT_EQ(dst.count(".notes.vorsa-draft"), 1u);
  EXPECT_EQ(dst.count("plain.vorsa-abcdef"), 1u);
  EXPECT_TRUE(fileExists(outside + "/.o.vorsa-123456")) << "removed through a link";
  for (const std::string& e : entriesOf(versions)) EXPECT_EQ(e.find(".vorsa-"), std::string::npos) << e;
  EXPECT_NE(dayLog().find("Temporäre Datei eines unterbrochenen Laufs entfernt"), std::string::npos);
  // The source is cleaned only where this run writes into it.
  EXPECT_EQ(fileExists(FsSrc + "/.a.txt.vorsa-Ab12Cd"), mode != _Synchronise);
  EXPECT_FALSE(pathExists(FsSrc + "/.old.txt.vorsa-Zz99Yy")) << "copied back";
}

INSTANTIATE_TEST_SUITE_P(DataSafety, TTemporaryItemsTest, ::testing::Values(_ExactCopy, _Synchronise, _Mirroring),
                         modeName);

// ---- Exact move ----------------------------------------------------------------

TEST_F(TDataSafetyTest, ExactMoveIntoExistingFoldersRemovesTheEmptiedSourceFolders) {
  put(FsSrc + "/a/g.txt", "g");
  put(FsSrc + "/a/b/f.txt", "f");
  put(FsDst + "/a/b/");
  profile("M", {{"copymode", "3"}});

  EXPECT_FALSE(run("M").failed()) << dayLog();
  EXPECT_EQ(entriesOf(FsSrc), TEntries{});  // emptied (the emptied source folder itself goes too)
  const TEntries moved = {"a/", "a/b/", "a/b/f.txt", "a/g.txt"};
  EXPECT_EQ(entriesOf(FsDst), moved);

  // The next run finds nothing to move, and so nothing to delete.
  ASSERT_TRUE(ensureDirectory(FsSrc, 0755));
  EXPECT_FALSE(run("M").failed()) << dayLog();
  EXPECT_EQ(entriesOf(FsDst), moved);
}

class TNoSourceFilesTest : public TDataSafetyTest, public ::testing::WithParamInterface<int> {};

TEST_P(TNoSourceFilesTest, SourceWithOnlyEmptyFoldersDeletesNothing) {
  const TCopyModes mode = TCopyModes(GetParam());
  if (isArchiveMode(mode)) fakeSevenZip();
  put(FsSrc + "/empty/");
  put(FsSrc + "/e2/deeper/");
  put(FsDst + "/keep.txt");
  put(FsDst + "/dir/k.txt");
  profile("N", {{"copymode", std::to_string(mode)}});

  const TRunOutcome out = run("N");
  EXPECT_FALSE(out.failed()) << dayLog();
  const TEntries dst = entriesOf(FsDst);
  EXPECT_EQ(dst.count("keep.txt"), 1u);
  EXPECT_EQ(dst.count("dir/k.txt"), 1u);
  TCompareNote note{cnNoSourceFiles, {}, 0, {}};
  EXPECT_NE(dayLog().find(compareNoteText(note, 0)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(DataSafety, TNoSourceFilesTest,
                         ::testing::Values(_ExactCopy, _ExactMove, _ExactCompress, _Mirroring), modeName);

namespace {

std::string gMarkDuringMove;

// The real move, then a cancel: the run ends after its first file. While the
// file moves, the store must already say the move is unfinished, since a kill
// at this point would leave only that mark behind.
TCopyItemResult moveOneThenCancel(const TFileEntry_CopyProcess& a, const TCopyItemOptions& o) {
  gMarkDuringMove = TIniFile(dataFilePath("profiles.dat")).readString("M", kUnfinishedMoveKey);
  TCopyItemResult r = copyActionItem(a, o);
  appState().bCancelPending = true;
  return r;
}

}  // namespace

TEST_F(TDataSafetyTest, InterruptedExactMoveDeletesNothingUntilACleanRun) {
  put(FsSrc + "/1.txt", "one");
  put(FsSrc + "/2.txt", "two");
  profile("M", {{"copymode", "3"}});
  const std::string held = compareNoteText({cnUnfinishedMove, {}, 0, {}}, 0);

  setCopyPrimitivesForTest({&moveOneThenCancel, nullptr});
  gMarkDuringMove.clear();
  EXPECT_EQ(run("M").aResult, rrCancelled);
  setCopyPrimitivesForTest({});
  EXPECT_EQ(gMarkDuringMove, "1");
  EXPECT_TRUE(storedFlag("M", kUnfinishedMoveKey));
  ASSERT_EQ(entriesOf(FsSrc).size(), 1u);  // one file moved, one left

  // The retry moves the rest and deletes nothing: the first file exists only in the destination now.
  put(FsDst + "/stale.txt", "stale");
  clearLog();
  EXPECT_FALSE(run("M").failed()) << dayLog();
  EXPECT_EQ(entriesOf(FsDst), (TEntries{"1.txt", "2.txt", "stale.txt"}));
  EXPECT_NE(dayLog().find(held), std::string::npos);
  EXPECT_FALSE(storedFlag("M", kUnfinishedMoveKey));

  // After a clean run deletion resumes as the mode describes it.
  clearLog();
  put(FsSrc + "/3.txt", "three");
  EXPECT_FALSE(run("M").failed()) << dayLog();
  EXPECT_EQ(entriesOf(FsDst), (TEntries{"3.txt"}));
  EXPECT_EQ(dayLog().find(held), std::string::npos);
}

TEST_F(TDataSafetyTest, ExactMoveWithErrorsHoldsDeletionsForTheNextRun) {
  put(FsSrc + "/1.txt", "one");
  put(FsSrc + "/2.txt", "two");
  put(FsDst + "/2.txt/");  // an old folder where the file should go: that move fails
  const struct timespec old[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (FsDst + "/2.txt").c_str(), old, 0), 0);
  profile("M", {{"copymode", "3"}});

  EXPECT_EQ(run("M").aResult, rrDoneWithErrors) << dayLog();
  EXPECT_TRUE(storedFlag("M", kUnfinishedMoveKey));
  ASSERT_TRUE(fileExists(FsDst + "/1.txt"));

  // The obstacle is gone, but the run after the failed one deletes nothing.
  ASSERT_EQ(::rmdir((FsDst + "/2.txt").c_str()), 0);
  put(FsDst + "/stale.txt", "stale");
  EXPECT_FALSE(run("M").failed()) << dayLog();
  EXPECT_EQ(entriesOf(FsDst), (TEntries{"1.txt", "2.txt", "stale.txt"}));
}

// ---- What cannot be read -------------------------------------------------------

TEST_F(TDataSafetyTest, EntriesThatCannotBeReadProtectTheirCopies) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  put(FsSrc + "/open.txt");
  put(FsSrc + "/locked/f.txt");
  put(FsSrc + "/locked/inner/g.txt");
  put(FsDst + "/locked/f.txt", "only copy");
  put(FsDst + "/locked/inner/g.txt", "only copy");
  put(FsDst + "/gone.txt");
  profile("U", {{"copymode", "1"}});
  ASSERT_EQ(::nftw(FaTemp.path().c_str(), chownEntry, 16, FTW_PHYS), 0);
  // Readable but not searchable: the names can be listed, nothing about them can be read.
  ASSERT_EQ(::chmod((FsSrc + "/locked").c_str(), 0444), 0);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
    const TRunOutcome out = dropped ? run("U") : TRunOutcome{};
    ::_exit(!dropped ? 3 : out.aResult == rrDoneWithErrors ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::chmod((FsSrc + "/locked").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << dayLog();
  const TEntries dst = entriesOf(FsDst);
  EXPECT_EQ(dst.count("locked/f.txt"), 1u) << dayLog();
  EXPECT_EQ(dst.count("locked/inner/g.txt"), 1u);
  EXPECT_EQ(dst.count("gone.txt"), 0u);  // what the source really lacks still goes
  EXPECT_EQ(dst.count("open.txt"), 1u);
  EXPECT_NE(dayLog().find("Eintrag kann nicht gelesen werden"), std::string::npos);
}

// ---- The run log ------------------------------------------------------------------

TEST_F(TDataSafetyTest, RunThatCannotWriteItsLogExitsWithTwoAndSaysWhy) {
  put(FsSrc + "/a.txt");
  profile("L", {});
  ASSERT_TRUE(ensureDirectory(logsDirectory()));
  // A full disk, for exactly the log: every write there fails with ENOSPC.
  ASSERT_EQ(::symlink("/dev/full", joinPath(logsDirectory(), dayLogFileName(QDate::currentDate())).c_str()), 0);

  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(FaTemp.file("config")));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(FaTemp.file("runtime")));
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  p.setProcessEnvironment(env);
  // The data folder of this test is the program's portable-less folder below XDG_CONFIG_HOME.
  ASSERT_TRUE(ensureDirectory(FaTemp.file("config")));
  ASSERT_EQ(::symlink(FsDataDir.c_str(), FaTemp.file("config/Vorsa").c_str()), 0);
  p.start(VORSA_TEST_BINARY_DIR "/bin/vorsa-backup",
          {"-headless", "-runprofile", "L", "-nopreview", "-exit"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 2);
  const std::string err = p.readAllStandardError().toStdString();
  EXPECT_NE(err.find("could not be written"), std::string::npos) << err;
  EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
  EXPECT_TRUE(fileExists(FsDst + "/a.txt"));  // the run itself did its work
}
