/*
 * Checks the ini file class, first on text in memory and then on real files in temporary folders.
 * The memory tests cover names compared without case, typed reads with defaults, and editing of
 * sections and keys. The file tests load an object, change the file or the object, save, and read
 * the result back through a fresh object or the file system. Together they fix what a save may do:
 * replace the file whole or leave it as it was, keep changes made by others, and refuse a path
 * that could not be loaded.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "platform/uFd.h"
#include "support/uTestSupport.h"

using namespace vorsa;

TEST(IniFile, SectionsAndKeysIgnoreCaseValuesKeepBytes) {
  TIniFile ini;
  // Mixes a byte order mark, both kinds of line end and a value that is not UTF-8; the value must
  // come back byte for byte.
  ini.setText("\xEF\xBB\xBF[Daily]\r\nSourceDir=/a b/\xFF\xFE\r\n[Büro]\nX=1\n");
  EXPECT_EQ(ini.readString("daily", "sourcedir"), "/a b/\xFF\xFE");
  EXPECT_TRUE(ini.sectionExists("DAILY"));
  EXPECT_TRUE(ini.sectionExists("BÜRO"));  // Unicode case folding, not just ASCII
  EXPECT_EQ(ini.readInteger("büro", "x", 5), 1);
  // Written in other case than the text has, so it must change the existing entry; the counts
  // below would grow if it added a new one.
  ini.writeString("DAILY", "SOURCEDIR", "/c");
  EXPECT_EQ(ini.sections().size(), 2u);
  EXPECT_EQ(ini.keys("Daily").size(), 1u);
  EXPECT_EQ(ini.readString("Daily", "sourcedir"), "/c");
}

// A number other than 0 reads as true, even -1, and 0 as false. Text such as "abc" gives the
// default, which is why b3 is read with both defaults.
TEST(IniFile, TypedReadsFallBackToDefaults) {
  TIniFile ini;
  ini.setText("[s]\nb1=1\nb2=-1\nb3=abc\nb4=0\ni1= 42 \ni2=4x\nbig=9223372036854775807\n");
  struct TCase { const char* key; bool def; bool expected; };
  for (const TCase& c : {TCase{"b1", false, true}, TCase{"b2", false, true}, TCase{"b3", true, true},
                         TCase{"b3", false, false}, TCase{"b4", true, false}, TCase{"none", true, true}})
    EXPECT_EQ(ini.readBool("s", c.key, c.def), c.expected) << c.key;
  EXPECT_EQ(ini.readInteger("s", "i1", 0), 42);
  EXPECT_EQ(ini.readInteger("s", "i2", 7), 7);
  // Cut down to 32 bits the value would read as -1, so getting 3 shows that the range is checked.
  EXPECT_EQ(ini.readInteger("s", "big", 3), 3);  // out of int range
  EXPECT_EQ(ini.readInt64("s", "big", 3), INT64_MAX);
}

TEST(IniFile, SaveIsAtomicAndPrivate) {
  test::TTempDir dir;
  const std::string path = dir.file("settings.dat");
  {
    TIniFile ini(path);
    ini.writeString("settings", "language", "1");
    // Written raw, this value would add a key b and a section [x]; the count of one section below
    // shows that it did not.
    ini.writeString("settings", "evil", "a\nb=c\r\n[x]");  // a value never splits its line
    ASSERT_TRUE(ini.save());
  }
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Readable and writable by the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  TIniFile back(path);
  EXPECT_EQ(back.sections().size(), 1u);
  EXPECT_EQ(back.readInteger("SETTINGS", "LANGUAGE", 0), 1);

  // A crash between the temporary write and the rename leaves the old file.
  const std::string before = dir.read("settings.dat");
  // The hook makes the write fail on purpose. It is shared by the whole process, so it is taken
  // out again right after the save.
  setAtomicWriteFaultForTest([](const std::string&) { return false; });
  back.writeString("settings", "language", "2");
  EXPECT_FALSE(back.save());
  setAtomicWriteFaultForTest(nullptr);
  EXPECT_EQ(dir.read("settings.dat"), before);
}

TEST(IniFile, EraseDeleteAndRename) {
  TIniFile ini;
  ini.setText("[A]\nk=1\n[B]\nk=2\n");
  // Names are compared without case, so "b" is already taken by [B].
  EXPECT_FALSE(ini.renameSection("a", "b"));  // would merge two profiles
  EXPECT_TRUE(ini.renameSection("a", "A2"));
  EXPECT_EQ(ini.readString("a2", "k"), "1");
  ini.deleteKey("b", "K");
  EXPECT_FALSE(ini.valueExists("B", "k"));
  ini.eraseSection("A2");
  EXPECT_FALSE(ini.sectionExists("a2"));
  // Only the emptied section B is left, with its header and the blank line.
  EXPECT_EQ(ini.text(), "[B]\n\n");
}

TEST(IniFile, LargeFilesParseInLinearTime) {
  std::string text;
  for (int i = 0; i < 50000; ++i) {
    const std::string n = std::to_string(i);
    text += "[Profile " + n + "]\nsourcedir=/home/u/" + n + "\ndestinationdir=/media/b/" + n +
            "\ncopymode=1\nlastrun=1700000000\nerrorflag=0\n";
  }
  // One hostile section with very many keys, repeated keys among them.
  text += "[Big]\n";
  // The key numbers start again after 60000, so k7 appears with 7 and again with 60007, and 60000
  // different keys remain.
  for (int i = 0; i < 100000; ++i) text += "k" + std::to_string(i % 60000) + "=" + std::to_string(i) + "\n";
  test::TTempDir dir;
  dir.write("profiles.dat", text);

  // CPU time is measured instead of elapsed time, so other load on the machine counts for less.
  const int64_t start = test::cpuTimeMs();
  TIniFile ini(dir.file("profiles.dat"));
  const std::vector<std::string> names = ini.sections();
  // The lookups are timed as well, since searching all sections for each name would be quadratic
  // even after a fast parse.
  for (const std::string& n : names) ini.readString(n, "sourcedir");
  const int64_t ms = test::cpuTimeMs() - start;
  EXPECT_EQ(names.size(), 50001u);
  EXPECT_EQ(ini.readString("profile 49999", "DestinationDir"), "/media/b/49999");
  EXPECT_EQ(ini.keys("Big").size(), 60000u);
  EXPECT_EQ(ini.readString("big", "k7"), "7");  // the first of repeated keys counts
  // Quadratic parsing took seconds of CPU time here; linear takes a tenth of one.
  EXPECT_LT(ms, 1000 * test::timingAllowance()) << "ms";
}

// Tries a pipe, a link to an endless device, a folder and a file one byte over the limit. Loading
// must fail quickly with the right error, and a save afterwards must leave the path untouched.
TEST(IniFile, OnlyRegularFilesWithinTheLimitAreReadAndNoneOtherIsOverwritten) {
  test::TTempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.file("zero").c_str()), 0);
  ASSERT_TRUE(ensureDirectory(dir.file("folder")));
  {
    TFd big(::open(dir.file("big").c_str(), O_WRONLY | O_CREAT, 0600));
    ASSERT_EQ(::ftruncate(big.get(), off_t(kMaxDataFileBytes) + 1), 0);  // sparse: cheap
  }
  struct TCase {
    const char* sName;
    int iErrno;
  };
  for (const TCase c : {TCase{"fifo", EINVAL}, TCase{"zero", EINVAL}, TCase{"folder", EINVAL}, TCase{"big", EFBIG}}) {
    SCOPED_TRACE(c.sName);
    struct stat before {};
    // lstat looks at the link itself, so the comparison below notices if the link "zero" is
    // replaced by a file.
    ASSERT_EQ(::lstat(dir.file(c.sName).c_str(), &before), 0);
    QElapsedTimer timer;
    timer.start();
    TIniFile ini(dir.file(c.sName));
    EXPECT_LT(timer.elapsed(), 10000);  // a FIFO or device would block for good
    EXPECT_EQ(ini.loadState(), TIniFile::lsFailed);
    EXPECT_EQ(ini.loadErrno(), c.iErrno);
    EXPECT_TRUE(ini.sections().empty());
    // The object holds only this one entry after the failed load, so a save that went through
    // would replace the content with almost nothing.
    ini.writeString("settings", "language", "1");
    const TFileResult r = ini.save();
    EXPECT_FALSE(r.bOk);
    EXPECT_NE(r.sError.find(c.sName), std::string::npos) << r.sError;
    struct stat after {};
    ASSERT_EQ(::lstat(dir.file(c.sName).c_str(), &after), 0);
    // Replacing a file by renaming another over it gives a new inode, even if mode and size are
    // the same.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
  }
}

// Each round loads the file, lets another program rewrite it, then edits and saves the loaded
// object. The save must apply its own edits to the newer content instead of putting the old
// content back.
TEST(IniFile, SaveGoesOnlyOverTheVersionThatWasRead) {
  test::TTempDir dir;
  const std::string path = dir.file("profiles.dat");
  const std::string original = "[A]\nk=1\n[B]\nk=2\n[C]\nk=3\n";
  struct TCase {
    const char* sLabel;
    std::string sRewrite;  // what another program writes in place after the load
    bool bKeepTimes;       // and it puts the old size and time back
  };
  const std::vector<TCase> cases = {
      {"Added", "[A]\nk=1\n[B]\nk=2\n[C]\nk=3\n[D]\nk=4\n", false},
      {"SameSizeAndTime", "[A]\nk=1\n[B]\nk=5\n[C]\nk=3\n", true},
      {"Shortened", "[A]\nk=1\n[B]\nk=2\n", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sLabel);
    ASSERT_TRUE(writeFileAtomic(path, original));
    TIniFile mine(path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    {
      std::ofstream f(path, std::ios::binary | std::ios::trunc);  // in place, as an editor might
      f << c.sRewrite;
    }
    if (c.bKeepTimes) {
      // Taken from the stat made before the rewrite, so these are the times the file had when it
      // was loaded.
      const struct timespec times[2] = {st.st_atim, st.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    mine.writeString("A", "x", "9");
    mine.eraseSection("C");
    ASSERT_TRUE(mine.save());

    TIniFile theirs;
    theirs.setText(c.sRewrite);
    TIniFile back(path);
    EXPECT_EQ(back.readString("A", "x"), "9");
    EXPECT_FALSE(back.sectionExists("C"));
    for (const std::string& s : theirs.sections())
      if (s != "C") {
        EXPECT_EQ(back.readString(s, "k"), theirs.readString(s, "k")) << s;
      }
    // Section C is gone in the end whether or not the other program kept it: "Added" leaves 4 - 1
    // = 3 sections, "Shortened" leaves 2 - 0 = 2.
    EXPECT_EQ(back.sections().size(), theirs.sections().size() - (theirs.sectionExists("C") ? 1 : 0));

    // Saved once, the object holds the file's version and saves again without a detour.
    mine.writeString("B", "y", "7");
    ASSERT_TRUE(mine.save());
    // The entry from the first save must still be there after the second.
    EXPECT_EQ(TIniFile(path).readString("A", "x"), "9");
    EXPECT_EQ(TIniFile(path).readString("B", "y"), "7");
  }
}
