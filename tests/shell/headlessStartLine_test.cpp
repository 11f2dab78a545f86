// The line a headless start shows on a terminal.
#include <gtest/gtest.h>

#include "common/uIniFile.h"
#include "shell/_startup_procs.h"
#include "support/uTestSupport.h"

using namespace vorsa;

class THeadlessStartLineTest : public test::TDataDirTest {};

TEST_F(THeadlessStartLineTest, SaysWhereWhatAndHowToStop) {
  TIniFile profiles(FsDataDir + "/profiles.dat");
  profiles.writeString("A", "sourcedir", "/a");
  profiles.writeString("B", "sourcedir", "/b");
  ASSERT_TRUE(profiles.save());
  const std::string line = headlessStartLine(FsDataDir);
  EXPECT_NE(line.find("data folder " + FsDataDir), std::string::npos) << line;
  EXPECT_NE(line.find("2 profiles"), std::string::npos) << line;
  EXPECT_NE(line.find("0 schedules watched"), std::string::npos) << line;
  EXPECT_NE(line.find("vorsa-backup -exit"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
}
