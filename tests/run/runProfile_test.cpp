#include <gtest/gtest.h>

#include <QDate>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "platform/uSevenZip.h"
#include "logging/_functions_log.h"
#include "logging/_functions_log_files.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profiles.h"
#include "run/_functions_run_profile.h"
#include "run/uRunObserver.h"
#include "support/uTestSupport.h"
#include "text/lang_tables.h"
#include "text/language.h"

using namespace vorsa;

namespace {

class TRecordingObserver : public THeadlessObserver {
public:
  TMessageButton ask(const TQuestion& q) override {
    questions.push_back(q.sText);
    return answer;
  }
  void showBalloon(const std::string& sTitle, const std::string& sText, TBalloonIcon, int) override {
    balloons.push_back(sTitle + ": " + sText);
  }
  std::vector<std::string> questions, balloons;
  TMessageButton answer = mbYes;
};

class TRunProfileTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
    observer = std::make_shared<TRecordingObserver>();
    setUiObserver(observer);
    FsSrc = FaTemp.path() + "/src";
    FsDst = FaTemp.path() + "/dst";
    ensureDirectory(FsSrc);
    ensureDirectory(FsDst);
    FaTemp.write("src/a.txt", "hello");
    FaTemp.write("dst/old.txt", "old");
  }
  void TearDown() override {
    setUiObserver(nullptr);
    setSevenZipProgramForTest("");
    TDataDirTest::TearDown();
  }
  // A profile section written directly, as another version of the program would have.
  void writeProfile(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys) {
    TIniFile ini(dataFilePath("profiles.dat"));
    ini.writeString(name, "sourcedir", FsSrc);
    ini.writeString(name, "destinationdir", FsDst);
    ini.writeString(name, "askmebeforerunning", "0");
    for (const auto& [k, v] : keys) ini.writeString(name, k, v);
    ASSERT_TRUE(ini.save());
  }
  std::string dayLog() const {
    auto text = readWholeFile(joinPath(logsDirectory(), dayLogFileName(QDate::currentDate())));
    return text ? *text : std::string();
  }
  std::vector<std::string> errorLines() const {
    std::vector<std::string> r;
    for (const std::string& l : splitString(dayLog(), '\n'))
      if (l.find(tx(generalStrings().sAnd)) == std::string::npos && l.find("class=\"error") != std::string::npos)
        r.push_back(l);
    return r;
  }
  bool hasErrorFlag(const std::string& name) {
    TIniFile ini(dataFilePath("profiles.dat"));
    return ini.readBool(name, "errorflag", false);
  }

  std::shared_ptr<TRecordingObserver> observer;
  std::string FsSrc, FsDst;
};

struct TRefusalCase {
  const char* sLabel;
  TRefusal aExpected;
};

}  // namespace

TEST_F(TRunProfileTest, ForbiddenNameIsRefusedWithTheFallbackTextAndNoBalloon) {
  const TRunOutcome out = TRunProfileFunctions::runProfile(0, "Test|1");
  EXPECT_EQ(out.aRefusal, rfForbiddenName);
  EXPECT_EQ(out.iErrors, 1);
  EXPECT_NE(dayLog().find(tx(balloonHints().sRefusedUnknown)), std::string::npos);
  EXPECT_TRUE(observer->balloons.empty());
}

// A stored section that is no profile says why in its block, in the run's language.
struct TForbiddenCase {
  const char* sName;
  TLanguageList aLanguage;
  const char* sReason;
};
void PrintTo(const TForbiddenCase& c, std::ostream* os) { *os << c.sName; }


class TForbiddenNameTest : public TRunProfileTest, public ::testing::WithParamInterface<TForbiddenCase> {};

TEST_P(TForbiddenNameTest, TheBlockSaysWhy) {
  const TForbiddenCase& c = GetParam();
  setLanguage(c.aLanguage);
  writeProfile("Test;1<2>", {});
  const TRunOutcome out = TRunProfileFunctions::runProfile(0, "Test;1<2>");
  EXPECT_EQ(out.aRefusal, rfForbiddenName);
  EXPECT_EQ(out.iErrors, 1);
  const std::string log = dayLog();
  const size_t reason = log.find(c.sReason);
  ASSERT_NE(reason, std::string::npos) << log;
  EXPECT_LT(reason, log.find("<!-- END LOG"));
  setLanguage(DE);
}

INSTANTIATE_TEST_SUITE_P(
    Run, TForbiddenNameTest,
    ::testing::Values(
        TForbiddenCase{"German", DE, "Der Profilname enthält Zeichen, die in Profilnamen nicht erlaubt sind: &lt; &gt; ;"},
        TForbiddenCase{"English", EN, "The profile name contains characters that profile names must not contain: &lt; &gt; ;"}),
    [](const ::testing::TestParamInfo<TForbiddenCase>& info) { return std::string(info.param.sName); });

TEST_F(TRunProfileTest, TheSystemRootIsASourceLikeAnyFolder) {
  // Top level only, and planned without being carried out: the whole system is not read.
  writeProfile("Root", {{"sourcedir", "/"}, {"includesubfoldersinsrc", "0"}});
  TRunOptions o;
  o.bPreviewOnly = true;
  const TRunOutcome out = TRunProfileFunctions::runProfile(0, "Root", o);
  EXPECT_EQ(out.aRefusal, rfNone);
  EXPECT_EQ(out.iErrors, 0);
}

TEST_F(TRunProfileTest, EachRefusalLogsItsMessageOnceAndMarksTheProfile) {
  // Fake 7-Zip programs for the archive checks.
  const std::string oldZip = FaTemp.file("old7z");
  FaTemp.write("old7z", "#!/bin/sh\necho\necho '7-Zip [64] 9.20 : Copyright'\n");
  ::chmod(oldZip.c_str(), 0755);
  const int today = weekdayIndex(QDate::currentDate());
  std::vector<std::string> days(7, "0");
  days[size_t(today)] = "-1";
  const std::string excluded = joinStrings(days, "|");
  ::symlink(FsSrc.c_str(), FaTemp.file("srclink").c_str());

  struct TCase {
    std::string sName;
    std::vector<std::pair<std::string, std::string>> keys;
    std::string sSevenZip;
    TRefusal aExpected;
  };
  const std::vector<TCase> cases = {
      {"Same", {{"destinationdir", FsSrc + "/"}}, "", rfIdenticalFolders},
      {"SameByLink", {{"destinationdir", FaTemp.file("srclink")}, {"copymode", "3"}}, "", rfIdenticalFolders},
      {"No7z", {{"copymode", "4"}}, FaTemp.file("missing7z"), rfSevenZipMissing},
      {"Old7z", {{"copymode", "5"}}, oldZip, rfSevenZipOutdated},
      {"NoSource", {{"sourcedir", FaTemp.file("nothere")}}, "", rfFolderUnusable},
      {"EmptySource", {{"sourcedir", "  "}, {"copymode", "1"}}, "", rfFolderUnusable},
      {"EmptyDest", {{"destinationdir", ""}, {"copymode", "1"}}, "", rfFolderUnusable},
      {"Weekday", {{"excludedays", excluded}}, "", rfExcludedDay},
      {"SrcVolume", {{"sourcedirobligation", "1"}, {"sourcedirobligationname", "NoSuchLabel"}}, "", rfSourceVolume},
      {"DstVolume", {{"destinationdirobligation", "1"}, {"destinationdirobligationname", "NoSuchLabel"}}, "",
       rfDestVolume},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sName);
    ::unlink(joinPath(logsDirectory(), dayLogFileName(QDate::currentDate())).c_str());
    writeProfile(c.sName, c.keys);
    setSevenZipProgramForTest(c.sSevenZip);
    observer->balloons.clear();
    const TRunOutcome out = TRunProfileFunctions::runProfile(0, c.sName);
    EXPECT_EQ(out.aRefusal, c.aExpected);
    EXPECT_EQ(out.aResult, rrRefused);
    EXPECT_EQ(out.iErrors, 1);
    const std::string message = TRunProfileFunctions::refusalMessage(c.aExpected);
    const std::string log = dayLog();
    const size_t at = log.find(message);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(message, at + 1), std::string::npos) << "logged twice";
    EXPECT_NE(log.find(logHtml(c.sName)), std::string::npos);
    EXPECT_TRUE(hasErrorFlag(c.sName));
    ASSERT_FALSE(observer->balloons.empty());
    EXPECT_NE(observer->balloons.back().find(message), std::string::npos);
  }
  // The refused runs touched nothing.
  EXPECT_TRUE(fileExists(FsDst + "/old.txt"));
}

TEST_F(TRunProfileTest, DestinationBelowAnAbsentMountIsNeverCreated) {
  const std::string absent = "/mnt/vorsa-test-not-mounted-" + std::to_string(::getpid());
  ASSERT_FALSE(pathExists(absent));
  writeProfile("Usb", {{"destinationdir", absent + "/backup"}});
  const TRunOutcome out = TRunProfileFunctions::runProfile(0, "Usb");
  EXPECT_EQ(out.aRefusal, rfFolderUnusable);
  EXPECT_FALSE(pathExists(absent));
}

TEST_F(TRunProfileTest, MissingDestinationFolderIsCreatedByTheWriteTest) {
  writeProfile("Fresh", {{"destinationdir", FsDst + "/new/deeper"}});
  const TRunOutcome out = TRunProfileFunctions::runProfile(0, "Fresh");
  EXPECT_EQ(out.aRefusal, rfNone);
  EXPECT_TRUE(directoryExists(FsDst + "/new/deeper"));
}

TEST_F(TRunProfileTest, MissingProfileLogsInsideItsOwnBlockWithoutTheNoDataBalloon) {
  const TRunOutcome out = TRunProfileFunctions::runProfile(0, "Ghost");
  EXPECT_EQ(out.aResult, rrMissing);
  EXPECT_TRUE(out.failed());
  const std::string log = dayLog();
  const size_t start = log.find("<!-- START LOG");
  const size_t error = log.find(tx(balloonHints().sProfileMissingLog));
  const size_t end = log.find("<!-- END LOG");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(error, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_LT(start, error);
  EXPECT_LT(error, end);
  // The hostile name did not open a second block.
  EXPECT_EQ(log.find("<!-- START LOG", start + 1), std::string::npos);
  ASSERT_EQ(observer->balloons.size(), 1u);
  EXPECT_EQ(observer->balloons[0].find(tx(balloonHints().sNoDataProcessed)), std::string::npos);
}

TEST_F(TRunProfileTest, PlannedRunRecordsLastRunAndClearsTheErrorFlag) {
  writeProfile("Exact", {{"copymode", "1"}, {"errorflag", "1"}, {"intervalmode", "2"}, {"interval", "3"}});
  const int64_t before = localUnixNow();
  const TRunOutcome out = TRunProfileFunctions::runProfile(0, "Exact");
  EXPECT_FALSE(out.failed());
  EXPECT_EQ(out.iActions, 2);
  TIniFile ini(dataFilePath("profiles.dat"));
  EXPECT_GE(ini.readInt64("Exact", "lastrun", 0), before);
  EXPECT_GE(ini.readInt64("Exact", "nextrun", 0), before + 3 * 3600 - 5);
  EXPECT_FALSE(ini.readBool("Exact", "errorflag", true));
  const std::string log = dayLog();
  EXPECT_NE(log.find(logHtml(FsDst + "/old.txt")), std::string::npos);
  EXPECT_NE(log.find(logHtml(FsSrc + "/a.txt")), std::string::npos);
  EXPECT_TRUE(fileExists(FsDst + "/old.txt"));  // nothing is carried out by planning
}

TEST_F(TRunProfileTest, EmptySourcePlansNothingEvenInExactModes) {
  ::unlink((FsSrc + "/a.txt").c_str());
  writeProfile("EmptyExact", {{"copymode", "1"}});
  const TRunOutcome out = TRunProfileFunctions::runProfile(0, "EmptyExact");
  EXPECT_EQ(out.iActions, 0);
  ASSERT_FALSE(observer->balloons.empty());
  EXPECT_NE(observer->balloons.back().find(tx(balloonHints().sNoDataProcessed)), std::string::npos);
}

TEST_F(TRunProfileTest, QuestionIsAskedAndNoDeclines) {
  writeProfile("Ask", {{"askmebeforerunning", "1"}});
  observer->answer = mbNo;
  const TRunOutcome out = TRunProfileFunctions::runProfile(0, "Ask");
  EXPECT_EQ(out.aResult, rrDeclined);
  ASSERT_EQ(observer->questions.size(), 1u);
  EXPECT_NE(observer->questions[0].find("Ask"), std::string::npos);
  EXPECT_TRUE(observer->balloons.empty());  // a declined run shows no balloon

  TRunOptions noPreview;
  noPreview.bNoPreview = true;
  observer->questions.clear();
  EXPECT_NE(TRunProfileFunctions::runProfile(0, "Ask", noPreview).aResult, rrDeclined);
  EXPECT_TRUE(observer->questions.empty());
}

TEST_F(TRunProfileTest, ProgramBeforeIsWaitedForWithoutAShell) {
  writeProfile("Wait", {});
  const std::string marker = FaTemp.file("marker; rm -rf x");
  FaTemp.write("touch.sh", "#!/bin/sh\nsleep 0.3\nprintf '%s' \"$1\" > \"$2\"\n");
  ::chmod(FaTemp.file("touch.sh").c_str(), 0755);
  FaTemp.write("data/Wait.rbp.dat", FaTemp.file("touch.sh") + ",\"a b\" \"" + marker + "\",0,1,0\r\n");
  TRunProfileFunctions::runProfile(0, "Wait");
  // The program ended before the listing went on, and its arguments arrived whole.
  EXPECT_EQ(FaTemp.read("marker; rm -rf x"), "a b");
}
