// The drive windows' rules: the new-drive offer's countdown, choices and the
// editor it opens; the drive-letter dialog's rows and its save.
#include <gtest/gtest.h>

#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/uGlobalSettings.h"
#include "schedule/uDriveWindowRules.h"
#include "support/uTestSupport.h"
#include "text/language.h"

namespace vorsa {
namespace {

// Gives each test a data directory of its own through the base class and puts back two
// process-wide settings the tests change: the language before a test and the watcher hooks after
// it.
class TDriveWindowsTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    // The expected texts are German unless a test switches. The countdown test ends in English, so
    // the language has to be set anew for the next one.
    setLanguage(DE);
  }
  void TearDown() override {
    // The save test installs hooks that capture its local counters by reference. Those locals are
    // gone by now, so the hooks are emptied before anything can call them again.
    setWatcherRestartHooks({});
    TDataDirTest::TearDown();
  }
  // ASSERT needs a function returning void, and a failure leaves this helper only, not the calling
  // test.
  static void writeStore(const std::string& s) { ASSERT_TRUE(writeFileAtomic(dataFilePath("profiles.dat"), s)); }
  // Opens the file anew on each call, so a check does not go through an object made before the
  // last store call.
  static TIniFile settingsFile() { return TIniFile(dataFilePath("settings.dat")); }
};

TEST_F(TDriveWindowsTest, CountdownCountsDownToTheSingular) {
  EXPECT_EQ(newDriveCountdownText(10), "Dieses Fenster schließt automatisch in 10 Sekunden");
  EXPECT_EQ(newDriveCountdownText(1), "Dieses Fenster schließt automatisch in 1 Sekunde");
  setLanguage(EN);
  EXPECT_EQ(newDriveCountdownText(2), "This window closes automatically in 2 seconds");
}

TEST_F(TDriveWindowsTest, ChoicesAreStoredAsTheyAre) {
  TNewDriveChoice c;
  c.bIgnoreThisDrive = true;
  ASSERT_TRUE(storeNewDriveChoices("/media/u/STICK/", c));
  ASSERT_TRUE(storeNewDriveChoices("/media/u/STICK/", c));
  EXPECT_EQ(settingsFile().readString("settings", "ignoredrives"), "/media/u/STICK/|/media/u/STICK/")
      << "no test for an entry that is there already";
  // The default passed is the opposite of the expected value here and in the later check, so a
  // missing key would fail the test rather than pass by chance.
  EXPECT_FALSE(settingsFile().readBool("settings", "ignorenewdevices", true));
  c = {};
  c.bDontShowAgain = true;
  // The choice was cleared before, so only the don't-show flag is set: OTHER must not join the
  // ignore list, which keeps its two entries.
  ASSERT_TRUE(storeNewDriveChoices("/media/u/OTHER/", c));
  EXPECT_TRUE(settingsFile().readBool("settings", "ignorenewdevices", false));
  EXPECT_EQ(settingsFile().readString("settings", "ignoredrives"), "/media/u/STICK/|/media/u/STICK/");
  // What is stored is what the arrival reads.
  EXPECT_EQ(readSettings(settingsFile()).slIgnoreDrives.size(), 2u);
}

struct TProposalCase {
  const char* sLabel;
  const char* sRoot;
  const char* sName;
};

class TDriveNameProposalTest : public ::testing::TestWithParam<TProposalCase> {};

TEST_P(TDriveNameProposalTest, LabelAndMountPoint) {
  EXPECT_EQ(newDriveNameProposal(GetParam().sLabel, GetParam().sRoot), GetParam().sName);
}

// The last part of the mount point is added in brackets when it differs from the label: Backup on
// sdb1 gives "Backup (sdb1)". Equal names appear once, a blank label gives way to the folder name,
// and "/" has no last part to add.
INSTANTIATE_TEST_SUITE_P(DriveWindows, TDriveNameProposalTest,
                         ::testing::Values(TProposalCase{"Backup", "/media/u/sdb1/", "Backup (sdb1)"},
                                           TProposalCase{"Backup", "/media/u/Backup/", "Backup"},
                                           TProposalCase{" ", "/mnt/disk/", "disk"},
                                           TProposalCase{"Foto", "/", "Foto"}),
                         [](const auto& info) { return test::caseName(std::string(info.param.sName) + " " + info.param.sRoot); });

TEST_F(TDriveWindowsTest, YesOpensTheEditorForTheDrive) {
  TNewDriveChoice c;
  c.bRunWithDest = true;
  // The root goes in with a trailing slash and comes out as a folder without one. Only the
  // destination flag was chosen, so the source flag must stay false.
  const TEditRequest r = newDriveEditorRequest({"/media/u/STICK/", "STICK"}, c, "Arbeit");
  EXPECT_EQ(r.aEntry, eeNewForDrive);
  EXPECT_EQ(r.sDriveFolder, "/media/u/STICK");
  EXPECT_EQ(r.sProfileName, "STICK");
  EXPECT_TRUE(r.bRunWithDest);
  EXPECT_FALSE(r.bRunWithSource);
  EXPECT_EQ(r.sCurrentGroup, "Arbeit");
}

TEST_F(TDriveWindowsTest, RowsShowTheDriveOfEachFolder) {
  // B stands before A in the file, yet the rows come back sorted by name. The section "Test|1" has
  // a source on the drive but gets no row.
  writeStore("[B]\nsourcedir=/media/u/OLD/docs\ndestinationdir=/home/u/x\nbackups=0\nbackupdir=/media/u/OLD/v\n"
             "[A]\nsourcedir=/home/u\ndestinationdir=/media/u/OLD/backup\nbackups=2\nbackupdir=/run/media/u/V/x\n"
             "[Test|1]\nsourcedir=/media/u/OLD\n");
  const std::vector<TDriveLetterRow> rows = driveLetterRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].sProfile, "A");
  // A folder is cut back to its mount point: /media/u/OLD/backup gives /media/u/OLD, while below
  // /run/media the drive is one level deeper.
  EXPECT_EQ(rows[0].aDrives[ffDestination], "/media/u/OLD");
  EXPECT_EQ(rows[0].aDrives[ffBackup], "/run/media/u/V");
  EXPECT_EQ(rows[1].sProfile, "B");
  EXPECT_EQ(rows[1].aDrives[ffSource], "/media/u/OLD");
  EXPECT_FALSE(rows[1].aDrives[ffBackup].has_value()) << "no versions: no backup field";
  EXPECT_EQ(driveLetterStepText(1, 2), "Schritt 1 von 2");
}

// The destination typed as the new mount point moves; a backup folder without
// a field and a field typed as it was stay; watchers pause around the write.
TEST_F(TDriveWindowsTest, SaveMovesOnlyTheChosenFolders) {
  writeStore("[A]\nsourcedir=/home/u/docs\ndestinationdir=/media/u/OLD/Backup/Docs\nbackups=0\n"
             "backupdir=/media/u/OLD/v\n"
             "[B]\nsourcedir=/media/u/OLD/b\ndestinationdir=/media/u/OLDER/b\n");
  int stops = 0, starts = 0;
  setWatcherRestartHooks({[&] {
                            ++stops;
                            // Reading the old destination inside the stop hook proves the order:
                            // the watchers stop before the store is written.
                            EXPECT_EQ(readProfileSettings("A").sDestinationDir, "/media/u/OLD/Backup/Docs");
                          },
                          [&] { ++starts; }});
  const std::vector<TDriveLetterRow> rows = driveLetterRows();
  // The three typed values stand for source, destination and backup. A has backups=0 and so no old
  // backup drive, which is why the NEW typed for it has no effect.
  TDriveLetterEdit a{rows[0].sProfile, rows[0].aDrives, {"", "/media/u/NEW", "/media/u/NEW"}};
  // The source differs from the old drive only by its trailing slash and counts as unchanged. The
  // destination lies on OLDER, which begins with the letters of OLD but is a different drive.
  TDriveLetterEdit b{rows[1].sProfile, rows[1].aDrives, {"/media/u/OLD/", "/mnt/x", ""}};
  const TMountRewriteResult r = saveDriveLetters({a, b});
  ASSERT_TRUE(r.bOk) << r.sError;
  // One key per profile: the destination of A and the destination of B.
  EXPECT_EQ(r.iKeysChanged, 2);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(starts, 1);
  const TProfileSettings pa = readProfileSettings("A"), pb = readProfileSettings("B");
  EXPECT_EQ(pa.sDestinationDir, "/media/u/NEW/Backup/Docs");
  EXPECT_EQ(pa.sBackupDir, "/media/u/OLD/v") << "no field for it";
  EXPECT_EQ(pb.sSourceDir, "/media/u/OLD/b") << "typed as it was";
  EXPECT_EQ(pb.sDestinationDir, "/mnt/x/b");
  // An empty field is acceptable, as for a folder without a drive. The bare root and a drive
  // letter are not.
  EXPECT_TRUE(isAcceptableDriveRoot(""));
  EXPECT_TRUE(isAcceptableDriveRoot("/mnt/x/"));
  EXPECT_FALSE(isAcceptableDriveRoot("/"));
  EXPECT_FALSE(isAcceptableDriveRoot("E:"));
}

}  // namespace
}  // namespace vorsa
