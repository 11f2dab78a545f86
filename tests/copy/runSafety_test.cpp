// Whole runs through runProfile and the copy worker on real temporary trees:
// version rotation, archive output and its log lines, times without
// attributes.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <mutex>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "copy/copyRunFixture.h"
#include "logging/_functions_run_log.h"
#include "platform/uDirFd.h"
#include "platform/uDurability.h"
#include "platform/uFd.h"
#include "platform/uFileMetadata.h"
#include "run/_functions_paths.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {

// Returns what 7z prints for a technical listing, with its error output mixed in so that a failure
// shows up in the test message. Standard input is the null device, so a question from 7z meets the
// end of input instead of blocking. If 7z cannot start, the text is empty and the callers'
// searches fail.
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
  // The first matching line wins, so sText has to be specific enough when several lines name the
  // same path.
  for (const std::string& l : splitString(sLog, '\n'))
    if (l.find(sText) != std::string::npos) return l;
  return {};
}

// A stand-in for 7z: answers the version check with a good banner and runs
// sBody for everything else.
std::string fakeSevenZip(const TTempDir& dir, const std::string& sName, const std::string& sBody) {
  const std::string path = dir.file(sName);
  // EXPECT rather than ASSERT, since a function that returns a value cannot use the latter. Mode
  // 0755 makes the script executable, and calling it without arguments is what counts as the
  // version check.
  EXPECT_TRUE(writeFileAtomic(path,
                              "#!/bin/sh\nif [ $# -eq 0 ]; then echo; echo '7-Zip [64] 26.02 : Copyright'; exit 0; fi\n" +
                                  sBody + "\n",
                              0755));
  return path;
}

// Polls every 20 ms and asks done() before looking at the clock, so a condition that already holds
// succeeds even with a timeout of 0. The steady clock keeps the limit right when the system time
// is changed.
bool waitUntil(const std::function<bool()>& done, int iTimeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Gone, or a zombie nobody reaps (a container's first process may not).
bool processEnded(pid_t pid) {
  const auto stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  // The state letter follows the program name, which stands in parentheses and may itself contain
  // spaces or parentheses, so the last closing one is searched for. In "4711 (sleep) Z 1" the
  // letter is two characters after it.
  const size_t close = stat->rfind(')');
  return close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] == 'Z';
}

// Lists build folders together with what is inside them, because the paths of their contents begin
// with the same prefix. Real folders carry a trailing slash in readTree's names; a link to a
// folder does not.
std::vector<std::string> buildFolders(const std::string& sDir) {
  std::vector<std::string> r;
  for (const auto& [name, content] : readTree(sDir))
    if (startsWith(name, ".vorsa-archive-")) r.push_back(name);
  return r;
}

class TRunSafetyTest : public TCopyWorkerTest {
protected:
  void needSevenZip() {
    if (findSevenZipProgram().empty()) GTEST_SKIP() << "no 7z program";
  }
  // Only the path is set here and the folder is not created, so a test can tell from its existence
  // whether a run has made a version folder. FaTemp belongs to the base class and therefore exists
  // before this initialiser runs.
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
    // Each mode gets trees of its own, so nothing left by one mode can count as something to
    // delete in the next.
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
    // The first round copies a.txt to an empty destination, the second meets a destination that
    // already has it. Neither has anything to delete, so the earlier version must outlast both.
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE("run " + std::to_string(round) + ", nothing to delete");
      makeTree(FsSrc, {{"a.txt", "A"}});  // again for the move mode, which took it
      const TRunOutcome out = run(name);
      EXPECT_EQ(out.iErrors, 0);
      EXPECT_EQ(readTree(versions), (TTree{{"1. Backup/", ""}, {"1. Backup/earlier.txt", "E"}}));
    }
    // Synchronise deletes nothing that the source lacks, so the rotation below cannot be provoked
    // with it.
    if (!c.bDeletes) continue;
    // A run that deletes rotates: the one version now holds what it deleted.
    makeTree(FsSrc, {{"a.txt", "A"}});
    makeTree(FsDst, {{"gone.txt", "G"}});
    const TRunOutcome out = run(name);
    EXPECT_EQ(out.iErrors, 0);
    // earlier.txt is gone as well: with a single version kept, making room for the new "1. Backup"
    // dropped the old one. This also proves that the unchanged tree in the rounds above was no
    // accident of the settings.
    EXPECT_EQ(readTree(versions), (TTree{{"1. Backup/", ""}, {"1. Backup/gone.txt", "G"}}));
  }
}

TEST_F(TRunSafetyTest, NoVersionFolderSaysWhichFolderAndWhyAndDeletesNothing) {
  // The oldest version cannot be removed: a mount point inside it.
  makeTree(FsSrc, {{"a.txt", "A"}});
  makeTree(FsDst, {{"old.txt", "O"}});
  makeTree(FsVersions, {{"1. Backup/busy/", ""}});
  const std::string mountPoint = FsVersions + "/1. Backup/busy";
  // The user id is checked first, so the mount is tried by root only. A mounted folder cannot be
  // removed and answers EBUSY, which is the error number expected in the log line below.
  if (::geteuid() != 0 || ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "needs root to mount a tmpfs";
  settings({{"movefilestobin", "0"}});
  profile("NoVersion", {{"copymode", "1"}, {"backups", "1"}, {"backupdir", FsVersions}});
  // The tmpfs has to stay mounted for the whole run and is detached right after it, before the
  // checks, so that the temporary tree can be removed again whatever they find.
  const TRunOutcome out = run("NoVersion");
  ::umount2(mountPoint.c_str(), MNT_DETACH);
  EXPECT_EQ(out.iErrors, 1);
  EXPECT_EQ(FaTemp.read("dst/old.txt"), "O") << "no version folder, no deletion";
  const std::string line = lineWith(dayLog(), "Kein Backupverzeichnis verfügbar");
  EXPECT_NE(line.find("es wird nichts gelöscht: " + logHtml(FsVersions)), std::string::npos) << line;
  // A placeholder left in the line would mean that the message was logged without its folder being
  // filled in.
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
  // The ends of the method texts matter. 64 KiB are 2^16 bytes, which 7z lists as LZMA2:16, and
  // the newline excludes longer values that begin the same way; likewise "Deflate" must not match
  // Deflate64. The two rows that stop at the colon accept any dictionary size.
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
    // A copy, because the table is constant and every row still needs the compress mode added to
    // its keys.
    std::vector<std::pair<std::string, std::string>> keys = c.keys;
    keys.emplace_back("copymode", std::to_string(_Compress));
    const std::string name = "Keys" + std::to_string(++n);
    profile(name, keys);
    const TRunOutcome out = run(name);
    EXPECT_EQ(out.iErrors, 0) << dayLog();
    // The archive is deleted at the end of each round. Several rows write the same name, and a
    // leftover could otherwise be listed in place of the archive under test.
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
  // Without the descriptor held.txt would simply be archived and the checks below would mean
  // nothing, so the test stops here. The file stays in use until the descriptor closes at the end
  // of the test.
  ASSERT_TRUE(held);
  profile("Lines", {{"copymode", std::to_string(_Compress)}});
  const TRunOutcome out = run("Lines");
  // Exactly one error: the held file. Leaving it out does not stop a.txt from being archived, as
  // the last check shows.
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

TEST_F(TRunSafetyTest, ExactCompressKeepsTheOldArchiveWhenTheBuildFailsOrIsCancelled) {
  struct TCase {
    const char* sLabel;
    std::string sBody;  // the stand-in's work
    bool bCancel;
  };
  const std::string marker = FaTemp.file("building");
  const TCase cases[] = {
      {"7z fails", "echo 'ERROR: cannot read a.txt' >&2\nexit 2", false},
      {"cancelled while 7z works", "touch '" + marker + "'\nexec sleep 30", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sLabel);
    makeTree(FsSrc, {{"a.txt", "new content"}});
    // stale.txt and sub/older.zip are not in the source and src.zip is the archive to be replaced,
    // so a successful exact run would touch all three.
    makeTree(FsDst, {{"src.zip", "the previous archive"}, {"stale.txt", "S"}, {"sub/older.zip", "O"}});
    // The marker is removed before the cancelling thread starts; one left over would trigger the
    // cancel before the build has begun.
    setSevenZipProgramForTest(fakeSevenZip(FaTemp, "fake7z", c.sBody));
    ::unlink(marker.c_str());
    std::jthread canceller;
    if (c.bCancel)
      canceller = std::jthread([&] {
        // If the marker does not appear within 20 seconds, nothing is cancelled and the thread
        // ends by itself, so joining it cannot hang.
        if (waitUntil([&] { return fileExists(marker); }, 20000)) TRunProfileFunctions::cancelRun(false);
      });
    clearLog();
    profile("Exact", {{"copymode", std::to_string(_ExactCompress)}, {"backups", "1"}, {"backupdir", FsVersions}});
    const TRunOutcome out = run("Exact");
    // Assigning an empty jthread joins the old one. After this line no late cancel can arrive and
    // set the flag again that is cleared at the end of the round.
    canceller = {};
    EXPECT_GE(out.iErrors, 1);
    EXPECT_EQ(readTree(FsDst), (TTree{{"src.zip", "the previous archive"}, {"stale.txt", "S"}, {"sub/", ""},
                                      {"sub/older.zip", "O"}}))
        << "nothing deleted, the old archive untouched, no build folder left";
    EXPECT_FALSE(pathExists(FsVersions)) << "no version folder chosen for deletions that did not happen";
    if (!c.bCancel) {
      EXPECT_NE(dayLog().find("Kein neues Archiv, daher wird im Zielverzeichnis nichts gelöscht"), std::string::npos);
    }
    // The flag belongs to the shared application state and outlives the run, so it is cleared for
    // the runs that follow.
    appState().bCancelPending = false;
  }
}

TEST_F(TRunSafetyTest, ExactCompressReplacesTheOldArchiveAndKeepsItAsAVersion) {
  needSevenZip();
  makeTree(FsSrc, {{"a.txt", "new content"}});
  makeTree(FsDst, {{"src.zip", "the previous archive"}, {"stale.txt", "S"}});
  settings({{"movefilestobin", "0"}});
  profile("Exact", {{"copymode", std::to_string(_ExactCompress)}, {"backups", "1"}, {"backupdir", FsVersions}});
  const TRunOutcome out = run("Exact");
  EXPECT_EQ(out.iErrors, 0) << dayLog();
  const TTree dst = readTree(FsDst);
  // Only the new archive is left: the exact mode has cleared away stale.txt, and the old src.zip
  // has made room for its successor.
  EXPECT_EQ(dst.size(), 1u);
  EXPECT_NE(dst.count("src.zip"), 0u);
  EXPECT_NE(sevenZipListing(FsDst + "/src.zip").find("Path = a.txt"), std::string::npos) << "the new archive";
  // Both the replaced archive and the deleted file end up in the version folder, the archive with
  // its old content.
  EXPECT_EQ(readTree(FsVersions),
            (TTree{{"1. Backup/", ""}, {"1. Backup/src.zip", "the previous archive"}, {"1. Backup/stale.txt", "S"}}));
}

TEST_F(TRunSafetyTest, VolumesReplaceEveryEarlierOutputOfTheSameName) {
  needSevenZip();
  std::string noise;
  // A fixed generator gives the same noise in every run. The unsigned arithmetic wraps at 2^32 by
  // definition, and the top byte is taken because the low bits of such a sequence repeat after a
  // short period.
  for (uint32_t x = 12345; noise.size() < 200000;) {
    x = x * 1103515245u + 12345u;
    noise += char(x >> 24);
  }
  makeTree(FsSrc, {{"noise.bin", noise}});
  makeTree(FsDst, {{"src.zip", "an earlier whole archive"}});
  struct TStep {
    const char* sVolumeKiB;
    std::vector<std::string> slExpected;  // the destination's names afterwards
  };
  // At level 0 the data is stored, so the archive is slightly larger than 200000 bytes. 64 KiB
  // volumes hold 65536 bytes, which makes four parts, and 100 KiB volumes hold 102400, which makes
  // two. The order matters: going from four parts to two shows that parts 3 and 4 are removed, and
  // the last step that a whole archive clears the parts and the script.
  const TStep steps[] = {
      {"64", {"src.zip.part1", "src.zip.part2", "src.zip.part3", "src.zip.part4", "src.zip.sh"}},
      {"100", {"src.zip.part1", "src.zip.part2", "src.zip.sh"}},
      {"0", {"src.zip"}},
  };
  for (const TStep& st : steps) {
    SCOPED_TRACE(std::string("volume size ") + st.sVolumeKiB);
    profile("Volumes", {{"copymode", std::to_string(_Compress)}, {"archivecompresslevel", "0"},
                        {"archivevolumesize", st.sVolumeKiB}});
    const TRunOutcome out = run("Volumes");
    EXPECT_EQ(out.iErrors, 0) << dayLog();
    std::vector<std::string> names;
    // The names are compared in the order readTree delivers them, so slExpected is sorted by name.
    for (const auto& [name, content] : readTree(FsDst)) names.push_back(name);
    EXPECT_EQ(names, st.slExpected);
  }
}

TEST_F(TRunSafetyTest, ArchiveRunRemovesStaleBuildFoldersAndKeepsItsPlaceholderWhileItRuns) {
  needSevenZip();
  makeTree(FsSrc, {{"a.txt", "A"}});
  // What a killed run leaves: a build folder with 7z's partial archive.
  makeTree(FsDst, {{".vorsa-archive-AbC123/archive.zip", "partial"}, {".vorsa-archive-keep/mine.txt", "M"}});
  // The link planted next has a name like that of the stale folder but leads here. If the clean-up
  // went through it, precious.txt would be lost.
  makeTree(FaTemp.path() + "/outside", {{"precious.txt", "P"}});
  ASSERT_EQ(::symlink((FaTemp.path() + "/outside").c_str(), (FsDst + "/.vorsa-archive-Lnk123").c_str()), 0);
  // A wrapper that notes the placeholder named in the settings while 7z works.
  const std::string seen = FaTemp.file("placeholder-seen");
  // The wrapper reads the archivetmpfile value from the settings, notes it only if that file
  // exists at this moment, and then hands over to the real 7z with the same arguments. The
  // arguments of this call are evaluated first, so findSevenZipProgram() is asked before the
  // wrapper is set.
  setSevenZipProgramForTest(fakeSevenZip(
      FaTemp, "wrap7z",
      "p=$(sed -n 's/^archivetmpfile=//p' '" + dataFilePath("settings.dat") + "')\n[ -f \"$p\" ] && echo \"$p\" > '" +
          seen + "'\nexec '" + findSevenZipProgram() + "' \"$@\""));
  profile("Stale", {{"copymode", std::to_string(_Compress)}});
  const TRunOutcome out = run("Stale");
  EXPECT_EQ(out.iErrors, 0) << dayLog();
  // The stale folder and its partial archive are gone. The link remains as a link, and the folder
  // with the other kind of name keeps its file.
  EXPECT_EQ(buildFolders(FsDst), (std::vector<std::string>{".vorsa-archive-Lnk123", ".vorsa-archive-keep/",
                                                           ".vorsa-archive-keep/mine.txt"}));
  EXPECT_EQ(FaTemp.read("outside/precious.txt"), "P") << "a link is never followed";
  EXPECT_TRUE(fileExists(FsDst + "/src.zip"));
  const std::string placeholder = trim(FaTemp.read("placeholder-seen"));
  EXPECT_NE(placeholder.find("/~vsB_tmpfile_"), std::string::npos) << placeholder;
  EXPECT_TRUE(endsWith(placeholder, ".zip")) << placeholder;
  EXPECT_FALSE(pathExists(placeholder)) << "removed at the run's end";
  // The settings entry has to go together with the file, or it would name a placeholder that no
  // longer exists.
  EXPECT_FALSE(TIniFile(dataFilePath("settings.dat")).valueExists("settings", "archivetmpfile"));
}

TEST_F(TRunSafetyTest, SevenZipDiesWithTheProgram) {
  // The real program, killed while its 7z works.
  const std::string config = FaTemp.file("config"), bin = FaTemp.file("bin");
  ensureDirectory(config + "/Vorsa");
  ensureDirectory(bin, 0755);
  ensureDirectory(FaTemp.file("runtime"));
  makeTree(FsSrc, {{"a.txt", "A"}});
  const std::string pidFile = FaTemp.file("7z.pid");
  TTempDir scripts;
  // The script writes its process id and then becomes sleep through exec, which keeps the id. The
  // number in the file is therefore the very process that has to disappear. It must be called 7z
  // to be found through PATH.
  ASSERT_TRUE(renamePath(fakeSevenZip(scripts, "7z", "echo $$ > '" + pidFile + "'\nexec sleep 60"), bin + "/7z"));
  {
    TIniFile ini(config + "/Vorsa/profiles.dat");
    ini.writeString("Zip", "sourcedir", FsSrc);
    ini.writeString("Zip", "destinationdir", FsDst);
    ini.writeString("Zip", "copymode", std::to_string(_Compress));
    ASSERT_TRUE(ini.save());
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(FaTemp.file("runtime")));
  env.insert("HOME", QString::fromStdString(FaTemp.path()));
  env.insert("PATH", QString::fromStdString(bin) + ":" + env.value("PATH"));
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(VORSA_TEST_BINARY_DIR "/bin/vorsa-backup", {"-headless", "-runprofile", "Zip", "-nopreview", "-exit"});
  ASSERT_TRUE(program.waitForStarted(5000));
  // The shell creates the file before echo fills it, so the wait is for its content and not for
  // its existence; the conversion to a number below relies on that.
  ASSERT_TRUE(waitUntil([&] { return !trim(readWholeFile(pidFile).value_or("")).empty(); }, 20000))
      << "7z never started";
  const pid_t sevenZip = pid_t(std::stol(trim(*readWholeFile(pidFile))));
  ::kill(pid_t(program.processId()), SIGKILL);
  // SIGKILL gives the program no chance to end its child itself. Waiting here also collects the
  // killed process.
  program.waitForFinished(5000);
  const bool ended = waitUntil([&] { return processEnded(sevenZip); }, 5000);
  // Signalled only while it still runs, because the id of an ended process may already belong to
  // another one.
  if (!ended) ::kill(sevenZip, SIGKILL);
  EXPECT_TRUE(ended) << "7z went on after the program was killed";
}

// ---- Write-protected targets and refusals ---------------------------------------------

TEST_F(TRunSafetyTest, WriteProtectedTargetFailsOnceThenIsRetriedOrRefusedWithItsReason) {
  struct TCase {
    const char* sLabel;
    int iMode;
    bool bTry;  // "trytooverwriteprotectedfiles"
  };
  const TCase cases[] = {{"copy, overwrite allowed", _SimpleCopy, true},
                         {"copy, overwrite refused", _SimpleCopy, false},
                         {"move, overwrite allowed", _Move, true},
                         {"move, overwrite refused", _Move, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sLabel);
    TTempDir fresh;
    FsSrc = fresh.path() + "/src";
    FsDst = fresh.path() + "/dst";
    makeTree(FsSrc, {{"a.txt", "new"}});
    makeTree(FsDst, {{"a.txt", "old"}});
    // The times are in nanoseconds: 10^18 is 10^9 seconds after 1970, a day in September 2001,
    // well before the source file that was just written.
    ASSERT_TRUE(setFileTimes(FsDst + "/a.txt", 1000000000000000000LL, 1000000000000000000LL));  // older
    ASSERT_EQ(::chmod((FsDst + "/a.txt").c_str(), 0444), 0);
    clearLog();
    const std::string name = "Protected" + std::to_string(c.iMode) + (c.bTry ? "on" : "off");
    profile(name, {{"copymode", std::to_string(c.iMode)}, {"trytooverwriteprotectedfiles", c.bTry ? "1" : "0"}});
    const TRunOutcome out = run(name);
    EXPECT_EQ(out.iErrors, 1) << "the first failure counts even when the retry succeeds";
    const std::string log = dayLog();
    const std::string verb = c.iMode == _Move ? "verschoben" : "kopiert";
    EXPECT_NE(lineWith(log, "Die Zieldatei ist schreibgeschützt: " + logHtml(FsDst + "/a.txt")).find("information"),
              std::string::npos)
        << log;
    EXPECT_NE(lineWith(log, "Datei konnte nicht " + verb + " werden: " + logHtml(FsSrc + "/a.txt")).find("error"),
              std::string::npos)
        << log;
    // The protection is lifted only when the setting allows it; with the setting off, this line
    // must be missing.
    EXPECT_EQ(lineWith(log, "Schreibschutz wurde entfernt: " + logHtml(FsDst + "/a.txt")).empty(), !c.bTry);
    const bool done = !lineWith(log, "Datei " + verb + ": " + logHtml(FsSrc + "/a.txt")).empty();
    EXPECT_EQ(done, c.bTry);
    EXPECT_EQ(fresh.read("dst/a.txt"), c.bTry ? "new" : "old");
    // The source disappears in a single case of the four: a move whose retry succeeded. A refused
    // move must leave the file where it was.
    EXPECT_EQ(pathExists(FsSrc + "/a.txt"), !(c.bTry && c.iMode == _Move));
  }
}

TEST_F(TRunSafetyTest, FolderInTheWayAndAttributeWarningsReachTheLog) {
  makeTree(FsSrc, {{"clash", "a file"}, {"b.txt", "B"}});
  // A folder of that name appears at the destination after the listing;
  // the primitive reports attributes it could not carry over for b.txt (a
  // FAT stick refusing owners, say).
  setCopyPrimitivesForTest({[](const TFileEntry_CopyProcess& a, const TCopyItemOptions& o) {
                              // The folder is made just before the real copy of this one item and
                              // holds something, so the copy cannot put a file in its place.
                              if (endsWith(a.FsDestDirItem, "/clash")) ensureDirectory(a.FsDestDirItem + "/inside", 0755);
                              TCopyItemResult r = copyActionItem(a, o);
                              // Added only to a successful result, so the item counts as copied
                              // and the warning is all there is to report.
                              if (r.bOk && endsWith(a.FsSourceDirItem, "/b.txt")) r.sAttributeWarning = "chown: refused";
                              return r;
                            },
                            nullptr});
  profile("Clash", {{"copymode", std::to_string(_SimpleCopy)}});
  const TRunOutcome out = run("Clash");
  // The clash is the only error; incomplete attributes are logged but not counted.
  EXPECT_EQ(out.iErrors, 1);
  const std::string log = dayLog();
  EXPECT_FALSE(lineWith(log, "Am Ziel existiert ein gleichnamiges Verzeichnis: " + logHtml(FsDst + "/clash")).empty())
      << log;
  EXPECT_NE(lineWith(log, "Datei konnte nicht kopiert werden: " + logHtml(FsSrc + "/clash")).find("error"),
            std::string::npos);
  EXPECT_TRUE(isRealFolder(FsDst + "/clash/inside")) << "the folder is left alone";
  EXPECT_NE(lineWith(log, "Attribute und Zeiten nicht vollständig übertragen: " + logHtml(FsDst + "/b.txt"))
                .find("chown: refused"),
            std::string::npos)
      << log;
}

// ---- Links in the destination ---------------------------------------------------------------

TEST_F(TRunSafetyTest, WritesNeverFollowALinkInTheDestination) {
  // Both ways of opening a destination folder have to refuse links, so the whole run is repeated
  // with openat2 switched off.
  for (bool walk : {false, true}) {
    SCOPED_TRACE(walk ? "folder by folder" : "openat2");
    setNoOpenat2ForTest(walk);
    TTempDir fresh;
    FsSrc = fresh.path() + "/src";
    FsDst = fresh.path() + "/dst";
    const std::string outside = fresh.path() + "/outside";
    // One file for each situation: below a link at the top of the destination, below a link inside
    // a real folder, and with no link on its way.
    makeTree(FsSrc, {{"sub/a.txt", "A"}, {"real/deeper/b.txt", "B"}, {"top.txt", "T"}});
    makeTree(FsDst, {{"real/", ""}});
    makeTree(outside, {{"keep.txt", "K"}});
    // Folders of the destination replaced by links to a place the run must not write.
    ASSERT_EQ(::symlink(outside.c_str(), (FsDst + "/sub").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (FsDst + "/real/deeper").c_str()), 0);
    clearLog();
    profile("Links", {{"copymode", std::to_string(_SimpleCopy)}});
    const TRunOutcome out = run("Links");
    // Switched back straight after the run, before any check, because the setting would otherwise
    // carry over to later runs.
    setNoOpenat2ForTest(false);
    // At least one error for each of the two files behind a link.
    EXPECT_GE(out.iErrors, 2);
    EXPECT_EQ(readTree(outside), (TTree{{"keep.txt", "K"}})) << "nothing written through a link";
    EXPECT_EQ(fresh.read("dst/top.txt"), "T") << "the rest of the run goes on";
    const std::string log = dayLog();
    EXPECT_FALSE(lineWith(log, "Am Ziel steht ein symbolischer Link, wo ein Verzeichnis erwartet wird: " +
                                   logHtml(FsDst + "/real/deeper"))
                     .empty())
        << log;
    EXPECT_NE(lineWith(log, "Datei konnte nicht kopiert werden: " + logHtml(FsSrc + "/sub/a.txt")).find("error"),
              std::string::npos)
        << log;
  }
}

// ---- Sparse files -----------------------------------------------------------------------------

TEST_F(TRunSafetyTest, SparseFilesKeepTheirHoles) {
  constexpr int64_t kSize = 64 << 20;
  const std::string data(8192, 'd');
  // Writes two blocks of 8 KiB, at 1 MiB and at 40 MiB, which leaves holes before, between and
  // after them. A failed assertion leaves only this lambda, not the test.
  auto makeSparse = [&](const std::string& path) {
    ensureDirectory(parentPath(path), 0755);
    TFd fd(::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(fd);
    ASSERT_EQ(::pwrite(fd.get(), data.data(), data.size(), 1 << 20), ssize_t(data.size()));
    ASSERT_EQ(::pwrite(fd.get(), data.data(), data.size(), 40 << 20), ssize_t(data.size()));
    ASSERT_EQ(::ftruncate(fd.get(), kSize), 0);  // a trailing hole
  };
  struct TCase {
    const char* sLabel;
    int iCopyRangeErrno;
  };
  for (const TCase& c : {TCase{"copy_file_range", 0}, TCase{"block copy", EXDEV}}) {
    SCOPED_TRACE(c.sLabel);
    TTempDir fresh;
    FsSrc = fresh.path() + "/src";
    FsDst = fresh.path() + "/dst";
    makeSparse(FsSrc + "/disk.img");
    struct stat src {};
    ASSERT_EQ(::stat((FsSrc + "/disk.img").c_str(), &src), 0);
    // st_blocks counts units of 512 bytes. If the source already occupies its full 64 MiB, there
    // are no holes to keep and the test would prove nothing.
    if (int64_t(src.st_blocks) * 512 >= kSize) GTEST_SKIP() << "this file system keeps no holes";
    TCopyTestSeams seams;
    // A reflink would share the source's blocks and bypass the copying under test, so it is made
    // to fail. EXDEV then does the same to copy_file_range in the second round, which leaves the
    // block copy.
    seams.iReflinkErrno = EOPNOTSUPP;
    seams.iCopyRangeErrno = c.iCopyRangeErrno;
    setCopyTestSeams(seams);
    profile("Sparse", {{"copymode", std::to_string(_SimpleCopy)}});
    const TRunOutcome out = run("Sparse");
    clearCopyTestSeams();
    EXPECT_EQ(out.iErrors, 0);
    struct stat dst {};
    ASSERT_EQ(::stat((FsDst + "/disk.img").c_str(), &dst), 0);
    EXPECT_EQ(dst.st_size, kSize);
    // The data is 16 KiB in all, so 1 MiB leaves ample room for the file system's own rounding.
    EXPECT_LE(int64_t(dst.st_blocks) * 512, 1 << 20) << "allocated like the source, not 64 MiB";
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 64 MiB contents on a failure.
    EXPECT_TRUE(readWholeFile(FsDst + "/disk.img") == readWholeFile(FsSrc + "/disk.img")) << "same bytes";
  }
}

// ---- Durability before anything goes ------------------------------------------------------

// What a flush found: the file names and contents of the watched trees at
// the moment it was asked for.
struct TFlushSnapshot {
  // The path the flush was asked for; the tests use it only to explain a failure.
  std::string sPath;
  std::map<std::string, TTree> aTrees;
};

// What a snapshot reads of a watched tree. Opening a file the run has not
// reached yet would make its in-use probe see another open descriptor (and
// refuse the file), so a tree the run still works in is read only where that
// cannot happen.
enum TSnapshotRead {
  srNames,         // names only (contents "")
  srContents,      // every file: a tree the run only writes new files into
  srReplacements,  // temporary files and the files beside them that they replace
};

// Takes a snapshot of the watched trees at each flush for as long as it lives: the constructor
// installs the observer and the destructor removes it. It has to be created after the trees are
// prepared and before the run, and must outlive the run, since the observer holds a pointer to it.
class TFlushRecorder {
public:
  explicit TFlushRecorder(std::vector<std::pair<std::string, TSnapshotRead>> aWatched) : FaWatched(std::move(aWatched)) {
    setFlushObserverForTest([this](const std::string& sPath) {
      TFlushSnapshot snap;
      snap.sPath = sPath;
      // The trees are read before the lock is taken, so threads that flush at the same time wait
      // for each other only while a snapshot is stored.
      for (const auto& [root, how] : FaWatched) snap.aTrees[root] = snapshotOf(root, how);
      std::lock_guard<std::mutex> g(FaLock);
      FaSnapshots.push_back(std::move(snap));
    });
  }
  ~TFlushRecorder() { setFlushObserverForTest({}); }
  // Hands out a copy made under the lock, so the caller can go through it without holding
  // anything.
  std::vector<TFlushSnapshot> snapshots() {
    std::lock_guard<std::mutex> g(FaLock);
    return FaSnapshots;
  }

private:
  static TTree snapshotOf(const std::string& sRoot, TSnapshotRead aHow) {
    if (aHow == srContents) return readTree(sRoot);
    TTree names;
    listInto(sRoot, "", names, false);
    if (aHow == srNames) return names;
    TTree tree = names;
    // Walks over the unchanged list of names while the contents go into the separate copy.
    for (const auto& [rel, content] : names) {
      const size_t slash = rel.rfind('/');
      const std::string folder = slash == std::string::npos ? "" : rel.substr(0, slash + 1);
      const std::string file = rel.substr(folder.size());
      const std::string marker = ".vorsa-";
      if (file.size() < 2 || file[0] != '.' || file.find(marker) == std::string::npos) continue;
      // Recovers the final name from the temporary one. For "d0/.f3.txt.vorsa-x1" the folder is
      // "d0/", the marker starts at position 7 of the file name, and the 6 characters after the
      // leading dot give "d0/f3.txt". Folder entries end in a slash, leave an empty file name and
      // were skipped above.
      const std::string replaced = folder + file.substr(1, file.rfind(marker) - 1);
      // Another thread may have renamed the file since it was listed; "?" then stands for its
      // content and matches nothing the tests look for.
      tree[rel] = readWholeFile(sRoot + "/" + rel).value_or("?");
      if (names.count(replaced)) tree[replaced] = readWholeFile(sRoot + "/" + replaced).value_or("?");
    }
    return tree;
  }
  // Filled before the observer is installed and not changed afterwards, so the flushing threads
  // read it without the lock.
  std::vector<std::pair<std::string, TSnapshotRead>> FaWatched;
  std::mutex FaLock;
  std::vector<TFlushSnapshot> FaSnapshots;
};

TEST_F(TRunSafetyTest, VersionsAreFlushedBeforeTheirOriginalsAreDeleted) {
  makeTree(FsSrc, {{"a.txt", "A"}});
  makeTree(FsDst, {{"old.txt", "O"}, {"sub/older.txt", "P"}});
  settings({{"movefilestobin", "0"}});
  profile("Durable", {{"copymode", std::to_string(_ExactCopy)}, {"backups", "2"}, {"backupdir", FsVersions}});
  // The destination is still being worked on, so only its names are read. The version folder
  // receives nothing but new files, and its contents may be opened.
  TFlushRecorder recorder({{FsDst, srNames}, {FsVersions, srContents}});
  const TRunOutcome out = run("Durable");
  EXPECT_EQ(out.iErrors, 0);
  EXPECT_EQ(readTree(FsDst), (TTree{{"a.txt", "A"}}));
  // Some flush saw every version complete while its original was still there.
  bool flushedFirst = false;
  for (const TFlushSnapshot& f : recorder.snapshots()) {
    const TTree& dst = f.aTrees.at(FsDst);
    const TTree& versions = f.aTrees.at(FsVersions);
    // A single flush has to satisfy all of this at once; originals seen in one and versions in
    // another would not prove the order. count() comes before at(), which throws for a missing
    // name.
    flushedFirst |= dst.count("old.txt") && dst.count("sub/older.txt") && versions.count("1. Backup/old.txt") &&
                    versions.at("1. Backup/old.txt") == "O" && versions.count("1. Backup/sub/older.txt") &&
                    versions.at("1. Backup/sub/older.txt") == "P";
  }
  EXPECT_TRUE(flushedFirst) << "the versions were not flushed before the deletions";
}

TEST_F(TRunSafetyTest, MovesAcrossFileSystemsDeleteTheirSourcesOnlyAfterABatchFlush) {
  // The source on a file system of its own.
  const std::string mountPoint = FaTemp.path() + "/other";
  ensureDirectory(mountPoint, 0755);
  bool mounted = ::geteuid() == 0 && ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=8m") == 0;
  if (!mounted) GTEST_SKIP() << "needs root to mount a tmpfs";
  // Detaches the file system whichever way the test ends, and does so before the fixture removes
  // its temporary folder. The lazy unmount works even if something still has a file open there.
  struct TUnmount {
    std::string s;
    ~TUnmount() { ::umount2(s.c_str(), MNT_DETACH); }
  } unmount{mountPoint};
  // Between two file systems a rename is impossible, so the move has to copy and then delete,
  // which is the order under test.
  FsSrc = mountPoint + "/src";
  TTree source;
  // Lengths from 1000 to 1029 and changing letters make every file different, so mixed-up or
  // cut-off copies would be noticed.
  for (int i = 0; i < 30; ++i) source["f" + std::to_string(i) + ".txt"] = std::string(1000 + i, char('a' + i % 26));
  source["sub/deep.txt"] = "D";
  makeTree(FsSrc, source);
  profile("Across", {{"copymode", std::to_string(_Move)}});
  TFlushRecorder recorder({{FsSrc, srNames}, {FsDst, srContents}});
  const TRunOutcome out = run("Across");
  EXPECT_EQ(out.iErrors, 0) << dayLog();
  TTree expected = source;
  // readTree lists folders as entries of their own, which the source table does not contain.
  expected["sub/"] = "";
  EXPECT_EQ(readTree(FsDst), expected);
  EXPECT_FALSE(pathExists(FsSrc + "/f0.txt"));
  const std::vector<TFlushSnapshot> flushes = recorder.snapshots();
  for (const auto& [name, content] : source) {
    bool seen = false;  // a flush with the copy complete and the source still there
    for (const TFlushSnapshot& f : flushes) {
      const TTree& src = f.aTrees.at(FsSrc);
      const TTree& dst = f.aTrees.at(FsDst);
      // Complete copy and remaining source must meet in the same flush, and this is asked for each
      // file separately.
      seen |= src.count(name) && dst.count(name) && dst.at(name) == content;
    }
    EXPECT_TRUE(seen) << name << ": source deleted before its copy was flushed";
  }
  // 31 files in at most four flushes; flushing file by file would exceed this at once.
  EXPECT_LE(flushes.size(), 4u) << "one flush per batch, not one per file";
}

TEST_F(TRunSafetyTest, ReplacedFilesAreFlushedUnderTheirTemporaryNamesBeforeTheyTakeTheOldPlace) {
  TTree source, old;
  for (int i = 0; i < 40; ++i) {
    // Spreads the 40 files over three folders, so the threads replace files in the same folder as
    // well as in different ones.
    const std::string name = "d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt";
    source[name] = std::string(2000 + i, char('a' + i % 26));
    old[name] = "old " + std::to_string(i);
  }
  source["new.txt"] = "N";
  makeTree(FsSrc, source);
  makeTree(FsDst, old);
  // 946684800 seconds are the first moment of the year 2000 in UTC, multiplied to nanoseconds.
  for (const auto& [name, content] : old)  // older than the source: replaced whatever the compare looks at
    ASSERT_TRUE(setFileTimes(FsDst + "/" + name, 946684800LL * 1000000000, 946684800LL * 1000000000).bOk);
  fourThreads();
  profile("Replace", {{"copymode", std::to_string(_Mirroring)}});
  TFlushRecorder recorder({{FsDst, srReplacements}});
  const TRunOutcome out = run("Replace");
  EXPECT_EQ(out.iErrors, 0) << dayLog();
  TTree expected = source;
  for (const char* d : {"d0/", "d1/", "d2/"}) expected[d] = "";
  EXPECT_TRUE(readTree(FsDst) == expected);
  // 40 replaced files and new.txt, each logged once although four threads shared the work.
  EXPECT_EQ(countOf(dayLog(), "Datei kopiert"), 41);
  const std::vector<TFlushSnapshot> flushes = recorder.snapshots();
  for (const auto& [name, content] : old) {
    // A flush that found the old file in place and the new content complete
    // beside it under a temporary name.
    bool seen = false;
    // For "d1/f1.txt" this gives "d1/" and "f1.txt", so the search below looks for names beginning
    // with "d1/.f1.txt.vorsa-".
    const std::string folder = name.substr(0, name.find('/') + 1);
    const std::string file = name.substr(name.find('/') + 1);
    for (const TFlushSnapshot& f : flushes) {
      const TTree& dst = f.aTrees.at(FsDst);
      // A flush that no longer finds the old content proves nothing about what happened before the
      // replacement, so it is passed over.
      if (!dst.count(name) || dst.at(name) != content) continue;
      for (const auto& [n, c] : dst)
        seen |= startsWith(n, folder + "." + file + ".vorsa-") && c == source.at(name);
    }
    EXPECT_TRUE(seen) << name << ": replaced before its new content was flushed";
  }
  std::string flushed;
  for (const TFlushSnapshot& f : flushes) flushed += " " + f.sPath;
  // Each of the four threads places what waits when its actions are done and
  // once more on its way out (what another thread added meanwhile), and the
  // run flushes once at its end: nine at most for 41 files.
  EXPECT_LE(flushes.size(), 9u) << "one flush per batch, not one per file:" << flushed;
}

// ---- Times without attributes -------------------------------------------------------

TEST_F(TRunSafetyTest, MirrorWithoutAttributesCopiesNothingTheSecondTime) {
  makeTree(FsSrc, {{"a.txt", "A"}, {"sub/b.txt", std::string(100000, 'b')}});
  // 1.5 * 10^18 nanoseconds lie in July 2017, so a destination file that kept the time of copying
  // would clearly differ.
  ASSERT_TRUE(setFileTimes(FsSrc + "/a.txt", 1500000000000000000LL, 1500000000000000000LL));
  profile("NoAttributes", {{"copymode", std::to_string(_Mirroring)}, {"copyfileattributes", "0"}});
  ASSERT_EQ(run("NoAttributes").iErrors, 0);
  EXPECT_EQ(countOf(dayLog(), "Datei kopiert: "), 2);
  TFileMetadata m;
  ASSERT_EQ(readFileMetadata(FsDst + "/a.txt", m), 0);
  // This is what keeps the second run quiet: with the time of copying instead, the files would
  // look different to the next comparison.
  EXPECT_EQ(m.iModifyTime, 1500000000000000000LL) << "the last-write time comes along";
  // The log collects the lines of both runs, so it is emptied to let the count below cover the
  // second run alone.
  clearLog();
  ASSERT_EQ(run("NoAttributes").iErrors, 0);
  EXPECT_EQ(countOf(dayLog(), "Datei kopiert: "), 0) << dayLog();
}

}  // namespace
