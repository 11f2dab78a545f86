// The profile editor's rules without a window: pages, names, path fields and
// the save through the store, with the faults the old editor had.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "common/uScrambler.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profile_files.h"
#include "profiles/_functions_profiles.h"
#include "profiles/uProfileEditState.h"
#include "support/uTestSupport.h"
#include "text/language.h"

namespace vorsa {
namespace {

using test::TDataDirTest;

// The editor gets this moment as its clock instead of reading the real one, so values worked out
// from the current time, such as the proposed moment a day later, can be compared exactly.
constexpr int64_t kNow = 1750000000;  // a Sunday afternoon, local clock
// Midnight at the start of 1 January 2040 counted in UTC: 25567 days of 86400 seconds. The tests
// add hours to it directly, so it has to be the start of a day in the clock the editor uses.
constexpr int64_t kFarFuture = 2208988800;

// Gives each test its own store in a temporary data folder, plus helpers that open the editor's
// state the way its callers do. The tests then set the public fields directly and call changed()
// themselves, because no window is there to report an edit.
class TProfileEditTest : public TDataDirTest {
protected:
  // The expected balloons and messages are German literals, so the language is set before each
  // test. That also lets a test switch to English without switching back.
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
  }
  // Removes the write fault even when a test leaves early. A fault left in place would make the
  // store saves of later tests fail for no visible reason.
  void TearDown() override {
    setAtomicWriteFaultForTest({});
    TDataDirTest::TearDown();
  }
  // A missing store reads as "", the same as an empty one. A test that must tell the two apart has
  // to ask fileExists() as well.
  static std::string storeText() { return readWholeFile(dataFilePath("profiles.dat")).value_or(""); }
  // ASSERT_TRUE returns only from this helper: on a failed write the test is marked as failed, but
  // its body still runs on.
  static void writeStore(const std::string& s) { ASSERT_TRUE(writeFileAtomic(dataFilePath("profiles.dat"), s)); }
  // Writes just the two folder keys and leaves all the others to their defaults. The source is a
  // folder that exists, and repeated calls add sections to the same store.
  void addPlain(const std::string& sName) {
    TIniFile ini(dataFilePath("profiles.dat"));
    ini.writeString(sName, "sourcedir", FaTemp.path());
    ini.writeString(sName, "destinationdir", FaTemp.path() + "/dst");
    ASSERT_TRUE(ini.save());
  }
  TProfileEditState begin(TEditEntry aEntry, const std::string& sName = {}) {
    TProfileEditState st;
    TEditRequest r;
    r.aEntry = aEntry;
    r.sProfileName = sName;
    st.begin(r, kNow);
    return st;
  }
  // A new profile filled as a user would on the way to the last page.
  TProfileEditState filledNew(const std::string& sName) {
    TProfileEditState st = begin(eeNew);
    st.aSettings.sSourceDir = FaTemp.path();
    st.aSettings.sDestinationDir = FaTemp.path() + "/dst";
    st.sNameText = sName;
    // The fields were set behind the editor's back, so the edit has to be reported before the
    // pages are walked.
    st.changed();
    while (!st.isLastPage()) st.next();
    return st;
  }
};

// ---- Pages ------------------------------------------------------------------------

struct TNavCase {
  // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* sName;
  bool bAdvanced;
  std::vector<int> aForward;  // pages visited by "Weiter" from page 0
};

class TEditNavigationTest : public TProfileEditTest, public ::testing::WithParamInterface<TNavCase> {};

// Walks from the first page to the last and back again; both ways must visit the same pages. In
// Express mode "Weiter" on page 2 leads to 4 and on page 5 to 7, so pages 3 and 6 are stepped over
// in both directions.
TEST_P(TEditNavigationTest, WeiterAndZurueckSkipHiddenPages) {
  const TNavCase& c = GetParam();
  TProfileEditState st = begin(eeNew);
  st.setAdvanced(c.bAdvanced);
  // The starting page goes into the list too, so the comparison also proves that a new profile
  // opens on page 0.
  std::vector<int> forward{st.page()};
  while (!st.isLastPage()) {
    st.next();
    forward.push_back(st.page());
  }
  EXPECT_EQ(forward, c.aForward);
  std::vector<int> backward{st.page()};
  while (st.backEnabled()) {
    st.back();
    backward.push_back(st.page());
  }
  // The way back was collected from the last page down, so it is turned round to compare with the
  // same expected list.
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, c.aForward);
  EXPECT_TRUE(st.bSettingsChanged) << "every press counts as a change";
  // The page list refuses the hidden pages and keeps the current one.
  st.goToPage(epInterval);
  // goToPage() returns whether the jump was made. The state was put on epInterval just before, so
  // a refused jump has a known page to stay on.
  EXPECT_EQ(st.goToPage(epData), c.bAdvanced);
  EXPECT_EQ(st.goToPage(epOptions), c.bAdvanced);
  // In advanced mode both jumps succeed and the state has moved on, so the page is compared only
  // where they were refused.
  if (!c.bAdvanced) {
    EXPECT_EQ(st.page(), epInterval);
  }
}

INSTANTIATE_TEST_SUITE_P(ProfileEdit, TEditNavigationTest,
                         ::testing::Values(TNavCase{"Express", false, {0, 1, 2, 4, 5, 7}},
                                           TNavCase{"Advanced", true, {0, 1, 2, 3, 4, 5, 6, 7}}),
                         [](const auto& info) { return std::string(info.param.sName); });

// Going back to Express has to drop the choice of folders. The data page cannot be reached there,
// so a filter left over from advanced mode would go on limiting the backup without the user being
// able to see it.
TEST_F(TProfileEditTest, ExpressSelectsAllDataAgain) {
  TProfileEditState st = begin(eeNew);
  st.setAdvanced(true);
  st.aSettings.bDataTypeAll = false;
  st.aSettings.sIncludeList = "./a/*";
  st.setAdvanced(false);
  EXPECT_TRUE(st.aSettings.bDataTypeAll);
  EXPECT_TRUE(st.settingsToSave().sIncludeList.empty());
}

// ---- Field rules ------------------------------------------------------------------

struct TTextCase {
  // The same typed text goes through both rules, which shows where they differ.
  const char* sIn;
  const char* sInterval;
  const char* sVersions;
};

// Both rules are static functions of the text alone, so this suite needs neither a data folder nor
// a language.
class TEditFieldRuleTest : public ::testing::TestWithParam<TTextCase> {};

// The interval rule keeps the digits and drops the rest: "12x" gives "12", "-3" gives "3", and "0"
// is raised to "1". An empty text stays empty here and becomes 1 only on saving. The versions rule
// wants a pure number: "12x" and "-3" give "0", and values above 255 are cut to "255".
TEST_P(TEditFieldRuleTest, IntervalAndVersionsFields) {
  const TTextCase& c = GetParam();
  EXPECT_EQ(TProfileEditState::fixIntervalText(c.sIn), c.sInterval);
  EXPECT_EQ(TProfileEditState::fixVersionsText(c.sIn), c.sVersions);
}

// Inputs such as "" and "-3" are not valid test names, so spelledName() turns them into ones that
// are.
INSTANTIATE_TEST_SUITE_P(ProfileEdit, TEditFieldRuleTest,
                         ::testing::Values(TTextCase{"", "", "0"}, TTextCase{"0", "1", "0"}, TTextCase{"7", "7", "7"},
                                           TTextCase{"300", "300", "255"}, TTextCase{"256", "256", "255"},
                                           TTextCase{"abc", "", "0"}, TTextCase{"-3", "3", "0"},
                                           TTextCase{"12x", "12", "0"}),
                         [](const auto& info) { return test::spelledName(info.param.sIn); });

// The backup folder needs both conditions: "3" versions are not enough in Express mode, and
// advanced mode is not enough once "letters" has been corrected to "0".
TEST_F(TProfileEditTest, VersionsEnableTheBackupFolderOnlyInAdvancedMode) {
  TProfileEditState st = begin(eeNew);
  st.sVersionsText = "3";
  EXPECT_FALSE(st.backupDirEnabled());
  st.setAdvanced(true);
  EXPECT_TRUE(st.backupDirEnabled());
  st.sVersionsText = TProfileEditState::fixVersionsText("letters");
  EXPECT_FALSE(st.backupDirEnabled());
}

// Each setter clears the other option. The test switches back and forth, because a rule built into
// only one of the setters would pass a single switch.
TEST_F(TProfileEditTest, SourceOptionsExcludeEachOther) {
  TProfileEditState st = begin(eeNew);
  st.setTransferStructure(true);
  st.setAppendSourcePath(true);
  EXPECT_FALSE(st.aSettings.bTransferSrcStructur);
  EXPECT_TRUE(st.aSettings.bAppendSourcePath);
  st.setTransferStructure(true);
  EXPECT_FALSE(st.aSettings.bAppendSourcePath);
}

struct TPathCase {
  const char* sIn;
  const char* sOut;  // "" also for "relative to the program"
};

class TEditPathFieldTest : public ::testing::TestWithParam<TPathCase> {};

// Outer blanks, doubled slashes, "." parts and the closing slash go, except that "/" itself stays.
// Dots that belong to a name are kept, as in "name.", ".config" and "..b". Texts starting with "~"
// or "$HOME" are not expanded, nor are they treated as relative paths.
TEST_P(TEditPathFieldTest, KeepsLinuxNamesAsTheyAre) {
  EXPECT_EQ(TProfileEditState::normalizePathField(GetParam().sIn), GetParam().sOut);
}

INSTANTIATE_TEST_SUITE_P(ProfileEdit, TEditPathFieldTest,
                         ::testing::Values(TPathCase{"", ""}, TPathCase{"   ", ""}, TPathCase{" /data/ ", "/data"},
                                           TPathCase{"/data//x/./y/", "/data/x/y"}, TPathCase{"/a/name.", "/a/name."},
                                           TPathCase{"/a/.config", "/a/.config"}, TPathCase{"/a/..b", "/a/..b"},
                                           TPathCase{"/", "/"}, TPathCase{"~/Daten", "~/Daten"},
                                           TPathCase{"$HOME/x", "$HOME/x"}),
                         [](const auto& info) { return test::spelledName(info.param.sIn); });

// A relative text is resolved against the folder of the executable, not the current directory, so
// "Backup/" means the same folder wherever the program was started.
TEST_F(TProfileEditTest, RelativePathLiesBelowTheProgram) {
  const std::string program = parentPath(executablePath());
  EXPECT_EQ(TProfileEditState::normalizePathField("Backup/"), normalizeFolderPath(program + "/Backup"));
}

// Covers the three ways two texts can relate: the same path but for a closing slash, paths
// differing only in letter case, and different paths that lead to one folder on disk.
TEST_F(TProfileEditTest, IdenticalFoldersAreMarkedByteExact) {
  TProfileEditState st = begin(eeNew);
  // Both folders have to exist side by side, which needs a file system that tells letter case
  // apart.
  ASSERT_TRUE(ensureDirectory(FaTemp.file("Data")));
  ASSERT_TRUE(ensureDirectory(FaTemp.file("data")));
  st.aSettings.sSourceDir = FaTemp.file("Data") + "/";
  st.aSettings.sDestinationDir = FaTemp.file("Data");
  EXPECT_TRUE(st.pathsMarkedIdentical());
  st.aSettings.sDestinationDir = FaTemp.file("data");
  EXPECT_FALSE(st.pathsMarkedIdentical()) << "names differing in case are two folders here";
  // The texts "link" and "Data" differ, so only a look at the disk can show that they are the same
  // folder.
  ASSERT_EQ(::symlink(FaTemp.file("Data").c_str(), FaTemp.file("link").c_str()), 0);
  st.aSettings.sDestinationDir = FaTemp.file("link");
  EXPECT_TRUE(st.pathsMarkedIdentical()) << "the same folder on disk";
}

// ---- Names ------------------------------------------------------------------------

struct TNameCase {
  const char* sName;
  TEditEntry aEntry;
  const char* sLoaded;  // edit and duplicate: the profile opened
  const char* sTyped;
  // A marked name does not have to stop the save: in most of the cases below the save simply goes
  // on under the proposed name.
  bool bMarked;
  const char* sBalloon;   // "" when none
  const char* sProposal;
  // True only for a rename onto another profile; the other clashes are settled by the proposal.
  bool bBlocks;
};

class TEditNameTest : public TProfileEditTest, public ::testing::WithParamInterface<TNameCase> {};

// Checks one typed name against a store holding Daily, Beta and Backup. The comparison with stored
// names ignores letter case, while the proposal keeps the case the user typed.
TEST_P(TEditNameTest, BalloonAndProposal) {
  const TNameCase& c = GetParam();
  // These must be stored before begin(), which opens one of them in the edit and duplicate cases.
  for (const char* n : {"Daily", "Beta", "Backup"}) addPlain(n);
  TProfileEditState st = begin(c.aEntry, c.sLoaded);
  // Replaces whatever name begin() proposed, so the duplicate cases test the check itself and not
  // the proposal.
  st.sNameText = c.sTyped;
  const TNameCheck check = st.nameCheck();
  EXPECT_EQ(check.bMarked, c.bMarked);
  EXPECT_EQ(check.sBalloon, c.sBalloon);
  EXPECT_EQ(check.sProposal, c.sProposal);
  EXPECT_EQ(check.bBlocksSave, c.bBlocks);
}

// The test cases keep c_str() pointers into these strings, so they have to live at namespace
// scope. The combined texts further down read the parts while the program starts, and that runs in
// the order of declaration: the parts must stay above them.
const std::string kInUse = "- Der von Ihnen eingegebene Profilname wird bereits verwendet.\r\n";
const std::string kInvalid = "- Der von Ihnen eingegebene Profilname enthält mindestens ein ungültiges Sondereichen.\r\n";
// The bytes C2 BB are the UTF-8 form of the quotation mark that stands before the proposed name.
const std::string kWillBe = "\r\nFolgender Profilname wird nach dem Speichern übernommen: \xC2\xBB ";
const std::string kDailyInUse = kInUse + kWillBe + "Daily (1)";
const std::string kLowerInUse = kInUse + kWillBe + "daily (1)";
// With only forbidden characters the balloon starts with an empty line, which the "in use" texts
// here do not have. "a/b?" loses the slash and the question mark and leaves "ab".
const std::string kInvalidOnly = "\r\n" + kInvalid + kWillBe + "ab";
// This text announces no name to be adopted, because such a rename is not saved under a substitute
// name.
const std::string kRenameOnto = kInUse + "\r\nEin anderes Profil trägt bereits diesen Namen. Bitte wählen Sie einen anderen Namen.";
const std::string kSourceInUse = kInUse + kWillBe + "backup (1)";

// Editing "Daily" and typing "DAILY" is no clash, since the profile meets only itself. When
// duplicating, the source counts as taken, so "backup" beside "Backup" becomes "backup (1)".
INSTANTIATE_TEST_SUITE_P(
    ProfileEdit, TEditNameTest,
    ::testing::Values(TNameCase{"NewFree", eeNew, "", "Weekly", false, "", "", false},
                      TNameCase{"NewInUse", eeNew, "", "Daily", true, kDailyInUse.c_str(), "Daily (1)", false},
                      TNameCase{"NewInUseOtherCase", eeNew, "", "daily", true, kLowerInUse.c_str(), "daily (1)", false},
                      TNameCase{"NewInvalidChars", eeNew, "", "a/b?", true, kInvalidOnly.c_str(), "ab", false},
                      TNameCase{"EditKeepsNameInOtherCase", eeEdit, "Daily", "DAILY", false, "", "", false},
                      TNameCase{"EditRenamedOntoAnother", eeEdit, "Daily", "beta", true, kRenameOnto.c_str(), "",
                                true},
                      TNameCase{"EditRenamedFree", eeEdit, "Daily", "Every day", false, "", "", false},
                      TNameCase{"DuplicateProposal", eeDuplicate, "Backup", "Backup (Kopie 1)", false, "", "", false},
                      TNameCase{"DuplicateOntoSource", eeDuplicate, "Backup", "backup", true,
                                kSourceInUse.c_str(), "backup (1)", false}),
    [](const auto& info) { return std::string(info.param.sName); });

// A copy of a copy counts on from the original name: "Backup (Kopie 1)" leads to "Backup (Kopie
// 2)", not to a second suffix behind the first.
TEST_F(TProfileEditTest, DuplicateProposesTheNextFreeCopyName) {
  addPlain("Backup");
  addPlain("Backup (Kopie 1)");
  EXPECT_EQ(begin(eeDuplicate, "Backup").sNameText, "Backup (Kopie 2)");
  EXPECT_EQ(begin(eeDuplicate, "Backup (Kopie 1)").sNameText, "Backup (Kopie 2)");
  // The suffix follows the language. The German copy in the store does not take up a number of the
  // English series, so counting starts at 1 again.
  setLanguage(EN);
  EXPECT_EQ(begin(eeDuplicate, "Backup").sNameText, "Backup (copy 1)");
}

// ---- Saving -----------------------------------------------------------------------

// A new "daily" beside "Daily" is a profile of its own, never merged into it.
TEST_F(TProfileEditTest, NewNameInUseInOtherCaseSavesUnderAFreeName) {
  addPlain("Daily");
  // The saved store must still contain this text as one piece. It cannot be compared as a whole,
  // because the new section is added to it.
  const std::string before = storeText();
  TProfileEditState st = filledNew("daily");
  const TEditSaveResult r = st.save();
  ASSERT_TRUE(r.bSaved) << r.sMessage;
  EXPECT_EQ(r.sName, "daily (1)");
  EXPECT_NE(storeText().find(before), std::string::npos) << "the first profile is untouched";
  EXPECT_EQ(listProfiles(), (std::vector<std::string>{"Daily", "daily (1)"}));
}

// A rename onto another profile is refused: nothing is written.
TEST_F(TProfileEditTest, RenameOntoAnotherProfileIsRefused) {
  addPlain("Daily");
  addPlain("Beta");
  TProfileEditState st = begin(eeEdit, "Daily");
  st.sNameText = "BETA";
  st.changed();
  // The state is now as in the edits that do save, with a change reported and the last page open.
  // The name is what is left to switch the save off.
  st.goToPage(epFinish);
  const std::string before = storeText();
  EXPECT_FALSE(st.saveEnabled());
  const TEditSaveResult r = st.save();
  EXPECT_FALSE(r.bSaved);
  // A refused save leaves the editor open so that the name can be corrected. A save that fails
  // while writing closes it, as a later test shows.
  EXPECT_FALSE(r.bClose);
  EXPECT_FALSE(r.sMessage.empty());
  EXPECT_EQ(storeText(), before);
}

// An empty path field stays empty through page changes, and the save is refused.
TEST_F(TProfileEditTest, EmptyPathIsNeverTheProgramFolderAndIsRefused) {
  // An empty text must not go through the rule for relative paths, or the destination would turn
  // into the program's own folder, and this profile mirrors into its destination.
  TProfileEditState st = begin(eeNew);
  st.aSettings.aCopyMode = _Mirroring;
  st.aSettings.sSourceDir = FaTemp.path();
  st.sNameText = "Mirror";
  st.changed();
  // Passes through the path pages and on to the end, so that whatever a page change does to the
  // fields has happened before they are checked.
  for (int p : {epSource, epDestination, epInterval, epFinish}) ASSERT_TRUE(st.goToPage(p));
  EXPECT_EQ(st.aSettings.sDestinationDir, "");
  EXPECT_FALSE(st.saveEnabled());
  // save() is called although saveEnabled() is false: it has to refuse by itself and not rely on a
  // disabled button.
  const TEditSaveResult r = st.save();
  EXPECT_FALSE(r.bSaved);
  EXPECT_EQ(r.sMessage, "Bitte geben Sie ein Zielverzeichnis an.");
  // storeText() would give "" for an empty file as well, so this checks that no store was created
  // at all.
  EXPECT_FALSE(fileExists(dataFilePath("profiles.dat")));
  // A single blank counts as empty. The destination is filled now, so the message has to be about
  // the source.
  st.aSettings.sSourceDir = " ";
  st.aSettings.sDestinationDir = FaTemp.path() + "/dst";
  EXPECT_EQ(st.save().sMessage, "Bitte geben Sie ein Quellverzeichnis an.");
}

// With nothing changed, save() asks for the editor to close and reports bSaved as false, so that
// value alone does not mean an error.
TEST_F(TProfileEditTest, UnchangedEditWritesNothing) {
  addPlain("Daily");
  const std::string before = storeText();
  TProfileEditState st = begin(eeEdit, "Daily");
  // Unlike a press of "Weiter", a jump through the page list does not by itself lead to a write.
  st.goToPage(epFinish);
  const TEditSaveResult r = st.save();
  EXPECT_TRUE(r.bClose);
  EXPECT_FALSE(r.bSaved);
  EXPECT_EQ(storeText(), before);
}

// A hand-written profile with every key away from its defaults, in the
// order and form the store writes them, an unknown key and profiles around it.
std::string fullStoreText(const std::string& sSrc, const std::string& sScrambled) {
  // The neighbours [Before] and [Zulu] show whether an edit reaches beyond its own section, and
  // "futurekey" whether unknown keys survive. "copymode=6" may occur only once in this text,
  // because the test builds its expected result by replacing it.
  return "[Before]\nsourcedir=/x\ndestinationdir=/y\n\n"
         "[Arbeit]\n"
         "setup=0\nsourcedir=" + sSrc + "\ndestinationdir=" + sSrc + "-dst\nusefileagetocompare=0\n"
         "destinationdirobligation=1\ndestinationdirobligationname=DSTVOL\nincludesubfoldersinsrc=0\n"
         "transfersrcstructur=1\ndatatypeall=0\nappendsourcepath=0\nsourcedirobligation=1\n"
         "sourcedirobligationname=SRCVOL\nlastrun=1710000000\nnextrun=" + std::to_string(kFarFuture) + "\n"
         "dontrunbeforedate=" + std::to_string(kFarFuture) + "\noadtime=06:30:15\ncopymode=6\nintervalmode=2\n"
         "interval=3\nprofilepriority=3\nonstartend=-1|-1\nexcludedays=-1|0|0|0|0|0|-1\nbackups=12\n"
         "backupdir=/media/backup/versions\nshowpreview=0\naskmebeforerunning=0\nenablelog=0\n"
         "enablestatistics=1\ngroup=Arbeit\ncopyfileattributes=0\ncopysystemfiles=0\ncopyhiddenfiles=0\n"
         "copyprotectedfiles=0\ntrytooverwriteprotectedfiles=0\ncopyemptyfolders=0\n"
         "deleteemptyfoldersfromsource=1\ndeleteemptyfoldersfromdest=1\nignorefilesolderthan=1\n"
         "ignorefilesolderthandate=1600000000\nignorefilesnewerthan=1\nignorefilesnewerthandate=1700000000\n"
         "runprofilewithsource=0\nrunprofilewithdest=1\ndisknameobligation=1\ndestdiskname=STICK\n"
         "archivetype=7z\narchivecompressthreads=4\narchivecompresslevel=9\narchivedirectorysize=65536\n"
         "archivevolumesize=700000\narchivecompressmethod=cmLZMA2\narchiveencryptionmethod=emAES256\n"
         "archivesavecreatetime=0\narchivelastmodifytime=0\narchivelastaccesstime=0\narchivecompressheader=0\n"
         "archiveencryptfileheader=0\narchivepassword=" + sScrambled + "\narchivefilenametype=2\n"
         "archivefilenamemask=backup-%date%\nerrorflag=1\nsourcedirlastcalculated=1711111111\n"
         "sourcedirsize=123456789012\nfuturekey=kept as it is\n\n"
         "[Zulu]\nsourcedir=/z\n\n";
}

// Every key round-trips: an edit of one key leaves the file as it was but for that key.
TEST_F(TProfileEditTest, EditOfOneKeyLeavesEveryOtherByteAsItWas) {
  // Scrambled with the key in use, so that the editor can show the password in clear after
  // loading. The euro sign at the end takes three bytes in UTF-8 and shows whether longer
  // characters come through whole.
  const TScrambleResult pw = scrambleUtf8Bytes("geheim \xE2\x82\xAC", 0, 5, currentScramblerKey());
  ASSERT_TRUE(pw.bOk);
  const std::string text = fullStoreText(FaTemp.path(), pw.sText);
  writeStore(text);
  ASSERT_TRUE(ensureDirectory(FaTemp.file("a")));
  // The program lines differ in their numbers, and one has an empty field, so a value lost or
  // moved on the way would change the text.
  const std::string include = "./a/*\n*.tmp\n", before = "/usr/bin/mount-it,-a -b,500,1,1\n",
                    after = "/usr/bin/notify,done,0,1,0,2\n/usr/bin/second,,10,0,1,0\n";
  ASSERT_TRUE(writeFileAtomic(sideFilePath("Arbeit", sfIncludeList), include));
  ASSERT_TRUE(writeFileAtomic(sideFilePath("Arbeit", sfProgramsBefore), before));
  ASSERT_TRUE(writeFileAtomic(sideFilePath("Arbeit", sfProgramsAfter), after));

  TProfileEditState st = begin(eeEdit, "Arbeit");
  EXPECT_EQ(st.aSettings.sArchivePassword, "geheim \xE2\x82\xAC");
  // The stored interval of 3 shows up in the hours field because of intervalmode=2.
  EXPECT_EQ(st.sHoursText, "3");
  EXPECT_TRUE(st.bDontRunBefore);
  EXPECT_EQ(st.sGroupChoice, "Arbeit");
  st.aSettings.aCopyMode = _ExactCopy;
  st.changed();
  st.goToPage(epFinish);
  const TEditSaveResult r = st.save();
  ASSERT_TRUE(r.bSaved) << r.sMessage;
  // Compares the whole file, so reordered keys, a rewritten number or a password scrambled anew
  // would fail here, not just a lost value.
  EXPECT_EQ(storeText(), replaceAll(text, "copymode=6", "copymode=1"));
  EXPECT_EQ(readWholeFile(sideFilePath("Arbeit", sfIncludeList)).value_or(""), include);
  EXPECT_EQ(readWholeFile(sideFilePath("Arbeit", sfProgramsBefore)).value_or(""), before);
  EXPECT_EQ(readWholeFile(sideFilePath("Arbeit", sfProgramsAfter)).value_or(""), after);
}

// A profile written by hand in other forms than the store's own ("-1" for
// true, a folder with a trailing "/", a count out of range): an edit of one key
// leaves every other text as it was; a real change is written in the store's form.
TEST_F(TProfileEditTest, HandWrittenFormsSurviveAnEditOfAnotherKey) {
  // Each value here is readable but is not what the store would write. Reading and then writing
  // them all would change them, so the save must write only what the user altered.
  const std::string text = "[Hand]\nsourcedir=" + FaTemp.path() + "/\ndestinationdir=" + FaTemp.path() +
                           "-dst//\ncopymode=0\nshowpreview=-1\naskmebeforerunning=00\nbackups=300\n"
                           "archivecompressthreads=-1\narchivetype=7Z\nexcludedays=1|0|0|0|0|0|0\n"
                           "oadtime=6:30\ngroup=\n\n";
  writeStore(text);
  TProfileEditState st = begin(eeEdit, "Hand");
  EXPECT_TRUE(st.aSettings.bShowPreview);
  // 300 is read as the highest allowed count, 255, yet the file has to keep "300" as long as the
  // field is not edited.
  EXPECT_EQ(st.versions(), 255);
  st.aSettings.aCopyMode = _Synchronise;
  st.changed();
  st.goToPage(epFinish);
  ASSERT_TRUE(st.save().bSaved);
  const TIniFile ini(dataFilePath("profiles.dat"));
  // Compares the raw texts and not the values read from them; "-1" and "1" would otherwise pass as
  // the same answer.
  for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
           {"sourcedir", FaTemp.path() + "/"}, {"destinationdir", FaTemp.path() + "-dst//"}, {"copymode", "6"},
           {"showpreview", "-1"}, {"askmebeforerunning", "00"}, {"backups", "300"},
           {"archivecompressthreads", "-1"}, {"archivetype", "7Z"}, {"excludedays", "1|0|0|0|0|0|0"},
           {"oadtime", "6:30"}})
    EXPECT_EQ(ini.readString("Hand", k), v) << k;

  // The second edit changes two of these keys for real. They are now written as "0" and "3", while
  // "00" stays because its box was not touched.
  TProfileEditState again = begin(eeEdit, "Hand");
  again.aSettings.bShowPreview = false;
  again.sVersionsText = "3";
  again.changed();
  again.goToPage(epFinish);
  ASSERT_TRUE(again.save().bSaved);
  const TIniFile changed(dataFilePath("profiles.dat"));
  EXPECT_EQ(changed.readString("Hand", "showpreview"), "0");
  EXPECT_EQ(changed.readString("Hand", "backups"), "3");
  EXPECT_EQ(changed.readString("Hand", "askmebeforerunning"), "00");
}

// A run that ends while the editor is open writes lastrun and errorflag; the save keeps them.
TEST_F(TProfileEditTest, EditKeepsTheRunStateStoredAtTheSave) {
  addPlain("Daily");
  TProfileEditState st = begin(eeEdit, "Daily");
  {
    // Writes to the store after the editor has loaded the profile, so the editor still holds the
    // older run state. Saving that would wipe out the result of the run.
    TProfileStore store;
    store.ini().writeInteger("Daily", "lastrun", 1720000000);
    store.ini().writeBool("Daily", "errorflag", true);
    ASSERT_TRUE(store.save());
  }
  // The rename makes it harder: the run state has to be taken from the section under its old name
  // and arrive under the new one.
  st.sNameText = "Every day";
  st.changed();
  st.goToPage(epFinish);
  ASSERT_TRUE(st.save().bSaved);
  const TProfileSettings p = readProfileSettings("Every day");
  EXPECT_EQ(p.aLastRun, 1720000000);
  EXPECT_TRUE(p.bErrorFlag);
  EXPECT_EQ(listProfiles(), std::vector<std::string>{"Every day"});
}

// A failed save leaves the store and every side file as they were: the editor
// deletes nothing itself, the store's one save restores.
TEST_F(TProfileEditTest, FailedSaveKeepsStoreAndSideFiles) {
  // Prepares three changes that each touch side files: a replaced include list, a program list
  // emptied and a rename. When the store cannot be written, all of them have to be undone
  // together.
  addPlain("Daily");
  ASSERT_TRUE(writeFileAtomic(sideFilePath("Daily", sfIncludeList), "./old/*\n"));
  ASSERT_TRUE(writeFileAtomic(sideFilePath("Daily", sfProgramsBefore), "/bin/true,,0,0,0\n"));
  {
    TProfileStore store;
    // With all data selected the include list would be saved as empty, so the choice is switched
    // off to make the list count.
    store.ini().writeBool("Daily", "datatypeall", false);
    ASSERT_TRUE(store.save());
  }
  const std::string before = storeText();
  TProfileEditState st = begin(eeEdit, "Daily");
  st.aSettings.sIncludeList = "./new/*";
  st.aSettings.aProgramsBefore.clear();
  st.sNameText = "Renamed";
  st.changed();
  st.goToPage(epFinish);
  // The new store is written but never put in place.
  setAtomicWriteFaultForTest([](const std::string& t) { return !endsWith(t, "/profiles.dat"); });
  // The fault refuses only paths ending in "/profiles.dat". Writes of side files still go through,
  // so this failure comes at the store itself.
  const TEditSaveResult r = st.save();
  setAtomicWriteFaultForTest({});
  EXPECT_FALSE(r.bSaved);
  // The editor closes although nothing was saved, unlike after a refused name, and the message
  // tells the user that the profiles were restored.
  EXPECT_TRUE(r.bClose);
  EXPECT_NE(r.sMessage.find("Alle Profile wurden wiederhergestellt!"), std::string::npos) << r.sMessage;
  EXPECT_EQ(storeText(), before);
  EXPECT_EQ(readWholeFile(sideFilePath("Daily", sfIncludeList)).value_or(""), "./old/*\n");
  EXPECT_EQ(readWholeFile(sideFilePath("Daily", sfProgramsBefore)).value_or(""), "/bin/true,,0,0,0\n");
  // Nothing may be left under the new name either, or a later profile called "Renamed" would find
  // a foreign include list.
  EXPECT_FALSE(fileExists(sideFilePath("Renamed", sfIncludeList)));
}

// Goes through the interval modes on one state and looks at what settingsToSave() makes of the
// same fields each time.
TEST_F(TProfileEditTest, IntervalFieldsAndDontRunBefore) {
  TProfileEditState st = filledNew("Sched");
  st.aSettings.aIntervalMode = imMinutes;
  st.sMinutesText = "";
  EXPECT_EQ(st.settingsToSave().iInterval, 1) << "an empty field saves as 1";
  st.sMinutesText = "45";
  EXPECT_EQ(st.settingsToSave().iInterval, 45);
  EXPECT_FALSE(st.settingsToSave().aDontRunBeforeDate);
  st.bDontRunBefore = true;
  // Only the day of this moment counts. Its 01:00 is replaced by the start time 06:30, which gives
  // kFarFuture plus 21600 and 1800 seconds.
  st.aDontRunBeforeMoment = kFarFuture + 3600;  // 01:00 on that day
  st.aSettings.aIntervalMode = imDaily;
  st.aSettings.aOadTime = QTime(6, 30);
  const TProfileSettings daily = st.settingsToSave();
  // The minutes field still holds "45", but a daily profile does not take its interval from there.
  EXPECT_EQ(daily.iInterval, 1);
  EXPECT_EQ(daily.aDontRunBeforeDate, kFarFuture + 6 * 3600 + 1800) << "the start time goes into the chosen day";
  st.aSettings.aIntervalMode = imManual;
  EXPECT_FALSE(st.settingsToSave().aDontRunBeforeDate) << "a manual profile has no such moment";
}

// The section is found although the request says "sparse", and originalName() returns the stored
// spelling. The blanks around the folder are removed, a date of -1 means that none is set, and 900
// versions are cut to 255.
TEST_F(TProfileEditTest, LoadReadsMissingKeysAsTheEditorDoes) {
  writeStore("[Sparse]\nsourcedir= /s \nintervalmode=1\ndontrunbeforedate=-1\nbackups=900\n");
  TEditRequest r;
  r.aEntry = eeEdit;
  r.sProfileName = "sparse";
  // The begin() helper cannot pass a group tab, so the request is filled in by hand.
  r.sCurrentGroup = "Tab";
  TProfileEditState st;
  st.begin(r, kNow);
  EXPECT_EQ(st.originalName(), "Sparse");
  EXPECT_EQ(st.aSettings.sSourceDir, "/s");
  EXPECT_EQ(st.sMinutesText, "10") << "a missing interval is 10";
  EXPECT_FALSE(st.bDontRunBefore);
  EXPECT_EQ(st.aDontRunBeforeMoment, kNow + 86400);
  EXPECT_EQ(st.sVersionsText, "255");
  EXPECT_FALSE(st.aSettings.bEnableStatistics) << "a section without the key: statistics off, as for a new profile";
  EXPECT_EQ(st.sGroupChoice, "Tab") << "no group key: the current group tab";
  EXPECT_EQ(st.groupChoices(), (std::vector<std::string>{"", "Tab"})) << "a group the list lacks is kept";
}

// endShowing() hands the boxes on to the next new profile, even though that is a separate
// TProfileEditState. Two of them are changed here, each away from its starting value.
TEST_F(TProfileEditTest, NewProfileKeepsTheLastFourBoxes) {
  TProfileEditState first = begin(eeNew);
  EXPECT_TRUE(first.aSettings.bShowPreview);
  first.aSettings.bShowPreview = false;
  first.aSettings.bEnableStatistics = true;
  first.endShowing();
  const TProfileEditState second = begin(eeNew);
  EXPECT_FALSE(second.aSettings.bShowPreview);
  EXPECT_TRUE(second.aSettings.bEnableStatistics);
  // Puts both boxes back to their starting values; otherwise the next new profile in this process
  // would begin with the ones left by this test.
  TProfileEditState restore = begin(eeNew);
  restore.aSettings.bShowPreview = true;
  restore.aSettings.bEnableStatistics = false;
  restore.endShowing();
}

// The drive's label becomes the profile name and moves on to "STICK (1)" because "STICK" is taken.
// The two run flags decide which side gets the drive's folder.
TEST_F(TProfileEditTest, NewProfileForADriveIsBoundToIt) {
  addPlain("STICK");
  TEditRequest r;
  r.aEntry = eeNewForDrive;
  r.sProfileName = "STICK";
  r.sDriveFolder = "/media/u/STICK";
  r.sDriveLabel = "STICK";
  r.bRunWithDest = true;
  TProfileEditState st;
  st.begin(r, kNow);
  EXPECT_EQ(st.sNameText, "STICK (1)");
  EXPECT_EQ(st.aSettings.sDestinationDir, "/media/u/STICK") << "bound by its destination: the drive is the destination";
  EXPECT_TRUE(st.aSettings.sSourceDir.empty());
  EXPECT_TRUE(st.aSettings.bRunProfileWithDest);
  EXPECT_FALSE(st.aSettings.bRunProfileWithSource);
  r.bRunWithDest = false;
  r.bRunWithSource = true;
  // Uses the same state again: begin() has to set up the source side now, whatever the first
  // request left behind.
  st.begin(r, kNow);
  EXPECT_EQ(st.aSettings.sSourceDir, "/media/u/STICK");
}

// All three conditions must hold: a priority above normal, a single core and a low clock. With one
// core and high priority, 1200 warns and 2400 does not, so the limit lies between them.
TEST(SingleCoreWarning, OnlyAboveNormalOnASlowSingleCore) {
  EXPECT_TRUE(singleCoreWarningNeeded(ppHigh, 1, 1200));
  EXPECT_TRUE(singleCoreWarningNeeded(ppVeryHigh, 1, 0)) << "an unknown clock counts as slow";
  EXPECT_FALSE(singleCoreWarningNeeded(ppNormal, 1, 800));
  EXPECT_FALSE(singleCoreWarningNeeded(ppHigh, 2, 800));
  EXPECT_FALSE(singleCoreWarningNeeded(ppHigh, 1, 2400));
}

}  // namespace
}  // namespace vorsa
