// Export and import of profiles: the export file's exact bytes, the proposed
// names, the working copy's list, removals and renames, and both kinds of
// import, with profiles moved between two data folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/uProfileExchange.h"
#include "support/uTestSupport.h"
#include "text/language.h"

using namespace vorsa;

namespace {

// Runs each test on a store of its own in a temporary data folder. The import file is written to
// the temporary folder as well, and the tests compare raw store text wherever the exact bytes
// matter.
class TProfileExchangeTest : public test::TDataDirTest {
protected:
  // Balloon texts and proposed file names depend on the language, so each test starts in German.
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
  }
  void writeStore(const std::string& sText) { ASSERT_TRUE(writeFileAtomic(dataFilePath("profiles.dat"), sText)); }
  std::string store() const { return readWholeFile(dataFilePath("profiles.dat")).value_or(""); }
  // The file name is the same for each call, so a second call within a test replaces the first
  // import file.
  std::string importFile(const std::string& sText) {
    FaTemp.write("import.dat", sText);
    return FaTemp.file("import.dat");
  }
  // Puts a "*" behind the names already present in the store, so that one list comparison covers
  // both order and flag.
  static std::vector<std::string> names(const std::vector<TImportRow>& rows) {
    std::vector<std::string> r;
    for (const TImportRow& row : rows) r.push_back(row.sName + (row.bExists ? "*" : ""));
    return r;
  }
};

// The offered list is sorted and leaves out "Bad|Name" for its forbidden character. In the text,
// line ends become CR LF, the blank line between sections disappears and no line end follows the
// last key, so a change in any of these shows up here.
TEST_F(TProfileExchangeTest, ExportJoinsTheTickedSectionsWithCrLfAndNothingElse) {
  writeStore("[Weekly]\nsourcedir=/home/anna/Bilder\ncopymode=1\n\n[Daily]\nsourcedir=/home/anna/Dokumente\n"
             "archivepassword=scrambled\ncopymode=0\n[Bad|Name]\nsourcedir=/x\n");
  EXPECT_EQ(exportableProfiles(), (std::vector<std::string>{"Daily", "Weekly"}));
  EXPECT_EQ(profilesExportText({"Daily", "Weekly"}, false),
            "[Daily]\r\nsourcedir=/home/anna/Dokumente\r\ncopymode=0\r\n"
            "[Weekly]\r\nsourcedir=/home/anna/Bilder\r\ncopymode=1");
  // The scrambled password goes along only when asked for.
  EXPECT_NE(profilesExportText({"Daily"}, true).find("archivepassword=scrambled"), std::string::npos);
  // Bytes as the store holds them: no UTF-16, no byte-order mark.
  writeStore("[Fotos \xC3\xA4]\nsourcedir=/m\xC3\xBCll\n");
  EXPECT_EQ(profilesExportText({"Fotos \xC3\xA4"}, false), "[Fotos \xC3\xA4]\r\nsourcedir=/m\xC3\xBCll");
}

TEST_F(TProfileExchangeTest, ProposedNames) {
  // Built from local clock parts, so the expected names hold in whatever time zone the tests run.
  const int64_t t = localUnixFromParts(2026, 12, 12, 8, 30, 5);
  EXPECT_EQ(proposedExportName({"A", "B", "C"}, true, t), "A, B und C");
  EXPECT_EQ(proposedExportName({"Daily"}, true, t), "Daily");
  EXPECT_EQ(proposedExportName({}, false, t), "Vorsa Backup Profile 2026-12-12_08-30-05");
  setLanguage(EN);
  EXPECT_EQ(proposedExportName({"A", "B", "C"}, true, t), "A, B and C");
  EXPECT_EQ(proposedExportName({}, false, t), "Vorsa Backup Profiles 2026-12-12_08-30-05");
  setLanguage(DE);
}

TEST_F(TProfileExchangeTest, ListRemoveAndRenameEditOnlyTheWorkingCopy) {
  writeStore("[Daily]\nsourcedir=/here\n");
  // Holds one name that differs from a stored one only in letter case, two new ones and one with a
  // forbidden slash.
  const std::string file = importFile("[daily]\r\nsourcedir=/there\r\n[Photos]\r\nsourcedir=/p\r\n[Music]\r\n"
                                      "sourcedir=/m\r\n[x/y]\r\nsourcedir=/f\r\n");
  TProfileImport imp;
  ASSERT_TRUE(imp.load(file));
  const std::vector<TImportRow> rows = imp.rows();
  EXPECT_EQ(names(rows), (std::vector<std::string>{"daily*", "Music", "Photos"}));  // forbidden names left out
  // Photos is the third row because the list is sorted without regard to letter case and not in
  // file order.
  EXPECT_EQ(rows[2].sSource, "/p");
  EXPECT_TRUE(imp.remove({"Music"}));
  EXPECT_FALSE(imp.rename("Photos", "Daily"));      // another entry has it, letter case aside
  EXPECT_FALSE(imp.rename("Photos", "/|<>"));       // nothing left: never "[]"
  EXPECT_FALSE(imp.rename("Nothere", "Other"));
  // The name is cleaned before it is used: the slash and the outer blanks go, and "Photos 2"
  // remains.
  EXPECT_TRUE(imp.rename("Photos", " Pho/tos 2 "));  // typed with a slash
  EXPECT_EQ(names(imp.rows()), (std::vector<std::string>{"daily*", "Photos 2"}));
  // The removal and the rename went to the working copy, so the user's file must still have its
  // old bytes.
  EXPECT_EQ(readWholeFile(file).value_or(""), "[daily]\r\nsourcedir=/there\r\n[Photos]\r\nsourcedir=/p\r\n[Music]\r\n"
                                              "sourcedir=/m\r\n[x/y]\r\nsourcedir=/f\r\n");
  EXPECT_EQ(store(), "[Daily]\nsourcedir=/here\n");
}

// The name is cleaned first and looked up afterwards. "Da/ily" becomes "Daily", which is taken, so
// both errors are reported at once and the proposal is "Daily (1)".
TEST_F(TProfileExchangeTest, NameCheckOnTheRenamePage) {
  writeStore("[Daily]\nsourcedir=/here\n");
  const TImportNameCheck slash = checkImportName("Da/ily");
  EXPECT_TRUE(slash.bForbidden);
  EXPECT_TRUE(slash.bInUse);
  EXPECT_EQ(slash.sCleaned, "Daily");
  EXPECT_EQ(slash.sProposal, "Daily (1)");
  EXPECT_EQ(slash.balloonText(),
            "\r\n- Der von Ihnen eingegebene Profilname wird bereits verwendet.\r\n- Der von Ihnen eingegebene "
            "Profilname enthält mindestens ein ungültiges Sondereichen.\r\n\r\nFolgender Profilname wird nach dem "
            "Speichern übernommen: \xC2\xBB Daily (1)");
  // Outer blanks are trimmed without being reported as an error.
  const TImportNameCheck fine = checkImportName("  Weekly ");
  EXPECT_FALSE(fine.isError());
  EXPECT_TRUE(fine.balloonText().empty());
  EXPECT_TRUE(fine.bApplicable);
  // Nothing is left after cleaning, and an empty name cannot be applied.
  EXPECT_FALSE(checkImportName("|||").bApplicable);
}

TEST_F(TProfileExchangeTest, AddKeepsExistingProfilesWhateverTheirLetterCase) {
  writeStore("[Daily]\nsourcedir=/here\ncopymode=0\n");
  TProfileImport imp;
  ASSERT_TRUE(imp.load(importFile("[daily]\r\nsourcedir=/there\r\n[Photos]\r\nsourcedir=/p\r\ncopymode=3")));
  // "daily" is counted as skipped because of the stored "Daily", so only Photos is added.
  const TImportResult r = imp.apply(ikAdd);
  ASSERT_TRUE(r.bOk) << r.sError;
  EXPECT_EQ(r.iAdded, 1);
  EXPECT_EQ(r.iSkippedExisting, 1);
  TIniFile ini(dataFilePath("profiles.dat"));
  EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Daily", "Photos"}));
  EXPECT_EQ(ini.readString("Daily", "sourcedir"), "/here");
  EXPECT_EQ(ini.readString("Photos", "copymode"), "3");
  // The import object still exists here, so it is apply() that removed the working copy and not
  // the destructor.
  EXPECT_FALSE(pathExists(TProfileImport::workingCopyPath()));
}

// The store starts one short of its limit of 70 profiles: New1 takes the last place and New2 is
// counted as skipped.
TEST_F(TProfileExchangeTest, AddStopsAtTheStoresLimit) {
  std::string text;
  for (int i = 0; i < 69; ++i) text += "[P" + std::to_string(i) + "]\nsourcedir=/s\n";
  writeStore(text);
  TProfileImport imp;
  ASSERT_TRUE(imp.load(importFile("[New1]\r\nsourcedir=/a\r\n[New2]\r\nsourcedir=/b")));
  const TImportResult r = imp.apply(ikAdd);
  EXPECT_EQ(r.iAdded, 1);
  EXPECT_EQ(r.iSkippedFull, 1);
  EXPECT_EQ(listProfiles().size(), 70u);
}

// Old disappears, Daily takes the file's values, and "x|y" is left out here too because of its
// forbidden character.
TEST_F(TProfileExchangeTest, ReplaceLeavesOnlyTheFilesProfiles) {
  writeStore("[Daily]\nsourcedir=/here\n[Old]\nsourcedir=/old\n");
  TProfileImport imp;
  ASSERT_TRUE(imp.load(importFile("[Daily]\r\nsourcedir=/there\r\n[New]\r\nsourcedir=/n\r\n[x|y]\r\nsourcedir=/f")));
  ASSERT_TRUE(imp.apply(ikReplace).bOk);
  TIniFile ini(dataFilePath("profiles.dat"));
  EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Daily", "New"}));
  EXPECT_EQ(ini.readString("Daily", "sourcedir"), "/there");
  EXPECT_FALSE(pathExists(TProfileImport::workingCopyPath()));
}

TEST_F(TProfileExchangeTest, AFailedReplaceLosesNoProfile) {
  writeStore("[Daily]\nsourcedir=/here\n");
  // This object has to live until the import below has run, since its destructor would delete the
  // working copy.
  TProfileImport imp;
  ASSERT_TRUE(imp.load(importFile("[New]\r\nsourcedir=/n")));
  // Nothing can be created beside the store: the new store cannot be written.
  ASSERT_TRUE(test::openTreeToOthers(FaTemp.path()));
  // Root is not held back by permission bits. When the tests run as root, the folder and both
  // files are handed to the unprivileged user, so that mode 0500 lets that user read them but
  // create nothing new.
  for (const std::string& p : {dataDirectory(), dataFilePath("profiles.dat"), TProfileImport::workingCopyPath()})
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(p.c_str(), test::kNobodyUid, test::kNobodyGid), 0) << p;
    }
  ::chmod(dataDirectory().c_str(), 0500);
  // The new object calls apply() without load(): it works from the working copy that the first one
  // left on disk. The result comes back as text.
  const std::string answer = test::runWithoutRootRights([] {
    TProfileImport other;
    const TImportResult r = other.apply(ikReplace);
    return r.bOk ? std::string("replaced") : "failed: " + r.sError;
  });
  ::chmod(dataDirectory().c_str(), 0700);
  EXPECT_TRUE(answer.starts_with("failed: ")) << answer;
  // "failed: " is 8 characters long, so anything longer proves that an error text came with it.
  EXPECT_GT(answer.size(), 8u);
  EXPECT_EQ(store(), "[Daily]\nsourcedir=/here\n");
  EXPECT_EQ(listProfiles(), std::vector<std::string>{"Daily"});
}

TEST_F(TProfileExchangeTest, LeavingWithoutApplyingChangesNothing) {
  writeStore("[Daily]\nsourcedir=/here\n");
  {
    // The inner block ends the object's life without apply(), as when the user leaves the page;
    // the working copy must go with it.
    TProfileImport imp;
    ASSERT_TRUE(imp.load(importFile("[New]\r\nsourcedir=/n")));
    EXPECT_TRUE(pathExists(TProfileImport::workingCopyPath()));
  }
  EXPECT_FALSE(pathExists(TProfileImport::workingCopyPath()));
  EXPECT_EQ(store(), "[Daily]\nsourcedir=/here\n");
  TProfileImport imp;
  // A file that cannot be read makes load() return false and leaves the list empty.
  EXPECT_FALSE(imp.load(FaTemp.file("missing.dat")));
  EXPECT_TRUE(imp.rows().empty());
}

TEST_F(TProfileExchangeTest, AUtf16FileFromElsewhereReadsAsText) {
  const std::u16string text = u"[Bilder \u00e4]\r\nsourcedir=/b";
  // The byte-order mark for little-endian UTF-16, which tells the reader how to decode the rest.
  std::string bytes = "\xFF\xFE";
  // Writes the low byte of each unit first, to match the mark.
  for (char16_t c : text) {
    bytes += char(c & 0xFF);
    bytes += char(c >> 8);
  }
  TProfileImport imp;
  ASSERT_TRUE(imp.load(importFile(bytes)));
  ASSERT_EQ(imp.rows().size(), 1u);
  EXPECT_EQ(imp.rows()[0].sName, "Bilder \xC3\xA4");
}

// Two installations: profiles leave one data folder by export and arrive in another by import.
TEST_F(TProfileExchangeTest, ProfilesMoveBetweenTwoDataFolders) {
  writeStore("[Daily]\nsourcedir=/home/anna\ncopymode=1\narchivepassword=secret\n[Weekly]\nsourcedir=/w\n");
  const std::string exported = FaTemp.file("moved.dat");
  // Exported without passwords; the last check of this test looks for that in the second store.
  ASSERT_TRUE(writeProfilesExport(exported, profilesExportText({"Daily", "Weekly"}, false)));

  test::TTempDir other;
  const std::string first = dataDirectory();
  // From here on writeStore() and the import work on the second folder, while the exported file
  // stays reachable in the first temporary folder.
  setDataDirectory(other.path());
  writeStore("[Existing]\nsourcedir=/e\n");
  {
    TProfileImport imp;
    ASSERT_TRUE(imp.load(exported));
    EXPECT_EQ(names(imp.rows()), (std::vector<std::string>{"Daily", "Weekly"}));
    ASSERT_TRUE(imp.apply(ikAdd).bOk);
  }
  EXPECT_EQ(listProfiles(), (std::vector<std::string>{"Daily", "Existing", "Weekly"}));
  const TProfileSettings daily = readProfileSettings("Daily");
  EXPECT_EQ(daily.sSourceDir, "/home/anna");
  EXPECT_EQ(int(daily.aCopyMode), 1);
  // The default "(none)" comes back only if the key is missing, which an empty value would not
  // show.
  EXPECT_EQ(TIniFile(dataFilePath("profiles.dat")).readString("Daily", "archivepassword", "(none)"), "(none)");
  // Restores the first data folder before the second one is deleted at the end of the test.
  setDataDirectory(first);
}

}  // namespace
