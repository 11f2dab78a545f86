// The program as a whole: one instance, hand-over, close, unclean exit and
// the data folder, with real processes of the built program.
#include <gtest/gtest.h>

#include <QFile>

#include <csignal>
#include <sys/stat.h>

#include "platform/uHandOver.h"
#include "shell/processTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

TEST(Instance, SecondStartHandsTheRunOverAndExitsOne) {
  TInstanceHome home;
  home.addProfile("Daily Backup");
  home.addProfile("Photos");
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());

  // A name with blanks and a second one in the same text.
  EXPECT_EQ(runOnce(home, {"-RunProfile", "daily backup, Photos", "-nopreview"}), 1);
  // Photos stands last in the request, so its end is the one to wait for. The check on Daily
  // Backup that follows relies on the profiles running in the order named.
  ASSERT_TRUE(waitFor([&] { return home.systemLog().find("Profile run \"Photos\" finished") != std::string::npos; }, 15000));
  // Once found, the profile goes by its stored name: system log and log block.
  EXPECT_NE(home.systemLog().find("Profile run \"Daily Backup\" finished"), std::string::npos);
  EXPECT_EQ(home.systemLog().find("\"daily backup\""), std::string::npos);
  const std::string day = home.dayLog();
  EXPECT_NE(day.find("\"Daily Backup\" #"), std::string::npos) << day;
  EXPECT_EQ(day.find("\"daily backup\""), std::string::npos);
  EXPECT_TRUE(first.running());

  EXPECT_EQ(runOnce(home, {"-exit"}), 1);
  EXPECT_EQ(first.finish(), 0);
  const std::string log = home.systemLog();
  // Started once, closed once, the close recorded.
  EXPECT_EQ(countOf(log, "Vorsa Backup started"), 1u);
  EXPECT_EQ(countOf(log, "Vorsa Backup closed"), 1u);
  // The default is false, so this passes only if the close really wrote the mark.
  EXPECT_TRUE(TIniFile(home.dataFile("settings.dat")).readBool("settings", "correctshutdown", false));
}

TEST(Instance, HandOverKeepsDestinationCaseAndBar) {
  TInstanceHome home;
  home.addProfile("P");
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());
  // The path contains a bar and capital letters to expose a hand-over that alters values. Cut at
  // the bar it would create "Backup"; in lower case it would create "backup|target/upper case".
  // Both are looked for below.
  const std::string dest = home.dir().file("Backup|Target/UPPER Case");
  EXPECT_EQ(runOnce(home, {"-runprofile", "P", "-nopreview", "-destinationdir", QString::fromStdString(dest)}), 1);
  ASSERT_TRUE(waitFor([&] { return home.systemLog().find("Profile run \"P\" finished") != std::string::npos; }, 15000));
  EXPECT_TRUE(fileExists(dest + "/a.txt"));
  EXPECT_FALSE(directoryExists(home.dir().file("backup|target/upper case")));
  EXPECT_FALSE(directoryExists(home.dir().file("Backup")));
  EXPECT_FALSE(directoryExists(home.dir().file("dst-P")));  // the profile's own destination was not used
  handOver(home, {"-exit"});
  EXPECT_EQ(first.finish(), 0);
}

TEST(Instance, PauseResumeCancelDuringALongRun) {
  TInstanceHome home;
  // The run has to last long enough for all five commands to reach it.
  home.addLongProfile("Long");
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());
  EXPECT_TRUE(contains(handOver(home, {"-runprofile", "Long", "-nopreview"}), "run requested"));
  // "run requested" only confirms that the request was accepted. The commands below act on a run,
  // so the test waits until it has started.
  ASSERT_TRUE(waitFor([&] { return home.systemLog().find("Profile run \"Long\" started") != std::string::npos; }, 10000));

  // The order matters: each command relies on the state left by the one before, so the second
  // pause and the second resume meet a state that is already set.
  EXPECT_TRUE(contains(handOver(home, {"-pause"}), "paused"));
  EXPECT_TRUE(contains(handOver(home, {"-pause"}), "already paused"));
  EXPECT_TRUE(contains(handOver(home, {"-resume"}), "resumed"));
  EXPECT_TRUE(contains(handOver(home, {"-resume"}), "not paused"));
  EXPECT_TRUE(contains(handOver(home, {"-cancel"}), "cancelled"));
  // The answer to "-cancel" and the log line of the run are separate events, so the line is waited
  // for.
  ASSERT_TRUE(waitFor([&] { return home.systemLog().find("Profile run \"Long\" cancelled") != std::string::npos; }, 5000));
  EXPECT_EQ(home.systemLog().find("Profile run \"Long\" finished"), std::string::npos);

  // A cancelled run makes the exit code 2.
  handOver(home, {"-exit"});
  EXPECT_EQ(first.finish(5000), 2);
}

TEST(Instance, ExitDuringARunCancelsItAndClosesCleanly) {
  TInstanceHome home;
  home.addLongProfile("Long");
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());
  handOver(home, {"-runprofile", "Long", "-nopreview"});
  ASSERT_TRUE(waitFor([&] { return home.systemLog().find("Profile run \"Long\" started") != std::string::npos; }, 10000));
  // The clock starts before the request, so the limit covers both the answer and the end of the
  // process.
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(contains(handOver(home, {"-exit"}), "closing"));
  // The cancelled run turns the exit code into 2, although the close itself is orderly and leaves
  // its mark in the settings.
  EXPECT_EQ(first.finish(10000), 2);
  EXPECT_LT(t.elapsed(), 10000);  // not the 20 s of the program before
  EXPECT_TRUE(TIniFile(home.dataFile("settings.dat")).readBool("settings", "correctshutdown", false));
  EXPECT_NE(home.systemLog().find("Vorsa Backup closed"), std::string::npos);
}

TEST(Instance, ExitDuringAQueuedStartProfileRun) {
  TInstanceHome home;
  home.addLongProfile("AtStart");
  {
    TIniFile ini(home.dataFile("profiles.dat"));
    // These keys make the profile run by itself at the program's start and without a question
    // first. They are saved before the start so that the program finds them when it loads its
    // profiles.
    ini.writeString("AtStart", "onstartend", "-1|0");
    ini.writeString("AtStart", "askmebeforerunning", "0");
    ASSERT_TRUE(ini.save());
  }
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());
  ASSERT_TRUE(waitFor([&] { return home.systemLog().find("Profile run \"AtStart\" started") != std::string::npos; }, 10000));
  // This start returns 1 because it only passed "-exit" on; the cancelled run is counted in the
  // first instance's own exit code below.
  EXPECT_EQ(runOnce(home, {"-exit"}), 1);
  EXPECT_EQ(first.finish(10000), 2);
  EXPECT_NE(home.systemLog().find("Profile run \"AtStart\" cancelled"), std::string::npos);
  EXPECT_TRUE(TIniFile(home.dataFile("settings.dat")).readBool("settings", "correctshutdown", false));
}

TEST(Instance, SigtermIsACleanClose) {
  TInstanceHome home;
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());
  ::kill(pid_t(first.pid()), SIGTERM);
  // A process ended by an unhandled SIGTERM would leave no mark behind. Exit code 0 together with
  // the mark shows that the signal went through the normal close.
  EXPECT_EQ(first.finish(), 0);
  EXPECT_TRUE(TIniFile(home.dataFile("settings.dat")).readBool("settings", "correctshutdown", false));
}

TEST(Instance, KillNineIsReportedAndTheTemporaryArchiveRemoved) {
  TInstanceHome home;
  home.addProfile("P");
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());
  // What an archive run in progress would have recorded.
  ensureDirectory(home.dir().file("tmp"));
  home.dir().write("tmp/~vsB_tmpfile_1.zip", "partial");
  const std::string tmpArchive = home.dir().file("tmp/~vsB_tmpfile_1.zip");
  {
    TIniFile ini(home.dataFile("settings.dat"));
    // The settings file is changed while the program is running. SIGKILL then ends the program
    // without a close, so it does not save its own settings over this entry.
    ini.writeString("settings", "archivetmpfile", tmpArchive);
    ASSERT_TRUE(ini.save());
  }
  ::kill(pid_t(first.pid()), SIGKILL);
  first.finish();
  // The first start had nothing to report, so the single line counted further down must come from
  // the second one.
  EXPECT_EQ(home.systemLog().find("Possible crash detected"), std::string::npos);

  TInstance second(home);
  second.start();
  ASSERT_TRUE(second.waitReady());
  EXPECT_EQ(countOf(home.systemLog(), "Possible crash detected (not closed correctly last time)"), 1u);
  EXPECT_FALSE(pathExists(tmpArchive));
  // The entry goes together with the file; otherwise the next start would look for the same
  // archive again.
  EXPECT_FALSE(TIniFile(home.dataFile("settings.dat")).valueExists("settings", "archivetmpfile"));
  // While running, the mark is absent: a crash now would be seen next time.
  EXPECT_FALSE(TIniFile(home.dataFile("settings.dat")).valueExists("settings", "correctshutdown"));
  handOver(home, {"-exit"});
  EXPECT_EQ(second.finish(), 0);

  // After a clean close there is nothing to report.
  EXPECT_EQ(runOnce(home, {"-runprofile", "P", "-nopreview", "-exit"}), 0);
  EXPECT_EQ(countOf(home.systemLog(), "Possible crash detected"), 1u);
  EXPECT_TRUE(TIniFile(home.dataFile("settings.dat")).readBool("settings", "correctshutdown", false));
}

TEST(Instance, ArchiveCleanUpNeverFollowsALink) {
  TInstanceHome home;
  home.addProfile("P");
  ensureDirectory(home.dir().file("keep"));
  home.dir().write("keep/precious.txt", "mine");
  // The recorded archive is a link to a file that has nothing to do with the program. Clean-up
  // that went through the link would damage that file.
  ASSERT_EQ(::symlink(home.dir().file("keep/precious.txt").c_str(), home.dir().file("tmplink.zip").c_str()), 0);
  {
    TIniFile ini(home.dataFile("settings.dat"));
    ini.writeString("settings", "archivetmpfile", home.dir().file("tmplink.zip"));
    ASSERT_TRUE(ini.save());
  }
  // settings.dat without "correctshutdown" and a profile store: an unclean exit.
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());
  handOver(home, {"-exit"});
  EXPECT_EQ(first.finish(), 0);
  // This shows that the start did treat the last exit as unclean. Without it, the untouched file
  // below would prove nothing.
  EXPECT_NE(home.systemLog().find("Possible crash detected"), std::string::npos);
  EXPECT_EQ(home.dir().read("keep/precious.txt"), "mine");
}

TEST(Instance, RestartWaitsForTheOldInstanceAndNeverRunsBesideIt) {
  TInstanceHome home;
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());

  // The restart marker alone does not let a start run beside the old one.
  TInstance intruder(home);
  intruder.start({"resvsapp#12"});
  // A plain second start would hand over and end with 1. This one is still alive after 700 ms and
  // has not logged a restart, so it is waiting for the old instance to go.
  QThread::msleep(700);
  EXPECT_TRUE(intruder.running());
  EXPECT_EQ(home.systemLog().find("Vorsa Backup restarted"), std::string::npos);
  handOver(home, {"-exit"});
  EXPECT_EQ(first.finish(), 0);
  // Now it takes over.
  ASSERT_TRUE(waitFor([&] { return home.systemLog().find("Vorsa Backup restarted") != std::string::npos; }, 10000));
  ASSERT_TRUE(intruder.waitReady());

  // "-restart": the old one closes, a new one (marked restarted) takes over.
  EXPECT_TRUE(contains(handOver(home, {"-restart"}), "restarting"));
  // The process that follows is started by the program and not by the test. No TInstance stands
  // for it, so from here on only the log shows what it does.
  EXPECT_EQ(intruder.finish(), 0);
  ASSERT_TRUE(waitFor([&] { return countOf(home.systemLog(), "Vorsa Backup restarted") == 2; }, 15000));
  // The three starts are the first one, the waiting one that took over and the one begun by
  // "-restart".
  ASSERT_TRUE(waitFor([&] { return countOf(home.systemLog(), " initialised in ") == 3; }, 15000));
  handOver(home, {"-exit"});
  // The last instance cannot be waited for as a child process, so the third close line stands in
  // for its end.
  ASSERT_TRUE(waitFor([&] { return countOf(home.systemLog(), "Vorsa Backup closed") == 3; }, 15000));
}

TEST(Instance, ExitCodesOfACommandLineRun) {
  TInstanceHome home;
  home.addProfile("P");
  EXPECT_EQ(runOnce(home, {"-runprofile", "P", "-nopreview", "-exit"}), 0);
  // One unknown name in the list is enough for 2, even though P exists.
  EXPECT_EQ(runOnce(home, {"-runprofile", "P,Nobody", "-nopreview", "-exit"}), 2);
  EXPECT_EQ(runOnce(home, {"-rungroup", "NoSuchGroup", "-exit"}), 2);
  // A profile called like a keyword is a name, not "-help".
  EXPECT_EQ(runOnce(home, {"-runprofile", "help", "-nopreview", "-exit"}), 2);
  // "-runprofile" as the last parameter requests nothing.
  EXPECT_EQ(runOnce(home, {"-exit", "-runprofile"}), 0);
}

TEST(Instance, GroupRunAndTheMessageOnFinish) {
  TInstanceHome home;
  home.addProfile("P");
  home.addProfile("Q");
  {
    TIniFile ini(home.dataFile("profiles.dat"));
    // The profile names its group, and the settings below list the same group. Q stays without
    // one, so it must not run.
    ini.writeString("P", "group", "Work");
    ASSERT_TRUE(ini.save());
    TIniFile settings(home.dataFile("settings.dat"));
    settings.writeString("settings", "profilegroups", "Work");
    settings.writeString("settings", "language", "0");
    ASSERT_TRUE(settings.save());
  }
  // An unknown group beside a known one still gives 0, whereas the unknown group on its own in the
  // test above gives 2. "WORK" finds "Work" because letter case is ignored.
  EXPECT_EQ(runOnce(home, {"-rungroup", "nothing,WORK", "-nopreview", "-showmessageonfinish", "-exit"}), 0);
  const std::string log = home.systemLog();
  EXPECT_NE(log.find("Profile run \"P\" finished"), std::string::npos);
  EXPECT_EQ(log.find("Profile run \"Q\""), std::string::npos);
  // The text is German because of the language set above, and in a run without windows it can be
  // read in the system log.
  EXPECT_NE(log.find("Alle Profile wurden ausgeführt! Folgende Statistik wurde festgehalten:"), std::string::npos);
}

// The program copied elsewhere: portable beside a "Vorsa" folder, per user otherwise.
class TDataFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    ensureDirectory(FaHome.dir().file("app"));
    FsProgram = FaHome.dir().file("app/vorsa-backup");
    // The data folder depends on where the program lies, so these tests run a copy in a folder of
    // their own. The copy must keep the exact name "vorsa-backup", since the program refuses to
    // start under another one.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(programPath()), QString::fromStdString(FsProgram)));
    ::chmod(FsProgram.c_str(), 0755);
  }
  TInstanceHome FaHome;
  std::string FsProgram;
};

TEST(Instance, UncleanExitIsLookedForOnlyAtAPlainStart) {
  TInstanceHome home;
  home.addProfile("P");
  TInstance first(home);
  first.start();
  ASSERT_TRUE(first.waitReady());
  ::kill(pid_t(first.pid()), SIGKILL);
  first.finish();
  // A command-line job does not look, and its own close is clean.
  EXPECT_EQ(runOnce(home, {"-runprofile", "P", "-nopreview", "-exit"}), 0);
  EXPECT_FALSE(logHas(home, "Possible crash detected"));
  // The settings lines of a start and a close.
  EXPECT_TRUE(logHas(home, "Settings loaded in "));
  EXPECT_TRUE(logHas(home, "Settings saved"));
  // The first save has to come before the last close line, so the settings are on disk by the time
  // the close is logged.
  EXPECT_LT(home.systemLog().find("Settings saved"), home.systemLog().rfind("Vorsa Backup closed"));
}

TEST_F(TDataFolderTest, PortableBesideAVorsaFolder) {
  // The mere presence of the folder decides; it is still empty when the program starts.
  ensureDirectory(FaHome.dir().file("app/Vorsa"));
  EXPECT_EQ(runOnce(FaHome, {"-exit"}, FsProgram), 0);
  EXPECT_TRUE(fileExists(FaHome.dir().file("app/Vorsa/settings.dat")));
  EXPECT_TRUE(fileExists(FaHome.dir().file("app/Vorsa/system.log")));
  EXPECT_FALSE(directoryExists(FaHome.dir().file("config/Vorsa")));
}

TEST_F(TDataFolderTest, PerUserWithoutOneAndPortableWhenAskedNotToAsk) {
  EXPECT_EQ(runOnce(FaHome, {"-exit"}, FsProgram), 0);
  EXPECT_TRUE(fileExists(FaHome.dir().file("config/Vorsa/settings.dat")));
  EXPECT_FALSE(directoryExists(FaHome.dir().file("app/Vorsa")));
  struct stat st {};
  ASSERT_EQ(::stat(FaHome.dir().file("config/Vorsa").c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type. 0700 leaves the folder to its
  // owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A fresh home is needed, because the start above has already created config/Vorsa in FaHome and
  // the last check expects no such folder.
  TInstanceHome other;
  ensureDirectory(other.dir().file("app"));
  const std::string program = other.dir().file("app/vorsa-backup");
  ASSERT_TRUE(QFile::copy(QString::fromStdString(FsProgram), QString::fromStdString(program)));
  ::chmod(program.c_str(), 0755);
  // With this option the program creates the portable folder itself; nothing in this home prepared
  // one.
  EXPECT_EQ(runOnce(other, {"-noportabledialogue", "-exit"}, program), 0);
  EXPECT_TRUE(fileExists(other.dir().file("app/Vorsa/settings.dat")));
  EXPECT_FALSE(directoryExists(other.dir().file("config/Vorsa")));
}

TEST_F(TDataFolderTest, AnyOtherFileNameRefusesToStartInTheSystemsLanguage) {
  const std::string renamed = FaHome.dir().file("app/Vorsa-Backup");
  // The new name differs only in its capital letters, so the program's comparison has to respect
  // letter case.
  ASSERT_EQ(::rename(FsProgram.c_str(), renamed.c_str()), 0);
  struct TCase {
    const char* sLang;
    const char* sText;
  };
  for (const TCase& c : {TCase{"de_DE.UTF-8", "Entschuldigung! Aber der Name dieser Datei ist nicht \"vorsa-backup\" !"},
                         TCase{"fr_FR.UTF-8", "Désolé ! Mais le nom de ce fichier n'est pas \"vorsa-backup\" !"},
                         TCase{"en_GB.UTF-8", "Sorry! But the name of this file is not \"vorsa-backup\" !"}}) {
    FaHome.setEnv("LANG", c.sLang);
    // LC_ALL takes precedence over LANG, so a value inherited from the test's surroundings would
    // otherwise decide the language.
    FaHome.setEnv("LC_ALL", c.sLang);
    TInstance p(FaHome, renamed);
    p.start({"-exit"});
    // Here 1 stands for the refusal and not for a hand-over, as no other instance is running in
    // this home.
    EXPECT_EQ(p.finish(), 1) << c.sLang;
    EXPECT_NE(p.errorOutput().find(c.sText), std::string::npos) << c.sLang;
  }
  // No log exists after three attempts, so the refusal comes before the program starts logging to
  // the data folder.
  EXPECT_FALSE(fileExists(FaHome.dir().file("config/Vorsa/system.log")));
}
