// The main window: toolbar, menus, group tabs, the profile list in five
// views, the details list, the search panel, the tips strip, the status bar
// and the run's progress bar. A thin view over the engine's profile list
// model and command table; every command reaches the engine through the same
// calls the command line uses.
#pragma once

#include <QMainWindow>
#include <QTabBar>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "profiles/uGlobalSettings.h"
#include "run/uRunObserver.h"
#include "shell/_functions_main_form.h"
#include "shell/uJumpList.h"
#include "shell/uMainFormCommands.h"

class QAction;
class QActionGroup;
class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;

namespace vorsa {

class TProfileTableModel;
class TSearchPanel;
class TTipsStrip;

// The group tabs; rows dragged onto a tab move to that group.
class TGroupTabBar : public QTabBar {
  Q_OBJECT
public:
  explicit TGroupTabBar(QWidget* parent = nullptr);
signals:
  void profilesDropped(int iTab, const std::vector<std::string>& slNames);

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

class TfrmMain : public QMainWindow {
  Q_OBJECT
public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  QAction* action(TMainCommand aCommand) const { return FaActions[size_t(aCommand)]; }
  TProfileListModel& listModel() { return FaList; }
  TProfileTableModel* tableModel() const { return FpTable; }
  QTreeView* reportView() const { return FvReport; }
  QListView* iconView() const { return FvIcons; }
  QTreeWidget* detailsList() const { return FvDetails; }
  TGroupTabBar* groupTabs() const { return FpTabs; }
  TSearchPanel* searchPanel() const { return FpSearch; }
  QProgressBar* progressBar() const { return FpProgress; }
  QWidget* progressPanel() const { return FpProgressPanel; }
  QAction* progressPanelAction() const { return FpProgressAction; }
  QLabel* statusCount() const { return FlblCount; }
  QLabel* statusText() const { return FlblState; }
  int view() const { return FiView; }

  // Reads the list anew (store, groups, run and pause state) and keeps the selection.
  void reloadList();
  void restoreWindowState(const TGlobalSettings& settings);
  TWindowState windowState() const;
  void saveWindowState();
  void setView(int iView, bool bStore = true);
  void setTabPosition(bool bBottom);

  // After the profile editor: the list read anew, the saved profile selected
  // and, when its group changed, that group's tab shown.
  void showSavedProfile(const std::string& sName, const std::optional<std::string>& sNewGroup, bool bSaved);
  // The editor's "(Neue Profilgruppe)": the group-name input; the new group's name, empty when none was made.
  std::string createGroupFromEditor();

  // From the UI seam.
  void setRowState(const std::string& sProfile, TRowState aState);
  void setStatusTextFromRun(const std::string& sText);

  // "Programm beenden": the exit question ("showexitdlg"), then the user's close.
  void requestExit();

  // The run's display kind (TProgressKind): the toolbar's bar shows for the
  // main-window and tray kinds, the pause and stop buttons for every kind but details.
  void setProgressKind(int iKind);

  // Texts of every widget in the current language.
  void retranslate();
  void updateCommands();

  // What the front end provides: hiding to the tray, the window title.
  std::function<void()> aShowOrHide;
  std::function<bool()> aTrayAvailable;
  std::function<void()> aListReloaded;  // the tray's "Profile" menu follows the list

protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void createActions();
  void createMenus();
  void createToolBar();
  void createCentralWidget();
  void createStatusBar();
  void connectCommands();
  void runCommand(TMainCommand aCommand);
  void rebuildTabs();
  void selectionChanged();
  void fillDetails();
  void refreshTable(bool bKeepSelection = true);
  void applySelectionToViews();
  void showListMenu(const QPoint& pos);
  void showTabMenu(const QPoint& pos);
  void groupCommand(TMainCommand aCommand, int iTab);
  std::optional<std::string> askGroupName(const std::string& sCurrent);
  void openFolder(bool bDestination);
  void shortcutCommand(TMainCommand aCommand);
  void storeViewOption(const char* sKey, bool bValue);
  void applyColumnShares(const std::array<int, 6>& aShares);
  std::array<int, 6> columnShares() const;
  TMainFormState commandState() const;
  std::vector<std::string> selectedNamesFromView() const;

  TProfileListModel FaList;
  TJumpListNames FaJumpListNames;
  TProfileTableModel* FpTable = nullptr;
  std::array<QAction*, mcCount> FaActions{};
  QActionGroup* FpViewGroup = nullptr;
  QActionGroup* FpTabPosGroup = nullptr;
  QMenu* FpMenus[5] = {};
  QMenu* FpGroupMenu = nullptr;
  QMenu* FpTabPosMenu = nullptr;
  QMenu* FpShortcutMenu = nullptr;
  QMenu* FpDesktopMenu = nullptr;
  QMenu* FpStartMenuMenu = nullptr;
  QMenu* FpRunMenu = nullptr;
  QToolBar* FpToolBar = nullptr;
  QToolButton* FbtnRun = nullptr;
  TGroupTabBar* FpTabs = nullptr;
  QStackedWidget* FpViews = nullptr;
  QTreeView* FvReport = nullptr;
  QListView* FvIcons = nullptr;
  QTreeWidget* FvDetails = nullptr;
  QSplitter* FpListSplitter = nullptr;
  QSplitter* FpMainSplitter = nullptr;
  TSearchPanel* FpSearch = nullptr;
  TTipsStrip* FpTips = nullptr;
  QLabel* FlblEmpty = nullptr;
  QLabel* FlblCount = nullptr;
  QLabel* FlblState = nullptr;
  QLabel* FlblScheduled = nullptr;
  QWidget* FpProgressPanel = nullptr;
  QAction* FpProgressAction = nullptr;
  QProgressBar* FpProgress = nullptr;
  int FiView = 4;
  int FiProgressKind = 0;
  int FiTabMenuTab = -1;
  bool FbLogsExist = false;
  uint64_t FiLogCheck = 0;  // generation of the background log search
  std::string FsRunStatus;
  bool FbUpdatingSelection = false;
  bool FbFirstShow = true;
  std::array<int, 2> FaDetailShares = kDefaultColsListDetails;
  std::array<int, 6> FaPendingShares = kDefaultCols;
  bool FbSharesPending = false;
};

}  // namespace vorsa
