#include "shell/_functions_main_form.h"

#include "common/_functions_string_utils.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profile_groups.h"
#include "run/_functions_paths.h"
#include "shell/uShellTexts.h"
#include "text/_functions_format.h"
#include "text/lang_tables.h"
#include "text/language.h"

namespace vorsa {

std::string shortenDisplayPath(const std::string& sPath) {
  const std::vector<std::string> parts = splitString(sPath, '/');
  // "/a/b/c/d" splits into "", "a", "b", "c", "d": four separators.
  if (parts.size() <= 4) return sPath;
  return parts[0] + "/" + parts[1] + "/..." + "/" + parts[parts.size() - 2] + "/" + parts.back();
}

void TProfileListModel::reload() {
  FaRows.clear();
  {
    TProfileStore store = openStore();
    for (const std::string& name : listProfiles(store)) {
      const TProfileSettings s = readProfileSettings(store, name);
      TProfileRow r;
      r.sName = name;
      r.aLastRun = s.aLastRun;
      r.aNextRun = s.aNextRun;
      r.aIntervalMode = s.aIntervalMode;
      r.aCopyMode = s.aCopyMode;
      r.sSourceDir = s.sSourceDir;
      r.sDestinationDir = s.sDestinationDir;
      r.sGroup = trim(s.sGroup);
      r.bErrorFlag = s.bErrorFlag;
      FaRows.push_back(std::move(r));
    }
  }
  FslGroups = readProfileGroups();
  if (FiGroupTab > int(FslGroups.size())) FiGroupTab = 0;
  std::set<std::string> kept;
  for (const TProfileRow& r : FaRows)
    if (FaSelected.count(foldCase(r.sName)) && isVisible(r)) kept.insert(foldCase(r.sName));
  FaSelected = std::move(kept);
}

void TProfileListModel::setGroupTab(int iTab) {
  FiGroupTab = iTab >= 0 && iTab <= int(FslGroups.size()) ? iTab : 0;
  // A row that is no longer shown cannot stay selected: a run would take it unseen.
  std::set<std::string> kept;
  for (const TProfileRow& r : FaRows)
    if (FaSelected.count(foldCase(r.sName)) && isVisible(r)) kept.insert(foldCase(r.sName));
  FaSelected = std::move(kept);
}

bool TProfileListModel::isVisible(const TProfileRow& row) const {
  return FiGroupTab == 0 || sameTextNoCase(row.sGroup, FslGroups[size_t(FiGroupTab - 1)]);
}

std::vector<TProfileRow> TProfileListModel::visibleRows() const {
  std::vector<TProfileRow> out;
  for (const TProfileRow& r : FaRows)
    if (isVisible(r)) out.push_back(r);
  return out;
}

std::string TProfileListModel::countText() const { return profileCountText(int(visibleRows().size())); }

std::string TProfileListModel::cellText(const TProfileRow& row, TProfileColumn aColumn, int iWaitAfterStart) {
  const TLanguage& lang = languageStrings();
  switch (aColumn) {
    case pcName: return row.sName;
    case pcLastRun: return row.aLastRun > 0 ? formatDateTime(row.aLastRun) : tx(shellTexts().sNever);
    case pcNextRun:
      if (row.aIntervalMode == imManual || row.aIntervalMode == imOnChange)
        return tx(lang.aIntervalModeNames[size_t(row.aIntervalMode)]);
      return row.aNextRun > 0 ? formatDateTime(row.aNextRun + iWaitAfterStart) : tx(shellTexts().sNever);
    case pcMode: return tx(lang.aCopyModeNames[size_t(row.aCopyMode)]);
    case pcSource: return shortenDisplayPath(expandPathVariables(row.sSourceDir));
    case pcDestination: return shortenDisplayPath(expandPathVariables(row.sDestinationDir));
  }
  return {};
}

void TProfileListModel::select(const std::string& sName, bool bSelected) {
  for (const TProfileRow& r : FaRows) {
    if (!sameTextNoCase(r.sName, sName)) continue;
    if (!bSelected) FaSelected.erase(foldCase(r.sName));
    else if (isVisible(r)) FaSelected.insert(foldCase(r.sName));
    return;
  }
}

void TProfileListModel::selectAll() {
  for (const TProfileRow& r : FaRows)
    if (isVisible(r)) FaSelected.insert(foldCase(r.sName));
}

void TProfileListModel::clearSelection() { FaSelected.clear(); }

std::vector<std::string> TProfileListModel::selectedNames() const {
  std::vector<std::string> out;
  for (const TProfileRow& r : FaRows)
    if (isVisible(r) && FaSelected.count(foldCase(r.sName))) out.push_back(r.sName);
  return out;
}

std::string TProfileListModel::selectionText() const {
  std::vector<std::string> idx;
  int i = 0;
  for (const TProfileRow& r : FaRows) {
    if (!isVisible(r)) continue;
    if (FaSelected.count(foldCase(r.sName))) idx.push_back(std::to_string(i));
    ++i;
  }
  return joinStrings(idx, "|");
}

void TProfileListModel::restoreSelection(const std::string& sText) {
  FaSelected.clear();
  const std::vector<TProfileRow> rows = visibleRows();
  for (const std::string& part : splitString(sText, '|')) {
    const std::optional<int> i = parseInt(part);
    if (i && *i >= 0 && *i < int(rows.size())) FaSelected.insert(foldCase(rows[size_t(*i)].sName));
  }
}

std::vector<std::string> TProfileListModel::runSelected(const TRunRequest& request) const {
  std::vector<std::string> queued;
  for (const std::string& n : selectedNames())
    if (request(n)) queued.push_back(n);
  return queued;
}

std::vector<std::string> TProfileListModel::runShownGroup(const TRunRequest& request) const {
  std::vector<std::string> queued;
  for (const TProfileRow& r : visibleRows())
    if (request(r.sName)) queued.push_back(r.sName);
  return queued;
}

}  // namespace vorsa
