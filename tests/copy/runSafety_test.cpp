// Whole runs through runProfile and the copy worker on real temporary trees:
// version rotation, archive output and its log lines, times without
// attributes.
#include <gtest/gtest.h>

#include <QProcess>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "copy/copyRunFixture.h"
#include "logging/_functions_run_log.h"
#include "platform/uFd.h"
#include "platform/uFileMetadata.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {

std::string sevenZipListing(const std::string& sArchive) {
  QProcess p;
  p.setStandardInputFile(QProcess::nullDevice());
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("7z", {"l", "-slt", QString::fromStdString(sArchive)});
  p.waitForFinished(60000);
  return p.readAll().toStdString();
}

// The log line that holds sText, or "".
std::string lineWith(const std::string& sLog, const std::string& sText) {
  for (const std::string& l : splitString(sLog, '\n'))
    if (l.find(sText) != std::string::npos) return l;
  return {};
}

class TRunSafetyTest : public TCopyWorkerTest {
protected:
  void needSevenZip() {
    if (findSevenZipProgram().empty()) GTEST_SKIP() << "no 7z program";
  }
  std::string FsVersions = FaTemp.path() + "/versions";
};

// ---- Version folders ------------------------------------------------------------

TEST_F(TRunSafetyTest, VersionFoldersRotateOnlyWhenTheRunDeletesSomething) {
  struct TCase {
    const char* sLabel;
    int iMode;
    bool bDeletes;  // the mode deletes destination items the source lacks
  };
  const TCase cases[] = {{"exact copy", _ExactCopy, true}, {"mirror", _Mirroring, true},
                         {"synchronise", _Synchronise, false}, {"exact move", _ExactMove, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sLabel);
    TTempDir fresh;
    FsSrc = fresh.path() + "/src";
    FsDst = fresh.path() + "/dst";
    const std::string versions = fresh.path() + "/versions";
    makeTree(FsDst, {});
    // An earlier run's version: with one version kept, any choice of a
    // version folder drops "1. Backup".
    makeTree(versions, {{"1. Backup/earlier.txt", "E"}});
    const std::string name = std::string("Rotate") + std::to_string(c.iMode);
    profile(name, {{"copymode", std::to_string(c.iMode)}, {"backups", "1"}, {"backupdir", versions}});
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE("run " + std::to_string(round) + ", nothing to delete");
      makeTree(FsSrc, {{"a.txt", "A"}});  // again for the move mode, which took it
      const TRunOutcome out = run(name);
      EXPECT_EQ(out.iErrors, 0);
      EXPECT_EQ(readTree(versions), (TTree{{"1. Backup/", ""}, {"1. Backup/earlier.txt", "E"}}));
    }
    if (!c.bDeletes) continue;
    // A run that deletes rotates: the one version now holds what it deleted.
    makeTree(FsSrc, {{"a.txt", "A"}});
    makeTree(FsDst, {{"gone.txt", "G"}});
    const TRunOutcome out = run(name);
    EXPECT_EQ(out.iErrors, 0);
    EXPECT_EQ(readTree(versions), (TTree{{"1. Backup/", ""}, {"1. Backup/gone.txt", "G"}}));
  }
}

TEST_F(TRunSafetyTest, NoVersionFolderSaysWhichFolderAndWhyAndDeletesNothing) {
  // The oldest version cannot be removed: a mount point inside it.
  makeTree(FsSrc, {{"a.txt", "A"}});
  makeTree(FsDst, {{"old.txt", "O"}});
  makeTree(FsVersions, {{"1. Backup/busy/", ""}});
  const std::string mountPoint = FsVersions + "/1. Backup/busy";
  if (::geteuid() != 0 || ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "needs root to mount a tmpfs";
  settings({{"movefilestobin", "0"}});
  profile("NoVersion", {{"copymode", "1"}, {"backups", "1"}, {"backupdir", FsVersions}});
  const TRunOutcome out = run("NoVersion");
  ::umount2(mountPoint.c_str(), MNT_DETACH);
  EXPECT_EQ(out.iErrors, 1);
  EXPECT_EQ(FaTemp.read("dst/old.txt"), "O") << "no version folder, no deletion";
  const std::string line = lineWith(dayLog(), "Kein Backupverzeichnis verfügbar");
  EXPECT_NE(line.find("es wird nichts gelöscht: " + logHtml(FsVersions)), std::string::npos) << line;
  EXPECT_EQ(line.find("%s"), std::string::npos) << line;
  EXPECT_NE(line.find("#" + std::to_string(EBUSY) + ":"), std::string::npos) << "the removal's own error: " << line;
}

// ---- Archive output ---------------------------------------------------------------

TEST_F(TRunSafetyTest, ArchiveKeysApplyOnlyToTheirArchiveType) {
  needSevenZip();
  std::string text;
  while (text.size() < 300000) text += "a line that compresses well, number " + std::to_string(text.size()) + "\n";
  makeTree(FsSrc, {{"a.txt", text}});
  struct TCase {
    const char* sLabel;
    std::vector<std::pair<std::string, std::string>> keys;
    const char* sArchive;
    const char* sMethod;  // 7z's listing of the file's method
  };
  const TCase cases[] = {
      {"7z by default", {{"archivetype", "7z"}}, "src.7z", "Method = LZMA2:"},
      {"7z ignores the zip method", {{"archivetype", "7z"}, {"archivecompressmethod", "cmDeflate"}}, "src.7z",
       "Method = LZMA2:"},
      {"7z keeps the dictionary size", {{"archivetype", "7z"}, {"archivedirectorysize", "64"}}, "src.7z",
       "Method = LZMA2:16\n"},
      {"zip by default", {{"archivetype", "zip"}}, "src.zip", "Method = Deflate\n"},
      {"zip takes its method", {{"archivetype", "zip"}, {"archivecompressmethod", "cmBZip2"}}, "src.zip",
       "Method = BZip2\n"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sLabel);
    std::vector<std::pair<std::string, std::string>> keys = c.keys;
    keys.emplace_back("copymode", std::to_string(_Compress));
    const std::string name = "Keys" + std::to_string(++n);
    profile(name, keys);
    const TRunOutcome out = run(name);
    EXPECT_EQ(out.iErrors, 0) << dayLog();
    const std::string listing = sevenZipListing(FsDst + "/" + c.sArchive);
    EXPECT_NE(listing.find(c.sMethod), std::string::npos) << listing;
    ::unlink((FsDst + "/" + c.sArchive).c_str());
  }
}

TEST_F(TRunSafetyTest, ArchiveLinesHaveTheirKindAndOnlyTheirOwnErrorCode) {
  needSevenZip();
  makeTree(FsSrc, {{"a.txt", "A"}, {"held.txt", "H"}});
  // Held open: left out of the archive. The in-use probe fails with EAGAIN,
  // which must not reach the line.
  TFd held(::open((FsSrc + "/held.txt").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(held);
  profile("Lines", {{"copymode", std::to_string(_Compress)}});
  const TRunOutcome out = run("Lines");
  EXPECT_EQ(out.iErrors, 1);
  const std::string log = dayLog();
  const std::string creating = lineWith(log, "Archiv wird erstellt: " + logHtml(FsDst + "/src.zip"));
  EXPECT_NE(creating.find("class=\"information\""), std::string::npos) << creating;
  EXPECT_NE(creating.find(informationTag()), std::string::npos) << creating;
  const std::string inUse = lineWith(log, logHtml(FsSrc + "/held.txt"));
  EXPECT_NE(inUse.find("class=\"error\""), std::string::npos) << inUse;
  EXPECT_EQ(inUse.find("#" + std::to_string(EAGAIN)), std::string::npos) << inUse;
  EXPECT_NE(lineWith(log, "Datei archiviert: " + logHtml(FsSrc + "/a.txt")).find("class=\"action\""), std::string::npos);
}

// ---- Times without attributes -------------------------------------------------------

TEST_F(TRunSafetyTest, MirrorWithoutAttributesCopiesNothingTheSecondTime) {
  makeTree(FsSrc, {{"a.txt", "A"}, {"sub/b.txt", std::string(100000, 'b')}});
  ASSERT_TRUE(setFileTimes(FsSrc + "/a.txt", 1500000000000000000LL, 1500000000000000000LL));
  profile("NoAttributes", {{"copymode", std::to_string(_Mirroring)}, {"copyfileattributes", "0"}});
  ASSERT_EQ(run("NoAttributes").iErrors, 0);
  EXPECT_EQ(countOf(dayLog(), "Datei kopiert: "), 2);
  TFileMetadata m;
  ASSERT_EQ(readFileMetadata(FsDst + "/a.txt", m), 0);
  EXPECT_EQ(m.iModifyTime, 1500000000000000000LL) << "the last-write time comes along";
  clearLog();
  ASSERT_EQ(run("NoAttributes").iErrors, 0);
  EXPECT_EQ(countOf(dayLog(), "Datei kopiert: "), 0) << dayLog();
}

}  // namespace
