/*
 * Keeps the main window's profile list as plain data: reload() fills FaRows from the store, and
 * what is shown is computed from them on demand by tab, search and sort order. Counting, the
 * selected names and the run commands build on visibleRows(), so they follow the order on screen.
 * Selected names are stored case-folded and cut down to visible rows after a reload, a tab change
 * or a new search. Deleting and regrouping change the store and then call reload() again. The free
 * functions at the end build questions, checks and detail rows from settings and language texts.
 */
#include "shell/_functions_main_form.h"

#include <QStandardPaths>

#include <algorithm>
#include <sys/stat.h>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "logging/_functions_log.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profile_groups.h"
#include "profiles/_functions_profiles.h"
#include "run/_functions_paths.h"
#include "run/_functions_run_profile.h"
#include "schedule/_functions_next_run.h"
#include "schedule/threadFolderSize.h"
#include "schedule/threadProfileWatcher.h"
#include "shell/_startup_procs.h"
#include "shell/uMainFormTexts.h"
#include "shell/uShellTexts.h"
#include "text/_functions_format.h"
#include "text/lang_tables.h"
#include "text/language.h"

namespace vorsa {

namespace {
constexpr const char* kRightQuote = " \xC2\xBB ";  // " » "

// Tells whether a date column shows a real date. The conditions must match those in cellText(), or
// a row would sort as a date while showing a word. Any column other than pcLastRun is taken as the
// next run, so callers test for a date column first.
bool hasDate(const TProfileRow& row, TProfileColumn c) {
  if (c == pcLastRun) return row.aLastRun > 0;
  return hasClockSchedule(row.aIntervalMode) && row.aNextRun > 0;
}

int64_t dateOf(const TProfileRow& row, TProfileColumn c) { return c == pcLastRun ? row.aLastRun : row.aNextRun; }
}  // namespace

// Leaves bPaused and bRunning at false, since the settings do not hold them; reload() fills them
// in. The group is trimmed so that stray blanks do not keep a profile out of its tab in inTab().
TProfileRow rowFromSettings(const TProfileSettings& s) {
  TProfileRow r;
  r.sName = s.sName;
  r.aLastRun = s.aLastRun;
  r.aNextRun = s.aNextRun;
  r.aIntervalMode = s.aIntervalMode;
  r.aCopyMode = s.aCopyMode;
  r.sSourceDir = s.sSourceDir;
  r.sDestinationDir = s.sDestinationDir;
  r.sGroup = trim(s.sGroup);
  r.bErrorFlag = s.bErrorFlag;
  return r;
}

// The order of the tests is the precedence: a running profile whose last run failed shows as
// running, not as an error.
TRowIcon rowIcon(const TProfileRow& row) {
  if (row.bRunning) return riRunning;
  if (row.bErrorFlag) return riError;
  if (row.bPaused) return riPaused;
  return riNormal;
}

std::string shortenDisplayPath(const std::string& sPath) {
  const std::vector<std::string> parts = splitString(sPath, '/');
  // "/a/b/c/d" splits into "", "a", "b", "c", "d": four separators.
  if (parts.size() <= 4) return sPath;
  // The empty first part of an absolute path gives the leading slash: "/a/b/c/d" becomes
  // "/a/.../c/d", while "/a/b/c" has four parts and was returned unchanged.
  return parts[0] + "/" + parts[1] + "/..." + "/" + parts[parts.size() - 2] + "/" + parts.back();
}

// Searches the texts as the list displays them, so dates match in their formatted form and folders
// in their shortened one. Flags 0 to 5 switch the columns and flag 6 the case. With no column
// switched on there is no text to search, and a non-empty word finds nothing.
bool rowMatchesSearch(const TProfileRow& row, const TSearchOptions& options, int iWaitAfterStart) {
  if (options.sText.empty()) return true;
  std::vector<std::string> fields;
  for (int c = 0; c < kProfileColumnCount; ++c)
    if (options.aFlags[size_t(c)]) fields.push_back(TProfileListModel::cellText(row, TProfileColumn(c), iWaitAfterStart));
  // The separator keeps the end of one column and the start of the next from forming a match
  // together.
  const std::string text = joinStrings(fields, "|");
  const bool caseSensitive = options.aFlags[6];
  return caseSensitive ? text.find(options.sText) != std::string::npos : containsTextNoCase(text, options.sText);
}

// A next run equal to the present already counts as missed. With a stored time of 900, now 1000, a
// wait of 60 and a watcher due at 1500, the result is 1440, which the list shows as 1500 again. A
// watcher time that is 0 or already past is ignored, and the time is counted from now.
int64_t movedNextRun(const TProfileSettings& settings, int64_t iNow, int iWaitAfterStart, int64_t iWatcherDueTime) {
  if (!hasClockSchedule(settings.aIntervalMode) || iNow < settings.aNextRun) return 0;
  const int wait = std::clamp(iWaitAfterStart, 0, 3600);
  // The watcher holds the truth of when the profile runs next; the list
  // shows stored + wait, so that is what it stores.
  if (iWatcherDueTime > iNow) return iWatcherDueTime - wait;
  return dueTimeAtStart(settings, settings.aNextRun, iNow, wait).iNextRun;
}

// ---- TProfileListModel -------------------------------------------------------

void TProfileListModel::reload() {
  // Rebuilds all rows, so pointers from findRow() do not survive this call. The groups are read
  // first because inTab() indexes them while the rows are being built.
  FaRows.clear();
  FslGroups = readProfileGroups();
  // A tab whose group has disappeared falls back to the first tab; otherwise inTab() would read
  // past the end of the groups.
  if (FiGroupTab > int(FslGroups.size())) FiGroupTab = 0;
  // A set FaRunning wins even when it is empty, which means that nothing runs. Only before the
  // first run mark is the shared state asked, under its lock because it is a text other threads
  // may change.
  std::string running = FaRunning.value_or(std::string());
  if (!FaRunning) {
    std::lock_guard<std::mutex> g(appState().aTextLock);
    running = appState().sRunningProfile;
  }
  // One time for the whole pass, so that every profile is judged against the same moment.
  const int64_t now = scheduleNow();
  {
    TProfileStore store = openStore();
    bool moved = false;
    for (const std::string& name : listProfiles(store)) {
      const TProfileSettings s = readProfileSettings(store, name);
      TProfileRow r = rowFromSettings(s);
      // The name from the store's list is used for the row, since later store calls look the
      // profile up by it.
      r.sName = name;
      r.bPaused = isWatcherPaused(name).value_or(false);
      r.bRunning = !running.empty() && sameTextNoCase(running, name);
      // Only profiles of the current tab are moved on; the others keep their stored time until a
      // reload with their tab chosen.
      if (inTab(r)) {
        const int64_t next = movedNextRun(s, now, FiWaitAfterStart, watcherDueTime(name).value_or(0));
        // The comparison avoids needless writes. If the watcher is due at 1030 with a wait of 60,
        // 970 is stored; at 1000 that looks missed again, yet the same 970 comes out and nothing
        // is saved.
        if (next > 0 && next != s.aNextRun) {
          store.ini().writeInteger(name, "nextrun", next);
          r.aNextRun = next;
          moved = true;
        }
      }
      FaRows.push_back(std::move(r));
    }
    // One save covers all moved profiles. If it fails, the rows still show the new times and the
    // failure is only logged.
    if (moved)
      if (auto res = store.save(); !res) writeSystemLog("Could not store the next runs of the profile list: " + res.sError);
  }
  // Comes last because it compares the selection with the finished rows.
  dropHiddenSelection();
}

void TProfileListModel::setGroupTab(int iTab) {
  // Three groups allow the tabs 0 to 3, as tab 0 is the list of all profiles; anything else
  // becomes 0.
  FiGroupTab = iTab >= 0 && iTab <= int(FslGroups.size()) ? iTab : 0;
  // A row that is no longer shown cannot stay selected: a run would take it unseen.
  dropHiddenSelection();
}

std::string TProfileListModel::groupTabName() const {
  return FiGroupTab > 0 && FiGroupTab <= int(FslGroups.size()) ? FslGroups[size_t(FiGroupTab - 1)] : std::string();
}

void TProfileListModel::setSearch(const TSearchOptions& options) {
  // Rows that the new search hides lose their selection for good; clearing the search later does
  // not bring it back.
  FaSearch = options;
  dropHiddenSelection();
}

void TProfileListModel::sortByColumn(int iColumn) {
  if (iColumn < 0 || iColumn >= kProfileColumnCount) return;
  // Only a repeated click flips the direction. Changing the column goes through setSort() and
  // starts ascending again.
  if (iColumn == FiSortColumn) FbSortAscending = !FbSortAscending;
  else setSort(iColumn, true);
}

void TProfileListModel::setSort(int iColumn, bool bAscending) {
  // -1 stands for no sorting, so an invalid column number returns the list to the store's order.
  FiSortColumn = iColumn >= 0 && iColumn < kProfileColumnCount ? iColumn : -1;
  FbSortAscending = bAscending;
}

void TProfileListModel::dropHiddenSelection() {
  // Building a new set from the existing rows also removes names whose profiles are gone, which
  // testing visibility alone could not do.
  std::set<std::string> kept;
  for (const TProfileRow& r : FaRows)
    if (FaSelected.count(foldCase(r.sName)) && isVisible(r)) kept.insert(foldCase(r.sName));
  FaSelected = std::move(kept);
}

bool TProfileListModel::inTab(const TProfileRow& row) const {
  // Relies on FiGroupTab never exceeding the number of groups, which reload() and setGroupTab()
  // ensure.
  return FiGroupTab == 0 || sameTextNoCase(row.sGroup, FslGroups[size_t(FiGroupTab - 1)]);
}

bool TProfileListModel::isVisible(const TProfileRow& row) const {
  return inTab(row) && rowMatchesSearch(row, FaSearch, FiWaitAfterStart);
}

// The pointer leads into FaRows and becomes invalid with the next reload().
TProfileRow* TProfileListModel::findRow(const std::string& sName) {
  for (TProfileRow& r : FaRows)
    if (sameTextNoCase(r.sName, sName)) return &r;
  return nullptr;
}

// Returns copies, so callers may keep them across a reload. The position in this result is also
// the index that selectionText() writes and restoreSelection() reads.
std::vector<TProfileRow> TProfileListModel::visibleRows() const {
  std::vector<TProfileRow> out;
  for (const TProfileRow& r : FaRows)
    if (isVisible(r)) out.push_back(r);
  if (FiSortColumn < 0) return out;
  const TProfileColumn c = TProfileColumn(FiSortColumn);
  const bool dates = c == pcLastRun || c == pcNextRun;
  // Dates compare as dates; "Nie", "Manuell" and the like compare as texts,
  // after every date (as their texts do: a date begins with a digit).
  struct TKey {
    // In a date column 0 marks a real date and 1 a word, which puts the words behind the dates; in
    // other columns it stays 0 and the text decides.
    int iGroup = 0;
    int64_t iDate = 0;
    std::string sText;
    std::string sName;
  };
  auto keyOf = [&](const TProfileRow& r) {
    TKey k;
    // The folded name is the last criterion, so rows with equal cells have a fixed order that does
    // not depend on the store.
    k.sName = foldCase(r.sName);
    if (dates && hasDate(r, c)) k.iDate = dateOf(r, c);
    else {
      k.iGroup = dates ? 1 : 0;
      k.sText = foldCase(cellText(r, c));
    }
    return k;
  };
  // The keys are computed once per row and sorted with the row's index, so the comparison neither
  // formats texts nor moves whole rows.
  std::vector<std::pair<TKey, size_t>> keys;
  for (size_t i = 0; i < out.size(); ++i) keys.emplace_back(keyOf(out[i]), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first.iGroup, a.first.iDate, a.first.sText, a.first.sName) <
           std::tie(b.first.iGroup, b.first.iDate, b.first.sText, b.first.sName);
  });
  // Reversing the finished order turns everything round: in a descending date column the words
  // come before the dates, and equal cells run backwards by name.
  if (!FbSortAscending) std::reverse(keys.begin(), keys.end());
  std::vector<TProfileRow> sorted;
  sorted.reserve(out.size());
  // Each index occurs once in the keys, so no row is moved from twice.
  for (const auto& k : keys) sorted.push_back(std::move(out[k.second]));
  return sorted;
}

std::string TProfileListModel::countText() const { return profileCountText(int(visibleRows().size())); }

std::string TProfileListModel::cellText(const TProfileRow& row, TProfileColumn aColumn) const {
  return cellText(row, aColumn, FiWaitAfterStart);
}

// Static, so that the search and the details list can produce the same texts without a model.
std::string TProfileListModel::cellText(const TProfileRow& row, TProfileColumn aColumn, int iWaitAfterStart) {
  const TLanguage& lang = languageStrings();
  switch (aColumn) {
    case pcName: return row.sName;
    case pcLastRun: return row.aLastRun > 0 ? formatDateTime(row.aLastRun) : tx(shellTexts().sNever);
    case pcNextRun:
      // Without a clock schedule there is no time to show. Run-on-change has its own word; the
      // other such modes share the word for manual.
      if (!hasClockSchedule(row.aIntervalMode))
        return txAt(lang.aIntervalModeNames, row.aIntervalMode == imOnChange ? int(imOnChange) : int(imManual));
      // The stored time excludes the wait after start, so it is added for display: 1440 with a
      // wait of 60 appears as 1500.
      return row.aNextRun > 0 ? formatDateTime(row.aNextRun + iWaitAfterStart) : tx(shellTexts().sNever);
    case pcMode: return txAt(lang.aCopyModeNames, int(row.aCopyMode));
    // Variables are expanded first, so the shortening counts the real folders.
    case pcSource: return shortenDisplayPath(expandPathVariables(row.sSourceDir));
    case pcDestination: return shortenDisplayPath(expandPathVariables(row.sDestinationDir));
  }
  return {};
}

void TProfileListModel::setRunning(const std::string& sName, bool bRunning) {
  // From now on the run driver's marks say which row runs (its state record
  // still names the profile while the run's end is reported).
  if (bRunning) FaRunning = sName;
  else if (FaRunning && sameTextNoCase(*FaRunning, sName)) FaRunning = std::string();
  else if (!FaRunning) FaRunning = std::string();
  for (TProfileRow& r : FaRows) r.bRunning = !FaRunning->empty() && sameTextNoCase(r.sName, *FaRunning);
}

void TProfileListModel::setErrorFlag(const std::string& sName, bool bError) {
  if (TProfileRow* r = findRow(sName)) r->bErrorFlag = bError;
}

void TProfileListModel::setPaused(const std::string& sName, bool bPaused) {
  if (TProfileRow* r = findRow(sName)) r->bPaused = bPaused;
}

void TProfileListModel::select(const std::string& sName, bool bSelected) {
  // Deselecting works for a hidden row too, while selecting one is silently ignored. An unknown
  // name changes nothing.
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

void TProfileListModel::setSelection(const std::vector<std::string>& slNames) {
  // Replaces the former selection; names that are unknown or hidden are dropped by select().
  FaSelected.clear();
  for (const std::string& n : slNames) select(n);
}

bool TProfileListModel::isSelected(const std::string& sName) const { return FaSelected.count(foldCase(sName)) > 0; }

std::vector<std::string> TProfileListModel::selectedNames() const {
  std::vector<std::string> out;
  for (const TProfileRow& r : visibleRows())
    if (FaSelected.count(foldCase(r.sName))) out.push_back(r.sName);
  return out;
}

std::string TProfileListModel::selectionText() const {
  // With A, B and C visible and A and C selected, the result is "0|2". The numbers hold only for
  // the same tab, search and sort order.
  std::vector<std::string> idx;
  int i = 0;
  for (const TProfileRow& r : visibleRows()) {
    if (FaSelected.count(foldCase(r.sName))) idx.push_back(std::to_string(i));
    ++i;
  }
  return joinStrings(idx, "|");
}

// Tab, search, sorting and rows must be in place before this call, since the indices count visible
// rows. Parts that are not numbers or lie outside the list are skipped.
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
  // selectedNames() is a copy, so the request may change the model while the loop runs. A refused
  // name is left out of the result.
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

TDeleteResult TProfileListModel::deleteSelected(const TAsk& ask) {
  TDeleteResult result;
  std::vector<std::string> names;
  // A running profile is left out without a question; it appears in neither result list and keeps
  // its selection.
  for (const std::string& n : selectedNames())
    if (const TProfileRow* r = findRow(n); r && !r->bRunning) names.push_back(n);
  bool yesToAll = false;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    // After "Yes to all" the remaining profiles are deleted without asking. The question offers
    // the two "all" answers only when more than one profile is concerned.
    TMessageButton answer = yesToAll ? mbYes : ask(deleteProfileQuestion(n, names.size() > 1));
    if (answer == mbYesToAll) {
      yesToAll = true;
      answer = mbYes;
    }
    if (answer == mbNoToAll) {
      // The present name and all after it are kept: for A, B and C, "No to all" at B keeps B and
      // C, while A stays deleted if it was.
      result.slKept.insert(result.slKept.end(), names.begin() + ptrdiff_t(i), names.end());
      break;
    }
    // A deletion that fails counts as kept, as does any answer other than Yes.
    if (answer == mbYes && deleteProfile(n)) result.slDeleted.push_back(n);
    else result.slKept.push_back(n);
  }
  for (const std::string& n : result.slKept) FaSelected.erase(foldCase(n));
  reload();
  return result;
}

bool TProfileListModel::moveToGroup(const std::vector<std::string>& slNames, int iTab) {
  if (iTab < 0 || iTab > int(FslGroups.size())) return false;
  // The first tab has no group, so dropping rows there writes an empty name.
  const std::string group = iTab == 0 ? std::string() : FslGroups[size_t(iTab - 1)];
  bool changed = false;
  {
    TProfileStore store = openStore();
    for (const std::string& n : slNames) {
      const std::string section = storedProfileName(store, n);
      // Names no longer in the store are skipped, and a profile already in the group is not
      // written, so a drop on its own tab saves nothing and returns false.
      if (section.empty() || store.ini().readString(section, "group") == group) continue;
      store.ini().writeString(section, "group", group);
      changed = true;
    }
    if (changed)
      if (auto r = store.save(); !r) {
        writeSystemLog("Could not move profiles to a group: " + r.sError);
        // Nothing reached the disk, so the rows still match the store and no reload is needed.
        return false;
      }
  }
  // Runs after the block has closed the store, because reload() opens it itself.
  reload();
  return changed;
}

// ---- Questions and details ---------------------------------------------------

TQuestion deleteProfileQuestion(const std::string& sName, bool bSeveral) {
  TQuestion q;
  q.sTitle = tx(messageDialogs().sConfirmationTitle);
  q.sText = tx(mainFormTexts().sReallyDeleteProfile) + "\r\n\r\n" + kRightQuote + sName;
  q.aButtons = bSeveral ? std::vector<TMessageButton>{mbYes, mbNo, mbYesToAll, mbNoToAll}
                        : std::vector<TMessageButton>{mbYes, mbNo};
  q.aDefault = mbNo;
  q.bAllowCountdown = false;  // nothing is deleted unless the user says so
  return q;
}

TQuestion deleteGroupQuestion(const std::string& sGroup) {
  TQuestion q;
  q.sTitle = tx(messageDialogs().sConfirmationTitle);
  q.sText = tx(messageDialogs().sDeleteGroupQuestion) + "\r\n\r\n" + kRightQuote + sGroup + "\r\n\r\n" +
            tx(messageDialogs().sDeleteGroupNote);
  q.aButtons = {mbYes, mbNo};
  q.aDefault = mbNo;
  return q;
}

std::string existingFolderToOpen(const std::string& sStoredPath) {
  // Variables are expanded before normalising, since their values can bring in slashes of their
  // own. A path that is still relative afterwards is refused. stat() follows links, so a link to a
  // folder is accepted and returned under its own name.
  const std::string path = normalizeFolderPath(expandPathVariables(trim(sStoredPath)));
  if (path.empty() || path[0] != '/') return {};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return path;
}

bool mayMeasureFolderSize(bool bMainWindowActive) {
  const TFolderSizeFlags& f = folderSizeFlags();
  // Describes this moment only; a run can begin right after the answer.
  return bMainWindowActive && f.bEnabled.load() && f.bFree.load() && !isRunInProgress() && !isFolderSizeRunning();
}

bool canRestartElevated() { return !QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty(); }

TQuestion exitQuestion() {
  TQuestion q;
  q.sTitle = tx(messageDialogs().sConfirmationTitle);
  q.sText = substitute(tx(mainFormTexts().sExitNoMoreRuns), {kAppName}) + "\r\n\r\n" +
            substitute(tx(mainFormTexts().sExitReally), {kAppName});
  q.aButtons = {mbYes, mbNo, mbClose};
  q.aDefault = mbNo;
  q.sDontShowAgainKey = "showexitdlg";
  // When the question is switched off the answer is Yes, although No is the default button while
  // it is shown.
  q.aSuppressedAnswer = mbYes;
  return q;
}

std::string groupNamePrompt() {
  // The "|" in the translated prompt is the place for the longest permitted length.
  return replaceAll(tx(messageDialogs().sNewGroupPrompt), "|", std::to_string(MaxGroupNameLength));
}

std::vector<std::pair<std::string, std::string>> profileDetailRows(const TProfileSettings& s, int iWaitAfterStart) {
  const TMainFormTexts& t = mainFormTexts();
  const TLanguage& lang = languageStrings();
  // The row serves only to get the list's wording from cellText(); folders are taken from the
  // settings instead, so they appear here in full.
  const TProfileRow row = rowFromSettings(s);
  std::vector<std::pair<std::string, std::string>> rows;
  rows.emplace_back(tx(t.aColumns[pcName]), s.sName);
  rows.emplace_back(tx(t.aColumns[pcMode]), TProfileListModel::cellText(row, pcMode, iWaitAfterStart));
  rows.emplace_back(tx(t.aColumns[pcSource]), expandPathVariables(s.sSourceDir));
  rows.emplace_back(tx(t.aColumns[pcDestination]), expandPathVariables(s.sDestinationDir));
  // Must stay the fifth entry, index 4, as the window fills this row by kDetailSizeRow. A new row
  // belongs below it, or the constant has to change too.
  rows.emplace_back(tx(t.sDetailSize), std::string());  // kDetailSizeRow: filled by the folder-size row
  rows.emplace_back(tx(t.aColumns[pcLastRun]), TProfileListModel::cellText(row, pcLastRun, iWaitAfterStart));
  rows.emplace_back(tx(t.aColumns[pcNextRun]), TProfileListModel::cellText(row, pcNextRun, iWaitAfterStart));
  rows.emplace_back(tx(t.sDetailInterval), txAt(lang.aIntervalModeNames, int(s.aIntervalMode)));
  rows.emplace_back(tx(t.sDetailPriority), txAt(lang.aProfilePriorityNames, s.aProfilePriority));
  rows.emplace_back(tx(t.sDetailGroup), s.sGroup.empty() ? tx(t.sAllProfiles) : s.sGroup);
  rows.emplace_back(tx(t.sDetailSubfolders), boolToText(s.bIncludeSubfoldersInSrc));
  rows.emplace_back(tx(t.sDetailBackups), std::to_string(s.iBackups));
  rows.emplace_back(tx(t.sDetailPreview), boolToText(s.bShowPreview));
  rows.emplace_back(tx(t.sDetailAsk), boolToText(s.bAskMeBeforeRunning));
  rows.emplace_back(tx(t.sDetailLog), boolToText(s.bEnableLog));
  rows.emplace_back(tx(t.sDetailError), boolToText(s.bErrorFlag));
  return rows;
}

}  // namespace vorsa
