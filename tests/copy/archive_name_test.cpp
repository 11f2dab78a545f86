// Archive names by name type and mask, their clean-up, and the temporary
// placeholder of archive runs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/uIniFile.h"
#include "copy/uArchiveName.h"
#include "platform/_functions_files.h"
#include "profiles/uGlobalSettings.h"
#include "support/uTestSupport.h"
#include "text/language.h"

namespace vorsa {
namespace {

// Checks how an archive gets its file name and how the temporary placeholder of a run is made and
// removed. Each table row passes through archiveExtension, archiveBaseName and cleanArchiveName in
// that order, with a fixed time, computer and user, so the results depend on the row alone. The
// placeholder tests use a data folder of their own: creating one records its path in settings.dat,
// and the clean-up works from that record. The language is shared by the whole process and is
// therefore put back after each row.
struct TNameCase {
  const char* sWhat;
  TLanguageList aLanguage;
  TArchiveNameType aType;
  const char* sMask;
  const char* sSource;
  const char* sType;
  const char* sExpected;  // after cleanArchiveName
};

class TArchiveNameTest : public ::testing::TestWithParam<TNameCase> {
protected:
  // Rows with EN would otherwise leave English set for whatever test runs next.
  void TearDown() override { setLanguage(DE); }
};

TEST_P(TArchiveNameTest, GivesTheCleanedName) {
  const TNameCase& c = GetParam();
  setLanguage(c.aLanguage);
  TArchiveNameContext ctx;
  // The single-digit hour tells %hh% from %h%: 08 against 8.
  ctx.aNow = localUnixFromParts(2026, 12, 12, 8, 10, 0);
  // Longer than the 16 characters a name keeps of it: "PC1-with-a-very-" is what remains.
  ctx.sComputerName = "PC1-with-a-very-long-name";
  ctx.sUserName = "anna";
  // The type is brought into one form here: "7Z" gives .7z, and the unknown "rar" gives .zip.
  const std::string sExt = archiveExtension(c.sType);
  // The blanks around the profile name are there to be trimmed; the blank mask row expects "My
  // Profile.zip".
  EXPECT_EQ(cleanArchiveName(archiveBaseName(c.aType, c.sMask, c.sSource, "  My Profile ", sExt, ctx)), c.sExpected)
      << c.sWhat;
}

// Each description also becomes the test's name, so no two may be alike. Device names are removed
// wherever they stand, but only in capitals: "AUXaCLOCK$b" leaves "ab", while the final "con"
// stays. Slashes and colons turn into dashes, so 08:10:00 ends as 08-10-00.
INSTANTIATE_TEST_SUITE_P(
    Names, TArchiveNameTest,
    ::testing::Values(
        TNameCase{"source name", DE, anSourceName, "", "/data/Photos/", "zip", "Photos.zip"},
        TNameCase{"source name, type in capitals", DE, anSourceName, "", "/data/Photos", "7Z", "Photos.7z"},
        TNameCase{"unknown type is zip", DE, anSourceName, "", "/data/Photos", "rar", "Photos.zip"},
        TNameCase{"source is the root", DE, anSourceName, "", "/", "zip", "root.zip"},
        TNameCase{"date and time, German", DE, anDateTime, "", "/data/x", "zip", "12.12.2026 08-10-00.zip"},
        TNameCase{"date and time, English slashes", EN, anDateTime, "", "/data/x", "zip", "12-12-2026 08-10-00.zip"},
        TNameCase{"mask with date and computer (16 chars)", DE, anCustomMask, "Backup_%yyyy%-%mm%-%dd%_%computername%",
                  "/data/x", "7z", "Backup_2026-12-12_PC1-with-a-very-.7z"},
        TNameCase{"mask with every time placeholder", DE, anCustomMask, "%yy%%m%%d%-%hh%%nn%%ss%-%h%.%n%", "/data/x",
                  "zip", "261212-081000-8.10.zip"},
        TNameCase{"mask with user, date and time", DE, anCustomMask, "%username% %date% %time%", "/data/x", "zip",
                  "anna 12.12.2026 08-10-00.zip"},
        TNameCase{"mask date with slashes", EN, anCustomMask, "%date%", "/data/x", "zip", "12-12-2026.zip"},
        TNameCase{"reserved device name removed", DE, anCustomMask, "CON_Backup", "/data/x", "zip", "_Backup.zip"},
        TNameCase{"every device name, case counts", DE, anCustomMask, "AUXaCLOCK$bCOM7cLPT1dNULePRNfcon", "/data/x",
                  "zip", "abcdefcon.zip"},
        TNameCase{"empty mask is the source name", DE, anCustomMask, "", "/data/Photos", "zip", "Photos.zip"},
        TNameCase{"blank mask falls back to the profile", DE, anCustomMask, "  ", "/data/x", "zip", "My Profile.zip"},
        TNameCase{"forbidden characters", DE, anCustomMask, "a\\b/c:d*e?f\"g<h>i|j", "/data/x", "zip",
                  "a-b-c-d-e-f-g-h-i-j.zip"}),
    [](const auto& info) { return test::caseName(info.param.sWhat); });

TEST(TArchiveNameClean, NeverLeavesAPathOrAnEscape) {
  // A name of nothing but dots and blanks, or just a device name, cleans to empty.
  EXPECT_EQ(cleanArchiveName(".."), "");
  EXPECT_EQ(cleanArchiveName(" . "), "");
  EXPECT_EQ(cleanArchiveName("CON"), "");
  // The length of 8 keeps the zero byte inside the string, where a plain literal would end after
  // "a". The zero byte and both slashes each become a dash.
  EXPECT_EQ(cleanArchiveName(std::string("a\0b/../c", 8)), "a-b-..-c");
  // Dots may stay inside a name: without slashes ".." no longer names a folder.
  EXPECT_EQ(cleanArchiveName("../../etc/passwd"), "..-..-etc-passwd");
}

class TArchiveTempFileTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    // The tests read and change settings.dat, so it has to exist first.
    ASSERT_TRUE(ensureSettingsFile());
  }
  // Opens the file anew on each call, so it sees what is stored now.
  std::string storedKey() {
    TIniFile ini(joinPath(FsDataDir, "settings.dat"));
    return ini.readString("settings", "archivetmpfile");
  }
};

TEST_F(TArchiveTempFileTest, PlaceholderIsPrivateAndCleanedUp) {
  const std::string sPath = createArchiveTempFile(".7z");
  ASSERT_FALSE(sPath.empty());
  EXPECT_TRUE(fileExists(sPath));
  EXPECT_EQ(storedKey(), sPath);
  EXPECT_TRUE(startsWith(fileNameOf(sPath), "~vsB_tmpfile_"));
  EXPECT_TRUE(endsWith(sPath, ".7z"));
  struct stat st {};
  ASSERT_EQ(::stat(parentPath(sPath).c_str(), &st), 0);
  // The mask 07777 keeps the special bits as well, so a sticky or setgid folder would fail too.
  EXPECT_EQ(st.st_mode & 07777, 0700u);  // a folder of our own, not the shared /tmp
  EXPECT_NE(parentPath(sPath), "/tmp");

  // A second run (after a crash) replaces the leftover.
  const std::string sSecond = createArchiveTempFile(".zip");
  ASSERT_FALSE(sSecond.empty());
  EXPECT_FALSE(pathExists(sPath));
  // The folder made for the first file goes with it, so repeated crashes do not pile up folders.
  EXPECT_FALSE(pathExists(parentPath(sPath)));

  cleanUpArchiveTempFile();
  EXPECT_FALSE(pathExists(sSecond));
  EXPECT_FALSE(pathExists(parentPath(sSecond)));
  EXPECT_EQ(storedKey(), "");
}

TEST_F(TArchiveTempFileTest, CleanUpDeletesNothingItDidNotMake) {
  const std::string sVictim = FaTemp.file("precious.txt");
  FaTemp.write("precious.txt", "keep");
  // Plants a path whose file name lacks the placeholder prefix. The clean-up must leave the file
  // alone and still clear the entry.
  ASSERT_TRUE(changeSettingsFile([&](TIniFile& ini) { ini.writeString("settings", "archivetmpfile", sVictim); }));
  cleanUpArchiveTempFile();
  EXPECT_TRUE(fileExists(sVictim));
  EXPECT_EQ(storedKey(), "");

  // The right name, but a link: the link's target stays.
  ASSERT_EQ(::symlink(sVictim.c_str(), FaTemp.file("~vsB_tmpfile_1.zip").c_str()), 0);
  ASSERT_TRUE(changeSettingsFile(
      [&](TIniFile& ini) { ini.writeString("settings", "archivetmpfile", FaTemp.file("~vsB_tmpfile_1.zip")); }));
  cleanUpArchiveTempFile();
  EXPECT_TRUE(fileExists(sVictim));
  EXPECT_TRUE(pathExists(FaTemp.file("~vsB_tmpfile_1.zip")));
}

}  // namespace
}  // namespace vorsa
