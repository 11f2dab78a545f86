#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "common/_functions_string_utils.h"
#include "logging/_functions_log.h"
#include "logging/uLogViewer.h"
#include "logTestSupport.h"

namespace vorsa::test {
namespace {

struct TRunLine {
  TLogLineKind aKind;
  std::string sText;
};

// Day files are written by the run log's own writer, so the viewer reads what
// runs really leave behind.
class TLogViewerTest : public TLogTest {
protected:
  void writeRun(const std::string& sProfile, const std::vector<TRunLine>& lines, int iProcessed, int iErrors,
                int iNumber = 42) {
    setRunNumberSourceForTest([iNumber] { return iNumber; });
    TThreadStringList* buf = &appState().slRunLog;
    beginRunLog(sProfile, buf);
    for (const TRunLine& l : lines) {
      errno = 0;  // no system error text on the test's lines
      addLogLine(l.sText, l.aKind, buf);
    }
    endRunLog(sProfile, iProcessed, iErrors, buf, 0);
    ASSERT_TRUE(saveRunLog(true));
    buf->clear();
  }
  std::vector<std::string> day() const { return readDayLogText(dayFile()); }
};

// The profile names whose start lines a shown text holds, in order.
std::vector<std::string> shownRuns(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const std::string& l : lines)
    if (std::optional<TLogMarker> m = parseLogMarker(l); m && m->bStart) names.push_back(m->sName);
  return names;
}

// The event lines of a shown text: neither markers nor frame lines.
std::vector<std::string> eventTexts(const std::vector<std::string>& lines) {
  std::vector<std::string> r;
  for (const std::string& l : lines) {
    for (const char* c : {"class=\"error\"", "class=\"information\"", "class=\"action\"", "class=\"advice\""})
      if (l.find(c) != std::string::npos) r.push_back(logPlainText(l).substr(logPlainText(l).find('|') + 1));
  }
  return r;
}

struct TFilterCase {
  const char* sName;
  TLogFilter aFilter;
  std::vector<std::string> aRuns;
  std::vector<std::string> aEvents;  // empty with no filter: every line stays
};

class TLogFilterTest : public TLogViewerTest, public ::testing::WithParamInterface<TFilterCase> {};

TEST_P(TLogFilterTest, KeepsTheRunsAndLinesOfTheTickedKinds) {
  const TFilterCase& c = GetParam();
  // Nothing counted as processed: a run that processed data also gets an
  // information line with its data volume.
  writeRun("Quiet", {{lkAction, "kopiert a"}}, 0, 0);
  writeRun("Broken", {{lkAction, "kopiert b"}, {lkError, errorTag() + " b1"}, {lkInformation, informationTag() + " i1"},
                      {lkError, errorTag() + " b2"}},
           0, 2);
  writeRun("Noted", {{lkInformation, informationTag() + " i2"}, {lkAction, "kopiert c"}}, 0, 0);
  writeRun("Advised", {{lkAdvice, adviceTag() + " h1"}}, 0, 0);
  const std::vector<std::string> all = day();
  const std::vector<std::string> shown = filterLogLines(all, c.aFilter);
  EXPECT_EQ(shownRuns(shown), c.aRuns);
  if (!c.aFilter.active()) {
    EXPECT_EQ(shown, all);
    return;
  }
  std::vector<std::string> events = eventTexts(shown);
  for (std::string& e : events) e = trim(e);
  EXPECT_EQ(events, c.aEvents);
  // Each shown run keeps its frame: START, div, start line ... summary, end line, div, END.
  for (size_t i = 0; i < shown.size(); ++i) {
    if (std::optional<TLogMarker> m = parseLogMarker(shown[i]); m && !m->bStart) {
      ASSERT_GE(i, 3u);
      EXPECT_TRUE(readSummaryCounts(shown[i - 3]).has_value()) << shown[i - 3];
      EXPECT_EQ(shown[i - 1], "</div>");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    LogViewer, TLogFilterTest,
    ::testing::Values(TFilterCase{"no filter", {}, {"Quiet", "Broken", "Noted", "Advised"}, {}},
                      TFilterCase{"only errors", {true, false}, {"Broken"}, {"[Fehler] b1", "[Fehler] b2"}},
                      TFilterCase{"only information", {false, true}, {"Broken", "Noted"}, {"[Information] i1", "[Information] i2"}},
                      TFilterCase{"both in file order",
                                  {true, true},
                                  {"Broken", "Noted"},
                                  {"[Fehler] b1", "[Information] i1", "[Fehler] b2", "[Information] i2"}}),
    [](const auto& info) { return caseName(info.param.sName); });

struct TCountCase {
  TLanguageList aLanguage;
  const char* sName;
};

class TLogCountLanguageTest : public TLogViewerTest, public ::testing::WithParamInterface<TCountCase> {};

// The processed count carries the language's group separator ("1.234",
// "1,234", "1 234"); a run with errors must still be read and shown.
TEST_P(TLogCountLanguageTest, AGroupedCountIsReadInEveryLanguage) {
  setLanguage(GetParam().aLanguage);
  appState().runCounters.iBytesProcessed = 5 << 20;
  writeRun("Fotos", {{lkError, errorTag() + " kaputt"}}, 1234, 1);
  const std::vector<std::string> all = day();
  const std::vector<TLogBlock> blocks = findLogBlocks(all);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0].bReadable);
  EXPECT_EQ(blocks[0].aCounts.iProcessed, 1234);
  EXPECT_EQ(blocks[0].aCounts.iErrors, 1);
  EXPECT_EQ(shownRuns(filterLogLines(all, {true, false})), std::vector<std::string>{"Fotos"});
}

INSTANTIATE_TEST_SUITE_P(LogViewer, TLogCountLanguageTest,
                         ::testing::Values(TCountCase{DE, "German"}, TCountCase{EN, "English"},
                                           TCountCase{FR, "French"}),
                         [](const auto& info) { return std::string(info.param.sName); });

TEST(TLogSummaryCounts, FirstTwoBoldCountsDigitsOnly) {
  const std::pair<std::string, std::optional<std::pair<int64_t, int64_t>>> cases[] = {
      {"<b>&raquo; Summary</b>: Processed data: <b>1,234,567</b>, Errors: <b>3</b>, ~ <b>1.50 MB</b> / second "
       "[~ <b>2.00</b> file(s)]",
       std::pair<int64_t, int64_t>{1234567, 3}},
      {"Verarbeitete Daten: <b>1.234</b>, Fehler: <b>12</b>", std::pair<int64_t, int64_t>{1234, 12}},
      {"Données traitées : <b>1\u00A0234</b>, Erreurs : <b>0</b>", std::pair<int64_t, int64_t>{1234, 0}},
      {"Processed data: <b>0</b>, Errors: <b>0</b>", std::pair<int64_t, int64_t>{0, 0}},
      {"Processed data: <b>7</b>, Errors: none", std::nullopt},
      {"Processed data: <b>x7</b>, Errors: <b>1</b>", std::nullopt},
      {"Processed data: <b>,</b>, Errors: <b>1</b>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [line, want] : cases) {
    const std::optional<TLogSummaryCounts> got = readSummaryCounts(line);
    ASSERT_EQ(got.has_value(), want.has_value()) << line;
    if (got) {
      EXPECT_EQ(got->iProcessed, want->first) << line;
      EXPECT_EQ(got->iErrors, want->second) << line;
    }
  }
}

// 126 run numbers: two runs of one profile on one day may carry the same
// START line. Each block is cut where it stands, not where its text first occurs.
TEST_F(TLogViewerTest, RunsSharingAStartLineAreTwoBlocks) {
  writeRun("Fotos", {{lkAction, "erster Lauf"}}, 1, 0, 7);
  writeRun("Fotos", {{lkError, errorTag() + " zweiter Lauf"}}, 1, 1, 7);
  const std::vector<std::string> all = day();
  const std::vector<TLogBlock> blocks = findLogBlocks(all);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(all[blocks[0].iStart], all[blocks[1].iStart]);
  EXPECT_LT(blocks[0].iEnd, blocks[1].iStart);
  EXPECT_EQ(blocks[0].aCounts.iErrors, 0);
  EXPECT_EQ(blocks[1].aCounts.iErrors, 1);

  const std::vector<std::string> shown = filterLogLines(all, {true, false});
  const std::vector<std::string> second(all.begin() + std::ptrdiff_t(blocks[1].iStart),
                                        all.begin() + std::ptrdiff_t(blocks[1].iEnd) + 1);
  std::vector<std::string> want;
  for (size_t i = 0; i < second.size(); ++i)
    if (i < 3 || i + 4 >= second.size() || second[i].find("class=\"error\"") != std::string::npos)
      want.push_back(second[i]);
  EXPECT_EQ(shown, want);
}

// A run whose END never came (the program ended mid-run) or whose summary
// cannot be read is left out; the rest of the day is filtered as usual.
TEST_F(TLogViewerTest, UnreadableBlocksAreLeftOutWhereverTheyStand) {
  writeRun("Kaputt", {{lkError, errorTag() + " erster"}}, 1, 1);
  writeRun("Heil", {{lkAction, "ohne Fehler"}}, 0, 0);
  std::vector<std::string> lines = day();
  // A block whose summary lost its numbers, in the middle...
  std::vector<std::string> bad = lines;
  const std::vector<TLogBlock> blocks = findLogBlocks(lines);
  ASSERT_EQ(blocks.size(), 2u);
  std::string& summary = bad[blocks[0].iEnd - 3];
  summary = replaceAll(summary, "<b>1</b>", "<b>?</b>");
  // ... and a last block cut off before its END.
  for (const std::string& l : {startLogMarker("20260314", "Offen", 9), std::string("<div style=\"white-space:nowrap;\">"),
                               std::string("<span class=\"error\">x</span><br />")})
    lines.push_back(l), bad.push_back(l);

  EXPECT_EQ(shownRuns(filterLogLines(lines, {true, false})), std::vector<std::string>{"Kaputt"});
  EXPECT_EQ(shownRuns(filterLogLines(lines, {true, true})), std::vector<std::string>{"Kaputt"});
  EXPECT_TRUE(filterLogLines(bad, {true, false}).empty());
}

TEST_F(TLogViewerTest, ADayWithoutBlocksShowsTheEmptyLogLine) {
  // At the level that keeps only errors and summaries a day file has no markers.
  appState().aEventLogging = elLogOnlyErrorsAndSummary;
  writeRun("Fotos", {{lkError, errorTag() + " kaputt"}}, 1, 1);
  appState().aEventLogging = elLogEverything;

  const TLogDay unfiltered = loadLogDay(kToday, {});
  EXPECT_FALSE(unfiltered.bEmpty);
  EXPECT_GT(unfiltered.slLines.size(), 1u);
  for (const TLogDay& d : {loadLogDay(kToday, {true, false}), loadLogDay(kToday.addDays(-1), {})}) {
    EXPECT_TRUE(d.bEmpty);
    ASSERT_EQ(d.slLines.size(), 1u);
    EXPECT_EQ(d.slLines[0], "<span style=\"color:#008000;\"><b>[Information]</b></span> Das aktuelle Log ist leer");
    const TLogViewButtons b = logViewButtons(d.slLines.size(), false, false);
    EXPECT_FALSE(b.bSaveAs || b.bSaveHtml || b.bPrint || b.bDelete);
  }
  EXPECT_EQ(unfiltered.sPath, dayFile());
}

TEST(TLogViewButtons, AnExportDisablesOnlyItsOwnButton) {
  TLogViewButtons b = logViewButtons(2, true, false);
  EXPECT_FALSE(b.bSaveAs);
  EXPECT_TRUE(b.bSaveHtml && b.bPrint && b.bDelete);
  b = logViewButtons(2, false, true);
  EXPECT_TRUE(b.bSaveAs && b.bPrint && b.bDelete);
  EXPECT_FALSE(b.bSaveHtml);
}

TEST_F(TLogViewerTest, PlainTextIsStampBarAndTextWithoutTags) {
  writeRun("A&B <neu>", {{lkAction, "kopiert " + logHtml("/x/Tom's \"a&b\".txt")}}, 1, 0);
  const std::vector<std::string> lines = day();
  std::vector<std::string> plain;
  for (const std::string& l : splitString(logPlainText(joinStrings(lines, "\r\n")), '\n'))
    plain.push_back(withoutStamp(trim(l)));
  ASSERT_EQ(plain.size(), lines.size());
  EXPECT_EQ(plain[0], "");  // START marker
  EXPECT_EQ(plain[1], "");  // div
  EXPECT_EQ(plain[2], "STAMP|Start: A&B <neu>");
  EXPECT_EQ(plain[3], "STAMP|kopiert /x/Tom's \"a&b\".txt");
  EXPECT_TRUE(startsWith(plain[plain.size() - 4], "STAMP| Zusammenfassung: Verarbeitete Daten: 1, Fehler: 0"))
      << plain[plain.size() - 4];
  EXPECT_EQ(logPlainText("vorher <span class=\"x\" und der Rest"), "vorher ");
  EXPECT_EQ(logPlainText("&amp;lt; &copy;"), "&lt; &copy;");
}

TEST_F(TLogViewerTest, CalendarDaysAreTheDatesOfTheDayFiles) {
  ensureDirectory(FsDataDir + "/logs");
  for (const char* name : {"log-20260315.log", "log-20250301.log", "notes.log", "log-2026031.log"})
    ASSERT_TRUE(writeFileAtomic(FsDataDir + "/logs/" + name, "x"));
  ASSERT_TRUE(ensureDirectory(FsDataDir + "/logs/log-20260316.log"));  // a folder is no day file
  EXPECT_EQ(dayLogDates(), (std::set<QDate>{QDate(2025, 3, 1), QDate(2026, 3, 15)}));
}

TEST_F(TLogViewerTest, DeleteTakesOnlyARegularDayFile) {
  writeRun("Fotos", {{lkAction, "a"}}, 1, 0);
  EXPECT_TRUE(deleteDayLogFile(dayFile()));
  EXPECT_FALSE(pathExists(dayFile()));
  EXPECT_FALSE(deleteDayLogFile(dayFile()));  // nothing left to delete
  ASSERT_TRUE(ensureDirectory(dayFile()));
  EXPECT_FALSE(deleteDayLogFile(dayFile()));
  EXPECT_TRUE(directoryExists(dayFile()));
}

}  // namespace
}  // namespace vorsa::test
