// The engine side of the profile list: rows, group tabs, selection, runs.
#include <gtest/gtest.h>

#include "common/uIniFile.h"
#include "shell/_functions_main_form.h"
#include "support/uTestSupport.h"
#include "text/language.h"

using namespace vorsa;

namespace {
class TProfileListModelTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    test::TDataDirTest::SetUp();
    setLanguage(DE);
    TIniFile profiles(FsDataDir + "/profiles.dat");
    for (const char* n : {"Alpha", "beta", "Gamma", "Delta"}) profiles.writeString(n, "sourcedir", "/src");
    profiles.writeString("Alpha", "group", "Work");
    profiles.writeString("Gamma", "group", "work");
    profiles.writeString("Delta", "group", "Home");
    profiles.writeString("beta", "intervalmode", "5");
    profiles.writeString("Gamma", "destinationdir", "/media/disk/backups/2026/december");
    ASSERT_TRUE(profiles.save());
    TIniFile settings(FsDataDir + "/settings.dat");
    settings.writeString("settings", "profilegroups", "Work|Home");
    ASSERT_TRUE(settings.save());
    FaModel.reload();
  }
  std::vector<std::string> names(const std::vector<TProfileRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.sName);
    return out;
  }
  TProfileListModel FaModel;
};
}  // namespace

TEST_F(TProfileListModelTest, GroupTabsFilterWithoutRegardToCase) {
  EXPECT_EQ(FaModel.groups(), (std::vector<std::string>{"Work", "Home"}));
  EXPECT_EQ(names(FaModel.visibleRows()), (std::vector<std::string>{"Alpha", "beta", "Delta", "Gamma"}));
  FaModel.setGroupTab(1);
  EXPECT_EQ(names(FaModel.visibleRows()), (std::vector<std::string>{"Alpha", "Gamma"}));
  FaModel.setGroupTab(2);
  EXPECT_EQ(names(FaModel.visibleRows()), (std::vector<std::string>{"Delta"}));
  FaModel.setGroupTab(7);  // no such tab: all profiles
  EXPECT_EQ(FaModel.visibleRows().size(), 4u);
}

TEST_F(TProfileListModelTest, CellsOfNeverRunManualAndOnChange) {
  const auto rows = FaModel.allRows();
  EXPECT_EQ(TProfileListModel::cellText(rows[0], pcLastRun), "Nie");
  EXPECT_EQ(TProfileListModel::cellText(rows[0], pcNextRun), "Manuell");
  EXPECT_EQ(TProfileListModel::cellText(rows[1], pcNextRun), "Wenn Dateien sich ändern");
  EXPECT_EQ(TProfileListModel::cellText(rows[3], pcDestination), "/media/.../2026/december");
  EXPECT_EQ(shortenDisplayPath("/a/b/c"), "/a/b/c");
  EXPECT_EQ(shortenDisplayPath("/a/b/c/d"), "/a/.../c/d");
}

TEST_F(TProfileListModelTest, SelectionFollowsTheShownTabAndRunsInRowOrder) {
  FaModel.selectAll();
  FaModel.setGroupTab(1);
  // Rows of other groups are no longer selected: a run never takes an unseen profile.
  EXPECT_EQ(FaModel.selectedNames(), (std::vector<std::string>{"Alpha", "Gamma"}));
  EXPECT_EQ(FaModel.selectionText(), "0|1");
  FaModel.select("GAMMA", false);
  std::vector<std::string> queued;
  auto request = [&](const std::string& n) {
    queued.push_back(n);
    return true;
  };
  EXPECT_EQ(FaModel.runSelected(request), (std::vector<std::string>{"Alpha"}));
  queued.clear();
  EXPECT_EQ(FaModel.runShownGroup(request), (std::vector<std::string>{"Alpha", "Gamma"}));

  FaModel.setGroupTab(0);
  FaModel.restoreSelection("3|1|99|x");
  EXPECT_EQ(FaModel.selectedNames(), (std::vector<std::string>{"beta", "Gamma"}));
  // A reload keeps the names that still exist.
  FaModel.reload();
  EXPECT_EQ(FaModel.selectedNames(), (std::vector<std::string>{"beta", "Gamma"}));
}
