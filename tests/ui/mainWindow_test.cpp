// Wiring of the main window: shortcuts run their commands, clicks store their
// keys, the window state comes back as it was saved, rows dropped on a tab
// change their group, and "show folder" hands over folders only.
#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profile_groups.h"
#include "ui/uProfileTableModel.h"
#include "ui/uTrayIcon.h"
#include "ui/uSearchPanel.h"
#include "ui/uWindowObserver.h"
#include "ui/frmMessageBox.h"
#include "uiTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {
class TMainWindowTest : public TWindowTest {};

// Records the URLs handed to the desktop instead of opening them.
class TUrlRecorder : public QObject {
  Q_OBJECT
public:
  QList<QUrl> aOpened;
public slots:
  void open(const QUrl& url) { aOpened << url; }
};
}  // namespace

TEST_F(TMainWindowTest, ShortcutsRunTheirCommands) {
  ASSERT_TRUE(main().searchPanel()->isVisible());
  QTest::keyClick(&main(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(main().searchPanel()->isVisible());
  QTest::keyClick(&main(), Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(main().view(), 1);
  EXPECT_EQ(storedString("view"), "1");
  QTest::keyClick(&main(), Qt::Key_F5, Qt::ControlModifier);
  EXPECT_EQ(main().view(), 4);
  QTest::keyClick(&main(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(main().listModel().selectedNames().size(), 3u);
  // The caption carries the program's own shortcut text.
  EXPECT_TRUE(main().action(mcRunSelected)->text().endsWith(QStringLiteral("\tShift+STRG+R")));
  EXPECT_EQ(main().action(mcRunSelected)->text().section(QLatin1Char('\t'), 0, 0), QStringLiteral("Profile ausführen"));
}

TEST_F(TMainWindowTest, ViewOptionsAreStoredWhenClicked) {
  main().action(mcToolbar)->trigger();
  EXPECT_FALSE(storedBool("showtoolbar", true));
  main().action(mcTips)->trigger();
  EXPECT_FALSE(storedBool("showtips", true));
  main().action(mcTips)->trigger();
  EXPECT_TRUE(storedBool("showtips", false));
}

TEST_F(TMainWindowTest, TheWindowStateComesBackAsItWasSaved) {
  ASSERT_TRUE(addGroup("Work").bOk);
  main().reloadList();
  main().resize(800, 500);
  main().groupTabs()->setCurrentIndex(0);
  main().action(mcTabBottom)->trigger();
  main().action(mcViewListDetails)->trigger();
  main().reportView()->selectionModel()->select(main().tableModel()->index(2, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  TSearchOptions search;
  search.aFlags = {true, false, true, false, true, false, true};
  main().searchPanel()->setOptions(search);
  main().saveWindowState();
  const std::string groupPos = storedString("grouppos"), view = storedString("view");
  EXPECT_EQ(groupPos, "1");
  EXPECT_EQ(view, "3");
  EXPECT_EQ(storedString("lastselectedprofiles"), "2");
  EXPECT_EQ(storedString("searchoptions"), "-1|0|-1|0|-1|0|-1|");
  EXPECT_EQ(storedString("lastgroup"), "0");

  // A new window (as at the next start) reads the same state back.
  destroyWindows();
  readGlobalSettings(false, false);
  createWindows();
  main().show();
  QApplication::processEvents();
  const TWindowState w = main().windowState();
  EXPECT_EQ(w.iGroupPos, 1);
  EXPECT_EQ(w.iView, 3);
  EXPECT_EQ(w.aSearchOptions.aFlags, search.aFlags);
  EXPECT_EQ(w.sLastSelectedProfiles.value_or(""), "2");
  EXPECT_EQ(main().listModel().selectedNames(), (std::vector<std::string>{"Gamma"}));
  EXPECT_EQ(w.aForm.iWidth, 800);
  EXPECT_EQ(w.aForm.iHeight, 500);
}

TEST_F(TMainWindowTest, RowsDroppedOnATabJoinItsGroup) {
  ASSERT_TRUE(addGroup("Work").bOk);
  main().reloadList();
  main().reportView()->selectAll();
  QModelIndexList rows = main().reportView()->selectionModel()->selectedRows();
  std::unique_ptr<QMimeData> mime(main().tableModel()->mimeData(rows));
  emit main().groupTabs()->profilesDropped(1, {"Alpha", "Gamma"});
  EXPECT_EQ(TIniFile(dataFilePath("profiles.dat")).readString("Alpha", "group"), "Work");
  main().groupTabs()->setCurrentIndex(1);
  EXPECT_EQ(main().tableModel()->rowCount(), 2);
  ASSERT_TRUE(mime->hasFormat(QString::fromLatin1(kProfilesMimeType)));
}

TEST_F(TMainWindowTest, ShowFolderOpensFoldersOnlyNeverAFile) {
  TUrlRecorder recorder;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
  // Beta's destination is a script: it must never be handed to the desktop's "open".
  FaTemp.write("dst-Beta", "#!/bin/sh\ntouch pwned\n");
  auto* observer = windowObserver();
  observer->aOnBoxShown = [](TfrmMessageBox& box) { box.reject(); };
  main().listModel().setSelection({"Beta"});
  main().reloadList();
  main().action(mcShowDestination)->trigger();
  EXPECT_TRUE(recorder.aOpened.isEmpty());
  main().action(mcShowSource)->trigger();
  ASSERT_EQ(recorder.aOpened.size(), 1);
  EXPECT_EQ(recorder.aOpened.front(), QUrl::fromLocalFile(QString::fromStdString(FaTemp.path())));
  observer->aOnBoxShown = nullptr;
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST_F(TMainWindowTest, DeleteAsksThroughTheMessageBoxAndDeletesOnYes) {
  main().listModel().setSelection({"Alpha", "Beta"});
  main().reloadList();
  int boxes = 0;
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    ++boxes;
    ASSERT_NE(box.button(mbYesToAll), nullptr);
    box.button(boxes == 1 ? mbNo : mbYes)->click();
  };
  QTest::keyClick(&main(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  windowObserver()->aOnBoxShown = nullptr;
  EXPECT_EQ(boxes, 2);
  const TIniFile ini(dataFilePath("profiles.dat"));
  EXPECT_TRUE(ini.sectionExists("Alpha"));
  EXPECT_FALSE(ini.sectionExists("Beta"));
  EXPECT_EQ(main().tableModel()->rowCount(), 2);
}

#include "mainWindow_test.moc"

TEST_F(TMainWindowTest, TheTrayMenuListsEveryProfileAndFollowsTheList) {
  QMenu* profiles = trayIcon()->profilesMenu();
  ASSERT_EQ(profiles->actions().size(), 3);
  EXPECT_EQ(profiles->actions()[1]->objectName(), QStringLiteral("trayProfile1"));
  EXPECT_EQ(profiles->actions()[1]->text(), QStringLiteral("Beta"));
  QMenu* beta = profiles->actions()[1]->menu();
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(beta->actions().front()->text(), QStringLiteral("Profil ausführen"));
  {
    TIniFile ini(dataFilePath("profiles.dat"));
    ini.writeString("Delta", "sourcedir", FaTemp.path());
    ASSERT_TRUE(ini.save());
  }
  main().action(mcRefresh)->trigger();
  EXPECT_EQ(profiles->actions().size(), 4);
}

TEST_F(TMainWindowTest, ExitAsksFirstAndCloseHidesTheWindowInstead) {
  std::vector<TMessageButton> offered;
  TMessageButton answer = mbNo;
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    for (TMessageButton b : {mbYes, mbNo, mbClose})
      if (box.button(b)) offered.push_back(b);
    box.button(answer)->click();
  };
  QTest::keyClick(&main(), Qt::Key_F4, Qt::AltModifier);
  EXPECT_EQ(offered, (std::vector<TMessageButton>{mbYes, mbNo, mbClose}));
  EXPECT_FALSE(appState().bClosing.load());
  EXPECT_TRUE(main().isVisible());
  answer = mbClose;
  main().action(mcExit)->trigger();
  // No tray on this desktop: the window is minimised instead of hidden.
  EXPECT_TRUE(main().isMinimized() || main().isHidden());
  EXPECT_FALSE(appState().bClosing.load());
  windowObserver()->aOnBoxShown = nullptr;
}
