/*
 * Runs whole profiles through the real copy worker on temporary trees and compares folders, day
 * log and outcome afterwards. The split of the action list, the thread count and the delete
 * functions are called directly; the other tests build both trees, write a profile and call run.
 * Failures and cancels are injected through replaced copy primitives or through a seam called
 * after each chunk. Above all the tests guard that a failed copy or backup loses neither a source
 * nor an old target, and that deletions stay inside the destination.
 */
#include <gtest/gtest.h>

#include <QDate>

#include <dirent.h>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "copy/threadCopyProcess.h"
#include "platform/uSevenZip.h"
#include "logging/_functions_log.h"
#include "logging/_functions_log_files.h"
#include "platform/_functions_files.h"
#include "platform/uFileMetadata.h"
#include "platform/uTrash.h"
#include "profiles/uGlobalSettings.h"
#include "run/_functions_run_profile.h"
#include "run/uRunObserver.h"
#include "copy/copyRunFixture.h"
#include "support/uTestSupport.h"
#include "text/language.h"

using namespace vorsa;

using namespace vorsa::test;

namespace {

// ---- Slicing and thread count ------------------------------------------------

TEST(TSliceActionList, FollowsTheShareRule) {
  struct TCase {
    size_t iActions;
    int iThreads;
    std::vector<size_t> aCounts;
    size_t iLast;  // index of the slice marked last
  };
  // The share is actions div threads. 10 by 3 gives 3, and the single action left joins the last
  // slice: 3, 3, 4. 11 by 3 leaves 2, which get a slice of their own, so there can be one slice
  // more than threads asked for.
  const TCase cases[] = {
      {10, 3, {3, 3, 4}, 2},      // one more when a single action would be left
      {11, 3, {3, 3, 3, 2}, 3},   // the rest goes to one more thread
      {3, 3, {1, 2}, 1},          // share 1: recomputed as 3 div 2
      {1, 4, {1}, 0},             // one action: one thread
      {8, 4, {2, 2, 2, 2}, 3},
      {100, 1, {100}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.iActions) + " actions, " + std::to_string(c.iThreads) + " threads");
    const std::vector<TActionSlice> s = sliceActionList(c.iActions, c.iThreads);
    ASSERT_EQ(s.size(), c.aCounts.size());
    // Each slice must begin where the one before ended; together with the final sum this shows
    // that no action is skipped or handled twice.
    size_t next = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      EXPECT_EQ(s[i].iFirst, next);
      EXPECT_EQ(s[i].iCount, c.aCounts[i]);
      EXPECT_EQ(s[i].bIsLast, i == c.iLast);
      // A lone slice has the number -1, which tells it apart from the first of several.
      EXPECT_EQ(s[i].iThreadNr, s.size() == 1 ? -1 : int(i));
      next += s[i].iCount;
    }
    EXPECT_EQ(next, c.iActions);
  }
  EXPECT_TRUE(sliceActionList(0, 4).empty());
}

TEST(TCopyThreadCount, NeedsVolumeAndLeavesArchivesSingle) {
  constexpr int64_t MiB = 1048576;
  // The minimum of 250 is in MiB and an equal volume reaches it; one byte less means one thread.
  // Archive modes and a last argument of 1 give one thread even with the minimum at 0.
  EXPECT_EQ(copyThreadCount(true, 4, 250, 250 * MiB, _ExactCopy, 10), 4);
  EXPECT_EQ(copyThreadCount(true, 4, 250, 250 * MiB - 1, _ExactCopy, 10), 1);
  EXPECT_EQ(copyThreadCount(false, 4, 0, MiB, _ExactCopy, 10), 1);
  EXPECT_EQ(copyThreadCount(true, 4, 0, MiB, _Compress, 10), 1);
  EXPECT_EQ(copyThreadCount(true, 4, 0, MiB, _ExactCompress, 10), 1);
  EXPECT_EQ(copyThreadCount(true, 4, 0, MiB, _Mirroring, 1), 1);
}

// ---- The eight modes end to end ------------------------------------------------

TEST_F(TCopyWorkerTest, EachModeLeavesTheExpectedTrees) {
  const TTree source = {{"a.txt", "A"}, {"sub/b.txt", "B"}, {"sub/deep/c.txt", "C"}};
  const TTree dest = {{"old.txt", "O"}, {"oldsub/x.txt", "X"}};
  TTree both = source;
  both.insert(dest.begin(), dest.end());
  auto withFolders = [](TTree t) {
    TTree r = t;
    // Adds the parent folders of each file as readTree lists them: sub/deep/c.txt yields sub/ and
    // sub/deep/. The loop runs over t and writes to r, so new keys are not visited.
    for (const auto& [k, v] : t)
      for (size_t p = k.find('/'); p != std::string::npos; p = k.find('/', p + 1)) r[k.substr(0, p + 1)] = "";
    return r;
  };
  // aSrc matters only where bSourceKept is set; otherwise the source folder itself must be gone.
  struct TCase {
    int iMode;
    TTree aDst;
    bool bSourceKept;
    TTree aSrc;
    const char* sVerb;
  };
  // The exact modes and mirroring leave the destination equal to the source, while the plain ones
  // keep old.txt and oldsub. Synchronising also copies these back, so both sides end with the
  // union.
  const TCase cases[] = {
      {_SimpleCopy, both, true, source, "Datei kopiert: "},
      {_ExactCopy, source, true, source, "Datei kopiert: "},
      {_Move, both, false, {}, "Datei verschoben: "},
      {_ExactMove, source, false, {}, "Datei verschoben: "},
      {_Synchronise, both, true, both, "Datei kopiert: "},
      {_Mirroring, source, true, source, "Datei kopiert: "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.iMode));
    test::TTempDir fresh;
    FsSrc = fresh.path() + "/src";
    FsDst = fresh.path() + "/dst";
    makeTree(FsSrc, source);
    makeTree(FsDst, dest);
    clearLog();
    const std::string name = "Mode" + std::to_string(c.iMode);
    profile(name, {{"copymode", std::to_string(c.iMode)}});
    const TRunOutcome out = run(name);
    EXPECT_EQ(out.aResult, rrDone);
    EXPECT_EQ(out.iErrors, 0);
    EXPECT_EQ(readTree(FsDst), withFolders(c.aDst));
    if (c.bSourceKept) {
      EXPECT_EQ(readTree(FsSrc), withFolders(c.aSrc));
    } else {
      EXPECT_FALSE(pathExists(FsSrc)) << "an emptied source folder is removed";
    }
    const std::string log = dayLog();
    EXPECT_NE(log.find("Thread 1 gestartet, verarbeiten von "), std::string::npos) << log;
    EXPECT_NE(log.find("Thread 1 beendet"), std::string::npos);
    EXPECT_NE(log.find(std::string(c.sVerb) + logHtml(FsSrc + "/a.txt") + "  =>  " + logHtml(FsDst + "/a.txt")),
              std::string::npos);
    // Each of these modes must put its own old.txt into the trash. The trash is removed after the
    // check, as a leftover would satisfy the check of the next mode.
    if (c.iMode == _ExactCopy || c.iMode == _ExactMove || c.iMode == _Mirroring) {
      EXPECT_NE(log.find("Datei gelöscht: " + logHtml(FsDst + "/old.txt")), std::string::npos);
      EXPECT_TRUE(fileExists(homeTrashFolder() + "/files/old.txt")) << "deletions go to the trash by default";
      ::system(("rm -rf '" + homeTrashFolder() + "'").c_str());
    }
  }
}

TEST_F(TCopyWorkerTest, ArchiveModesHandOnlyCopiesToTheArchiveWriter) {
  // The script prints a blank line and a version line and packs nothing; the archive builder is
  // replaced below as well.
  FaTemp.write("fake7z", "#!/bin/sh\necho\necho '7-Zip [64] 26.02 : Copyright'\n");
  ::chmod(FaTemp.file("fake7z").c_str(), 0755);
  setSevenZipProgramForTest(FaTemp.file("fake7z"));
  for (int mode : {int(_Compress), int(_ExactCompress)}) {
    SCOPED_TRACE(mode);
    makeTree(FsSrc, {{"a.txt", "A"}, {"sub/b.txt", "B"}});
    makeTree(FsDst, {{"stale.txt", "S"}});
    // Static because the lambda below captures nothing and still has to fill it. It is cleared in
    // each round so that no files of the round before remain.
    static std::vector<TFileEntry_CopyProcess> handed;
    handed.clear();
    // Reports success for the files it got without writing an archive, so the test sees just what
    // the worker handed over.
    setArchiveBuilderForTest([](const TArchiveJob& job) {
      handed = job.aFiles;
      TArchiveResult r;
      r.bOk = true;
      r.iArchived = int(job.aFiles.size());
      r.sArchivePath = job.sDestinationDir + "x.zip";
      return r;
    });
    profile("Zip" + std::to_string(mode), {{"copymode", std::to_string(mode)}});
    const TRunOutcome out = run("Zip" + std::to_string(mode));
    EXPECT_EQ(out.iErrors, 0);
    ASSERT_FALSE(handed.empty());
    for (const TFileEntry_CopyProcess& a : handed) EXPECT_EQ(a.FaFileAction, paCopy) << a.FsSourceDirItem;
    EXPECT_EQ(fileExists(FsDst + "/stale.txt"), mode == _Compress) << "only the exact mode deletes";
  }
}

// ---- Data safety ----------------------------------------------------------------

TEST_F(TCopyWorkerTest, FailedCopyKeepsSourceAndOldTargetAndLeavesNoPartialFile) {
  const std::string big(256 * 1024, 'n');
  struct TCase {
    int iMode;
    bool bOldTarget;
  };
  for (const TCase c : {TCase{_Move, false}, TCase{_ExactMove, true}, TCase{_SimpleCopy, true}, TCase{_ExactCopy, true}}) {
    SCOPED_TRACE("mode " + std::to_string(c.iMode));
    test::TTempDir fresh;
    FsSrc = fresh.path() + "/src";
    FsDst = fresh.path() + "/dst";
    makeTree(FsSrc, {{"big.bin", big}, {"ok.txt", "fine"}});
    makeTree(FsDst, c.bOldTarget ? TTree{{"big.bin", "old"}} : TTree{});
    // makeTree wrote the target after the source, so its times are set back. The values are
    // nanoseconds: one second after the start of 1970.
    if (c.bOldTarget) setFileTimes(FsDst + "/big.bin", 1000000000, 1000000000);  // older than the source
    const bool move = c.iMode == _Move || c.iMode == _ExactMove;
    if (move) {
      // A move on one file system is a rename: the failure comes from the primitive itself.
      setCopyPrimitivesForTest({[](const TFileEntry_CopyProcess& a, const TCopyItemOptions& o) {
                                  if (endsWith(a.FsSourceDirItem, "big.bin")) {
                                    TCopyItemResult r;
                                    r.iErrno = ENOSPC;
                                    return r;
                                  }
                                  return copyActionItem(a, o);
                                },
                                nullptr});
    } else {
      // With cloning refused the data goes through in 16 KiB chunks, and the disk seems full once
      // 64 KiB, a quarter of big.bin, are written.
      TCopyTestSeams seams;
      seams.iReflinkErrno = EOPNOTSUPP;
      seams.iChunkSize = 16 * 1024;
      seams.afterChunk = [](const std::string& target, int64_t written) {
        return target.find("big.bin") != std::string::npos && written >= 64 * 1024 ? ENOSPC : 0;
      };
      setCopyTestSeams(seams);
    }
    clearLog();
    profile("Fail" + std::to_string(c.iMode), {{"copymode", std::to_string(c.iMode)}});
    const TRunOutcome out = run("Fail" + std::to_string(c.iMode));
    clearCopyTestSeams();
    setCopyPrimitivesForTest({});
    EXPECT_EQ(out.iErrors, 1);
    EXPECT_EQ(out.aResult, rrDoneWithErrors);
    // Compared with == inside EXPECT_TRUE, since EXPECT_EQ would print 256 KiB of content on a
    // failure.
    EXPECT_TRUE(readWholeFile(FsSrc + "/big.bin").value_or("") == big) << "the source stays";
    // ok.txt must arrive although big.bin failed: one bad item does not end the run.
    TTree expected = {{"ok.txt", "fine"}};
    if (c.bOldTarget) expected["big.bin"] = "old";
    const TTree found = readTree(FsDst);
    EXPECT_TRUE(found == expected) << "old target byte-identical, no temporary file left; entries: " << found.size();
    EXPECT_NE(dayLog().find(std::string(move ? "Datei konnte nicht verschoben werden: " : "Datei konnte nicht kopiert werden: ") +
                            logHtml(FsSrc + "/big.bin")),
              std::string::npos);
  }
}

TEST_F(TCopyWorkerTest, CancelStopsEveryThreadOnceAndLeavesNoPartialFile) {
  for (bool multi : {false, true}) {
    SCOPED_TRACE(multi ? "four threads" : "one thread");
    // 40 files of 64 KiB are just 2.5 MiB, so the run gets its four threads through the minimum
    // volume of 0 that fourThreads sets.
    if (multi) fourThreads();
    else settings({});
    test::TTempDir fresh;
    FsSrc = fresh.path() + "/src";
    FsDst = fresh.path() + "/dst";
    TTree source;
    for (int i = 0; i < 40; ++i) source["f" + std::to_string(100 + i) + ".bin"] = std::string(64 * 1024, char('a' + i % 26));
    makeTree(FsSrc, source);
    ensureDirectory(FsDst, 0755);
    TCopyTestSeams seams;
    seams.iReflinkErrno = EOPNOTSUPP;
    seams.iChunkSize = 8 * 1024;
    seams.afterChunk = [](const std::string& target, int64_t) {
      // Cancels from inside the copy of f110.bin, after the first 8 KiB of its 64 KiB. The file is
      // begun but must never show in the destination.
      if (target.find("f110.bin") != std::string::npos) TRunProfileFunctions::cancelRun(false);
      return 0;
    };
    setCopyTestSeams(seams);
    clearLog();
    profile(multi ? "CancelMulti" : "CancelOne", {{"copymode", "1"}});
    const TRunOutcome out = run(multi ? "CancelMulti" : "CancelOne");
    clearCopyTestSeams();
    EXPECT_EQ(out.aResult, rrCancelled);
    EXPECT_EQ(out.iErrors, 1) << "a cancelled run is counted once";
    const std::string log = dayLog();
    // However many threads meet the cancel, the line for the run as a whole appears once; the line
    // with "unterbrochen" may appear several times.
    EXPECT_EQ(countOf(log, "Vorgang abgebrochen"), 1) << log;
    EXPECT_GE(countOf(log, "unterbrochen"), 1);
    const TTree copied = readTree(FsDst);
    EXPECT_LT(copied.size(), source.size());
    EXPECT_EQ(copied.count("f110.bin"), 0u);
    // What did arrive must be whole, and a name unknown to the source would be a leftover
    // temporary file.
    for (const auto& [name, content] : copied) {
      ASSERT_EQ(source.count(name), 1u) << "stray file " << name;
      EXPECT_EQ(content, source.at(name)) << name;
    }
  }
}

TEST(TDeleteInside, NeverReachesOutsideItsRoot) {
  test::TTempDir t;
  const std::string root = t.path() + "/dst", outside = t.path() + "/outside";
  ensureDirectory(root + "/sub", 0755);
  ensureDirectory(outside + "/deep", 0755);
  // This path begins with the same text as root, so a check by plain prefix without the slash
  // would let dst2/x.txt through.
  ensureDirectory(t.path() + "/dst2", 0755);
  t.write("outside/f.txt", "keep");
  t.write("outside/deep/g.txt", "keep");
  t.write("dst2/x.txt", "keep");
  // Both links lead out of the root: a path such as root/link/f.txt lies inside by its text but
  // outside by where it ends up.
  ASSERT_EQ(::symlink(outside.c_str(), (root + "/link").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (root + "/sub/dirlink").c_str()), 0);

  struct TCase {
    const char* sLabel;
    std::string sPath;
    bool bFolder;
  };
  const TCase refused[] = {
      {"outside the root", outside + "/f.txt", false},
      {"through a link", root + "/link/f.txt", false},
      {"through a link, folder", root + "/link/deep", true},
      {"dot-dot", root + "/../outside/f.txt", false},
      {"the root itself", root, true},
      {"a sibling sharing the prefix", t.path() + "/dst2/x.txt", false},
      {"a link is no folder", root + "/link", true},
  };
  // Both ways of deleting must refuse, because a move to the trash takes the file from its place
  // just as well.
  for (TDeleteWay way : {dwPermanently, dwToTrash}) {
    for (const TCase& c : refused) {
      SCOPED_TRACE(c.sLabel);
      const TFileResult r = c.bFolder ? deleteFolderInside(c.sPath, root, way) : deleteFileInside(c.sPath, root, way);
      EXPECT_FALSE(r.bOk);
    }
  }
  // A link is deleted as a link.
  EXPECT_TRUE(deleteFileInside(root + "/sub/dirlink", root, dwPermanently).bOk);
  EXPECT_TRUE(deleteFileInside(root + "/link", root, dwToTrash).bOk);
  EXPECT_EQ(t.read("outside/f.txt"), "keep");
  EXPECT_EQ(t.read("outside/deep/g.txt"), "keep");
  EXPECT_EQ(t.read("dst2/x.txt"), "keep");
  EXPECT_TRUE(deleteFolderInside(root + "/sub", root, dwPermanently).bOk);
  EXPECT_FALSE(pathExists(root + "/sub"));
}

TEST_F(TCopyWorkerTest, ExactCopyDeletesALinkAsALinkOnly) {
  makeTree(FsSrc, {{"a.txt", "A"}});
  const std::string outside = FaTemp.path() + "/outside";
  makeTree(outside, {{"precious.txt", "P"}});
  ASSERT_EQ(::symlink(outside.c_str(), (FsDst + "/link").c_str()), 0);
  // Once deleted for good and once to the trash. The link is set again at the end of the round for
  // the second pass.
  for (bool bin : {false, true}) {
    settings({{"movefilestobin", bin ? "1" : "0"}});
    profile("Link", {{"copymode", "1"}});
    const TRunOutcome out = run("Link");
    EXPECT_EQ(out.iErrors, 0);
    EXPECT_FALSE(pathExists(FsDst + "/link"));
    EXPECT_EQ(FaTemp.read("outside/precious.txt"), "P");
    ::symlink(outside.c_str(), (FsDst + "/link").c_str());
  }
}

TEST_F(TCopyWorkerTest, FolderWithItemsOutsideThePlanGoesWholeIntoTheTrash) {
  // *.dat is left out of the plan: the folder still holds keep.dat when its turn comes.
  makeTree(FsSrc, {{"a.txt", "A"}});
  makeTree(FsDst, {{"gone/old.txt", "O"}, {"gone/keep.dat", "K"}});
  // Deletion for good is chosen here, yet a folder that is not empty when its turn comes goes to
  // the trash with keep.dat in it.
  settings({{"movefilestobin", "0"}});
  profile("Filtered", {{"copymode", "1"}, {"datatypeall", "0"}});
  FaTemp.write("data/Filtered.efl.dat", "*.dat\r\n");
  const TRunOutcome out = run("Filtered");
  EXPECT_EQ(out.iErrors, 0);
  EXPECT_FALSE(pathExists(FsDst + "/gone"));
  EXPECT_EQ(readWholeFile(homeTrashFolder() + "/files/gone/keep.dat").value_or(""), "K")
      << "never removed for good with content the plan did not cover";
}

// ---- Versions with several threads ----------------------------------------------

TEST_F(TCopyWorkerTest, FourThreadsKeepEveryDeletedItemInTheVersionFolder) {
  settings({{"usemultithreading", "1"}, {"mtmaxthreadnr", "4"}, {"mtmincopyvolume", "0"}, {"movefilestobin", "0"}});
  const std::string versions = FaTemp.path() + "/versions";
  profile("Versions", {{"copymode", "1"}, {"backups", "3"}, {"backupdir", versions}});
  makeTree(FsSrc, {{"keep.txt", "K"}});
  // With 3 backups the numbers fill up in rounds 1 to 3. From round 4 on the oldest version is
  // dropped, so the newest is number 3 and a folder 4 never appears.
  for (int round = 1; round <= 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TTree doomed;
    // 4 folders with 50 files each give 200 files to delete. The round number in the content shows
    // whether a version folder holds the files of this round or older ones.
    for (int f = 0; f < 4; ++f)
      for (int i = 0; i < 50; ++i)
        doomed["d" + std::to_string(f) + "/n" + std::to_string(i) + ".txt"] = std::to_string(round) + ":" + std::to_string(i);
    makeTree(FsDst, doomed);
    clearLog();
    const TRunOutcome out = run("Versions");
    ASSERT_EQ(out.iErrors, 0);
    if (round == 1) {
      const std::string log = dayLog();
      EXPECT_NE(log.find("Nutze Multithreading"), std::string::npos);
      EXPECT_NE(log.find("Thread 4 gestartet"), std::string::npos) << log;
    }
    EXPECT_EQ(readTree(FsDst), (TTree{{"keep.txt", "K"}}));
    const std::string version = versions + "/" + std::to_string(std::min(round, 3)) + ". Backup";
    // Not const, because kept[rel] adds an empty entry for an absent file, which then differs from
    // the expected content.
    TTree kept = readTree(version);
    for (const auto& [rel, content] : doomed) EXPECT_EQ(kept[rel], content) << rel;
    ASSERT_FALSE(pathExists(versions + "/4. Backup"));
  }
}

TEST_F(TCopyWorkerTest, FailedBackupKeepsTheItem) {
  makeTree(FsSrc, {{"a.txt", "A"}});
  makeTree(FsDst, {{"old.txt", "O"}, {"old2.txt", "P"}});
  // Just the second primitive, the copy into the version folder, is replaced. It fails for old.txt
  // alone and hands old2.txt to the real copy.
  setCopyPrimitivesForTest({nullptr, [](const std::string& from, const std::string& to, const TCopyItemOptions& o) {
                              if (endsWith(from, "/old.txt")) {
                                TCopyItemResult r;
                                r.iErrno = EIO;
                                return r;
                              }
                              return copyFileChecked(from, to, o);
                            }});
  const std::string versions = FaTemp.path() + "/versions";
  profile("BackupFails", {{"copymode", "1"}, {"backups", "2"}, {"backupdir", versions}});
  const TRunOutcome out = run("BackupFails");
  EXPECT_EQ(out.iErrors, 1);
  EXPECT_EQ(FaTemp.read("dst/old.txt"), "O") << "no backup, no deletion";
  // The failure stays with its own item: old2.txt was backed up and may go.
  EXPECT_FALSE(pathExists(FsDst + "/old2.txt"));
  EXPECT_EQ(FaTemp.read("versions/1. Backup/old2.txt"), "P");
  EXPECT_NE(dayLog().find("Datei konnte nicht in Backupverzeichnis kopiert werden: " + logHtml(FsDst + "/old.txt")),
            std::string::npos);
}

}  // namespace
