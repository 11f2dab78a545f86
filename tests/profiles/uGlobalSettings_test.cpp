/*
 * Checks how settings.dat becomes a TGlobalSettings record, how that record is written back, and
 * which engine options follow from it. The reading tests parse text held in memory and pass in the
 * processor count and the logging level, so they depend neither on the disk nor on the computer.
 * The file tests work in a temporary data directory: they write through writeOptions or
 * saveWindowState and read the result back with readSettings. readGlobalSettings also publishes
 * values in the process-wide appState, so the fixture resets that state after each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "common/uScrambler.h"
#include "platform/_functions_files.h"
#include "platform/uAutostart.h"
#include "profiles/uGlobalSettings.h"
#include "support/uTestSupport.h"

using namespace vorsa;

namespace {

// Parses the text without a file behind it.
TIniFile iniOf(const std::string& sText) {
  TIniFile ini;
  ini.setText(sText);
  return ini;
}

// aCurrent is the logging level in force, which is kept when the text names no valid one. The
// processor count is fixed here so that results do not change with the computer running the test.
TGlobalSettings readText(const std::string& sText, int iProcessors = 4,
                         TEventLogging aCurrent = elLogEverything) {
  return readSettings(iniOf(sText), {iProcessors, aCurrent});
}

}  // namespace

TEST(GlobalSettingsRead, EmptyFileGivesEveryDefault) {
  // Six processors differ from the helper's usual four, so the thread number checked below can
  // only come from this argument.
  const TGlobalSettings s = readText("[settings]\n", 6);
  const TGlobalSettings d;  // the record's own defaults, except what depends on the computer
  EXPECT_EQ(s.iLanguage, -1);
  EXPECT_EQ(s.iSaveLogsForDays, 7);
  EXPECT_EQ(s.aEventLogging, elLogEverything);
  EXPECT_FALSE(s.bIgnoreNewDevices);
  EXPECT_TRUE(s.slIgnoreDrives.empty());
  EXPECT_EQ(s.iCopyPriority, 1);
  EXPECT_TRUE(s.bShowProgress);
  EXPECT_EQ(s.aProgressType, ptProgressWithDetails);
  EXPECT_FALSE(s.bStartWithWindows);
  EXPECT_EQ(s.iWaitAfterStart, 0);
  EXPECT_FALSE(s.bStartMinimised);
  EXPECT_FALSE(s.bHideSysIcon);
  EXPECT_FALSE(s.bMinimizeToTrayOnClose);
  EXPECT_TRUE(s.bShowExitDlg);
  EXPECT_TRUE(s.bShowSplashScreen);
  EXPECT_TRUE(s.bMsgBoxShowCountdown);
  EXPECT_EQ(s.iMsgBoxCountdown, 30);
  EXPECT_TRUE(s.bEnableLowMemoryWarning);
  EXPECT_TRUE(s.bMoveFilesToBin);
  EXPECT_TRUE(s.bShowBalloonHints);
  EXPECT_TRUE(s.bShowAnimatedTrayIcon);
  EXPECT_FALSE(s.bUseMultithreading);
  EXPECT_EQ(s.iMtMaxThreadNr, 6);  // the processor count
  EXPECT_EQ(s.iMtMinCopyVolume, 250);
  EXPECT_FALSE(s.bUseMultithreadingAdvanced);
  EXPECT_FALSE(s.bNotEnabled);
  EXPECT_EQ(s.sNotEmail, "");
  EXPECT_EQ(s.sNotSmtp, "");
  EXPECT_EQ(s.sNotUsername, "");
  EXPECT_EQ(s.sNotPassword, "");
  EXPECT_FALSE(s.bNotLoginRequired);
  EXPECT_FALSE(s.bNotOnlyOnErrors);
  EXPECT_EQ(s.iNotPort, 587);
  EXPECT_FALSE(s.bUseSsl);
  EXPECT_EQ(s.iTlsMode, -1);
  EXPECT_EQ(s.sNotCaFile, "");
  // Without a key in the file the built-in one applies, so the mail texts can be read and written
  // from the first start.
  EXPECT_EQ(s.sScramblerKey, kDefaultScramblerKey);
  EXPECT_FALSE(s.bUseAutoUpdater);
  EXPECT_TRUE(s.bConfirmUpdateInstallation);
  EXPECT_EQ(s.iAutoUpdaterInterval, 7);
  EXPECT_FALSE(s.bSilentUpdate);
  EXPECT_EQ(s.iArchitecture, 0);
  EXPECT_EQ(s.sProfileGroups, "");
  EXPECT_EQ(s.sLastSelectedProfiles, "");
  EXPECT_EQ(s.sArchiveTmpFile, "");
  // Absence means that no correct shutdown was recorded; saveWindowState is what sets this key.
  EXPECT_FALSE(s.bCorrectShutdown);
  EXPECT_EQ(s.iGroupPos, 0);
  EXPECT_EQ(s.iView, 4);
  EXPECT_EQ(s.aCols, (std::array<int, 6>{20, 15, 15, 11, 19, 19}));
  EXPECT_EQ(s.aColsListDetails, (std::array<int, 2>{41, 55}));
  EXPECT_TRUE(s.bSearchVisible);
  EXPECT_EQ(s.aSearchOptions.aFlags, (std::array<bool, 7>{true, true, true, true, true, true, false}));
  EXPECT_EQ(s.aSearchOptions.sText, "");
  EXPECT_EQ(s.iLastGroup, 0);
  EXPECT_TRUE(s.bShowToolbar && s.bShowStatusbar && s.bShowTips);
  EXPECT_TRUE(s.bShowSilentModeDlg && s.bShowRestartDlg && s.bShowProfSettingsDlg && s.bTooManyFilesDlg &&
              s.bShowCrashedDlg);
  EXPECT_EQ(s.aForm.iWidth, 910);
  EXPECT_EQ(s.aForm.iHeight, 650);
  // The default size applies by itself, and a missing position is reported through this flag
  // instead of as coordinates 0, 0.
  EXPECT_FALSE(s.aForm.bHasPosition);
  EXPECT_EQ(s.aLogForm.iWidth, 1000);
  EXPECT_EQ(s.aLogForm.iHeight, 600);
  EXPECT_EQ(s.aPreviewForm.iWidth, 1000);
  EXPECT_EQ(s.aPreviewForm.iHeight, 600);
  EXPECT_FALSE(s.aLogForm.bHasPosition || s.aPreviewForm.bHasPosition || s.aDetailsForm.bHasPosition);
  EXPECT_EQ(s.iUpdateLastCheck, 0);
  EXPECT_FALSE(s.bHasOldVersion);
  EXPECT_FALSE(s.bSendUsageData);
  // Garbage in every value reads like absence.
  TGlobalSettings g = readText("[settings]\nlanguage=x\nnotport=\nshowprogress=yes\nview=4.5\ncopypriority=9\n", 6);
  EXPECT_EQ(g.iLanguage, d.iLanguage);
  EXPECT_EQ(g.iNotPort, 587);
  EXPECT_TRUE(g.bShowProgress);
  EXPECT_EQ(g.iView, 4);
  EXPECT_EQ(g.iCopyPriority, 1);
}

TEST(GlobalSettingsRead, NumbersAreClamped) {
  // The pointer to a member lets one table name both the line to read and the field it must end up
  // in.
  struct TCase {
    const char* sLine;
    int TGlobalSettings::*pField;
    int iExpected;
  };
  // Out-of-range values are not all treated alike. The wait is cut to 0..3600, while negative days
  // and countdowns fall back to their defaults. A thread number that is too high gives 2, and 0
  // gives the processor count. Zero days is a valid setting and must not turn into 7.
  const TCase cases[] = {
      {"waitafterstart=5000", &TGlobalSettings::iWaitAfterStart, 3600},
      {"waitafterstart=-5", &TGlobalSettings::iWaitAfterStart, 0},
      {"waitafterstart=3600", &TGlobalSettings::iWaitAfterStart, 3600},
      {"mtmaxthreadnr=40", &TGlobalSettings::iMtMaxThreadNr, 2},
      {"mtmaxthreadnr=25", &TGlobalSettings::iMtMaxThreadNr, 25},
      {"mtmaxthreadnr=0", &TGlobalSettings::iMtMaxThreadNr, 4},  // no copy thread at all cannot work
      {"savelogsfordays=-3", &TGlobalSettings::iSaveLogsForDays, 7},
      {"savelogsfordays=0", &TGlobalSettings::iSaveLogsForDays, 0},
      {"msgboxcountdown=-1", &TGlobalSettings::iMsgBoxCountdown, 30},
  };
  for (const TCase& c : cases) {
    // The four processors are what mtmaxthreadnr=0 is expected to yield.
    const TGlobalSettings s = readText(std::string("[settings]\n") + c.sLine + "\n", 4);
    EXPECT_EQ(s.*c.pField, c.iExpected) << c.sLine;
  }
}

TEST(GlobalSettingsRead, MultithreadingNeedsTwoProcessors) {
  // Both switches are on in the text, so with one processor it is the computer alone that turns
  // them off.
  const std::string text = "[settings]\nusemultithreading=1\nusemultithreadingadvanced=1\n";
  TGlobalSettings one = readText(text, 1);
  EXPECT_FALSE(one.bUseMultithreading);
  EXPECT_FALSE(one.bUseMultithreadingAdvanced);
  TGlobalSettings two = readText(text, 2);
  EXPECT_TRUE(two.bUseMultithreading);
  EXPECT_TRUE(two.bUseMultithreadingAdvanced);
  // Advanced alone means nothing.
  EXPECT_FALSE(readText("[settings]\nusemultithreadingadvanced=1\n", 8).bUseMultithreadingAdvanced);
}

TEST(GlobalSettingsRead, EnumerationNames) {
  EXPECT_EQ(readText("[settings]\neventloggingtype=elLogNothing\n").aEventLogging, elLogNothing);
  // The level in force differs from the one in the text, so the result cannot come from the
  // fallback.
  EXPECT_EQ(readText("[settings]\neventloggingtype=elLogOnlyErrorsAndSummary\n", 4, elLogNothing).aEventLogging,
            elLogOnlyErrorsAndSummary);
  // The shorter name earlier versions wrote is still understood.
  EXPECT_EQ(readText("[settings]\neventloggingtype=elLogOnlyErrors\n", 4, elLogNothing).aEventLogging,
            elLogOnlyErrorsAndSummary);
  // A misspelt name keeps the level in force, whatever it is.
  EXPECT_EQ(readText("[settings]\neventloggingtype=elLogNothin\n", 4, elLogOnlyErrorsAndSummary).aEventLogging,
            elLogOnlyErrorsAndSummary);
  // Levels are stored by name, so a number counts as unknown and leaves the level as it was.
  EXPECT_EQ(readText("[settings]\neventloggingtype=2\n", 4, elLogNothing).aEventLogging, elLogNothing);
  EXPECT_EQ(readText("[settings]\nprogresstype=ptProgressInSystemTray\n").aProgressType, ptProgressInSystemTray);
  EXPECT_EQ(readText("[settings]\nprogresstype=ptNoProgress\n").aProgressType, ptNoProgress);
  // The progress type has no value in force to keep, so an unknown one gives the default.
  EXPECT_EQ(readText("[settings]\nprogresstype=3\n").aProgressType, ptProgressWithDetails);
}

TEST(GlobalSettingsRead, ListsTakeDefaultsPerEntry) {
  // Entries count by position. In cols the "abc", the empty fourth and the missing sixth entry
  // become 15, 11 and 19, while their neighbours keep what was stored. In searchoptions everything
  // after the seventh flag is the search text, so its own "|" must not split it.
  TGlobalSettings s = readText(
      "[settings]\ncols=30|abc|10||7\ncolslistdetails=x|60\n"
      "searchoptions=0|-1|0|True|0|0|-1|find|me\nignoredrives=/media/usb| /mnt/backup |\n");
  EXPECT_EQ(s.aCols, (std::array<int, 6>{30, 15, 10, 11, 7, 19}));
  EXPECT_EQ(s.aColsListDetails, (std::array<int, 2>{41, 60}));
  EXPECT_EQ(s.aSearchOptions.aFlags, (std::array<bool, 7>{false, true, false, true, false, false, true}));
  EXPECT_EQ(s.aSearchOptions.sText, "find|me");
  // Paths are trimmed, and the empty piece after the last "|" gives no entry.
  EXPECT_EQ(s.slIgnoreDrives, (std::vector<std::string>{"/media/usb", "/mnt/backup"}));
  // Seven flags alone: an empty search text.
  TGlobalSettings seven = readText("[settings]\nsearchoptions=0|0|0|0|0|0|0\n");
  // All seven flags are off here, though six of them are on by default, so stored zeros must win
  // over the defaults.
  EXPECT_EQ(seven.aSearchOptions.aFlags, (std::array<bool, 7>{}));
  EXPECT_EQ(seven.aSearchOptions.sText, "");
}

TEST(GlobalSettingsRead, WindowPositionNeedsBothCoordinates) {
  // logform and previewform hold one coordinate each, which is not enough to place a window. The
  // sizes are read independently of that: previewform keeps its width of 800 and gets the default
  // height of 600.
  TGlobalSettings s = readText(
      "[settings]\n[form]\nwidth=1200\nheight=700\nposx=10\nposy=-20\n"
      "[logform]\nposx=5\n[previewform]\nposy=5\nwidth=800\n[detailsform]\nposx=1\nposy=2\nwidth=640\n");
  EXPECT_EQ(s.aForm.iWidth, 1200);
  EXPECT_EQ(s.aForm.iHeight, 700);
  EXPECT_TRUE(s.aForm.bHasPosition);
  // A negative coordinate is valid and is not cut to 0, as a screen can lie above or left of the
  // main one.
  EXPECT_EQ(s.aForm.iPosY, -20);
  EXPECT_FALSE(s.aLogForm.bHasPosition);
  EXPECT_FALSE(s.aPreviewForm.bHasPosition);
  EXPECT_EQ(s.aPreviewForm.iWidth, 800);
  EXPECT_EQ(s.aPreviewForm.iHeight, 600);
  EXPECT_TRUE(s.aDetailsForm.bHasPosition);
  EXPECT_EQ(s.aDetailsForm.iWidth, 640);
}

TEST(GlobalSettingsDerive, SilentModeTurnsOffBalloonsAndDetailAndTrayProgress) {
  struct TCase {
    // Each row gives the stored type and the show switch, then the silent mode, then the three
    // displays expected to be on.
    TProcessTypes aType;
    bool bShow, bSilent;
    bool bMain, bDetails, bTray;
  };
  // At most one display is on in any row. Silent mode suppresses the details and the tray but
  // leaves the progress on the main form, and bShowProgress off suppresses whatever type is
  // stored.
  const TCase cases[] = {
      {ptProgressWithDetails, true, false, false, true, false},
      {ptProgressWithDetails, true, true, false, false, false},
      {ptProgressInSystemTray, true, false, false, false, true},
      {ptProgressInSystemTray, true, true, false, false, false},
      {ptProgressOnlyOnMainForm, true, true, true, false, false},
      {ptProgressOnlyOnMainForm, false, false, false, false, false},
      {ptProgressWithDetails, false, false, false, false, false},
  };
  for (const TCase& c : cases) {
    TGlobalSettings s;
    s.aProgressType = c.aType;
    s.bShowProgress = c.bShow;
    TEngineOptions o = deriveEngineOptions(s, c.bSilent, "x64");
    EXPECT_EQ(o.bProgressMainForm, c.bMain) << c.aType << c.bShow << c.bSilent;
    EXPECT_EQ(o.bProgressDetails, c.bDetails) << c.aType << c.bShow << c.bSilent;
    EXPECT_EQ(o.bProgressTray, c.bTray) << c.aType << c.bShow << c.bSilent;
    // The record's default has the hints on, so silent mode alone decides here.
    EXPECT_EQ(o.bShowBalloonHints, !c.bSilent);
  }
  TGlobalSettings s;
  s.bMinimizeToTrayOnClose = true;
  s.iArchitecture = 7;
  TEngineOptions o = deriveEngineOptions(s, false, "x86");
  // Closing the window must not end the program when it is meant to go to the tray.
  EXPECT_FALSE(o.bCloseExits);
  EXPECT_EQ(o.sUpdateArchitecture, "x86");  // unknown value: unchanged
  // A known value replaces the architecture passed in, here x86 by x64.
  s.iArchitecture = 1;
  EXPECT_EQ(deriveEngineOptions(s, false, "x86").sUpdateArchitecture, "x64");
}

// The setters under test change global state that outlives a test, so everything they touch is put
// back here.
class TGlobalSettingsFile : public vorsa::test::TDataDirTest {
protected:
  std::string settingsPath() const { return FsDataDir + "/settings.dat"; }
  // A missing file reads as empty text, so comparisons fail with a readable difference instead of
  // an exception.
  std::string settingsText() const { return readWholeFile(settingsPath()).value_or(""); }
  void TearDown() override {
    // A hook may hold a reference to a local variable of the test body, which is gone by now. It
    // has to be removed before anything calls it again.
    setLogPruneHook({});
    appState().aEventLogging = elLogEverything;
    appState().aSavedEventLogging = elLogEverything;
    appState().bSilentMode = false;
    TDataDirTest::TearDown();
  }
};

TEST_F(TGlobalSettingsFile, FirstStartCreatesSettingsFileOnce) {
  ASSERT_TRUE(ensureSettingsFile());
  EXPECT_EQ(settingsText(), "[settings]\n");
  struct stat st {};
  ASSERT_EQ(::stat(settingsPath().c_str(), &st), 0);
  // Only the owner may read or write the file, which also holds the mail login. The mask removes
  // the file type bits from st_mode.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  writeFileAtomic(settingsPath(), "[settings]\nlanguage=1\n");
  ASSERT_TRUE(ensureSettingsFile());
  EXPECT_EQ(settingsText(), "[settings]\nlanguage=1\n");  // an existing file is left alone
}

TEST_F(TGlobalSettingsFile, ReaderPublishesLoggingAndCallsPruneHook) {
  std::vector<int> pruned;
  // Records the calls in order, so both a missing call and a surplus one would show.
  setLogPruneHook([&](int iDays) { pruned.push_back(iDays); });

  writeFileAtomic(settingsPath(), "[settings]\neventloggingtype=elLogNothing\nsavelogsfordays=0\nwaitafterstart=90\n");
  readGlobalSettings(true, true);
  EXPECT_EQ(appState().aEventLogging.load(), elLogNothing);
  EXPECT_EQ(appState().aSavedEventLogging.load(), elLogNothing);
  // With 0 the hook is not called at all, so it never has to treat 0 as a special number of days.
  EXPECT_TRUE(pruned.empty());  // 0 keeps every log
  EXPECT_EQ(globalSettings().iWaitAfterStart, 90);

  // The logging name is misspelt on purpose, so the level published by the first read has to stay
  // in force.
  writeFileAtomic(settingsPath(), "[settings]\neventloggingtype=elLogEveryting\nsavelogsfordays=-4\n");
  readGlobalSettings(false, false);
  EXPECT_EQ(appState().aEventLogging.load(), elLogNothing);  // misspelt: unchanged
  EXPECT_EQ(appState().aSavedEventLogging.load(), elLogNothing);
  // The -4 reads as the default 7, and that corrected number is what reaches the hook.
  EXPECT_EQ(pruned, std::vector<int>{7});
  // The second file has no waitafterstart. The record is replaced as a whole, so the 90 from the
  // first read must not linger.
  EXPECT_EQ(globalSettings().iWaitAfterStart, 0);

  // An open file passed in is read instead of the one on disk.
  TIniFile open;
  open.setText("[settings]\neventloggingtype=elLogOnlyErrorsAndSummary\nshowballoonhints=1\n");
  // Silent mode has to be set before the read, because the engine options are derived during it.
  // It then wins over showballoonhints=1 in the text.
  appState().bSilentMode = true;
  readGlobalSettings(false, false, &open);
  EXPECT_EQ(appState().aEventLogging.load(), elLogOnlyErrorsAndSummary);
  EXPECT_FALSE(engineOptions().bShowBalloonHints);
  EXPECT_FALSE(engineOptions().bProgressDetails);
}

TEST_F(TGlobalSettingsFile, MailTextsAreScrambledAndRoundTrip) {
  ensureSettingsFile();
  // The values differ from the defaults, so a key that is not written would be noticed when
  // reading back.
  TGlobalSettings s;
  s.sNotEmail = "backup@example.org";
  s.sNotSmtp = "smtp.example.org";
  s.sNotUsername = "";
  s.sNotPassword = "S3cr\xC3\xA9t pass";  // é is Latin-1, so storable
  s.iNotPort = 465;
  s.aEventLogging = elLogOnlyErrorsAndSummary;
  s.aProgressType = ptProgressInSystemTray;
  s.iWaitAfterStart = 600;
  s.slIgnoreDrives = {"/media/a", "/mnt/b"};
  ASSERT_TRUE(writeOptions(s));

  const std::string text = settingsText();
  // Only the ASCII start of the password is searched for, which is enough to find it in clear text
  // whatever the encoding of the é.
  for (const char* clear : {"backup@example.org", "smtp.example.org", "S3cr"})
    EXPECT_EQ(text.find(clear), std::string::npos) << clear;
  EXPECT_NE(text.find("notusername=\n"), std::string::npos);  // an empty text is stored empty
  EXPECT_NE(text.find("progresstype=ptProgressInSystemTray"), std::string::npos);
  EXPECT_NE(text.find("eventloggingtype=elLogOnlyErrorsAndSummary"), std::string::npos);

  // Read again from the disk, so the comparison covers both scrambling and descrambling with the
  // key that applies to the file.
  const TGlobalSettings back = readSettings(TIniFile(settingsPath()));
  EXPECT_EQ(back.sNotEmail, s.sNotEmail);
  EXPECT_EQ(back.sNotSmtp, s.sNotSmtp);
  EXPECT_EQ(back.sNotUsername, "");
  EXPECT_EQ(back.sNotPassword, s.sNotPassword);
  EXPECT_EQ(back.iNotPort, 465);
  EXPECT_EQ(back.aEventLogging, elLogOnlyErrorsAndSummary);
  EXPECT_EQ(back.aProgressType, ptProgressInSystemTray);
  EXPECT_EQ(back.iWaitAfterStart, 600);
  EXPECT_EQ(back.slIgnoreDrives, s.slIgnoreDrives);
}

TEST_F(TGlobalSettingsFile, CustomScramblerKeyIsUsed) {
  const std::string key = "ZYXWVUTSRQPONMLK";
  // The key has to be in the file before the write, since the record s still carries the default
  // key and writeOptions must prefer the one stored.
  writeFileAtomic(settingsPath(), "[settings]\nscramblerkey=" + key + "\n");
  TGlobalSettings s;
  s.sNotPassword = "hunter2";
  ASSERT_TRUE(writeOptions(s));
  const TIniFile ini(settingsPath());
  const std::string stored = ini.readString("settings", "notpassword");
  EXPECT_EQ(descramble(stored, key), "hunter2");
  // Without this check the test would also pass if the text could be read with either key.
  EXPECT_NE(descramble(stored, kDefaultScramblerKey), "hunter2");
  EXPECT_EQ(readSettings(ini).sNotPassword, "hunter2");
  EXPECT_EQ(ini.readString("settings", "scramblerkey"), key);  // the options never change the key
}

// The euro sign is outside Latin-1, so the password cannot be scrambled. All values have to be
// checked before the first one is written, or the file would be left half changed.
TEST_F(TGlobalSettingsFile, UnstorableTextIsAnErrorAndNothingIsWritten) {
  writeFileAtomic(settingsPath(), "[settings]\nnotpassword=\n");
  const std::string before = settingsText();
  TGlobalSettings s;
  s.sNotPassword = "euro\xE2\x82\xAC";
  // Asks for autostart as well, to show that a refused write has no effect outside the settings
  // file either.
  s.bStartWithWindows = true;
  TFileResult r = writeOptions(s);
  EXPECT_FALSE(r.bOk);
  // The message names the key, so the user can tell which field to correct.
  EXPECT_NE(r.sError.find("notpassword"), std::string::npos) << r.sError;
  EXPECT_EQ(settingsText(), before);
  EXPECT_FALSE(fileExists(autostartFilePath()));
}

TEST_F(TGlobalSettingsFile, UnreadableSettingsAreNeverReplacedByAWritersOwnKeys) {
  // Only root can give folders to another user and then act as that user.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  const std::string before = "[settings]\nlanguage=2\nnotenabled=1\nprofilegroups=A|B\n";
  ASSERT_TRUE(writeFileAtomic(settingsPath(), before));  // root's, 0600: another user cannot read it
  // The folder is the other user's: only the file itself is out of reach.
  ASSERT_EQ(::chown(FaTemp.path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(FsDataDir.c_str(), 65534, 65534), 0);
  const std::string out = test::runWithoutRootRights([] {
    std::string s;
    // Each writer adds one digit, so the result shows which of the three went through; "000" means
    // that all refused.
    s += changeSettingsFile([](TIniFile& ini) { ini.writeBool("settings", "correctshutdown", true); }).bOk ? "1" : "0";
    s += saveWindowState({}).bOk ? "1" : "0";
    s += writeOptions(TGlobalSettings{}).bOk ? "1" : "0";
    return s;
  });
  EXPECT_EQ(out, "000");
  EXPECT_EQ(settingsText(), before);
}

// An ini value ends with its line, so the rest of such a path would become a line of its own. The
// value is refused instead of being shortened, as a changed path would point somewhere else.
TEST_F(TGlobalSettingsFile, PathWithALineBreakIsRefusedNotChanged) {
  ASSERT_TRUE(ensureSettingsFile());
  const std::string before = settingsText();
  TGlobalSettings s;
  s.sNotCaFile = "/etc/ssl/my\nca.pem";
  const TFileResult r = writeOptions(s);
  EXPECT_FALSE(r.bOk);
  EXPECT_NE(r.sError.find("line break"), std::string::npos) << r.sError;
  // Cleared so that only the drive list can cause the next refusal. There a single carriage return
  // at the end is enough.
  s.sNotCaFile.clear();
  s.slIgnoreDrives = {"/media/a", "/media/b\r"};
  EXPECT_FALSE(writeOptions(s).bOk);
  EXPECT_EQ(settingsText(), before);
}

// The setting and the autostart entry have to agree, so one write changes both.
TEST_F(TGlobalSettingsFile, StartWithSystemIsMirroredIntoAutostart) {
  ensureSettingsFile();
  TGlobalSettings s;
  s.bStartWithWindows = true;
  ASSERT_TRUE(writeOptions(s));
  EXPECT_TRUE(isStartWithSystem());
  // The entry lies below the temporary folder, so the test leaves the real desktop session alone.
  EXPECT_EQ(autostartFilePath(), FaTemp.path() + "/config/autostart/vorsa-backup.desktop");
  s.bStartWithWindows = false;
  ASSERT_TRUE(writeOptions(s));
  EXPECT_FALSE(isStartWithSystem());
  // Switching off removes the entry itself; nothing disabled stays behind.
  EXPECT_FALSE(pathExists(autostartFilePath()));
  EXPECT_FALSE(readSettings(TIniFile(settingsPath())).bStartWithWindows);
}

// Starts with keys that the window state does not own or may not touch in this view, to show that
// saving changes only its own part of the file.
TEST_F(TGlobalSettingsFile, WindowStateKeepsOtherKeysAndMarksCorrectShutdown) {
  writeFileAtomic(settingsPath(), "[settings]\nnotport=25\ncols=1|2|3|4|5|6\n");
  // aLogForm is left unset, which stands for a window whose placement is not known; its section
  // must then stay out of the file.
  TWindowState w;
  w.aForm = {1024, 768, true, 3, 4};
  w.aPreviewForm = TWindowPlacement{1100, 500, false, 0, 0};
  w.iView = 1;  // not the details view: cols stay as they were
  w.aCols = {9, 9, 9, 9, 9, 9};
  // A column width of 0 is not usable and reads back as the default 41, while the 70 beside it is
  // kept.
  w.aColsListDetails = {0, 70};
  w.aSearchOptions.aFlags = {false, true, false, true, false, true, true};
  // The separator inside the search text has to survive the round trip, because the text is stored
  // behind the flags in the same value.
  w.aSearchOptions.sText = "a|b";
  w.iLastGroup = 2;
  ASSERT_TRUE(saveWindowState(w));

  const std::string text = settingsText();
  EXPECT_NE(text.find("correctshutdown=1"), std::string::npos);
  EXPECT_EQ(text.find("[logform]"), std::string::npos);  // unknown: not written
  const TGlobalSettings s = readSettings(TIniFile(settingsPath()));
  EXPECT_EQ(s.iNotPort, 25);
  EXPECT_TRUE(s.bCorrectShutdown);
  EXPECT_EQ(s.aForm.iWidth, 1024);
  EXPECT_TRUE(s.aForm.bHasPosition);
  EXPECT_EQ(s.aForm.iPosY, 4);
  EXPECT_EQ(s.aPreviewForm.iWidth, 1100);
  // These are the widths from the file, not the nines in w, because view 1 shows no such columns.
  EXPECT_EQ(s.aCols, (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(s.aColsListDetails, (std::array<int, 2>{41, 70}));
  EXPECT_EQ(s.aSearchOptions.aFlags, w.aSearchOptions.aFlags);
  EXPECT_EQ(s.aSearchOptions.sText, "a|b");
  EXPECT_EQ(s.iLastGroup, 2);
  EXPECT_EQ(s.iView, 1);
  EXPECT_NE(readWholeFile(FsDataDir + "/system.log").value_or("").find("Settings saved"), std::string::npos);

  // In the details view the widths in w are real, so the same call now replaces the stored ones.
  w.iView = kViewDetails;
  ASSERT_TRUE(saveWindowState(w));
  EXPECT_EQ(readSettings(TIniFile(settingsPath())).aCols, w.aCols);
}
