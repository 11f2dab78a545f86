// The options dialog's rules without a window: what a showing reads, the
// field rules, the resets, what "OK" stores (and that it stores nothing
// without a change), the actions that act at once, and what follows "OK".
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/uIniFile.h"
#include "notify/smtpTestSupport.h"
#include "notify/uSendMail.h"
#include "platform/_functions_files.h"
#include "platform/uAutostart.h"
#include "profiles/uGlobalSettings.h"
#include "schedule/scheduleTestSupport.h"
#include "services/uUsageData.h"
#include "shell/uOptionsApply.h"
#include "shell/uOptionsEditState.h"
#include "shell/uOptionsTexts.h"
#include "support/uTestSupport.h"
#include "text/language.h"

namespace vorsa::test {
namespace {

TOptionsEditState::TEnvironment withProcessors(int n) {
  TOptionsEditState::TEnvironment env;
  env.iProcessors = n;
  env.canUsePriority = [](int) { return true; };
  return env;
}

class TOptionsTest : public TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
    appState().aEventLogging = elLogEverything;
  }
  void TearDown() override {
    setLanguage(DE);
    appState().aEventLogging = elLogEverything;
    TDataDirTest::TearDown();
  }
  void writeSettings(const std::string& sBody) {
    ASSERT_TRUE(writeFileAtomic(dataFilePath("settings.dat"), "[settings]\n" + sBody));
  }
  static std::string settingsText() { return readWholeFile(dataFilePath("settings.dat")).value_or("<none>"); }
  static TIniFile stored() { return TIniFile(dataFilePath("settings.dat")); }
};

// ---- What a showing reads ------------------------------------------------------------

struct TLoadCase {
  const char* sName;
  const char* sIni;
  std::string (*get)(const TOptionsFields&);
  const char* sExpected;
};

class TOptionsLoadTest : public TOptionsTest, public ::testing::WithParamInterface<TLoadCase> {};

std::string flag(bool b) { return b ? "on" : "off"; }

TEST_P(TOptionsLoadTest, ShowsTheStoredValueOrItsFallback) {
  const TLoadCase& c = GetParam();
  writeSettings(c.sIni);
  TOptionsEditState st(withProcessors(4));
  st.load();
  EXPECT_EQ(c.get(st.fields()), c.sExpected) << c.sIni;
  EXPECT_FALSE(st.changed());
}

INSTANTIATE_TEST_SUITE_P(
    Options, TOptionsLoadTest,
    ::testing::Values(
        TLoadCase{"NewDrivesShownWithoutKey", "", +[](const TOptionsFields& f) { return flag(f.bShowNewDrives); }, "on"},
        TLoadCase{"NewDrivesInverted", "ignorenewdevices=1\n",
                  +[](const TOptionsFields& f) { return flag(f.bShowNewDrives); }, "off"},
        TLoadCase{"ThreadsDefaultToProcessors", "", +[](const TOptionsFields& f) { return f.sMtMaxThreadNr; }, "4"},
        TLoadCase{"ThreadsBelowTwo", "mtmaxthreadnr=1\n", +[](const TOptionsFields& f) { return f.sMtMaxThreadNr; }, "2"},
        TLoadCase{"ThreadsAbove25", "mtmaxthreadnr=40\n", +[](const TOptionsFields& f) { return f.sMtMaxThreadNr; }, "2"},
        TLoadCase{"ThreadsKept", "mtmaxthreadnr=8\n", +[](const TOptionsFields& f) { return f.sMtMaxThreadNr; }, "8"},
        TLoadCase{"WaitMinutesInList", "waitafterstart=300\n",
                  +[](const TOptionsFields& f) { return std::to_string(f.iWaitIndex); }, "4"},
        TLoadCase{"WaitMinutesNotInList", "waitafterstart=90\n",
                  +[](const TOptionsFields& f) { return std::to_string(f.iWaitIndex); }, "0"},
        TLoadCase{"WaitAboveAnHour", "waitafterstart=5000\n",
                  +[](const TOptionsFields& f) { return std::to_string(f.iWaitIndex); }, "0"},
        TLoadCase{"NegativeCountdown", "msgboxcountdown=-4\n",
                  +[](const TOptionsFields& f) { return f.sMsgBoxCountdown; }, "30"},
        TLoadCase{"UnknownProgressType", "progresstype=ptSomewhere\n",
                  +[](const TOptionsFields& f) { return std::string(processTypeName(f.aProgressType)); },
                  "ptProgressWithDetails"},
        TLoadCase{"NoProgressTypeIsNoRadio", "progresstype=ptNoProgress\n",
                  +[](const TOptionsFields& f) { return std::string(processTypeName(f.aProgressType)); },
                  "ptProgressWithDetails"},
        TLoadCase{"VolumeBelowOne", "mtmincopyvolume=0\n", +[](const TOptionsFields& f) { return f.sMtMinCopyVolume; },
                  "250"},
        TLoadCase{"NegativeUpdateInterval", "autoupdaterinterval=-3\n",
                  +[](const TOptionsFields& f) { return f.sAutoUpdaterInterval; }, "7"},
        TLoadCase{"ArchitectureAbsent", "", +[](const TOptionsFields& f) { return std::to_string(f.iArchitecture); }, "1"},
        TLoadCase{"ArchitectureOutOfRange", "architecture=5\n",
                  +[](const TOptionsFields& f) { return std::to_string(f.iArchitecture); }, "1"},
        TLoadCase{"ArchitectureZero", "architecture=0\n",
                  +[](const TOptionsFields& f) { return std::to_string(f.iArchitecture); }, "0"},
        TLoadCase{"MisspeltLogging", "eventloggingtype=elLogAlles\n",
                  +[](const TOptionsFields& f) { return std::string(eventLoggingName(f.aEventLogging)); },
                  "elLogEverything"},
        TLoadCase{"NegativeLogDays", "savelogsfordays=-1\n", +[](const TOptionsFields& f) { return f.sSaveLogsForDays; },
                  "7"},
        TLoadCase{"TlsModeOutOfRange", "tlsmode=9\n", +[](const TOptionsFields& f) { return std::to_string(f.iTlsMode); },
                  "-1"},
        TLoadCase{"IgnoredDrivesSplit", "ignoredrives=/media/a|/mnt/b c\n",
                  +[](const TOptionsFields& f) { return joinStrings(f.slIgnoreDrives, ";"); }, "/media/a;/mnt/b c"}),
    [](const ::testing::TestParamInfo<TLoadCase>& i) { return std::string(i.param.sName); });

TEST_F(TOptionsTest, OneProcessorOffersNoMultithreading) {
  writeSettings("usemultithreading=1\nusemultithreadingadvanced=1\n");
  TOptionsEditState st(withProcessors(1));
  st.load();
  EXPECT_FALSE(st.fields().bUseMultithreading);
  const TOptionsEnabling e = st.enabling();
  EXPECT_FALSE(e.bMultithreading);
  EXPECT_FALSE(e.bThreadFields);
  EXPECT_TRUE(e.bSingleProcessorNote);
  // Even ticked by hand, the store gets it off.
  st.fields().bUseMultithreading = true;
  EXPECT_FALSE(st.toSettings().bUseMultithreading);
}

// ---- Field rules ----------------------------------------------------------------------

struct TRuleCase {
  const char* sName;
  std::string (*rule)(std::string_view);
  const char* sTyped;
  const char* sResult;
};

class TOptionsRuleTest : public ::testing::TestWithParam<TRuleCase> {};

TEST_P(TOptionsRuleTest, CorrectsTheField) {
  EXPECT_EQ(GetParam().rule(GetParam().sTyped), GetParam().sResult);
}

INSTANTIATE_TEST_SUITE_P(
    Options, TOptionsRuleTest,
    ::testing::Values(TRuleCase{"Threads30", &TOptionsEditState::leaveThreadCount, "30", "2"},
                      TRuleCase{"Threads8", &TOptionsEditState::leaveThreadCount, "8", "8"},
                      TRuleCase{"Threads25", &TOptionsEditState::leaveThreadCount, "25", "25"},
                      TRuleCase{"Threads1", &TOptionsEditState::leaveThreadCount, "1", "2"},
                      TRuleCase{"ThreadsEmpty", &TOptionsEditState::leaveThreadCount, "", "2"},
                      TRuleCase{"Volume0", &TOptionsEditState::leaveMinVolume, "0", "250"},
                      TRuleCase{"VolumeEmpty", &TOptionsEditState::leaveMinVolume, "", "250"},
                      TRuleCase{"Volume100", &TOptionsEditState::leaveMinVolume, "100", "100"},
                      TRuleCase{"Port70000", &TOptionsEditState::typedPort, "70000", "587"},
                      TRuleCase{"Port65536", &TOptionsEditState::typedPort, "65536", "587"},
                      TRuleCase{"Port0", &TOptionsEditState::typedPort, "0", "587"},
                      TRuleCase{"Port465", &TOptionsEditState::typedPort, "465", "465"},
                      TRuleCase{"PortEmptyWhileTyping", &TOptionsEditState::typedPort, "", ""},
                      TRuleCase{"IntervalEmpty", &TOptionsEditState::leaveUpdateInterval, "", "7"},
                      TRuleCase{"Interval3", &TOptionsEditState::leaveUpdateInterval, "3", "3"}),
    [](const ::testing::TestParamInfo<TRuleCase>& i) { return std::string(i.param.sName); });

// ---- "OK" -----------------------------------------------------------------------------------

TEST_F(TOptionsTest, OkWithoutChangeLeavesTheFilesAsTheyWere) {
  // Odd spellings and values the dialog would correct: none of it may change.
  writeSettings("language=0\nmtmaxthreadnr=40\nnotpassword=\nstartwithwindows=1\nwaitafterstart=90\nfoo=bar\n"
                "[form]\nwidth=800\n");
  const std::string before = settingsText();
  TOptionsEditState st(withProcessors(4));
  st.load();
  // A change taken back is no change either.
  st.fields().bStartMinimised = true;
  st.fields().bStartMinimised = false;
  const TOptionsEditState::TSaveResult r = st.save();
  EXPECT_FALSE(r.bWritten);
  EXPECT_EQ(settingsText(), before);
  // The autostart entry is not written although the key says so: nothing was confirmed.
  EXPECT_FALSE(pathExists(autostartFilePath()));
}

TEST_F(TOptionsTest, OkStoresTheFallbacksOfEmptyFieldsAndKeepsOtherKeys) {
  writeSettings("savelogsfordays=14\nnotcafile=/etc/my-ca.pem\nprofilegroups=A|B\n[form]\nwidth=800\n");
  TOptionsEditState st(withProcessors(4));
  st.load();
  TOptionsFields& f = st.fields();
  f.sSaveLogsForDays = "";  // keep logs for ever
  f.sMsgBoxCountdown = "";
  f.sMtMaxThreadNr = "30";  // OK pressed before leaving the field
  f.sMtMinCopyVolume = "";
  f.sNotPort = "";
  f.sAutoUpdaterInterval = "";
  f.iWaitIndex = 5;  // 10 minutes
  ASSERT_TRUE(st.save().bWritten);
  const TIniFile ini = stored();
  EXPECT_EQ(ini.readString("settings", "savelogsfordays"), "0");
  EXPECT_EQ(ini.readString("settings", "msgboxcountdown"), "30");
  EXPECT_EQ(ini.readString("settings", "mtmaxthreadnr"), "2");
  EXPECT_EQ(ini.readString("settings", "mtmincopyvolume"), "250");
  EXPECT_EQ(ini.readString("settings", "notport"), "587");
  EXPECT_EQ(ini.readString("settings", "autoupdaterinterval"), "7");
  EXPECT_EQ(ini.readString("settings", "waitafterstart"), "600");
  EXPECT_EQ(ini.readString("settings", "language"), "0");
  EXPECT_EQ(ini.readString("settings", "notcafile"), "/etc/my-ca.pem");
  EXPECT_EQ(ini.readString("settings", "profilegroups"), "A|B");
  EXPECT_EQ(ini.readString("form", "width"), "800");
  EXPECT_FALSE(st.changed());
}

TEST_F(TOptionsTest, MailTextsAreTrimmedButThePasswordIsStoredAsTyped) {
  writeSettings("");
  TOptionsEditState st(withProcessors(4));
  st.load();
  st.setMailEnabled(true);
  st.fields().sNotEmail = "  admin@example.org ";
  st.fields().sNotSmtp = " mail.example.org ";
  st.fields().sNotUsername = " backup@example.org";
  st.fields().sNotPassword = " pass word ";
  ASSERT_TRUE(st.save().bWritten);
  const TGlobalSettings s = readSettings(stored());
  EXPECT_EQ(s.sNotEmail, "admin@example.org");
  EXPECT_EQ(s.sNotSmtp, "mail.example.org");
  EXPECT_EQ(s.sNotUsername, "backup@example.org");
  EXPECT_EQ(s.sNotPassword, " pass word ");
  EXPECT_TRUE(s.bNotLoginRequired);
  // The file holds them scrambled, not in clear.
  EXPECT_EQ(settingsText().find("pass word"), std::string::npos);
  // A second showing shows the password as it was typed.
  TOptionsEditState again(withProcessors(4));
  again.load();
  EXPECT_EQ(again.fields().sNotPassword, " pass word ");
}

TEST_F(TOptionsTest, APasswordWithBlanksLogsInToTheServer) {
  TSmtpServerOptions o;
  o.aMode = smStartTls;
  o.bAuthRequired = true;
  o.sUser = "backup@example.com";
  o.sPassword = " pass word ";
  TSmtpServer server(FaTemp.path() + "/smtp", o);
  ASSERT_GT(server.port(), 0) << server.startError();
  writeSettings("notcafile=" + notifyFixture("ca.pem") + "\n");
  TOptionsEditState st(withProcessors(4));
  st.load();
  st.setMailEnabled(true);
  TOptionsFields& f = st.fields();
  f.sNotEmail = "admin@example.org";
  f.sNotSmtp = "127.0.0.1";
  f.sNotPort = std::to_string(server.port());
  f.sNotUsername = o.sUser;
  f.sNotPassword = o.sPassword;
  f.bUseSsl = true;
  f.iTlsMode = 2;
  // The test mail with the values being edited, and the report's settings as stored.
  EXPECT_EQ(sendTestMail(st.testMailSettings()), "");
  ASSERT_TRUE(st.save().bWritten);
  EXPECT_EQ(sendTestMail(mailSettingsFrom(readSettings(stored()))), "");
  EXPECT_EQ(server.messages().size(), 2u);
}

TEST_F(TOptionsTest, FieldsTheStoreCannotKeepStopOkBeforeAnythingIsWritten) {
  writeSettings("");
  TOptionsEditState st(withProcessors(4));
  st.load();
  st.fields().sNotSmtp = "smtp.example.org";
  st.fields().sNotPassword = "Passw\xC3\xB6rter";  // ö: representable
  EXPECT_EQ(st.unstorableField(), nullptr);
  st.fields().sNotPassword = "\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C";  // Cyrillic
  EXPECT_EQ(st.unstorableField(), &optionsTexts().sPassword);
  st.fields().sNotPassword.clear();
  st.fields().sNotEmail = "\xE2\x82\xAC@example.org";  // € lies above U+00FF
  EXPECT_EQ(st.unstorableField(), &optionsTexts().sMailEnabled);
}

TEST_F(TOptionsTest, StartWithTheSessionFollowsTheBoxOnOkOnly) {
  writeSettings("");
  TOptionsEditState st(withProcessors(4));
  st.load();
  st.fields().bStartWithSystem = true;
  ASSERT_TRUE(st.save().bWritten);
  ASSERT_TRUE(isStartWithSystem());
  const std::string entry = readWholeFile(autostartFilePath()).value_or("");
  EXPECT_NE(entry.find("Exec=\"" + executablePath() + "\""), std::string::npos) << entry;

  st.load();
  EXPECT_TRUE(st.fields().bStartWithSystem);
  st.fields().bStartWithSystem = false;
  ASSERT_TRUE(st.save().bWritten);
  EXPECT_FALSE(pathExists(autostartFilePath()));
}

// ---- Resets -----------------------------------------------------------------------------------

TEST_F(TOptionsTest, ResetAllRestoresDefaultsButNotLanguageOrDrives) {
  writeSettings("savelogsfordays=3\neventloggingtype=elLogNothing\nignoredrives=/media/usb\nnotenabled=1\n"
                "useautoupdater=1\narchitecture=0\nmtmaxthreadnr=3\n");
  setLanguage(EN);
  TOptionsEditState st(withProcessors(4));
  st.load();
  st.resetAll();
  const TOptionsFields& f = st.fields();
  EXPECT_EQ(f.iLanguage, int(EN));
  EXPECT_EQ(f.slIgnoreDrives, std::vector<std::string>{"/media/usb"});
  EXPECT_EQ(f.sSaveLogsForDays, "7");
  EXPECT_EQ(f.aEventLogging, elLogEverything);
  EXPECT_FALSE(f.bNotEnabled);
  EXPECT_FALSE(f.bUseAutoUpdater);
  EXPECT_EQ(f.iArchitecture, 1);
  EXPECT_EQ(f.sMtMaxThreadNr, "8");  // twice the processors
  // Nothing is stored until "OK".
  EXPECT_EQ(stored().readString("settings", "savelogsfordays"), "3");
}

TEST_F(TOptionsTest, TheThreadResetNeverExceedsWhatTheStoreReadsBack) {
  writeSettings("");
  TOptionsEditState st(withProcessors(16));
  st.load();
  st.resetPage(opPerformance);
  EXPECT_EQ(st.fields().sMtMaxThreadNr, "25");
  st.fields().bUseMultithreading = true;
  ASSERT_TRUE(st.save().bWritten);
  TSettingsReadContext ctx;
  ctx.iProcessors = 16;
  EXPECT_EQ(readSettings(stored(), ctx).iMtMaxThreadNr, 25);
}

TEST_F(TOptionsTest, ALoggingResetActsAtOnceAndAbbrechenUndoesIt) {
  writeSettings("eventloggingtype=elLogNothing\n");
  appState().aEventLogging = elLogNothing;
  TOptionsEditState st(withProcessors(4));
  st.load();
  st.resetPage(opGeneral);
  EXPECT_EQ(appState().aEventLogging.load(), int(elLogEverything));
  st.resetAll();  // a second reset does not lose the level to go back to
  EXPECT_FALSE(st.cancel().has_value());
  EXPECT_EQ(appState().aEventLogging.load(), int(elLogNothing));
  EXPECT_EQ(stored().readString("settings", "eventloggingtype"), "elLogNothing");
}

TEST_F(TOptionsTest, APageResetTouchesOnlyItsPage) {
  writeSettings("notenabled=1\nnotport=25\nshowprogress=0\n");
  TOptionsEditState st(withProcessors(4));
  st.load();
  st.resetPage(opNotification);
  EXPECT_FALSE(st.fields().bNotEnabled);
  EXPECT_EQ(st.fields().sNotPort, "587");
  EXPECT_FALSE(st.fields().bShowProgress);
}

// ---- Enabling ---------------------------------------------------------------------------------

TEST_F(TOptionsTest, ControlsFollowTheirSwitches) {
  writeSettings("");
  TOptionsEditState st(withProcessors(4));
  st.load();
  TOptionsEnabling e = st.enabling();
  EXPECT_FALSE(e.bMailControls);
  EXPECT_FALSE(e.bTestMail);
  EXPECT_FALSE(e.bThreadFields);
  EXPECT_TRUE(e.bLogDays);

  st.setMailEnabled(true);  // also ticks "Login erforderlich"
  EXPECT_TRUE(st.fields().bNotLoginRequired);
  e = st.enabling();
  EXPECT_TRUE(e.bMailControls);
  EXPECT_TRUE(e.bLoginFields);
  EXPECT_FALSE(e.bTestMail);  // no address yet
  EXPECT_FALSE(e.bTlsList);
  st.fields().sNotEmail = "not an address";
  e = st.enabling();
  EXPECT_TRUE(e.bTestMail);
  EXPECT_TRUE(e.bAddressInvalid);
  st.fields().sNotEmail = "admin@example.org";
  st.fields().bUseSsl = true;
  e = st.enabling();
  EXPECT_FALSE(e.bAddressInvalid);
  EXPECT_TRUE(e.bTlsList);

  st.fields().aEventLogging = elLogNothing;
  st.fields().bUseMultithreading = true;
  st.fields().sMtMaxThreadNr = "1";
  e = st.enabling();
  EXPECT_FALSE(e.bLogDays);
  EXPECT_TRUE(e.bThreadFields);
  EXPECT_FALSE(e.bAdvanced);  // needs more than one thread
  st.fields().sMtMaxThreadNr = "4";
  EXPECT_TRUE(st.enabling().bAdvanced);
}

TEST_F(TOptionsTest, APriorityThatNeedsRightsSaysSo) {
  writeSettings("");
  TOptionsEditState::TEnvironment env = withProcessors(4);
  env.canUsePriority = [](int p) { return p <= 1; };
  TOptionsEditState st(env);
  st.load();
  EXPECT_FALSE(st.enabling().bPriorityNeedsRights);
  st.fields().iCopyPriority = 3;
  EXPECT_TRUE(st.enabling().bPriorityNeedsRights);
}

// ---- Acting at once ---------------------------------------------------------------------------

TEST_F(TOptionsTest, DeletingCheckedDrivesStoresAtOnceAndOnlyWhatStillMatches) {
  writeSettings("ignoredrives=/media/a|/media/B|/mnt/c\n");
  TOptionsEditState st(withProcessors(4));
  st.load();
  EXPECT_FALSE(st.enabling().bDeleteCheckedDrives);
  st.setDriveChecks({false, true, true});
  EXPECT_TRUE(st.enabling().bDeleteCheckedDrives);
  // Meanwhile the list in the file changed at the third place.
  ASSERT_TRUE(changeSettingsFile([](TIniFile& ini) { ini.writeString("settings", "ignoredrives", "/media/a|/MEDIA/b|/mnt/d"); }));
  ASSERT_TRUE(st.deleteCheckedDrives());
  EXPECT_EQ(stored().readString("settings", "ignoredrives"), "/media/a|/mnt/d");
  EXPECT_EQ(st.fields().slIgnoreDrives, (std::vector<std::string>{"/media/a", "/mnt/d"}));
  EXPECT_FALSE(st.enabling().bDeleteCheckedDrives);
  EXPECT_FALSE(st.changed());  // stored already: "OK" has nothing to write for it
}

TEST_F(TOptionsTest, ResetDialogsShowsEveryQuestionAgain) {
  writeSettings("showexitdlg=0\nshowsilentmodedlg=0\ntoomanyfilesdlg=0\n");
  TOptionsEditState st(withProcessors(4));
  st.load();
  EXPECT_FALSE(st.fields().bShowExitDlg);
  ASSERT_TRUE(st.resetDialogs());
  EXPECT_TRUE(st.fields().bShowExitDlg);
  EXPECT_FALSE(st.changed());
  const TIniFile ini = stored();
  for (const char* key : {"showexitdlg", "showsilentmodedlg", "toomanyfilesdlg"})
    EXPECT_TRUE(ini.readBool("settings", key, false)) << key;
}

// ---- Language ---------------------------------------------------------------------------------

TEST_F(TOptionsTest, TheLanguageSwitchesAtOnceOnlyWithoutARun) {
  writeSettings("language=0\n");
  TOptionsEditState st(withProcessors(4));
  st.load();
  EXPECT_EQ(st.selectLanguage(EN, false), lsSwitchNow);
  setLanguage(EN);  // what the window does
  EXPECT_EQ(st.cancel(), std::optional<int>(DE));  // "Abbrechen" switches back

  setLanguage(DE);
  st.load();
  EXPECT_EQ(st.selectLanguage(FR, true), lsAfterRun);
  EXPECT_TRUE(st.languageChangedDuringRun());
  EXPECT_EQ(currentLanguage(), DE);
  EXPECT_EQ(st.selectLanguage(DE, true), lsNone);  // back to the current one: nothing waits
  EXPECT_FALSE(st.languageChangedDuringRun());
}

// ---- What follows "OK" -----------------------------------------------------------------------

// A sender that only counts how many are running.
struct TCountingSender : TUsageSender {
  static int& running() {
    static int n = 0;
    return n;
  }
  TCountingSender() { ++running(); }
  ~TCountingSender() override {
    if (!bStopped) --running();
  }
  void stop() override {
    bStopped = true;
    --running();
  }
  bool bStopped = false;
};

TEST_F(TOptionsTest, ConsentStartsOneSenderAndUntickingStopsIt) {
  writeSettings("");
  TCountingSender::running() = 0;
  setUsageSenderFactory([](int64_t) { return std::make_unique<TCountingSender>(); });
  TOptionsEditState st(withProcessors(4));
  st.load();
  st.fields().bSendUsageData = true;
  ASSERT_TRUE(st.save().bWritten);
  EXPECT_EQ(applySavedOptions(false, false), oaReloaded);
  EXPECT_EQ(TCountingSender::running(), 1);
  EXPECT_TRUE(usageConsentGiven());

  // OK again with consent: still one sender, never a second.
  st.fields().bStartMinimised = true;
  ASSERT_TRUE(st.save().bWritten);
  applySavedOptions(false, false);
  EXPECT_EQ(TCountingSender::running(), 1);

  st.fields().bSendUsageData = false;
  ASSERT_TRUE(st.save().bWritten);
  applySavedOptions(false, false);
  EXPECT_EQ(TCountingSender::running(), 0);
  EXPECT_FALSE(usageSenderRunning());
  EXPECT_FALSE(usageConsentGiven());  // what a sender asks before each send
  setUsageSenderFactory(nullptr);
}

class TOptionsDuringRunTest : public TScheduleTest {};

TEST_F(TOptionsDuringRunTest, SettingsAndLanguageChosenDuringARunApplyWhenItEnds) {
  writeProfile("Nightly", {});
  ASSERT_TRUE(writeFileAtomic(dataFilePath("settings.dat"), "[settings]\nlanguage=0\nshowballoonhints=1\n"));
  readGlobalSettings(false, false);
  std::vector<bool> reloads;
  TOptionsApplyHooks hooks;
  hooks.afterReload = [&](bool bLanguage) { reloads.push_back(bLanguage); };
  setOptionsApplyHooks(hooks);

  TOptionsApply during = oaReloaded;
  bool sawOldValue = false;
  runRecord().aDuring = [&](const std::string&) {
    // The user presses "OK" while the run goes on.
    TOptionsEditState st(withProcessors(4));
    st.load();
    st.fields().bShowBalloonHints = false;
    EXPECT_EQ(st.selectLanguage(FR, isRunInProgress()), lsAfterRun);
    const bool langChanged = st.languageChangedDuringRun();
    ASSERT_TRUE(st.save().bWritten);
    during = applySavedOptions(false, langChanged);
    sawOldValue = globalSettings().bShowBalloonHints && currentLanguage() == DE;
  };
  ASSERT_TRUE(requestProfileRun("Nightly", rtUser));
  pumpUntil([] { return isRunQueueIdle() && !isRunInProgress(); }, 25000, 10);
  pumpUntil([&] { return !reloads.empty(); }, 5000, 10);

  EXPECT_EQ(during, oaAfterRun);
  EXPECT_TRUE(sawOldValue) << "nothing may change while the run goes on";
  EXPECT_EQ(reloads, std::vector<bool>{true});
  EXPECT_FALSE(globalSettings().bShowBalloonHints);
  EXPECT_EQ(currentLanguage(), FR);
  EXPECT_FALSE(optionsReloadPending());
  setOptionsApplyHooks({});
  setLanguage(DE);
}

}  // namespace
}  // namespace vorsa::test
