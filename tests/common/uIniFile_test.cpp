#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "support/uTestSupport.h"

using namespace vorsa;

TEST(IniFile, SectionsAndKeysIgnoreCaseValuesKeepBytes) {
  TIniFile ini;
  ini.setText("\xEF\xBB\xBF[Daily]\r\nSourceDir=/a b/\xFF\xFE\r\n[Büro]\nX=1\n");
  EXPECT_EQ(ini.readString("daily", "sourcedir"), "/a b/\xFF\xFE");
  EXPECT_TRUE(ini.sectionExists("DAILY"));
  EXPECT_TRUE(ini.sectionExists("BÜRO"));  // Unicode case folding, not just ASCII
  EXPECT_EQ(ini.readInteger("büro", "x", 5), 1);
  ini.writeString("DAILY", "SOURCEDIR", "/c");
  EXPECT_EQ(ini.sections().size(), 2u);
  EXPECT_EQ(ini.keys("Daily").size(), 1u);
  EXPECT_EQ(ini.readString("Daily", "sourcedir"), "/c");
}

TEST(IniFile, TypedReadsFallBackToDefaults) {
  TIniFile ini;
  ini.setText("[s]\nb1=1\nb2=-1\nb3=abc\nb4=0\ni1= 42 \ni2=4x\nbig=9223372036854775807\n");
  struct TCase { const char* key; bool def; bool expected; };
  for (const TCase& c : {TCase{"b1", false, true}, TCase{"b2", false, true}, TCase{"b3", true, true},
                         TCase{"b3", false, false}, TCase{"b4", true, false}, TCase{"none", true, true}})
    EXPECT_EQ(ini.readBool("s", c.key, c.def), c.expected) << c.key;
  EXPECT_EQ(ini.readInteger("s", "i1", 0), 42);
  EXPECT_EQ(ini.readInteger("s", "i2", 7), 7);
  EXPECT_EQ(ini.readInteger("s", "big", 3), 3);  // out of int range
  EXPECT_EQ(ini.readInt64("s", "big", 3), INT64_MAX);
}

TEST(IniFile, SaveIsAtomicAndPrivate) {
  test::TTempDir dir;
  const std::string path = dir.file("settings.dat");
  {
    TIniFile ini(path);
    ini.writeString("settings", "language", "1");
    ini.writeString("settings", "evil", "a\nb=c\r\n[x]");  // a value never splits its line
    ASSERT_TRUE(ini.save());
  }
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  TIniFile back(path);
  EXPECT_EQ(back.sections().size(), 1u);
  EXPECT_EQ(back.readInteger("SETTINGS", "LANGUAGE", 0), 1);

  // A crash between the temporary write and the rename leaves the old file.
  const std::string before = dir.read("settings.dat");
  setAtomicWriteFaultForTest([](const std::string&) { return false; });
  back.writeString("settings", "language", "2");
  EXPECT_FALSE(back.save());
  setAtomicWriteFaultForTest(nullptr);
  EXPECT_EQ(dir.read("settings.dat"), before);
}

TEST(IniFile, EraseDeleteAndRename) {
  TIniFile ini;
  ini.setText("[A]\nk=1\n[B]\nk=2\n");
  EXPECT_FALSE(ini.renameSection("a", "b"));  // would merge two profiles
  EXPECT_TRUE(ini.renameSection("a", "A2"));
  EXPECT_EQ(ini.readString("a2", "k"), "1");
  ini.deleteKey("b", "K");
  EXPECT_FALSE(ini.valueExists("B", "k"));
  ini.eraseSection("A2");
  EXPECT_FALSE(ini.sectionExists("a2"));
  EXPECT_EQ(ini.text(), "[B]\n\n");
}
