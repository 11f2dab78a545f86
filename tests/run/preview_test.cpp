// The preview's rules without a window (rows, colours, ticks, the disk-space
// warning, what a double-click opens) and the preview inside a real run: only
// the ticked actions whose items still exist are carried out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "copy/threadCopyProcess.h"
#include "platform/_functions_files.h"
#include "profiles/uGlobalSettings.h"
#include "run/_functions_run_profile.h"
#include "run/uPreviewModel.h"
#include "run/uRunObserver.h"
#include "support/uTestSupport.h"
#include "text/language.h"

using namespace vorsa;

namespace {

void setTime(const std::string& sPath, int64_t iSecs) {
  const struct timeval tv[2] = {{iSecs, 0}, {iSecs, 0}};
  ASSERT_EQ(::lutimes(sPath.c_str(), tv), 0) << sPath;
}

TTreeData makeRow(const std::string& sRel, const char* sAction, bool bIsFile = true) {
  TTreeData r;
  r.sSource = r.sDestination = sRel;
  r.sAction = sAction;
  r.bIsFile = bIsFile;
  r.sArchiveFile = "backup.7z";
  return r;
}

class TPreviewPlanTest : public ::testing::Test {
protected:
  void SetUp() override {
    setLanguage(DE);
    FsSrc = FaTemp.path() + "/src/";
    FsDst = FaTemp.path() + "/dst/";
    ensureDirectory(FsSrc);
    ensureDirectory(FsDst);
  }
  TPreviewPlan plan(TPreviewRows rows, TCopyModes aMode = _ExactCopy, bool bPreviewOnly = false) {
    return TPreviewPlan(std::move(rows), FsSrc, FsDst, aMode, bPreviewOnly);
  }
  test::TTempDir FaTemp;
  std::string FsSrc, FsDst;
};

struct TColourCase {
  const char* sName;
  const char* sAction;
  int64_t iSrcTime, iDstTime;  // 0: the item does not exist on that side
  TCopyModes aMode;
  TPreviewColour aExpected;
  bool bNote;
};
void PrintTo(const TColourCase& c, std::ostream* os) { *os << c.sName; }

class TPreviewColourTest : public TPreviewPlanTest, public ::testing::WithParamInterface<TColourCase> {};

TEST_P(TPreviewColourTest, RowColourAndNote) {
  const TColourCase& c = GetParam();
  if (c.iSrcTime) {
    FaTemp.write("src/f.txt", "source");
    setTime(FsSrc + "f.txt", c.iSrcTime);
  }
  if (c.iDstTime) {
    FaTemp.write("dst/f.txt", "dest");
    setTime(FsDst + "f.txt", c.iDstTime);
  }
  TPreviewPlan p = plan({makeRow("f.txt", c.sAction)}, c.aMode);
  EXPECT_EQ(p.cells(0).aColour, c.aExpected);
  EXPECT_EQ(p.showsNewerNote(), c.bNote);
  EXPECT_EQ(p.isSelected(0), c.aExpected != pcIgnored);
  EXPECT_EQ(p.selectedCount(), c.aExpected != pcIgnored ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Preview, TPreviewColourTest,
    ::testing::Values(
        TColourCase{"CopyOverOlder", " => ", 2000000, 1000000, _ExactCopy, pcNone, false},
        TColourCase{"CopyOverNewer", " => ", 1000000, 2000000, _ExactCopy, pcNewer, true},
        TColourCase{"CopyBackOverNewer", " <= ", 2000000, 1000000, _Synchronise, pcNewer, true},
        TColourCase{"Deletion", " X ", 0, 1000000, _ExactCopy, pcDelete, false},
        TColourCase{"SourceGone", " => ", 0, 1000000, _ExactCopy, pcIgnored, false},
        TColourCase{"CopyBackSourceGone", " <= ", 0, 0, _Synchronise, pcIgnored, false},
        TColourCase{"ArchiveIgnoresDates", " => ", 1000000, 2000000, _Compress, pcNone, false}),
    [](const ::testing::TestParamInfo<TColourCase>& info) { return std::string(info.param.sName); });

TEST_F(TPreviewPlanTest, CellTextsFollowTheItemsOnDisk) {
  FaTemp.write("src/a.txt", std::string(2048, 'x'));
  FaTemp.write("dst/a.txt", "abc");
  ensureDirectory(FsSrc + "sub");
  TPreviewPlan p = plan({makeRow("a.txt", " => "), makeRow("sub/", " => ", false), makeRow("gone/", " X ", false)});
  const TPreviewCells& a = p.cells(0);
  EXPECT_EQ(a.aText[pcoSource], "a.txt");
  EXPECT_EQ(a.aText[pcoSize], "2,00 KB");
  EXPECT_EQ(a.aText[pcoAction], "=>");
  EXPECT_EQ(a.aText[pcoSizeDest], "3,00 Byte");
  EXPECT_FALSE(a.aText[pcoChange].empty());
  EXPECT_EQ(p.cells(1).aText[pcoSize], "");  // folders have no size
  EXPECT_EQ(p.cells(2).aText[pcoSource], "");  // a folder that is not in the source
  // In an archive mode the destination column names the archive, except for deletions.
  TPreviewPlan z = plan({makeRow("a.txt", " => "), makeRow("a.txt", " X ")}, _ExactCompress);
  EXPECT_EQ(z.cells(0).aText[pcoDestination], "backup.7z");
  EXPECT_EQ(z.cells(0).aText[pcoSizeDest], "");
  EXPECT_EQ(z.cells(1).aText[pcoDestination], "a.txt");
}

TEST_F(TPreviewPlanTest, ExclusionsAreCountedOnceHoweverOftenARowIsDrawn) {
  FaTemp.write("src/a.txt", "a");
  FaTemp.write("src/b.txt", "b");
  TPreviewPlan p = plan({makeRow("a.txt", " => "), makeRow("b.txt", " => "), makeRow("gone.txt", " => ")});
  EXPECT_EQ(p.selectedCount(), 3);
  for (int n = 0; n < 3; ++n) p.cells(2);  // painted three times, gone once
  EXPECT_EQ(p.selectedCount(), 2);
  p.setTicked(0, false);
  p.setTicked(0, false);
  EXPECT_EQ(p.selectedCount(), 1);
  EXPECT_EQ(p.cells(0).aColour, pcIgnored);
  p.setTicked(2, true);  // ticking a vanished item does not bring it back
  EXPECT_EQ(p.selectedCount(), 1);
  p.setTicked(1, false);
  EXPECT_EQ(p.selectedCount(), 0);
  EXPECT_FALSE(p.okEnabled());
  p.setTicked(0, true);
  EXPECT_TRUE(p.okEnabled());
  EXPECT_EQ(p.confirm(), (std::vector<int>{1, 2}));
}

TEST_F(TPreviewPlanTest, ConfirmReadsRowsThatWereNeverDrawn) {
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) FaTemp.write(std::string("src/") + n, "x");
  FaTemp.write("dst/old.txt", "x");
  TPreviewPlan p = plan({makeRow("old.txt", " X "), makeRow("a.txt", " => "), makeRow("b.txt", " => "),
                         makeRow("c.txt", " => ")});
  ::unlink((FsSrc + "b.txt").c_str());   // gone after planning, its row never shown
  ::unlink((FsDst + "old.txt").c_str());  // the item to delete is gone too
  EXPECT_EQ(p.confirm(), (std::vector<int>{0, 2}));
  EXPECT_EQ(p.selectedCount(), 2);
}

TEST_F(TPreviewPlanTest, PreviewOnlyHasNoTicksAndExcludesNothing) {
  FaTemp.write("src/a.txt", "a");
  TPreviewPlan p = plan({makeRow("a.txt", " => ")}, _SimpleCopy, true);
  p.setTicked(0, false);
  EXPECT_TRUE(p.isTicked(0));
  EXPECT_TRUE(p.okEnabled());
  EXPECT_TRUE(p.confirm().empty());
}

TEST_F(TPreviewPlanTest, DiskWarningHoldsOkUntilClosed) {
  FaTemp.write("src/a.txt", "a");
  TPreviewPlan p = plan({makeRow("a.txt", " => ")});
  TPreviewDiskSpace d;
  d.sDrive = "/media/usb";
  d.iTotal = 1000;
  d.iFree = 300;
  d.iNeeded = 400;
  p.setDiskSpace(d);
  EXPECT_TRUE(p.diskWarningShown());
  EXPECT_FALSE(p.okEnabled());
  EXPECT_EQ(d.percentBefore(), 70);
  EXPECT_EQ(d.percentAfter(), 100);
  EXPECT_FALSE(TPreviewDiskSpace::isRed(75));
  EXPECT_TRUE(TPreviewDiskSpace::isRed(76));
  p.closeDiskWarning();
  EXPECT_TRUE(p.okEnabled());
  d.iNeeded = 300;  // exactly enough: no warning
  p.setDiskSpace(d);
  EXPECT_FALSE(p.diskWarningShown());
  // The real destination: some space, and a missing folder reads its parent's drive.
  const TPreviewDiskSpace real = diskSpaceFor(FsDst + "not/yet/there/", 1);
  EXPECT_GT(real.iTotal, 0);
  EXPECT_FALSE(real.sDrive.empty());
}

TEST_F(TPreviewPlanTest, DoubleClickOpensFoldersOnlyAndNeverAFile) {
  FaTemp.write("src/run.sh", "#!/bin/sh\n");
  ensureDirectory(FsSrc + "sub");
  FaTemp.write("dst/back.txt", "x");
  TPreviewPlan p = plan({makeRow("run.sh", " => "), makeRow("sub/", " => ", false), makeRow("nothere/", " => ", false),
                         makeRow("back.txt", " <= ")},
                        _Synchronise);
  EXPECT_EQ(p.folderToOpen(0), FaTemp.path() + "/src");  // the file's folder, not the file
  EXPECT_EQ(p.folderToOpen(1), FsSrc + "sub");
  EXPECT_EQ(p.folderToOpen(2), "");
  EXPECT_EQ(p.folderToOpen(3), FaTemp.path() + "/dst");
  EXPECT_EQ(p.folderToOpen(9), "");
}

TEST(PreviewActions, RemovingExcludedActionsTakesTheirSizesOff) {
  TActionList actions(3);
  actions[0].FaFileAction = paDelete;
  actions[0].FiFileSize = 5;
  actions[1].FiFileSize = 7;
  actions[2].FiFileSize = 11;
  actions[2].FsSourceDirItem = "keep";
  TCompareResult r;
  r.iItemsToDelete = 1;
  r.iBytesToDelete = 5;
  r.iItemsToProcess = 2;
  r.iBytesToProcess = 18;
  EXPECT_FALSE(removeExcludedActions(actions, r, {3}));
  EXPECT_EQ(actions.size(), 3u);
  ASSERT_TRUE(removeExcludedActions(actions, r, {0, 1}));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].FsSourceDirItem, "keep");
  EXPECT_EQ(r.iItemsToDelete, 0);
  EXPECT_EQ(r.iBytesToDelete, 0);
  EXPECT_EQ(r.iItemsToProcess, 1);
  EXPECT_EQ(r.iBytesToProcess, 11);
}

// ---- The preview inside a real run --------------------------------------------------

class TPreviewObserver : public THeadlessObserver {
public:
  bool canShowPreview() const override { return true; }
  TPreviewAnswer showPreview(TPreviewPlan& plan) override {
    ++iShown;
    bPreviewOnly = plan.previewOnly();
    for (int i = 0; i < plan.rowCount(); ++i) rows.push_back(trim(plan.row(i).sAction) + " " + plan.row(i).sSource);
    if (aChoose) aChoose(plan);
    return answer;
  }
  TMessageButton ask(const TQuestion& q) override {
    questions.push_back(q);
    return aAnswer;
  }
  std::vector<TQuestion> questions;
  TMessageButton aAnswer = mbYes;
  int iShown = 0;
  bool bPreviewOnly = false;
  std::vector<std::string> rows;
  std::function<void(TPreviewPlan&)> aChoose;
  TPreviewAnswer answer{true, false};
};

class TPreviewRunTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
    installCopyWorker();
    observer = std::make_shared<TPreviewObserver>();
    setUiObserver(observer);
    FsSrc = FaTemp.path() + "/src";
    FsDst = FaTemp.path() + "/dst";
    ensureDirectory(FsSrc, 0755);
    ensureDirectory(FsDst, 0755);
    for (const char* n : {"keep.txt", "skip.txt", "vanish.txt"}) FaTemp.write(std::string("src/") + n, n);
    FaTemp.write("dst/extra.txt", "only here");
    TIniFile ini(dataFilePath("profiles.dat"));
    ini.writeString("P", "sourcedir", FsSrc);
    ini.writeString("P", "destinationdir", FsDst);
    ini.writeString("P", "askmebeforerunning", "0");
    ini.writeString("P", "copymode", "1");  // exact copy: copies and a deletion
    ASSERT_TRUE(ini.save());
  }
  void TearDown() override {
    TRunProfileFunctions::setExecutor(nullptr);
    setUiObserver(nullptr);
    appState().bCancelPending = false;
    TDataDirTest::TearDown();
  }
  int rowOf(const TPreviewPlan& plan, const std::string& sRel) {
    for (int i = 0; i < plan.rowCount(); ++i)
      if (plan.row(i).sSource == sRel) return i;
    ADD_FAILURE() << sRel;
    return 0;
  }
  std::string storedShowPreview() {
    TIniFile ini(dataFilePath("profiles.dat"));
    return ini.readString("P", "showpreview", "(none)");
  }
  std::shared_ptr<TPreviewObserver> observer;
  std::string FsSrc, FsDst;
};

TEST_F(TPreviewRunTest, OnlyTickedActionsOfItemsStillThereAreCarriedOut) {
  observer->aChoose = [this](TPreviewPlan& plan) {
    plan.setTicked(rowOf(plan, "skip.txt"), false);
    plan.setTicked(rowOf(plan, "extra.txt"), false);  // the deletion is unticked too
    ::unlink((FsSrc + "/vanish.txt").c_str());       // gone while the window is open
  };
  observer->answer = {true, true};
  const TRunOutcome out = TRunProfileFunctions::runProfile(0, "P");
  EXPECT_EQ(observer->iShown, 1);
  EXPECT_EQ(observer->rows, (std::vector<std::string>{"X extra.txt", "=> keep.txt", "=> skip.txt", "=> vanish.txt"}));
  EXPECT_EQ(out.iErrors, 0);
  EXPECT_TRUE(fileExists(FsDst + "/keep.txt"));
  EXPECT_FALSE(pathExists(FsDst + "/skip.txt"));
  EXPECT_FALSE(pathExists(FsDst + "/vanish.txt"));
  EXPECT_TRUE(fileExists(FsDst + "/extra.txt"));
  EXPECT_TRUE(fileExists(FsSrc + "/skip.txt"));
  EXPECT_EQ(storedShowPreview(), "0");
}

TEST_F(TPreviewRunTest, CancelRunsNothingAndKeepsTheSwitch) {
  observer->answer = {false, true};  // the box ticked, then "Abbrechen"
  const TRunOutcome out = TRunProfileFunctions::runProfile(0, "P");
  EXPECT_EQ(out.aResult, rrDeclined);
  EXPECT_FALSE(pathExists(FsDst + "/keep.txt"));
  EXPECT_TRUE(fileExists(FsDst + "/extra.txt"));
  EXPECT_EQ(storedShowPreview(), "(none)");
}

TEST_F(TPreviewRunTest, PreviewOnlyShowsThePlanAndCarriesOutNothing) {
  TRunOptions o;
  o.bPreviewOnly = true;
  TRunProfileFunctions::runProfile(0, "P", o);
  EXPECT_EQ(observer->iShown, 1);
  EXPECT_TRUE(observer->bPreviewOnly);
  EXPECT_EQ(observer->rows.size(), 4u);
  EXPECT_FALSE(pathExists(FsDst + "/keep.txt"));
  EXPECT_TRUE(fileExists(FsDst + "/extra.txt"));
}

TEST_F(TPreviewRunTest, NoPreviewWhenTheProfileOrTheRequestSaysSo) {
  TRunOptions o;
  o.bNoPreview = true;
  TRunProfileFunctions::runProfile(0, "P", o);
  EXPECT_EQ(observer->iShown, 0);
  EXPECT_TRUE(fileExists(FsDst + "/keep.txt"));
  {
    TIniFile ini(dataFilePath("profiles.dat"));
    ini.writeString("P", "showpreview", "0");
    ASSERT_TRUE(ini.save());
  }
  FaTemp.write("src/new.txt", "n");
  TRunProfileFunctions::runProfile(0, "P");
  EXPECT_EQ(observer->iShown, 0);
  EXPECT_TRUE(fileExists(FsDst + "/new.txt"));
}

// Listing more than 10,000 entries asks before the preview: Yes shows it, No
// runs without it, Cancel runs nothing. 10,000 exactly asks nothing.
TEST_F(TPreviewRunTest, MoreThanTenThousandEntriesAskBeforeThePreview) {
  ensureDirectory(FsSrc + "/many", 0755);
  auto addFiles = [&](int iFrom, int iTo) {
    for (int i = iFrom; i < iTo; ++i) {
      const std::string path = FsSrc + "/many/f" + std::to_string(i);
      ASSERT_EQ(::close(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644)), 0) << path;
    }
  };
  // Source: three files, the folder and its files; destination: one file.
  addFiles(0, 9995);
  TRunOptions previewOnly;
  previewOnly.bPreviewOnly = true;
  TRunProfileFunctions::runProfile(0, "P", previewOnly);
  EXPECT_TRUE(observer->questions.empty());
  EXPECT_EQ(observer->iShown, 1);

  addFiles(9995, 9996);
  struct TCase {
    TMessageButton aAnswer;
    int iShown;
    bool bCopied;
  };
  for (const TCase& c : {TCase{mbCancel, 0, false}, TCase{mbNo, 0, true}, TCase{mbYes, 1, true}}) {
    SCOPED_TRACE(int(c.aAnswer));
    observer->questions.clear();
    observer->iShown = 0;
    observer->aAnswer = c.aAnswer;
    FaTemp.write("src/new.txt", "a file the run has to copy");
    ::unlink((FsDst + "/new.txt").c_str());
    TRunProfileFunctions::runProfile(0, "P");
    appState().bCancelPending = false;
    ASSERT_EQ(observer->questions.size(), 1u);
    const TQuestion& q = observer->questions.front();
    EXPECT_EQ(q.sDontShowAgainKey, "toomanyfilesdlg");
    EXPECT_NE(q.sText.find("mehr als 10.000 Dateien"), std::string::npos) << q.sText;
    EXPECT_EQ(q.aButtons, (std::vector<TMessageButton>{mbYes, mbNo, mbCancel}));
    EXPECT_EQ(observer->iShown, c.iShown);
    EXPECT_EQ(fileExists(FsDst + "/new.txt"), c.bCopied);
    EXPECT_EQ(fileExists(FsDst + "/many/f9995"), c.bCopied);
  }
}

}  // namespace
