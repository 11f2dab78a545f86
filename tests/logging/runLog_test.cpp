/*
 * Drives a run log the way a backup run does and checks the exact HTML that comes out. A run opens
 * with beginRunLog, collects lines through addLogLine, closes with endRunLog and reaches the day
 * file through saveRunLog, with the buffer in appState().slRunLog passed along between the first
 * three. The log level, the run counters and the cancel flag also live in appState(), so a test
 * sets them there and the log functions pick them up. The timing has to be set between begin and
 * end, because the closing call computes duration and rates from it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "common/uIniFile.h"
#include "logging/_functions_log.h"
#include "logging/_functions_run_log.h"
#include "logTestSupport.h"

namespace vorsa::test {
namespace {

// Stands between the time stamp and the text of a stamped line. The blanks are non-breaking
// entities, and the expected lines are compared as whole strings, so one entity more or less fails
// the tests that use it.
const std::string kSep = "&nbsp;&nbsp;&nbsp;|&nbsp;&nbsp;&nbsp;";

// Builds the expected summary line, with STAMP in place of the time. sFigures goes in as it is, so
// the caller supplies the bold tags around the numbers.
std::string summaryLine(const std::string& sFigures) {
  return "<span class=\"summary\">STAMP" + kSep +
         "<span style=\"background-color:#FAEFA1;\"><b>&raquo; Zusammenfassung</b></span>: " + sFigures +
         "</span><br />";
}

// Replaces the clock's values so that durations and rates come out the same on each test run.
// Start and end are in seconds, while the pause is in ticks of 25 ms: 80 ticks are 2 s and 400
// ticks are 10 s. Call it after beginRunLog and before endRunLog, which reads these fields.
void setTiming(int64_t iStart, int64_t iEnd, int64_t iPauseTicks, int64_t iBytes) {
  TRunCounters& rc = appState().runCounters;
  rc.iRunStart = iStart;
  rc.iRunEnd = iEnd;
  rc.iPauseTicks = iPauseTicks;
  rc.iBytesProcessed = iBytes;
}

// Counts lines, not occurrences: a line that holds sPart twice still adds one. The comparison is
// case-sensitive, which some tests below rely on.
size_t countWith(const std::vector<std::string>& lines, const std::string& sPart) {
  return size_t(std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& l) { return l.find(sPart) != std::string::npos; }));
}

// Adds nothing to the base fixture; it gives the single tests a suite name of their own beside the
// parameterised TSummaryTest, which builds on the same base.
class TRunLogTest : public TLogTest {};

// The whole block as the log viewer and the per-profile search read it.
TEST_F(TRunLogTest, BlockFollowsTheLayoutLineByLine) {
  TThreadStringList* buf = &appState().slRunLog;
  beginRunLog("Daten", buf);
  setTiming(1000, 1010, 80, 12582912);  // 10 s minus 2 s paused: 8 s, 1,50 MB per second
  addLogLine("Kopiert: " + logHtml("/quelle/a.txt"), lkAction, buf);
  // An error line takes a pending errno into its text. A code left over from an earlier call would
  // add a "Fehlercode" part here and break the exact comparison.
  errno = 0;
  addLogLine(errorTag() + " Nicht kopiert: " + logHtml("/quelle/b.txt"), lkError, buf);
  addLogLine(adviceTag() + " Achtung", lkAdvice, buf);
  // The 4 processed entries over the 8 counted seconds give the 0,50 files per second below. A
  // ratio of 0.0 means there is no compression rate to show, so the summary carries the speed
  // instead.
  endRunLog("Daten", 4, 1, buf, 0.0);

  std::vector<std::string> expected = {
      "<!-- START LOG 20260314 \"Daten\" #42 -->",
      "<div style=\"white-space:nowrap;\">",
      "<span class=\"summary\">STAMP" + kSep +
          "<span class=\"logstart\"><span style=\"background-color:#FFDD81;\"><b>Start</b></span>: Daten</span>"
          "</span><br />",
      "<span class=\"action\">STAMP" + kSep + "Kopiert: /quelle/a.txt</span><br />",
      "<span class=\"error\">STAMP" + kSep +
          "<span style=\"color:#FF0000;\"><b>[Fehler]</b></span> Nicht kopiert: /quelle/b.txt</span><br />",
      "<span class=\"advice\">STAMP" + kSep +
          "<span style=\"color:#FF8000;\"><b>[Hinweis]</b></span> Achtung</span><br />",
  };
  // The hint about administrator rights is expected only when the tests do not run as root. The
  // list is therefore built in steps, and the hint has to go in here, between the run's own lines
  // and the closing figures.
  if (::geteuid() != 0)
    expected.push_back("<span class=\"information\">STAMP" + kSep +
                       "<span style=\"color:#008000;\"><b>[Information]</b></span> Bedenken Sie: Sie können "
                       "Vorsa Backup auch mit Administratorrechten verwenden</span><br />");
  // Volume and duration on a line of their own: the summary line stays as readers parse it.
  expected.push_back("<span class=\"information\">STAMP" + kSep +
                     "<span style=\"color:#008000;\"><b>[Information]</b></span> Datenmenge: <b>12,00 MB</b>, "
                     "Dauer: <b>8 Sekunden</b></span><br />");
  expected.push_back(
      summaryLine("Verarbeitete Daten: <b>4</b>, Fehler: <b>1</b>, ~ <b>1,50 MB</b> / Sekunde [~ <b>0,50</b> Datei(en)]"));
  // The end heading brings its own line break inside the outer span, so the finished line holds
  // two of them. The start heading above has only the outer one.
  expected.push_back("<span class=\"summary\">STAMP" + kSep +
                     "<span class=\"logend\"><span style=\"background-color:#FFDD81;\"><b>Ende</b></span>: Daten"
                     "</span><br /></span><br />");
  expected.push_back("</div>");
  expected.push_back("<!-- END LOG 20260314 \"Daten\" #42 -->");

  EXPECT_EQ(bufferLines(), expected);
  // Once the run has ended runLogNumber() gives 255, while both markers of the block carry 42.
  EXPECT_EQ(runLogNumber(), 255);
}

// One run and the two texts it must produce. The time and byte fields go to setTiming unchanged,
// so the units given there apply here too.
struct TSummaryCase {
  const char* sName;
  TLanguageList aLanguage;
  int iProcessed;
  int iErrors;
  int64_t iStart, iEnd, iPauseTicks, iBytes;
  // Above zero it stands for a compression rate and takes the place of the speed in the summary;
  // 0.0 leaves the speed in.
  double dRatio;
  // Only the part after the heading's colon, without the closing tags, which the test appends
  // itself.
  const char* sFigures;
  const char* sVolume;  // the line above the summary ("" when there is none)
};

class TSummaryTest : public TLogTest, public ::testing::WithParamInterface<TSummaryCase> {};

// Runs an otherwise empty log through begin and end and cuts the two interesting texts out of the
// result. The summary is found by its background colour, because its wording changes with the
// language.
TEST_P(TSummaryTest, Figures) {
  const TSummaryCase& c = GetParam();
  setLanguage(c.aLanguage);
  TThreadStringList* buf = &appState().slRunLog;
  beginRunLog("P", buf);
  setTiming(c.iStart, c.iEnd, c.iPauseTicks, c.iBytes);
  endRunLog("P", c.iProcessed, c.iErrors, buf, c.dRatio);
  const std::vector<std::string> lines = bufferLines();
  const auto it = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find("#FAEFA1") != std::string::npos; });
  // Stops the test when there is no summary line; the iterator is dereferenced right after this.
  ASSERT_NE(it, lines.end());
  // The searched text "</b></span>: " is 13 characters long, so the cut starts at the first
  // character of the figures.
  const std::string figures = it->substr(it->find("</b></span>: ") + 13);
  EXPECT_EQ(figures, std::string(c.sFigures) + "</span><br />");
  // The volume line stands directly above the summary. If the summary were the first line there
  // would be nothing to step back to, so an empty text is used.
  const std::string above = it == lines.begin() ? std::string() : *(it - 1);
  const size_t tag = above.find("</b></span> ");
  // Skips the 12 characters of "</b></span> " in front and drops the 13 of "</span><br />" at the
  // end. Whatever information line stands directly above the summary is taken for the volume, so a
  // case that expects "" needs a run that leaves no such line there, the administrator hint
  // included.
  const std::string volume = above.find("class=\"information\"") == std::string::npos || tag == std::string::npos
                                 ? std::string()
                                 : above.substr(tag + 12, above.size() - tag - 12 - 13);
  EXPECT_EQ(volume, c.sVolume);
}

// The figures can be worked out by hand. ThousandsAndMinutes lasts 1125 - 1000 = 125 s: 12345 /
// 125 = 98,76 files, and 1258291200 / 125 = 10066329,6 bytes, which is 9,60 MB. PauseLongerThanRun
// has 4 s of run against 10 s of pause and is counted as 1 s. UnknownStartShowsNoDuration also
// uses 1 s for its rates but leaves the duration out. With neither entries nor a ratio, the
// summary ends after the errors. The language decides separators and even blanks: French writes
// "12,25 %", German "37,5%".
INSTANTIATE_TEST_SUITE_P(
    RunLog, TSummaryTest,
    ::testing::Values(
        TSummaryCase{"NothingProcessedEndsAfterErrors", DE, 0, 0, 1000, 1010, 0, 0, 0.0,
                     "Verarbeitete Daten: <b>0</b>, Fehler: <b>0</b>", ""},
        TSummaryCase{"ThousandsAndMinutes", DE, 12345, 0, 1000, 1125, 0, 1258291200, 0.0,
                     "Verarbeitete Daten: <b>12.345</b>, Fehler: <b>0</b>, ~ <b>9,60 MB</b> / Sekunde [~ <b>98,76</b> Datei(en)]",
                     "Datenmenge: <b>1,17 GB</b>, Dauer: <b>2 Minuten und 5 Sekunden</b>"},
        // A run shorter than a second counts as one second, not as a division by zero.
        TSummaryCase{"ZeroDurationCountsAsOne", DE, 3, 0, 1000, 1000, 0, 2048, 0.0,
                     "Verarbeitete Daten: <b>3</b>, Fehler: <b>0</b>, ~ <b>2,00 KB</b> / Sekunde [~ <b>3,00</b> Datei(en)]",
                     "Datenmenge: <b>2,00 KB</b>, Dauer: <b>1 Sekunde</b>"},
        // More paused time than run time must not give a negative rate.
        TSummaryCase{"PauseLongerThanRun", DE, 1, 0, 1000, 1004, 400, 100, 0.0,
                     "Verarbeitete Daten: <b>1</b>, Fehler: <b>0</b>, ~ <b>100,00 Byte</b> / Sekunde [~ <b>1,00</b> Datei(en)]",
                     "Datenmenge: <b>100,00 Byte</b>, Dauer: <b>1 Sekunde</b>"},
        // Without a start time the duration would be the whole epoch.
        TSummaryCase{"UnknownStartShowsNoDuration", DE, 2, 0, 0, 5000, 0, 10, 0.0,
                     "Verarbeitete Daten: <b>2</b>, Fehler: <b>0</b>, ~ <b>10,00 Byte</b> / Sekunde [~ <b>2,00</b> Datei(en)]",
                     "Datenmenge: <b>10,00 Byte</b>"},
        TSummaryCase{"ArchiveRatioReplacesRate", DE, 5, 2, 1000, 1010, 0, 1024, 37.5,
                     "Verarbeitete Daten: <b>5</b>, Fehler: <b>2</b>, Kompressionsrate: <b>37,5%</b>",
                     "Datenmenge: <b>1,00 KB</b>, Dauer: <b>10 Sekunden</b>"},
        TSummaryCase{"RatioCappedAt100", DE, 0, 0, 1000, 1010, 0, 0, 250.0,
                     "Verarbeitete Daten: <b>0</b>, Fehler: <b>0</b>, Kompressionsrate: <b>100%</b>", ""},
        TSummaryCase{"English", EN, 1500, 1, 1000, 1002, 0, 3072, 0.0,
                     "Processed data: <b>1,500</b>, Errors: <b>1</b>, ~ <b>1.50 KB</b> / second [~ <b>750.00</b> file(s)]",
                     "Data volume: <b>3.00 KB</b>, Duration: <b>2 seconds</b>"},
        TSummaryCase{"FrenchSeparators", FR, 0, 0, 1000, 1010, 0, 0, 12.25,
                     "Données traitées : <b>0</b>, Erreurs : <b>0</b>, Taux de compression : <b>12,25 %</b>", ""}),
    [](const ::testing::TestParamInfo<TSummaryCase>& info) { return test::caseName(info.param.sName); });

// At this level errors and information still go in, while actions and raw lines are refused;
// addLogLine's result tells which happened. The checks run on the saved day file, so they cover
// the filter and the save together.
TEST_F(TRunLogTest, OnlyErrorsKeepsSummaryButNoMarkersOrActions) {
  appState().aEventLogging = elLogOnlyErrorsAndSummary;
  TThreadStringList* buf = &appState().slRunLog;
  beginRunLog("Daten", buf);
  setTiming(1000, 1001, 0, 0);
  EXPECT_FALSE(addLogLine("Kopiert: a", lkAction, buf));
  EXPECT_FALSE(addLogLine("<p>raw</p>", lkRaw, buf));
  EXPECT_TRUE(addLogLine(errorTag() + " kaputt", lkError, buf));
  EXPECT_TRUE(addLogLine(informationTag() + " info", lkInformation, buf));
  endRunLog("Daten", 1, 1, buf, 0.0);
  ASSERT_TRUE(saveRunLog(true));

  const std::vector<std::string> lines = readDayLogLines(dayFile());
  // The START and END markers are HTML comments, so this finds any marker that was written in
  // spite of the level.
  EXPECT_EQ(countWith(lines, "<!--"), 0u);
  EXPECT_EQ(countWith(lines, "class=\"action\""), 0u);
  EXPECT_EQ(countWith(lines, "<p>raw</p>"), 0u);
  EXPECT_EQ(countWith(lines, "logstart"), 1u);
  EXPECT_EQ(countWith(lines, "kaputt"), 1u);
  // The leading bracket is needed: a plain "info" would also match the class name in each
  // information line. With it, only text that directly follows the closing tag counts.
  EXPECT_EQ(countWith(lines, "> info"), 1u);
  EXPECT_EQ(countWith(lines, "Zusammenfassung"), 1u);
  EXPECT_EQ(countWith(lines, "logend"), 1u);
  // Such runs cannot be found or deleted per profile: they have no markers.
  EXPECT_FALSE(profileHasLogs("Daten"));
}

// With logging off the buffer stays empty through a whole run, errors included. Saving then
// returns true, since having nothing to write is not a failure, and not even the logs folder is
// created.
TEST_F(TRunLogTest, NothingLevelWritesNoFileAndStaysOff) {
  appState().aEventLogging = elLogNothing;
  TThreadStringList* buf = &appState().slRunLog;
  beginRunLog("Daten", buf);
  EXPECT_FALSE(addLogLine(errorTag() + " kaputt", lkError, buf));
  endRunLog("Daten", 1, 1, buf, 0.0);
  EXPECT_EQ(buf->count(), 0);
  EXPECT_TRUE(saveRunLog(true));
  EXPECT_FALSE(pathExists(FsDataDir + "/logs"));
  // The level chosen in the settings survives the run.
  EXPECT_EQ(appState().aEventLogging.load(), elLogNothing);
}

// "enablelog" off silences exactly one run, read from the real profile store.
TEST_F(TRunLogTest, DisabledProfileSilencesItsRunOnly) {
  // The switch is read from this file when a run begins, so the profiles have to be saved before
  // the first beginRunLog.
  TIniFile profiles(FsDataDir + "/profiles.dat");
  profiles.writeBool("Still", "enablelog", false);
  profiles.writeBool("Laut", "enablelog", true);
  ASSERT_TRUE(profiles.save());
  // Differs from the level the fixture starts with, so the check after the first run shows that
  // the earlier level came back and not merely a default.
  appState().aEventLogging = elLogOnlyErrorsAndSummary;

  TThreadStringList* buf = &appState().slRunLog;
  beginRunLog("Still", buf);
  // For a silenced profile beginRunLog switches the global level off, and endRunLog puts the
  // earlier one back. A run that began but never ended would leave logging off for the next one.
  EXPECT_EQ(appState().aEventLogging.load(), elLogNothing);
  addLogLine(errorTag() + " still", lkError, buf);
  endRunLog("Still", 0, 1, buf, 0.0);
  EXPECT_EQ(buf->count(), 0);
  EXPECT_EQ(appState().aEventLogging.load(), elLogOnlyErrorsAndSummary);

  beginRunLog("Laut", buf);
  addLogLine(errorTag() + " laut", lkError, buf);
  endRunLog("Laut", 0, 1, buf, 0.0);
  // Lower case on purpose: the headings carry the profile name "Laut", which must not be counted
  // along with the error line.
  EXPECT_EQ(countWith(buf->lines(), "laut"), 1u);
}

// A block opened at position 0 pushes older lines down and keeps its own three lines in order.
// Inserting each of them at 0 would turn them round, with the marker last.
TEST_F(TRunLogTest, BeginAtInsertPositionKeepsBlockTogether) {
  TThreadStringList* buf = &appState().slRunLog;
  buf->add("frühere Zeile");
  beginRunLog("Daten", buf, 0);
  const std::vector<std::string> lines = bufferLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "<!-- START LOG 20260314 \"Daten\" #42 -->");
  EXPECT_EQ(lines[1], "<div style=\"white-space:nowrap;\">");
  EXPECT_NE(lines[2].find("logstart"), std::string::npos);
  EXPECT_EQ(lines[3], "frühere Zeile");
}

TEST_F(TRunLogTest, LineFilteringAndStamps) {
  TThreadStringList* buf = &appState().slRunLog;
  // Text made of blanks only is refused, and so is a missing buffer; both calls return false and
  // neither crashes.
  EXPECT_FALSE(addLogLine("   ", lkError, buf));
  EXPECT_FALSE(addLogLine("text", lkError, nullptr));
  // Only the blanks at the end are cut; those in front stay, as lines[0] shows below.
  EXPECT_TRUE(addLogLine("  mit Rand  ", lkInformation, buf));
  // The last argument keeps the text as it is, trailing blanks included. Position -1 adds the line
  // at the end.
  EXPECT_TRUE(addLogLine("  mit Rand  ", lkInformation, buf, -1, true));
  // A raw line is stored without stamp, span or line break, which is how markers get into the
  // buffer unchanged.
  EXPECT_TRUE(addLogLine("<!-- roh -->", lkRaw, buf));
  // While a cancel is pending, actions are no longer logged but errors still are.
  appState().bCancelPending = true;
  EXPECT_FALSE(addLogLine("Kopiert: x", lkAction, buf));
  EXPECT_TRUE(addLogLine("Fehler trotz Abbruch", lkError, buf));
  appState().bCancelPending = false;

  const std::vector<std::string> lines = bufferLines();
  // Seven calls were made and three of them refused, which leaves four lines.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "<span class=\"information\">STAMP" + kSep + "  mit Rand</span><br />");
  EXPECT_EQ(lines[1], "<span class=\"information\">STAMP" + kSep + "  mit Rand  </span><br />");
  EXPECT_EQ(lines[2], "<!-- roh -->");
  EXPECT_EQ(lines[3], "<span class=\"error\">STAMP" + kSep + "Fehler trotz Abbruch</span><br />");
}

// The system error belongs to the first error line after it. That line writes the code and sets
// errno back to 0, so the next error does not claim the same cause.
TEST_F(TRunLogTest, SystemErrorIsAttachedOnceAndCleared) {
  TThreadStringList* buf = &appState().slRunLog;
  errno = ENOENT;
  addLogLine("Fehler A", lkError, buf);
  EXPECT_EQ(errno, 0);
  addLogLine("Fehler B", lkError, buf);
  errno = EACCES;
  addLogLine("Information", lkInformation, buf);  // only error lines take it
  // An error line logged while a cancel is pending carries no code, and errno is 0 after it as
  // well. A code from before the cancel thus cannot turn up in a later line.
  appState().bCancelPending = true;
  addLogLine("Fehler C", lkError, buf);
  appState().bCancelPending = false;
  EXPECT_EQ(errno, 0);

  const std::vector<std::string> lines = bufferLines();
  ASSERT_EQ(lines.size(), 4u);
  // Number and wording are the system's own for ENOENT, 2 on Linux; the log adds the full stop and
  // the brackets.
  EXPECT_NE(lines[0].find("Fehler A (<b>Fehlercode #2: No such file or directory.</b>)"), std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[1].find("Fehlercode"), std::string::npos);
  EXPECT_EQ(lines[2].find("Fehlercode"), std::string::npos);
  EXPECT_EQ(lines[3].find("Fehlercode"), std::string::npos);
}

// A profile or file name must not add markup, break a line or forge a marker.
TEST_F(TRunLogTest, HostileNamesCannotBreakTheBlock) {
  // Tries to close the marker early, start a new line and write an END marker of its own, then
  // adds a tag, an ampersand and an apostrophe.
  const std::string evil = "X\" #1 -->\n<!-- END LOG 20260314 \"Daten\" #42 --><b>&'";
  // Carries a forged START marker, a CR LF, a script tag and the byte 0xFF, which is not valid
  // UTF-8.
  const std::string fileName = "/q/<!-- START LOG 20260314 \"Daten\" #42 -->\r\n<script>\xff.txt";
  TThreadStringList* buf = &appState().slRunLog;
  beginRunLog(evil, buf);
  addLogLine("Kopiert: " + logHtml(fileName), lkAction, buf);
  // This text does not pass through logHtml, so addLogLine itself has to get rid of the line
  // break.
  addLogLine(std::string("roh\nzweite Zeile"), lkInformation, buf);
  endRunLog(evil, 1, 0, buf, 0.0);

  const std::vector<std::string> lines = buf->lines();
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find('\n'), std::string::npos);
    EXPECT_EQ(l.find('\r'), std::string::npos);
    EXPECT_EQ(l.find("<script>"), std::string::npos);
    EXPECT_EQ(l.find("<b>&'"), std::string::npos);
  }
  // The forged markers are still in the text, but their opening bracket has become "&lt;", so only
  // the block's own two match.
  EXPECT_EQ(countWith(lines, "<!-- START LOG"), 1u);
  EXPECT_EQ(countWith(lines, "<!-- END LOG"), 1u);
  // Shows the escaping in full: a quote becomes &quot;, brackets and the apostrophe become
  // entities, and the line feed is spelled out as the four characters \x0A. Inside the marker only
  // the two quotes around the name are left, so a reader can still tell where the name ends.
  EXPECT_EQ(lines.front(),
            "<!-- START LOG 20260314 \"X&quot; #1 --&gt;\\x0A&lt;!-- END LOG 20260314 &quot;Daten&quot; #42 "
            "--&gt;&lt;b&gt;&amp;&#39;\" #42 -->");
  // The invalid byte is written out as the text \xFF instead of being dropped.
  EXPECT_NE(countWith(lines, "&lt;script&gt;\\xFF.txt"), 0u);
}

// A long run's buffer keeps only its latest lines in memory; the day file
// gets every line all the same, in order.
TEST_F(TRunLogTest, ALongRunSavesEveryLineThoughMostWentToTheSpillFile) {
  TThreadStringList* buf = &appState().slRunLog;
  beginRunLog("Lang", buf);
  for (int i = 0; i < 10000; ++i) addLogLine("Kopiert: " + logHtml("/q/" + std::to_string(i)), lkAction, buf);
  endRunLog("Lang", 10000, 0, buf, 0.0);
  // The buffer's lines() gives the complete run, including what is no longer held in memory. It is
  // taken before the save and serves as the reference for the file.
  const std::vector<std::string> inBuffer = buf->lines();
  ASSERT_TRUE(saveRunLog(true));
  const std::vector<std::string> lines = readDayLogLines(dayFile(kToday));
  ASSERT_EQ(lines.size(), inBuffer.size());
  EXPECT_EQ(lines, inBuffer);
  EXPECT_EQ(countWith(lines, "Kopiert: /q/"), 10000u);
  // Three opening lines come first: the marker, the div and the start heading. Entry i therefore
  // stands at index i + 3, the last one at 9999 + 3 = 10002. The bracket after the number makes
  // sure that the whole number is matched.
  EXPECT_NE(lines[3].find("Kopiert: /q/0<"), std::string::npos);
  EXPECT_NE(lines[10002].find("Kopiert: /q/9999<"), std::string::npos);
}

// A run over midnight: the markers keep the start's date, the file is the save's day.
TEST_F(TRunLogTest, RunOverMidnightLandsInTheLaterDay) {
  TThreadStringList* buf = &appState().slRunLog;
  beginRunLog("Nacht", buf);
  const QDate tomorrow = kToday.addDays(1);
  // Moves the log's date on while the run is still open. The day is captured by value, so the
  // function does not depend on this test's local variable.
  setLogTodayForTest([tomorrow] { return tomorrow; });
  endRunLog("Nacht", 0, 0, buf, 0.0);
  ASSERT_TRUE(saveRunLog(true));

  // No file may appear for the day the run began on, as the whole block goes to the day of the
  // save.
  EXPECT_FALSE(fileExists(dayFile(kToday)));
  const std::vector<std::string> lines = readDayLogLines(dayFile(tomorrow));
  // front() and back() below are undefined on an empty list.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "<!-- START LOG 20260314 \"Nacht\" #42 -->");
  EXPECT_EQ(lines.back(), "<!-- END LOG 20260314 \"Nacht\" #42 -->");
  EXPECT_TRUE(profileHasLogs("Nacht"));
}

TEST_F(TRunLogTest, SaveAppendsBlocksOnNewLinesWithCrLf) {
  int iHookCalls = 0;
  // The hook runs after a save that is not quiet. Of the three saves below, the second is quiet
  // and the third has nothing to write, so one call is expected.
  setRunLogSavedHook([&] { ++iHookCalls; });
  TThreadStringList* buf = &appState().slRunLog;
  for (const char* name : {"Eins", "Zwei"}) {
    beginRunLog(name, buf);
    endRunLog(name, 0, 0, buf, 0.0);
    ASSERT_TRUE(saveRunLog(std::string(name) == "Zwei"));  // the second save is quiet
    // The save leaves the buffer alone, so without this the second save would write the first
    // block again.
    buf->clear();
  }
  EXPECT_EQ(iHookCalls, 1);
  ASSERT_TRUE(saveRunLog(false));  // an empty buffer writes nothing
  EXPECT_EQ(iHookCalls, 1);

  const std::string data = FaTemp.read("data/logs/" + dayLogFileName(kToday));
  // One CR LF separates the two blocks: no blank line between them and no markers run together on
  // one line.
  EXPECT_NE(data.find("\"Eins\" #42 -->\r\n<!-- START LOG 20260314 \"Zwei\""), std::string::npos);
  size_t iLf = 0;
  for (size_t i = 0; i < data.size(); ++i)
    if (data[i] == '\n') {
      ++iLf;
      EXPECT_EQ(data[i - 1], '\r') << "bare LF at " << i;
    }
  // Line breaks stand between lines and not after the last one, so a file of three lines holds two
  // of them. The next save has to put a break in front of its block.
  EXPECT_EQ(iLf + 1, readDayLogLines(dayFile()).size());
  struct stat st {};
  ASSERT_EQ(::stat(dayFile().c_str(), &st), 0);
  // The mask removes the file type bits. Only the owner may read or write the log, as it names the
  // user's files.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TRunLogTest, SaveFailureIsRecordedAndReported) {
  // A file where the folder should be: the day file cannot be written.
  FaTemp.write("data/logs", "kein Ordner");
  TThreadStringList* buf = &appState().slRunLog;
  addLogLine("Zeile", lkInformation, buf);
  // Even a quiet save reports the failure through its result, and the reason goes to
  // exceptions.log.
  EXPECT_FALSE(saveRunLog(true));
  EXPECT_NE(FaTemp.read("data/exceptions.log").find("logs"), std::string::npos);
}

// One call of logSectionError and what it leaves behind.
struct TSectionCase {
  const char* sMessage;
  // Decides whether the error is also added to the statistics. The run's own error counter goes up
  // either way.
  TStatisticsUse aStatistics;
  const char* sText;
  // Whether exceptions.log must exist afterwards: yes for a real message, no for a blank one.
  bool bException;
};

// A message and a blank text take different ways. The message is wrapped in an English sentence
// and also goes to exceptions.log, while a blank one becomes the German "unknown error" text in
// the run log and system.log only.
TEST_F(TRunLogTest, SectionErrorReportsEverywhereAndCounts) {
  const TSectionCase cases[] = {
      {"Zugriff <verweigert>", suCount, "Error in section ###1: Zugriff <verweigert> (file: threadCopyProcess)", true},
      {"  ", suSkip, "Unbekannter Fehler in Sektion ###1 (Datei: threadCopyProcess)", false},
  };
  for (const TSectionCase& c : cases) {
    SCOPED_TRACE(c.sText);
    // Both cases share one data folder and one buffer, so leftovers of the first would satisfy or
    // spoil the checks of the second.
    appState().slRunLog.clear();
    removeFileIfExists(FsDataDir + "/system.log");
    removeFileIfExists(FsDataDir + "/exceptions.log");
    // The counters are not reset between the cases, so the checks compare against the values from
    // just before the call.
    const int iErrors = appState().runCounters.iErrors;
    const int64_t iStats = appState().statistics.get(scErrors);

    errno = 0;
    logSectionError(c.sMessage, "###1", "threadCopyProcess", c.aStatistics);

    EXPECT_EQ(appState().runCounters.iErrors, iErrors + 1);
    EXPECT_EQ(appState().statistics.get(scErrors), iStats + (c.aStatistics == suCount ? 1 : 0));
    const std::vector<std::string> lines = bufferLines();
    ASSERT_EQ(lines.size(), 1u);
    // The run log gets the text escaped, as it is HTML; system.log gets it plain, brackets
    // included.
    EXPECT_EQ(lines[0], "<span class=\"error\">STAMP" + kSep + "<span style=\"color:#FF0000;\"><b>[Fehler]</b></span> " +
                            logHtml(c.sText) + "</span><br />");
    EXPECT_EQ(withoutStamp(FaTemp.read("data/system.log")), std::string("STAMP   |   ") + c.sText);
    EXPECT_EQ(fileExists(FsDataDir + "/exceptions.log"), c.bException);
  }
  // The code of the failure survives the section error's own file writes.
  appState().slRunLog.clear();
  const std::runtime_error e("aus std::exception");
  // Writing the log files can change errno, so logSectionError has to keep the code before its
  // first write. If it did not, the line would show another code than 13, EACCES on Linux, or
  // none.
  errno = EACCES;
  logSectionError(e, "###4", "uArchive");
  EXPECT_NE(FaTemp.read("data/exceptions.log").find("aus std::exception"), std::string::npos);
  ASSERT_EQ(appState().slRunLog.count(), 1);
  EXPECT_NE(appState().slRunLog.item(0).find("Fehlercode #13: Permission denied."), std::string::npos);
}

}  // namespace
}  // namespace vorsa::test
