// Shared fixture of the scheduler tests: a data directory, real folders for
// cheap runs, and an executor that records the runs instead of copying.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/_functions_pump.h"
#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "run/_functions_run_profile.h"
#include "schedule/_functions_next_run.h"
#include "schedule/threadProfileWatcher.h"
#include "schedule/uRunQueue.h"
#include "support/uTestSupport.h"
#include "text/language.h"

namespace vorsa::test {

// What the recording executor saw.
struct TRunRecord {
  std::vector<std::string> slRuns;
  int iActive = 0;
  int iMaxActive = 0;
  int iRunMs = 50;                                    // how long each run pumps
  std::function<void(const std::string&)> aDuring;  // called inside each run
  bool bUntilCancelled = false;                       // run until cancel or exit (20 s at most)
};

inline TRunRecord& runRecord() {
  static TRunRecord r;
  return r;
}

inline int recordingExecutor(TRunContext& ctx) {
  TRunRecord& r = runRecord();
  r.iMaxActive = std::max(r.iMaxActive, ++r.iActive);
  r.slRuns.push_back(ctx.sProfileName);
  if (r.aDuring) r.aDuring(ctx.sProfileName);
  if (r.bUntilCancelled) {
    QElapsedTimer t;
    t.start();
    while (!appState().bCancelPending && !appState().bTerminating && t.elapsed() < 20000) pumpWait(25);
  } else {
    pumpWait(r.iRunMs);
  }
  --r.iActive;
  return 1;
}

class TScheduleTest : public TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
    resetState();
    // Names another test left queued run here as missing profiles: let them go first.
    clearRunQueue();
    pumpUntil([] { return isRunQueueIdle() && !isRunInProgress(); }, 25000, 10);
    runRecord() = TRunRecord{};
    TRunProfileFunctions::setExecutor(recordingExecutor);
    FsSrc = FaTemp.path() + "/src";
    FsDst = FaTemp.path() + "/dst";
    ensureDirectory(FsSrc);
    ensureDirectory(FsDst);
    FaTemp.write("src/a.txt", "hello");  // one copy action per run
  }
  void TearDown() override {
    stopAllWatchers(srRestart);
    clearRunQueue();
    appState().bTerminating = false;
    pumpUntil([] { return isRunQueueIdle() && !isRunInProgress(); }, 25000, 10);
    TRunProfileFunctions::setExecutor(nullptr);
    setProfileStoreHooks({});
    setChangeWatchFactory(nullptr);
    setScheduleClock(nullptr);
    resetState();
    TDataDirTest::TearDown();
  }
  static void resetState() {
    TAppState& app = appState();
    app.bTerminating = false;
    app.bClosing = false;
    app.bCancelPending = false;
    app.bCancelAll = false;
    app.bStartupFinished = true;
  }
  // A profile section as the store keeps it; runs are cheap and ask nothing.
  void writeProfile(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys) {
    TIniFile ini(dataFilePath("profiles.dat"));
    ini.writeString(name, "sourcedir", FsSrc);
    ini.writeString(name, "destinationdir", FsDst);
    ini.writeString(name, "askmebeforerunning", "0");
    ini.writeString(name, "showpreview", "0");
    for (const auto& [k, v] : keys) ini.writeString(name, k, v);
    ASSERT_TRUE(ini.save());
  }
  static int64_t storedInt(const std::string& name, const std::string& key) {
    TIniFile ini(dataFilePath("profiles.dat"));
    return ini.readInt64(name, key, -1);
  }
  static bool storedHasSection(const std::string& name) {
    TIniFile ini(dataFilePath("profiles.dat"));
    for (const std::string& s : ini.sections())
      if (s == name) return true;
    return false;
  }
  static std::string systemLog() {
    auto text = readWholeFile(dataFilePath("system.log"));
    return text ? *text : std::string();
  }
  static int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
  std::string FsSrc, FsDst;
};

}  // namespace vorsa::test
