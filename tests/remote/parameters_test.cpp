// Reading the command line and carrying out a hand-over in the process.
#include <gtest/gtest.h>

#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "remote/uParameterProcessing.h"
#include "support/uTestSupport.h"

using namespace vorsa;

// Checks how parseParameters turns arguments into a TCommandLine and how processHandOver applies
// such arguments to the state of the running process. The parsing tests look at the returned
// fields alone. The fixture stores two profiles, one with a comma in its name, for the name and
// schedule tests to find. A hand-over answers with a list of texts whose last entry tells the
// outcome; its effects show in the shared appState(), while schedule changes go through hooks that
// a test installs and must remove again.
TEST(Parameters, KeywordsIgnoreCaseNamesAndPathsKeepIt) {
  // Keywords may start with -, -- or /. The path with a leading slash is not mistaken for one,
  // because -DESTINATIONDIR takes the next argument as its value, while /NoPreview ends the list
  // of profile names.
  const TCommandLine c = parseParameters({"--RunProfile", "Daily Backup", "Photos", "/NoPreview", "-DESTINATIONDIR",
                                          "/Media/USB|Stick", "-TempProgress", "TrayWindow", "-LowMemoryWarning",
                                          "Disabled", "-ShowMessageOnFinish", "-EXIT", "FORCE"});
  EXPECT_EQ(c.aRunKind, rkProfiles);
  EXPECT_EQ(c.slProfiles, (std::vector<std::string>{"Daily Backup", "Photos"}));
  EXPECT_TRUE(c.bNoPreview);
  EXPECT_EQ(c.sDestinationDir, "/Media/USB|Stick");
  EXPECT_EQ(c.sTempProgress, "traywindow");
  // An empty optional would mean the keyword was absent; the assertion also guards the dereference
  // that follows.
  ASSERT_TRUE(c.aLowMemoryWarning);
  EXPECT_FALSE(*c.aLowMemoryWarning);
  EXPECT_TRUE(c.bShowMessageOnFinish);
  EXPECT_TRUE(c.bExit);
  EXPECT_TRUE(c.bExitForce);
  EXPECT_TRUE(c.bFirstIsRunKeyword);
  EXPECT_TRUE(c.slUnknown.empty());
}

TEST(Parameters, ValuesOfTheSmallerKeywords) {
  struct TCase {
    std::vector<std::string> slArgs;
    std::function<bool(const TCommandLine&)> check;
    const char* sWhat;
  };
  // Checks that read slProfiles[0] test aRunKind first, so a list left empty by a failed parse is
  // not indexed. For the thread count, 8 is kept, 40 falls back to 2, and 0 drops the override
  // altogether.
  const std::vector<TCase> cases = {
      {{"-rungroup", "Work,Home"}, [](auto& c) { return c.aRunKind == rkGroup && c.slProfiles[0] == "Work,Home"; }, "rungroup"},
      {{"-runprofilegroup", "Work"}, [](auto& c) { return c.aRunKind == rkGroup; }, "runprofilegroup"},
      {{"-rungroup", "G", "-runprofile", "P"}, [](auto& c) { return c.aRunKind == rkProfiles && c.slProfiles[0] == "P"; }, "runprofile wins"},
      {{"-runprofile"}, [](auto& c) { return c.aRunKind == rkNone && !c.hasRunRequest(); }, "runprofile last requests nothing"},
      {{"-runprofile", "-exit"}, [](auto& c) { return c.aRunKind == rkNone && c.bExit; }, "no target"},
      {{"-multithreading", "enabled", "40"}, [](auto& c) { return c.bMultithreadingOverride && c.bMultithreadingOn && c.iThreadCount == 2; }, "40 threads become 2"},
      {{"-multithreading", "enabled", "8"}, [](auto& c) { return c.bMultithreadingOverride && c.iThreadCount == 8; }, "8 threads"},
      {{"-multithreading", "enabled", "0"}, [](auto& c) { return !c.bMultithreadingOverride && c.iThreadCount == 1; }, "0: profile's own"},
      {{"-multithreading", "Disabled"}, [](auto& c) { return c.bMultithreadingOverride && !c.bMultithreadingOn; }, "disabled"},
      {{"-set", "SilentMode"}, [](auto& c) { return c.aSetMode == smSilent && c.hasHandOverKeyword(); }, "set silentmode"},
      {{"-set", "normalmode"}, [](auto& c) { return c.aSetMode == smNormal; }, "set normalmode"},
      {{"-set", "other"}, [](auto& c) { return c.aSetMode == smNone && !c.hasHandOverKeyword(); }, "set other"},
      {{"-pause", "My Profile"}, [](auto& c) { return c.bPause && c.sScheduleProfile == "My Profile"; }, "pause name"},
      {{"-resume", "-exit"}, [](auto& c) { return c.bResume && c.sScheduleProfile.empty() && c.bExit; }, "resume alone"},
      {{"-restart", "force", "SILENT", "admin"}, [](auto& c) { return c.bRestart && c.bRestartForce && c.bRestartSilent && c.bRestartAdmin; }, "restart options"},
      {{"-jumplist", "CheckUpdate"}, [](auto& c) { return c.sJumpList == "checkupdate"; }, "jumplist"},
      {{"resvsapp#12", "-silent"}, [](auto& c) { return c.bSelfRestart && c.bSilent && c.slUnknown.empty(); }, "self restart"},
      {{"-admin", "-noportabledialogue", "-minimize", "-restore", "-minimizetotray", "-cancel"},
       [](auto& c) { return c.bAdmin && c.bNoPortableDialogue && c.bMinimize && c.bRestore && c.bMinimizeToTray && c.bCancel; }, "switches"},
      {{"setforeground"}, [](auto& c) { return c.bSetForeground && !c.hasHandOverKeyword(); }, "setforeground"},
      {{"-tempprogress", "nowhere"}, [](auto& c) { return c.sTempProgress.empty(); }, "unknown progress place"},
      {{"-noportabledialogue"}, [](auto& c) { return !c.hasHandOverKeyword(); }, "start-only keyword is not handed over"},
  };
  for (const TCase& t : cases) EXPECT_TRUE(t.check(parseParameters(t.slArgs))) << t.sWhat;
}

class TParameterStoreTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    test::TDataDirTest::SetUp();
    resetRunsExitCodeForTest();
    // The path depends on FsDataDir, so the base SetUp has to run first. One section name holds a
    // comma to make the splitting rule testable.
    TIniFile ini(FsDataDir + "/profiles.dat");
    ini.writeString("Backup, Daily", "sourcedir", "/nonexistent");
    ini.writeString("Photos", "sourcedir", "/nonexistent");
    ASSERT_TRUE(ini.save());
  }
  // appState() is shared by the whole process, so flags left set here would reach later tests.
  void TearDown() override {
    appState().bPaused = false;
    appState().bSilentMode = false;
    appState().bStartupFinished = false;
    test::TDataDirTest::TearDown();
  }
};

TEST_F(TParameterStoreTest, ANameWithACommaIsTriedWholeFirst) {
  EXPECT_EQ(resolveProfileNames(" Backup, Daily "), (std::vector<std::string>{"Backup, Daily"}));
  // The match ignores case, yet the name comes back as typed and not in its stored spelling.
  EXPECT_EQ(resolveProfileNames("backup, daily"), (std::vector<std::string>{"backup, daily"}));
  // No profile bears the whole text, so it is split at the comma. Backup is returned though no
  // such profile is stored: unknown names are not filtered out here.
  EXPECT_EQ(resolveProfileNames("Photos, Backup"), (std::vector<std::string>{"Photos", "Backup"}));
  EXPECT_EQ(resolveProfileNames("Photos,,"), (std::vector<std::string>{"Photos"}));
  EXPECT_TRUE(resolveProfileNames("  ").empty());
}

TEST_F(TParameterStoreTest, HandOverWithoutARunAnswersAndChangesOnlyWhatItNames) {
  appState().bStartupFinished = true;  // hand-overs are carried out once start-up is done
  appState().bSilentMode = false;
  auto reply = processHandOver({"-set", "silentmode"});
  // Guards reply[0], which would be undefined on an empty list.
  ASSERT_FALSE(reply.empty());
  EXPECT_EQ(reply[0], "ok");
  EXPECT_TRUE(appState().bSilentMode);
  processHandOver({"-set", "normalmode"});
  EXPECT_FALSE(appState().bSilentMode);
  processHandOver({"-silent"});
  EXPECT_TRUE(appState().bSilentMode);

  // Pause and cancel without a run change nothing.
  reply = processHandOver({"-pause"});
  EXPECT_EQ(reply.back(), "no run in progress");
  EXPECT_FALSE(appState().bPaused);
  EXPECT_EQ(processHandOver({"-cancel"}).back(), "no run in progress");
  EXPECT_FALSE(appState().bCancelPending);
  // A schedule pause for a profile without a watcher is refused, not faked.
  EXPECT_EQ(processHandOver({"-pause", "Photos"}).back(), "no schedule to change");
  // Window-only parameters are accepted and said to have no effect.
  EXPECT_NE(processHandOver({"-minimize"}).back().find("no effect"), std::string::npos);
  EXPECT_NE(processHandOver({"setforeground"}).back().find("no effect"), std::string::npos);
}

TEST_F(TParameterStoreTest, ScheduleAnswersSayWhatHappened) {
  std::vector<std::pair<std::string, bool>> calls;
  bool paused = false;
  TCommandHooks hooks;
  // The hook returns the state from before the call, which lets the reply tell a change from a
  // repeat: pausing with before = false answers "schedule paused", pausing again with before =
  // true answers "schedule already paused".
  hooks.pauseProfileSchedule = [&](const std::string& n, bool b) -> std::optional<bool> {
    calls.emplace_back(n, b);
    const bool before = paused;
    paused = b;
    return before;
  };
  setCommandHooks(hooks);
  EXPECT_EQ(processHandOver({"-PAUSE", "photos"}).back(), "schedule paused");
  EXPECT_EQ(processHandOver({"-pause", "Photos"}).back(), "schedule already paused");
  EXPECT_EQ(processHandOver({"-resume", "Photos"}).back(), "schedule resumed");
  EXPECT_EQ(processHandOver({"-resume", "photos"}).back(), "schedule not paused");
  // An empty optional means that the profile has no schedule to act on. This hook records nothing,
  // so calls stays at four.
  hooks.pauseProfileSchedule = [&](const std::string&, bool) { return std::optional<bool>(); };
  setCommandHooks(hooks);
  EXPECT_EQ(processHandOver({"-pause", "Photos"}).back(), "no schedule to change");
  // The first hook captured locals by reference, so the hooks are cleared before the assertion
  // below can leave the test.
  setCommandHooks({});
  ASSERT_EQ(calls.size(), 4u);
  // The hook receives the name as typed, photos and not the stored Photos.
  EXPECT_EQ(calls[0], std::make_pair(std::string("photos"), true));
  EXPECT_EQ(calls[2], std::make_pair(std::string("Photos"), false));
}
