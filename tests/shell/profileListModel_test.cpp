// The engine side of the profile list: rows, group tabs, search, sorting,
// selection, missed next runs, deleting and moving profiles.
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profile_groups.h"
#include "schedule/_functions_next_run.h"
#include "shell/_functions_main_form.h"
#include "support/uTestSupport.h"
#include "text/_functions_format.h"
#include "text/language.h"

using namespace vorsa;

namespace {
// Stored times in the tests are offsets from this value, such as kNow - 2 * 86400 for two days
// ago, so no result depends on the day the tests run.
constexpr int64_t kNow = 1'797'000'000;  // a local-clock second in December 2026

// Each test starts from the same four profiles and two groups on disk, already loaded into
// FaModel. Unsorted, the rows come in name order without regard to case: Alpha 0, beta 1, Delta 2,
// Gamma 3, and the tests index rows by these numbers. writeKeys changes only the file, so a test
// calls FaModel.reload() before it looks at the rows; stored reads back what the model itself
// wrote.
class TProfileListModelTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    test::TDataDirTest::SetUp();
    // The expected cell texts below, such as "Nie" and "Manuell", are the German ones.
    setLanguage(DE);
    setScheduleClock([] { return kNow; });
    TIniFile profiles(FsDataDir + "/profiles.dat");
    for (const char* n : {"Alpha", "beta", "Gamma", "Delta"}) profiles.writeString(n, "sourcedir", "/src");
    profiles.writeString("Alpha", "group", "Work");
    // Lower case on purpose: the group is stored as "Work" in the settings, and Gamma must still
    // appear under that tab.
    profiles.writeString("Gamma", "group", "work");
    profiles.writeString("Delta", "group", "Home");
    profiles.writeString("beta", "intervalmode", "5");
    profiles.writeString("Gamma", "destinationdir", "/media/disk/backups/2026/december");
    ASSERT_TRUE(profiles.save());
    TIniFile settings(FsDataDir + "/settings.dat");
    // The order here fixes the tab numbers: 1 is Work, 2 is Home, while 0 shows all profiles.
    settings.writeString("settings", "profilegroups", "Work|Home");
    ASSERT_TRUE(settings.save());
    // Must come after both saves, since the model takes profiles and groups from these files.
    FaModel.reload();
  }
  void TearDown() override {
    // The clock is global to the process; left in place, the fixed time would leak into later
    // tests.
    setScheduleClock(nullptr);
    {
      // The running name is shared state guarded by aTextLock. It is cleared here because some
      // tests set it and the next fixture would otherwise start with a running profile.
      std::lock_guard<std::mutex> g(appState().aTextLock);
      appState().sRunningProfile.clear();
    }
    test::TDataDirTest::TearDown();
  }
  // Keeps the row order, so comparing the result checks the sorting as well as which rows are
  // there.
  static std::vector<std::string> names(const std::vector<TProfileRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.sName);
    return out;
  }
  // Opens the file afresh and adds or replaces only the given keys, so the section's other keys
  // from SetUp stay.
  static void writeKeys(const std::string& section, const std::vector<std::pair<std::string, std::string>>& keys) {
    TIniFile ini(dataFilePath("profiles.dat"));
    for (const auto& [k, v] : keys) ini.writeString(section, k, v);
    ASSERT_TRUE(ini.save());
  }
  static int64_t stored(const std::string& section, const std::string& key) {
    // The default of -1 lets a missing key stand out from a stored time.
    return TIniFile(dataFilePath("profiles.dat")).readInt64(section, key, -1);
  }
  // Constructed before SetUp writes the files; the reload there brings the profiles in.
  TProfileListModel FaModel;
};
}  // namespace

TEST_F(TProfileListModelTest, GroupTabsFilterWithoutRegardToCase) {
  EXPECT_EQ(FaModel.groups(), (std::vector<std::string>{"Work", "Home"}));
  EXPECT_EQ(names(FaModel.visibleRows()), (std::vector<std::string>{"Alpha", "beta", "Delta", "Gamma"}));
  // Tab n stands for groups()[n - 1], because tab 0 is taken by "all profiles".
  FaModel.setGroupTab(1);
  EXPECT_EQ(names(FaModel.visibleRows()), (std::vector<std::string>{"Alpha", "Gamma"}));
  FaModel.setGroupTab(2);
  EXPECT_EQ(names(FaModel.visibleRows()), (std::vector<std::string>{"Delta"}));
  FaModel.setGroupTab(7);  // no such tab: all profiles
  EXPECT_EQ(FaModel.visibleRows().size(), 4u);
}

TEST_F(TProfileListModelTest, CellsOfNeverRunManualAndOnChange) {
  const auto rows = FaModel.allRows();
  EXPECT_EQ(TProfileListModel::cellText(rows[0], pcLastRun, 0), "Nie");
  EXPECT_EQ(TProfileListModel::cellText(rows[0], pcNextRun, 0), "Manuell");
  EXPECT_EQ(TProfileListModel::cellText(rows[1], pcNextRun, 0), "Wenn Dateien sich ändern");
  // Five parts are cut to the first and the last two.
  EXPECT_EQ(TProfileListModel::cellText(rows[3], pcDestination, 0), "/media/.../2026/december");
  EXPECT_EQ(shortenDisplayPath("/a/b/c"), "/a/b/c");
  // The number of parts decides, not the text length: three parts stay whole, a fourth is enough
  // to shorten, even though the result is longer than the path.
  EXPECT_EQ(shortenDisplayPath("/a/b/c/d"), "/a/.../c/d");
}

TEST_F(TProfileListModelTest, SelectionFollowsTheShownTabAndRunsInRowOrder) {
  FaModel.selectAll();
  FaModel.setGroupTab(1);
  // Rows of other groups are no longer selected: a run never takes an unseen profile.
  EXPECT_EQ(FaModel.selectedNames(), (std::vector<std::string>{"Alpha", "Gamma"}));
  // These are positions among the shown rows, not all rows: Gamma is 1 under this tab but 3 in the
  // full list.
  EXPECT_EQ(FaModel.selectionText(), "0|1");
  // Names are matched without regard to case, so this deselects Gamma.
  FaModel.select("GAMMA", false);
  std::vector<std::string> queued;
  auto request = [&](const std::string& n) {
    queued.push_back(n);
    return true;
  };
  EXPECT_EQ(FaModel.runSelected(request), (std::vector<std::string>{"Alpha"}));
  queued.clear();
  // Running the group ignores the selection: Gamma is included although it was deselected above.
  EXPECT_EQ(FaModel.runShownGroup(request), (std::vector<std::string>{"Alpha", "Gamma"}));

  FaModel.setGroupTab(0);
  // Position 3 is Gamma and 1 is beta; 99 is past the end and "x" is no number, so both are
  // skipped. The names come back in row order, not in the order of the text.
  FaModel.restoreSelection("3|1|99|x");
  EXPECT_EQ(FaModel.selectedNames(), (std::vector<std::string>{"beta", "Gamma"}));
  // A reload keeps the names that still exist.
  FaModel.reload();
  EXPECT_EQ(FaModel.selectedNames(), (std::vector<std::string>{"beta", "Gamma"}));
}

TEST_F(TProfileListModelTest, AMissedNextRunIsMovedOnShownAndStoredOnlyForTheShownTab) {
  // Alpha (tab Work) and Delta (tab Home) missed their runs two days ago.
  writeKeys("Alpha", {{"intervalmode", "1"}, {"interval", "15"}, {"nextrun", std::to_string(kNow - 2 * 86400)}});
  writeKeys("Delta", {{"intervalmode", "2"}, {"interval", "1"}, {"nextrun", std::to_string(kNow - 2 * 86400)}});
  // beta's next run is ahead: it stays as stored.
  writeKeys("beta", {{"intervalmode", "4"}, {"interval", "1"}, {"nextrun", std::to_string(kNow + 600)}});
  // The tab is chosen before the reload because the reload moves on only the profiles shown under
  // it.
  FaModel.setGroupTab(1);
  FaModel.setWaitAfterStart(60);
  FaModel.reload();
  // Not caught up: one step after now, stored minus the start-up wait so
  // that the shown time (stored + wait) is the time it runs.
  const int64_t alphaNext = kNow + 15 * 60 + 1 - 60;
  // With a 15 minute interval and a wait of 60 seconds, 900 + 1 - 60 gives kNow + 841 in the file,
  // while the cell shows kNow + 901.
  EXPECT_EQ(stored("Alpha", "nextrun"), alphaNext);
  EXPECT_EQ(FaModel.visibleRows().front().aNextRun, alphaNext);
  EXPECT_EQ(FaModel.cellText(FaModel.visibleRows().front(), pcNextRun), formatDateTime(alphaNext + 60));
  EXPECT_EQ(stored("Delta", "nextrun"), kNow - 2 * 86400);  // not shown under this tab
  EXPECT_EQ(stored("beta", "nextrun"), kNow + 600);

  // The store lock is held while the list writes: a writer of another
  // thread waits and its change survives the list's save.
  std::atomic<bool> written{false};
  // Declared outside the block so that it can be joined after the store is gone. Joining inside
  // would hang: the thread waits for the lock that this block holds.
  std::thread other;
  {
    TProfileStore store = openStore();
    other = std::thread([&] {
      TProfileStore inner = openStore();
      inner.ini().writeString("Gamma", "lastrun", "123");
      ASSERT_TRUE(inner.save());
      written = true;
    });
    // Gives the thread time to reach its own openStore, where it has to wait until the outer store
    // is destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(written.load());
  }
  other.join();
  FaModel.setGroupTab(0);
  FaModel.reload();
  // The reload above saved Delta's new time into the same file, and the other thread's value must
  // still be there.
  EXPECT_EQ(stored("Gamma", "lastrun"), 123);
  EXPECT_GT(stored("Delta", "nextrun"), kNow);  // shown now: moved on as well
}

TEST_F(TProfileListModelTest, RowsCarryRunningAndErrorStateAndTheIconFollowsThem) {
  writeKeys("Gamma", {{"errorflag", "1"}});
  {
    std::lock_guard<std::mutex> g(appState().aTextLock);
    // Upper case on purpose: the running name must find the row "Alpha" all the same.
    appState().sRunningProfile = "ALPHA";
  }
  FaModel.reload();
  const auto rows = FaModel.allRows();
  EXPECT_TRUE(rows[0].bRunning);
  EXPECT_EQ(rowIcon(rows[0]), riRunning);
  EXPECT_EQ(rowIcon(rows[3]), riError);
  EXPECT_EQ(rowIcon(rows[1]), riNormal);
  TProfileRow r;
  r.bPaused = true;
  EXPECT_EQ(rowIcon(r), riPaused);
  r.bErrorFlag = true;
  EXPECT_EQ(rowIcon(r), riError);  // the error mark wins over the pause
  FaModel.setRunning("Alpha", false);
  // setRunning changes the loaded rows directly, without a reload, and also ignores case.
  FaModel.setRunning("gamma", true);
  EXPECT_FALSE(FaModel.allRows()[0].bRunning);
  EXPECT_TRUE(FaModel.allRows()[3].bRunning);
}

TEST_F(TProfileListModelTest, SortsDatesAsDatesAndWordsAfterThemAndASecondClickReverses) {
  writeKeys("Alpha", {{"lastrun", std::to_string(kNow - 100)}});
  // As texts ("dd.mm.yyyy") February would come after December.
  writeKeys("Delta", {{"lastrun", std::to_string(kNow - 86400 * 300)}});
  writeKeys("Gamma", {{"lastrun", std::to_string(kNow - 5000)}});
  FaModel.reload();
  FaModel.sortByColumn(pcLastRun);
  // Oldest first: 300 days, 5000 seconds, 100 seconds ago. beta has no last run, shows a word
  // instead of a date and so comes last.
  EXPECT_EQ(names(FaModel.visibleRows()), (std::vector<std::string>{"Delta", "Gamma", "Alpha", "beta"}));
  FaModel.sortByColumn(pcLastRun);
  // The whole order is turned round, so the row without a date now leads.
  EXPECT_EQ(names(FaModel.visibleRows()), (std::vector<std::string>{"beta", "Alpha", "Gamma", "Delta"}));
  // Text columns ignore case.
  FaModel.sortByColumn(pcName);
  // Changing to another column starts ascending again, although the last column was reversed.
  EXPECT_EQ(names(FaModel.visibleRows()), (std::vector<std::string>{"Alpha", "beta", "Delta", "Gamma"}));
  // The stored selection names rows in the order shown.
  FaModel.sortByColumn(pcName);
  FaModel.setSelection({"Alpha"});
  // The second click on the name column reversed it to Gamma, Delta, beta, Alpha, which puts Alpha
  // at position 3.
  EXPECT_EQ(FaModel.selectionText(), "3");
}

// sName becomes part of the test's name, so it must be unique and hold only letters and digits.
struct TSearchCase {
  const char* sName;
  const char* sWord;
  bool bOnlyDestination;
  bool bCaseSensitive;
  std::vector<std::string> aExpected;
};

class TProfileSearchTest : public TProfileListModelTest, public ::testing::WithParamInterface<TSearchCase> {};

TEST_P(TProfileSearchTest, ShowsTheRowsWhoseCheckedFieldsHoldTheWord) {
  // The three paths differ where the cases need it: Alpha has "USB" in capitals, beta has "usb"
  // only in its source, Delta has it in its destination.
  writeKeys("Alpha", {{"destinationdir", "/media/USB/Alpha"}});
  writeKeys("beta", {{"sourcedir", "/media/usb/beta"}, {"destinationdir", "/srv/beta"}});
  writeKeys("Delta", {{"destinationdir", "/media/usb/Delta"}});
  FaModel.reload();
  const TSearchCase& c = GetParam();
  TSearchOptions o;
  // Replaces all flags, leaving only index 5, the destination. The case flag at index 6 must
  // therefore be set afterwards, or this line would wipe it.
  if (c.bOnlyDestination) o.aFlags = {false, false, false, false, false, true, false};
  o.aFlags[6] = c.bCaseSensitive;
  o.sText = c.sWord;
  FaModel.setSearch(o);
  EXPECT_EQ(names(FaModel.visibleRows()), c.aExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Search, TProfileSearchTest,
    ::testing::Values(TSearchCase{"EmptyWordShowsAll", "", false, false, {"Alpha", "beta", "Delta", "Gamma"}},
                      TSearchCase{"DestinationOnlyIgnoringCase", "/media/usb/", true, false, {"Alpha", "Delta"}},
                      TSearchCase{"DestinationOnlyWithCase", "/media/usb/", true, true, {"Delta"}},
                      TSearchCase{"AllFieldsFindTheSourceToo", "/media/usb/", false, false, {"Alpha", "beta", "Delta"}},
                      TSearchCase{"ModeName", "einfache kopie", false, false, {"Alpha", "beta", "Delta", "Gamma"}},
                      TSearchCase{"NoMatch", "nowhere", false, false, {}}),
    [](const ::testing::TestParamInfo<TSearchCase>& info) { return std::string(info.param.sName); });

TEST_F(TProfileListModelTest, ListsAtMostSeventyProfilesInSortedOrder) {
  TIniFile ini(dataFilePath("profiles.dat"));
  for (int i = 0; i < 75; ++i) {
    char name[16];
    // Two digits with a leading zero make the text order equal to the number order, which the last
    // name expected below relies on.
    std::snprintf(name, sizeof name, "P%02d", i);
    ini.writeString(name, "sourcedir", "/src");
  }
  ASSERT_TRUE(ini.save());
  FaModel.reload();
  ASSERT_EQ(FaModel.allRows().size(), 70u);
  EXPECT_EQ(FaModel.allRows().front().sName, "Alpha");
  // The four fixture profiles sort before the P names, leaving 66 of the 70 places: P00 to P65.
  EXPECT_EQ(FaModel.allRows().back().sName, "P65");
}

struct TDeleteCase {
  const char* sName;
  std::vector<TMessageButton> aAnswers;  // in the order the questions come
  std::vector<std::string> aLeft;
};

class TProfileDeleteTest : public TProfileListModelTest, public ::testing::WithParamInterface<TDeleteCase> {};

TEST_P(TProfileDeleteTest, AsksForEachSelectedProfileAndKeepsTheRunningOne) {
  {
    std::lock_guard<std::mutex> g(appState().aTextLock);
    appState().sRunningProfile = "beta";
  }
  FaModel.reload();
  // Selects the running beta too; it must be passed over without a question.
  FaModel.selectAll();
  std::vector<TMessageButton> answers = GetParam().aAnswers;
  std::vector<std::string> asked;
  const TDeleteResult r = FaModel.deleteSelected([&](const TQuestion& q) {
    asked.push_back(q.sText);
    EXPECT_EQ(q.aButtons.size(), 4u);  // several profiles: also "all" answers
    EXPECT_EQ(q.aDefault, mbNo);
    // Keeps the callback from reading an empty list if more questions come than the case has
    // answers.
    if (answers.empty()) return mbNo;
    const TMessageButton a = answers.front();
    answers.erase(answers.begin());
    return a;
  });
  EXPECT_TRUE(answers.empty()) << "fewer questions than expected";
  for (const std::string& q : asked) EXPECT_EQ(q.find("beta"), std::string::npos) << "asked for the running profile";
  EXPECT_EQ(names(FaModel.allRows()), GetParam().aLeft);
  EXPECT_TRUE(TIniFile(dataFilePath("profiles.dat")).sectionExists("beta"));
}

// Questions come for Alpha, Delta, Gamma in that order. Yes, No, Yes thus leaves Delta beside
// beta. An "all" answer settles the remaining profiles without asking, whereas Cancel refuses just
// the one asked about, so three of them are needed.
INSTANTIATE_TEST_SUITE_P(
    Delete, TProfileDeleteTest,
    ::testing::Values(TDeleteCase{"YesNoYes", {mbYes, mbNo, mbYes}, {"beta", "Delta"}},
                      TDeleteCase{"YesToAll", {mbYesToAll}, {"beta"}},
                      TDeleteCase{"NoThenYesToAll", {mbNo, mbYesToAll}, {"Alpha", "beta"}},
                      TDeleteCase{"NoToAllKeepsTheRest", {mbYes, mbNoToAll}, {"beta", "Delta", "Gamma"}},
                      TDeleteCase{"CancelKeeps", {mbCancel, mbCancel, mbCancel}, {"Alpha", "beta", "Delta", "Gamma"}}),
    [](const ::testing::TestParamInfo<TDeleteCase>& info) { return std::string(info.param.sName); });

TEST_F(TProfileListModelTest, OneProfileIsAskedWithYesAndNoOnly) {
  FaModel.setSelection({"Delta"});
  int questions = 0;
  FaModel.deleteSelected([&](const TQuestion& q) {
    ++questions;
    EXPECT_EQ(q.aButtons, (std::vector<TMessageButton>{mbYes, mbNo}));
    // The two bytes are the UTF-8 form of ». The space after them also ends the hex escape, which
    // would otherwise take in the "De" of the name.
    EXPECT_NE(q.sText.find("\xC2\xBB Delta"), std::string::npos);
    return mbYes;
  });
  EXPECT_EQ(questions, 1);
  EXPECT_FALSE(TIniFile(dataFilePath("profiles.dat")).sectionExists("Delta"));
  EXPECT_NE(readWholeFile(dataFilePath("system.log")).value_or("").find("Profile \"Delta\" deleted"), std::string::npos);
}

TEST_F(TProfileListModelTest, DraggingOntoTabsMovesGroupsAndDeletingAGroupFreesItsProfiles) {
  FaModel.setGroupTab(2);  // Home: Delta
  EXPECT_TRUE(FaModel.moveToGroup({"Alpha", "beta"}, 2));
  // The second argument is a tab number, and the shown rows follow the move without a reload.
  EXPECT_EQ(names(FaModel.visibleRows()), (std::vector<std::string>{"Alpha", "beta", "Delta"}));
  // Onto the first tab: the group is cleared.
  EXPECT_TRUE(FaModel.moveToGroup({"Alpha", "beta"}, 0));
  EXPECT_EQ(names(FaModel.visibleRows()), (std::vector<std::string>{"Delta"}));
  // With "x" as the default, an empty result proves that the key is still there with an empty
  // value.
  EXPECT_EQ(TIniFile(dataFilePath("profiles.dat")).readString("Alpha", "group", "x"), "");

  ASSERT_TRUE(deleteGroup("Home"));
  FaModel.reload();
  EXPECT_EQ(FaModel.groups(), (std::vector<std::string>{"Work"}));
  // Tab 2 went away with the group, so the reload falls back to the tab of all profiles.
  EXPECT_EQ(FaModel.groupTab(), 0);
  EXPECT_EQ(TIniFile(dataFilePath("profiles.dat")).readString("Delta", "group", "x"), "");
}

TEST_F(TProfileListModelTest, OnlyAnExistingFolderIsOpened) {
  const std::string dir = FaTemp.path() + "/folder";
  ensureDirectory(dir);
  FaTemp.write("file.sh", "#!/bin/sh\necho run\n");
  ::chmod(FaTemp.file("file.sh").c_str(), 0755);
  // Links are judged by their target: one to a file is refused, one to a folder is accepted.
  ASSERT_EQ(::symlink(FaTemp.file("file.sh").c_str(), FaTemp.file("link-to-file").c_str()), 0);
  ASSERT_EQ(::symlink(dir.c_str(), FaTemp.file("link-to-folder").c_str()), 0);
  setenv("VORSA_TEST_FOLDER", dir.c_str(), 1);
  // The trailing slash is dropped from the result.
  EXPECT_EQ(existingFolderToOpen(dir + "/"), dir);
  EXPECT_EQ(existingFolderToOpen("$VORSA_TEST_FOLDER"), dir);
  // The link's own path comes back, not the folder it points to.
  EXPECT_EQ(existingFolderToOpen(FaTemp.file("link-to-folder")), FaTemp.file("link-to-folder"));
  EXPECT_EQ(existingFolderToOpen(FaTemp.file("file.sh")), "");
  EXPECT_EQ(existingFolderToOpen(FaTemp.file("link-to-file")), "");
  EXPECT_EQ(existingFolderToOpen(FaTemp.file("missing")), "");
  EXPECT_EQ(existingFolderToOpen("relative/folder"), "");
  EXPECT_EQ(existingFolderToOpen(""), "");
  // The variable belongs to the whole process and would otherwise stay set for later tests.
  unsetenv("VORSA_TEST_FOLDER");
}

TEST_F(TProfileListModelTest, DetailRowsNameTheProfileAndLeaveTheSizeRowForTheMeasurement) {
  const TProfileSettings s = readProfileSettings("Gamma");
  const auto rows = profileDetailRows(s, 0);
  // An assertion that ends the test, since the lines below would index past the end of a shorter
  // list.
  ASSERT_GT(rows.size(), size_t(kDetailSizeRow));
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Profilname", "Gamma"}));
  EXPECT_EQ(rows[kDetailSizeRow].first, "Größe");
  EXPECT_EQ(rows[kDetailSizeRow].second, "");
}
