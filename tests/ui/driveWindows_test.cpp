// Wiring of the two drive windows: an arrival no profile is bound to shows
// the offer, which answers "Nein" by itself and opens the editor on "Ja"; the
// drive-letter dialog moves the chosen folders.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "schedule/uDriveArrival.h"
#include "ui/frmDriveLetterChange.h"
#include "ui/frmMessageBox.h"
#include "ui/frmNewDriveInfo.h"
#include "ui/frmProfileSettings.h"
#include "ui/uProfileWindows.h"
#include "ui/uWindowObserver.h"
#include "uiTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {

class TDriveWindowTest : public TWindowTest {
protected:
  void TearDown() override {
    // The hook may capture locals of the test by reference, so it is cleared before the base class
    // tears down and a late box could still call it.
    windowObserver()->aOnBoxShown = nullptr;
    TWindowTest::TearDown();
  }
  static TMountEntry stick() {
    TMountEntry e;
    e.iMountId = 77;
    e.sDevice = "8:33";
    e.sRoot = "/";
    // Given without a trailing slash. The offer shows and stores "/media/tester/STICK/", while the
    // editor gets the path without the slash.
    e.sMountPoint = "/media/tester/STICK";
    e.sFsType = "vfat";
    e.sSource = "/dev/sdq1";
    return e;
  }
};

TEST_F(TDriveWindowTest, OfferCountsDownAndAnswersNoByItself) {
  const TDriveArrivalResult r = handleDriveArrival(stick(), "STICK");
  ASSERT_TRUE(r.bOfferNewDrive);
  TfrmNewDriveInfo* w = newDriveWindow();
  ASSERT_TRUE(w->isVisible());
  EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblRoot"))->text(), QStringLiteral("/media/tester/STICK/"));
  EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblLabel"))->text(), QStringLiteral("STICK"));
  w->choice(0)->setChecked(true);  // "keine Meldungen mehr" for this drive
  // Nine ticks leave 1 second and the tenth closes the window, so the countdown starts at 10.
  // Calling tick directly saves the test from waiting in real time.
  for (int i = 0; i < 9; ++i) w->tick();
  EXPECT_EQ(w->countdownLabel()->text(), QStringLiteral("Dieses Fenster schließt automatisch in 1 Sekunde"));
  w->tick();
  EXPECT_FALSE(w->isVisible());
  const TIniFile settings(dataFilePath("settings.dat"));
  // Running out of time still carries out the ticked choice: the drive is put on the ignore list
  // though no button was pressed.
  EXPECT_EQ(settings.readString("settings", "ignoredrives"), "/media/tester/STICK/");
  // The default is true, so false can only come from a stored value.
  EXPECT_FALSE(settings.readBool("settings", "ignorenewdevices", true));
  // Now ignored: no window.
  EXPECT_TRUE(handleDriveArrival(stick(), "STICK").bIgnored);
}

TEST_F(TDriveWindowTest, EscapeStoresNothingAndAClickStopsTheCountdown) {
  handleDriveArrival(stick(), "STICK");
  TfrmNewDriveInfo* w = newDriveWindow();
  // A real click is needed here: in the test above, setChecked leaves the countdown running.
  QTest::mouseClick(w->choice(1), Qt::LeftButton);
  EXPECT_FALSE(w->countdownRunning());
  EXPECT_TRUE(w->countdownLabel()->text().isEmpty());
  w->dontShowAgainBox()->click();
  EXPECT_FALSE(w->choice(1)->isChecked()) << "the box clears the radios";
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
  // valueExists tells a missing key from one stored as false.
  EXPECT_FALSE(TIniFile(dataFilePath("settings.dat")).valueExists("settings", "ignorenewdevices"));
}

TEST_F(TDriveWindowTest, YesOpensTheEditorForTheDrive) {
  handleDriveArrival(stick(), "STICK");
  TfrmNewDriveInfo* w = newDriveWindow();
  w->choice(2)->setChecked(true);
  std::string dest, name;
  bool bound = false;
  // Queued before the click, because the click returns only after the editor has closed; the steps
  // run from the event loop in between.
  QTimer::singleShot(0, [&] {
    TfrmProfileSettings* e = profileEditor();
    dest = e->destinationEdit()->text().toStdString();
    name = e->state().sNameText;
    bound = e->state().aSettings.bRunProfileWithDest;
    e->reject();  // nothing changed: closes without a question
  });
  w->yesButton()->click();
  EXPECT_EQ(dest, "/media/tester/STICK");
  EXPECT_EQ(name, "STICK");
  EXPECT_TRUE(bound);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(TDriveWindowTest, DriveLetterDialogMovesTheTickedFolders) {
  {
    TIniFile ini(dataFilePath("profiles.dat"));
    ini.writeString("Beta", "destinationdir", "/media/tester/OLD/Backup/Docs");
    ASSERT_TRUE(ini.save());
  }
  // The file was changed without the window's knowledge, so its list and commands are refreshed
  // before the action is looked at.
  main().reloadList();
  main().updateCommands();
  ASSERT_TRUE(main().action(mcDriveLetters)->isEnabled());
  std::vector<std::string> boxes;
  // Answers a box that should not appear, so that it is counted instead of blocking the test.
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    boxes.push_back("box");
    box.button(mbYes)->click();
  };
  QTimer::singleShot(0, [&] {
    TfrmDriveLetterChange* d = driveLetterDialog();
    ASSERT_EQ(d->rowCount(), 3);
    EXPECT_FALSE(d->nextButton()->isEnabled()) << "nothing ticked";
    d->rowBox(1)->click();  // Beta
    QLineEdit* dest = d->rowField(1, ffDestination);
    ASSERT_TRUE(dest);
    // Only the front part of the folder is offered for change. The rest, "/Backup/Docs", is kept
    // and joined to the new root on saving, which gives "/media/tester/NEW/Backup/Docs".
    EXPECT_EQ(dest->text(), QStringLiteral("/media/tester/OLD"));
    dest->clear();
    QTest::keyClicks(dest, QStringLiteral("/media/tester/NEW"));
    d->nextButton()->click();
    EXPECT_EQ(d->page(), 1);
    d->nextButton()->click();  // "Speichern"
  });
  main().action(mcDriveLetters)->trigger();
  EXPECT_TRUE(boxes.empty()) << "a save closes without the question";
  EXPECT_EQ(readProfileSettings("Beta").sDestinationDir, "/media/tester/NEW/Backup/Docs");
  // Alpha was not ticked, so its folder must not move.
  EXPECT_EQ(readProfileSettings("Alpha").sDestinationDir, FaTemp.path() + "/dst-Alpha");
}

}  // namespace
