// Wiring of the profile editor and its dialogs: a profile made only through
// the windows runs like one written by hand; an edit through the window
// leaves every other byte of the store as it was; the close question keeps
// edits; the sub-dialogs put back what they found on "Abbrechen".
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

#include "common/_functions_string_utils.h"
#include "common/uScrambler.h"
#include "copy/copyRunFixture.h"
#include "copy/threadCopyProcess.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profile_files.h"
#include "profiles/_functions_profile_groups.h"
#include "ui/frmMessageBox.h"
#include "ui/frmProfileSettings.h"
#include "ui/frmProfileSettingsAdvanced.h"
#include "ui/frmProfileSettingsArchiveOptions.h"
#include "ui/frmProfileSettingsIncludeExclude.h"
#include "ui/uProfileWindows.h"
#include "ui/uWindowObserver.h"
#include "uiTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {

// Runs fn once the next modal loop is running (the dialog is on screen).
void whenShown(std::function<void()> fn) { QTimer::singleShot(0, std::move(fn)); }

// Processes events until done() is true or ten seconds have passed. It returns in both cases and
// reports no failure, so the caller's next check has to notice a timeout.
void waitFor(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Fixture for working the modal profile editor from a script. A test queues the script with
// whenShown() and then triggers the command, which blocks until the script closes the editor; what
// was stored is checked after that. Sub-dialogs are handled the same way, with a nested
// whenShown() queued before the click that opens them. Boxes that appear on the way are answered
// through answerBoxes(), and selectOnly() prepares the main window for commands that act on one
// profile.
class TProfileEditorTest : public TWindowTest {
protected:
  void TearDown() override {
    windowObserver()->aOnBoxShown = nullptr;
    TWindowTest::TearDown();
  }
  TfrmProfileSettings& editor() { return *profileEditor(); }
  // The first reload makes the list know profiles the test has just written, and the second shows
  // the new selection. updateCommands() then enables the commands that need a selected profile.
  void selectOnly(const std::string& sName) {
    main().reloadList();
    main().listModel().setSelection({sName});
    main().reloadList();
    main().updateCommands();
  }
  // Answers every message box with the given button and records its text.
  void answerBoxes(TMessageButton aButton) {
    // Replaces the previous hook, so a test can change its answer halfway; the recorded texts go
    // on collecting.
    windowObserver()->aOnBoxShown = [this, aButton](TfrmMessageBox& box) {
      FslBoxes.push_back(box.findChild<QLabel*>(QStringLiteral("lblText"))->text().toStdString());
      // A box without the wanted button is rejected, so that it cannot keep the test waiting.
      if (QPushButton* b = box.button(aButton)) b->click();
      else box.reject();
    };
  }
  // Texts of the answered boxes in the order they appeared, whichever answer was set at the time.
  std::vector<std::string> FslBoxes;
};

// The fault: a profile made only in the windows must run exactly like the
// same profile written by hand.
TEST_F(TProfileEditorTest, ProfileMadeInTheWindowsRunsLikeOneWrittenByHand) {
  installCopyWorker();
  const std::string src = FaTemp.path() + "/tree", dstWin = FaTemp.path() + "/win", dstHand = FaTemp.path() + "/hand";
  // Each entry tests one rule: Docs and top.txt will be ticked, x.tmp lies in a ticked folder but
  // is excluded, and Music and other.txt are not chosen.
  makeTree(src, {{"Docs/a.txt", "a"}, {"Docs/Old/b.txt", "b"}, {"Docs/x.tmp", "tmp"}, {"Music/s.mp3", "s"},
                 {"top.txt", "t"}, {"other.txt", "o"}});
  // Both destinations start with a file unknown to the source, to show what the deleting mode does
  // with it.
  for (const std::string& d : {dstWin, dstHand}) makeTree(d, {{"stale.txt", "old"}});

  whenShown([&] {
    TfrmProfileSettings& e = editor();
    e.advancedRadio()->click();
    e.nextButton()->click();
    QTest::keyClicks(e.sourceEdit(), QString::fromStdString(src));
    e.nextButton()->click();
    QTest::keyClicks(e.destinationEdit(), QString::fromStdString(dstWin));
    e.nextButton()->click();
    ASSERT_EQ(e.state().page(), epData);
    e.findChild<QRadioButton*>(QStringLiteral("rbSelectedData"))->click();
    // The include list from ticks in the data-selection tree.
    whenShown([&] {
      TfrmProfileSettingsIncludeExclude* dlg = e.dataDialog();
      // The tree is filled only after the dialog is shown, and indexOf() can find a path only once
      // it is loaded.
      waitFor([&] { return dlg->loaded(); });
      for (const char* name : {"/Docs", "/top.txt"}) {
        const QModelIndex i = dlg->indexOf(src + name);
        ASSERT_TRUE(i.isValid()) << name;
        ASSERT_TRUE(dlg->proxy()->setData(i, Qt::Checked, Qt::CheckStateRole)) << name;
      }
      dlg->okButton()->click();
    });
    // Blocks until the script queued above has pressed "OK", so the exclude list is typed with the
    // data dialog already closed.
    e.findChild<QToolButton*>(QStringLiteral("btnInclude"))->click();
    QTest::keyClicks(e.findChild<QPlainTextEdit*>(QStringLiteral("edExclude")), QStringLiteral("*.tmp"));
    e.nextButton()->click();
    // The second click passes the interval page, which keeps its defaults; the page check after it
    // guards the count of clicks.
    e.nextButton()->click();
    ASSERT_EQ(e.state().page(), epMode);
    e.modeList()->setCurrentRow(_ExactCopy);
    e.nextButton()->click();
    e.nextButton()->click();
    ASSERT_EQ(e.state().page(), epFinish);
    QTest::keyClicks(e.nameEdit(), QStringLiteral("Fenster"));
    // The exact copy can delete in the destination, hence the warning. isVisibleTo() asks about
    // the label itself, relative to the editor.
    EXPECT_TRUE(e.deletionWarning()->isVisibleTo(&e));
    e.nextButton()->click();  // "Speichern"
  });
  main().action(mcNewProfile)->trigger();

  const TProfileSettings made = readProfileSettings("Fenster");
  EXPECT_EQ(made.sIncludeList, "./Docs/*\n./top.txt");
  EXPECT_EQ(made.sExcludeList, "*.tmp");
  EXPECT_EQ(made.aCopyMode, _ExactCopy);
  EXPECT_EQ(main().listModel().selectedNames(), std::vector<std::string>{"Fenster"});

  {
    // The hand-written twin differs in name and destination. The block ends before the runs, so no
    // open TIniFile is left holding an older state of the store.
    TIniFile ini(dataFilePath("profiles.dat"));
    for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"sourcedir", src}, {"destinationdir", dstHand}, {"copymode", "1"}, {"datatypeall", "0"}})
      ini.writeString("Hand", k, v);
    ASSERT_TRUE(ini.save());
  }
  ASSERT_TRUE(writeFileAtomic(sideFilePath("Hand", sfIncludeList), "./Docs/*\n./top.txt\n"));
  ASSERT_TRUE(writeFileAtomic(sideFilePath("Hand", sfExcludeList), "*.tmp\n"));

  TRunOptions o;
  // Without this each run would open the preview and wait for someone to close it.
  o.bNoPreview = true;
  EXPECT_FALSE(TRunProfileFunctions::runProfile(0, "Fenster", o).failed());
  EXPECT_FALSE(TRunProfileFunctions::runProfile(0, "Hand", o).failed());
  // The lists filter both sides: a destination file they do not name is left alone.
  const TTree expected = {{"Docs/", ""}, {"Docs/Old/", ""}, {"Docs/Old/b.txt", "b"}, {"Docs/a.txt", "a"},
                          {"top.txt", "t"}, {"stale.txt", "old"}};
  EXPECT_EQ(readTree(dstWin), expected);
  EXPECT_EQ(readTree(dstHand), readTree(dstWin));
}

// Opened, one key changed in the window, sub-dialogs opened and left with OK:
// every other byte of the store stays as it was.
TEST_F(TProfileEditorTest, EditThroughTheWindowChangesOnlyTheEditedKey) {
  // The euro sign takes three bytes in UTF-8, so the password also tests text beyond ASCII on its
  // way through load and save.
  const std::string pw = scrambleUtf8Bytes("geheim \xE2\x82\xAC", 0, 5, currentScramblerKey()).sText;
  // Besides the settings the section holds records such as lastrun and errorflag, and an empty
  // group, all of which saving must carry through. Some numbers are large on purpose: 2209012215
  // does not fit a signed 32-bit integer, and 123456789012 not even an unsigned one.
  const std::string section =
      "[Arbeit]\nsetup=0\nsourcedir=" + FaTemp.path() + "\ndestinationdir=" + FaTemp.path() +
      "-dst\nusefileagetocompare=0\ndestinationdirobligation=1\ndestinationdirobligationname=DSTVOL\n"
      "includesubfoldersinsrc=0\ntransfersrcstructur=1\nappendsourcepath=0\nsourcedirobligation=1\n"
      "sourcedirobligationname=SRCVOL\nlastrun=1710000000\nnextrun=2209012215\ndontrunbeforedate=2209012215\n"
      "oadtime=06:30:15\ncopymode=4\nintervalmode=3\ninterval=1\nprofilepriority=0\nonstartend=-1|0\n"
      "excludedays=0|-1|0|0|0|0|-1\nbackups=12\nbackupdir=/media/backup/versions\nshowpreview=0\n"
      "askmebeforerunning=0\nenablelog=0\nenablestatistics=1\ngroup=\ncopyfileattributes=0\ncopysystemfiles=0\n"
      "copyhiddenfiles=0\ncopyprotectedfiles=1\ntrytooverwriteprotectedfiles=1\ncopyemptyfolders=0\n"
      "deleteemptyfoldersfromsource=1\ndeleteemptyfoldersfromdest=1\nignorefilesolderthan=1\n"
      "ignorefilesolderthandate=1600000000\nignorefilesnewerthan=0\nignorefilesnewerthandate=0\n"
      "runprofilewithsource=1\nrunprofilewithdest=0\ndisknameobligation=1\ndestdiskname=STICK\n"
      "archivetype=7z\narchivecompressthreads=0\narchivecompresslevel=9\narchivedirectorysize=65536\n"
      "archivevolumesize=700000\narchivecompressmethod=cmLZMA2\narchiveencryptionmethod=emZipCrypto\n"
      "archivesavecreatetime=0\narchivelastmodifytime=1\narchivelastaccesstime=0\narchivecompressheader=0\n"
      "archiveencryptfileheader=1\narchivepassword=" + pw + "\narchivefilenametype=2\n"
      "archivefilenamemask=backup-%date%\nerrorflag=1\nsourcedirlastcalculated=1711111111\n"
      "sourcedirsize=123456789012\n\n";
  ASSERT_TRUE(writeFileAtomic(dataFilePath("profiles.dat"), section));
  ASSERT_TRUE(writeFileAtomic(sideFilePath("Arbeit", sfProgramsAfter), "/usr/bin/notify,done,250,1,0,2\n"));
  // Only after the store is written, since the list is read from it.
  selectOnly("Arbeit");
  ASSERT_TRUE(main().action(mcProperties)->isEnabled());

  whenShown([&] {
    TfrmProfileSettings& e = editor();
    e.showPage(epOptions);
    // Both sub-dialogs are opened and confirmed without a change; neither may write defaults or
    // tidied values over what was loaded.
    whenShown([&] { e.advancedDialog()->okButton()->click(); });
    e.advancedButton()->click();
    whenShown([&] { e.archiveDialog()->okButton()->click(); });
    e.archiveButton()->click();
    e.showPage(epInterval);
    e.findChild<QCheckBox*>(QStringLiteral("cbDontRunBefore"))->setChecked(true);  // as loaded: no change
    e.showPage(epMode);
    // The one real edit: the stored copymode goes from 4 to 5.
    e.modeList()->setCurrentRow(_ExactCompress);
    e.showPage(epFinish);
    e.nextButton()->click();
  });
  main().action(mcProperties)->trigger();
  // Compares the whole file with the original text after one replacement, so a moved, added or
  // dropped key fails as well as a changed value.
  EXPECT_EQ(readWholeFile(dataFilePath("profiles.dat")).value_or(""), replaceAll(section, "copymode=4", "copymode=5"));
  EXPECT_EQ(readWholeFile(sideFilePath("Arbeit", sfProgramsAfter)).value_or(""), "/usr/bin/notify,done,250,1,0,2\n");
}

// Escape with edits asks; "Nein" keeps the window and the edits, "Ja" closes without saving.
TEST_F(TProfileEditorTest, CloseQuestionKeepsTheEditsUnlessYes) {
  selectOnly("Alpha");
  const std::string before = readWholeFile(dataFilePath("profiles.dat")).value_or("");
  bool stillOpen = false;
  whenShown([&] {
    TfrmProfileSettings& e = editor();
    e.showPage(epFinish);
    e.nameEdit()->setText(QStringLiteral("Alpha neu"));
    answerBoxes(mbNo);
    QTest::keyClick(&e, Qt::Key_Escape);
    // Read here because the window is closed by the time trigger() returns.
    stillOpen = e.isVisible() && e.nameEdit()->text() == QStringLiteral("Alpha neu");
    answerBoxes(mbYes);
    // The cancel button goes through the same question as Escape, which is why two boxes are
    // expected in total.
    e.cancelButton()->click();
  });
  main().action(mcProperties)->trigger();
  EXPECT_TRUE(stillOpen);
  // An assertion, because the next line reads the first entry.
  ASSERT_EQ(FslBoxes.size(), 2u);
  EXPECT_NE(FslBoxes[0].find("wirklich schließen"), std::string::npos);
  EXPECT_FALSE(editor().isVisible());
  EXPECT_EQ(readWholeFile(dataFilePath("profiles.dat")).value_or(""), before);
}

// The fault: a click on the page list made an empty path the program's folder.
TEST_F(TProfileEditorTest, PageListLeavesAnEmptyPathEmptyAndSaveWaits) {
  whenShown([&] {
    TfrmProfileSettings& e = editor();
    e.pageList()->setCurrentRow(epDestination);
    // Passing from page to page is what once filled the paths in, so both path pages are left
    // while still empty.
    e.pageList()->setCurrentRow(epFinish);
    e.pageList()->setCurrentRow(epData);  // express: refused
    EXPECT_EQ(e.state().page(), epFinish);
    EXPECT_EQ(e.sourceEdit()->text(), QString());
    EXPECT_EQ(e.destinationEdit()->text(), QString());
    // With a name given, only the paths can still hold the save button back.
    QTest::keyClicks(e.nameEdit(), QStringLiteral("Mirror"));
    EXPECT_FALSE(e.nextButton()->isEnabled());
    e.sourceEdit()->setText(QString::fromStdString(FaTemp.path()));
    EXPECT_FALSE(e.nextButton()->isEnabled()) << "the destination is still empty";
    // Only the slash at the end differs from the source: "X/" and "X" count as the same folder.
    e.destinationEdit()->setText(QString::fromStdString(FaTemp.path() + "/"));
    EXPECT_FALSE(e.nextButton()->isEnabled()) << "the same folder";
    // A folder below the source is a different folder, and that is enough to allow saving.
    e.destinationEdit()->setText(QString::fromStdString(FaTemp.path() + "/m"));
    EXPECT_TRUE(e.nextButton()->isEnabled());
    // The typed values count as edits, so reject() asks first; "Ja" lets the editor close and the
    // blocked command return.
    answerBoxes(mbYes);
    e.reject();
  });
  main().action(mcNewProfile)->trigger();
  EXPECT_EQ(findProfileIndex("Mirror"), -1);
}

TEST_F(TProfileEditorTest, NameInUseShowsTheBalloonButtonAndRenameShortcutOpensTheLastPage) {
  selectOnly("Beta");
  whenShown([&] {
    TfrmProfileSettings& e = editor();
    EXPECT_EQ(e.state().page(), epFinish);
    // Names are compared without regard to case: "ALPHA" collides with the existing "Alpha".
    // "BETA" further down does not, because it is the edited profile's own name in capitals.
    e.nameEdit()->setText(QStringLiteral("ALPHA"));
    EXPECT_TRUE(e.nameErrorButton()->isVisibleTo(&e));
    EXPECT_TRUE(e.nameErrorButton()->toolTip().contains(QStringLiteral("bereits verwendet")));
    EXPECT_FALSE(e.nextButton()->isEnabled()) << "a rename onto another profile";
    e.nameEdit()->setText(QStringLiteral("BETA"));
    EXPECT_FALSE(e.nameErrorButton()->isVisibleTo(&e));
    answerBoxes(mbYes);
    e.reject();
  });
  // The shortcut blocks until the script above has closed the editor. The script's first check
  // shows that it opens on the last page, where the name is.
  QTest::keyClick(&main(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(editor().isVisible());
}

TEST_F(TProfileEditorTest, AdvancedDialogCancelRestoresAndACommaIsRefused) {
  // The dialog works on this object directly, so additions and removals show in it before "OK".
  // That is why cancelling has to put the old contents back.
  TProfileSettings s;
  TRunAppBeforeAfter keep;
  keep.sFilePath = "/bin/keep";
  keep.aRunAppOnType = raBeforeProfile;
  s.aProgramsBefore.push_back(keep);
  TfrmProfileSettingsAdvanced dlg(s);
  // Stands in for the file chooser, which would otherwise wait for a user.
  dlg.aChooseProgram = [](const QString&, const QString&) { return QStringLiteral("/usr/bin/added"); };
  dlg.prepare();
  QTreeWidget* before = dlg.programTree(raBeforeProfile);
  ASSERT_EQ(before->topLevelItemCount(), 1);
  // A program is a top-level item and its settings are the children. The first child is the
  // parameter, and an empty one shows this hint instead of a value.
  EXPECT_EQ(before->topLevelItem(0)->child(0)->text(1), QStringLiteral("Parameter (optional)"));
  // Button 0 adds the program from the chooser, so the count goes from one to two. Button 2, used
  // below, removes the current one.
  dlg.programButton(raBeforeProfile, 0)->click();
  ASSERT_EQ(before->topLevelItemCount(), 2);
  answerBoxes(mbOk);
  // A returned text means that the value was refused. The side file separates its fields with
  // commas, so "a,b" would push every later field one place on.
  EXPECT_FALSE(dlg.setProgramValue(raBeforeProfile, 1, prParameters, QStringLiteral("a,b")).empty());
  EXPECT_EQ(s.aProgramsBefore[1].sParam, "");
  // The program that was there at the start is the one removed, so cancelling has to undo an
  // addition and a removal.
  before->setCurrentItem(before->topLevelItem(0));
  dlg.programButton(raBeforeProfile, 2)->click();
  ASSERT_EQ(s.aProgramsBefore.size(), 1u);
  EXPECT_EQ(s.aProgramsBefore[0].sFilePath, "/usr/bin/added");
  dlg.reject();
  ASSERT_EQ(s.aProgramsBefore.size(), 1u);
  EXPECT_EQ(s.aProgramsBefore[0].sFilePath, "/bin/keep");
}

// A program dropped on a row two places below moves one place, in the stored list too
// (a synthetic drop never reaches a view: Qt routes it only to a drag it started).
TEST_F(TProfileEditorTest, ProgramDroppedInTheBeforeListMovesOnePlace) {
  TProfileSettings s;
  for (const char* path : {"/bin/a", "/bin/b", "/bin/c"})
    s.aProgramsBefore.push_back({.sFilePath = path, .sParam = {}, .aRunAppOnType = raBeforeProfile});
  TfrmProfileSettingsAdvanced dlg(s);
  dlg.prepare();
  dlg.pages()->setCurrentIndex(1);
  // Item positions exist only after layout, so the dialog is shown and its events are processed
  // before visualItemRect() is used.
  dlg.show();
  QApplication::processEvents();
  QTreeWidget* before = dlg.programTree(raBeforeProfile);
  // With the children folded away the program rows lie directly below each other.
  before->collapseAll();
  before->setCurrentItem(before->topLevelItem(0));
  // Dropping the first row on the third: without a the list is b, c, and a goes in before c, at
  // index 1. The result is b, a, c.
  dlg.dropProgram(before->visualItemRect(before->topLevelItem(2)).center());
  std::vector<std::string> order;
  for (const TRunAppBeforeAfter& p : s.aProgramsBefore) order.push_back(p.sFilePath);
  EXPECT_EQ(order, (std::vector<std::string>{"/bin/b", "/bin/a", "/bin/c"}));
  ASSERT_EQ(before->topLevelItemCount(), 3);
  EXPECT_EQ(before->topLevelItem(1)->text(0), QStringLiteral("/bin/a"));
  // The selection follows the moved program, so the buttons next act on the same one.
  EXPECT_EQ(before->currentItem(), before->topLevelItem(1));
  dlg.okButton()->click();
}

TEST_F(TProfileEditorTest, ArchiveDialogWaitsForMatchingPasswords) {
  TProfileSettings s;
  s.sArchiveType = "7z";
  TfrmProfileSettingsArchiveOptions dlg(s);
  dlg.prepare("P");
  EXPECT_TRUE(dlg.passwordEdit(0)->isEnabled()) << "7z: always";
  QTest::keyClicks(dlg.passwordEdit(0), QStringLiteral("geheim"));
  EXPECT_FALSE(dlg.okButton()->isEnabled());
  // The dialog is never shown in this test, so isVisible() would be false in any case; isHidden()
  // tells whether the label itself was hidden.
  EXPECT_FALSE(dlg.mismatchLabel()->isHidden());
  // Each key press compares the two fields again; only the last letter makes them equal and
  // releases "OK".
  QTest::keyClicks(dlg.passwordEdit(1), QStringLiteral("geheim"));
  EXPECT_TRUE(dlg.okButton()->isEnabled());
  EXPECT_TRUE(dlg.mismatchLabel()->isHidden());
  // 0 is a setting of its own, shown as a word instead of a number and stored as 0.
  dlg.threadsSlider()->setValue(0);
  EXPECT_EQ(dlg.threadsLabel()->text(), QStringLiteral("automatisch"));
  dlg.okButton()->click();
  // The settings object holds the password in plain text; in the profile store it is scrambled.
  EXPECT_EQ(s.sArchivePassword, "geheim");
  EXPECT_EQ(s.iArchiveCompressThreads, 0);
}

// Every key of a profile is set through the windows alone: each widget is
// moved off its default and the stored section must show every one of them.
// A widget that is not bound to its key leaves that key at its default.
TEST_F(TProfileEditorTest, EveryKeyIsSetThroughTheWindows) {
  const std::string src = FaTemp.path() + "/quelle", dst = FaTemp.path() + "/ziel";
  ASSERT_TRUE(ensureDirectory(src));
  // Takes the wall clock time as if it were UTC, so the expected numbers are the same in every
  // time zone.
  const auto localSecs = [](QDate d, QTime t) { return QDateTime(d, t, Qt::UTC).toSecsSinceEpoch(); };
  // The expected value joins two widgets: the date comes from the "do not run before" field, the
  // time from the daily start. The 23:00 entered with the date must give way to 06:30:15.
  const int64_t dontRunBefore = localSecs(QDate(2030, 1, 2), QTime(6, 30, 15));
  // Returns a value, so it can only use EXPECT: the ASSERT macros need a function returning void.
  auto box = [](QWidget& w, const char* name) {
    QCheckBox* b = w.findChild<QCheckBox*>(QString::fromLatin1(name));
    EXPECT_TRUE(b) << name;
    return b;
  };
  // Checks that the field is enabled, because typing into a disabled one has no effect. Fields
  // tied to a check box therefore need that box clicked first, as with edSourceVolume below.
  // Selecting everything replaces the text already there.
  auto edit = [](QWidget& w, const char* name, const QString& text) {
    QLineEdit* e = w.findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_TRUE(e) << name;
    ASSERT_TRUE(e->isEnabled()) << name;
    e->selectAll();
    QTest::keyClicks(e, text);
  };
  // Setting the index from code does not emit activated(), which Qt sends only when a user
  // chooses, so it is sent by hand.
  auto choose = [](QComboBox* c, int i) {
    c->setCurrentIndex(i);
    emit c->activated(i);
  };

  whenShown([&] {
    TfrmProfileSettings& e = editor();
    // The express way refuses the data page, so only the advanced way can reach every key.
    e.advancedRadio()->click();
    e.nextButton()->click();
    QTest::keyClicks(e.sourceEdit(), QString::fromStdString(src));
    box(e, "cbSubfolders")->click();
    box(e, "cbTransfer")->click();
    box(e, "cbSourceVolume")->click();
    edit(e, "edSourceVolume", QStringLiteral("SRCVOL"));
    e.nextButton()->click();
    QTest::keyClicks(e.destinationEdit(), QString::fromStdString(dst));
    box(e, "cbFileAge")->click();
    box(e, "cbDestVolume")->click();
    edit(e, "edDestVolume", QStringLiteral("DSTVOL"));
    e.nextButton()->click();
    e.findChild<QRadioButton*>(QStringLiteral("rbSelectedData"))->click();
    QTest::keyClicks(e.findChild<QPlainTextEdit*>(QStringLiteral("edInclude")), QStringLiteral("./a/*"));
    QTest::keyClicks(e.findChild<QPlainTextEdit*>(QStringLiteral("edExclude")), QStringLiteral("*.tmp"));
    e.nextButton()->click();
    e.intervalList()->setCurrentRow(imDaily);
    e.findChild<QTimeEdit*>(QStringLiteral("edDailyTime"))->setTime(QTime(6, 30, 15));
    box(e, "cbDontRunBefore")->click();
    e.findChild<QDateTimeEdit*>(QStringLiteral("edDontRunBefore"))->setDateTime(QDateTime(QDate(2030, 1, 2), QTime(23, 0)));
    box(e, "cbAtStart")->click();
    box(e, "cbAtEnd")->click();
    // The first and the last weekday are excluded, which shows as the two outer -1 values in
    // "-1|0|0|0|0|0|-1".
    box(e, "cbWeekday0")->click();
    box(e, "cbWeekday6")->click();
    e.nextButton()->click();
    e.modeList()->setCurrentRow(_Compress);
    e.nextButton()->click();
    ASSERT_EQ(e.state().page(), epOptions);
    edit(e, "edVersions", QStringLiteral("12"));
    edit(e, "edBackupDir", QStringLiteral("/media/backup/versions"));

    whenShown([&] {
      TfrmProfileSettingsArchiveOptions& a = *e.archiveDialog();
      choose(a.findChild<QComboBox*>(QStringLiteral("cbMethod")), 3);  // cmBZip2
      choose(a.encryptionBox(), 3);                                    // AES-256
      a.typeRadio(true)->click();
      a.threadsSlider()->setValue(3);
      a.levelSlider()->setValue(2);
      edit(a, "edDictionary", QStringLiteral("65536"));
      edit(a, "edVolume", QStringLiteral("700000"));
      // One click turns each switch off; the five zeros from archivesavecreatetime to
      // archiveencryptfileheader below come from here.
      for (int i = 0; i < 5; ++i) box(a, ("cbSwitch" + std::to_string(i)).c_str())->click();
      for (int i : {0, 1}) {  // typed: keyClicks knows only ASCII
        a.passwordEdit(i)->setText(QStringLiteral("geheim €"));
        // setText() does not emit textEdited(), unlike real typing, so the signal is sent by hand.
        emit a.passwordEdit(i)->textEdited(a.passwordEdit(i)->text());
      }
      choose(a.nameKindBox(), 2);
      QTest::keyClicks(a.maskEdit(), QStringLiteral("bk-%yyyy%"));
      a.okButton()->click();
    });
    e.archiveButton()->click();

    whenShown([&] {
      TfrmProfileSettingsAdvanced& d = *e.advancedDialog();
      for (int i : {0, 1, 2, 5, 6, 7}) d.fileBox(i)->click();
      d.fileBox(4)->click();  // overwrite write-protected files
      d.fileBox(8)->click();
      // Stored as the seconds of midnight on that day, and worked out the same way in the expected
      // list.
      d.findChild<QDateEdit*>(QStringLiteral("edOlder"))->setDate(QDate(2020, 5, 1));
      d.fileBox(9)->click();
      d.findChild<QDateEdit*>(QStringLiteral("edNewer"))->setDate(QDate(2030, 6, 1));
      // A different path for each list, so that programs ending up in the wrong side file would be
      // noticed.
      d.aChooseProgram = [](const QString&, const QString&) { return QStringLiteral("/usr/bin/vorher"); };
      d.programButton(raBeforeProfile, 0)->click();
      // An empty text means that the value was accepted.
      EXPECT_EQ(d.setProgramValue(raBeforeProfile, 0, prParameters, QStringLiteral("-a -b")), "");
      EXPECT_EQ(d.setProgramValue(raBeforeProfile, 0, prDelay, QStringLiteral("500")), "");
      EXPECT_EQ(d.setProgramValue(raBeforeProfile, 0, prWait, QStringLiteral("True")), "");
      EXPECT_EQ(d.setProgramValue(raBeforeProfile, 0, prShowMode, QStringLiteral("maximiert")), "");
      d.aChooseProgram = [](const QString&, const QString&) { return QStringLiteral("/usr/bin/nachher"); };
      d.programButton(raAfterProfile, 0)->click();
      EXPECT_EQ(d.setProgramValue(raAfterProfile, 0, prForce, QStringLiteral("True")), "");
      EXPECT_EQ(d.setProgramValue(raAfterProfile, 0, prShowMode, QStringLiteral("minimiert")), "");
      // Supplies the volume label, so no real drive is needed. It is set before the box is ticked,
      // and the label ends up in destdiskname.
      d.aDriveLabel = [](const std::string&) { return std::string("STICK"); };
      d.driveRadio(true)->click();
      box(d, "cbDiskName")->click();
      d.okButton()->click();
    });
    e.advancedButton()->click();

    e.nextButton()->click();
    ASSERT_EQ(e.state().page(), epFinish);
    QTest::keyClicks(e.nameEdit(), QStringLiteral("Alles"));
    for (const char* b : {"cbAsk", "cbPreview", "cbLog", "cbStatistics"}) box(e, b)->click();
    e.findChild<QListWidget*>(QStringLiteral("lstPriority"))->setCurrentRow(ppVeryLow);
    // Takes the place of the question for a group name. It creates the group and returns its name,
    // or an empty text if that failed.
    e.aNewGroup = [] { return addGroup("Neu").bOk ? std::string("Neu") : std::string(); };
    // The last entry makes a new group instead of choosing one, so picking it calls aNewGroup.
    choose(e.groupBox(), e.groupBox()->count() - 1);  // "(Neue Profilgruppe)"
    // If saving is still blocked, the message shows the reason the editor itself displays.
    ASSERT_TRUE(e.nextButton()->isEnabled()) << e.findChild<QLabel*>(QStringLiteral("lblBlocker"))->text().toStdString();
    e.nextButton()->click();  // "Speichern"
  });
  main().action(mcNewProfile)->trigger();

  // Opened after trigger() has returned, when the editor has saved and closed.
  const TIniFile ini(dataFilePath("profiles.dat"));
  ASSERT_TRUE(ini.sectionExists("Alles"));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"setup", "0"}, {"sourcedir", src}, {"destinationdir", dst}, {"includesubfoldersinsrc", "0"},
      {"transfersrcstructur", "1"}, {"appendsourcepath", "0"}, {"sourcedirobligation", "1"},
      {"sourcedirobligationname", "SRCVOL"}, {"usefileagetocompare", "0"}, {"destinationdirobligation", "1"},
      {"destinationdirobligationname", "DSTVOL"}, {"datatypeall", "0"}, {"intervalmode", "3"}, {"interval", "1"},
      {"oadtime", "06:30:15"}, {"dontrunbeforedate", std::to_string(dontRunBefore)},
      {"onstartend", "-1|-1"}, {"excludedays", "-1|0|0|0|0|0|-1"}, {"copymode", "4"}, {"backups", "12"},
      {"backupdir", "/media/backup/versions"}, {"askmebeforerunning", "0"}, {"showpreview", "0"},
      {"enablelog", "0"}, {"enablestatistics", "1"}, {"profilepriority", "0"}, {"group", "Neu"},
      {"copyfileattributes", "0"}, {"copysystemfiles", "0"}, {"copyhiddenfiles", "0"},
      {"copyprotectedfiles", "1"}, {"trytooverwriteprotectedfiles", "1"}, {"copyemptyfolders", "0"},
      {"deleteemptyfoldersfromsource", "1"}, {"deleteemptyfoldersfromdest", "1"},
      {"ignorefilesolderthan", "1"}, {"ignorefilesolderthandate", std::to_string(localSecs(QDate(2020, 5, 1), {0, 0}))},
      {"ignorefilesnewerthan", "1"}, {"ignorefilesnewerthandate", std::to_string(localSecs(QDate(2030, 6, 1), {0, 0}))},
      {"runprofilewithsource", "0"}, {"runprofilewithdest", "1"}, {"disknameobligation", "1"},
      {"destdiskname", "STICK"}, {"archivetype", "7z"}, {"archivecompressthreads", "3"},
      {"archivecompresslevel", "2"}, {"archivedirectorysize", "65536"}, {"archivevolumesize", "700000"},
      {"archivecompressmethod", "cmBZip2"}, {"archiveencryptionmethod", "emAES256"},
      {"archivesavecreatetime", "0"}, {"archivelastmodifytime", "0"}, {"archivelastaccesstime", "0"},
      {"archivecompressheader", "0"}, {"archiveencryptfileheader", "0"}, {"archivefilenametype", "2"},
      {"archivefilenamemask", "bk-%yyyy%"}};
  // Prints the key with a mismatch, so the widget that lost its value can be found at once.
  for (const auto& [key, value] : expected) EXPECT_EQ(ini.readString("Alles", key), value) << key;
  // Compared after descrambling, so the test depends on the password and not on its stored form.
  EXPECT_EQ(descrambleUtf8Bytes(ini.readString("Alles", "archivepassword"), currentScramblerKey()), "geheim \xE2\x82\xAC");
  EXPECT_EQ(readWholeFile(sideFilePath("Alles", sfIncludeList)).value_or(""), "./a/*\n");
  EXPECT_EQ(readWholeFile(sideFilePath("Alles", sfExcludeList)).value_or(""), "*.tmp\n");
  // The fields are path, parameters, delay, waiting and window state: "True" is stored as 1 and
  // "maximiert" as 2.
  EXPECT_EQ(readWholeFile(sideFilePath("Alles", sfProgramsBefore)).value_or(""), "/usr/bin/vorher,-a -b,500,1,2\n");
  // This list has one field more than the one before it, for prForce. The parameters were left
  // empty, which gives the two commas in a row, and the delay stayed at 0.
  EXPECT_EQ(readWholeFile(sideFilePath("Alles", sfProgramsAfter)).value_or(""), "/usr/bin/nachher,,0,1,0,1\n");
}

}  // namespace
