// The program's message box through the windowed UI seam: countdown, one box
// at a time, "do not show again" and the silent-mode box.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include "run/uSilentMode.h"
#include "ui/frmMessageBox.h"
#include "ui/uWindowObserver.h"
#include "uiTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {
// Fixture for answering message boxes from inside the call that opens them. A test puts a lambda
// into aOnBoxShown and calls uiObserver().ask(); the lambda gets the box, reads or clicks its
// widgets, and ask() then returns the answer to the test. A lambda that clicks nothing leaves the
// box to its countdown, which prepareData() sets to one second.
class TMessageBoxTest : public TWindowTest {
protected:
  void prepareData() override {
    changeSettingsFile([](TIniFile& ini) { ini.writeInteger("settings", "msgboxcountdown", 1); });
  }
  void TearDown() override {
    // The lambdas capture locals of the test body by reference, and those are gone by now, so the
    // hook is emptied before the base class closes anything.
    windowObserver()->aOnBoxShown = nullptr;
    TWindowTest::TearDown();
  }
  static TQuestion question(std::vector<TMessageButton> buttons, TMessageButton def, const char* key = "") {
    TQuestion q;
    q.sText = "Frage";
    q.aButtons = std::move(buttons);
    q.aDefault = def;
    q.sDontShowAgainKey = key;
    return q;
  }
};
}  // namespace

TEST_F(TMessageBoxTest, AnUnansweredQuestionClosesWithItsDefaultWhenTheCountdownEnds) {
  QElapsedTimer t;
  t.start();
  QString countdown;
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    countdown = box.findChild<QLabel*>(QStringLiteral("lblCountdown"))->text();
  };
  EXPECT_EQ(uiObserver().ask(question({mbYes, mbNo}, mbNo)), mbNo);
  // The lower bound shows that the box really waited; it lies below 1000 ms to leave room for
  // timer inaccuracy.
  EXPECT_GE(t.elapsed(), 900);
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(countdown, QStringLiteral("Dialog schließt in 1 Sekunden"));
  EXPECT_FALSE(appState().bMessageBoxOpen.load());
}

TEST_F(TMessageBoxTest, ASecondQuestionWhileOneIsOpenGetsTheCarefulAnswerAndANoticeWaits) {
  int shown = 0;
  TMessageButton second = mbYes, notice = mbCancel;
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    ++shown;
    if (shown == 1) {
      // The preview question of a run: "No" would run it unseen.
      second = uiObserver().ask(question({mbYes, mbNo, mbCancel}, mbYes));
      notice = uiObserver().ask(question({mbOk}, mbOk));
      // Clicked only after both nested calls, so the first box is still open while they are
      // answered. The first of them returns mbCancel although its default is mbYes.
      box.button(mbYes)->click();
    } else {
      box.button(mbOk)->click();
    }
  };
  EXPECT_EQ(uiObserver().ask(question({mbYes, mbNo}, mbNo)), mbYes);
  EXPECT_EQ(second, mbCancel);
  EXPECT_EQ(notice, mbOk);
  QTRY_COMPARE(shown, 2);  // the notice came once the first box had closed
}

TEST_F(TMessageBoxTest, DoNotShowAgainAnswersLaterQuestionsUntilTheDialogsAreReset) {
  int shown = 0;
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    ++shown;
    box.findChild<QCheckBox*>(QStringLiteral("cbDontShowAgain"))->setChecked(true);
    box.button(mbYes)->click();
  };
  TQuestion q = question({mbYes, mbNo}, mbNo, "showrestartdlg");
  // Differs from the default mbNo, so the mbYes of the second call can only come from the
  // suppressed answer.
  q.aSuppressedAnswer = mbYes;
  EXPECT_EQ(uiObserver().ask(q), mbYes);
  // The fallback is the opposite of the expected value, here and after the reset, so a key that
  // was never written fails the check.
  EXPECT_FALSE(storedBool("showrestartdlg", true));
  EXPECT_EQ(uiObserver().ask(q), mbYes);
  EXPECT_EQ(shown, 1);
  main().action(mcResetDialogs)->trigger();
  EXPECT_TRUE(storedBool("showrestartdlg", false));
  uiObserver().ask(q);
  EXPECT_EQ(shown, 2);
}

TEST_F(TMessageBoxTest, TheSilentModeBoxSwitchesSilentModeOnAndHidesTheWindow) {
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    auto* silent = box.findChild<QCheckBox*>(QStringLiteral("cbSilentMode"));
    ASSERT_NE(silent, nullptr);
    silent->setChecked(true);
    box.button(mbYes)->click();
  };
  EXPECT_EQ(uiObserver().ask(question({mbYes, mbNo}, mbYes, "showcrasheddlg+switchtosilentmode")), mbYes);
  EXPECT_TRUE(appState().bSilentMode.load());
  EXPECT_TRUE(main().isHidden() || main().isMinimized());
  EXPECT_TRUE(main().windowTitle().endsWith(QStringLiteral(" (Silent Mode)")));
  EXPECT_EQ(main().action(mcSilentMode)->text(), QStringLiteral("Silent Mode deaktivieren"));
}
