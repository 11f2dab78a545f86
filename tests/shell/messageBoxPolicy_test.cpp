// The message box's rules without a window: the marks that suppress a
// question, the answer while another box is open, and what an answer stores.
#include <gtest/gtest.h>

#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/uGlobalSettings.h"
#include "shell/uMessageBoxPolicy.h"
#include "support/uTestSupport.h"
#include "text/language.h"

using namespace vorsa;

namespace {
class TMessageBoxPolicyTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    test::TDataDirTest::SetUp();
    setLanguage(DE);
    ASSERT_TRUE(ensureSettingsFile());
  }
  static bool settingsMark(const char* key) {
    return TIniFile(dataFilePath("settings.dat")).readBool("settings", key, true);
  }
  static TQuestion question(std::vector<TMessageButton> buttons, TMessageButton def, const char* key = "") {
    TQuestion q;
    q.sText = "?";
    q.aButtons = std::move(buttons);
    q.aDefault = def;
    q.sDontShowAgainKey = key;
    return q;
  }
};
}  // namespace

TEST_F(TMessageBoxPolicyTest, AQuestionWhoseMarkIsOffAnswersWithoutABoxUntilTheDialogsAreReset) {
  TQuestion q = question({mbYes, mbNo}, mbNo, "showrestartdlg");
  TMessageBoxContext ctx;
  TMessageBoxPlan plan = planMessageBox(q, ctx);
  EXPECT_EQ(plan.aStep, msShow);
  EXPECT_TRUE(plan.bShowDontShowAgain);
  EXPECT_EQ(plan.iCountdownSeconds, 30);

  // Yes with the box ticked: not asked again, and the default (No) answers from now on.
  EXPECT_FALSE(storeMessageBoxAnswer(q, mbYes, true, false));
  EXPECT_FALSE(settingsMark("showrestartdlg"));
  EXPECT_FALSE(globalSettings().bShowRestartDlg);  // the published settings follow
  plan = planMessageBox(q, ctx);
  EXPECT_EQ(plan.aStep, msSuppressed);
  EXPECT_EQ(plan.aAnswer, mbNo);
  q.aSuppressedAnswer = mbYes;
  EXPECT_EQ(planMessageBox(q, ctx).aAnswer, mbYes);

  EXPECT_TRUE(resetDontShowAgainMarks());
  EXPECT_EQ(planMessageBox(q, ctx).aStep, msShow);
  for (const char* key : kMessagesToReset) EXPECT_TRUE(settingsMark(key)) << key;
}

TEST_F(TMessageBoxPolicyTest, CancelAndCloseStoreNothing) {
  const TQuestion q = question({mbYes, mbNo, mbCancel}, mbNo, "toomanyfilesdlg");
  EXPECT_FALSE(storeMessageBoxAnswer(q, mbCancel, true, false));
  EXPECT_FALSE(storeMessageBoxAnswer(q, mbClose, true, false));
  EXPECT_TRUE(settingsMark("toomanyfilesdlg"));
  EXPECT_FALSE(storeMessageBoxAnswer(q, mbNo, false, false));
  EXPECT_TRUE(settingsMark("toomanyfilesdlg"));
}

TEST_F(TMessageBoxPolicyTest, AProfileKeyIsStoredInItsSectionUnderTheStoreLock) {
  {
    TIniFile ini(dataFilePath("profiles.dat"));
    ini.writeString("Büro", "sourcedir", "/src");
    ASSERT_TRUE(ini.save());
  }
  TQuestion q = question({mbYes, mbNo}, mbYes, "askmebeforerunning+switchtosilentmode");
  q.sDontShowAgainProfile = "büro";
  TMessageBoxContext ctx;
  const TMessageBoxPlan plan = planMessageBox(q, ctx);
  EXPECT_TRUE(plan.bShowSilentModeBox);
  EXPECT_TRUE(storeMessageBoxAnswer(q, mbYes, true, true));  // ticked: switch to silent mode
  EXPECT_FALSE(TIniFile(dataFilePath("profiles.dat")).readBool("Büro", "askmebeforerunning", true));
  EXPECT_FALSE(TIniFile(dataFilePath("settings.dat")).valueExists("settings", "askmebeforerunning"));
  EXPECT_EQ(planMessageBox(q, ctx).aStep, msSuppressed);
  // In silent mode the box offers no silent-mode box.
  ctx.bSilentMode = true;
  q.sDontShowAgainProfile = "missing";
  EXPECT_FALSE(planMessageBox(q, ctx).bShowSilentModeBox);
}

struct TBusyCase {
  const char* sName;
  std::vector<TMessageButton> aButtons;
  TMessageButton aDefault;
  TMessageBoxStep aStep;
  TMessageButton aAnswer;
};

class TBusyBoxTest : public TMessageBoxPolicyTest, public ::testing::WithParamInterface<TBusyCase> {};

TEST_P(TBusyBoxTest, ASecondRequestGetsTheMostCarefulAnswerOrWaits) {
  TMessageBoxContext ctx;
  ctx.bBoxOpen = true;
  const TMessageBoxPlan plan = planMessageBox(question(GetParam().aButtons, GetParam().aDefault), ctx);
  EXPECT_EQ(plan.aStep, GetParam().aStep);
  EXPECT_EQ(plan.aAnswer, GetParam().aAnswer);
}

INSTANTIATE_TEST_SUITE_P(
    Busy, TBusyBoxTest,
    ::testing::Values(
        // The too-many-files question: No would run without the preview, Cancel stops.
        TBusyCase{"CancelWhereOffered", {mbYes, mbNo, mbCancel}, mbYes, msBusyAnswer, mbCancel},
        TBusyCase{"NoOtherwise", {mbYes, mbNo}, mbYes, msBusyAnswer, mbNo},
        TBusyCase{"NoToAllBeforeYes", {mbYes, mbYesToAll, mbNoToAll}, mbYes, msBusyAnswer, mbNoToAll},
        TBusyCase{"ANoticeWaitsItsTurn", {mbOk}, mbOk, msBusyQueue, mbOk}),
    [](const ::testing::TestParamInfo<TBusyCase>& info) { return std::string(info.param.sName); });

TEST_F(TMessageBoxPolicyTest, TheCountdownFollowsTheSettingsAndTheRequest) {
  TQuestion q = question({mbYes, mbNo}, mbNo);
  TMessageBoxContext ctx;
  ctx.iCountdown = 5;
  EXPECT_EQ(planMessageBox(q, ctx).iCountdownSeconds, 5);
  ctx.bShowCountdown = false;
  EXPECT_EQ(planMessageBox(q, ctx).iCountdownSeconds, 0);
  ctx.bShowCountdown = true;
  q.bAllowCountdown = false;
  EXPECT_EQ(planMessageBox(q, ctx).iCountdownSeconds, 0);
  EXPECT_EQ(countdownText(5), "Dialog schließt in 5 Sekunden");
  setLanguage(EN);
  EXPECT_EQ(countdownText(1), "Dialog closes in 1 seconds");
  EXPECT_EQ(buttonCaption(mbNoToAll), "No to all");
  setLanguage(DE);
  EXPECT_EQ(buttonCaption(mbYesToAll), "Ja für alle");
}
