// Launchers and the program's desktop entry: valid Desktop Entry files (as
// desktop-file-validate sees them), Exec lines that bring every profile name
// to the program whole, never overwriting or deleting a file this program
// did not write, and rebuilding only when the profile names change.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QProcess>

#include <string>
#include <vector>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "platform/uDesktopEntry.h"
#include "processTestSupport.h"
#include "profiles/_functions_load_profiles.h"
#include "remote/uParameterProcessing.h"
#include "shell/uJumpList.h"
#include "support/uTestSupport.h"
#include "text/language.h"

namespace vorsa::test {
namespace {

// desktop-file-validate's verdict: "" when the file is valid and draws no remark.
std::string validate(const std::string& sPath) {
  QProcess p;
  // Both output streams are joined so that a remark counts wherever the tool prints it.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("desktop-file-validate"), {QString::fromStdString(sPath)});
  // This also covers a tool that could not be started, since waiting for it then fails as well.
  if (!p.waitForFinished(20000)) return "desktop-file-validate did not finish";
  const std::string out = p.readAll().toStdString();
  if (p.exitStatus() != QProcess::NormalExit) return "desktop-file-validate crashed";
  // A remark fails the check even if the tool ends with 0: a mere hint gives "exit 0: " followed
  // by its text, which is not the empty string the tests expect.
  return p.exitCode() == 0 && out.empty() ? std::string() : "exit " + std::to_string(p.exitCode()) + ": " + out;
}

// QProcess::execute returns a negative value if the tool cannot be started, so a missing tool
// gives false.
bool haveValidator() { return QProcess::execute(QStringLiteral("desktop-file-validate"), {QStringLiteral("--help")}) == 0; }

// The group selects which command is read: the entry's own by default, or that of one "Desktop
// Action" group.
std::string execOf(const std::string& sPath, const std::string& sGroup = "Desktop Entry") {
  return TIniFile(sPath).readString(sGroup, "Exec");
}

class TJumpListTest : public TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    // The language is fixed because the tests compare German titles such as "Nach Updates suchen".
    setLanguage(DE);
    // A skip inside SetUp leaves it at once and the test body does not run, so the folders below
    // need no preparation in that case.
    if (!haveValidator()) GTEST_SKIP() << "desktop-file-validate is missing (scripts/install-deps.sh installs it)";
    // The desktop folder as the user's directories name it: here, inside the test's folder.
    FsDesktop = FaTemp.path() + "/Schreibtisch";
    ASSERT_TRUE(ensureDirectory(FsDesktop));
    ASSERT_TRUE(ensureDirectory(FaTemp.path() + "/config"));
    // The desktop folder is looked up in this file, so it has to exist before shortcutFolder is
    // asked for the first time.
    FaTemp.write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + FsDesktop + "\"\n");
    // Never the user's real desktop or menu.
    ASSERT_EQ(shortcutFolder(slDesktop), FsDesktop);
    ASSERT_TRUE(startsWith(shortcutFolder(slStartMenu), FaTemp.path() + "/"));
  }
  // Fills the profile store that name lookup and profile listing read. A failed ASSERT leaves only
  // this helper and not the test that called it.
  void addProfiles(const std::vector<std::string>& slNames) {
    TIniFile ini(dataFilePath("profiles.dat"));
    for (const std::string& n : slNames) {
      ini.writeString(n, "sourcedir", FaTemp.path());
      ini.writeString(n, "destinationdir", FaTemp.path() + "/dst");
    }
    ASSERT_TRUE(ini.save());
  }
  std::string FsDesktop;
};

// ---- Launchers ----------------------------------------------------------------------

struct TNameCase {
  // GoogleTest allows only letters, digits and underscores in the names of parameterised tests.
  // Profile names with blanks or commas therefore need a separate label.
  const char* sCase;
  const char* sProfile;
};

class TLauncherNameTest : public TJumpListTest, public ::testing::WithParamInterface<TNameCase> {};

TEST_P(TLauncherNameTest, TheLauncherIsValidAndItsExecBringsTheNameWhole) {
  const std::string name = GetParam().sProfile;
  // A and B are there for the case "A,B": if the name were split at its comma, both parts would be
  // found and the wrong profiles would run.
  addProfiles({name, "A", "B"});
  // A program folder with characters the Exec rules must escape.
  const std::string target = FaTemp.path() + "/my apps/v`o$r%s\\a/vorsa-backup";
  for (TShortcutLocation where : {slDesktop, slStartMenu}) {
    ASSERT_TRUE(createProfileShortcut(target, name, runProfileArguments(name), where)) << where;
    const std::string path = shortcutPath(name, where);
    EXPECT_EQ(fileNameOf(path), "vorsa-profile-" + name + ".desktop");
    EXPECT_EQ(parentPath(path), where == slDesktop ? FsDesktop : FaTemp.path() + "/share/applications");
    EXPECT_EQ(validate(path), "") << readWholeFile(path).value_or("");
    EXPECT_EQ(TIniFile(path).readString("Desktop Entry", "Name"), name);
    EXPECT_TRUE(profileShortcutExists(name, where));

    // What a desktop starts, and what the program makes of it.
    const std::vector<std::string> args = parseDesktopExec(execOf(path));
    // Reading the Exec line back must give exactly three arguments. A missing escape would split
    // the path at its blank or change one of its special characters.
    ASSERT_EQ(args, (std::vector<std::string>{target, "-runprofile", name}));
    const TCommandLine cmd = parseCommandLine(args);
    ASSERT_TRUE(cmd.hasRunRequest());
    ASSERT_EQ(cmd.slProfiles.size(), 1u);
    // The parser keeps "A,B" as one entry, and the lookup then prefers the stored profile of that
    // name to its parts. "-Wochenende" gets through because the argument right after -runprofile
    // is taken as a name.
    EXPECT_EQ(resolveProfileNames(cmd.slProfiles.front()), std::vector<std::string>{name});
  }
  struct stat st {};
  ASSERT_EQ(::stat(shortcutPath(name, slDesktop).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);  // desktops start only launchers marked executable
}

INSTANTIATE_TEST_SUITE_P(Launcher, TLauncherNameTest,
                         ::testing::Values(TNameCase{"Plain", "Daily"}, TNameCase{"Blanks", "Meine Fotos"},
                                           TNameCase{"Umlauts", "Sicherung Ä Ö Ü ß"},
                                           TNameCase{"Comma", "A,B"}, TNameCase{"CommaAndBlank", "Mails, Archiv"},
                                           TNameCase{"Backtick", "x`date`"}, TNameCase{"Parentheses", "Projekt (alt)"},
                                           TNameCase{"LeadingDash", "-Wochenende"}),
                         [](const ::testing::TestParamInfo<TNameCase>& i) { return std::string(i.param.sCase); });

TEST_F(TJumpListTest, AFileThisProgramDidNotWriteIsNeitherOverwrittenNorDeleted) {
  // The path is the one the program would use for its own launcher. The file name alone must
  // therefore not count as proof that the program wrote the file.
  const std::string path = shortcutPath("Daily", slStartMenu);
  ASSERT_TRUE(ensureDirectory(parentPath(path)));
  const std::string mine = "[Desktop Entry]\nType=Application\nName=My own\nExec=/usr/bin/true\n";
  ASSERT_TRUE(writeFileAtomic(path, mine, 0644));
  const TFileResult r = createProfileShortcut("/usr/bin/vorsa-backup", "Daily", runProfileArguments("Daily"), slStartMenu);
  EXPECT_FALSE(r);
  EXPECT_NE(r.sError.find("left as it is"), std::string::npos) << r.sError;
  EXPECT_EQ(readWholeFile(path), mine);
  EXPECT_FALSE(profileShortcutExists("Daily", slStartMenu));
  // The deletion reports nothing here, so the unchanged content is the evidence that the file was
  // left alone.
  deleteProfileShortcut("Daily", slStartMenu);
  EXPECT_EQ(readWholeFile(path), mine);

  // A link in its place is not followed either.
  const std::string linkPath = shortcutPath("Linked", slDesktop);
  const std::string target = FaTemp.path() + "/elsewhere.desktop";
  FaTemp.write("elsewhere.desktop", mine);
  // The link has the launcher's name but leads to a foreign file. Writing through it would change
  // that file, which the next checks would show.
  ASSERT_EQ(::symlink(target.c_str(), linkPath.c_str()), 0);
  EXPECT_FALSE(createProfileShortcut("/usr/bin/vorsa-backup", "Linked", runProfileArguments("Linked"), slDesktop));
  EXPECT_EQ(readWholeFile(target), mine);

  // Its own launcher it replaces, and deletes.
  ASSERT_TRUE(createProfileShortcut("/old/vorsa-backup", "Own", runProfileArguments("Own"), slDesktop));
  // The second call writes another program path under the same name, so reading back
  // "/new/vorsa-backup" proves the replacement.
  ASSERT_TRUE(createProfileShortcut("/new/vorsa-backup", "Own", runProfileArguments("Own"), slDesktop));
  EXPECT_EQ(parseDesktopExec(execOf(shortcutPath("Own", slDesktop))).front(), "/new/vorsa-backup");
  deleteProfileShortcut("Own", slDesktop);
  EXPECT_FALSE(pathExists(shortcutPath("Own", slDesktop)));
}

TEST_F(TJumpListTest, ANameThatWouldLeaveTheFolderReachesNoFileOutsideIt) {
  // A name from a command line: "x/../../victim" would point from the desktop to victim.desktop beside it.
  ASSERT_TRUE(ensureDirectory(FsDesktop + "/vorsa-profile-x"));
  // The folder "vorsa-profile-x" makes the crafted path resolvable: from
  // Schreibtisch/vorsa-profile-x, the two ".." lead up to the temporary folder and so to
  // victim.desktop. Without that folder the path would lead nowhere and the test would pass for
  // the wrong reason.
  const std::string victim = FaTemp.path() + "/victim.desktop";
  // The victim carries the text of a genuine launcher, so a check of who wrote the file would let
  // it be deleted. Only the rejection of the name can protect it.
  ASSERT_TRUE(writeFileAtomic(victim, profileShortcutText("/usr/bin/vorsa-backup", "victim", runProfileArguments("victim")), 0644));
  const std::string name = "x/../../victim";
  EXPECT_FALSE(profileShortcutExists(name, slDesktop));
  deleteProfileShortcut(name, slDesktop);
  EXPECT_TRUE(fileExists(victim));
  EXPECT_FALSE(createProfileShortcut("/usr/bin/vorsa-backup", name, runProfileArguments(name), slDesktop));
  EXPECT_EQ(readWholeFile(victim), profileShortcutText("/usr/bin/vorsa-backup", "victim", runProfileArguments("victim")));
}

// ---- The program's own entry ------------------------------------------------------------

TEST_F(TJumpListTest, TheProgramEntryHasAnActionPerProfileAndTheTasks) {
  addProfiles({"Fotos", "A,B", "Mails (Archiv) `x`"});
  ASSERT_TRUE(rebuildJumpList(true));
  const std::string path = programDesktopFilePath();
  EXPECT_EQ(fileNameOf(path), "vorsa-backup.desktop");
  EXPECT_EQ(validate(path), "") << readWholeFile(path).value_or("");
  const TIniFile entry(path);
  // Profiles are numbered from 1 and come before the tasks. No web address is set yet, so "web" is
  // not in the list.
  EXPECT_EQ(entry.readString("Desktop Entry", "Actions"), "profile-1;profile-2;profile-3;checkupdate;");
  // Sorted as the list shows them; each action runs its profile with the name whole.
  const std::vector<std::string> sorted = listProfiles();
  // The index counts from 0 and the action numbers from 1, so sorted[0] belongs to "profile-1".
  // The actions have to follow the order of listProfiles.
  for (size_t i = 0; i < sorted.size(); ++i) {
    const std::string group = "Desktop Action profile-" + std::to_string(i + 1);
    EXPECT_EQ(entry.readString(group, "Name"), sorted[i]);
    const std::vector<std::string> args = parseDesktopExec(execOf(path, group));
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], executablePath());
    EXPECT_EQ(resolveProfileNames(parseCommandLine(args).slProfiles.front()), std::vector<std::string>{sorted[i]});
  }
  EXPECT_EQ(entry.readString("Desktop Action checkupdate", "Name"), "Nach Updates suchen");
  EXPECT_EQ(parseDesktopExec(execOf(path, "Desktop Action checkupdate")),
            (std::vector<std::string>{executablePath(), "-jumplist", "checkupdate"}));

  // With the web address set there is a web task; the titles follow the language.
  ASSERT_TRUE(writeFileAtomic(dataFilePath("settings.dat"), "[settings]\nwebaddress=https://backup.example.org/\n"));
  // The titles are taken when the entry is built, so the new language shows only after the rebuild
  // that follows.
  setLanguage(FR);
  ASSERT_TRUE(rebuildJumpList(true));
  EXPECT_EQ(validate(path), "");
  // The file has been written again since it was first read, so it needs a new reader.
  const TIniFile again(path);
  EXPECT_EQ(again.readString("Desktop Action web", "Name"), "https://backup.example.org/");
  EXPECT_EQ(again.readString("Desktop Action checkupdate", "Name"), "Rechercher des mises à jours");
}

TEST_F(TJumpListTest, OnlyAWebAddressMakesAWebTask) {
  const std::pair<const char*, const char*> cases[] = {{"https://backup.example.org/", "https://backup.example.org/"},
                                                       {" http://backup.example.org ", "http://backup.example.org"},
                                                       {"file:///etc/passwd", ""},
                                                       {"javascript:alert(1)", ""},
                                                       {"https://", ""},
                                                       {"https://a b", ""},
                                                       {"", ""}};
  for (const auto& [stored, expected] : cases) {
    ASSERT_TRUE(writeFileAtomic(dataFilePath("settings.dat"), std::string("[settings]\nwebaddress=") + stored + "\n"));
    EXPECT_EQ(programWebAddress(), expected) << stored;
    ASSERT_TRUE(rebuildJumpList(true));
    // The expected value is a C string, so a first character other than null means it is not
    // empty. The web action has to exist in exactly those cases.
    EXPECT_EQ(TIniFile(programDesktopFilePath()).valueExists("Desktop Action web", "Exec"), *expected != 0) << stored;
  }
}

TEST_F(TJumpListTest, WithoutProfilesOnlyTheTasksRemain) {
  ASSERT_TRUE(rebuildJumpList(true));
  EXPECT_EQ(TIniFile(programDesktopFilePath()).readString("Desktop Entry", "Actions"), "checkupdate;");
  EXPECT_EQ(validate(programDesktopFilePath()), "");
}

TEST_F(TJumpListTest, TheEntryIsRewrittenOnlyWhenItChangesAndNeverOverAForeignOne) {
  addProfiles({"Fotos"});
  ASSERT_TRUE(rebuildJumpList(true));
  struct stat first {}, second {};
  ASSERT_EQ(::stat(programDesktopFilePath().c_str(), &first), 0);
  ASSERT_TRUE(rebuildJumpList(true));
  ASSERT_EQ(::stat(programDesktopFilePath().c_str(), &second), 0);
  // The comparison relies on a write putting a new file in place of the old one, which would
  // change the inode number. Equal numbers show that the second rebuild left the file alone.
  EXPECT_EQ(first.st_ino, second.st_ino);  // unchanged: not written again

  const std::string foreign = "[Desktop Entry]\nType=Application\nName=Vorsa (mine)\nExec=/opt/vorsa/vorsa-backup\n";
  ASSERT_TRUE(writeFileAtomic(programDesktopFilePath(), foreign, 0644));
  // Even a foreign entry under the program's own file name is kept, and the rebuild reports
  // failure.
  EXPECT_FALSE(rebuildJumpList(true));
  EXPECT_EQ(readWholeFile(programDesktopFilePath()), foreign);
}

TEST_F(TJumpListTest, OnlyAChangedSetOfNamesAsksForARebuild) {
  // The object remembers names between calls, so the order of these lines matters. Sequence and
  // letter case do not count, but a renamed or removed profile does.
  TJumpListNames names;
  EXPECT_TRUE(names.changed({"Fotos", "Mails"}));  // the first load
  EXPECT_FALSE(names.changed({"Mails", "Fotos"}));
  EXPECT_FALSE(names.changed({"FOTOS", "mails"}));  // letter case alone is no change
  EXPECT_TRUE(names.changed({"Fotos", "Mails alt"}));  // a rename
  EXPECT_TRUE(names.changed({"Fotos"}));
}

// ---- Through the real program ------------------------------------------------------------

TEST(TLauncherProgram, TheLaunchersCommandRunsTheProfileWithACommaInItsName) {
  TInstanceHome home;
  home.addProfile("Mails, Archiv");
  // This second profile would be picked if the name were split at its comma; its destination must
  // therefore stay empty.
  home.addProfile("Mails");
  // The launcher's command as a desktop would start it (with the test's own options added).
  const std::string text = profileShortcutText(programPath(), "Mails, Archiv", runProfileArguments("Mails, Archiv"));
  // The launcher text is parsed in memory, so no desktop file has to be written for this test.
  TIniFile entry;
  entry.setText(text);
  const std::vector<std::string> args = parseDesktopExec(entry.readString("Desktop Entry", "Exec"));
  ASSERT_EQ(args.size(), 3u);
  ASSERT_EQ(args.front(), programPath());
  QStringList rest;
  // The loop starts at 1 because runOnce starts the program itself; passing the path along would
  // add a stray argument.
  for (size_t i = 1; i < args.size(); ++i) rest << QString::fromStdString(args[i]);
  rest << "-headless" << "-nopreview" << "-exit";
  // 0 means that this start carried out the run itself, as no other instance was there to take it
  // over.
  EXPECT_EQ(runOnce(home, rest), 0);
  EXPECT_TRUE(pathExists(home.dir().file("dst-Mails, Archiv/a.txt")));
  EXPECT_FALSE(pathExists(home.dir().file("dst-Mails/a.txt")));
}

}  // namespace
}  // namespace vorsa::test
