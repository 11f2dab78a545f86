// Wiring of the launcher commands and the program's desktop actions: the
// context menu's commands make and remove a launcher for the one selected
// profile, a failure is said, the desktop actions follow the profile names,
// and a launcher of a missing profile is offered for deletion.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include "common/_functions_string_utils.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "remote/uParameterProcessing.h"
#include "run/_functions_run_profile.h"
#include "schedule/uRunQueue.h"
#include "shell/uJumpList.h"
#include "ui/frmMessageBox.h"
#include "ui/uProfileTableModel.h"
#include "ui/uWindowObserver.h"
#include "uiTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {
// Points the desktop folder into the test's temporary folder, so that launchers are written there.
// The tests then pick a profile by its table row, trigger the command and look at the files.
class TLauncherWindowTest : public TWindowTest {
protected:
  void prepareData() override {
    FsDesktop = FaTemp.path() + "/Desktop-here";
    ensureDirectory(FsDesktop);
    ensureDirectory(FaTemp.path() + "/config");
    // The quotes belong to the format of user-dirs.dirs, where each value is written as a quoted
    // shell string.
    FaTemp.write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + FsDesktop + "\"\n");
  }
  void SetUp() override {
    TWindowTest::SetUp();
    ASSERT_EQ(shortcutFolder(slDesktop), FsDesktop);  // never the user's own desktop
  }
  void TearDown() override {
    // The hooks set by the tests capture their local variables by reference. Those are gone by
    // now, so the hook is cleared before the base class takes the windows down.
    if (windowObserver()) windowObserver()->aOnBoxShown = nullptr;
    TWindowTest::TearDown();
  }
  void selectRow(int iRow) {
    // ClearAndSelect drops the earlier selection and Rows extends the new one over all columns, so
    // exactly one profile is selected.
    main().reportView()->selectionModel()->select(main().tableModel()->index(iRow, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  std::string FsDesktop;
};
}  // namespace

TEST_F(TLauncherWindowTest, TheMenuCommandsMakeAndRemoveTheSelectedProfilesLauncher) {
  selectRow(1);
  // Rows count from 0, so row 1 is the second profile, Beta.
  ASSERT_EQ(main().listModel().selectedNames(), std::vector<std::string>{"Beta"});
  ASSERT_TRUE(main().action(mcShortcutDesktopCreate)->isEnabled());
  main().action(mcShortcutDesktopCreate)->trigger();
  main().action(mcShortcutStartMenuCreate)->trigger();
  EXPECT_TRUE(fileExists(FsDesktop + "/vorsa-profile-Beta.desktop"));
  EXPECT_TRUE(profileShortcutExists("Beta", slStartMenu));
  main().action(mcShortcutDesktopDelete)->trigger();
  EXPECT_FALSE(pathExists(FsDesktop + "/vorsa-profile-Beta.desktop"));
  // Each place has its own delete command: removing the desktop launcher must leave the one in the
  // start menu.
  EXPECT_TRUE(profileShortcutExists("Beta", slStartMenu));

  // With two rows selected the commands are off.
  main().reportView()->selectAll();
  EXPECT_FALSE(main().action(mcShortcutDesktopCreate)->isEnabled());
}

TEST_F(TLauncherWindowTest, ALauncherThatCannotBeWrittenIsSaid) {
  // A launcher of the user's own already sits at the path that Alpha's would get. The command has
  // to fail and leave its content as it was.
  FaTemp.write("Desktop-here/vorsa-profile-Alpha.desktop", "[Desktop Entry]\nType=Application\nName=Mine\nExec=true\n");
  selectRow(0);
  std::string shown;
  // The box appears while trigger() is still running, so the hook reads its text and presses OK.
  // Without an answer trigger() would not return.
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    shown = box.findChild<QLabel*>(QStringLiteral("lblText"))->text().toStdString();
    box.button(mbOk)->click();
  };
  main().action(mcShortcutDesktopCreate)->trigger();
  EXPECT_TRUE(startsWith(shown, "Die Verknüpfung konnte nicht erstellt werden.")) << shown;
  EXPECT_EQ(FaTemp.read("Desktop-here/vorsa-profile-Alpha.desktop"),
            "[Desktop Entry]\nType=Application\nName=Mine\nExec=true\n");
}

TEST_F(TLauncherWindowTest, TheDesktopActionsFollowTheProfileNames) {
  // Opens the desktop file anew on each call, so every comparison sees what was last written.
  const auto actions = [] { return TIniFile(programDesktopFilePath()).readString("Desktop Entry", "Actions"); };
  // The three profiles are numbered from 1 in list order, with the update check behind them. The
  // closing semicolon is part of the list syntax of desktop entries.
  EXPECT_EQ(actions(), "profile-1;profile-2;profile-3;checkupdate;");
  {
    // The change goes straight into the file, past the window, which is why reloadList() has to
    // follow.
    TIniFile profiles(dataFilePath("profiles.dat"));
    ASSERT_TRUE(profiles.renameSection("Gamma", "Delta"));
    ASSERT_TRUE(profiles.save());
  }
  main().reloadList();
  // The renamed section keeps its third place, so action profile-3 now carries the name Delta.
  EXPECT_EQ(TIniFile(programDesktopFilePath()).readString("Desktop Action profile-3", "Name"), "Delta");
  ASSERT_TRUE(deleteProfile("Delta"));
  main().reloadList();
  EXPECT_EQ(actions(), "profile-1;profile-2;checkupdate;");
}

// A launcher outlives a renamed or deleted profile: starting it says so and
// offers to delete the launchers this program wrote for that name.
TEST_F(TLauncherWindowTest, ALauncherOfAMissingProfileIsOfferedForDeletion) {
  const std::string foreign = "[Desktop Entry]\nType=Application\nName=Mine\nExec=true\n";
  // The file name fits the launcher pattern for a profile "Foreign", but its content was not
  // written by createProfileShortcut().
  FaTemp.write("Desktop-here/vorsa-profile-Foreign.desktop", foreign);
  for (const char* name : {"Ghost", "Kept"})
    for (TShortcutLocation where : {slDesktop, slStartMenu})
      ASSERT_TRUE(createProfileShortcut(executablePath(), name, runProfileArguments(name), where));

  struct TCase {
    const char* sName;
    TMessageButton aAnswer;
    bool bOffered;
  };
  // Ghost is answered with yes and loses both launchers, Kept is answered with no and keeps both.
  // Foreign has just the user's own file, so its box has no yes button and is closed with OK.
  for (const TCase& c : {TCase{"Ghost", mbYes, true}, TCase{"Kept", mbNo, true}, TCase{"Foreign", mbOk, false}}) {
    SCOPED_TRACE(c.sName);
    std::string shown;
    bool offered = false;
    windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
      shown = box.findChild<QLabel*>(QStringLiteral("lblText"))->text().toStdString();
      // button() gives null for a button the box does not have, which tells the plain message from
      // the question.
      offered = box.button(mbYes) != nullptr;
      box.button(c.aAnswer)->click();
    };
    // The hand-over takes the same arguments a launcher passes. Its result is waited for below, as
    // the box need not be up when the call returns.
    processHandOver({"-runprofile", c.sName});
    QTRY_VERIFY_WITH_TIMEOUT(!shown.empty(), 20000);
    // The queue must be idle before the next round, because the hook refers to variables that live
    // for one round only.
    QTRY_VERIFY_WITH_TIMEOUT(isRunQueueIdle() && !isRunInProgress(), 20000);
    EXPECT_TRUE(startsWith(shown, "Das Profil, welches Sie ausführen möchten, existiert nicht:")) << shown;
    EXPECT_EQ(offered, c.bOffered);
    EXPECT_EQ(shown.find("Möchten Sie die Verknüpfungen dieses Profils löschen?") != std::string::npos, c.bOffered)
        << shown;
  }
  EXPECT_FALSE(pathExists(shortcutPath("Ghost", slDesktop)));
  EXPECT_FALSE(pathExists(shortcutPath("Ghost", slStartMenu)));
  EXPECT_TRUE(profileShortcutExists("Kept", slDesktop));
  EXPECT_TRUE(profileShortcutExists("Kept", slStartMenu));
  EXPECT_EQ(FaTemp.read("Desktop-here/vorsa-profile-Foreign.desktop"), foreign);
}
