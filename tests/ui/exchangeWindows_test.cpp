// The export and import dialogs from the main window: a ticked profile is
// written to the chosen file, closing after a step asks, and an import
// through all four steps adds the file's profiles and restarts the watchers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "schedule/threadProfileWatcher.h"
#include "ui/frmMessageBox.h"
#include "ui/frmProfilesExport.h"
#include "ui/frmProfilesImport.h"
#include "ui/uProfileTableModel.h"
#include "ui/uWindowObserver.h"
#include "uiTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {

class TExchangeWindowTest : public TWindowTest {
protected:
  void TearDown() override {
    // chooseFile returns a reference to a shared function. A stub left in place would outlive the
    // test and the locals it captures.
    TfrmProfilesExport::chooseFile() = nullptr;
    windowObserver()->aOnBoxShown = nullptr;
    // The import restarts the watchers, so they are stopped before the base class cleans up.
    stopAllWatchers(srRestart);
    TWindowTest::TearDown();
  }
  // Runs f on the modal dialog of type T once it is shown.
  template <typename T>
  void whenShown(std::function<void(T&)> f) {
    QTimer::singleShot(0, [f] {
      // The dialog may not be active yet when the timer fires. If it never becomes active, the
      // macro returns and f is not called with a null dialog.
      QTRY_VERIFY(qobject_cast<T*>(QApplication::activeModalWidget()));
      f(*qobject_cast<T*>(QApplication::activeModalWidget()));
    });
  }
};

TEST_F(TExchangeWindowTest, ExportWritesTheTickedProfileToTheChosenFile) {
  const std::string file = FaTemp.file("out.dat");
  QString proposal;
  // Takes the place of the file dialog: it notes the proposed name and returns the test's own
  // path.
  TfrmProfilesExport::chooseFile() = [&](QWidget*, const QString& p, const QString&) {
    proposal = p;
    return QString::fromStdString(file);
  };
  whenShown<TfrmProfilesExport>([](TfrmProfilesExport& w) {
    ASSERT_EQ(w.profileBoxes().size(), 3u);
    EXPECT_FALSE(w.nextButton()->isEnabled());
    w.profileBoxes()[1]->setChecked(true);  // Beta
    w.nextButton()->click();
    w.byNameChoice()->setChecked(true);
    w.nextButton()->click();  // "Speichern"
  });
  ASSERT_TRUE(main().action(mcExport)->isEnabled());
  main().action(mcExport)->trigger();
  // With a single profile ticked, its name becomes the proposed file name.
  EXPECT_EQ(proposal, QStringLiteral("Beta.dat"));
  const std::string text = readWholeFile(file).value_or("");
  EXPECT_TRUE(text.starts_with("[Beta]\r\n")) << text;
  // The line break in front ties the key to the start of a line.
  EXPECT_NE(text.find("\r\nsourcedir=" + FaTemp.path() + "\r\n"), std::string::npos) << text;
  EXPECT_FALSE(text.ends_with("\n"));
  // Each LF must follow a CR, so one bare line end anywhere in the file fails.
  for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) EXPECT_EQ(text[i - 1], '\r');
  EXPECT_EQ(text.find("[Alpha]"), std::string::npos);
}

TEST_F(TExchangeWindowTest, ClosingTheExportAsksOnlyAfterAStep) {
  int asked = 0;
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    ++asked;
    box.button(mbNo)->click();
  };
  // Shown with show instead of through the menu action, so the calls return at once and can be
  // checked one after another.
  TfrmProfilesExport w;
  w.prepare();
  w.show();
  w.reject();
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(w.isVisible());
  w.prepare();
  w.show();
  w.profileBoxes()[0]->setChecked(true);
  w.nextButton()->click();
  // The box is answered inside reject, so the counter is already up when the call returns.
  w.reject();  // answered No: stays
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(w.isVisible());
}

TEST_F(TExchangeWindowTest, ImportThroughAllStepsAddsAndRestartsTheWatchers) {
  // "alpha" differs from the existing Alpha only in case and has to count as the same profile. The
  // last section ends without a line break, as in an exported file.
  FaTemp.write("in.dat", "[alpha]\r\nsourcedir=/elsewhere\r\n[Delta]\r\nsourcedir=/d\r\nintervalmode=1\r\ninterval=60\r\n"
                         "[Epsilon]\r\nsourcedir=/e");
  const std::string file = FaTemp.file("in.dat");
  bool yesShown = false, renameError = false;
  whenShown<TfrmProfilesImport>([&](TfrmProfilesImport& w) {
    EXPECT_FALSE(w.nextButton()->isEnabled());
    w.pathEdit()->setText(QString::fromStdString(file));  // typed, not browsed
    w.nextButton()->click();
    ASSERT_EQ(w.list()->topLevelItemCount(), 3);
    yesShown = w.list()->topLevelItem(0)->text(2) == QStringLiteral("Ja");  // alpha is Alpha
    // Rename Epsilon, typed with a slash.
    w.list()->setCurrentItem(w.list()->topLevelItem(2));
    w.editButton()->click();
    w.nameEdit()->setText(QStringLiteral("Eps/ilon"));
    // The slash raises the error button while the name is being edited. Applying drops the slash
    // instead of refusing the name, so "Eps/ilon" becomes "Epsilon" again.
    renameError = w.errorButton()->isVisible();
    w.applyButton()->click();
    EXPECT_EQ(w.list()->topLevelItem(2)->text(0), QStringLiteral("Epsilon"));
    w.nextButton()->click();
    EXPECT_FALSE(w.nextButton()->isEnabled());
    // Adding leaves an existing profile alone: alpha is passed over, Delta and Epsilon are new,
    // and three profiles become five.
    w.addChoice()->setChecked(true);
    w.nextButton()->click();
    w.nextButton()->click();  // "Schließen" carries it out
  });
  main().action(mcImport)->trigger();
  EXPECT_TRUE(yesShown);
  EXPECT_TRUE(renameError);
  EXPECT_EQ(listProfiles(), (std::vector<std::string>{"Alpha", "Beta", "Delta", "Epsilon", "Gamma"}));
  EXPECT_EQ(readProfileSettings("Alpha").sSourceDir, FaTemp.path());  // the existing one is kept
  EXPECT_FALSE(pathExists(TProfileImport::workingCopyPath()));
  const std::vector<std::string> watched = watcherNames();
  // Delta came in with the file, so a watcher for it shows that the watchers were restarted after
  // the import.
  EXPECT_NE(std::find(watched.begin(), watched.end(), "Delta"), watched.end());
  EXPECT_EQ(main().tableModel()->rowCount(), 5);
}

TEST_F(TExchangeWindowTest, LeavingTheImportOnTheLastStepChangesNothing) {
  FaTemp.write("in.dat", "[Delta]\r\nsourcedir=/d");
  // Leaving after a step asks first; Yes lets the dialog close.
  windowObserver()->aOnBoxShown = [](TfrmMessageBox& box) { box.button(mbYes)->click(); };
  whenShown<TfrmProfilesImport>([&](TfrmProfilesImport& w) {
    w.pathEdit()->setText(QString::fromStdString(FaTemp.file("in.dat")));
    w.nextButton()->click();
    w.nextButton()->click();
    w.replaceChoice()->setChecked(true);
    w.nextButton()->click();
    // Shows that the working copy exists at this point, which gives the check for its removal
    // below a meaning.
    EXPECT_TRUE(pathExists(TProfileImport::workingCopyPath()));
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  main().action(mcImport)->trigger();
  EXPECT_EQ(listProfiles(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_FALSE(pathExists(TProfileImport::workingCopyPath()));
}

}  // namespace
