/*
 * Checks how the counters of a run reach the totals in statistics.dat. Counting happens in memory
 * in appState().statistics; flushStatistics adds those values to the totals in the file and
 * empties the counters, and readStatistics returns the totals. The counters are shared by the
 * whole process, so the fixture clears them on both sides of a test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "logging/_functions_statistics.h"
#include "platform/_functions_files.h"
#include "support/uTestSupport.h"

namespace vorsa::test {
namespace {

// The order of the keys in the file, which is not the enum's. With the values from
// fillCounters(1), "wpr" holds 6 and so is sixth in the enum but fifteenth here, and
// "backupedsize" is seventeenth there but fourteenth here.
const char* const kFileOrder[] = {"errors",      "deleted",      "copied",       "moved",     "archived",
                                  "dirscopied",  "dirscreated",  "dirsdeleted",  "dirsmoved", "copiedsize",
                                  "deletedsize", "movedsize",    "archivedsize", "backupedsize",
                                  "wpr",         "emailssent",   "filesbackuped"};

class TStatisticsTest : public TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    appState().statistics.clear();
  }
  void TearDown() override {
    appState().statistics.clear();
    TDataDirTest::TearDown();
  }
  std::string statisticsFile() const { return FsDataDir + "/statistics.dat"; }
  // Each counter gets a value of its own: 1, 2, 3... in enum order.
  static void fillCounters(int64_t iFactor) {
    for (int c = 0; c < scCount; ++c) appState().statistics.add(TStatisticsCounter(c), (c + 1) * iFactor);
  }
  static bool countersAreZero() {
    for (int c = 0; c < scCount; ++c)
      if (appState().statistics.get(TStatisticsCounter(c)) != 0) return false;
    return true;
  }
};

TEST_F(TStatisticsTest, FlushWritesEveryKeyInOrderAndAddsUp) {
  fillCounters(1);
  ASSERT_TRUE(flushStatistics());
  EXPECT_TRUE(countersAreZero());

  TIniFile ini(statisticsFile());
  ASSERT_EQ(ini.sections(), std::vector<std::string>{"stats"});
  const std::vector<std::string> keys = ini.keys("stats");
  // Must stop the test on a mismatch, since the loop indexes kFileOrder with the number of keys
  // found.
  ASSERT_EQ(keys.size(), std::size(kFileOrder));
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], kFileOrder[i]) << i;
  EXPECT_EQ(ini.readString("stats", "errors"), "1");
  EXPECT_EQ(ini.readString("stats", "wpr"), "6");
  EXPECT_EQ(ini.readString("stats", "backupedsize"), "17");

  // The second flush has to add to the file, not replace it: counter c then holds (c + 1) * 1 + (c
  // + 1) * 100, which is (c + 1) * 101.
  fillCounters(100);
  ASSERT_TRUE(flushStatistics());
  const TStatisticsTotals totals = readStatistics();
  for (int c = 0; c < scCount; ++c) EXPECT_EQ(totals[c], (c + 1) * 101) << statisticsKey(TStatisticsCounter(c));
}

TEST_F(TStatisticsTest, DamagedOrMissingValuesCountAsZero) {
  // A value counts only if it is a whole number that fits: "12x" is not read as 12, and the twenty
  // digits exceed 64 bits and give 0. Blanks around 40 are ignored, and -3 is kept as a valid
  // number.
  writeFileAtomic(statisticsFile(),
                  "[stats]\ncopied=abc\nmoved=12x\ndeleted= 40 \nerrors=-3\narchived=99999999999999999999\n");
  TStatisticsTotals totals = readStatistics();
  EXPECT_EQ(totals[scCopied], 0);
  EXPECT_EQ(totals[scMoved], 0);
  EXPECT_EQ(totals[scDeleted], 40);
  EXPECT_EQ(totals[scErrors], -3);
  EXPECT_EQ(totals[scArchived], 0);
  EXPECT_EQ(totals[scEmailsSent], 0);

  // Counting goes on from what was readable: the damaged "copied" starts at 0 and becomes 7,
  // "deleted" becomes 40 + 2 = 42. The flush also replaces the damaged text in the file.
  appState().statistics.add(scCopied, 7);
  appState().statistics.add(scDeleted, 2);
  ASSERT_TRUE(flushStatistics());
  totals = readStatistics();
  EXPECT_EQ(totals[scCopied], 7);
  EXPECT_EQ(totals[scDeleted], 42);
  EXPECT_EQ(TIniFile(statisticsFile()).readString("stats", "copied"), "7");
}

TEST_F(TStatisticsTest, TotalsStopAtTheEndOfTheRangeInsteadOfWrapping) {
  // Only 7 below INT64_MAX, so adding 100 would pass the end of the range. The total stays at the
  // maximum; wrapping would turn it negative.
  writeFileAtomic(statisticsFile(), "[stats]\ncopiedsize=9223372036854775800\n");
  appState().statistics.add(scCopiedSize, 100);
  ASSERT_TRUE(flushStatistics());
  EXPECT_EQ(readStatistics()[scCopiedSize], INT64_MAX);
}

TEST_F(TStatisticsTest, CountersAreClearedEvenWhenWritingFails) {
  // A folder under the file's name makes the save fail, for root too.
  ASSERT_EQ(::mkdir(statisticsFile().c_str(), 0700), 0);
  fillCounters(1);
  EXPECT_FALSE(flushStatistics());
  // The values of a failed flush are given up, not kept for the next attempt.
  EXPECT_TRUE(countersAreZero());
  EXPECT_FALSE(resetStatistics());
}

TEST_F(TStatisticsTest, ResetWritesZeroForEveryKey) {
  fillCounters(3);
  ASSERT_TRUE(flushStatistics());
  // Still waiting in memory when the file is reset, and has to be there afterwards.
  appState().statistics.add(scErrors, 4);
  ASSERT_TRUE(resetStatistics());
  TIniFile ini(statisticsFile());
  ASSERT_EQ(ini.keys("stats").size(), std::size(kFileOrder));
  for (const char* sKey : kFileOrder) EXPECT_EQ(ini.readString("stats", sKey), "0") << sKey;
  EXPECT_EQ(appState().statistics.get(scErrors), 4);  // the run's counters are not the file's
  clearStatisticsCounters();
  EXPECT_TRUE(countersAreZero());
  for (int64_t v : readStatistics()) EXPECT_EQ(v, 0);
}

// A flush has to take a value and zero the counter in one step. An add that fell between a
// separate read and reset would be lost, and the sum would stay below 4 * 20000 = 80000.
TEST_F(TStatisticsTest, NothingIsLostWhileThreadsCountDuringFlushes) {
  constexpr int kThreads = 4, kAdds = 20000;
  std::atomic<bool> bGo{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      while (!bGo) std::this_thread::yield();
      for (int i = 0; i < kAdds; ++i) appState().statistics.add(scCopied, 1);
    });
  bGo = true;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(flushStatistics());
  // The last flush comes after the join, so it collects whatever was added since the fifth one.
  for (std::thread& th : threads) th.join();
  ASSERT_TRUE(flushStatistics());
  EXPECT_EQ(readStatistics()[scCopied], int64_t(kThreads) * kAdds);
}

}  // namespace
}  // namespace vorsa::test
