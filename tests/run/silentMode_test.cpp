// Silent mode: who may switch it and when, the question from the tray, and
// the listeners the windows follow.
#include <gtest/gtest.h>

#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "profiles/uGlobalSettings.h"
#include "run/uRunObserver.h"
#include "run/uSilentMode.h"
#include "support/uTestSupport.h"
#include "text/language.h"

using namespace vorsa;

namespace {
// Records the question before it returns the scripted answer, so a test can count the questions
// even when the answer is mbNo.
class TAnsweringObserver : public THeadlessObserver {
public:
  TMessageButton aAnswer = mbYes;
  std::vector<TQuestion> aAsked;
  TMessageButton ask(const TQuestion& q) override {
    aAsked.push_back(q);
    return aAnswer;
  }
};

class TSilentModeTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    test::TDataDirTest::SetUp();
    setLanguage(DE);
    ASSERT_TRUE(ensureSettingsFile());
    appState().bStartupFinished = true;
    appState().bSilentMode = false;
    appState().bRunInProgress = false;
    FpObserver = std::make_shared<TAnsweringObserver>();
    setUiObserver(FpObserver);
    // The listener captures the fixture, so TearDown must remove it by this id before FaSeen is
    // gone.
    FiListener = addSilentModeListener([this](bool on) { FaSeen.push_back(on); });
  }
  void TearDown() override {
    removeSilentModeListener(FiListener);
    setUiObserver(nullptr);
    appState().bSilentMode = false;
    appState().bRunInProgress = false;
    // Silent mode also changes the loaded engine options, so they are read again after the flag is
    // back to false; otherwise a later test in this process could start with balloon hints off.
    readGlobalSettings(false, false);
    test::TDataDirTest::TearDown();
  }
  std::shared_ptr<TAnsweringObserver> FpObserver;
  std::vector<bool> FaSeen;
  int FiListener = 0;
};
}  // namespace

TEST_F(TSilentModeTest, TheTrayAsksTheMainWindowDoesNotAndBalloonsFollow) {
  FpObserver->aAnswer = mbNo;
  EXPECT_FALSE(setSilentMode(true, scTray));
  ASSERT_EQ(FpObserver->aAsked.size(), 1u);
  EXPECT_EQ(FpObserver->aAsked[0].sDontShowAgainKey, "showsilentmodedlg");
  EXPECT_EQ(FpObserver->aAsked[0].aDefault, mbNo);
  // A refusal leaves the flag alone and calls no listener; FaSeen below has no entry for this
  // call.
  EXPECT_FALSE(appState().bSilentMode.load());

  FpObserver->aAnswer = mbYes;
  EXPECT_TRUE(setSilentMode(true, scTray));
  EXPECT_TRUE(appState().bSilentMode.load());
  EXPECT_FALSE(engineOptions().bShowBalloonHints);  // settings reloaded for silent mode
  EXPECT_FALSE(setSilentMode(true, scTray));        // already on: nothing to do
  EXPECT_TRUE(setSilentMode(false, scMainWindow));
  EXPECT_TRUE(setSilentMode(true, scMainWindow));
  // One question was answered mbNo and one mbYes. The tray call made while the mode was already on
  // returned false before it got to the question.
  EXPECT_EQ(FpObserver->aAsked.size(), 2u);  // the main window switched without asking
  EXPECT_EQ(FaSeen, (std::vector<bool>{true, false, true}));
}

TEST_F(TSilentModeTest, IgnoredBeforeStartUpAndDuringARunUnlessForced) {
  appState().bStartupFinished = false;
  EXPECT_FALSE(setSilentMode(true, scMainWindow));
  appState().bStartupFinished = true;
  appState().bRunInProgress = true;
  EXPECT_FALSE(setSilentMode(true, scMainWindow));
  EXPECT_FALSE(setSilentMode(true, scTray));
  // The tray call was turned down before the question: a user is not asked about a switch that
  // cannot happen.
  EXPECT_TRUE(FpObserver->aAsked.empty());
  // The message box's own silent-mode box and the command line switch during a run.
  EXPECT_TRUE(setSilentMode(true, scMessageBox));
  EXPECT_TRUE(setSilentMode(false, scCommandLine));
  EXPECT_EQ(FaSeen, (std::vector<bool>{true, false}));
}
