// Shared set-up of the run-log tests: a fresh data directory, German texts,
// full logging, a pinned day and run number.
#pragma once

#include <QDate>

#include <regex>
#include <string>
#include <vector>

#include "common/_global_vars.h"
#include "logging/_functions_log_files.h"
#include "logging/_functions_run_log.h"
#include "support/uTestSupport.h"
#include "text/language.h"

namespace vorsa::test {

inline const QDate kToday{2026, 3, 14};

class TLogTest : public TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
    TAppState& app = appState();
    app.aEventLogging = elLogEverything;
    app.aSavedEventLogging = elLogEverything;
    app.bCancelPending = false;
    app.slRunLog.clear();
    app.runCounters.resetRun();
    app.statistics.clear();
    setLogTodayForTest([] { return kToday; });
    setRunNumberSourceForTest([] { return 42; });
    setProfileLogEnabledQuery(nullptr);
    setRunLogSavedHook(nullptr);
  }
  void TearDown() override {
    setLogTodayForTest(nullptr);
    setRunNumberSourceForTest(nullptr);
    setProfileLogEnabledQuery(nullptr);
    setRunLogSavedHook(nullptr);
    appState().slRunLog.clear();
    appState().aEventLogging = elLogEverything;
    setLanguage(DE);
    TDataDirTest::TearDown();
  }

  std::string dayFile(const QDate& d = kToday) const { return FsDataDir + "/logs/" + dayLogFileName(d); }
};

// The time stamp varies; lines are compared with it replaced by "STAMP".
inline std::string withoutStamp(const std::string& s) {
  static const std::regex stamp(R"(\d\d[./]\d\d[./]\d{4} \d\d:\d\d:\d\d)");
  return std::regex_replace(s, stamp, "STAMP");
}

inline std::vector<std::string> bufferLines() {
  std::vector<std::string> r = appState().slRunLog.lines();
  for (std::string& l : r) l = withoutStamp(l);
  return r;
}

}  // namespace vorsa::test
