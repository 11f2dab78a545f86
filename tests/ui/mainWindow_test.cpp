// Wiring of the main window: shortcuts run their commands, clicks store their
// keys, every window-state key comes back as it was saved, rows dropped on a
// tab change their group, the five views, and "show folder" hands over folders only.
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

#include <map>

#include "common/_functions_pump.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profile_groups.h"
#include "schedule/_functions_next_run.h"
#include "schedule/threadFolderSize.h"
#include "text/_functions_format.h"
#include "ui/uProfileTableModel.h"
#include "ui/uTrayIcon.h"
#include "ui/uSearchPanel.h"
#include "ui/uWindowObserver.h"
#include "ui/frmMessageBox.h"
#include "uiTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {
// Adds nothing to the base fixture but a suite name of its own, and serves as the base of the two
// parameterised fixtures below.
class TMainWindowTest : public TWindowTest {};

// Records the URLs handed to the desktop instead of opening them.
class TUrlRecorder : public QObject {
  Q_OBJECT
public:
  QList<QUrl> aOpened;
public slots:
  // QDesktopServices finds this slot by its name at run time. That needs Q_OBJECT, and the
  // generated moc file is included further down because the class is defined in a .cpp file.
  void open(const QUrl& url) { aOpened << url; }
};
}  // namespace

TEST_F(TMainWindowTest, ShortcutsRunTheirCommands) {
  ASSERT_TRUE(main().searchPanel()->isVisible());
  // The shortcut toggles the panel, which is open at the start, so one press hides it.
  QTest::keyClick(&main(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(main().searchPanel()->isVisible());
  // Views count from 0 while the keys start at F1, so Ctrl+F2 is view 1 and Ctrl+F5 is view 4.
  QTest::keyClick(&main(), Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(main().view(), 1);
  EXPECT_EQ(storedString("view"), "1");
  QTest::keyClick(&main(), Qt::Key_F5, Qt::ControlModifier);
  EXPECT_EQ(main().view(), 4);
  QTest::keyClick(&main(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(main().listModel().selectedNames().size(), 3u);
  // The caption carries the program's own shortcut text.
  EXPECT_TRUE(main().action(mcRunSelected)->text().endsWith(QStringLiteral("\tShift+STRG+R")));
  // The part before the tab character is the translated caption, the part after it the shortcut
  // text.
  EXPECT_EQ(main().action(mcRunSelected)->text().section(QLatin1Char('\t'), 0, 0), QStringLiteral("Profile ausführen"));
}

TEST_F(TMainWindowTest, ViewOptionsAreStoredWhenClicked) {
  main().action(mcToolbar)->trigger();
  // The default passed is the opposite of the expected value, so a key that was never stored fails
  // the check too.
  EXPECT_FALSE(storedBool("showtoolbar", true));
  main().action(mcTips)->trigger();
  EXPECT_FALSE(storedBool("showtips", true));
  main().action(mcTips)->trigger();
  EXPECT_TRUE(storedBool("showtips", false));
}

namespace {
// Every window-state key of "settings.dat" (sections "settings" and "form").
std::map<std::string, std::string> storedWindowState() {
  // Reads the file anew on each call, so two results can be compared as the states before and
  // after a restart. "(none)" marks a key that is missing, as opposed to one stored empty.
  const TIniFile ini(dataFilePath("settings.dat"));
  std::map<std::string, std::string> keys;
  for (const char* k : {"grouppos", "view", "cols", "colslistdetails", "searchvisible", "searchoptions", "lastgroup",
                        "lastselectedprofiles"})
    keys[k] = ini.readString("settings", k, "(none)");
  // The prefix keeps the keys of section "form" apart from those of "settings" in the one map.
  for (const char* k : {"width", "height", "posx", "posy"}) keys[std::string("form.") + k] = ini.readString("form", k, "(none)");
  return keys;
}

// One view to run the restart test with; sName becomes part of the test's name.
struct TStateCase {
  const char* sName;
  TMainCommand aView;
};

class TWindowStateTest : public TMainWindowTest, public ::testing::WithParamInterface<TStateCase> {};
}  // namespace

// Every key differs from its default, is saved at close, read at the next
// start and saved again unchanged.
TEST_P(TWindowStateTest, EveryKeyComesBackAsItWasSaved) {
  // The new group gets tab 1, behind "Alle Profile" at 0. Without a second tab the stored tab
  // could not differ from its default.
  ASSERT_TRUE(addGroup("Work").bOk);
  {
    TIniFile profiles(dataFilePath("profiles.dat"));
    profiles.writeString("Beta", "group", "Work");
    profiles.writeString("Gamma", "group", "Work");
    ASSERT_TRUE(profiles.save());
  }
  main().reloadList();
  main().resize(820, 540);
  main().move(37, 59);
  main().action(mcTabBottom)->trigger();
  main().action(GetParam().aView)->trigger();
  main().groupTabs()->setCurrentIndex(1);
  QApplication::processEvents();
  // The tab now lists just Beta and Gamma, so row 1 below is Gamma and not Beta as in the full
  // list.
  ASSERT_EQ(main().tableModel()->rowCount(), 2);
  main().reportView()->selectionModel()->select(main().tableModel()->index(1, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Widths are stored as a share of the visible width. Half of it gives "50|" at the start of
  // "cols", and three fifths in the next line give "60|".
  main().reportView()->setColumnWidth(0, main().reportView()->viewport()->width() / 2);
  main().detailsList()->setColumnWidth(0, main().detailsList()->viewport()->width() * 3 / 5);
  TSearchOptions search;
  // Alternating flags would reveal a swapped or shifted position. They are stored as -1 for true
  // and 0 for false.
  search.aFlags = {true, false, true, false, true, false, true};
  main().searchPanel()->setOptions(search);
  // Toggles the panel off, since it is visible at the start.
  main().action(mcSearch)->trigger();
  ASSERT_FALSE(main().searchPanel()->isVisible());
  main().saveWindowState();
  const std::map<std::string, std::string> saved = storedWindowState();
  EXPECT_EQ(saved.at("grouppos"), "1");
  // The view commands follow one another from mcViewLargeIcons, so the difference is the view's
  // number: 4 for the details, 3 for the list with details.
  EXPECT_EQ(saved.at("view"), std::to_string(GetParam().aView - mcViewLargeIcons));
  EXPECT_EQ(saved.at("lastgroup"), "1");
  // The selection is stored as a row number within the shown tab, not as a name.
  EXPECT_EQ(saved.at("lastselectedprofiles"), "1");
  EXPECT_EQ(saved.at("searchvisible"), "0");
  EXPECT_EQ(saved.at("searchoptions"), "-1|0|-1|0|-1|0|-1|");
  EXPECT_EQ(saved.at("form.width"), "820");
  EXPECT_EQ(saved.at("form.posx"), "37");
  EXPECT_EQ(saved.at("form.posy"), "59");
  EXPECT_NE(saved.at("colslistdetails"), "(none)");
  EXPECT_EQ(saved.at("colslistdetails").substr(0, 3), "60|");
  // Column widths belong to the details view only.
  if (GetParam().aView == mcViewDetails) EXPECT_EQ(saved.at("cols").substr(0, 3), "50|");
  else EXPECT_EQ(saved.at("cols"), "(none)");

  // A new window, as at the next start, shows the same and saves the same.
  destroyWindows();
  // Has to run between destroying and creating the windows, so that the new window starts from
  // what the file says.
  readGlobalSettings(false, false);
  createWindows();
  main().show();
  QApplication::processEvents();
  EXPECT_EQ(main().groupTabs()->currentIndex(), 1);
  EXPECT_EQ(main().groupTabs()->shape(), QTabBar::RoundedSouth);
  EXPECT_EQ(main().view(), GetParam().aView - mcViewLargeIcons);
  EXPECT_FALSE(main().searchPanel()->isVisible());
  EXPECT_EQ(main().searchPanel()->options().aFlags, search.aFlags);
  // Row 1 means Gamma only inside the "Work" tab. Had the tab not been restored before the
  // selection, the same number would have picked Beta.
  EXPECT_EQ(main().listModel().selectedNames(), (std::vector<std::string>{"Gamma"}));
  main().saveWindowState();
  // Compares all keys at once, including those not checked one by one above, such as the height. A
  // value that drifts a little with each start would show here.
  EXPECT_EQ(storedWindowState(), saved);
}

// The last argument names the instances after sName, so a failure reads "Details" and not a bare
// index.
INSTANTIATE_TEST_SUITE_P(Views, TWindowStateTest,
                         ::testing::Values(TStateCase{"Details", mcViewDetails},
                                           TStateCase{"ListWithDetails", mcViewListDetails}),
                         [](const ::testing::TestParamInfo<TStateCase>& info) { return std::string(info.param.sName); });

TEST_F(TMainWindowTest, RowsDroppedOnATabJoinItsGroupAndTheFirstTabFreesThem) {
  ASSERT_TRUE(addGroup("Work").bOk);
  main().reloadList();
  TGroupTabBar& tabs = *main().groupTabs();
  // What the list itself hands to a drag, dropped where the user lets go.
  auto drop = [&](const std::vector<int>& rows, int tab) {
    QModelIndexList indexes;
    for (int r : rows) indexes << main().tableModel()->index(r, 0);
    // mimeData() returns a new object that the caller owns. The events keep a plain pointer to it,
    // so it has to outlive both of them.
    std::unique_ptr<QMimeData> mime(main().tableModel()->mimeData(indexes));
    const QPointF at = tabs.tabRect(tab).center();
    // Qt delivers a drop only to a widget that accepted the drag on entering, so the enter event
    // goes first and is checked as well.
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&tabs, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent event(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&tabs, &event);
    EXPECT_TRUE(event.isAccepted());
  };
  // Rows 0 and 2 are Alpha and Gamma. Leaving out Beta shows that only the dragged rows change.
  drop({0, 2}, 1);
  // Opens the file for each question, because the drop writes to it in between.
  const auto groupOf = [](const char* name) { return TIniFile(dataFilePath("profiles.dat")).readString(name, "group"); };
  EXPECT_EQ(groupOf("Alpha"), "Work");
  EXPECT_EQ(groupOf("Beta"), "");
  EXPECT_EQ(groupOf("Gamma"), "Work");
  EXPECT_EQ(main().tableModel()->rowCount(), 3);  // "Alle Profile" still shows them all

  tabs.setCurrentIndex(1);
  ASSERT_EQ(main().tableModel()->rowCount(), 2);
  // The row numbers now refer to the "Work" tab, where 0 is Alpha and 1 is Gamma.
  drop({0, 1}, 0);  // onto "Alle Profile": no group any more, gone from this tab
  EXPECT_EQ(groupOf("Alpha"), "");
  EXPECT_EQ(groupOf("Gamma"), "");
  EXPECT_EQ(main().tableModel()->rowCount(), 0);
}

namespace {
// Describes what one of the five views has to show: the widget that displays the profiles, and
// whether the details list is there.
struct TViewCase {
  const char* sName;
  Qt::Key aKey;
  bool bReport;    // the table with columns, else the icon/list view
  bool bDetails;   // the details list below the profiles
};
class TFiveViewsTest : public TMainWindowTest, public ::testing::WithParamInterface<TViewCase> {};
}  // namespace

// Each view by its shortcut: stored, showing every profile, the selection
// shared, the details list where the view has one.
TEST_P(TFiveViewsTest, ShowsEveryProfileAndKeepsTheSelection) {
  // Relies on the function keys having consecutive values in Qt: F1 gives 0 and F5 gives 4.
  const int view = int(GetParam().aKey - Qt::Key_F1);
  // Set in the model shared by the views; the reload then carries the selection into the widgets
  // before the view changes.
  main().listModel().setSelection({"Beta"});
  main().reloadList();
  QTest::keyClick(&main(), GetParam().aKey, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(main().view(), view);
  EXPECT_EQ(storedString("view"), std::to_string(view));
  EXPECT_TRUE(main().action(TMainCommand(mcViewLargeIcons + view))->isChecked());
  // Four of the views use the icon widget and only the details view uses the table. The cast gives
  // both branches a common type.
  QAbstractItemView* shown = GetParam().bReport ? static_cast<QAbstractItemView*>(main().reportView()) : main().iconView();
  ASSERT_TRUE(shown->isVisible());
  // The widget not used by this view has to be hidden, so that the two are not shown together.
  EXPECT_EQ(GetParam().bReport ? main().iconView()->isVisible() : main().reportView()->isVisible(), false);
  ASSERT_EQ(shown->model()->rowCount(), 3);
  // An empty rectangle would mean that the row exists in the model but has no place in the view.
  for (int r = 0; r < 3; ++r) EXPECT_FALSE(shown->visualRect(shown->model()->index(r, 0)).isEmpty()) << r;
  EXPECT_EQ(shown->model()->index(1, 0).data().toString(), QStringLiteral("Beta"));
  EXPECT_TRUE(shown->selectionModel()->isRowSelected(1, QModelIndex()));
  EXPECT_EQ(main().detailsList()->isVisible(), GetParam().bDetails);
  // A click in this view selects there and fills the details list.
  const QRect gamma = shown->visualRect(shown->model()->index(2, 0));
  // Item views receive mouse events on their viewport, and visualRect() is given in its
  // coordinates.
  QTest::mouseClick(shown->viewport(), Qt::LeftButton, Qt::NoModifier, gamma.center());
  EXPECT_EQ(main().listModel().selectedNames(), (std::vector<std::string>{"Gamma"}));
  if (GetParam().bDetails) {
    ASSERT_GT(main().detailsList()->topLevelItemCount(), 0);
    // Column 1 holds the value beside its label, and the first row is the profile's name.
    EXPECT_EQ(main().detailsList()->topLevelItem(0)->text(1), QStringLiteral("Gamma"));
  }
}

INSTANTIATE_TEST_SUITE_P(Views, TFiveViewsTest,
                         ::testing::Values(TViewCase{"LargeIcons", Qt::Key_F1, false, false},
                                           TViewCase{"SmallIcons", Qt::Key_F2, false, false},
                                           TViewCase{"List", Qt::Key_F3, false, false},
                                           TViewCase{"ListWithDetails", Qt::Key_F4, false, true},
                                           TViewCase{"Details", Qt::Key_F5, true, true}),
                         [](const ::testing::TestParamInfo<TViewCase>& info) { return std::string(info.param.sName); });

TEST_F(TMainWindowTest, ShowFolderOpensFoldersOnlyNeverAFile) {
  TUrlRecorder recorder;
  // From here on file URLs go to the recorder. The handler holds for the whole process and the
  // recorder is a local object, so it has to be removed before the test ends.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
  // Beta's destination is a script: it must never be handed to the desktop's "open".
  FaTemp.write("dst-Beta", "#!/bin/sh\ntouch pwned\n");
  auto* observer = windowObserver();
  // The refusal is reported in a box; rejecting it lets trigger() return.
  observer->aOnBoxShown = [](TfrmMessageBox& box) { box.reject(); };
  main().listModel().setSelection({"Beta"});
  main().reloadList();
  main().action(mcShowDestination)->trigger();
  EXPECT_TRUE(recorder.aOpened.isEmpty());
  main().action(mcShowSource)->trigger();
  // The source is a real folder, so the same path through the desktop works and hands over exactly
  // one URL.
  ASSERT_EQ(recorder.aOpened.size(), 1);
  EXPECT_EQ(recorder.aOpened.front(), QUrl::fromLocalFile(QString::fromStdString(FaTemp.path())));
  observer->aOnBoxShown = nullptr;
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST_F(TMainWindowTest, DeleteAsksThroughTheMessageBoxAndDeletesOnYes) {
  // Two profiles are needed to get one question each, with a different answer to each.
  main().listModel().setSelection({"Alpha", "Beta"});
  main().reloadList();
  int boxes = 0;
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    ++boxes;
    // Checked for both boxes, including the one for the last profile. A failed ASSERT leaves just
    // this hook, not the test.
    ASSERT_NE(box.button(mbYesToAll), nullptr);
    // The first box is about Alpha and is answered with no, the second is about Beta and is
    // answered with yes.
    box.button(boxes == 1 ? mbNo : mbYes)->click();
  };
  QTest::keyClick(&main(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  windowObserver()->aOnBoxShown = nullptr;
  EXPECT_EQ(boxes, 2);
  // Opened after the deletion, so it reads the file as the command left it.
  const TIniFile ini(dataFilePath("profiles.dat"));
  EXPECT_TRUE(ini.sectionExists("Alpha"));
  EXPECT_FALSE(ini.sectionExists("Beta"));
  EXPECT_EQ(main().tableModel()->rowCount(), 2);
}

#include "mainWindow_test.moc"

TEST_F(TMainWindowTest, TheTrayMenuListsEveryProfileAndFollowsTheList) {
  // Sending the signal updates the menu without opening it, which would wait for a user.
  emit trayIcon()->menu()->aboutToShow();  // its captions follow the window as it opens
  QStringList entries;
  for (QAction* a : trayIcon()->menu()->actions())
    if (!a->isSeparator()) entries << a->text();
  // Comparing one joined string checks the wording, the number and the order of the entries
  // together.
  EXPECT_EQ(entries.join(QLatin1Char('|')).toStdString(),
            "Minimieren|Einstellungen|Silent Mode aktivieren|Profile|Log anzeigen|Webseite|Über|"
            "Programm beenden und ...|Programm beenden");
  QMenu* profiles = trayIcon()->profilesMenu();
  ASSERT_EQ(profiles->actions().size(), 3);
  // The object names count from 0, so the second profile has the number 1.
  EXPECT_EQ(profiles->actions()[1]->objectName(), QStringLiteral("trayProfile1"));
  EXPECT_EQ(profiles->actions()[1]->text(), QStringLiteral("Beta"));
  QMenu* beta = profiles->actions()[1]->menu();
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(beta->actions().front()->text(), QStringLiteral("Profil ausführen"));
  {
    TIniFile ini(dataFilePath("profiles.dat"));
    // Writing a key into a section that is not there creates it, and with it a fourth profile.
    ini.writeString("Delta", "sourcedir", FaTemp.path());
    ASSERT_TRUE(ini.save());
  }
  main().action(mcRefresh)->trigger();
  // Asked through the pointer fetched before the refresh, so the same submenu has to be refilled,
  // not replaced by another.
  EXPECT_EQ(profiles->actions().size(), 4);
}

TEST_F(TMainWindowTest, ExitAsksFirstAndCloseHidesTheWindowInstead) {
  std::vector<TMessageButton> offered;
  // Captured by reference, so changing it later also changes what the hook presses in the next
  // box.
  TMessageButton answer = mbNo;
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    for (TMessageButton b : {mbYes, mbNo, mbClose})
      if (box.button(b)) offered.push_back(b);
    box.button(answer)->click();
  };
  QTest::keyClick(&main(), Qt::Key_F4, Qt::AltModifier);
  // Compared before the second box adds its buttons to the same list.
  EXPECT_EQ(offered, (std::vector<TMessageButton>{mbYes, mbNo, mbClose}));
  // No has to leave the program running with its window open.
  EXPECT_FALSE(appState().bClosing.load());
  EXPECT_TRUE(main().isVisible());
  // This button means closing the window while the program itself goes on, as the unset bClosing
  // flag shows afterwards.
  answer = mbClose;
  main().action(mcExit)->trigger();
  // No tray on this desktop: the window is minimised instead of hidden.
  EXPECT_TRUE(main().isMinimized() || main().isHidden());
  EXPECT_FALSE(appState().bClosing.load());
  windowObserver()->aOnBoxShown = nullptr;
}

// The "Größe" row: measured once through the background walk, stored, then
// shown from the store while it is younger than ten minutes.
TEST_F(TMainWindowTest, TheSizeRowMeasuresTheSourceOnceAndThenShowsTheStoredSize) {
  // Holds 100 + 200 + 300 + 400 + 130 = 1130 bytes in five files and two subfolders, the numbers
  // expected below.
  const std::string src = FaTemp.path() + "/size";
  ensureDirectory(src + "/a");
  ensureDirectory(src + "/b");
  for (const auto& [name, size] : std::vector<std::pair<std::string, size_t>>{
           {"1", 100}, {"2", 200}, {"3", 300}, {"a/4", 400}, {"b/5", 130}})
    FaTemp.write("size/" + name, std::string(size, 'x'));
  // 300 seconds is well within the ten minutes for which a stored size counts as fresh.
  const int64_t fiveMinutesAgo = scheduleNow() - 300;
  {
    TIniFile profiles(dataFilePath("profiles.dat"));
    profiles.writeString("Alpha", "sourcedir", src);
    profiles.writeString("Beta", "sourcedir", src);
    // Beta shares Alpha's folder, but its stored 777 differs from the real 1130, so a walk by
    // mistake would show in the row.
    profiles.writeInteger("Beta", "sourcedirsize", 777);
    profiles.writeInteger("Beta", "sourcedirlastcalculated", fiveMinutesAgo);
    ASSERT_TRUE(profiles.save());
  }
  main().reloadList();
  QApplication::setActiveWindow(&main());
  // Measuring starts a moment after the window is first shown.
  ASSERT_TRUE(pumpUntil([] { return folderSizeFlags().bEnabled.load() && mainForm()->isActiveWindow(); }, 3000, 20));
  auto select = [&](const char* name) {
    // Looks up the row by name, so the test does not depend on the order of the list.
    const int row = main().tableModel()->rowOf(name);
    main().reportView()->selectionModel()->select(main().tableModel()->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  };
  auto sizeText = [&] {
    const QTreeWidgetItem* item = main().detailsList()->topLevelItem(kDetailSizeRow);
    // topLevelItem() gives null while the list has no such row. The placeholder keeps the polling
    // below from reading through a null pointer.
    return item ? item->text(1).toStdString() : std::string("(no row)");
  };

  select("Alpha");
  const std::string measured = formatSize(1130, 2, false) + " (5 Datei(en) und 2 Verzeichnis(se))";
  ASSERT_TRUE(pumpUntil([&] { return sizeText() == measured; }, 5000, 20)) << sizeText();
  // The row can be filled a moment before the walk has ended. Waiting here keeps Alpha's walk from
  // being taken for one started by Beta.
  ASSERT_TRUE(pumpUntil([] { return !isFolderSizeRunning(); }, 2000, 20));
  const TProfileSettings alpha = readProfileSettings("Alpha");
  // The result also has to be written to the profile, as the last step of this test reads it from
  // there.
  EXPECT_EQ(alpha.iSourceDirSize, 1130);

  // Beta was measured five minutes ago: its stored size, no walk.
  select("Beta");
  // Compared at once, without waiting: a stored size has to be in the row as soon as the profile
  // is selected.
  EXPECT_EQ(sizeText(), folderSizeStoredText(777, fiveMinutesAgo));
  EXPECT_FALSE(isFolderSizeRunning());
  // Alpha was just measured: from the store now.
  select("Alpha");
  // Uses the time stored by the walk, so the text matches only if size and time were both saved.
  EXPECT_EQ(sizeText(), folderSizeStoredText(1130, alpha.aSourceDirLastCalculated));
  EXPECT_FALSE(isFolderSizeRunning());

}
