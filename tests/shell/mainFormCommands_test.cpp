// The main window's command table: captions, shortcuts and when each command
// is available, without a window.
#include <gtest/gtest.h>

#include "shell/uMainFormCommands.h"
#include "text/language.h"

using namespace vorsa;

namespace {
TMainFormState idleWithOneSelected() {
  TMainFormState s;
  s.bStartupFinished = true;
  s.iProfileCount = 3;
  s.iSelected = 1;
  s.bHasWatchers = true;
  return s;
}
}  // namespace

TEST(MainFormCommands, TheTableHasOneEntryPerCommandInItsOrder) {
  ASSERT_EQ(mainCommands().size(), size_t(mcCount));
  for (size_t i = 0; i < mainCommands().size(); ++i) {
    EXPECT_EQ(size_t(mainCommands()[i].aCommand), i);
    EXPECT_NE(mainCommands()[i].pCaption, nullptr);
  }
}

TEST(MainFormCommands, CaptionsAndShortcutsInEachLanguage) {
  setLanguage(DE);
  TMainFormState s = idleWithOneSelected();
  EXPECT_EQ(commandCaption(mcRunSelected, s), "Profil ausführen");
  s.iSelected = 2;
  EXPECT_EQ(commandCaption(mcRunSelected, s), "Profile ausführen");
  EXPECT_EQ(commandCaption(mcDeleteSelected, s), "Profile löschen");
  EXPECT_EQ(commandShortCutText(mcRunSelected), "Shift+STRG+R");
  EXPECT_EQ(commandShortCutText(mcNewProfile), "STRG+N");
  EXPECT_EQ(commandShortCutText(mcViewDetails), "STRG+F5");
  EXPECT_EQ(commandShortCutText(mcOptions), "F5");
  EXPECT_EQ(commandShortCutText(mcExit), "Alt+F4");
  EXPECT_EQ(commandShortCutText(mcAbout), "F1");
  EXPECT_EQ(commandShortCutText(mcRefresh), "STRG+R");
  EXPECT_EQ(commandCaption(mcSilentMode, s), "Silent Mode aktivieren");
  s.bSilentMode = true;
  EXPECT_EQ(commandCaption(mcSilentMode, s), "Silent Mode deaktivieren");
  EXPECT_EQ(commandCaption(mcStartServer, s), "Vorsa Backup Server starten");
  setLanguage(FR);
  EXPECT_EQ(commandShortCutText(mcDeleteSelected), "Shift+Ctrl+D");
  setLanguage(EN);
  EXPECT_EQ(commandCaption(mcViewListDetails, s), "List with profile details");
  setLanguage(DE);
}

struct TEnableCase {
  const char* sName;
  TMainCommand aCommand;
  std::function<void(TMainFormState&)> aChange;
  bool bEnabled;
};

class TCommandEnableTest : public ::testing::TestWithParam<TEnableCase> {};

TEST_P(TCommandEnableTest, FollowsTheState) {
  TMainFormState s = idleWithOneSelected();
  if (GetParam().aChange) GetParam().aChange(s);
  EXPECT_EQ(commandEnabled(GetParam().aCommand, s), GetParam().bEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    Enable, TCommandEnableTest,
    ::testing::Values(
        TEnableCase{"NothingBeforeStartUpButExit", mcRunSelected, [](auto& s) { s.bStartupFinished = false; }, false},
        TEnableCase{"ExitBeforeStartUp", mcExit, [](auto& s) { s.bStartupFinished = false; }, true},
        TEnableCase{"NothingWhileClosing", mcExit, [](auto& s) { s.bClosing = true; }, false},
        TEnableCase{"RunNeedsASelection", mcRunSelected, [](auto& s) { s.iSelected = 0; }, false},
        TEnableCase{"RunSeveral", mcRunSelected, [](auto& s) { s.iSelected = 3; }, true},
        TEnableCase{"ShowSourceNeedsExactlyOne", mcShowSource, [](auto& s) { s.iSelected = 2; }, false},
        TEnableCase{"ShowSourceOne", mcShowSource, nullptr, true},
        TEnableCase{"DeleteLogsNeedsLogs", mcDeleteLogs, nullptr, false},
        TEnableCase{"DeleteLogsWithLogs", mcDeleteLogs, [](auto& s) { s.bLogsExist = true; }, true},
        TEnableCase{"NoLogDeleteOfTheRunningProfile", mcDeleteLogs,
                    [](auto& s) {
                      s.bLogsExist = true;
                      s.bRunningSelected = true;
                      s.bRunActive = true;
                    },
                    false},
        TEnableCase{"NoErrorResetOfTheRunningProfile", mcResetError,
                    [](auto& s) {
                      s.bRunningSelected = true;
                      s.bRunActive = true;
                    },
                    false},
        TEnableCase{"DeletingOnlyTheRunningOneIsOff", mcDeleteSelected,
                    [](auto& s) {
                      s.bRunningSelected = true;
                      s.bRunActive = true;
                    },
                    false},
        TEnableCase{"DeletingOthersBesideTheRunningOne", mcDeleteSelected,
                    [](auto& s) {
                      s.iSelected = 2;
                      s.bRunningSelected = true;
                      s.bRunActive = true;
                    },
                    true},
        TEnableCase{"SilentModeNotDuringARun", mcSilentMode, [](auto& s) { s.bRunActive = true; }, false},
        TEnableCase{"PauseAndStopOnlyDuringARun", mcStopRun, nullptr, false},
        TEnableCase{"StopDuringARun", mcStopRun, [](auto& s) { s.bRunActive = true; }, true},
        TEnableCase{"GroupDeleteNotOnTheFirstTab", mcDeleteGroup, nullptr, false},
        TEnableCase{"GroupDeleteOnAGroupTab", mcDeleteGroup, [](auto& s) { s.iGroupTab = 1; }, true},
        TEnableCase{"PauseProfileNeedsASchedule", mcPauseProfile, nullptr, false},
        TEnableCase{"PauseProfileWithSchedule", mcPauseProfile, [](auto& s) { s.bSelectedHasSchedule = true; }, true},
        TEnableCase{"PauseAllNeedsWatchers", mcPauseAll, [](auto& s) { s.bHasWatchers = false; }, false},
        TEnableCase{"AdminRestartNeedsPkexec", mcRestartAdmin, nullptr, false},
        TEnableCase{"EditorComesLater", mcProperties, nullptr, false},
        TEnableCase{"EditorOnceItsWindowExists", mcProperties,
                    [](auto& s) { s.bWindowAvailable[mcProperties] = true; }, true},
        TEnableCase{"OptionsComeLater", mcOptions, nullptr, false},
        TEnableCase{"LogViewerComesLater", mcShowLog, nullptr, false}),
    [](const ::testing::TestParamInfo<TEnableCase>& info) { return std::string(info.param.sName); });
