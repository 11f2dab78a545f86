// The advanced settings' rules: program lists, the comma the list file cannot
// hold, the placeholder that is no argument, cancel, and the drive trigger.
#include <gtest/gtest.h>

#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profile_files.h"
#include "profiles/uAdvancedSettingsEdit.h"
#include "profiles/uProfileEditState.h"
#include "support/uTestSupport.h"
#include "text/language.h"

namespace vorsa {
namespace {

using test::TDataDirTest;

// Runs in German because the tests compare translated texts such as "maximiert". The language is
// global state, and one test switches it to English, so it is set again on the way out.
class TAdvancedEditTest : public TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
  }
  void TearDown() override {
    setLanguage(DE);
    TDataDirTest::TearDown();
  }
  // Saves an edit of "P" through the editor after the change made by edit().
  template <class F>
  TEditSaveResult editAndSave(F edit) {
    // begin() has to come first, since it loads the stored profile and its program lists into
    // st.aSettings.
    TProfileEditState st;
    TEditRequest r;
    r.aEntry = eeEdit;
    r.sProfileName = "P";
    st.begin(r, 1750000000);
    // The editor works directly on the settings inside st, so st must outlive it, and whatever
    // edit() changes is what save() later writes.
    TAdvancedSettingsEdit adv(st.aSettings);
    adv.open();
    edit(adv);
    st.changed();
    st.goToPage(epFinish);
    return st.save();
  }
  // ASSERT_TRUE leaves only this helper, not the test that called it. The destination lies beside
  // the source folder, not inside it.
  void addProfile() {
    TIniFile ini(dataFilePath("profiles.dat"));
    ini.writeString("P", "sourcedir", FaTemp.path());
    ini.writeString("P", "destinationdir", FaTemp.path() + "-dst");
    ASSERT_TRUE(ini.save());
  }
};

TEST_F(TAdvancedEditTest, ProgramRowsAndValues) {
  TProfileSettings p;
  TAdvancedSettingsEdit adv(p);
  TProgramListEdit& after = adv.after();
  EXPECT_EQ(adv.before().rows(), (std::vector<TProgramRow>{prParameters, prDelay, prWait, prShowMode}));
  // Only programs that run after the profile have the force row, which is why the two lists differ
  // in their rows and in the number of stored fields.
  EXPECT_EQ(after.rows(), (std::vector<TProgramRow>{prParameters, prDelay, prForce, prWait, prShowMode}));
  const int i = after.add(" /usr/bin/notify ");
  EXPECT_EQ(after.at(i).sFilePath, "/usr/bin/notify");
  EXPECT_EQ(after.valueText(i, prParameters), "") << "a new entry has no parameters: the view shows the placeholder";
  EXPECT_EQ(after.valueText(i, prDelay), "0");
  EXPECT_EQ(after.valueText(i, prForce), "False");
  EXPECT_EQ(after.valueText(i, prShowMode), "normal");
  // An empty return means that there is no message, not that the value was stored: "250x" is
  // dropped silently and the delay stays 0.
  EXPECT_EQ(after.setValue(i, prDelay, "250x"), "");
  EXPECT_EQ(after.at(i).iDelay, 0) << "not a number";
  after.setValue(i, prDelay, "250");
  after.setValue(i, prForce, " true ");
  after.setValue(i, prWait, "True");
  after.setValue(i, prShowMode, "maximiert");
  // The fields are path, empty parameters, delay 250, the force and wait flags, and 2 for the
  // maximised window.
  EXPECT_EQ(formatProgramList(p.aProgramsAfter, raAfterProfile), "/usr/bin/notify,,250,1,1,2\n");
  // The show mode is stored as a number, so what was typed as "maximiert" is shown in whichever
  // language is now set.
  setLanguage(EN);
  EXPECT_EQ(after.valueText(i, prShowMode), "maximized");
  EXPECT_EQ(TProgramListEdit::rowHint(prShowMode), "Possible values: normal, minimized, maximized");
}

// The list file separates fields with commas, so a comma inside a value would shift all fields
// after it.
TEST_F(TAdvancedEditTest, CommaIsRefusedWithAClearMessageAndKeepsTheOldValue) {
  TProfileSettings p;
  TAdvancedSettingsEdit adv(p);
  const int i = adv.before().add("/usr/bin/tar");
  adv.before().setValue(i, prParameters, "-c -f x.tar");
  // A non-empty return is the refusal. It quotes the rejected text, and the earlier parameters
  // stay in place.
  const std::string problem = adv.before().setValue(i, prParameters, "--exclude=a,b");
  EXPECT_NE(problem.find("kein Komma"), std::string::npos) << problem;
  EXPECT_NE(problem.find("--exclude=a,b"), std::string::npos);
  EXPECT_EQ(adv.before().at(i).sParam, "-c -f x.tar");
  EXPECT_FALSE(adv.before().setPath(i, "/opt/a,b/run").empty());
  EXPECT_EQ(adv.before().at(i).sFilePath, "/usr/bin/tar");
}

TEST_F(TAdvancedEditTest, MovingAndPastingPrograms) {
  TProfileSettings p;
  TAdvancedSettingsEdit adv(p);
  TProgramListEdit& before = adv.before();
  for (const char* s : {"/a", "/b", "/c"}) before.add(s);
  EXPECT_FALSE(before.canMoveUp(0));
  EXPECT_FALSE(before.canMoveDown(2));
  // Each move returns the new index of the moved program, so a view can keep it selected. The
  // order goes from a, b, c to b, a, c and then, with moveUp(2), to b, c, a.
  EXPECT_EQ(before.moveDown(0), 1);
  EXPECT_EQ(before.moveUp(2), 1);
  std::vector<std::string> order;
  for (int i = 0; i < before.count(); ++i) order.push_back(before.at(i).sFilePath);
  EXPECT_EQ(order, (std::vector<std::string>{"/b", "/c", "/a"}));
  // Dragged onto a row two places away, a program still moves one place.
  EXPECT_EQ(before.dropOnto(0, 2), 1);
  EXPECT_EQ(before.dropOnto(1, 1), 1);
  // From c, b, a the last program moves up one place only, which gives c, a, b; a full move to row
  // 0 would give a, c, b.
  EXPECT_EQ(before.dropOnto(2, 0), 1);
  EXPECT_EQ(before.dropOnto(0, -1), 0) << "dropped on no program: no move";
  order.clear();
  for (int i = 0; i < before.count(); ++i) order.push_back(before.at(i).sFilePath);
  EXPECT_EQ(order, (std::vector<std::string>{"/c", "/a", "/b"}));
  before.setValue(0, prWait, "True");
  before.setValue(0, prShowMode, "minimiert");
  // Field by field across the lists: the wait flag stays the wait flag.
  const int j = adv.after().paste(before.at(0));
  EXPECT_TRUE(adv.after().at(j).bWaitForCompletion);
  EXPECT_FALSE(adv.after().at(j).bForceExecution);
  EXPECT_EQ(adv.after().at(j).iShowCommand, scMinimised);
  // The pasted entry takes the type of the list it lands in, not that of the list it came from.
  EXPECT_EQ(adv.after().at(j).aRunAppOnType, raAfterProfile);
  before.remove(1);
  EXPECT_EQ(before.count(), 2);
}

// "Abbrechen" puts back what the dialog found, a deleted program included.
TEST_F(TAdvancedEditTest, CancelRestoresTheListsAndSwitches) {
  TProfileSettings p;
  TRunAppBeforeAfter keep;
  keep.sFilePath = "/bin/keep";
  keep.aRunAppOnType = raBeforeProfile;
  p.aProgramsBefore.push_back(keep);
  TAdvancedSettingsEdit adv(p);
  // open() records the state that cancel() returns to, so it has to run before the first change.
  adv.open();
  adv.before().remove(0);
  adv.setCopyProtectedFiles(false);
  adv.resetDrive();
  adv.cancel();
  // Must stop the test when it fails, because the next line reads element 0.
  ASSERT_EQ(p.aProgramsBefore.size(), 1u);
  EXPECT_EQ(p.aProgramsBefore[0].sFilePath, "/bin/keep");
  EXPECT_TRUE(p.bCopyProtectedFiles);
}

TEST_F(TAdvancedEditTest, SwitchRulesAndResets) {
  TProfileSettings p;
  TAdvancedSettingsEdit adv(p);
  p.bTryToOverwriteProtectedFiles = true;
  // The box is already on, and setting it to the same value still clears the dependent switch.
  adv.setCopyProtectedFiles(true);
  EXPECT_FALSE(p.bTryToOverwriteProtectedFiles) << "either change of the box above clears it";
  adv.setIgnoreOlderThan(true, 1700000000);
  EXPECT_EQ(p.aIgnoreFilesOlderThanDate, 1700000000);
  // The second argument is only a proposal for a profile without a date, so the later day is
  // ignored.
  adv.setIgnoreOlderThan(true, 1800000000);
  EXPECT_EQ(p.aIgnoreFilesOlderThanDate, 1700000000) << "a chosen day stays";
  p.bCopyHiddenFiles = false;
  adv.before().add("/x");
  adv.setDriveChoice(TAdvancedSettingsEdit::dcDestination, "STICK");
  // The reset reaches beyond the switches: both the program list and the volume name filled in by
  // the drive choice are emptied.
  adv.resetAll();
  EXPECT_TRUE(p.bCopyHiddenFiles);
  EXPECT_FALSE(p.bIgnoreFilesOlderThan);
  EXPECT_TRUE(p.aProgramsBefore.empty());
  EXPECT_EQ(adv.driveChoice(), TAdvancedSettingsEdit::dcNone);
  EXPECT_TRUE(p.sDestDiskName.empty());
}

TEST_F(TAdvancedEditTest, DriveChoiceFillsAnEmptyVolumeName) {
  TProfileSettings p;
  p.sSourceDir = "/home/u/docs";
  p.sDestinationDir = "/media/u/STICK/backup";
  TAdvancedSettingsEdit adv(p);
  // The drive is the mount folder, so the "backup" folder below it is left out.
  EXPECT_EQ(adv.destinationDrive(), "/media/u/STICK");
  EXPECT_FALSE(adv.diskNameBoxEnabled());
  // The second argument is the drive's volume name and is taken over only while the profile has
  // none.
  adv.setDriveChoice(TAdvancedSettingsEdit::dcDestination, "STICK");
  EXPECT_TRUE(p.bRunProfileWithDest);
  EXPECT_FALSE(p.bRunProfileWithSource);
  EXPECT_EQ(p.sDestDiskName, "STICK");
  EXPECT_TRUE(adv.diskNameBoxEnabled());
  // The name field stays locked although its box can already be used; the two are enabled
  // separately.
  EXPECT_FALSE(adv.diskNameFieldEnabled());
  p.sDestDiskName = "Mine";
  // Source and destination exclude each other, so choosing one has to clear the other.
  adv.setDriveChoice(TAdvancedSettingsEdit::dcSource, "OTHER");
  EXPECT_EQ(p.sDestDiskName, "Mine") << "a typed name stays";
  EXPECT_TRUE(p.bRunProfileWithSource);
  EXPECT_FALSE(p.bRunProfileWithDest);
  EXPECT_NE(adv.driveExample(TAdvancedSettingsEdit::dcDestination).find("<b>/media/u/STICK</b>"), std::string::npos);
}

// Through the editor's save: an emptied program list leaves no list file, and
// a stored placeholder is read as no parameter at all.
TEST_F(TAdvancedEditTest, EmptiedListLeavesNoFileAndThePlaceholderIsNoArgument) {
  addProfile();
  // The lists hold the placeholder in German here and in English below. Both wordings must be
  // recognised whatever language is set, or the text would reach the program as an argument.
  ASSERT_TRUE(writeFileAtomic(sideFilePath("P", sfProgramsBefore), "/bin/a,Parameter (optional),0,0,0\n"));
  ASSERT_TRUE(writeFileAtomic(sideFilePath("P", sfProgramsAfter), "/bin/b,Parameters (optional),0,0,0,0\n"));
  const std::vector<TRunAppBeforeAfter> read = readProgramList("P", raBeforeProfile);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].sParam, "");
  // Only the list before the profile is edited, yet the save writes both lists.
  ASSERT_TRUE(editAndSave([](TAdvancedSettingsEdit& adv) { adv.before().remove(0); }).bSaved);
  EXPECT_FALSE(fileExists(sideFilePath("P", sfProgramsBefore)));
  // The untouched list is rewritten from what was read, so the placeholder disappears from the
  // file as well.
  EXPECT_EQ(readWholeFile(sideFilePath("P", sfProgramsAfter)).value_or(""), "/bin/b,,0,0,0,0\n");
}

}  // namespace
}  // namespace vorsa
