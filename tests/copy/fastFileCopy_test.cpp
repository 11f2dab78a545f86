/*
 * Checks how a single file, link or folder is copied or moved, with injected errors and on real
 * file systems. The tests call copyFileChecked or copyActionItem and then look at the result, the
 * target, leftover temporary files and the global counters. Seams steer the choice between
 * cloning, copy_file_range and the block loop and run a function after each chunk, which is how
 * cancels, full disks and a changing source arrive in mid-copy. The central rule is that a target
 * shows either its old content or the complete new one, and that a moved source goes only after
 * success.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "common/_global_vars.h"
#include "copy/uFastFileCopy.h"
#include "platform/_functions_files.h"
#include "platform/uFd.h"
#include "platform/uFileMetadata.h"
#include "platform/uTrash.h"
#include "support/uTestSupport.h"
#include "text/language.h"

namespace vorsa::test {
namespace {

// Content that differs at every offset, so a misplaced block shows.
std::string pattern(size_t n, char seed = 'a') {
  std::string s(n, '\0');
  // The term i / 251 shifts the letters slowly, so blocks at round offsets differ: offset 0 gives
  // a, while offset 4096 gives (28672 + 16) % 26 = 10, a k.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + (i * 7 + i / 251) % 26);
  return s;
}

void writeBytes(const std::string& sPath, const std::string& sContent) {
  std::ofstream f(sPath, std::ios::binary | std::ios::trunc);
  f << sContent;
}

// A file that cannot be opened reads as an empty string, so a test for absence has to ask
// pathExists instead.
std::string readBytes(const std::string& sPath) {
  std::ifstream f(sPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The order is whatever readdir gives, and a folder that cannot be opened yields an empty list.
// Compare whole lists only where at most one entry is expected.
std::vector<std::string> entriesOf(const std::string& sDir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(sDir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

// Looks at the direct entries of one folder for the mark in the temporary names. A file that was
// opened without a name has no entry and is not seen here.
bool hasTemporaryFile(const std::string& sDir) {
  for (const std::string& n : entriesOf(sDir))
    if (n.find(".vorsa-") != std::string::npos) return true;
  return false;
}

struct stat lstatOf(const std::string& sPath) {
  struct stat st{};
  EXPECT_EQ(::lstat(sPath.c_str(), &st), 0) << sPath;
  return st;
}

// Gives each test an empty source and destination folder. Flags, counters and seams are global, so
// they are reset both before and after the test; a cancel left set would make the next copy give
// up before it starts.
class TFastCopyTest : public TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(0);
    FsSrc = FaTemp.path() + "/src";
    FsDst = FaTemp.path() + "/dst";
    ensureDirectory(FsSrc, 0755);
    ensureDirectory(FsDst, 0755);
    resetState();
  }
  void TearDown() override {
    clearCopyTestSeams();
    resetState();
    TDataDirTest::TearDown();
  }
  static void resetState() {
    TAppState& s = appState();
    s.bCancelPending = false;
    s.bPaused = false;
    s.bTerminating = false;
    s.bRunInProgress = false;
    s.runCounters.resetRun();
    s.statistics.clear();
    s.slRunLog.clear();
  }
  // Sets all seams at once, replacing those set before. An errno makes the call in question fail
  // with it, and 0 leaves the real call. afterChunk gets the target path and the bytes written so
  // far; it returns 0 to go on or an errno that ends the copy.
  static void useSeams(int iReflinkErrno, int iCopyRangeErrno, int iChunk = 4096,
                       std::function<int(const std::string&, int64_t)> afterChunk = {}) {
    TCopyTestSeams seams;
    seams.iReflinkErrno = iReflinkErrno;
    seams.iCopyRangeErrno = iCopyRangeErrno;
    seams.iChunkSize = iChunk;
    seams.afterChunk = std::move(afterChunk);
    setCopyTestSeams(seams);
  }
  std::string src(const std::string& n) const { return FsSrc + "/" + n; }
  std::string dst(const std::string& n) const { return FsDst + "/" + n; }
  // Bytes counted for the progress of the run, which must match completed copies and not attempts.
  static int64_t bytesDone() { return appState().runCounters.iBytesProcessed.load(); }
  static bool runLogHas(const std::string& sPart) { return appState().slRunLog.text().find(sPart) != std::string::npos; }

  std::string FsSrc, FsDst;
};

// ---- the three data paths ------------------------------------------------------

struct TMethodCase {
  const char* sName;
  int iReflinkErrno;    // 0: the real FICLONE
  int iCopyRangeErrno;  // 0: the real copy_file_range
  bool bOk;
  TCopyMethod aExpected;  // cmNone: reflink or copy_file_range, whichever the file system offers
};

// Joins the fixture with the table of cases, so each row below runs as a test of its own with
// fresh folders and counters.
class TCopyMethodTest : public TFastCopyTest, public ::testing::WithParamInterface<TMethodCase> {};

TEST_P(TCopyMethodTest, CopiesEverySizeOrFailsOnlyOnRealErrors) {
  const TMethodCase& c = GetParam();
  useSeams(c.iReflinkErrno, c.iCopyRangeErrno);
  int64_t iExpectedBytes = 0;
  // Sizes around the edges of the 4096-byte chunks: nothing, one byte, one byte short of 6 chunks,
  // exactly 6 chunks, and 256 chunks plus 3 bytes.
  for (size_t n : {size_t(0), size_t(1), size_t(24575), size_t(24576), size_t(1 << 20) + 3}) {
    const std::string name = "f" + std::to_string(n);
    const std::string content = pattern(n);
    writeBytes(src(name), content);
    // The folder sub does not exist before the first copy, so the copy has to make it.
    const TCopyItemResult r = copyFileChecked(src(name), dst("sub/" + name), {});
    EXPECT_EQ(r.bOk, c.bOk) << n << ": " << r.sError;
    if (c.bOk) {
      iExpectedBytes += int64_t(n);
      EXPECT_EQ(readBytes(dst("sub/" + name)), content) << n;
      EXPECT_EQ(r.iBytesCopied, int64_t(n));
      // The native row accepts either kernel method, since it depends on the file system. An empty
      // file has no data to move, so the method it reports is compared just for the block loop.
      if (c.aExpected == cmNone) {
        EXPECT_TRUE(r.aMethod == cmReflink || r.aMethod == cmCopyRange) << n << " " << r.aMethod;
      } else if (n > 0 || c.aExpected == cmBlockCopy) {
        EXPECT_EQ(r.aMethod, c.aExpected) << n;
      }
    } else {
      // The failing rows inject EIO, and they must fail for the empty file as well.
      EXPECT_EQ(r.iErrno, EIO);
      EXPECT_FALSE(pathExists(dst("sub/" + name)));
    }
    EXPECT_FALSE(hasTemporaryFile(FsDst + "/sub")) << n;
  }
  // Each byte of a completed copy counted once, none of a failed one.
  EXPECT_EQ(bytesDone(), iExpectedBytes);
}

// Errors that mean "not possible here", such as EXDEV, ENOSYS or EOPNOTSUPP, lead to the next
// method, and so does a busy clone with ETXTBSY. EIO is a real failure: going on with another
// method would hide it, so the copy must end.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, TCopyMethodTest,
    ::testing::Values(TMethodCase{"Native", 0, 0, true, cmNone},
                      TMethodCase{"NoReflink", EOPNOTSUPP, 0, true, cmCopyRange},
                      TMethodCase{"CloneBusy", ETXTBSY, 0, true, cmCopyRange},
                      TMethodCase{"CrossDevice", EXDEV, EXDEV, true, cmBlockCopy},
                      TMethodCase{"NoSyscalls", ENOSYS, ENOSYS, true, cmBlockCopy},
                      TMethodCase{"Unsupported", EINVAL, EOPNOTSUPP, true, cmBlockCopy},
                      TMethodCase{"CloneIoError", EIO, 0, false, cmNone},
                      TMethodCase{"CopyRangeIoError", EOPNOTSUPP, EIO, false, cmNone}),
    [](const ::testing::TestParamInfo<TMethodCase>& i) { return test::caseName(i.param.sName); });

// ---- interrupted copies leave the old target as it was -----------------------

struct TPathCase {
  const char* sName;
  int iCopyRangeErrno;  // EXDEV forces the block loop
};
const TPathCase kPaths[] = {{"CopyRange", 0}, {"BlockCopy", EXDEV}};

// Runs each disturbance once through copy_file_range and once through the block loop, since both
// have to notice it by themselves.
class TInterruptTest : public TFastCopyTest, public ::testing::WithParamInterface<TPathCase> {
protected:
  // A 64 KiB source over an existing 3-byte target, and one without a
  // target; each copy is disturbed once 16 KiB are written. disturb gets the
  // source's path.
  void expectOldTargetKept(std::function<int(const std::string&)> disturb, int iExpectedErrno,
                           bool bSourceUnchanged = true) {
    writeBytes(src("big"), pattern(65536));
    writeBytes(dst("big"), "old");
    writeBytes(src("none"), pattern(65536, 'A'));
    // Copied into a local so that the lambda kept in the global seams does not hold on to the
    // fixture object.
    const std::string sSrc = FsSrc;
    useSeams(EOPNOTSUPP, GetParam().iCopyRangeErrno, 4096,
             [disturb, sSrc](const std::string& sTarget, int64_t iWritten) {
               // The target has the same file name as its source, so the path of the source can be
               // built from it. The disturbance begins with the fourth chunk of 4096 bytes and
               // repeats with each later one.
               return iWritten >= 16384 ? disturb(sSrc + "/" + fileNameOf(sTarget)) : 0;
             });
    TCopyItemResult r = copyFileChecked(src("big"), dst("big"), {});
    EXPECT_FALSE(r.bOk);
    EXPECT_EQ(r.iErrno, iExpectedErrno) << r.sError;
    EXPECT_EQ(readBytes(dst("big")), "old");

    // The cancel test leaves this flag set. Without the reset the second copy would be refused
    // before its start and would no longer test the middle of a copy.
    appState().bCancelPending = false;
    r = copyFileChecked(src("none"), dst("none"), {});
    EXPECT_FALSE(r.bOk);
    EXPECT_FALSE(pathExists(dst("none")));
    EXPECT_FALSE(hasTemporaryFile(FsDst));
    // Both copies had written at least 16 KiB when they failed; these bytes must be taken out of
    // the count again.
    EXPECT_EQ(bytesDone(), 0);
    if (bSourceUnchanged) {  // a failed copy never touches its source
      EXPECT_EQ(readBytes(src("big")), pattern(65536));
    }
  }
};

TEST_P(TInterruptTest, FailureMidCopy) {
  expectOldTargetKept([](const std::string&) { return EIO; }, EIO);
}

TEST_P(TInterruptTest, DiskFullMidCopy) {
  expectOldTargetKept([](const std::string&) { return ENOSPC; }, ENOSPC);
}

TEST_P(TInterruptTest, CancelMidCopy) {
  // The function reports no error itself: it sets the flag and returns 0, and the copy has to find
  // the flag on its own and end with ECANCELED.
  expectOldTargetKept(
      [](const std::string&) {
        appState().bCancelPending = true;
        return 0;
      },
      ECANCELED);
}

TEST_P(TInterruptTest, SourceShrinksMidCopy) {
  // The source is cut to half while it is copied: the copy ends with an
  // error instead of waiting for bytes that never come.
  const auto start = std::chrono::steady_clock::now();
  // At 16384 bytes written a cut to 20000 leaves 3616 more to read, then the file ends long before
  // the 65536 bytes seen at the start. Repeating the cut after a later chunk changes nothing.
  expectOldTargetKept(
      [](const std::string& sSource) {
        EXPECT_EQ(::truncate(sSource.c_str(), 20000), 0);
        return 0;
      },
      EIO, false);
  // A copy that kept asking for the lost bytes would run on; the generous limit turns that into a
  // failure without depending on the speed of the machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_P(TInterruptTest, SourceDeletedMidCopy) {
  const std::string sSource = src("big");
  writeBytes(src("big"), pattern(65536));
  writeBytes(dst("big"), "old");
  useSeams(EOPNOTSUPP, GetParam().iCopyRangeErrno, 4096, [sSource](const std::string&, int64_t iWritten) {
    // An open file stays readable after its name is gone, so reading alone would succeed. ENOENT
    // is expected because the copy has to notice that the source no longer exists under its name.
    if (iWritten == 8192) ::unlink(sSource.c_str());
    return 0;
  });
  const TCopyItemResult r = copyFileChecked(src("big"), dst("big"), {});
  EXPECT_FALSE(r.bOk);
  EXPECT_EQ(r.iErrno, ENOENT);
  EXPECT_EQ(readBytes(dst("big")), "old");
  EXPECT_FALSE(hasTemporaryFile(FsDst));
}

INSTANTIATE_TEST_SUITE_P(Paths, TInterruptTest, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<TPathCase>& i) { return test::caseName(i.param.sName); });

TEST_F(TFastCopyTest, CancelOrEndBeforeStartDoesNothing) {
  writeBytes(src("a"), "new");
  writeBytes(dst("a"), "old");
  for (bool bTerminating : {false, true}) {
    // Clears the flag of the round before, so that each round tests one of the two flags alone.
    resetState();
    (bTerminating ? appState().bTerminating : appState().bCancelPending) = true;
    TCopyItemOptions o;
    // A move is the harder case: besides the old target, the source has to survive too.
    o.bMove = true;
    const TCopyItemResult r = copyFileChecked(src("a"), dst("a"), o);
    EXPECT_FALSE(r.bOk);
    EXPECT_TRUE(r.bCancelled);
    EXPECT_EQ(readBytes(dst("a")), "old");
    EXPECT_EQ(readBytes(src("a")), "new");
  }
}

TEST_F(TFastCopyTest, PauseHoldsTheCopyUntilResumed) {
  writeBytes(src("a"), pattern(32768));
  std::atomic<bool> bPausedOnce{false};
  // exchange lets just the first of the 8 chunks set the pause. Without it each later chunk would
  // pause again, with nobody left to resume.
  useSeams(EOPNOTSUPP, EXDEV, 4096, [&](const std::string&, int64_t) {
    if (!bPausedOnce.exchange(true)) appState().bPaused = true;
    return 0;
  });
  std::thread resume([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    appState().bPaused = false;
  });
  const auto start = std::chrono::steady_clock::now();
  const TCopyItemResult r = copyFileChecked(src("a"), dst("a"), {});
  resume.join();
  EXPECT_TRUE(r.bOk) << r.sError;
  // The pause lasts until the other thread wakes after 150 ms; the limit of 120 leaves room for
  // the time the copy needs to reach its first chunk.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
  EXPECT_EQ(readBytes(dst("a")), pattern(32768));

  // A cancel while paused ends the wait and the copy.
  bPausedOnce = false;
  // Nothing clears bPaused this time, so the copy can return only if its waiting loop also looks
  // at the cancel flag.
  std::thread cancel([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    appState().bCancelPending = true;
  });
  const TCopyItemResult r2 = copyFileChecked(src("a"), dst("b"), {});
  cancel.join();
  EXPECT_TRUE(r2.bCancelled);
  EXPECT_FALSE(pathExists(dst("b")));
}

// ---- moves ---------------------------------------------------------------------

TEST_F(TFastCopyTest, MoveRenamesAndReplacesATargetFile) {
  writeBytes(src("a"), "new content");
  writeBytes(dst("a"), "older");
  TFileEntry_CopyProcess action;
  action.FsSourceDirItem = src("a");
  action.FsDestDirItem = dst("a");
  TCopyItemOptions o;
  // copyActionItem takes the move from aKind, while the tests that call copyFileChecked directly
  // set bMove.
  o.aKind = paMove;
  const TCopyItemResult r = copyActionItem(action, o);
  ASSERT_TRUE(r.bOk) << r.sError;
  EXPECT_EQ(r.aMethod, cmRename);
  EXPECT_TRUE(r.bSourceDeleted);
  EXPECT_FALSE(pathExists(src("a")));
  EXPECT_EQ(readBytes(dst("a")), "new content");
  EXPECT_TRUE(r.bReplacedTarget);
  // The replaced target counts as one deletion with its own size: the 5 bytes of "older", not the
  // 11 of the new content.
  EXPECT_EQ(appState().statistics.get(scDeleted), 1);
  EXPECT_EQ(appState().statistics.get(scDeletedSize), 5);
}

TEST_F(TFastCopyTest, MoveNeverDeletesAnExistingFolderOrTheSource) {
  writeBytes(src("a"), "file");
  ensureDirectory(dst("a"), 0755);
  writeBytes(dst("a/keep"), "precious");
  // Both a move and a copy must refuse to put a file in place of a folder. They report EISDIR and
  // leave the folder with its content and the source alone.
  for (bool bMove : {true, false}) {
    TCopyItemOptions o;
    o.bMove = bMove;
    const TCopyItemResult r = copyFileChecked(src("a"), dst("a"), o);
    EXPECT_FALSE(r.bOk);
    EXPECT_EQ(r.iErrno, EISDIR);
    EXPECT_NE(r.sError.find("Verzeichnis"), std::string::npos) << r.sError;
    EXPECT_EQ(readBytes(dst("a/keep")), "precious");
    EXPECT_EQ(readBytes(src("a")), "file");
  }
}

// A second file system: a 1 MiB tmpfs (root only). Moves across it take the
// copy path; filling it gives a real ENOSPC.
class TSmallDiskTest : public TFastCopyTest {
protected:
  void SetUp() override {
    TFastCopyTest::SetUp();
    FsDisk = FaTemp.path() + "/disk";
    ensureDirectory(FsDisk, 0755);
    // The mount is tried only as root because || stops at the first true side. A skip here leaves
    // out the test body but not TearDown, which is why FbMounted is set last.
    if (::geteuid() != 0 || ::mount("tmpfs", FsDisk.c_str(), "tmpfs", 0, "size=1m") != 0)
      GTEST_SKIP() << "needs root to mount a 1 MiB tmpfs (" << std::strerror(errno) << ")";
    FbMounted = true;
  }
  void TearDown() override {
    // Has to come before the base class clears the temporary folder, as a mount point cannot be
    // removed while something is mounted on it. MNT_DETACH works even if a file there is still
    // open.
    if (FbMounted) ::umount2(FsDisk.c_str(), MNT_DETACH);
    TFastCopyTest::TearDown();
  }
  std::string FsDisk;
  bool FbMounted = false;
};

TEST_F(TSmallDiskTest, DiskFullKeepsTheOldCopyAndTheNextItemStillCopies) {
  writeBytes(FsDisk + "/big", "old copy");
  // 2 MiB for a disk of 1 MiB: the copy must run out of space whichever method writes it.
  writeBytes(src("big"), pattern(2 << 20));
  writeBytes(src("small"), "small file");
  // One round with the real copy_file_range and one with the block loop, since each meets the full
  // disk in a call of its own.
  for (int iCopyRange : {0, EXDEV}) {
    useSeams(0, iCopyRange, 0);
    TCopyItemResult r = copyFileChecked(src("big"), FsDisk + "/big", {});
    EXPECT_FALSE(r.bOk);
    EXPECT_TRUE(r.iErrno == ENOSPC || r.iErrno == EDQUOT) << r.sError;
    EXPECT_EQ(readBytes(FsDisk + "/big"), "old copy");
    EXPECT_FALSE(hasTemporaryFile(FsDisk));
    // This succeeds only if the failed copy gave its space back; a leftover partial file would
    // keep the disk full.
    r = copyFileChecked(src("small"), FsDisk + "/small", {});
    EXPECT_TRUE(r.bOk) << r.sError;
    EXPECT_EQ(readBytes(FsDisk + "/small"), "small file");
  }
}

TEST_F(TSmallDiskTest, MoveAcrossFileSystemsDeletesTheSourceOnlyAfterSuccess) {
  writeBytes(src("a"), pattern(50000));
  TCopyItemOptions o;
  o.bMove = true;
  // A failing copy keeps the source.
  useSeams(0, 0, 8192, [](const std::string&, int64_t iWritten) { return iWritten >= 16384 ? EIO : 0; });
  // The injected EIO came after the second chunk of 8192 bytes, with 50000 to copy. A target with
  // part of the data must not remain, and the source must still be whole.
  TCopyItemResult r = copyFileChecked(src("a"), FsDisk + "/a", o);
  EXPECT_FALSE(r.bOk);
  EXPECT_FALSE(r.bSourceDeleted);
  EXPECT_EQ(readBytes(src("a")), pattern(50000));
  EXPECT_FALSE(pathExists(FsDisk + "/a"));
  // The source is still there at the last moment before the rename.
  const std::string sSource = src("a");
  // Asked after each chunk, so a source removed early, while data is still being written, would be
  // noticed.
  useSeams(0, 0, 8192, [sSource](const std::string&, int64_t) {
    EXPECT_TRUE(fileExists(sSource));
    return 0;
  });
  r = copyFileChecked(src("a"), FsDisk + "/a", o);
  ASSERT_TRUE(r.bOk) << r.sError;
  // A rename cannot cross file systems, so the move has to be a copy followed by the deletion of
  // the source.
  EXPECT_NE(r.aMethod, cmRename);
  EXPECT_TRUE(r.bSourceDeleted);
  EXPECT_FALSE(pathExists(src("a")));
  EXPECT_EQ(readBytes(FsDisk + "/a"), pattern(50000));
}

// ---- links, special files, attributes ------------------------------------------

TEST_F(TFastCopyTest, SymlinksAreCopiedAsLinksNeverFollowed) {
  writeBytes(FaTemp.path() + "/outside", "outside the tree");
  // One link leads to an existing file by a full path, the other is relative and leads nowhere. A
  // copy that followed links would copy the content of the first and fail on the second.
  for (const std::string& sLink : {FaTemp.path() + "/outside", std::string("dangling/nowhere")}) {
    // In the first round there is no link yet, so ENOENT is as good as success.
    ASSERT_EQ(::unlink(src("l").c_str()) == 0 || errno == ENOENT, true);
    ASSERT_EQ(::symlink(sLink.c_str(), src("l").c_str()), 0);
    ::unlink(dst("l").c_str());  // writing through the previous round's link would reach outside
    writeBytes(dst("l"), "a file in the way");
    const TCopyItemResult r = copyFileChecked(src("l"), dst("l"), {});
    ASSERT_TRUE(r.bOk) << r.sError;
    EXPECT_EQ(r.aMethod, cmSymLink);
    EXPECT_TRUE(S_ISLNK(lstatOf(dst("l")).st_mode));
    char buf[256] = {};
    // readlink writes no terminating zero. The buffer starts zeroed and its last byte is held
    // back, so the text always ends.
    ASSERT_GT(::readlink(dst("l").c_str(), buf, sizeof buf - 1), 0);
    EXPECT_EQ(std::string(buf), sLink);
  }
  EXPECT_EQ(readBytes(FaTemp.path() + "/outside"), "outside the tree");
  EXPECT_FALSE(hasTemporaryFile(FsDst));
}

TEST_F(TFastCopyTest, SpecialFilesAreSkippedWithAnInformationLine) {
  ASSERT_EQ(::mkfifo(src("fifo").c_str(), 0644), 0);
  // Opening a FIFO for reading normally waits for a writer, and there is none here. A copy that
  // did so would hang instead of skipping the item.
  const TCopyItemResult r = copyFileChecked(src("fifo"), dst("fifo"), {});
  EXPECT_TRUE(r.bOk);
  EXPECT_TRUE(r.bSkipped);
  EXPECT_FALSE(pathExists(dst("fifo")));
}

TEST_F(TFastCopyTest, AttributesAndTimes) {
  writeBytes(src("a"), "data");
  // Only root may give a file to another user, so the ownership checks are limited to that case.
  const bool bRoot = ::geteuid() == 0;
  if (bRoot) {
    ASSERT_EQ(::chown(src("a").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(src("a").c_str(), 04751), 0);  // after chown, which clears set-uid
  // Nanoseconds since 1970 with uneven last digits, so a copy that kept whole seconds or
  // microseconds would fail. setFileTimes takes the access time first.
  const int64_t iMtime = 1500000000123456789LL, iAtime = 1400000000987654321LL;
  ASSERT_TRUE(setFileTimes(src("a"), iAtime, iMtime));

  TCopyItemResult r = copyFileChecked(src("a"), dst("a"), {});
  ASSERT_TRUE(r.bOk) << r.sError;
  EXPECT_TRUE(r.sAttributeWarning.empty()) << r.sAttributeWarning;
  struct stat st = lstatOf(dst("a"));
  // The source has 04751; the set-uid bit is dropped and 0751 remains.
  EXPECT_EQ(st.st_mode & 07777, 0751u);  // no set-uid
  EXPECT_EQ(st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, iMtime);
  EXPECT_EQ(st.st_atim.tv_sec * 1000000000LL + st.st_atim.tv_nsec, iAtime);
  if (bRoot) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }

  // The action's values win over the source's.
  TFileEntry_CopyProcess action;
  action.FsSourceDirItem = src("a");
  action.FsDestDirItem = dst("b");
  // Both values differ from those of the source, 04751 and 1500000000 seconds, so the checks show
  // which side was used.
  action.FiMode = 0640;
  action.FiLastWriteTime = 1600000000000000000LL;
  r = copyActionItem(action, {});
  ASSERT_TRUE(r.bOk) << r.sError;
  st = lstatOf(dst("b"));
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);

  // Without attributes: the usual mode of a new file.
  TCopyItemOptions o;
  o.bCopyAttributes = false;
  r = copyFileChecked(src("a"), dst("c"), o);
  ASSERT_TRUE(r.bOk) << r.sError;
  // The umask can be read only by setting it, so it is changed and put back at once. With a mask
  // of 022 the expected mode is 0666 & ~022 = 0644.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(lstatOf(dst("c")).st_mode & 07777, 0666u & ~mask);
}

TEST_F(TFastCopyTest, OddNamesAreCopied) {
  const std::string sLong(250, 'n');  // the temporary name must be shortened
  // Besides the long name, one with bytes that are not valid UTF-8 and one with a leading dot:
  // names are plain bytes and must pass through unchanged.
  for (const std::string& sName : {sLong, std::string("bad\xff\xfe name"), std::string(".hidden")}) {
    writeBytes(src(sName), "x" + sName);
    const TCopyItemResult r = copyFileChecked(src(sName), dst(sName), {});
    ASSERT_TRUE(r.bOk) << r.sError;
    EXPECT_EQ(readBytes(dst(sName)), "x" + sName);
  }
  EXPECT_FALSE(hasTemporaryFile(FsDst));
}

// ---- folders -------------------------------------------------------------------

TEST_F(TFastCopyTest, FoldersAreCreatedAndGetTheirAttributesAfterTheContent) {
  ensureDirectory(src("d"), 0755);
  ASSERT_EQ(::chmod(src("d").c_str(), 02555), 0);  // read-only with set-gid
  ASSERT_TRUE(setFileTimes(src("d"), 1300000000000000000LL, 1300000000000000000LL));
  TFileEntry_CopyProcess folder;
  folder.FaDataType = dtDirectory;
  // Folder paths may end in a slash, as here. The parent folder deep does not exist and has to be
  // made too.
  folder.FsSourceDirItem = src("d") + "/";
  folder.FsDestDirItem = dst("deep/d") + "/";
  TCopyItemResult r = copyActionItem(folder, {});
  ASSERT_TRUE(r.bOk) << r.sError;
  EXPECT_TRUE(r.bFolderCreated);
  EXPECT_EQ(r.aMethod, cmFolder);
  // Still writable for its content, whatever the source's bits.
  writeBytes(src("f"), "content");
  ASSERT_TRUE(copyFileChecked(src("f"), dst("deep/d/f"), {}).bOk);

  // Must come after the content: each new entry changes the folder's time, and a read-only folder
  // refuses new entries to ordinary users. The set-gid bit of 02555 is not taken over, so 0555
  // remains.
  r = applyFolderAttributes(folder);
  ASSERT_TRUE(r.bOk) << r.sError;
  const struct stat st = lstatOf(dst("deep/d"));
  EXPECT_EQ(st.st_mode & 07777, 0555u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1300000000);

  // An existing folder is fine; a file in the way is an error.
  EXPECT_FALSE(copyActionItem(folder, {}).bFolderCreated);
  writeBytes(dst("file"), "x");
  // A regular file stands where the folder should be; it must be reported as ENOTDIR and not be
  // replaced.
  folder.FsDestDirItem = dst("file");
  EXPECT_EQ(copyActionItem(folder, {}).iErrno, ENOTDIR);
  ::chmod(dst("deep/d").c_str(), 0755);
  ::chmod(src("d").c_str(), 0755);
}

TEST_F(TFastCopyTest, MovedFolderGoesOnlyWhenEmpty) {
  ensureDirectory(src("full"), 0755);
  writeBytes(src("full/x"), "x");
  ensureDirectory(src("empty"), 0755);
  for (const char* sName : {"full", "empty"}) {
    TFileEntry_CopyProcess folder;
    folder.FaDataType = dtDirectory;
    folder.FsSourceDirItem = src(sName);
    folder.FsDestDirItem = dst(sName);
    TCopyItemOptions o;
    o.aKind = paMove;
    const TCopyItemResult r = copyActionItem(folder, o);
    ASSERT_TRUE(r.bOk) << r.sError;
    EXPECT_TRUE(directoryExists(dst(sName)));
    // The move makes the target folder in both cases but removes the source folder just when
    // nothing is left in it. A folder with content is still a success, as its files are items of
    // their own.
    EXPECT_EQ(r.bSourceDeleted, std::string(sName) == "empty");
  }
  EXPECT_EQ(readBytes(src("full/x")), "x");
}

// ---- in use, write protection, counting -----------------------------------------

// The in-use probe takes a lease for a moment; anyone opening the file in that
// moment breaks it, and the kernel tells the lease holder with SIGIO, whose
// default action ends the process. A backup must survive a file manager or an
// indexer opening its files.
TEST_F(TFastCopyTest, OpeningAFileWhileItIsProbedNeverEndsTheProgram) {
  writeBytes(src("a"), "busy");
  std::atomic<bool> stop{false};
  // Opens and closes the file without pause, so that many of these opens fall into the short time
  // the probe holds its lease.
  std::thread opener([&] {
    while (!stop.load()) {
      const int fd = ::open(src("a").c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int iProbes = 0;
  while (std::chrono::steady_clock::now() < until) {
    isFileInUse(src("a"));
    ++iProbes;
  }
  stop = true;
  opener.join();
  // Too few probes would make a meeting of the two threads unlikely and the test worthless.
  // Surviving the loop is the real result.
  EXPECT_GT(iProbes, 1000);
}

TEST_F(TFastCopyTest, FileInUseRules) {
  writeBytes(src("a"), pattern(10000));
  writeBytes(dst("a"), "old");
  EXPECT_FALSE(isFileInUse(src("a")));
  EXPECT_FALSE(isFileInUse(src("missing")));
  {
    // While this is open for writing the file counts as in use. The block ends its life, and the
    // check after the block relies on that.
    TFd writer(::open(src("a").c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(writer);
    EXPECT_TRUE(isFileInUse(src("a")));

    // A copy of a source in use goes on with the block copy.
    TCopyItemResult r = copyFileChecked(src("a"), dst("a"), {});
    ASSERT_TRUE(r.bOk) << r.sError;
    EXPECT_TRUE(r.bSourceInUse);
    EXPECT_EQ(r.aMethod, cmBlockCopy);
    EXPECT_EQ(readBytes(dst("a")), pattern(10000));
    EXPECT_TRUE(runLogHas("Datei ist in Benutzung: " + src("a")));

    // A move of it is abandoned; the source stays.
    TCopyItemOptions o;
    o.bMove = true;
    r = copyFileChecked(src("a"), dst("m"), o);
    EXPECT_FALSE(r.bOk);
    EXPECT_TRUE(r.bSourceInUse);
    EXPECT_TRUE(fileExists(src("a")));
    EXPECT_FALSE(pathExists(dst("m")));
  }
  // The writer is closed by now, so neither it nor the probes themselves may leave the file marked
  // as in use.
  EXPECT_FALSE(isFileInUse(src("a")));

  // A target in use: copy and move abandoned, a backup copy goes on.
  for (int iType = 0; iType < 3; ++iType) {
    // Written anew in each round, because round 0 replaces the content that rounds 1 and 2 expect
    // to find.
    writeBytes(dst("a"), "old");
    TFd holder(::open(dst("a").c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(holder);
    TCopyItemOptions o;
    o.bBackupCopy = iType == 0;
    o.bMove = iType == 2;
    const TCopyItemResult r = copyFileChecked(src("a"), dst("a"), o);
    EXPECT_TRUE(r.bTargetInUse) << iType;
    EXPECT_EQ(r.bOk, iType == 0) << iType << r.sError;
    EXPECT_EQ(readBytes(dst("a")), iType == 0 ? pattern(10000) : "old") << iType;
    EXPECT_TRUE(fileExists(src("a")));
  }
}

TEST_F(TFastCopyTest, WriteProtectedTarget) {
  writeBytes(src("a"), "new");
  writeBytes(dst("a"), "old");
  ASSERT_EQ(::chmod(dst("a").c_str(), 0444), 0);
  TCopyItemResult r = copyFileChecked(src("a"), dst("a"), {});
  EXPECT_FALSE(r.bOk);
  // The system itself would not object: replacing a file by a rename needs write permission on the
  // folder, not on the file. The refusal is a rule of the copy and holds for root too.
  EXPECT_TRUE(r.bTargetWriteProtected);
  EXPECT_EQ(readBytes(dst("a")), "old");
  EXPECT_EQ(appState().statistics.get(scWpr), 0);

  TCopyItemOptions o;
  o.bTryOverwriteProtected = true;
  r = copyFileChecked(src("a"), dst("a"), o);
  ASSERT_TRUE(r.bOk) << r.sError;
  EXPECT_TRUE(r.bWriteProtectionRemoved);
  EXPECT_EQ(readBytes(dst("a")), "new");
  // Counted when the protection was really lifted; the refused attempt above left the counter at
  // 0.
  EXPECT_EQ(appState().statistics.get(scWpr), 1);
}

TEST_F(TFastCopyTest, ProcessedCountOnlyForRealSuccessesDuringARun) {
  writeBytes(src("a"), "a");
  // The processed counter is checked as it stands during a run, so the run flag has to be set
  // before the first copy.
  appState().bRunInProgress = true;
  TCopyItemOptions backup;
  backup.bBackupCopy = true;
  EXPECT_TRUE(copyFileChecked(src("a"), dst("a"), {}).bOk);
  EXPECT_TRUE(copyFileChecked(src("a"), dst("b"), backup).bOk);
  EXPECT_FALSE(copyFileChecked(src("missing"), dst("c"), {}).bOk);
  TFileEntry_CopyProcess del;
  del.FaFileAction = paDelete;
  del.FsSourceDirItem = src("a");
  TCopyItemOptions delOpt;
  delOpt.aKind = paDelete;
  // A deletion is no job for copyActionItem: it has to fail, and the source file must not be
  // counted as processed.
  EXPECT_FALSE(copyActionItem(del, delOpt).bOk);
  // Of the four calls just the plain copy counts: the backup copy succeeds without counting, and
  // the absent source and the deletion fail.
  EXPECT_EQ(appState().runCounters.iProcessed.load(), 1);
}

TEST_F(TFastCopyTest, ParallelCopiesCountEveryByteOnce) {
  constexpr int kThreads = 4, kFiles = 25;
  int64_t iTotal = 0;
  // File i has 1000 + 37 * i bytes, so the 100 files differ in size, from 1000 to 4663, and add up
  // to 283150.
  for (int i = 0; i < kThreads * kFiles; ++i) {
    writeBytes(src("f" + std::to_string(i)), pattern(size_t(1000 + i * 37)));
    iTotal += 1000 + i * 37;
  }
  // Chunks of 512 bytes give many updates of the shared counter, which makes a lost update far
  // more likely to show.
  useSeams(EOPNOTSUPP, EXDEV, 512);
  std::vector<std::thread> threads;
  std::atomic<int> iFailed{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Thread t takes files t, t + 4, t + 8 and so on: the four threads share the work without
      // ever copying the same file.
      for (int i = t; i < kThreads * kFiles; i += kThreads)
        if (!copyFileChecked(src("f" + std::to_string(i)), dst("f" + std::to_string(i)), {}).bOk) ++iFailed;
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(iFailed.load(), 0);
  EXPECT_EQ(bytesDone(), iTotal);
  EXPECT_EQ(readBytes(dst("f99")), pattern(size_t(1000 + 99 * 37)));
}

// ---- the open target folder, a target that appears, deferred replacements -------

TEST_F(TFastCopyTest, AFolderRemovedAndMadeAgainBetweenTwoFilesStillGetsTheSecond) {
  ensureDirectory(src("a"), 0755);
  ensureDirectory(dst("a"), 0755);
  writeBytes(src("a/x"), "X");
  writeBytes(src("a/y"), "Y");
  TCopyItemOptions o;
  o.sTargetRoot = FsDst;
  ASSERT_TRUE(copyFileChecked(src("a/x"), dst("a/x"), o).bOk);
  // The folder the first copy kept open goes; a new one of that name comes.
  ASSERT_TRUE(removeTree(dst("a")).bOk);
  ensureDirectory(dst("a"), 0755);
  const TCopyItemResult r = copyFileChecked(src("a/y"), dst("a/y"), o);
  EXPECT_TRUE(r.bOk) << r.sError;
  EXPECT_EQ(readBytes(dst("a/y")), "Y");
  // The folder the copies kept open must not outlive the test, as the fixture removes it
  // afterwards.
  forgetOpenTargetFolder();
}

// The source folder is kept open between files too: one removed and made
// again is found anew, and a link put in place of a file is never followed.
TEST_F(TFastCopyTest, ASourceFolderRemovedAndMadeAgainBetweenTwoFilesGivesItsNewFiles) {
  ensureDirectory(src("a"), 0755);
  writeBytes(src("a/x"), "X");
  // The old and new content differ, so the result shows which of the two folders the file came
  // from.
  writeBytes(src("a/y"), "old Y");
  writeBytes(src("secret"), "not to be copied");
  TCopyItemOptions o;
  o.sTargetRoot = FsDst;
  ASSERT_TRUE(copyFileChecked(src("a/x"), dst("x"), o).bOk);
  ASSERT_TRUE(removeTree(src("a")).bOk);
  ensureDirectory(src("a"), 0755);
  writeBytes(src("a/y"), "new Y");
  ASSERT_EQ(::symlink(src("secret").c_str(), src("a/z").c_str()), 0);
  const TCopyItemResult r = copyFileChecked(src("a/y"), dst("y"), o);
  EXPECT_TRUE(r.bOk) << r.sError;
  EXPECT_EQ(readBytes(dst("y")), "new Y");
  const TCopyItemResult link = copyFileChecked(src("a/z"), dst("z"), o);
  EXPECT_TRUE(link.bOk) << link.sError;
  struct stat st {};
  ASSERT_EQ(::lstat(dst("z").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));  // copied as the link it is
  // Gone from the source: said so, nothing made up.
  const TCopyItemResult gone = copyFileChecked(src("a/nothing"), dst("nothing"), o);
  EXPECT_FALSE(gone.bOk);
  EXPECT_EQ(gone.iErrno, ENOENT);
  forgetOpenTargetFolder();
}

// An action planned for a regular file opens it at once (one lookup less);
// whatever is there by the time of the copy must get exactly what a copy
// that looks first gives it: a link stays a link, a FIFO is skipped without
// blocking, a folder becomes a folder, a vanished file is an error.
TEST_F(TFastCopyTest, AFileReplacedSinceItWasPlannedIsCopiedAsWhatItIsNow) {
  writeBytes(src("secret"), "not to be copied");
  // Each maker puts one kind of item at the given path. "missing" does nothing on purpose, so the
  // planned file is simply not there.
  const std::pair<const char*, std::function<void(const std::string&)>> cases[] = {
      {"file", [](const std::string& p) { writeBytes(p, "data"); }},
      {"link", [this](const std::string& p) { ASSERT_EQ(::symlink(src("secret").c_str(), p.c_str()), 0); }},
      {"folder", [](const std::string& p) { ensureDirectory(p, 0755); }},
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"missing", [](const std::string&) {}},
  };
  TCopyItemOptions o;
  o.sTargetRoot = FsDst;
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    // The same item is made twice: one goes through an action that says dtFile, the other through
    // a copy without such a plan. The second serves as the measure for the first.
    const std::string sPlanned = std::string(name) + "-planned", sLooked = std::string(name) + "-looked";
    make(src(sPlanned));
    make(src(sLooked));
    TFileEntry_CopyProcess action;
    action.FsSourceDirItem = src(sPlanned);
    action.FsDestDirItem = dst(sPlanned);
    action.FaDataType = dtFile;
    const TCopyItemResult planned = copyActionItem(action, o);
    const TCopyItemResult looked = copyFileChecked(src(sLooked), dst(sLooked), o);
    EXPECT_EQ(planned.bOk, looked.bOk) << planned.sError;
    EXPECT_EQ(planned.bSkipped, looked.bSkipped);
    EXPECT_EQ(planned.iErrno, looked.iErrno);
    EXPECT_EQ(planned.aMethod, looked.aMethod);
    struct stat a {}, b {};
    const bool bPlannedThere = ::lstat(dst(sPlanned).c_str(), &a) == 0;
    // An assertion, because the comparisons below read both results of lstat and make sense only
    // if both targets exist or neither does.
    ASSERT_EQ(bPlannedThere, ::lstat(dst(sLooked).c_str(), &b) == 0);
    // The FIFO was skipped and the missing file failed, so neither left a target to compare.
    if (!bPlannedThere) continue;
    // Only the kind of item is compared; S_IFMT masks out the permission bits.
    EXPECT_EQ(a.st_mode & S_IFMT, b.st_mode & S_IFMT);
    if (S_ISREG(a.st_mode)) {
      EXPECT_EQ(readBytes(dst(sPlanned)), readBytes(dst(sLooked)));
    }
  }
  EXPECT_EQ(readBytes(dst("file-planned")), "data");
  EXPECT_TRUE(S_ISLNK(lstatOf(dst("link-planned")).st_mode));
  EXPECT_FALSE(hasTemporaryFile(FsDst));

  // The source folder the thread keeps open, removed and made again between
  // two planned files: the second comes from the new folder.
  const auto plannedFile = [](const std::string& sFrom, const std::string& sTo) {
    TFileEntry_CopyProcess a;
    a.FsSourceDirItem = sFrom;
    a.FsDestDirItem = sTo;
    return a;
  };
  ensureDirectory(src("d"), 0755);
  writeBytes(src("d/a"), "A");
  ASSERT_TRUE(copyActionItem(plannedFile(src("d/a"), dst("a")), o).bOk);
  ASSERT_TRUE(removeTree(src("d")).bOk);
  ensureDirectory(src("d"), 0755);
  writeBytes(src("d/b"), "new B");
  const TCopyItemResult again = copyActionItem(plannedFile(src("d/b"), dst("b")), o);
  EXPECT_TRUE(again.bOk) << again.sError;
  EXPECT_EQ(readBytes(dst("b")), "new B");
  forgetOpenTargetFolder();
}

TEST_F(TFastCopyTest, ATargetThatAppearsDuringTheCopyIsReplacedWhole) {
  writeBytes(src("f"), pattern(20000));
  const std::string sTarget = dst("f");
  // The target does not exist when the copy starts and appears after the first of five chunks. The
  // copy must cope with a name that is suddenly taken and still put its own complete content
  // there.
  useSeams(EOPNOTSUPP, EOPNOTSUPP, 4096, [sTarget](const std::string&, int64_t iWritten) {
    if (iWritten == 4096) writeBytes(sTarget, "someone else's");
    return 0;
  });
  TCopyItemOptions o;
  o.bSyncBeforeRename = false;
  const TCopyItemResult r = copyFileChecked(src("f"), sTarget, o);
  EXPECT_TRUE(r.bOk) << r.sError;
  EXPECT_EQ(readBytes(sTarget), pattern(20000));
  EXPECT_FALSE(hasTemporaryFile(FsDst));
}

// A new file is written without a name; under a temporary name where the
// system refuses that, and both ways show nothing before the copy is whole.
TEST_F(TFastCopyTest, ANewFileShowsOnlyWhenComplete) {
  for (const bool bNamed : {false, true}) {
    SCOPED_TRACE(bNamed ? "temporary name" : "unnamed");
    ::unlink(dst("f").c_str());
    writeBytes(src("f"), pattern(20000));
    std::vector<std::string> seen;  // the target folder after each chunk
    const std::string sDst = FsDst;
    TCopyTestSeams seams;
    // Both kernel methods are refused, so the block loop runs and the function below is called for
    // each chunk.
    seams.iReflinkErrno = seams.iCopyRangeErrno = EOPNOTSUPP;
    seams.iChunkSize = 4096;
    seams.bNamedOnly = bNamed;
    // seen is captured by reference and ends with the round, while the seams stay set. No further
    // copy may run before the next round sets new ones.
    seams.afterChunk = [&seen, sDst](const std::string&, int64_t) {
      for (const std::string& n : entriesOf(sDst)) seen.push_back(n);
      return 0;
    };
    setCopyTestSeams(seams);
    TCopyItemOptions o;
    o.bSyncBeforeRename = false;
    const TCopyItemResult r = copyFileChecked(src("f"), dst("f"), o);
    ASSERT_TRUE(r.bOk) << r.sError;
    EXPECT_EQ(readBytes(dst("f")), pattern(20000));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "f"), 0) << "the name showed before the copy was whole";
    // 20000 bytes in chunks of 4096 make 4 full chunks and one of 3616. With a temporary name each
    // look finds one entry, so 5; the unnamed file shows nothing at all.
    EXPECT_EQ(seen.size(), bNamed ? 5u : 0u);  // five chunks, each beside one temporary file
    EXPECT_EQ(entriesOf(FsDst), std::vector<std::string>{"f"});
  }
}

// Where the unnamed file cannot be linked under its name, what is refused
// as unsupported is copied again under a temporary name; any other refusal
// fails the item and leaves nothing behind.
TEST_F(TFastCopyTest, AnUnnamedFileThatCannotBeLinked) {
  struct TCase {
    int iLinkErrno;
    bool bOk;
  };
  // EPERM and EOPNOTSUPP mean that linking is not possible here, so a second attempt is expected.
  // ENOSPC and EEXIST are real refusals that must reach the caller unchanged.
  for (const TCase& c : {TCase{EPERM, true}, TCase{EOPNOTSUPP, true}, TCase{ENOSPC, false}, TCase{EEXIST, false}}) {
    SCOPED_TRACE(std::strerror(c.iLinkErrno));
    clearCopyTestSeams();
    // The counters have to start from 0 in each round, since the byte counts below are absolute.
    appState().runCounters.resetRun();
    ::unlink(dst("f").c_str());
    writeBytes(src("f"), pattern(10000));
    TCopyTestSeams seams;
    seams.iLinkErrno = c.iLinkErrno;
    setCopyTestSeams(seams);
    TCopyItemOptions o;
    o.bSyncBeforeRename = false;
    const TCopyItemResult r = copyFileChecked(src("f"), dst("f"), o);
    EXPECT_EQ(r.bOk, c.bOk) << r.sError;
    if (c.bOk) {
      EXPECT_EQ(readBytes(dst("f")), pattern(10000));
      // The content was written twice, once unnamed and once under a temporary name. The first
      // attempt must be taken back, or the count would be 20000.
      EXPECT_EQ(bytesDone(), 10000) << "the bytes of the first attempt counted as well";
    } else {
      EXPECT_EQ(r.iErrno, c.iLinkErrno);
      EXPECT_EQ(bytesDone(), 0);
      EXPECT_TRUE(entriesOf(FsDst).empty());
    }
    EXPECT_FALSE(hasTemporaryFile(FsDst));
  }
}

TEST_F(TFastCopyTest, ADeferredReplacementWaitsCompleteUnderItsTemporaryName) {
  for (const bool bPlace : {true, false}) {
    SCOPED_TRACE(bPlace ? "placed" : "dropped");
    writeBytes(src("f"), "new content");
    writeBytes(dst("f"), "old");
    writeBytes(src("fresh"), "N");
    ::unlink(dst("fresh").c_str());
    TCopyItemOptions o;
    o.bSyncBeforeRename = false;
    // With this option a copy that would replace a file stops just before the rename. It is
    // complete, yet the caller decides later through placeDeferredCopies whether it takes the
    // place of the old file.
    o.bDeferReplacement = true;
    o.sTargetRoot = FsDst;
    const TCopyItemResult r = copyFileChecked(src("f"), dst("f"), o);
    ASSERT_TRUE(r.bOk) << r.sError;
    ASSERT_TRUE(r.bRenamePending);
    EXPECT_EQ(readBytes(dst("f")), "old");
    // sTemporaryName is a bare name within the target folder. The waiting file already holds the
    // whole new content while the old one is still in place.
    EXPECT_EQ(readBytes(dst(r.aDeferred.sTemporaryName)), "new content");
    // A new file has nothing to lose and is put in place at once.
    const TCopyItemResult fresh = copyFileChecked(src("fresh"), dst("fresh"), o);
    EXPECT_TRUE(fresh.bOk && !fresh.bRenamePending);
    EXPECT_EQ(readBytes(dst("fresh")), "N");

    // Returns one number for each deferred copy, 0 on success. With false the waiting file is
    // removed and the old target stays; in both cases no temporary name may remain.
    EXPECT_EQ(placeDeferredCopies({r.aDeferred}, bPlace), std::vector<int>{0});
    EXPECT_EQ(readBytes(dst("f")), bPlace ? "new content" : "old");
    EXPECT_FALSE(hasTemporaryFile(FsDst));
  }
}

}  // namespace
}  // namespace vorsa::test
