// The profile store: save and read back, the side files, renames, failures
// and the store lock.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profile_files.h"
#include "profiles/_functions_profiles.h"
#include "support/uTestSupport.h"

namespace vorsa {
namespace {

using test::TDataDirTest;

// The order of the arguments is not that of the fields: after the delay come force, wait and the
// window state. The two bools stand side by side, so a swap would compile without a word.
TRunAppBeforeAfter program(std::string sPath, std::string sParam, int iDelay, bool bForce, bool bWait, int iShow,
                           TRunAppOn aOn) {
  return {.sFilePath = std::move(sPath), .sParam = std::move(sParam), .bForceExecution = bForce,
          .bWaitForCompletion = bWait, .iDelay = iDelay, .iShowCommand = iShow, .aRunAppOnType = aOn};
}

// Every field away from both the "new" and the absent-key values, so a field
// that is not written or not read shows up.
TProfileSettings fullProfile(const std::string& sName) {
  TProfileSettings p;
  p.sName = sName;
  p.sSourceDir = "/home/u/Daten";
  p.sDestinationDir = "/media/backup/Daten";
  p.bIncludeSubfoldersInSrc = false;
  p.bTransferSrcStructur = true;
  p.bAppendSourcePath = true;
  p.bSourceDirObligation = true;
  p.sSourceDirObligationName = "SRCVOL";
  p.bDestinationDirObligation = true;
  p.sDestinationDirObligationName = "DSTVOL";
  p.bDataTypeAll = false;
  p.sIncludeList = "./a/b.txt\n./a/*";
  p.sExcludeList = "*.tmp\n/abs/path";
  p.bUseFileAgeToCompare = false;
  p.bCopyFileAttributes = false;
  p.bCopySystemFiles = false;
  p.bCopyHiddenFiles = false;
  p.bCopyProtectedFiles = false;
  p.bTryToOverwriteProtectedFiles = true;
  p.bCopyEmptyFolders = false;
  p.bDeleteEmptyFoldersFromSource = true;
  p.bDeleteEmptyFoldersFromDest = true;
  p.bIgnoreFilesOlderThan = true;
  p.aIgnoreFilesOlderThanDate = 1600000000;
  p.bIgnoreFilesNewerThan = true;
  p.aIgnoreFilesNewerThanDate = 1700000000;
  p.aIntervalMode = imHours;
  p.iInterval = 3;
  // Seconds other than zero show whether the time is stored in full and not just to the minute.
  p.aOadTime = QTime(6, 30, 15);
  p.aExcludeDays = {true, false, false, false, false, false, true};
  p.bRunAtProgramStart = true;
  p.bRunAtProgramEnd = true;
  p.aProfilePriority = ppVeryHigh;
  p.aCopyMode = _Synchronise;
  p.iBackups = 12;
  p.sBackupDir = "/media/backup/versions";
  // The force flag stays false here because the list of programs run before a profile has no
  // column for it; see the comparison in expectSameFields.
  p.aProgramsBefore = {program("/usr/bin/mount-it", "-a -b", 500, false, true, scMinimised, raBeforeProfile)};
  p.aProgramsAfter = {program("/usr/bin/notify", "done", 0, true, false, scMaximised, raAfterProfile),
                      program("/usr/bin/second", "", 10, false, true, scNormal, raAfterProfile)};
  p.sArchiveType = "7z";
  p.iArchiveCompressThreads = 4;
  p.iArchiveCompressLevel = 9;
  p.iArchiveDirectorySize = 65536;
  p.iArchiveVolumeSize = 700000;
  p.sArchiveCompressMethod = "cmLZMA2";
  p.sArchiveEncryptionMethod = "emAES256";
  p.bArchiveSaveCreateTime = false;
  p.bArchiveLastModifyTime = false;
  p.bArchiveLastAccessTime = false;
  p.bArchiveCompressHeader = false;
  p.bArchiveEncryptFileHeader = false;
  // Contains a character outside ASCII, so the scrambling has to work on bytes and give them back
  // unchanged.
  p.sArchivePassword = "geheim \xC3\xA4";
  p.aArchiveFileNameType = anCustomMask;
  p.sArchiveFileNameMask = "backup-%date%";
  p.bRunProfileWithDest = true;
  p.bDiskNameObligation = true;
  p.sDestDiskName = "STICK";
  p.bSetup = false;
  p.bAskMeBeforeRunning = false;
  p.bShowPreview = false;
  p.bEnableLog = false;
  p.bEnableStatistics = true;
  p.sGroup = "Arbeit";
  // From here on come values that belong to earlier runs. Adding a profile resets them and only an
  // edit keeps them, which is why many tests store this profile through editProfile.
  p.aLastRun = 1710000000;
  p.bErrorFlag = true;
  p.aSourceDirLastCalculated = 1711111111;
  // Larger than 4294967295, so a size cut to 32 bits would show.
  p.iSourceDirSize = 123456789012;
  return p;
}

// Compares every stored field; the next run is computed at save and checked apart.
void expectSameFields(const TProfileSettings& a, const TProfileSettings& b) {
// A macro rather than a function, so that a failure prints the name of the field.
#define VORSA_EXPECT_FIELD(f) EXPECT_EQ(a.f, b.f) << #f
  VORSA_EXPECT_FIELD(sName); VORSA_EXPECT_FIELD(sSourceDir); VORSA_EXPECT_FIELD(sDestinationDir);
  VORSA_EXPECT_FIELD(bIncludeSubfoldersInSrc); VORSA_EXPECT_FIELD(bTransferSrcStructur);
  VORSA_EXPECT_FIELD(bAppendSourcePath); VORSA_EXPECT_FIELD(bSourceDirObligation);
  VORSA_EXPECT_FIELD(sSourceDirObligationName); VORSA_EXPECT_FIELD(bDestinationDirObligation);
  VORSA_EXPECT_FIELD(sDestinationDirObligationName); VORSA_EXPECT_FIELD(bDataTypeAll);
  VORSA_EXPECT_FIELD(sIncludeList); VORSA_EXPECT_FIELD(sExcludeList); VORSA_EXPECT_FIELD(bUseFileAgeToCompare);
  VORSA_EXPECT_FIELD(bCopyFileAttributes); VORSA_EXPECT_FIELD(bCopySystemFiles); VORSA_EXPECT_FIELD(bCopyHiddenFiles);
  VORSA_EXPECT_FIELD(bCopyProtectedFiles); VORSA_EXPECT_FIELD(bTryToOverwriteProtectedFiles);
  VORSA_EXPECT_FIELD(bCopyEmptyFolders); VORSA_EXPECT_FIELD(bDeleteEmptyFoldersFromSource);
  VORSA_EXPECT_FIELD(bDeleteEmptyFoldersFromDest); VORSA_EXPECT_FIELD(bIgnoreFilesOlderThan);
  VORSA_EXPECT_FIELD(aIgnoreFilesOlderThanDate); VORSA_EXPECT_FIELD(bIgnoreFilesNewerThan);
  VORSA_EXPECT_FIELD(aIgnoreFilesNewerThanDate); VORSA_EXPECT_FIELD(aIntervalMode); VORSA_EXPECT_FIELD(iInterval);
  VORSA_EXPECT_FIELD(aOadTime); VORSA_EXPECT_FIELD(aExcludeDays); VORSA_EXPECT_FIELD(bRunAtProgramStart);
  VORSA_EXPECT_FIELD(bRunAtProgramEnd); VORSA_EXPECT_FIELD(aProfilePriority); VORSA_EXPECT_FIELD(aCopyMode);
  VORSA_EXPECT_FIELD(iBackups); VORSA_EXPECT_FIELD(sBackupDir); VORSA_EXPECT_FIELD(sArchiveType);
  VORSA_EXPECT_FIELD(iArchiveCompressThreads); VORSA_EXPECT_FIELD(iArchiveCompressLevel);
  VORSA_EXPECT_FIELD(iArchiveDirectorySize); VORSA_EXPECT_FIELD(iArchiveVolumeSize);
  VORSA_EXPECT_FIELD(sArchiveCompressMethod); VORSA_EXPECT_FIELD(sArchiveEncryptionMethod);
  VORSA_EXPECT_FIELD(bArchiveSaveCreateTime); VORSA_EXPECT_FIELD(bArchiveLastModifyTime);
  VORSA_EXPECT_FIELD(bArchiveLastAccessTime); VORSA_EXPECT_FIELD(bArchiveCompressHeader);
  VORSA_EXPECT_FIELD(bArchiveEncryptFileHeader); VORSA_EXPECT_FIELD(sArchivePassword);
  VORSA_EXPECT_FIELD(aArchiveFileNameType); VORSA_EXPECT_FIELD(sArchiveFileNameMask);
  VORSA_EXPECT_FIELD(bRunProfileWithSource); VORSA_EXPECT_FIELD(bRunProfileWithDest);
  VORSA_EXPECT_FIELD(bDiskNameObligation); VORSA_EXPECT_FIELD(sDestDiskName); VORSA_EXPECT_FIELD(bSetup);
  VORSA_EXPECT_FIELD(bAskMeBeforeRunning); VORSA_EXPECT_FIELD(bShowPreview); VORSA_EXPECT_FIELD(bEnableLog);
  VORSA_EXPECT_FIELD(bEnableStatistics); VORSA_EXPECT_FIELD(sGroup); VORSA_EXPECT_FIELD(aLastRun);
  VORSA_EXPECT_FIELD(bErrorFlag); VORSA_EXPECT_FIELD(aSourceDirLastCalculated); VORSA_EXPECT_FIELD(iSourceDirSize);
#undef VORSA_EXPECT_FIELD
  // The sizes must agree before the loop below uses one index for both lists. A failed ASSERT only
  // leaves this function; the calling test goes on.
  ASSERT_EQ(a.aProgramsBefore.size(), b.aProgramsBefore.size());
  ASSERT_EQ(a.aProgramsAfter.size(), b.aProgramsAfter.size());
  for (auto [pa, pb] : {std::pair{&a.aProgramsBefore, &b.aProgramsBefore}, std::pair{&a.aProgramsAfter, &b.aProgramsAfter}})
    for (size_t i = 0; i < pa->size(); ++i) {
      const TRunAppBeforeAfter &x = (*pa)[i], &y = (*pb)[i];
      EXPECT_EQ(x.sFilePath, y.sFilePath);
      EXPECT_EQ(x.sParam, y.sParam);
      EXPECT_EQ(x.iDelay, y.iDelay);
      EXPECT_EQ(x.bWaitForCompletion, y.bWaitForCompletion);
      EXPECT_EQ(x.iShowCommand, y.iShowCommand);
      EXPECT_EQ(x.aRunAppOnType, y.aRunAppOnType);
      // Only lines of the "after" list store the force flag: they have six fields, those of the
      // "before" list five. Comparing the flag for the latter would fail on a value that is never
      // saved.
      if (x.aRunAppOnType == raAfterProfile) {
        EXPECT_EQ(x.bForceExecution, y.bForceExecution);
      }
    }
}

// An empty old name marks the profile as new: its run state is reset, and a name already in use
// gets a number.
TSaveProfileResult addProfile(const TProfileSettings& p) { return saveProfile({p, ""}); }
// The old name says which stored profile is replaced. Tests also pass it for a profile not stored
// yet, which saves it together with its run state.
TSaveProfileResult editProfile(const TProfileSettings& p, const std::string& sOld) { return saveProfile({p, sOld}); }

class TProfileStoreTest : public TDataDirTest {
protected:
  // The write fault and the hooks apply to the whole process. They are cleared before the base
  // class cleans up, so neither that nor the next test runs into them.
  void TearDown() override {
    setAtomicWriteFaultForTest({});
    setProfileStoreHooks({});
    TDataDirTest::TearDown();
  }
  // A missing or unreadable store gives an empty text, so callers compare strings without a check
  // of their own.
  std::string storeText() const { return readWholeFile(dataFilePath("profiles.dat")).value_or(""); }
  // Puts the text on disk without the store's own code, as if the user or another program had
  // edited the file.
  void writeStore(const std::string& sText) const { ASSERT_TRUE(writeFileAtomic(dataFilePath("profiles.dat"), sText)); }
};

TEST_F(TProfileStoreTest, EveryFieldSurvivesSaveAndLoad) {
  TProfileSettings p = fullProfile("Arbeit t\xC3\xA4glich");
  ASSERT_TRUE(addProfile(p).ok());
  // An add starts with no run, no error and no cached size; an edit keeps them.
  TProfileSettings added = readProfileSettings(p.sName);
  EXPECT_EQ(added.aLastRun, 0);
  EXPECT_FALSE(added.bErrorFlag);
  EXPECT_EQ(added.iSourceDirSize, 0);

  // The old name equals the new one, so this is a plain edit, and now the run state of p has to
  // arrive in the file too.
  const TSaveProfileResult r = editProfile(p, p.sName);
  ASSERT_TRUE(r.ok()) << r.sReason;
  const TProfileSettings back = readProfileSettings(p.sName);
  expectSameFields(p, back);
  // The key has to be there, or the next check would also pass for a password that was not saved
  // at all.
  EXPECT_NE(storeText().find("archivepassword="), std::string::npos);
  EXPECT_EQ(storeText().find("geheim"), std::string::npos) << "the password is stored scrambled";
  EXPECT_FALSE(fileExists(storeBackupPath())) << "the safety copy goes after a successful save";
}

TEST_F(TProfileStoreTest, KeysAreWrittenInFileOrder) {
  TProfileSettings p = fullProfile("Order");
  p.aIntervalMode = imMinutes;
  // Ten days ahead, far later than a first run in three minutes. Only then does the date push the
  // next run, and only then is its key written.
  p.aDontRunBeforeDate = localUnixNow() + 10 * 86400;
  ASSERT_TRUE(editProfile(p, "Order").ok());
  const std::vector<std::string> expected = {
      "setup", "sourcedir", "destinationdir", "usefileagetocompare", "destinationdirobligation",
      "destinationdirobligationname", "includesubfoldersinsrc", "transfersrcstructur", "datatypeall",
      "appendsourcepath", "sourcedirobligation", "sourcedirobligationname", "lastrun", "nextrun",
      "dontrunbeforedate", "oadtime", "copymode", "intervalmode", "interval", "profilepriority", "onstartend",
      "excludedays", "backups", "backupdir", "showpreview", "askmebeforerunning", "enablelog", "enablestatistics",
      "group", "copyfileattributes", "copysystemfiles", "copyhiddenfiles", "copyprotectedfiles",
      "trytooverwriteprotectedfiles", "copyemptyfolders", "deleteemptyfoldersfromsource",
      "deleteemptyfoldersfromdest", "ignorefilesolderthan", "ignorefilesolderthandate", "ignorefilesnewerthan",
      "ignorefilesnewerthandate", "runprofilewithsource", "runprofilewithdest", "disknameobligation",
      "destdiskname", "archivetype", "archivecompressthreads", "archivecompresslevel", "archivedirectorysize",
      "archivevolumesize", "archivecompressmethod", "archiveencryptionmethod", "archivesavecreatetime",
      "archivelastmodifytime", "archivelastaccesstime", "archivecompressheader", "archiveencryptfileheader",
      "archivepassword", "archivefilenametype", "archivefilenamemask", "errorflag", "sourcedirlastcalculated",
      "sourcedirsize"};
  // The whole list is compared, so a missing, an additional or a moved key fails the test.
  EXPECT_EQ(TIniFile(dataFilePath("profiles.dat")).keys("Order"), expected);
  const TIniFile ini(dataFilePath("profiles.dat"));
  EXPECT_EQ(ini.readString("Order", "nextrun"), ini.readString("Order", "dontrunbeforedate"));
  // True is stored as -1 and false as 0, joined by "|". The first and the last day are excluded in
  // this profile.
  EXPECT_EQ(ini.readString("Order", "excludedays"), "-1|0|0|0|0|0|-1");
  EXPECT_EQ(ini.readString("Order", "onstartend"), "-1|-1");
  EXPECT_EQ(ini.readString("Order", "oadtime"), "06:30:15");
}

TEST_F(TProfileStoreTest, OptionalKeysStayAbsent) {
  TProfileSettings p;  // a new profile: all data, no drive trigger, manual
  p.sName = "Plain";
  p.sSourceDir = "/src/";
  ASSERT_TRUE(addProfile(p).ok());
  const TIniFile ini(dataFilePath("profiles.dat"));
  for (const char* key : {"datatypeall", "runprofilewithsource", "runprofilewithdest", "nextrun", "interval",
                          "dontrunbeforedate", "sourcedirsize", "sourcedirlastcalculated"})
    EXPECT_FALSE(ini.valueExists("Plain", key)) << key;
  // The slash at the end of the folder is dropped when saving.
  EXPECT_EQ(ini.readString("Plain", "sourcedir"), "/src");
  const TProfileSettings back = readProfileSettings("plain");  // found without regard to case
  EXPECT_EQ(back.sName, "Plain");
  // The key is absent from the file, so here absence has to be read as true.
  EXPECT_TRUE(back.bDataTypeAll);
  EXPECT_FALSE(back.aDontRunBeforeDate.has_value());

  // A don't-run-before moment that does not push the first run is not written.
  p.aIntervalMode = imMinutes;
  // One day in the past: the first run lies later anyway, so the date changes nothing and its key
  // stays out.
  p.aDontRunBeforeDate = localUnixNow() - 86400;
  ASSERT_TRUE(editProfile(p, "Plain").ok());
  EXPECT_FALSE(TIniFile(dataFilePath("profiles.dat")).valueExists("Plain", "dontrunbeforedate"));
}

TEST_F(TProfileStoreTest, AbsentAndUnreadableKeysGiveTheirDefaults) {
  writeStore(
      "[Sparse]\n"
      "archivecompresslevel=15\n"
      "archivecompressthreads=-1\n"
      "archivedirectorysize=\n"
      "excludedays=-1|0|0|0|0|0|0\n"
      "onstartend=-1|0|-1\n"
      "sourcedirsize=-5\n"
      "setup=yes\n"
      "showpreview=7\n"
      "copymode=12\n"
      "archivetype=7Z\n"
      "archivecompressmethod=cmlzma\n"
      "backups=900\n");
  // Numbers out of range go to the nearest limit: level 15 becomes 9, threads -1 become 1, backups
  // 900 become 255. An empty number gives its default, and an unknown copy mode falls back to the
  // simple copy.
  const TProfileSettings p = readProfileSettings("Sparse");
  EXPECT_EQ(p.iArchiveCompressLevel, 9);
  EXPECT_EQ(p.iArchiveCompressThreads, 1);
  EXPECT_EQ(p.iArchiveDirectorySize, 16384);
  EXPECT_EQ(p.aExcludeDays, (std::array<bool, 7>{true, false, false, false, false, false, false}));
  // The stored list starts with -1, but it has three entries, so it is ignored as a whole instead
  // of being read as far as it goes.
  EXPECT_FALSE(p.bRunAtProgramStart) << "the trigger needs a list of exactly two";
  EXPECT_EQ(p.iSourceDirSize, 0);
  EXPECT_TRUE(p.bSetup);
  EXPECT_TRUE(p.bShowPreview);
  EXPECT_EQ(p.aCopyMode, _SimpleCopy);
  // Type and method are recognised whatever their case and come back in the program's own
  // spelling: 7Z as 7z, cmlzma as cmLZMA.
  EXPECT_EQ(p.sArchiveType, "7z");
  EXPECT_EQ(p.sArchiveCompressMethod, "cmLZMA");
  EXPECT_EQ(p.iBackups, 255);
  // Absent keys: the values differ from a new profile's in places, but
  // statistics have one default for both.
  EXPECT_EQ(p.bEnableStatistics, TProfileSettings{}.bEnableStatistics);
  EXPECT_FALSE(p.bEnableStatistics);
  EXPECT_EQ(p.iInterval, 0);
  EXPECT_EQ(p.aOadTime, QTime(12, 0, 0));
  EXPECT_EQ(p.aProfilePriority, ppNormal);
  EXPECT_TRUE(p.bDataTypeAll);
  EXPECT_EQ(p.aLastRun, 0);
}

TEST_F(TProfileStoreTest, ListSkipsReservedSortsWithoutCaseAndStopsAt70) {
  // "zeta" stands before the others in the file but sorts last. That shows whether the limit is
  // applied after sorting or to the order in the file.
  std::string text = "[Test|1]\nsetup=1\n[zeta]\n[Alpha]\n[beta]\n";
  // The leading zero keeps p00 to p69 in the order of their numbers when sorted as text. With
  // Alpha, beta and zeta that makes 73 usable names, three above the limit.
  for (int i = 0; i < 70; ++i) text += "[p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "]\n";
  writeStore(text);
  const std::vector<std::string> names = listProfiles();
  ASSERT_EQ(names.size(), 70u);
  EXPECT_EQ(names[0], "Alpha");
  EXPECT_EQ(names[1], "beta");
  // Alpha and beta take the places 0 and 1, so p00 is at 2 and p67 at 69, the last place.
  EXPECT_EQ(names[69], "p67");
  // Place 2 + 5, found although the case differs.
  EXPECT_EQ(findProfileIndex("P05"), 7);
  EXPECT_EQ(findProfileIndex("p68"), -1) << "the 71st profile is not found";
  EXPECT_EQ(findProfileIndex("zeta"), -1);
  EXPECT_EQ(findProfileIndex("Test|1"), -1);
  EXPECT_EQ(findProfileIndex("nope"), -1);
}

TEST_F(TProfileStoreTest, LongNamesAreCutInTheFileWhenFree) {
  // Each name has 69 characters, five more than are kept. The cut form of the second is already a
  // section of its own in the file below.
  const std::string longA = std::string(64, 'a') + "-tail", longB = std::string(64, 'b') + "-tail";
  writeStore("[" + longA + "]\nsetup=0\n[" + longB + "]\nsetup=0\n[" + std::string(64, 'b') + "]\nsetup=1\n");
  ASSERT_TRUE(writeFileAtomic(sideFilePath(longA, sfProgramsBefore), "/bin/true,,0,0,0\n"));
  // Listing is what shortens the names, and it changes the file itself, not just the returned
  // list; the checks after it read the file again.
  const std::vector<std::string> names = listProfiles();
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], std::string(64, 'a'));
  EXPECT_EQ(names[2], longB) << "the cut name is taken: the long one stays";
  const TIniFile ini(dataFilePath("profiles.dat"));
  EXPECT_FALSE(ini.sectionExists(longA));
  // The default is true, so false can only come from the stored setup=0: the contents moved along
  // with the name.
  EXPECT_FALSE(ini.readBool(std::string(64, 'a'), "setup", true));
  EXPECT_EQ(readProgramList(std::string(64, 'a'), raBeforeProfile).size(), 1u) << "side files follow the cut";
}

TEST_F(TProfileStoreTest, NewProfileNeverMergesIntoAnotherOfTheSameNameInOtherCase) {
  TProfileSettings first = fullProfile("Daily");
  ASSERT_TRUE(addProfile(first).ok());
  TProfileSettings second;
  second.sName = "daily";
  second.sSourceDir = "/other";
  const TSaveProfileResult r = addProfile(second);
  // The save succeeds under another name, so a caller has to go on with r.sName and not with the
  // name it asked for.
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.sName, "daily (1)");
  // The first profile keeps its own folder; sections are found without regard to case, so writing
  // to "daily" would have changed it.
  EXPECT_EQ(readProfileSettings("Daily").sSourceDir, "/home/u/Daten");
  EXPECT_EQ(readProfileSettings("daily (1)").sSourceDir, "/other");
  EXPECT_EQ(listProfiles().size(), 2u);
}

TEST_F(TProfileStoreTest, RenameKeepsRunStateAndMovesSideFiles) {
  TProfileSettings p = fullProfile("Old name");
  ASSERT_TRUE(editProfile(p, "Old name").ok());
  p.sName = "New name";
  // The old name is given in another case and still has to find the stored profile, as the single
  // entry in the list below shows.
  const TSaveProfileResult r = editProfile(p, "old NAME");
  ASSERT_TRUE(r.ok()) << r.sReason;
  EXPECT_EQ(listProfiles(), std::vector<std::string>{"New name"});
  const TProfileSettings back = readProfileSettings("New name");
  EXPECT_EQ(back.aLastRun, p.aLastRun);
  EXPECT_TRUE(back.bErrorFlag);
  EXPECT_EQ(back.iSourceDirSize, p.iSourceDirSize);
  EXPECT_EQ(back.aSourceDirLastCalculated, p.aSourceDirLastCalculated);
  EXPECT_EQ(back.sIncludeList, p.sIncludeList);
  EXPECT_EQ(back.aProgramsAfter.size(), 2u);
  // The full profile has both lists and programs before and after, so all kinds of side files
  // exist and each must have moved.
  for (TSideFile k : AllSideFiles) {
    EXPECT_FALSE(fileExists(sideFilePath("Old name", k))) << k;
    EXPECT_TRUE(fileExists(sideFilePath("New name", k))) << k;
  }
  // A change of case only is a rename too: the side files follow on a case-sensitive file system.
  p.sName = "NEW NAME";
  ASSERT_TRUE(editProfile(p, "New name").ok());
  EXPECT_EQ(listProfiles(), std::vector<std::string>{"NEW NAME"});
  EXPECT_TRUE(fileExists(sideFilePath("NEW NAME", sfIncludeList)));
  EXPECT_FALSE(fileExists(sideFilePath("New name", sfIncludeList)));
}

TEST_F(TProfileStoreTest, RefusedSavesChangeNothing) {
  TProfileSettings p = fullProfile("Keep");
  ASSERT_TRUE(editProfile(p, "Keep").ok());
  ASSERT_TRUE(addProfile(fullProfile("Other")).ok());
  // Taken after both profiles are stored. Each refusal below must leave exactly this text.
  const std::string before = storeText();

  TProfileSettings renamed = p;
  renamed.sName = "::**??";  // nothing left after cleaning
  TSaveProfileResult r = editProfile(renamed, "Keep");
  EXPECT_EQ(r.aOutcome, soRefused);
  EXPECT_FALSE(r.sMessage.empty());

  renamed.sName = "other";  // another profile's name
  EXPECT_EQ(editProfile(renamed, "Keep").aOutcome, soRefused);

  TProfileSettings comma = p;
  // The fields of a program line are separated by commas, so a comma inside the parameter would
  // shift all fields after it when read back.
  comma.aProgramsAfter[0].sParam = "--a,b";
  r = editProfile(comma, "Keep");
  EXPECT_EQ(r.aOutcome, soRefused);
  EXPECT_NE(r.sReason.find("comma"), std::string::npos);

  // A password that cannot be scrambled (the "scramblerkey" setting is no key) is never stored in clear.
  ASSERT_TRUE(writeFileAtomic(dataFilePath("settings.dat"), "[settings]\nscramblerkey=short\n"));
  TProfileSettings badPassword = p;
  badPassword.sArchivePassword = "anders";
  EXPECT_EQ(editProfile(badPassword, "Keep").aOutcome, soRefused);
  // The setting has to go before the final comparison, which reads the stored password back and
  // needs the key it was scrambled with.
  ASSERT_TRUE(removeFileIfExists(dataFilePath("settings.dat")));

  // A line break would be stored as a blank: the data would go to another folder.
  for (std::string TProfileSettings::*pPath :
       {&TProfileSettings::sSourceDir, &TProfileSettings::sDestinationDir, &TProfileSettings::sBackupDir}) {
    // A fresh copy for each of the three paths, so that every refusal is down to a single broken
    // field.
    TProfileSettings broken = p;
    broken.*pPath += "\nsecond";
    r = editProfile(broken, "Keep");
    EXPECT_EQ(r.aOutcome, soRefused);
    // The message shown to the user is in German; this is its word for a line break.
    EXPECT_NE(r.sMessage.find("Zeilenumbruch"), std::string::npos) << r.sMessage;
  }

  EXPECT_EQ(storeText(), before);
  for (TSideFile k : AllSideFiles) EXPECT_TRUE(fileExists(sideFilePath("Keep", k))) << k;
  // Reading the profile back also covers the contents of the side files, of which only the
  // existence was checked above.
  expectSameFields(p, readProfileSettings("Keep"));
}

TEST_F(TProfileStoreTest, FailedSaveRestoresStoreAndSideFiles) {
  TProfileSettings p = fullProfile("Safe");
  ASSERT_TRUE(editProfile(p, "Safe").ok());
  const std::string before = storeText();
  std::map<TSideFile, std::string> sideBefore;
  for (TSideFile k : AllSideFiles) sideBefore[k] = readWholeFile(sideFilePath("Safe", k)).value_or("?");

  // A crash between writing the temporary store and renaming it over the old one.
  setAtomicWriteFaultForTest([](const std::string& sTarget) { return !endsWith(sTarget, "/profiles.dat"); });
  // The fault hits only the store file; side files can still be written, renamed and removed. The
  // edit therefore asks for all of these, and the failed save has to undo them.
  TProfileSettings changed = p;
  changed.sName = "Safe renamed";
  changed.bDataTypeAll = true;  // would drop the list files
  changed.aProgramsBefore.clear();
  changed.aProgramsAfter = {program("/usr/bin/other", "", 0, false, false, scNormal, raAfterProfile)};
  const TSaveProfileResult r = editProfile(changed, "Safe");
  setAtomicWriteFaultForTest({});

  // This outcome says that the save failed but the old state is back. The restoring happened
  // inside editProfile, with the fault still in place.
  EXPECT_EQ(r.aOutcome, soFailedRestored);
  EXPECT_NE(r.sMessage.find("Safe renamed"), std::string::npos);
  EXPECT_EQ(storeText(), before);
  for (TSideFile k : AllSideFiles) {
    // Compared by content under the old name; the next check makes sure nothing is left under the
    // new one.
    EXPECT_EQ(readWholeFile(sideFilePath("Safe", k)).value_or("(missing)"), sideBefore[k]) << k;
    EXPECT_FALSE(fileExists(sideFilePath("Safe renamed", k))) << k;
  }
  EXPECT_FALSE(fileExists(storeBackupPath()));
  expectSameFields(p, readProfileSettings("Safe"));
  const std::string log = readWholeFile(dataFilePath("system.log")).value_or("");
  EXPECT_NE(log.find("Could not save the profile \"Safe renamed\""), std::string::npos);
}

TEST_F(TProfileStoreTest, CrashBeforeRenameLeavesOldStoreIntact) {
  TProfileSettings p;
  p.sName = "Before";
  ASSERT_TRUE(addProfile(p).ok());
  const std::string before = storeText();
  // Here every atomic write fails, whatever its target.
  setAtomicWriteFaultForTest([](const std::string&) { return false; });
  {
    // Works on the store directly, without saveProfile and its safety copy, so the old file
    // survives only because the new one never takes its place.
    TProfileStore store = openStore();
    store.ini().eraseSection("Before");
    store.ini().writeString("After", "setup", "1");
    EXPECT_FALSE(store.save().bOk);
  }
  setAtomicWriteFaultForTest({});
  EXPECT_EQ(storeText(), before);
  // Neither the erased section nor the added one reached the file.
  EXPECT_EQ(listProfiles(), std::vector<std::string>{"Before"});
}

TEST_F(TProfileStoreTest, EmptiedListsAndDeletionLeaveNoSideFiles) {
  TProfileSettings p = fullProfile("Lists");
  ASSERT_TRUE(editProfile(p, "Lists").ok());
  p.aProgramsBefore.clear();
  p.aProgramsAfter.clear();
  // Only blanks and a line break: such a list counts as empty, and its file is removed.
  p.sExcludeList = "  \n ";
  ASSERT_TRUE(editProfile(p, "Lists").ok());
  EXPECT_FALSE(fileExists(sideFilePath("Lists", sfProgramsBefore)));
  EXPECT_FALSE(fileExists(sideFilePath("Lists", sfProgramsAfter)));
  EXPECT_FALSE(fileExists(sideFilePath("Lists", sfExcludeList)));
  // The include list was not touched, so its file has to outlive the removal of the other three.
  EXPECT_TRUE(fileExists(sideFilePath("Lists", sfIncludeList)));

  // Stored in full again, so that the deletion has a side file of each kind to remove.
  p = fullProfile("Lists");
  ASSERT_TRUE(editProfile(p, "Lists").ok());
  EXPECT_TRUE(deleteProfile("LISTS"));
  // The first call found the profile in another case and removed it, so there is nothing left for
  // this one.
  EXPECT_FALSE(deleteProfile("Lists"));
  for (TSideFile k : AllSideFiles) EXPECT_FALSE(fileExists(sideFilePath("Lists", k))) << k;
  // A later profile of the same name inherits nothing.
  TProfileSettings fresh;
  fresh.sName = "Lists";
  ASSERT_TRUE(addProfile(fresh).ok());
  const TProfileSettings back = readProfileSettings("Lists");
  EXPECT_TRUE(back.aProgramsBefore.empty());
  EXPECT_TRUE(back.aProgramsAfter.empty());
  EXPECT_TRUE(back.sIncludeList.empty());
  EXPECT_NE(readWholeFile(dataFilePath("system.log")).value_or("").find("Profile \"Lists\" deleted"),
            std::string::npos);
}

TEST_F(TProfileStoreTest, ProgramListsDropBadLinesAndThisProgram) {
  ASSERT_TRUE(addProfile(fullProfile("Progs")).ok());
  // A line holds path, parameter, delay, force, wait and window state. The second line has five
  // fields and is dropped. The third and fourth name this program, once by file name in other case
  // and folder and once by its own path, and are left out too. The first line ends in CR LF, which
  // must not harm its last field.
  ASSERT_TRUE(writeFileAtomic(sideFilePath("Progs", sfProgramsAfter),
                              "/bin/a,x,5,1,0,2\r\n"
                              "/bin/too,few,1,1,1\n"
                              "/opt/vorsa/VORSA-BACKUP,,0,0,0,0\n" +
                                  executablePath() + ",,0,0,0,0\n"
                                  "/bin/b,,0,0,1,0\n"));
  const auto list = readProgramList("Progs", raAfterProfile);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].sFilePath, "/bin/a");
  EXPECT_EQ(list[0].iDelay, 5);
  EXPECT_TRUE(list[0].bForceExecution);
  EXPECT_FALSE(list[0].bWaitForCompletion);
  EXPECT_EQ(list[0].iShowCommand, scMaximised);
  EXPECT_EQ(list[1].sFilePath, "/bin/b");
  EXPECT_TRUE(list[1].bWaitForCompletion);

  const TFileResult r = writeProgramList("Progs", raBeforeProfile, {program("/bin/a,b", "", 0, false, false, scNormal, raBeforeProfile)});
  EXPECT_FALSE(r.bOk);
  // One entry with a comma in its path refuses the whole list before the file is touched, so the
  // single program of the full profile is still there.
  EXPECT_EQ(readProgramList("Progs", raBeforeProfile).size(), 1u) << "the old list stays";
}

TEST_F(TProfileStoreTest, NonUtf8NamesAndPathsSurvive) {
  // Bytes such as E9 or FF standing alone are not valid UTF-8. File names on Linux may hold them,
  // so they have to pass through the store unchanged.
  TProfileSettings p = fullProfile("Caf\xE9 \xFF");
  p.sSourceDir = "/home/u/M\xFCll/";
  p.sIncludeList = "./\xE4rger/*";
  p.aProgramsBefore[0].sFilePath = "/opt/\xFE/run";
  const TSaveProfileResult r = addProfile(p);
  ASSERT_TRUE(r.ok()) << r.sReason;
  EXPECT_EQ(listProfiles(), std::vector<std::string>{"Caf\xE9 \xFF"});
  // Searched with the ASCII letters in another case; the bytes outside ASCII are the same as in
  // the stored name.
  const TProfileSettings back = readProfileSettings("CAF\xE9 \xFF");
  EXPECT_EQ(back.sName, "Caf\xE9 \xFF");
  EXPECT_EQ(back.sSourceDir, "/home/u/M\xFCll");
  EXPECT_EQ(back.sIncludeList, "./\xE4rger/*");
  ASSERT_EQ(back.aProgramsBefore.size(), 1u);
  EXPECT_EQ(back.aProgramsBefore[0].sFilePath, "/opt/\xFE/run");
}

TEST_F(TProfileStoreTest, ConcurrentSavesLoseNoChange) {
  constexpr int kRounds = 40;
  std::atomic<int> iFailures{0};
  // Each save rewrites a file that holds both profiles. If reading, changing and writing were not
  // one locked step, one thread could put back an old state of the other's profile.
  auto worker = [&](const std::string& sName) {
    TProfileSettings p;
    p.sName = sName;
    if (!addProfile(p).ok()) ++iFailures;
    for (int i = 0; i < kRounds; ++i) {
      p.iBackups = i;
      if (!editProfile(p, sName).ok()) ++iFailures;
      // The other writers go through the same lock (an edit resets the flag again).
      if (i % 4 == 0 && !setErrorFlag(sName, true)) ++iFailures;
    }
  };
  std::thread a(worker, "Left"), b(worker, "Right");
  a.join();
  b.join();
  EXPECT_EQ(iFailures.load(), 0);
  EXPECT_EQ(listProfiles(), (std::vector<std::string>{"Left", "Right"}));
  // The last round writes 39. A smaller number would mean that a later save of the other thread
  // brought back an older state.
  EXPECT_EQ(readProfileSettings("Left").iBackups, kRounds - 1);
  EXPECT_EQ(readProfileSettings("Right").iBackups, kRounds - 1);
}

TEST_F(TProfileStoreTest, DataFilesArePrivate) {
  // This folder does not exist yet, so its mode is the one the program gives it at the first save.
  const std::string dir = FaTemp.path() + "/fresh/Vorsa";
  setDataDirectory(dir);
  ASSERT_TRUE(addProfile(fullProfile("Private")).ok());
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::vector<std::string> files = {dataFilePath("profiles.dat")};
  for (TSideFile k : AllSideFiles) files.push_back(sideFilePath("Private", k));
  for (const std::string& f : files) {
    ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
  // The safety copy holds the same data as the store, scrambled passwords included, and needs the
  // same narrow rights.
  ASSERT_TRUE(backupStore());
  ASSERT_EQ(::stat(storeBackupPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TProfileStoreTest, ErrorFlags) {
  TProfileSettings p;
  p.sName = "A";
  ASSERT_TRUE(addProfile(p).ok());
  p.sName = "B";
  ASSERT_TRUE(addProfile(p).ok());
  // The result says whether the flag changed, not whether the profile exists; a flag already clear
  // gives false.
  EXPECT_FALSE(setErrorFlag("A", false)) << "nothing to clear";
  EXPECT_TRUE(setErrorFlag("a", true));
  EXPECT_TRUE(setErrorFlag("B", true));
  EXPECT_FALSE(setErrorFlag("missing", true));
  // Setting a flag on an unknown profile must not create a section, which would show up as an
  // empty profile.
  EXPECT_FALSE(TIniFile(dataFilePath("profiles.dat")).sectionExists("missing"));
  // Counts the profiles whose flag was really cleared, so the second call below returns 0.
  EXPECT_EQ(resetAllErrorFlags(), 2);
  EXPECT_FALSE(readProfileSettings("A").bErrorFlag);
  EXPECT_EQ(resetAllErrorFlags(), 0);
}

TEST_F(TProfileStoreTest, SafetyCopyRoundTrip) {
  EXPECT_TRUE(backupStore()) << "nothing to copy is no failure";
  // With no store saved yet there is no copy either, and restoring has to report that.
  EXPECT_FALSE(restoreStore());
  TProfileSettings p;
  p.sName = "One";
  ASSERT_TRUE(addProfile(p).ok());
  ASSERT_TRUE(backupStore());
  // Deleting leaves the safety copy alone, which is why the profile can be brought back two lines
  // further on.
  ASSERT_TRUE(deleteProfile("One"));
  EXPECT_TRUE(listProfiles().empty());
  ASSERT_TRUE(restoreStore());
  EXPECT_EQ(listProfiles(), std::vector<std::string>{"One"});
  ASSERT_TRUE(backupStore());
  EXPECT_TRUE(discardBackup());
  EXPECT_FALSE(fileExists(storeBackupPath()));
}

TEST_F(TProfileStoreTest, StoreThatCannotBeReadIsNeverOverwritten) {
  struct TCase {
    const char* sLabel;
    std::function<void(const std::string&)> make;
  };
  // Three ways to make reading go wrong: opening a fifo without a writer blocks, /dev/zero never
  // ends, and a folder is not a file. The store must notice this beforehand instead of hanging.
  const std::vector<TCase> cases = {
      {"Fifo", [](const std::string& s) { ASSERT_EQ(::mkfifo(s.c_str(), 0600), 0); }},
      {"LinkToZero", [](const std::string& s) { ASSERT_EQ(::symlink("/dev/zero", s.c_str()), 0); }},
      {"Folder", [](const std::string& s) { ASSERT_TRUE(ensureDirectory(s)); }},
  };
  const std::string path = dataFilePath("profiles.dat");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sLabel);
    c.make(path);
    struct stat before {};
    // lstat looks at the entry itself, so a link that was replaced by a file would be noticed.
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    EXPECT_TRUE(listProfiles().empty());
    TProfileSettings p;
    p.sName = "New";
    const TSaveProfileResult r = addProfile(p);
    // Refused, not taken for an empty store: a save based on "no profiles" would put a new file in
    // place of the user's data.
    EXPECT_EQ(r.aOutcome, soRefused);
    EXPECT_NE(r.sMessage.find(path), std::string::npos) << r.sMessage;
    EXPECT_FALSE(setErrorFlag("New", true));
    EXPECT_FALSE(setUnfinishedMove("New", true));
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    // A rename over the entry would leave another inode here, even if a file of the same kind
    // stood there.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_FALSE(pathExists(storeBackupPath()));
    ::unlink(path.c_str());
    ::rmdir(path.c_str());
  }
  // The loop has removed each entry again, the link and the fifo with unlink and the folder with
  // rmdir; only the log tells of the refusals.
  const std::string log = readWholeFile(dataFilePath("system.log")).value_or("");
  EXPECT_NE(log.find("cannot be read and is not written"), std::string::npos);
}

TEST_F(TProfileStoreTest, LargeStoreOpensQuickly) {
  std::string text;
  for (int i = 0; i < 50000; ++i)
    text += "[Profile " + std::to_string(i) + "]\nsourcedir=/s\ndestinationdir=/d\ncopymode=1\nerrorflag=0\n";
  writeStore(text);
  // Measures processor time, not elapsed time, so waiting for other programs does not count.
  const int64_t start = test::cpuTimeMs();
  const std::vector<std::string> names = listProfiles();
  // In sorted order this name lies far beyond the listed ones. Reading by name is not bound by the
  // limit of the list.
  const TProfileSettings p = readProfileSettings("profile 49999");
  const int64_t ms = test::cpuTimeMs() - start;
  EXPECT_EQ(names.size(), size_t(MaxProfiles));
  EXPECT_EQ(p.aCopyMode, _ExactCopy);
  EXPECT_LT(ms, 1000 * test::timingAllowance()) << "ms";
}

TEST_F(TProfileStoreTest, StoreRewrittenByAnotherProgramKeepsBothChanges) {
  writeStore("[Mine]\ncopymode=1\n[Theirs]\ncopymode=2\n");
  {
    // The store has read the file at this point and knows nothing of the section added next.
    TProfileStore store = openStore();
    // Another program rewrites the file while this cycle has it open.
    writeStore("[Mine]\ncopymode=1\n[Theirs]\ncopymode=2\n[Added]\ncopymode=3\n");
    store.ini().writeBool("Mine", "errorflag", true);
    // Saving has to apply its own change to the file as it is now. Writing back what was read at
    // opening would drop [Added].
    ASSERT_TRUE(store.save());
  }
  EXPECT_EQ(listProfiles(), (std::vector<std::string>{"Added", "Mine", "Theirs"}));
  EXPECT_TRUE(readProfileSettings("Mine").bErrorFlag);
  EXPECT_EQ(readProfileSettings("Added").aCopyMode, _ExactMove);
}

TEST_F(TProfileStoreTest, EditKeepsTheMarkOfAnUnfinishedMove) {
  TProfileSettings p;
  p.sName = "Move";
  p.aCopyMode = _ExactMove;
  ASSERT_TRUE(addProfile(p).ok());
  ASSERT_TRUE(setUnfinishedMove("Move", true));
  // p never had the mark set, so the edit has to take it from the stored profile, and does so
  // across a rename as well.
  p.sName = "Moved";
  ASSERT_TRUE(editProfile(p, "Move").ok());
  EXPECT_TRUE(readProfileSettings("Moved").bUnfinishedMove);
  ASSERT_TRUE(setUnfinishedMove("moved", false));
  // Clearing removes the key instead of writing a zero.
  EXPECT_FALSE(TIniFile(dataFilePath("profiles.dat")).valueExists("Moved", kUnfinishedMoveKey));
}

TEST_F(TProfileStoreTest, HooksRunOutsideTheLock) {
  std::vector<std::string> events;
  auto lockIsFree = [] {
    // Another thread can take the store lock only when the store released it.
    bool bFree = false;
    std::thread t([&] {
      // try_lock returns at once, so a store that calls a hook with its lock held gives a failed
      // check and no deadlock.
      bFree = profileStoreLock().try_lock();
      if (bFree) profileStoreLock().unlock();
    });
    t.join();
    return bFree;
  };
  TProfileStoreHooks hooks;
  // A fixed distance that no interval would give by chance, so a next run of this size must come
  // from the hook.
  hooks.computeNextRun = [](const TProfileSettings&, int64_t iNow) { return iNow + 4242; };
  // The second argument is the old name. It is empty for a new profile, which gives the "saved
  // Hooked<" expected below.
  hooks.onProfileSaved = [&](const std::string& s, const std::string& o) {
    events.push_back("saved " + s + "<" + o + (lockIsFree() ? "" : " LOCKED"));
  };
  hooks.onProfileDeleted = [&](const std::string& s) { events.push_back("deleted " + s); };
  hooks.deduplicateNextRuns = [&] { events.push_back(std::string("dedup") + (lockIsFree() ? "" : " LOCKED")); };
  setProfileStoreHooks(hooks);

  TProfileSettings p;
  p.sName = "Hooked";
  // For this mode the built-in simpleNextRun returns 0, so any next run in the file was supplied
  // by the hook.
  p.aIntervalMode = imOnChange;
  const int64_t before = localUnixNow();
  ASSERT_TRUE(addProfile(p).ok());
  // Not an exact comparison, because the save may take its time a second later than the test did.
  EXPECT_GE(readProfileSettings("Hooked").aNextRun, before + 4242);
  p.sName = "Hooked2";
  ASSERT_TRUE(editProfile(p, "Hooked").ok());
  ASSERT_TRUE(deleteProfile("Hooked2"));
  // With each save the next runs are sorted out first and the listener is told after that; a
  // deletion brings only its own event.
  EXPECT_EQ(events, (std::vector<std::string>{"dedup", "saved Hooked<", "dedup", "saved Hooked2<Hooked",
                                              "deleted Hooked2"}));
}

TEST(TSimpleNextRunTest, FollowsTheIntervalMode) {
  // A fixed moment, 14:00, keeps the daily cases independent of when the test runs. 18:30 is still
  // to come and stays on the same day, 9:15 has passed and moves to the next, and 14:00 itself
  // also moves, as a run must lie after now.
  const int64_t now = localUnixFromParts(2024, 5, 10, 14, 0, 0);
  TProfileSettings p;
  struct TCase {
    TIntervalModes aMode;
    int iInterval;
    QTime aTime;
    int64_t iExpected;
  } cases[] = {{imManual, 5, QTime(12, 0), 0},
               {imOnChange, 5, QTime(12, 0), 0},
               {imMinutes, 10, QTime(12, 0), now + 600},
               {imHours, 2, QTime(12, 0), now + 7200},
               {imDays, 7, QTime(12, 0), now + 7 * 86400},
               {imMinutes, 0, QTime(12, 0), now + 1},
               {imDaily, 1, QTime(18, 30), localUnixFromParts(2024, 5, 10, 18, 30, 0)},
               {imDaily, 1, QTime(9, 15), localUnixFromParts(2024, 5, 11, 9, 15, 0)},
               {imDaily, 1, QTime(14, 0), localUnixFromParts(2024, 5, 11, 14, 0, 0)}};
  // The one profile is reused, so each case sets all three fields the result depends on. An
  // interval of 0 minutes gives now + 1, never now itself, and 7 days give 604800 seconds.
  for (const TCase& c : cases) {
    p.aIntervalMode = c.aMode;
    p.iInterval = c.iInterval;
    p.aOadTime = c.aTime;
    EXPECT_EQ(simpleNextRun(p, now), c.iExpected) << c.aMode << " " << c.aTime.toString().toStdString();
  }
}

}  // namespace
}  // namespace vorsa
