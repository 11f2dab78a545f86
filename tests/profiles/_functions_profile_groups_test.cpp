// Profile groups: the list in "settings.dat" and the "group" key of the profiles.
#include <gtest/gtest.h>

#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profile_groups.h"
#include "support/uTestSupport.h"

namespace vorsa {
namespace {

// Checks that the stored group list and the group named inside each profile stay in step through
// add, rename, delete and read. Each test works on files in the fixture's data directory, calls
// the group functions and then reads both sides back. Profiles link to a group by its name alone,
// so a changed name has to reach the list and the profiles.
class TProfileGroupsTest : public test::TDataDirTest {
protected:
  // A failed ASSERT_TRUE only returns from this helper; the calling test runs on.
  void addProfileInGroup(const std::string& sName, const std::string& sGroup) {
    TProfileSettings p;
    p.sName = sName;
    p.sGroup = sGroup;
    ASSERT_TRUE(saveProfile({p, ""}).ok());
  }
  std::string groupOf(const std::string& sName) { return readProfileSettings(sName).sGroup; }
  // Reads the raw joined string, bypassing readProfileGroups, so the "|" separator and the order
  // are checked too.
  std::string storedGroups() {
    return TIniFile(dataFilePath("settings.dat")).readString("settings", "profilegroups");
  }
};

TEST_F(TProfileGroupsTest, AddRenameDelete) {
  EXPECT_TRUE(readProfileGroups().empty());
  // The outer blanks and the slash are dropped, while "/:*" below leaves no usable name and is
  // refused.
  TGroupEditResult r = addGroup(" Ar/beit ");
  ASSERT_TRUE(r.bOk);
  EXPECT_EQ(r.sName, "Arbeit");
  ASSERT_TRUE(addGroup("Privat").bOk);
  EXPECT_FALSE(addGroup("Arbeit").bOk) << "no second tab of the same name";
  EXPECT_FALSE(addGroup("/:*").bOk);
  EXPECT_EQ(storedGroups(), "Arbeit|Privat");

  addProfileInGroup("P1", "Arbeit");
  addProfileInGroup("P2", "arbeit");  // groups match exactly, not without case
  addProfileInGroup("P3", "Privat");

  r = renameGroup("Arbeit", "B\xC3\xBCro");
  ASSERT_TRUE(r.bOk) << r.sReason;
  EXPECT_EQ(readProfileGroups(), (std::vector<std::string>{"B\xC3\xBCro", "Privat"}));
  EXPECT_EQ(groupOf("P1"), "B\xC3\xBCro");
  EXPECT_EQ(groupOf("P2"), "arbeit");
  EXPECT_FALSE(renameGroup("B\xC3\xBCro", "Privat").bOk);
  EXPECT_FALSE(renameGroup("Nope", "Neu").bOk);

  ASSERT_TRUE(deleteGroup("Privat"));
  EXPECT_EQ(readProfileGroups(), std::vector<std::string>{"B\xC3\xBCro"});
  EXPECT_EQ(groupOf("P3"), "");
  EXPECT_EQ(listProfiles().size(), 3u) << "profiles are never deleted with their group";
}

TEST_F(TProfileGroupsTest, ReadSkipsEmptiesStopsAt20AndCutsLongNames) {
  std::string list = "||A";
  for (int i = 0; i < 25; ++i) list += "|G" + std::to_string(i);
  const std::string longName = "Eine viel zu lange Gruppe";
  // The two empty entries vanish, so the cut name is 0, A is 1, G0 is 2 and G17 is 19; G18 to G24
  // fall off.
  list = longName + "|" + list;
  TIniFile settings(dataFilePath("settings.dat"));
  settings.writeString("settings", "profilegroups", list);
  // Holds the same long text under another key, which would expose a replacement across the whole
  // file.
  settings.writeString("settings", "other", "Eine viel zu lange Gruppe bleibt");
  ASSERT_TRUE(settings.save());
  addProfileInGroup("P", longName);

  const std::vector<std::string> groups = readProfileGroups();
  ASSERT_EQ(groups.size(), 20u);
  EXPECT_EQ(groups[0], "Eine viel zu lange G");
  EXPECT_EQ(groups[1], "A");
  EXPECT_EQ(groups[19], "G17");
  // Both files follow the cut name, so the profile stays in its group.
  EXPECT_EQ(groupOf("P"), "Eine viel zu lange G");
  // Opened only after the read, because the settings object above still holds the uncut list.
  const TIniFile after(dataFilePath("settings.dat"));
  EXPECT_EQ(after.readString("settings", "profilegroups").rfind("Eine viel zu lange G|", 0), 0u);
  EXPECT_EQ(after.readString("settings", "other"), "Eine viel zu lange Gruppe bleibt") << "other keys untouched";
  EXPECT_FALSE(addGroup("Neu").bOk) << "a full list takes no more groups";
}

}  // namespace
}  // namespace vorsa
