#include <gtest/gtest.h>

#include "common/uIniFile.h"
#include "support/uTestSupport.h"

using namespace vorsa;

TEST(IniFile, SectionsAndKeysIgnoreCase) {
  TIniFile ini;
  ini.setText("[Daily]\r\nSourceDir=/a\r\n[other]\nx=1\n");
  EXPECT_EQ(ini.readString("daily", "sourcedir"), "/a");
  EXPECT_TRUE(ini.sectionExists("DAILY"));
  EXPECT_EQ(ini.readInteger("OTHER", "X", 5), 1);
}
