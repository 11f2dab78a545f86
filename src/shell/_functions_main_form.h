// The engine side of the main window's profile list: the rows with their run
// state, the group tabs, search and sorting, the selection and the commands
// that act on it, without widgets. The windows show what this decides.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "profiles/_shared_variables.h"
#include "profiles/uGlobalSettings.h"
#include "run/uRunObserver.h"

namespace vorsa {

struct TProfileRow {
  std::string sName;
  int64_t aLastRun = 0;
  int64_t aNextRun = 0;  // as stored (a missed one already moved on by the load)
  TIntervalModes aIntervalMode = imManual;
  TCopyModes aCopyMode = _SimpleCopy;
  std::string sSourceDir;
  std::string sDestinationDir;
  std::string sGroup;
  bool bErrorFlag = false;
  bool bPaused = false;   // its schedule watcher is paused
  bool bRunning = false;  // the profile runs now
};

// The stored columns of a profile (run and pause state are the list's own).
TProfileRow rowFromSettings(const TProfileSettings& s);

enum TProfileColumn { pcName, pcLastRun, pcNextRun, pcMode, pcSource, pcDestination };
inline constexpr int kProfileColumnCount = 6;

// The icon of a row: running over error over paused over normal.
enum TRowIcon { riNormal, riError, riPaused, riRunning };
TRowIcon rowIcon(const TProfileRow& row);

// A folder shown in the list: with more than three separators only the first
// two and the last two elements remain around "/...".
std::string shortenDisplayPath(const std::string& sPath);

// Search: the six field boxes (in column order) and the case box of
// TSearchOptions; an empty word shows every row.
bool rowMatchesSearch(const TProfileRow& row, const TSearchOptions& options, int iWaitAfterStart);

// The missed next run of a clock-scheduled profile as the list stores it:
// the schedule watcher's due time when it has one ahead, else the next run
// counted from now as at program start. 0 when nothing is to be written.
int64_t movedNextRun(const TProfileSettings& settings, int64_t iNow, int iWaitAfterStart, int64_t iWatcherDueTime);

// The answers of the delete question, one profile after the other.
struct TDeleteResult {
  std::vector<std::string> slDeleted;
  std::vector<std::string> slKept;  // answered No: they stay selected no more
};

class TProfileListModel {
public:
  using TRunRequest = std::function<bool(const std::string& sName)>;
  using TAsk = std::function<TMessageButton(const TQuestion&)>;

  // Reads the store and the groups: at most MaxProfiles rows in the store's
  // order. A clock-scheduled profile shown under the current tab whose next
  // run has passed gets a new one, written back in the same store cycle.
  // The selection keeps the names that still exist and are shown.
  void reload();

  // Tab 0 shows every profile; tab i the profiles of groups()[i - 1].
  const std::vector<std::string>& groups() const { return FslGroups; }
  void setGroupTab(int iTab);
  int groupTab() const { return FiGroupTab; }
  std::string groupTabName() const;  // empty on the first tab

  void setSearch(const TSearchOptions& options);
  const TSearchOptions& search() const { return FaSearch; }

  // A click on a column header: the first sorts ascending, a second one on
  // the same column reverses. No sort column keeps the store's order.
  void sortByColumn(int iColumn);
  void setSort(int iColumn, bool bAscending);
  int sortColumn() const { return FiSortColumn; }
  bool sortAscending() const { return FbSortAscending; }

  const std::vector<TProfileRow>& allRows() const { return FaRows; }
  // The rows of the tab that match the search, in sort order.
  std::vector<TProfileRow> visibleRows() const;
  // "n Profil(e)" for the status bar.
  std::string countText() const;
  std::string cellText(const TProfileRow& row, TProfileColumn aColumn) const;
  static std::string cellText(const TProfileRow& row, TProfileColumn aColumn, int iWaitAfterStart);
  void setWaitAfterStart(int iSeconds) { FiWaitAfterStart = iSeconds; }

  // Run state from the run driver (the observer's row marks).
  void setRunning(const std::string& sName, bool bRunning);
  void setErrorFlag(const std::string& sName, bool bError);
  void setPaused(const std::string& sName, bool bPaused);

  // Selection by name (case-insensitive); only visible rows can be selected.
  void select(const std::string& sName, bool bSelected = true);
  void selectAll();
  void clearSelection();
  void setSelection(const std::vector<std::string>& slNames);
  std::vector<std::string> selectedNames() const;  // in row order
  bool isSelected(const std::string& sName) const;
  // "lastselectedprofiles": visible row indices separated by "|".
  std::string selectionText() const;
  void restoreSelection(const std::string& sText);

  // "Profil(e) ausführen": each selected profile goes to the run queue in
  // row order; "Alle Profile in Gruppe ausführen": every visible row. The
  // names that were queued.
  std::vector<std::string> runSelected(const TRunRequest& request) const;
  std::vector<std::string> runShownGroup(const TRunRequest& request) const;

  // "Profil(e) löschen": asks for each selected profile but the running one
  // (Yes and No; with several also Yes to all and No to all), deletes the
  // agreed ones and reloads.
  TDeleteResult deleteSelected(const TAsk& ask);

  // Dragging rows onto tab iTab: their group becomes that tab's (tab 0 clears it).
  bool moveToGroup(const std::vector<std::string>& slNames, int iTab);

private:
  bool inTab(const TProfileRow& row) const;
  bool isVisible(const TProfileRow& row) const;
  void dropHiddenSelection();
  TProfileRow* findRow(const std::string& sName);

  std::vector<TProfileRow> FaRows;
  std::vector<std::string> FslGroups;
  std::set<std::string> FaSelected;  // folded names
  int FiGroupTab = 0;
  TSearchOptions FaSearch;
  int FiSortColumn = -1;
  bool FbSortAscending = true;
  int FiWaitAfterStart = 0;
  std::optional<std::string> FaRunning;  // set by the run marks; unset: the state record says
};

// The question before one profile is deleted.
TQuestion deleteProfileQuestion(const std::string& sName, bool bSeveral);
// The question before a group is deleted.
TQuestion deleteGroupQuestion(const std::string& sGroup);
// "Quell-/Zielverzeichnis anzeigen": the stored folder with its variables
// expanded, when it is an existing folder; empty otherwise (a file, a
// missing path): only a folder is ever handed to the desktop to open.
std::string existingFolderToOpen(const std::string& sStoredPath);

// A new folder-size measurement may start: the window has been shown, the
// list is not being reloaded, no run and no measurement is in progress, and
// the main window is the active one (tested afresh at each fill).
bool mayMeasureFolderSize(bool bMainWindowActive);

// "Als Administrator neu starten" is offered only where pkexec exists.
bool canRestartElevated();

// The question before the program closes on the user's wish ("showexitdlg";
// Yes, No, and Close, which hides the window to the tray instead).
TQuestion exitQuestion();
// The prompt of the group-name input box.
std::string groupNamePrompt();

// Rows of the profile details list ("Option", "Einstellung"); the row
// kDetailSizeRow ("Größe") is left empty for the folder-size display.
inline constexpr int kDetailSizeRow = 4;
std::vector<std::pair<std::string, std::string>> profileDetailRows(const TProfileSettings& s, int iWaitAfterStart);

}  // namespace vorsa
