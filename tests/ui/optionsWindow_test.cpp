// Wiring of the options dialog: the command opens it, the fields follow
// their rules as they are typed and left, "OK" stores (and stores nothing
// without a change), the language switches every open window at once and
// "Abbrechen" switches it back, and the test mail goes out off the window's thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "notify/smtpTestSupport.h"
#include "platform/_functions_files.h"
#include "run/uSilentMode.h"
#include "ui/frmMessageBox.h"
#include "ui/frmOptions.h"
#include "ui/uTrayIcon.h"
#include "ui/uWindowObserver.h"
#include "uiTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {
// Fixture that shows the options dialog without blocking, so a test can work its widgets step by
// step and then compare them with the settings file. Only the first test opens it through the main
// window's command, where the dialog runs its own event loop. Settings a test needs beforehand are
// written before options() is called, because the dialog takes them over on opening. The language
// and the box hook outlive a single dialog and are put back in TearDown().
class TOptionsWindowTest : public TWindowTest {
protected:
  // Calls showing() only when the dialog is hidden, so a second call during a test does not
  // disturb edits in progress. After the dialog has closed, the next call prepares it afresh.
  TfrmOptions& options() {
    TfrmOptions* o = optionsForm();
    if (!o->isVisible()) {
      o->showing();
      o->show();
      QApplication::processEvents();
    }
    return *o;
  }
  static std::string settingsText() { return readWholeFile(dataFilePath("settings.dat")).value_or("<none>"); }
  // Types into a field and leaves it, as a user does.
  static void typeAndLeave(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
    // Sent by hand as well, so the rule for leaving a field runs even if the Tab key did not move
    // the focus, as can happen in a window that is not active.
    emit edit->editingFinished();
  }
  void TearDown() override {
    if (windowObserver()) windowObserver()->aOnBoxShown = nullptr;
    // The language applies to the whole program and later tests compare German texts, so it is set
    // back even when a test stopped halfway.
    setLanguage(DE);
    TWindowTest::TearDown();
  }
};
}  // namespace

TEST_F(TOptionsWindowTest, TheCommandOpensTheDialogOnItsFirstPage) {
  ASSERT_TRUE(main().action(mcOptions)->isEnabled());
  bool seen = false;
  // Queued before the key press, because the dialog keeps that call busy until it is closed. The
  // timer fires inside the dialog's event loop, looks at it and rejects it, which lets keyClick()
  // return.
  QTimer::singleShot(0, [&] {
    TfrmOptions* o = optionsForm();
    seen = o && o->isVisible() && o->currentPage() == 0 && o->windowTitle() == QStringLiteral("Optionen");
    if (o) o->reject();
  });
  QTest::keyClick(&main(), Qt::Key_F5);
  EXPECT_TRUE(seen);
}

TEST_F(TOptionsWindowTest, FieldsFollowTheirRulesAndOkStoresThem) {
  TfrmOptions& o = options();
  o.multithreadingCheck()->click();
  ASSERT_TRUE(o.threadsEdit()->isEnabled());
  // 30 is refused when the field is left and is not cut down to the nearest allowed number: the
  // field shows 2, although 8 is accepted right after.
  typeAndLeave(o.threadsEdit(), QStringLiteral("30"));
  EXPECT_EQ(o.threadsEdit()->text(), QStringLiteral("2"));
  typeAndLeave(o.threadsEdit(), QStringLiteral("8"));
  EXPECT_EQ(o.threadsEdit()->text(), QStringLiteral("8"));
  o.mailEnabledCheck()->click();
  EXPECT_TRUE(o.loginCheck()->isChecked());
  o.portEdit()->setFocus();
  o.portEdit()->selectAll();
  // No leaving here: the port is corrected during typing. 7000 is still a possible port, but the
  // last 0 makes it 70000, above the limit of 65535, and the field turns to 587.
  QTest::keyClicks(o.portEdit(), QStringLiteral("70000"));
  EXPECT_EQ(o.portEdit()->text(), QStringLiteral("587"));  // while typing
  // Emptied and never left, so "OK" itself has to cope with the empty text; it is stored as 0.
  o.logDaysEdit()->clear();
  o.okButton()->click();
  EXPECT_FALSE(o.isVisible());
  EXPECT_EQ(storedString("savelogsfordays"), "0");
  EXPECT_EQ(storedString("mtmaxthreadnr"), "8");
  EXPECT_EQ(storedString("notport"), "587");
  // The key holds true while the login box is ticked, the reverse of what its name suggests.
  EXPECT_TRUE(storedBool("notloginrequired", false));
}

TEST_F(TOptionsWindowTest, OkWithoutAChangeWritesNothing) {
  // Read before the dialog opens, so a write caused by merely opening it would show up too.
  const std::string before = settingsText();
  TfrmOptions& o = options();
  o.multithreadingCheck()->click();
  // The second click restores the loaded value, so having touched a widget must not count as a
  // change.
  o.multithreadingCheck()->click();
  o.okButton()->click();
  EXPECT_FALSE(o.isVisible());
  EXPECT_EQ(settingsText(), before);
}

TEST_F(TOptionsWindowTest, TheLanguageChangesEveryWindowAndAbbrechenChangesItBack) {
  TfrmOptions& o = options();
  // Selecting the row is enough to switch; "OK" only decides whether the choice is kept.
  o.languageList()->setCurrentRow(EN);
  // Every open window at once: the dialog, the main window's menus and shortcuts, the tray.
  EXPECT_EQ(o.windowTitle(), QStringLiteral("Options"));
  EXPECT_EQ(o.pageList()->item(0)->text(), QStringLiteral("General"));
  // An action's text is the caption, a tab and the shortcut. Section 1 is the shortcut, section 0
  // the caption.
  EXPECT_EQ(main().action(mcRunSelected)->text().section(QLatin1Char('\t'), 1), QStringLiteral("Shift+Ctrl+R"));
  EXPECT_EQ(main().action(mcOptions)->text().section(QLatin1Char('\t'), 0, 0), QStringLiteral("Settings"));
  // Fetches the tray menu's actions on each call, so it also works if the switch has rebuilt the
  // menu.
  auto trayHas = [](const QString& text) {
    const QList<QAction*> actions = trayIcon()->menu()->actions();
    return std::any_of(actions.begin(), actions.end(), [&](QAction* a) { return a->text() == text; });
  };
  EXPECT_TRUE(trayHas(QStringLiteral("Exit program")));
  // The selection of the other lists stays across the switch.
  EXPECT_EQ(o.loggingList()->currentIndex(), int(elLogEverything));

  o.cancelButton()->click();
  EXPECT_EQ(currentLanguage(), DE);
  EXPECT_EQ(main().action(mcRunSelected)->text().section(QLatin1Char('\t'), 1), QStringLiteral("Shift+STRG+R"));
  EXPECT_EQ(o.windowTitle(), QStringLiteral("Optionen"));
  EXPECT_TRUE(trayHas(QStringLiteral("Programm beenden")));
  EXPECT_EQ(storedString("language"), "");  // nothing was stored

  // Chosen and confirmed, it is stored.
  TfrmOptions& again = options();
  again.languageList()->setCurrentRow(FR);
  again.okButton()->click();
  EXPECT_EQ(currentLanguage(), FR);
  EXPECT_EQ(storedString("language"), "2");
  EXPECT_EQ(main().action(mcRunSelected)->text().section(QLatin1Char('\t'), 1), QStringLiteral("Shift+Ctrl+R"));
}

TEST_F(TOptionsWindowTest, TheResetLinkActsOnItsPageAndNamesIt) {
  TfrmOptions& o = options();
  // The page comes first, since both the link's text and what it resets follow the current page.
  o.setCurrentPage(opNotification);
  EXPECT_EQ(o.resetPageLink()->text(), QStringLiteral("\"Benachrichtigung\"-Einstellungen auf Standard zurücksetzen"));
  o.mailEnabledCheck()->click();
  ASSERT_TRUE(o.mailEnabledCheck()->isChecked());
  QTest::mouseClick(o.resetPageLink(), Qt::LeftButton);
  EXPECT_FALSE(o.mailEnabledCheck()->isChecked());
  // The reset also applies the rule between the boxes again: with mail off, the login box is
  // disabled.
  EXPECT_FALSE(o.loginCheck()->isEnabled());
  o.reject();
}

TEST_F(TOptionsWindowTest, SilentModeDoesNotThrowEditsAway) {
  TfrmOptions& o = options();
  // This tick is the unsaved edit that keeps the dialog open when silent mode hides the windows.
  o.startWithSystemCheck()->click();
  ASSERT_TRUE(setSilentMode(true, scMainWindow));
  QApplication::processEvents();
  EXPECT_TRUE(o.isVisible());
  EXPECT_TRUE(o.startWithSystemCheck()->isChecked());
  setSilentMode(false, scMainWindow);
  o.reject();
  // Without edits it closes like any dialog.
  TfrmOptions& again = options();
  ASSERT_TRUE(setSilentMode(true, scMainWindow));
  QApplication::processEvents();
  EXPECT_FALSE(again.isVisible());
  setSilentMode(false, scMainWindow);
}

TEST_F(TOptionsWindowTest, IgnoredDrivesAreDeletedAtOnce) {
  // The bar separates the drives, so this value gives two list entries.
  ASSERT_TRUE(changeSettingsFile([](TIniFile& ini) { ini.writeString("settings", "ignoredrives", "/media/usb|/mnt/nas"); }));
  TfrmOptions& o = options();
  ASSERT_EQ(o.ignoredDrivesList()->count(), 2);
  EXPECT_FALSE(o.deleteDrivesButton()->isEnabled());
  // The button follows the check marks, not the selected row.
  o.ignoredDrivesList()->item(0)->setCheckState(Qt::Checked);
  ASSERT_TRUE(o.deleteDrivesButton()->isEnabled());
  o.deleteDrivesButton()->click();
  EXPECT_EQ(storedString("ignoredrives"), "/mnt/nas");
  EXPECT_EQ(o.ignoredDrivesList()->count(), 1);
  o.reject();  // "Abbrechen" does not bring it back
  EXPECT_EQ(storedString("ignoredrives"), "/mnt/nas");
}

TEST_F(TOptionsWindowTest, TheTestMailGoesOutWhileTheWindowStaysResponsive) {
  TSmtpServerOptions so;
  so.aMode = smStartTls;
  so.bAuthRequired = true;
  // A real SMTP server on a local port. It lives to the end of the test and so outlasts the
  // sending; a port of 0 means that it did not start.
  TSmtpServer server(FaTemp.path() + "/smtp", so);
  ASSERT_GT(server.port(), 0) << server.startError();
  ASSERT_TRUE(changeSettingsFile([](TIniFile& ini) { ini.writeString("settings", "notcafile", notifyFixture("ca.pem")); }));
  TfrmOptions& o = options();
  o.mailEnabledCheck()->click();
  o.addressEdit()->setText(QStringLiteral("admin@example.org"));
  o.serverEdit()->setText(QStringLiteral("127.0.0.1"));
  o.portEdit()->setText(QString::number(server.port()));
  o.userEdit()->setText(QString::fromStdString(so.sUser));
  o.passwordEdit()->setText(QString::fromStdString(so.sPassword));
  // Written straight into the dialog's state, past the widgets, to match the server's STARTTLS
  // mode.
  o.state().fields().bUseSsl = true;
  o.state().fields().iTlsMode = 2;
  std::string shown;
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    shown = box.findChild<QLabel*>(QStringLiteral("lblText"))->text().toStdString();
    box.button(mbOk)->click();
  };
  ASSERT_TRUE(o.testMailButton()->isEnabled());
  o.testMailButton()->click();
  // Checked straight after the click: the mail must still be on its way, which shows that the
  // click did not wait for it. The disabled button prevents a second sending meanwhile.
  EXPECT_TRUE(o.testMailRunning());
  EXPECT_FALSE(o.testMailButton()->isEnabled());
  // The wait processes events, which lets the result box appear and be answered by the lambda
  // above. That has happened once testMailRunning() turns false, as the text is compared without
  // further waiting.
  QTRY_VERIFY_WITH_TIMEOUT(!o.testMailRunning(), 20000);
  EXPECT_EQ(shown, "Eine Test-E-Mail wurde erfolgreich an folgende E-Mail-Adresse gesendet: admin@example.org");
  EXPECT_EQ(server.messages().size(), 1u);
  EXPECT_TRUE(o.testMailButton()->isEnabled());
  o.reject();
}

TEST_F(TOptionsWindowTest, TheUsagePageListsWhatWouldBeSentAndTheConsentIsStored) {
  TfrmOptions& o = options();
  o.setCurrentPage(opUsageData);
  // An assertion, because the next lines use item 0, which would be null in an empty list.
  ASSERT_GT(o.usageList()->topLevelItemCount(), 20);
  EXPECT_EQ(o.usageList()->topLevelItem(0)->text(0), QStringLiteral("Prozessor"));
  EXPECT_TRUE(o.usageList()->topLevelItem(0)->font(0).bold());
  o.consentCheck()->click();
  o.okButton()->click();
  // Consent has its own section, so it is read from the file directly; the false fallback makes a
  // missing key fail.
  EXPECT_TRUE(TIniFile(dataFilePath("settings.dat")).readBool("usagedata", "sendusagedata", false));
}
