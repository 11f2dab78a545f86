// The archive writer against the real 7z program: what goes in, methods and
// encryption, the old archive kept on failure and cancel, volumes.
#include <gtest/gtest.h>

#include <QProcess>

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "copy/uArchiveTexts.h"
#include "copy/uArchiveWriter.h"
#include "platform/uSevenZip.h"
#include "platform/_functions_files.h"
#include "support/uTestSupport.h"
#include "text/language.h"

namespace vorsa {
namespace {

// Builds archives from small trees in a temporary folder and judges them from outside with 7z
// itself. The fixture collects planned entries in FaFiles, job() copies them into a TArchiveJob,
// and buildArchive does the work; the tests then list, test or extract the result and compare it
// with the expected tree. Entries must therefore be added before job() is called. Some tests swap
// in another 7z program or a split fault, which hold for the whole process until TearDown resets
// them.
struct TRun {
  int iExit = -1;
  std::string sOut;
};

// Test side only: the password may be an argument here.
TRun run7z(const QStringList& args, const std::string& sWorkDir = {}) {
  QProcess p;
  // With the null device as input, a 7z that asks for a password meets the end of input at once
  // and does not wait for someone to type.
  p.setStandardInputFile(QProcess::nullDevice());
  // Error output goes into the same text, so a failed check can print everything 7z said.
  p.setProcessChannelMode(QProcess::MergedChannels);
  if (!sWorkDir.empty()) p.setWorkingDirectory(QString::fromStdString(sWorkDir));
  p.start("7z", args);
  // After 60 seconds the program is killed; the second wait lets it end before the object goes. A
  // killed run is no normal exit and so reports -1.
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll().toStdString()};
}

// Decodes UTF-8, so it is used for archive paths and passwords and not for the file name with a
// latin-1 byte.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Relative path -> content ("<dir>" for folders, "-> target" for links), bytes exact.
void readTree(const std::string& sRoot, const std::string& sRel, std::map<std::string, std::string>& out) {
  const std::string sDir = sRel.empty() ? sRoot : sRoot + "/" + sRel;
  DIR* d = ::opendir(sDir.c_str());
  // A folder that cannot be opened adds nothing, so a missing output folder shows up as an empty
  // tree in the comparison.
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    // Following these two entries would make the recursion endless.
    if (n == "." || n == "..") continue;
    const std::string rel = sRel.empty() ? n : sRel + "/" + n;
    const std::string full = sRoot + "/" + rel;
    // lstat looks at the link itself, so a link is recorded as one and never walked into.
    struct stat st {};
    ::lstat(full.c_str(), &st);
    if (S_ISDIR(st.st_mode)) {
      out[rel] = "<dir>";
      readTree(sRoot, rel, out);
    } else if (S_ISLNK(st.st_mode)) {
      char buf[4096];
      const ssize_t k = ::readlink(full.c_str(), buf, sizeof buf);
      // readlink writes no end mark and gives -1 on failure: the length comes from its result,
      // with a failure counted as 0.
      out[rel] = "-> " + std::string(buf, size_t(std::max<ssize_t>(k, 0)));
    } else {
      std::ifstream f(full, std::ios::binary);
      out[rel] = std::string(std::istreambuf_iterator<char>(f), {});
    }
  }
  ::closedir(d);
}

// The same seed gives the same bytes, so runs can be repeated. Random data hardly compresses,
// which keeps archive sizes close to the input.
std::string randomBytes(size_t n, unsigned iSeed) {
  std::mt19937_64 g(iSeed);
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i += 8) {
    const uint64_t v = g();
    // The last block may be short: for n = 10 the second round copies 2 bytes, so nothing is
    // written past the end.
    std::memcpy(&s[i], &v, std::min<size_t>(8, n - i));
  }
  return s;
}

class TArchiveWriterTest : public test::TDataDirTest {
public:
  void SetUp() override {
    TDataDirTest::SetUp();
    // Skipping here keeps the test body from running; TearDown still runs.
    if (findSevenZipProgram().empty()) GTEST_SKIP() << "no 7z program";
    FsSrc = FaTemp.path() + "/src";
    FsDst = FaTemp.path() + "/dst";
    ensureDirectory(FsSrc);
    ensureDirectory(FsDst);
  }
  // Clears both overrides even after a failed test; an empty program name goes back to the normal
  // search.
  void TearDown() override {
    setSevenZipProgramForTest("");
    setSplitFaultForTest({});
    TDataDirTest::TearDown();
  }

  // Makes the file on disk and plans it in one step, so tests that want a missing or unreadable
  // file spoil it afterwards.
  void addFile(const std::string& sRel, const std::string& sContent) {
    ensureDirectory(parentPath(FsSrc + "/" + sRel), 0755);
    // The stream is a temporary and closes at the end of this statement, so the content is on disk
    // before the archive is built.
    std::ofstream(FsSrc + "/" + sRel, std::ios::binary) << sContent;
    TFileEntry_CopyProcess a;
    a.FsSourceDirItem = FsSrc + "/" + sRel;
    a.FsDestDirItem = FsDst + "/" + sRel;
    a.FiFileSize = int64_t(sContent.size());
    FaFiles.push_back(a);
  }
  // Plans an item only; the caller makes it on disk. Folders carry a trailing slash on their
  // source path.
  void addAction(const std::string& sRel, TProcessFileAction aKind, TDataType aType = dtFile) {
    TFileEntry_CopyProcess a;
    a.FaFileAction = aKind;
    a.FaDataType = aType;
    a.FsSourceDirItem = FsSrc + "/" + sRel + (aType == dtDirectory ? "/" : "");
    a.FsDestDirItem = FsDst + "/" + sRel;
    FaFiles.push_back(a);
  }

  // Takes a copy of the plan, so entries added later are not in the job. The line callback holds
  // this fixture and sorts messages into errors and all other lines.
  TArchiveJob job(const std::string& sType = "zip") {
    TArchiveJob j;
    j.aSettings.sArchiveType = sType;
    j.sSourceDir = FsSrc + "/";
    j.sDestinationDir = FsDst + "/";
    j.sProfileName = "P";
    j.sArchiveName = "backup." + sType;
    j.aFiles = FaFiles;
    j.onLine = [this](const std::string& s, TArchiveLineKind aKind, int) {
      (aKind == alError ? FslErrors : FslLines).push_back(s);
    };
    return j;
  }
  std::string archive(const std::string& sType = "zip") const { return FsDst + "/backup." + sType; }

  // Extracts into a fresh folder; the password only as a test-side argument.
  std::map<std::string, std::string> extract(const std::string& sArchive, const std::string& sPassword = {}) {
    // The counter gives every extraction its own folder, so files of an earlier one cannot mix in.
    const std::string sOut = FaTemp.path() + "/out" + std::to_string(++FiExtract);
    QStringList a{"x", "-y", "-snl", "-o" + q(sOut), q(sArchive)};
    // Placed right after the command. The switch is given even for an empty password, so 7z has no
    // reason to ask for one.
    a.insert(1, "-p" + q(sPassword));
    const TRun r = run7z(a);
    // An EXPECT, because ASSERT cannot leave a function that returns a value.
    EXPECT_EQ(r.iExit, 0) << r.sOut;
    std::map<std::string, std::string> tree;
    readTree(sOut, "", tree);
    return tree;
  }
  std::vector<std::string> leftovers() const {  // anything but the archive and its parts
    std::map<std::string, std::string> t;
    readTree(FsDst, "", t);
    std::vector<std::string> sl;
    // Picks the paths that begin with ".vorsa", seen from the destination folder; a finished or
    // failed build must leave none.
    for (auto& [k, v] : t)
      if (startsWith(k, ".vorsa")) sl.push_back(k);
    return sl;
  }

  std::string FsSrc, FsDst;
  // The planned entries in the order they were added; tests change the action of the last one
  // through back().
  std::vector<TFileEntry_CopyProcess> FaFiles;
  std::vector<std::string> FslLines, FslErrors;
  int FiExtract = 0;
};

// Names that break list files, option parsing or text conversion.
void addOddTree(TArchiveWriterTest& t, std::map<std::string, std::string>& expected) {
  // The three zero bytes need an explicit length, since a literal would end at the first. The byte
  // \xe9 alone is not valid UTF-8, so that name survives only if it is handled as bytes.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a b.txt", "spaces"},           {"-dash", "leading dash"},     {"@at", "at sign"},
      {"st*r?", "wildcards"},          {"non\xe9utf8", "latin-1 name"}, {"nl\nname", "newline"},
      {" lead and trail ", "blanks"},  {"sub/ü.txt", "umlaut"},       {"sub/deep/x.bin", std::string(3, '\0')},
      {"empty.txt", ""}};
  for (auto& [n, c] : files) {
    t.addFile(n, c);
    expected[n] = c;
  }
  // Folders are not planned here, but they appear in the extracted tree because files lie in them.
  expected["sub"] = expected["sub/deep"] = "<dir>";
}

// The fixture already derives from a gtest test, so the parameter comes from the separate
// interface and not from TestWithParam.
class TArchiveTypeTest : public TArchiveWriterTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TArchiveTypeTest, OddNamesSurviveAndTestPasses) {
  const std::string sType = GetParam();
  std::map<std::string, std::string> expected;
  addOddTree(*this, expected);
  ensureDirectory(FsSrc + "/empty dir", 0755);
  addAction("empty dir", paCopy, dtDirectory);
  expected["empty dir"] = "<dir>";
  ASSERT_EQ(::symlink("a b.txt", (FsSrc + "/link").c_str()), 0);
  addAction("link", paCopy);
  expected["link"] = "-> a b.txt";
  // An absolute target outside the source tree; had the link been followed, the content of that
  // file would be in the archive.
  ASSERT_EQ(::symlink("/etc/passwd", (FsSrc + "/outside").c_str()), 0);
  addAction("outside", paCopy);
  // This file and the moved one exist on disk but are absent from the expected tree, so the
  // comparison fails if either gets in.
  addFile("not-planned", "x");
  FaFiles.back().FaFileAction = paDelete;  // only copies go in
  addFile("moved", "x");
  FaFiles.back().FaFileAction = paMove;

  std::vector<int64_t> aProgress;
  TArchiveJob j = job(sType);
  j.onProgress = [&](int64_t iDone, int64_t iTotal) {
    aProgress.push_back(iDone);
    // Done may reach the total but not pass it. Together with the sorted check below, progress
    // never runs backwards, though equal reports may follow each other.
    EXPECT_LE(iDone, iTotal);
  };
  const TArchiveResult r = buildArchive(j);
  ASSERT_TRUE(r.bOk) << joinStrings(FslErrors, "\n");
  EXPECT_EQ(r.iErrors, 0);
  // The planned empty folder is archived but not counted.
  EXPECT_EQ(r.iArchived, 12);  // ten files and two links
  EXPECT_EQ(r.sArchivePath, archive(sType));
  EXPECT_TRUE(FslErrors.empty()) << joinStrings(FslErrors, "\n");
  EXPECT_EQ(run7z({"t", q(archive(sType))}).iExit, 0);
  auto tree = extract(archive(sType));
  // Stored as a link, never followed out of the tree (7z re-roots absolute
  // link targets when it extracts).
  EXPECT_TRUE(startsWith(tree["outside"], "-> ") && endsWith(tree["outside"], "/etc/passwd")) << tree["outside"];
  // Checked on its own above and taken out, because its extracted target is not the literal one
  // that was planned.
  tree.erase("outside");
  EXPECT_EQ(tree, expected);
  EXPECT_TRUE(leftovers().empty());
  ASSERT_FALSE(aProgress.empty());
  EXPECT_TRUE(std::is_sorted(aProgress.begin(), aProgress.end()));
  int iArchivedLines = 0;
  // Adds 1 for each line that begins with this text; a match further inside the line does not
  // count.
  for (auto& l : FslLines) iArchivedLines += l.find("Datei archiviert: ") == 0;
  EXPECT_EQ(iArchivedLines, 12);
  // The newline of a name never breaks a log line.
  for (auto& l : FslLines) EXPECT_EQ(l.find('\n'), std::string::npos);
}

// Building again replaces the archive instead of adding to it.
TEST_P(TArchiveTypeTest, SecondBuildReplacesTheArchive) {
  const std::string sType = GetParam();
  addFile("old.txt", "old");
  ASSERT_TRUE(buildArchive(job(sType)).bOk);
  // Both the plan and the disk lose the old file. 7z adds to an archive that already exists, so
  // old.txt would still show up if the second build wrote into the first archive.
  FaFiles.clear();
  ::unlink((FsSrc + "/old.txt").c_str());
  addFile("new.txt", "new");
  ASSERT_TRUE(buildArchive(job(sType)).bOk);
  EXPECT_EQ(extract(archive(sType)), (std::map<std::string, std::string>{{"new.txt", "new"}}));
}

INSTANTIATE_TEST_SUITE_P(Types, TArchiveTypeTest, ::testing::Values("zip", "7z"),
                         [](const auto& info) { return test::caseName(info.param); });

struct TMethodCase {
  const char* sType;
  const char* sMethod;
  int iLevel;
  int iThreads;
  // What 7z reports, which can differ from the method asked for.
  const char* sListed;  // in 7z's "Method = " line
};

class TArchiveMethodTest : public TArchiveWriterTest, public ::testing::WithParamInterface<TMethodCase> {};

TEST_P(TArchiveMethodTest, MethodIsUsedAndArchiveTests) {
  const TMethodCase& c = GetParam();
  // A well compressible part and a random part: 200000 + 2000 here and 50000 below make the 252000
  // bytes checked at the end.
  addFile("text.txt", std::string(200000, 'a') + randomBytes(2000, 1));
  addFile("b/random.bin", randomBytes(50000, 2));
  TArchiveJob j = job(c.sType);
  j.aSettings.sArchiveCompressMethod = c.sMethod;
  j.aSettings.iArchiveCompressLevel = c.iLevel;
  j.aSettings.iArchiveCompressThreads = c.iThreads;
  j.aSettings.iArchiveDirectorySize = 64;  // below the data size, so 7z keeps it
  const TArchiveResult r = buildArchive(j);
  ASSERT_TRUE(r.bOk) << joinStrings(FslErrors, "\n");
  const TRun t = run7z({"t", "-slt", q(archive(c.sType))});
  EXPECT_EQ(t.iExit, 0) << t.sOut;
  const TRun l = run7z({"l", "-slt", q(archive(c.sType))});
  // Searches for the start of the value only, as 7z can add details behind the method name.
  EXPECT_NE(l.sOut.find(std::string("Method = ") + c.sListed), std::string::npos) << l.sOut;
  // The ratio is the archive against the bytes that went in.
  EXPECT_EQ(r.iBytesIn, 252000);
  // The ratio is capped at 100. An archive of 126000 bytes gives 50, while a stored one is larger
  // than its input because of its headers and gives 100.
  EXPECT_NEAR(r.dRatio, std::min(100.0, double(r.iArchiveSize) * 100.0 / 252000.0), 0.01);
}

// The rows hold the mapping rules: level 0 means no compression for either type, an unknown method
// falls back to Deflate, and LZMA2 becomes LZMA in a zip. In "LZMA2:16" the 16 is a power of two:
// 2^16 bytes are the 64 KiB set as dictionary size.
INSTANTIATE_TEST_SUITE_P(
    Methods, TArchiveMethodTest,
    ::testing::Values(TMethodCase{"zip", "cmCopy", 6, 1, "Store"}, TMethodCase{"zip", "cmDeflate", 0, 1, "Store"},
                      TMethodCase{"zip", "cmDeflate", 9, 2, "Deflate"}, TMethodCase{"zip", "cmDeflate64", 6, 1, "Deflate64"},
                      TMethodCase{"zip", "cmBZip2", 5, 2, "BZip2"}, TMethodCase{"zip", "cmLZMA", 6, 0, "LZMA"},
                      TMethodCase{"zip", "cmLZMA2", 6, 1, "LZMA"}, TMethodCase{"zip", "cmPPMd", 6, 1, "PPMd"} /* 64 KiB raised to zip's 1 MiB */,
                      TMethodCase{"zip", "nonsense", 6, 1, "Deflate"},
                      // The method key is zip's: 7z keeps LZMA2 with the stored dictionary size.
                      TMethodCase{"7z", "cmCopy", 6, 1, "LZMA2:16"}, TMethodCase{"7z", "cmDeflate", 6, 1, "LZMA2:16"},
                      TMethodCase{"7z", "cmBZip2", 9, 2, "LZMA2:16"}, TMethodCase{"7z", "cmLZMA2", 9, 10, "LZMA2:16"},
                      TMethodCase{"7z", "cmPPMd", 1, 1, "LZMA2:16"}, TMethodCase{"7z", "cmDeflate", 0, 1, "Copy"}),
    [](const auto& info) {
      // Type, method, level and thread count together keep the names unique, as gtest requires;
      // Deflate in a zip occurs with two levels.
      const TMethodCase& c = info.param;
      return test::caseName(c.sType) + "_" + c.sMethod + "_Level" + std::to_string(c.iLevel) + "_Threads" +
             std::to_string(c.iThreads);
    });

struct TCryptCase {
  const char* sType;
  const char* sMethod;
  bool bEncryptHeader;
  const char* sListed;
  // Each one contains "eim", the piece the test looks for in arguments and messages. Quotes,
  // blanks and a "-p" inside would show a password that is split or read as an option.
  const char* sPassword;
};

class TArchiveCryptTest : public TArchiveWriterTest, public ::testing::WithParamInterface<TCryptCase> {};

TEST_P(TArchiveCryptTest, NeedsThePasswordWhichNeverShows) {
  const TCryptCase& c = GetParam();
  const std::string sPassword = c.sPassword;
  addFile("secret name.txt", "top secret content");
  // A wrapper in front of 7z records the arguments it got.
  const std::string sArgs = FaTemp.file("args.txt");
  const std::string sWrapper = FaTemp.file("7z-wrapper");
  // The script notes its arguments one per line and its own command line, then exec puts the real
  // 7z in its place with the same standard input. The real path is looked up here, before the
  // wrapper is set below; the other way round the script would call itself.
  writeFileAtomic(sWrapper, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + sArgs + "'\ncat /proc/$$/cmdline >> '" + sArgs +
                                "'\nexec " + findSevenZipProgram() + " \"$@\"\n",
                  0700);
  setSevenZipProgramForTest(sWrapper);
  TArchiveJob j = job(c.sType);
  j.aSettings.sArchivePassword = sPassword;
  j.aSettings.sArchiveEncryptionMethod = c.sMethod;
  j.aSettings.bArchiveEncryptFileHeader = c.bEncryptHeader;
  const TArchiveResult r = buildArchive(j);
  ASSERT_TRUE(r.bOk) << joinStrings(FslErrors, "\n");

  const std::string a = archive(c.sType);
  // run7z starts "7z" directly and not through the wrapper, so the passwords given here never
  // reach the recorded arguments.
  EXPECT_NE(run7z({"t", "-pwrong", q(a)}).iExit, 0);
  EXPECT_EQ(run7z({"t", "-p" + q(sPassword), q(a)}).iExit, 0);
  const TRun listed = run7z({"l", "-slt", "-p" + q(sPassword), q(a)});
  EXPECT_NE(listed.sOut.find(c.sListed), std::string::npos) << listed.sOut;
  // Only the listing text matters, not the exit code: with encrypted headers even the file name
  // must stay hidden.
  const TRun withoutPassword = run7z({"l", q(a)});
  if (c.bEncryptHeader) {
    EXPECT_EQ(withoutPassword.sOut.find("secret name.txt"), std::string::npos) << withoutPassword.sOut;
  }
  EXPECT_EQ(extract(a, sPassword), (std::map<std::string, std::string>{{"secret name.txt", "top secret content"}}));

  const auto sRecorded = readWholeFile(sArgs);
  ASSERT_TRUE(sRecorded.has_value());
  EXPECT_NE(sRecorded->find("\n-p\n"), std::string::npos);  // asked for, value on standard input
  // A fragment is searched for, not the whole password, so one changed by quoting or cut at a
  // blank would still be found.
  EXPECT_EQ(sRecorded->find("eim"), std::string::npos);
  for (auto& l : FslLines) EXPECT_EQ(l.find("eim"), std::string::npos) << l;
  for (auto& l : FslErrors) EXPECT_EQ(l.find("eim"), std::string::npos) << l;
}

// For 7z the method key does not decide: even emNone with a password gives 7zAES. One row also
// encrypts the header.
INSTANTIATE_TEST_SUITE_P(
    Encryption, TArchiveCryptTest,
    ::testing::Values(TCryptCase{"zip", "emAES128", false, "AES-128", "Geh eim'\"$(x)"},
                      TCryptCase{"zip", "emAES192", false, "AES-192", "Geh eim -p"},
                      TCryptCase{"zip", "emAES256", false, "AES-256", " Geh eim "},
                      TCryptCase{"zip", "emZipCrypto", false, "ZipCrypto", "Geh eim"},
                      TCryptCase{"7z", "emNone", true, "7zAES", "Geh eim'\"$(x)ß"},
                      TCryptCase{"7z", "emAES128", false, "7zAES", "Geh eim"}),
    [](const auto& info) { return test::caseName(info.param.sType) + "_" + info.param.sMethod; });

// CI starts the program without standard input: the pipes must not land on fd 0.
TEST_F(TArchiveWriterTest, PasswordArrivesWithStandardInputClosed) {
  addFile("a.txt", "x");
  TArchiveJob j = job("7z");
  j.aSettings.sArchivePassword = "pw";
  // Keeps a copy of standard input. Once 0 is closed it is the lowest free number, which the
  // system hands to the next descriptor opened, so a pipe made during the build can land there.
  const int iSaved = ::dup(0);
  ASSERT_GE(iSaved, 0);
  ::close(0);
  const TArchiveResult r = buildArchive(j);
  ::dup2(iSaved, 0);
  ::close(iSaved);
  // Checked only after standard input is back, since a failed ASSERT leaves the test at once.
  ASSERT_TRUE(r.bOk) << joinStrings(FslErrors, "\n");
  EXPECT_EQ(run7z({"t", "-ppw", q(archive("7z"))}).iExit, 0);
  // The wrong password has to fail, otherwise the archive could just as well be unencrypted.
  EXPECT_NE(run7z({"t", "-pwrong", q(archive("7z"))}).iExit, 0);
}

TEST_F(TArchiveWriterTest, ZipWithoutEncryptionMethodStaysPlain) {
  addFile("a.txt", "plain");
  TArchiveJob j = job("zip");
  j.aSettings.sArchivePassword = "pw";
  ASSERT_TRUE(buildArchive(j).bOk);
  // A wrong password passes the test because nothing in the archive is encrypted.
  EXPECT_EQ(run7z({"t", "-pwrong", q(archive())}).iExit, 0);
}

TEST_F(TArchiveWriterTest, UnusablePasswordIsAnErrorNotAPlainArchive) {
  addFile("a.txt", "x");
  // Line breaks are refused for both types, and characters outside ASCII for zip. The 7z row of
  // the encryption tests shows that 7z accepts such characters.
  const struct {
    const char* sType;
    const char* sPassword;
  } aCases[] = {{"7z", "first\nsecond"}, {"zip", "first\rsecond"}, {"zip", "Kennwort\xc3\x9f"}};
  for (const auto& c : aCases) {
    // Cleared in each round, as exactly one message is expected per case.
    FslErrors.clear();
    TArchiveJob j = job(c.sType);
    j.aSettings.sArchivePassword = c.sPassword;
    j.aSettings.sArchiveEncryptionMethod = "emAES256";
    const TArchiveResult r = buildArchive(j);
    EXPECT_FALSE(r.bOk) << c.sType;
    EXPECT_EQ(r.iErrors, 1) << c.sType;
    EXPECT_EQ(FslErrors.size(), 1u);
    EXPECT_FALSE(pathExists(archive(c.sType)));
  }
  // A stored password that could not be read is no reason to write the archive in clear.
  for (const char* sType : {"7z", "zip"}) {
    FslErrors.clear();
    TArchiveJob j = job(sType);
    // The password itself stays empty here, so without this flag the job would look like one that
    // needs no encryption.
    j.aSettings.bArchivePasswordUnreadable = true;
    j.aSettings.sArchivePasswordStored = "AbCdEf";
    j.aSettings.sArchiveEncryptionMethod = "emAES256";
    EXPECT_FALSE(buildArchive(j).bOk) << sType;
    ASSERT_EQ(FslErrors.size(), 1u);
    EXPECT_NE(FslErrors[0].find(tx(archiveTexts().sPasswordUnreadable)), std::string::npos) << FslErrors[0];
    EXPECT_FALSE(pathExists(archive(sType)));
  }
}

TEST_F(TArchiveWriterTest, MissingFileIsAnErrorAndTheRestGoesIn) {
  addFile("keep.txt", "k");
  addFile("gone.txt", "g");
  ::unlink((FsSrc + "/gone.txt").c_str());
  addFile("locked.txt", "l");
  // Root can read a file whatever its mode. As root only the missing file fails and two files go
  // in; otherwise two fail and one goes in.
  const bool bRoot = ::geteuid() == 0;
  if (!bRoot) ::chmod((FsSrc + "/locked.txt").c_str(), 0);
  const TArchiveResult r = buildArchive(job());
  // Single files that fail are counted as errors but do not make the build fail.
  ASSERT_TRUE(r.bOk);
  EXPECT_EQ(r.iErrors, bRoot ? 1 : 2);
  ASSERT_EQ(FslErrors.size(), size_t(r.iErrors));
  EXPECT_NE(FslErrors[0].find("Datei konnte nicht archiviert werden: "), std::string::npos);
  EXPECT_NE(FslErrors[0].find("gone.txt"), std::string::npos);
  const auto tree = extract(archive());
  EXPECT_EQ(tree.count("keep.txt"), 1u);
  EXPECT_EQ(tree.count("gone.txt"), 0u);
  EXPECT_EQ(r.iArchived, bRoot ? 2 : 1);
}

TEST_F(TArchiveWriterTest, FailedBuildKeepsThePreviousArchive) {
  // Not a real archive on purpose: any rewrite of it would change this text.
  writeFileAtomic(archive(), "previous archive");
  addFile("a.txt", "x");
  // A 7z that writes half an archive and fails.
  const std::string sFake = FaTemp.file("7z-broken");
  // Writes a stub to every argument that ends in .zip or .7z, reports an error and exits with 2,
  // so the output file exists although the run failed.
  writeFileAtomic(sFake,
                  "#!/bin/sh\nfor a; do case \"$a\" in *.zip|*.7z) printf 'PK-partial' > \"$a\";; esac; done\n"
                  "echo 'ERROR: disk full' >&2\nexit 2\n",
                  0700);
  setSevenZipProgramForTest(sFake);
  const TArchiveResult r = buildArchive(job());
  EXPECT_FALSE(r.bOk);
  EXPECT_GE(r.iErrors, 1);
  EXPECT_EQ(readWholeFile(archive()).value_or(""), "previous archive");
  EXPECT_TRUE(leftovers().empty());
  ASSERT_FALSE(FslErrors.empty());
  // The text 7z wrote to its error output has to reach the user, in the last message.
  EXPECT_NE(FslErrors.back().find("disk full"), std::string::npos);
}

TEST_F(TArchiveWriterTest, NoProgramCancelsTheRun) {
  addFile("a.txt", "x");
  setSevenZipProgramForTest(FaTemp.file("no-such-7z"));
  const TArchiveResult r = buildArchive(job());
  // A missing program ends the whole run, unlike the failed build above, which is only checked for
  // errors.
  EXPECT_TRUE(r.bCancelRun);
  EXPECT_FALSE(r.bOk);
  EXPECT_EQ(r.iErrors, 1);

  // With nothing beside the program and an empty PATH there is no 7z to find.
  setSevenZipProgramForTest("");
  // Copied into a string, since the pointer from getenv may no longer hold after setenv. PATH is
  // restored before any check.
  const std::string sPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", FaTemp.path().c_str(), 1);
  const std::string sFound = findSevenZipProgram();
  setenv("PATH", sPath.c_str(), 1);
  // A 7z lying beside the test program is found without PATH, so the empty result is expected only
  // where there is none.
  if (!fileExists(joinPath(parentPath(executablePath()), "7z"))) {
    EXPECT_EQ(sFound, "");
  }
}

TEST_F(TArchiveWriterTest, CancelKillsSevenZipAndKeepsThePreviousArchive) {
  writeFileAtomic(archive("7z"), "previous archive");
  // 24 MiB of random data at level 9 keep 7z busy long enough for the cancel to meet it at work.
  addFile("big.bin", randomBytes(24 << 20, 3));
  std::atomic<bool> bCancel{false};
  TArchiveJob j = job("7z");
  j.aSettings.sArchiveCompressMethod = "cmLZMA2";
  j.aSettings.iArchiveCompressLevel = 9;
  // The first progress report triggers the cancel, so 7z is running by then; the flag is atomic in
  // case the callbacks come from different threads.
  j.onProgress = [&](int64_t, int64_t) { bCancel = true; };
  j.isCancelled = [&] { return bCancel.load(); };
  const auto aStart = std::chrono::steady_clock::now();
  const TArchiveResult r = buildArchive(j);
  // A generous limit that shows the build stopped and did not wait without end.
  EXPECT_LT(std::chrono::steady_clock::now() - aStart, std::chrono::seconds(20));
  EXPECT_TRUE(r.bCancelled);
  EXPECT_FALSE(r.bOk);
  EXPECT_EQ(readWholeFile(archive("7z")).value_or(""), "previous archive");
  EXPECT_TRUE(leftovers().empty());
}

class TArchiveVolumeTest : public TArchiveWriterTest {
protected:
  TArchiveJob volumeJob(int64_t iVolumeKiB) {
    TArchiveJob j = job();
    // Copying without compression keeps the archive about as large as its input, so the number of
    // parts can be foretold.
    j.aSettings.sArchiveCompressMethod = "cmCopy";
    j.aSettings.iArchiveVolumeSize = iVolumeKiB;
    return j;
  }
};

TEST_F(TArchiveVolumeTest, SplitsIntoPartsThatJoinBack) {
  // 25 MiB in volumes of 10240 KiB, which is 10 MiB each, give two full parts and a shorter third.
  addFile("big.bin", randomBytes(25 << 20, 4));
  const TArchiveResult r = buildArchive(volumeJob(10240));
  ASSERT_TRUE(r.bOk) << joinStrings(FslErrors, "\n");
  // An ASSERT, because the lines below index into the list.
  ASSERT_EQ(r.slParts.size(), 3u);
  EXPECT_EQ(r.slParts[0], archive() + ".part1");
  EXPECT_EQ(r.slParts[2], archive() + ".part3");
  struct stat st {};
  ASSERT_EQ(::stat(r.slParts[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 10240 * 1024);
  EXPECT_FALSE(pathExists(archive()));  // the whole archive is not kept beside its parts
  EXPECT_TRUE(leftovers().empty());
  ASSERT_EQ(r.sJoinScript, archive() + ".sh");

  QProcess sh;  // the script works from any current folder
  // Started from the root folder, the script can only find the parts if it does not rely on the
  // current folder.
  sh.setWorkingDirectory("/");
  sh.start("/bin/sh", {q(r.sJoinScript)});
  ASSERT_TRUE(sh.waitForFinished(30000));
  EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
  // The script puts the archive back under its original name, and 7z checks the joined data.
  EXPECT_EQ(run7z({"t", q(archive())}).iExit, 0);
  EXPECT_EQ(extract(archive())["big.bin"].size(), size_t(25 << 20));
}

TEST_F(TArchiveVolumeTest, SmallArchiveStaysWhole) {
  addFile("small.bin", randomBytes(5 << 20, 5));
  const TArchiveResult r = buildArchive(volumeJob(10240));
  ASSERT_TRUE(r.bOk);
  // 5 MiB fit into one 10 MiB volume, so no parts are made and the archive keeps its plain name.
  EXPECT_TRUE(r.slParts.empty());
  EXPECT_EQ(run7z({"t", q(archive())}).iExit, 0);
  EXPECT_FALSE(pathExists(archive() + ".part1"));
}

TEST_F(TArchiveVolumeTest, SplitErrorKeepsTheWholeArchive) {
  addFile("big.bin", randomBytes(3 << 20, 6));
  // Returning false makes the split fail at part 2, after part 1 has been dealt with.
  setSplitFaultForTest([](int iPart) { return iPart != 2; });
  const TArchiveResult r = buildArchive(volumeJob(1024));
  // The archive itself is complete, so the build counts as good and the failed split is one error.
  EXPECT_TRUE(r.bOk);
  EXPECT_EQ(r.iErrors, 1);
  EXPECT_TRUE(r.slParts.empty());
  EXPECT_EQ(run7z({"t", q(archive())}).iExit, 0);
  // 3 MiB of data plus headers need four parts of 1 MiB, hence the range; part 1 must be gone too.
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(pathExists(archive() + ".part" + std::to_string(i))) << i;
  EXPECT_FALSE(pathExists(archive() + ".sh"));
  EXPECT_TRUE(leftovers().empty());
}

TEST(TSevenZipProgress, ParsesPercentagesAcrossChunks) {
  TSevenZipProgressParser p;
  // The trailing "2" has no percent sign yet, so it is kept for the next chunk and 0 is reported.
  // "0M" is no percentage.
  EXPECT_EQ(p.feed("  0M Scan\b\b\b\b\b\b\b\b\b         \b\b\b\b\b\b\b\b\b  0%\b\b\b\b    \b\b\b\b  2"), 0);
  // The kept "2" and this "5%" join to 25.
  EXPECT_EQ(p.feed("5% 2 + big.bin\b\b\b\b"), 25);
  // 93% stands at the very end with nothing behind it, so it is held back and comes out with the
  // backspace of the next call.
  EXPECT_EQ(p.feed(" 59% 2 + 100% sure.txt\b 93%"), 59);  // a name that looks like a percentage is no token start
  EXPECT_EQ(p.feed("\b"), 93);
  // -1 means the chunk brought no new percentage.
  EXPECT_EQ(p.feed("no progress here\n"), -1);
}

}  // namespace
}  // namespace vorsa
