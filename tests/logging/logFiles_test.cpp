/*
 * Tests the dated day files under logs: their names, the START/END markers around each run,
 * pruning by age, and finding or deleting one profile's blocks. The tests build day files with the
 * block helper, call the function under test and compare the remaining files or their full text.
 * Ages are counted back from the day pinned by the fixture, so results do not depend on the real
 * date. The last test runs appends and deletions at the same time on one file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "common/_functions_string_utils.h"
#include "common/uIniFile.h"
#include "logging/_functions_log.h"
#include "logging/_functions_log_files.h"
#include "logTestSupport.h"

namespace vorsa::test {
namespace {

// One run block as runs write it: markers around a few body lines.
std::string block(const std::string& sName, int iNumber, const std::string& sBody = "Zeile",
                  const std::string& sDate = "20260314") {
  return startLogMarker(sDate, sName, iNumber) + "\r\n<div style=\"white-space:nowrap;\">\r\n" + "<span>" +
         logHtml(sBody) + "</span>\r\n</div>\r\n" + endLogMarker(sDate, sName, iNumber);
}

class TLogFilesTest : public TLogTest {
protected:
  // Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper, and the
  // calling test goes on. An existing day file is replaced, not appended to.
  void writeDay(const QDate& d, const std::string& sText) {
    ensureDirectory(FsDataDir + "/logs");
    ASSERT_TRUE(writeFileAtomic(dayFile(d), sText));
  }
  std::string readDay(const QDate& d = kToday) const { return readWholeFile(dayFile(d)).value_or("<missing>"); }
};

TEST(TDayLogNames, NamesAndDates) {
  EXPECT_EQ(dayLogFileName(QDate(2026, 1, 5)), "log-20260105.log");
  EXPECT_EQ(dayLogFileDate("log-20260105.log"), QDate(2026, 1, 5));
  for (const char* bad : {"log-20261305.log", "log-2026015.log", "log-2026010a.log", "notes.log", "log-20260105.txt",
                          "xlog-20260105.log"})
    EXPECT_FALSE(dayLogFileDate(bad)) << bad;
}

TEST(TDayLogNames, MarkerRoundTrip) {
  const std::string name = "Sicherung \"(C++) [1]\" <x> #3 -->";
  const std::optional<TLogMarker> m = parseLogMarker(startLogMarker("20260314", name, 7));
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->bStart);
  EXPECT_EQ(m->sDate, "20260314");
  // The parser hands back the name still HTML-escaped, so callers must compare it with
  // logHtml(name). The quotes, the #3 and the --> inside this name must not end the marker early.
  EXPECT_EQ(m->sName, logHtml(name));
  EXPECT_EQ(m->sNumber, "7");
  // A marker counts only when it is the whole line, not when wrapped in other markup.
  EXPECT_FALSE(parseLogMarker("<span>" + startLogMarker("20260314", "P", 1) + "</span>"));
  EXPECT_FALSE(parseLogMarker("<!-- START LOG 20260314 \"P\" #x -->"));
}

struct TPruneCase {
  const char* sName;
  TPruneOptions aOptions;
  int iSetting;  // "savelogsfordays" in settings.dat; -99: not stored
  // Ages in days whose files must survive, in ascending order, because the vectors are compared
  // element by element.
  std::vector<int> aKeptAges;
  bool bResult;
};

class TPruneTest : public TLogFilesTest, public ::testing::WithParamInterface<TPruneCase> {};

// Day files aged 0, 1, 2, 8 and 30 days by their names; the last-write time
// says the opposite, so only the names can give the right answer.
TEST_P(TPruneTest, KeepsByTheDateInTheName) {
  const TPruneCase& c = GetParam();
  if (c.iSetting != -99) {
    TIniFile settings(FsDataDir + "/settings.dat");
    settings.writeInteger("settings", "savelogsfordays", c.iSetting);
    ASSERT_TRUE(settings.save());
  }
  const std::vector<int> ages = {0, 1, 2, 8, 30};
  for (int iAge : ages) {
    const QDate d = kToday.addDays(-iAge);
    writeDay(d, block("P", iAge));
    // Age 0 gets a write time 30 days back and age 30 gets the current time, so pruning by file
    // time would keep the wrong files.
    const struct utimbuf times { 0, ::time(nullptr) - (30 - iAge) * 86400 };
    ASSERT_EQ(::utime(dayFile(d).c_str(), &times), 0);
  }
  // A name without a date must survive every case, even the one that deletes all day files.
  FaTemp.write("data/logs/notizen.log", "nicht von uns");

  EXPECT_EQ(pruneLogs(c.aOptions), c.bResult);

  std::vector<int> kept;
  for (int iAge : ages)
    if (fileExists(dayFile(kToday.addDays(-iAge)))) kept.push_back(iAge);
  EXPECT_EQ(kept, c.aKeptAges);
  EXPECT_TRUE(fileExists(FsDataDir + "/logs/notizen.log"));
}

TPruneOptions days(int i) {
  TPruneOptions o;
  o.iDays = i;
  return o;
}
TPruneOptions deleteAll() {
  TPruneOptions o;
  o.bDeleteAll = true;
  return o;
}
TPruneOptions asked(bool bAnswer) {
  TPruneOptions o = deleteAll();
  o.bAsk = true;
  o.askYesNo = [bAnswer](const std::string& q) {
    EXPECT_EQ(q, "Möchten Sie alte Logdateien wirklich löschen?");
    return bAnswer;
  };
  return o;
}
// Asks for confirmation but leaves askYesNo unset; pruneLogs has to take this as a no and delete
// nothing.
TPruneOptions askedWithoutAsker() {
  TPruneOptions o = deleteAll();
  o.bAsk = true;
  return o;
}

// The limit is inclusive: with one day, ages 0 and 1 stay and 2 goes. Zero days keeps everything,
// and -1 defers to the stored setting. If that is missing or negative, seven days apply, so age 2
// stays and 8 goes. The result is false only where the question was not answered with yes.
INSTANTIATE_TEST_SUITE_P(
    RunLog, TPruneTest,
    ::testing::Values(TPruneCase{"OneDay", days(1), -99, {0, 1}, true},
                      TPruneCase{"ZeroKeepsAll", days(0), -99, {0, 1, 2, 8, 30}, true},
                      TPruneCase{"SettingRead", days(-1), 2, {0, 1, 2}, true},
                      TPruneCase{"SettingMissingIsSeven", days(-1), -99, {0, 1, 2}, true},
                      TPruneCase{"NegativeSettingIsSeven", days(-1), -1, {0, 1, 2}, true},
                      TPruneCase{"DeleteAll", deleteAll(), -99, {}, true},
                      TPruneCase{"AskedYes", asked(true), -99, {}, true},
                      TPruneCase{"AskedNo", asked(false), -99, {0, 1, 2, 8, 30}, false},
                      TPruneCase{"NobodyToAskMeansNo", askedWithoutAsker(), -99, {0, 1, 2, 8, 30}, false}),
    [](const ::testing::TestParamInfo<TPruneCase>& info) { return test::caseName(info.param.sName); });

// The setting exists only in memory and is never saved. An age of 3 days tells the two sources
// apart: the open file's limit of 2 deletes the day file, while the default of seven would keep
// it.
TEST_F(TLogFilesTest, PruneUsesTheOpenSettingsFile) {
  writeDay(kToday.addDays(-3), block("P", 1));
  TIniFile settings;
  settings.writeInteger("settings", "savelogsfordays", 2);
  TPruneOptions o;
  o.pSettings = &settings;
  EXPECT_TRUE(pruneLogs(o));
  EXPECT_FALSE(fileExists(dayFile(kToday.addDays(-3))));
}

// Two profiles interleaved over two files, one name a prefix of the other,
// one full of characters that mean something in patterns and HTML.
TEST_F(TLogFilesTest, FindAndDeleteExactlyTheProfilesBlocks) {
  const std::string hostile = "Back\"up (C++) [1] <!-- END LOG 20260314 \"A\" #1 --> .*";
  const QDate yesterday = kToday.addDays(-1);
  writeDay(yesterday, block("A", 1, "a1") + "\r\n" + block("AB", 2, "ab1") + "\r\n" + block(hostile, 3, "h1"));
  writeDay(kToday, block("AB", 4, "ab2") + "\r\n" + block("A", 5, "a2") + "\r\n" + block("A", 5, "a3") + "\r\n" +
                       block(hostile, 6, "h2") + "\r\n" + block("AB", 7, "ab3"));

  for (const std::string& name : {std::string("A"), std::string("AB"), hostile})
    EXPECT_TRUE(profileHasLogs(name)) << name;
  // Names match whole and with case: "a" is not "A", "B" is not "AB", and the beginning of the
  // hostile name is not that name.
  for (const std::string& name : {std::string("a"), std::string("B"), std::string("Back\"up (C++) [1]")})
    EXPECT_FALSE(profileHasLogs(name)) << name;

  EXPECT_EQ(deleteLogForProfile(hostile), 2);
  EXPECT_FALSE(profileHasLogs(hostile));
  EXPECT_EQ(deleteLogForProfile("A"), 3);  // two blocks with the same number in one file too
  EXPECT_FALSE(profileHasLogs("A"));
  EXPECT_TRUE(profileHasLogs("AB"));

  const std::string expectedYesterday = block("AB", 2, "ab1");
  // The line break that joined a deleted block to its neighbour goes with it. Five blocks shrink
  // to two with a single CRLF between them and none at either end.
  const std::string expectedToday = block("AB", 4, "ab2") + "\r\n" + block("AB", 7, "ab3");
  EXPECT_EQ(readDay(yesterday), expectedYesterday);
  EXPECT_EQ(readDay(kToday), expectedToday);
  struct stat st {};
  ASSERT_EQ(::stat(dayFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_EQ(deleteLogForProfile("AB"), 3);
  EXPECT_FALSE(fileExists(dayFile(yesterday)));  // left empty: deleted
  EXPECT_FALSE(fileExists(dayFile(kToday)));
}

// Start and end must agree in date, name and number and stand in that order, or nothing is
// deleted. In the first case even the complete block of A stays, because the unpaired start after
// it leaves the whole file untouched. Each file must come back byte for byte.
TEST_F(TLogFilesTest, UnpairedOrMismatchedBlocksStay) {
  struct TCase {
    const char* sName;
    std::string sText;
  };
  const std::string start = startLogMarker("20260314", "A", 1);
  const TCase cases[] = {
      {"StartWithoutEnd", block("A", 1) + "\r\n" + start + "\r\nhalb"},
      {"NumbersDiffer", start + "\r\nx\r\n" + endLogMarker("20260314", "A", 2)},
      {"DatesDiffer", start + "\r\nx\r\n" + endLogMarker("20260313", "A", 1)},
      {"EndBeforeStart", endLogMarker("20260314", "A", 1) + "\r\nx\r\n" + start},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sName);
    writeDay(kToday, c.sText);
    EXPECT_EQ(deleteLogForProfile("A"), 0);
    EXPECT_EQ(readDay(), c.sText);
  }
  // A START/END pair around another profile's block is not a block of ours.
  const std::string nested = start + "\r\n" + block("B", 9) + "\r\n" + endLogMarker("20260314", "A", 1);
  writeDay(kToday, nested);
  EXPECT_EQ(deleteLogForProfile("A"), 0);
  EXPECT_EQ(readDay(), nested);
}

TEST_F(TLogFilesTest, SearchCanBeAbandoned) {
  writeDay(kToday, block("A", 1));
  int iAsked = 0;
  // The callback returns true to go on. Its first answer here is false, so the search must stop,
  // report no logs and not ask again.
  EXPECT_FALSE(profileHasLogs("A", [&] { return ++iAsked > 1; }));
  EXPECT_EQ(iAsked, 1);
  EXPECT_TRUE(profileHasLogs("A", [] { return true; }));
}

// Blocks of A and B are appended while A's blocks are deleted over and over:
// no line of B may be lost, and no half-written file may appear.
TEST_F(TLogFilesTest, ConcurrentAppendAndDeleteLoseNothing) {
  constexpr int kBlocks = 120;
  for (int iRound = 0; iRound < 5; ++iRound) {
    SCOPED_TRACE(iRound);
    removeFileIfExists(dayFile());
    std::atomic<bool> bDone{false};
    std::thread appender([&] {
      for (int i = 0; i < kBlocks; ++i) {
        ASSERT_TRUE(appendToDayLog(kToday, block(i % 2 ? "B" : "A", i % 126, "n" + std::to_string(i))));
        // Spread the appends so that they fall inside the deleter's rewrites.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      bDone = true;
    });
    // A negative result means the deletion did not succeed this time, so it is retried after
    // yielding. The outer loop runs until the appender has written its last block.
    std::thread deleter([&] {
      while (!bDone) {
        int iRemoved;
        while ((iRemoved = deleteLogForProfile("A")) < 0) std::this_thread::yield();
        (void)iRemoved;
      }
    });
    appender.join();
    deleter.join();
    // Blocks of A appended after the deleter's last pass are still there. This call, made once
    // both threads have ended, clears them so that only B remains.
    ASSERT_GE(deleteLogForProfile("A"), 0);

    const std::vector<std::string> lines = readDayLogLines(dayFile());
    std::vector<std::string> expected;
    // Odd numbers belong to B, which gives 60 blocks of 5 lines each, 300 lines in the order they
    // were appended.
    for (int i = 1; i < kBlocks; i += 2) {
      const std::vector<std::string> b = splitString(block("B", i % 126, "n" + std::to_string(i)), '\n');
      for (std::string l : b) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        expected.push_back(l);
      }
    }
    ASSERT_EQ(lines, expected);
  }
}

}  // namespace
}  // namespace vorsa::test
