// The engine side of the main window's profile list: the rows, the group
// filter, the selection and the "run selected" commands, without widgets. The
// command line, the schedulers and the windows use the same model.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "profiles/_shared_variables.h"

namespace vorsa {

struct TProfileRow {
  std::string sName;
  int64_t aLastRun = 0;
  int64_t aNextRun = 0;
  TIntervalModes aIntervalMode = imManual;
  TCopyModes aCopyMode = _SimpleCopy;
  std::string sSourceDir;
  std::string sDestinationDir;
  std::string sGroup;
  bool bErrorFlag = false;
};

enum TProfileColumn { pcName, pcLastRun, pcNextRun, pcMode, pcSource, pcDestination };

// A folder shown in the list: with more than three separators only the first
// two and the last two elements remain around "/...".
std::string shortenDisplayPath(const std::string& sPath);

class TProfileListModel {
public:
  using TRunRequest = std::function<bool(const std::string& sName)>;

  // Reads the store and the groups: at most MaxProfiles rows in the store's
  // order. The selection keeps the names that still exist.
  void reload();

  // Tab 0 shows every profile; tab i the profiles of groups()[i - 1].
  const std::vector<std::string>& groups() const { return FslGroups; }
  void setGroupTab(int iTab);
  int groupTab() const { return FiGroupTab; }

  const std::vector<TProfileRow>& allRows() const { return FaRows; }
  std::vector<TProfileRow> visibleRows() const;
  // "n Profil(e)" for the status bar.
  std::string countText() const;
  // iWaitAfterStart: seconds added to a scheduled next run ("waitafterstart").
  static std::string cellText(const TProfileRow& row, TProfileColumn aColumn, int iWaitAfterStart = 0);

  // Selection by name (case-insensitive); only visible rows can be selected.
  void select(const std::string& sName, bool bSelected = true);
  void selectAll();
  void clearSelection();
  std::vector<std::string> selectedNames() const;  // in row order
  // "lastselectedprofiles": visible row indices separated by "|".
  std::string selectionText() const;
  void restoreSelection(const std::string& sText);

  // "Profil(e) ausführen": each selected profile goes to the run queue in
  // row order; "Alle Profile in Gruppe ausführen": every visible row. The
  // names that were queued.
  std::vector<std::string> runSelected(const TRunRequest& request) const;
  std::vector<std::string> runShownGroup(const TRunRequest& request) const;

private:
  bool isVisible(const TProfileRow& row) const;

  std::vector<TProfileRow> FaRows;
  std::vector<std::string> FslGroups;
  std::set<std::string> FaSelected;  // folded names
  int FiGroupTab = 0;
};

}  // namespace vorsa
