// The preview window on a real run from the main window: preview-only shows
// the plan without ticks and copies nothing; a run copies only what stays
// ticked; the disk-space note holds "OK" until it is closed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDesktopServices>
#include <QFrame>
#include <QPushButton>
#include <QTableView>

#include "copy/threadCopyProcess.h"
#include "platform/_functions_files.h"
#include "run/_functions_run_profile.h"
#include "schedule/uRunQueue.h"
#include "ui/frmProfilePreview.h"
#include "ui/uProfileTableModel.h"
#include "uiTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {

// Collects the URLs that would otherwise go to the desktop. QDesktopServices calls the slot by its
// name, so the class needs Q_OBJECT, and because it is declared in a .cpp file the .moc include at
// the end is needed as well.
class TUrlRecorder : public QObject {
  Q_OBJECT
public:
  QList<QUrl> urls;
public slots:
  void open(const QUrl& url) { urls << url; }
};

// Fixture that runs the profile "Alpha" on a small real tree. The preview blocks its caller until
// it is closed, so each test works the window in the onShown() handler and checks the results
// after the run. The copy worker is installed before each test and taken out again in TearDown().
class TPreviewWindowTest : public TWindowTest {
protected:
  void prepareData() override {
    // Together with the two files this makes a plan of three rows: a.txt, b.txt and sub/.
    ensureDirectory(FaTemp.path() + "/src/sub");
    FaTemp.write("src/a.txt", "a");
    FaTemp.write("src/b.txt", "b");
    TIniFile profiles(dataFilePath("profiles.dat"));
    profiles.writeString("Alpha", "sourcedir", FaTemp.path() + "/src");
    // Without this the run would first ask whether to start, and no test here answers that
    // question.
    profiles.writeString("Alpha", "askmebeforerunning", "0");
    ASSERT_TRUE(profiles.save());
    installCopyWorker();
  }
  void TearDown() override {
    TRunProfileFunctions::setExecutor(nullptr);
    TWindowTest::TearDown();
  }
  std::string dst() const { return FaTemp.path() + "/dst-Alpha"; }
  // Finds a row by its relative source path, so tests do not depend on the plan's order; a folder
  // is named with its slash, as in "sub/". A miss is reported as a failure and gives row 0, so the
  // caller can finish and close the window.
  static int rowOf(TfrmProfilePreview& w, const char* sRel) {
    TPreviewPlan* p = w.model()->plan();
    for (int i = 0; i < p->rowCount(); ++i)
      if (p->row(i).sSource == sRel) return i;
    ADD_FAILURE() << sRel;
    return 0;
  }
};

TEST_F(TPreviewWindowTest, PreviewCommandShowsThePlanWithoutTicksAndCopiesNothing) {
  main().listModel().setSelection({"Alpha"});
  main().reloadList();
  // Start values are the reverse of what is expected: -1 means that the window has not been shown,
  // and both flags must be turned to false by the handler.
  int rows = -1;
  bool checkable = true, boxVisible = true;
  TfrmProfilePreview::onShown() = [&](TfrmProfilePreview& w) {
    rows = w.model()->rowCount();
    checkable = w.model()->flags(w.model()->index(0, 0)) & Qt::ItemIsUserCheckable;
    boxVisible = w.dontShowAgainBox()->isVisible();
    EXPECT_TRUE(w.windowTitle().contains("Alpha"));
    // "OK" rather than cancel, so the missing copy below is due to the preview-only command.
    w.okButton()->click();
  };
  ASSERT_TRUE(main().action(mcPreview)->isEnabled());
  main().action(mcPreview)->trigger();
  // The command returns before the run is over. Waiting for the window, the run and the queue
  // makes the check for a.txt meaningful; earlier, the file would be missing anyway.
  QTRY_VERIFY_WITH_TIMEOUT(rows >= 0 && !isRunInProgress() && isRunQueueIdle(), 15000);
  EXPECT_EQ(rows, 3);
  EXPECT_FALSE(checkable);
  EXPECT_FALSE(boxVisible);
  EXPECT_FALSE(pathExists(dst() + "/a.txt"));
}

TEST_F(TPreviewWindowTest, UntickedRowIsNotCopiedAndTheBoxStoresTheSwitch) {
  TfrmProfilePreview::onShown() = [&](TfrmProfilePreview& w) {
    TPreviewTableModel* m = w.model();
    ASSERT_TRUE(m->setData(m->index(rowOf(w, "b.txt"), 0), Qt::Unchecked, Qt::CheckStateRole));
    // The unticked row stays in the model and is only marked, by its check state and italic font.
    EXPECT_EQ(m->data(m->index(rowOf(w, "b.txt"), 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(m->data(m->index(rowOf(w, "b.txt"), 0), Qt::FontRole).value<QFont>().italic());
    w.dontShowAgainBox()->setChecked(true);
    w.okButton()->click();
  };
  TRunOptions o;
  // Called directly, this returns when the run is over, so the files can be checked at once.
  TRunProfileFunctions::runProfile(0, "Alpha", o);
  EXPECT_TRUE(fileExists(dst() + "/a.txt"));
  EXPECT_FALSE(pathExists(dst() + "/b.txt"));
  EXPECT_EQ(TIniFile(dataFilePath("profiles.dat")).readString("Alpha", "showpreview"), "0");
}

TEST_F(TPreviewWindowTest, AllUntickedOrEscapeRunsNothing) {
  TfrmProfilePreview::onShown() = [&](TfrmProfilePreview& w) {
    TPreviewTableModel* m = w.model();
    for (int i = 0; i < m->rowCount(); ++i) m->setData(m->index(i, 0), Qt::Unchecked, Qt::CheckStateRole);
    // With no row left there is nothing to confirm, so the window is left with Escape and the run
    // counts as declined.
    EXPECT_FALSE(w.okButton()->isEnabled());
    QTest::keyClick(&w, Qt::Key_Escape);
  };
  const TRunOutcome out = TRunProfileFunctions::runProfile(0, "Alpha");
  EXPECT_EQ(out.aResult, rrDeclined);
  EXPECT_FALSE(pathExists(dst() + "/a.txt"));
}

TEST_F(TPreviewWindowTest, DoubleClickOpensTheFolderNeverTheFile) {
  TUrlRecorder recorder;
  // Qt keeps the receiver's pointer for the "file" scheme, so the handler is removed again while
  // the recorder still exists.
  QDesktopServices::setUrlHandler("file", &recorder, "open");
  TfrmProfilePreview::onShown() = [&](TfrmProfilePreview& w) {
    w.openRow(rowOf(w, "a.txt"));
    // A folder row opens that folder itself, while a file row opens the folder the file lies in:
    // a.txt gives src, sub/ gives src/sub.
    w.openRow(rowOf(w, "sub/"));
    w.cancelButton()->click();
  };
  TRunProfileFunctions::runProfile(0, "Alpha");
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(recorder.urls.size(), 2);
  EXPECT_EQ(recorder.urls[0].toLocalFile().toStdString(), FaTemp.path() + "/src");
  EXPECT_EQ(recorder.urls[1].toLocalFile().toStdString(), FaTemp.path() + "/src/sub");
}

TEST_F(TPreviewWindowTest, DiskNoteDisablesTheListUntilClosed) {
  FaTemp.write("src/a.txt", "a");
  // The plan is built by hand, since a full drive is hard to arrange: 50 needed against 10 free
  // brings up the note.
  TPreviewRows rows(1);
  rows[0].sSource = rows[0].sDestination = "a.txt";
  rows[0].sAction = " => ";
  TPreviewPlan plan(rows, FaTemp.path() + "/src/", dst() + "/", _SimpleCopy, false);
  TPreviewDiskSpace d;
  d.sDrive = "/media/usb";
  d.iTotal = 100;
  d.iFree = 10;
  d.iNeeded = 50;
  plan.setDiskSpace(d);
  TfrmProfilePreview::onShown() = [&](TfrmProfilePreview& w) {
    EXPECT_TRUE(w.diskPanel()->isVisible());
    EXPECT_FALSE(w.okButton()->isEnabled());
    EXPECT_FALSE(w.list()->isEnabled());
    // The note must go first, because click() does nothing on a disabled button and showPlan()
    // would never return.
    w.closeNoteButton()->click();
    EXPECT_FALSE(w.diskPanel()->isVisible());
    EXPECT_TRUE(w.okButton()->isEnabled());
    w.okButton()->click();
  };
  EXPECT_TRUE(previewWindow()->showPlan(plan).bOk);
}

}  // namespace

#include "previewWindow_test.moc"
