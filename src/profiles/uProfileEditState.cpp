/*
 * Holds the state behind the profile editor and turns it into a stored profile. begin() keeps the
 * request, takes a snapshot of the section names, calls reset() and then, for an edit or a
 * duplicate, load(). The window changes the public fields and marks them through changed(), while
 * next(), back() and goToPage() bring the two path fields into their kept form before the page
 * moves. save() runs saveBlocker(), builds a cleaned copy with settingsToSave() and passes it to
 * saveProfile(). The four boxes of the last page outlive the object: endShowing() writes them to
 * gFinish and reset() reads them back, both under gFinishLock.
 */
#include "profiles/uProfileEditState.h"

#include <algorithm>
#include <mutex>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "platform/_functions_files.h"
#include "platform/uFileMetadata.h"
#include "profiles/_functions_profile_files.h"
#include "profiles/_functions_profile_groups.h"
#include "profiles/_functions_profiles.h"
#include "profiles/uProfileEditTexts.h"
#include "text/lang_tables.h"

namespace vorsa {

namespace {

// The four boxes of the last page as the editor was last closed in this process.
struct TFinishChecks {
  // These defaults apply until endShowing() has run for the first time in this process. Nothing
  // here writes the boxes to disk, so a restart brings the defaults back.
  bool bAskMeBeforeRunning = true;
  bool bShowPreview = true;
  bool bEnableLog = true;
  bool bEnableStatistics = false;
};
// Guards gFinish, which is shared by every editor state in the process. reset() and endShowing()
// hold it just while they copy the four flags, so no store access happens under it.
std::mutex gFinishLock;
TFinishChecks gFinish;

// Relies on the declaration order of the enum: imMinutes, imOnChange and whatever is declared
// between them pass. A mode inserted into or moved out of that range changes which profiles can
// carry a don't-run-before date, both when loading and when saving.
bool hasClockOrChange(TIntervalModes a) { return a >= imMinutes && a <= imOnChange; }

// A text that parseInt gives no value for, 0 and negative numbers are saved as 1, so a field left
// unfinished still yields a usable interval.
int intervalFromText(const std::string& sText) {
  const auto v = parseInt(trim(sText));
  return v && *v >= 1 ? *v : 1;
}

// A stored interval of 0 or less is shown as 10 in whichever of the three fields belongs to the
// loaded mode. The 2 hours and 7 days of reset() stay in the fields whose mode was not loaded.
std::string intervalText(int iValue) { return std::to_string(iValue > 0 ? iValue : 10); }

}  // namespace

// ---- Start ------------------------------------------------------------------------

void TProfileEditState::begin(const TEditRequest& request, int64_t iNow) {
  // Must be set first: reset(), load() and isEdit() all read the request from this member.
  FaRequest = request;
  // Cleared because the object can be begun again. load() may return without setting them, and an
  // empty original name makes save() store a new profile instead of replacing one.
  FsOriginalName.clear();
  FsOriginalGroup.clear();
  {
    // The block ends this store before load() makes its own.
    TProfileStore store;
    // nameInUse() and the name proposals work on this snapshot. A profile added to the store
    // afterwards is not seen by them until the next begin().
    FslExisting = store.ini().sections();
  }
  // Has to come before load(), which sets just part of the fields and leaves everything as it is
  // when the profile no longer exists.
  reset(iNow);
  // For the two other entries sProfileName is a proposal for a new name, which reset() has already
  // used. A blank name leaves the editor in its reset state.
  if ((request.aEntry == eeEdit || request.aEntry == eeDuplicate) && !trim(request.sProfileName).empty())
    load(request.sProfileName, iNow);
  // Comes after reset(), which puts the editor on the first page.
  if (request.bOpenOnLastPage) FiPage = epFinish;
  // Filling the fields is not an edit. The flag may still be set from an earlier use, and save()
  // writes nothing while it is clear.
  bSettingsChanged = false;
}

// Gives a complete blank editor, with the additions for a drive or a proposed name. It needs
// FaRequest and FslExisting, so begin() fills both beforehand.
void TProfileEditState::reset(int64_t iNow) {
  // Replaces everything a previously shown profile left behind. It must precede the block below,
  // which overwrites four of the fresh values.
  aSettings = TProfileSettings();
  {
    std::lock_guard<std::mutex> g(gFinishLock);
    aSettings.bAskMeBeforeRunning = gFinish.bAskMeBeforeRunning;
    aSettings.bShowPreview = gFinish.bShowPreview;
    aSettings.bEnableLog = gFinish.bEnableLog;
    aSettings.bEnableStatistics = gFinish.bEnableStatistics;
  }
  FiPage = epStart;
  // The three interval texts are independent of each other, so switching between minutes, hours
  // and days keeps what was typed for each. Saving takes the one that belongs to the chosen mode.
  sMinutesText = "10";
  sHoursText = "2";
  sDaysText = "7";
  bDontRunBefore = false;
  // 86400 seconds are one day, so the date field is prepared with tomorrow at the current time. It
  // has no effect until bDontRunBefore is set.
  aDontRunBeforeMoment = iNow + 86400;
  sVersionsText = "0";
  sNameText.clear();
  // Builds the list before the choice is looked up in it two lines below.
  loadGroups({});
  sGroupChoice = FaRequest.sCurrentGroup;
  // A group tab that is not among the known groups falls back to no group. An empty choice is
  // found, because loadGroups() puts the empty entry first.
  if (std::find(FslGroups.begin(), FslGroups.end(), sGroupChoice) == FslGroups.end()) sGroupChoice.clear();

  // A drive-made profile gets the folder on one side, the matching drive binding and the label as
  // the required volume name.
  if (FaRequest.aEntry == eeNewForDrive) {
    const std::string folder = trim(FaRequest.sDriveFolder);
    // The folder becomes the destination just when the destination binding is set alone. With both
    // flags set, or neither, it becomes the source.
    if (FaRequest.bRunWithDest && !FaRequest.bRunWithSource) aSettings.sDestinationDir = folder;
    else aSettings.sSourceDir = folder;
    aSettings.bRunProfileWithSource = FaRequest.bRunWithSource;
    // The source binding wins when both are requested, so a new profile never starts with both:
    // source and destination set gives source true and destination false here.
    aSettings.bRunProfileWithDest = FaRequest.bRunWithDest && !FaRequest.bRunWithSource;
    // Cut after trimming, so blanks around the label do not use up the allowed length.
    aSettings.sDestDiskName = leftChars(trim(FaRequest.sDriveLabel), MaxVolumeNameLength);
  }
  if (FaRequest.aEntry == eeNew || FaRequest.aEntry == eeNewForDrive) {
    // A proposal is cleaned first and made unique afterwards, so that the uniqueness test sees the
    // name in the form it would be stored in.
    const std::string proposal = cleanProfileName(FaRequest.sProfileName);
    // A proposal that has nothing left after cleaning leaves the field empty, and saveBlocker()
    // then asks for a name.
    if (!proposal.empty()) sNameText = makeUniqueProfileName(proposal, FslExisting);
  }
}

// Fills the fields from the stored profile on top of the state reset() has left. A duplicate takes
// the same path as an edit and differs at the end, in the name it proposes.
void TProfileEditState::load(const std::string& sName, int64_t iNow) {
  TProfileStore store;
  const TProfileSettings p = readProfileSettings(store, sName);
  // From here on the name that came back from the store is used, not the one in the request.
  const std::string section = p.sName;
  // Leaves before any member is changed. FsOriginalName is still empty then, so even an editor
  // opened with eeEdit would save its content as a new profile.
  if (!store.ini().sectionExists(section)) return;  // gone meanwhile: a blank editor
  // Set for a duplicate as well, but nameInUse(), nameCheck() and save() combine it with isEdit(),
  // so there the source profile counts as an ordinary other profile.
  FsOriginalName = section;
  aSettings = p;
  aSettings.sSourceDir = trim(p.sSourceDir);
  aSettings.sDestinationDir = trim(p.sDestinationDir);
  // The two lists belong to the selected-data choice. settingsToSave() applies the same rule, so
  // lists left in the store beside the all-data setting disappear at the next written save.
  if (aSettings.bDataTypeAll) {
    aSettings.sIncludeList.clear();
    aSettings.sExcludeList.clear();
  } else {
    aSettings.sIncludeList = trim(p.sIncludeList);
    aSettings.sExcludeList = trim(p.sExcludeList);
  }

  // Just the field of the stored mode takes the stored number. For example, a profile that runs
  // every 3 hours shows 3 for hours and keeps 10 minutes and 7 days as starting values.
  switch (p.aIntervalMode) {
    case imMinutes: sMinutesText = intervalText(p.iInterval); break;
    case imHours: sHoursText = intervalText(p.iInterval); break;
    case imDays: sDaysText = intervalText(p.iInterval); break;
    default: break;
  }
  // The box is ticked when a date is stored, is not negative and the mode can use it. The next
  // line keeps a valid date even for a mode that cannot, so the date field shows it if the mode is
  // changed later.
  bDontRunBefore = p.aDontRunBeforeDate && *p.aDontRunBeforeDate >= 0 && hasClockOrChange(p.aIntervalMode);
  aDontRunBeforeMoment = p.aDontRunBeforeDate && *p.aDontRunBeforeDate >= 0 ? *p.aDontRunBeforeDate : iNow + 86400;
  // The stored number is limited to the range that fixVersionsText() allows for typed text.
  sVersionsText = std::to_string(std::clamp(p.iBackups, 0, MaxBackups));

  // Tells a profile without a group entry from one whose group is stored as empty. The first takes
  // the group tab the editor was opened from, the second stays without a group.
  const bool bHasGroupKey = store.ini().valueExists(section, "group");
  const std::string group = bHasGroupKey ? p.sGroup : FaRequest.sCurrentGroup;
  // Adds the profile's group when the list lacks it, so that the choice set next is one of the
  // entries.
  loadGroups(group);
  sGroupChoice = group;
  // Holds the group as shown after loading, including one taken from the current tab, so keeping
  // that proposal is not reported as a group change by save().
  FsOriginalGroup = group;

  if (FaRequest.aEntry == eeDuplicate) {
    const std::string pattern = tx(generalStrings().sCopyNameNumbered);
    // nameInUse() makes no exception for the original here, since a duplicate is not an edit. The
    // copy therefore cannot be offered the name of its source.
    sNameText = makeCopyName(section, pattern, [this](const std::string& s) { return nameInUse(s); });
  } else {
    sNameText = section;
  }
}

// Rebuilds the list from the stored groups. sExtra is a group that must stay selectable although
// the stored list may no longer contain it.
void TProfileEditState::loadGroups(const std::string& sExtra) {
  // The empty entry stands for no group and keeps index 0; the stored groups follow in the order
  // in which they are read.
  FslGroups = {std::string()};
  for (const std::string& g : readProfileGroups()) FslGroups.push_back(g);
  if (!sExtra.empty() && std::find(FslGroups.begin(), FslGroups.end(), sExtra) == FslGroups.end())
    FslGroups.push_back(sExtra);
}

// When the stored list does not contain sSelect and it is not the kept group either, the choice
// stays as it was and no change is recorded.
void TProfileEditState::reloadGroups(const std::string& sSelect) {
  // Decides which group survives a reload even if it is not stored: the selected one when it is
  // already the choice, otherwise the group the profile was loaded with.
  const std::string keep = sGroupChoice == sSelect ? sGroupChoice : FsOriginalGroup;
  loadGroups(keep);
  if (std::find(FslGroups.begin(), FslGroups.end(), sSelect) != FslGroups.end()) {
    sGroupChoice = sSelect;
    changed();
  }
}

// ---- Pages ------------------------------------------------------------------------

void TProfileEditState::setAdvanced(bool bAdvanced) {
  // Choosing the current mode again must not reach the lines below, which would discard the
  // selected-data choice.
  if (bAdvanced == isAdvanced()) return;
  aSettings.bSetup = !bAdvanced;
  // Set in both directions. The lists themselves stay in memory, so choosing selected data again
  // before a save brings them back; settingsToSave() empties them while this flag is set.
  aSettings.bDataTypeAll = true;
  changed();
}

// In express mode the data and options pages are left out. The first and the last page are never
// skipped, which the loops in pageAfter() and pageBefore() rely on to end on a usable page.
bool TProfileEditState::isPageSkipped(int iPage) const {
  return !isAdvanced() && (iPage == epData || iPage == epOptions);
}

// Steps forward over skipped pages and stops at the last one. In express mode page 2
// (epDestination) leads past 3 to 4 (epInterval), and 5 (epMode) leads past 6 to 7 (epFinish).
// Page 7 returns itself.
int TProfileEditState::pageAfter(int iPage) const {
  int p = std::min(iPage + 1, kEditPageCount - 1);
  while (p < kEditPageCount - 1 && isPageSkipped(p)) ++p;
  return p;
}

// The mirror of pageAfter(): in express mode 7 goes back past 6 to 5, and 4 past 3 to 2. Page 0
// returns itself.
int TProfileEditState::pageBefore(int iPage) const {
  int p = std::max(iPage - 1, 0);
  while (p > 0 && isPageSkipped(p)) --p;
  return p;
}

void TProfileEditState::next() {
  changed();
  // Runs before the page changes, so that the following pages and checks work with complete paths
  // instead of the typed short form.
  normalizePathFields();
  FiPage = pageAfter(FiPage);
}

void TProfileEditState::back() {
  changed();
  normalizePathFields();
  FiPage = pageBefore(FiPage);
}

// Unlike next() and back(), this does not mark the profile as changed, so just looking through the
// pages leaves save() with nothing to write.
bool TProfileEditState::goToPage(int iPage) {
  if (iPage < 0 || iPage >= kEditPageCount || isPageSkipped(iPage)) return false;
  // Counts as success but leaves the path fields alone, because the page is not being left.
  if (iPage == FiPage) return true;
  normalizePathFields();
  FiPage = iPage;
  return true;
}

// ---- Field rules ------------------------------------------------------------------

std::string TProfileEditState::normalizePathField(std::string_view sText) {
  // A path that starts with one of four signs is taken as typed; another one is placed below the
  // folder of the executable. With the program in /opt/tool, the text "data" becomes
  // /opt/tool/data, while "~/data" keeps its beginning.
  std::string s = trim(sText);
  if (s.empty()) return s;  // never the program's folder: an empty path is refused at the save
  // Absolute paths, the home folder and variables stay as typed; anything else lies below the program.
  const bool bRooted = s[0] == '/' || s[0] == '~' || s[0] == '$' || s[0] == '%';
  // If the folder of the executable cannot be determined, the path stays relative.
  if (!bRooted) {
    const std::string program = parentPath(executablePath());
    if (!program.empty()) s = joinPath(program, s);
  }
  return normalizeFolderPath(s);
}

void TProfileEditState::normalizePathFields() {
  const std::string src = normalizePathField(aSettings.sSourceDir);
  const std::string dst = normalizePathField(aSettings.sDestinationDir);
  // The members are written just when the kept form differs from the text, and changed() is not
  // called: bringing a path into its kept form is not an edit by the user.
  if (src != aSettings.sSourceDir || dst != aSettings.sDestinationDir) {
    aSettings.sSourceDir = src;
    aSettings.sDestinationDir = dst;
  }
}

// Works on the fields as they are now and changes nothing, so it can be called while the user
// types. saveBlocker() uses it as a condition for saving.
bool TProfileEditState::pathsMarkedIdentical() const {
  const std::string src = normalizeFolderPath(aSettings.sSourceDir);
  const std::string dst = normalizeFolderPath(aSettings.sDestinationDir);
  // Two empty fields are equal text but not a clash; saveBlocker() reports them earlier as
  // missing.
  if (src.empty() || dst.empty()) return false;
  // Needs no disk access and also catches two equal paths whose folder does not exist yet.
  if (src == dst) return true;  // byte-exact: names differing in case are different folders
  // Catches one folder reached by two different paths. The comparison on disk is made when both
  // folders exist, since otherwise there is nothing to compare.
  return directoryExists(src) && directoryExists(dst) && sameFolder(src, dst);
}

// Keeps the digits and drops everything between them: "1a5" becomes "15", "-5" becomes "5" and
// "007" becomes "7". "0" becomes "1" and "2000000" is limited to "1000000".
std::string TProfileEditState::fixIntervalText(std::string_view sText) {
  std::string digits;
  for (char c : sText)
    if (c >= '0' && c <= '9') digits += c;
  // An empty field stays empty, so the user can delete the old number before typing a new one.
  // intervalFromText() replaces it when saving.
  if (digits.empty()) return digits;
  const auto v = parseInt64(digits);
  // Also covers a digit string that parseInt64 gives no value for.
  if (!v || *v < 1) return "1";
  return std::to_string(std::min<int64_t>(*v, 1000000));
}

// Unlike the interval, this text is judged as a whole instead of being filtered: " 12 " gives
// "12", while "-1" and "+3" give "0". Numbers above MaxBackups are limited to it.
std::string TProfileEditState::fixVersionsText(std::string_view sText) {
  const std::string t = trim(sText);
  const auto v = parseInt64(t);
  if (!v || *v < 0 || t.empty() || t[0] == '+') return "0";
  return std::to_string(std::min<int64_t>(*v, MaxBackups));
}

// std::stoi cannot throw here, because fixVersionsText() returns a plain number between 0 and
// MaxBackups for every input.
int TProfileEditState::versions() const { return std::stoi(fixVersionsText(sVersionsText)); }

// The mode is tested first, so express mode costs no disk access. The folder is looked up again at
// each call, so the answer can change without an edit, for example when a drive is removed.
bool TProfileEditState::selectedDataAvailable() const {
  if (!isAdvanced()) return false;
  const std::string src = normalizeFolderPath(aSettings.sSourceDir);
  return !src.empty() && directoryExists(src);
}

bool TProfileEditState::archivePanelVisible() const {
  return aSettings.aCopyMode == _Compress || aSettings.aCopyMode == _ExactCompress;
}

bool TProfileEditState::showDeletionWarning() const {
  return aSettings.aCopyMode == _ExactCopy || aSettings.aCopyMode == _ExactMove ||
         aSettings.aCopyMode == _ExactCompress;
}

// Switching one option on clears the other; switching it off leaves the other alone, so both may
// be off but these setters never leave both on. setAppendSourcePath() is the counterpart.
void TProfileEditState::setTransferStructure(bool bOn) {
  aSettings.bTransferSrcStructur = bOn;
  if (bOn) aSettings.bAppendSourcePath = false;
  changed();
}

void TProfileEditState::setAppendSourcePath(bool bOn) {
  aSettings.bAppendSourcePath = bOn;
  if (bOn) aSettings.bTransferSrcStructur = false;
  changed();
}

// ---- Name and save ----------------------------------------------------------------

bool TProfileEditState::nameInUse(const std::string& sName) const {
  // Letter case is ignored, so "Photos" clashes with "photos".
  return std::any_of(FslExisting.begin(), FslExisting.end(), [&](const std::string& s) {
    // An edit may keep its own name in any letter case.
    if (isEdit() && sameTextNoCase(s, FsOriginalName)) return false;
    return sameTextNoCase(s, sName);
  });
}

// Judges the typed name and prepares what the name field shows. An unmarked result means there is
// nothing to report; a marked one blocks the save just for an edit that would take the name of
// another profile.
TNameCheck TProfileEditState::nameCheck() const {
  TNameCheck c;
  const std::string typed = trim(sNameText);
  // An empty field is not marked as an error here; saveBlocker() has its own message for it.
  if (typed.empty()) return c;
  // An edit that keeps its name, or changes just its letter case, passes before any cleaning, so a
  // stored name is not questioned by the character rules.
  if (isEdit() && sameTextNoCase(typed, FsOriginalName)) return c;
  const TProfileEditTexts& t = profileEditTexts();
  const std::string cleaned = cleanProfileName(typed);
  // Any difference counts, since cleanProfileName() returns the name as it would be stored. Blanks
  // at the ends were already trimmed and do not cause a mark by themselves.
  const bool bInvalid = cleaned != typed;
  // The clash is tested with the cleaned name, because two different typed texts can end up as the
  // same stored name.
  const bool bInUse = !cleaned.empty() && nameInUse(cleaned);
  if (!bInUse && !bInvalid) return c;

  c.bMarked = true;
  if (bInUse) c.sBalloon = "- " + tx(t.sNameInUse) + "\r\n";
  // Puts an empty line in front and appends its own point, so with both problems the balloon lists
  // the used name first and the invalid characters second.
  if (bInvalid) c.sBalloon = "\r\n" + c.sBalloon + "- " + tx(t.sNameInvalidChars) + "\r\n";
  if (isEdit() && bInUse) {
    // A rename onto another profile is refused, never merged or replaced.
    c.bBlocksSave = true;
    c.sBalloon += "\r\n" + tx(t.sNameTakenByOther);
    return c;
  }
  // Nothing is left to propose. The field stays marked without a proposal, and saveBlocker()
  // refuses the save because the cleaned name is empty.
  if (cleaned.empty()) return c;
  std::vector<std::string> others;
  for (const std::string& s : FslExisting)
    if (!(isEdit() && sameTextNoCase(s, FsOriginalName))) others.push_back(s);
  // An edit reaches this line just when the cleaned name is free, so it can be proposed as it is.
  // For new and duplicated profiles the name may still be taken and is made unique first.
  c.sProposal = isEdit() ? cleaned : makeUniqueProfileName(cleaned, others);
  // The two escaped bytes are the UTF-8 form of the right-pointing double angle quotation mark,
  // which sets the proposal off from the text.
  c.sBalloon += "\r\n" + tx(t.sNameWillBe) + " \xC2\xBB " + c.sProposal;
  return c;
}

// Returns the first reason found, so the order decides which message the user sees. Missing fields
// come before the comparison of the folders, which needs both paths and may access the disk.
std::string TProfileEditState::saveBlocker() const {
  const TProfileEditTexts& t = profileEditTexts();
  // Tests the cleaned name, so a name made up entirely of characters that cleaning removes is
  // treated like an empty one.
  if (cleanProfileName(sNameText).empty()) return tx(t.sNeedName);
  if (trim(aSettings.sSourceDir).empty()) return tx(t.sNeedSource);
  if (trim(aSettings.sDestinationDir).empty()) return tx(t.sNeedDestination);
  if (pathsMarkedIdentical()) return tx(t.sPathsIdentical);
  const TNameCheck check = nameCheck();
  if (check.bBlocksSave) return tx(t.sNameTakenByOther);
  if (programListProblem(aSettings.aProgramsBefore) || programListProblem(aSettings.aProgramsAfter))
    return tx(t.sProgramListProblem);
  return {};
}

// Works on a copy, so the texts in the editor stay as typed if the save is refused. Values kept as
// text or beside aSettings (name, interval, versions, date, group) are brought together here.
TProfileSettings TProfileEditState::settingsToSave() const {
  TProfileSettings p = aSettings;
  p.sName = cleanProfileName(sNameText);
  // Repeated here because a path edited on the current page, or set by the window, may not have
  // passed through a page change yet.
  p.sSourceDir = normalizePathField(aSettings.sSourceDir);
  p.sDestinationDir = normalizePathField(aSettings.sDestinationDir);
  // Just trimmed: unlike source and destination, a relative folder is not placed below the program
  // here.
  p.sBackupDir = trim(aSettings.sBackupDir);
  if (p.bDataTypeAll) {
    p.sIncludeList.clear();
    p.sExcludeList.clear();
  } else {
    p.sIncludeList = normalizeListText(aSettings.sIncludeList);
    p.sExcludeList = normalizeListText(aSettings.sExcludeList);
  }
  // Takes the number from the text that belongs to the chosen mode; the other two texts are
  // ignored.
  switch (p.aIntervalMode) {
    case imMinutes: p.iInterval = intervalFromText(sMinutesText); break;
    case imHours: p.iInterval = intervalFromText(sHoursText); break;
    case imDays: p.iInterval = intervalFromText(sDaysText); break;
    case imDaily: p.iInterval = 1; break;
    default: break;  // not stored for these modes: what was loaded stays
  }
  // Drops the loaded date first, so clearing the box or choosing a mode without such a date
  // removes it from the profile.
  p.aDontRunBeforeDate.reset();
  if (bDontRunBefore && hasClockOrChange(p.aIntervalMode)) {
    int64_t moment = aDontRunBeforeMoment;
    // For a daily profile the date field supplies the day and aOadTime the time of day. Other
    // modes keep the chosen moment to the second.
    if (p.aIntervalMode == imDaily) {
      // The start time goes into the chosen day.
      const int64_t day = moment - ((moment % 86400) + 86400) % 86400;
      moment = day + (p.aOadTime.isValid() ? p.aOadTime.msecsSinceStartOfDay() / 1000 : 12 * 3600);
    }
    p.aDontRunBeforeDate = moment;
  }
  p.iBackups = versions();
  p.sGroup = sGroupChoice;
  return p;
}

// Passes through four gates: last page, no blocker, something changed, and the outcome of
// saveProfile(). The result tells the window whether to close and what to show.
TEditSaveResult TProfileEditState::save() {
  TEditSaveResult r;
  // The default result neither closes the editor nor carries a message, so calling this on another
  // page has no visible effect.
  if (!isLastPage()) return r;
  // Checked again here instead of relying on the state of the button, because folders on disk can
  // change after the button was last updated.
  if (const std::string blocker = saveBlocker(); !blocker.empty()) {
    r.sMessage = blocker;
    return r;
  }
  // Nothing to write: the editor may close, but bSaved stays false because the store was not
  // touched.
  if (!bSettingsChanged) {
    r.bClose = true;
    r.sName = FsOriginalName;
    r.sGroup = FsOriginalGroup;
    return r;
  }
  TSaveProfileRequest request;
  request.aSettings = settingsToSave();
  // The old name ties the save to the loaded profile, also when it is being renamed. Duplicates,
  // new profiles and an edit whose profile had vanished at loading go without it and keep no
  // stored run state.
  if (isEdit() && !FsOriginalName.empty()) {
    request.sOldName = FsOriginalName;
    request.bKeepStoredRunState = true;
  }
  const TSaveProfileResult saved = saveProfile(request);
  r.aOutcome = saved.aOutcome;
  // The name reported by saveProfile() is handed on, not the one in the field, so the window can
  // find the profile it has to select.
  r.sName = saved.sName;
  r.sGroup = request.aSettings.sGroup;
  // For a new profile the original group is empty, so saving it into a group counts as a change.
  r.bGroupChanged = r.sGroup != FsOriginalGroup;
  r.bSaved = saved.ok();
  // A failed save has put every file back; the editor closes as after a save, a refusal keeps it open.
  r.bClose = saved.aOutcome != soRefused;
  r.sMessage = saved.sMessage;
  // Cleared after success alone, so a failed or refused save can be tried again. A second call
  // right after a good save closes without writing.
  if (r.bSaved) bSettingsChanged = false;
  return r;
}

// Does not depend on a save: closing without saving stores the boxes too, and so does closing an
// edit of an older profile. Loading replaces these values with the profile's own, so they matter
// for new profiles.
void TProfileEditState::endShowing() {
  std::lock_guard<std::mutex> g(gFinishLock);
  gFinish.bAskMeBeforeRunning = aSettings.bAskMeBeforeRunning;
  gFinish.bShowPreview = aSettings.bShowPreview;
  gFinish.bEnableLog = aSettings.bEnableLog;
  gFinish.bEnableStatistics = aSettings.bEnableStatistics;
}

// Needs all three conditions: with one processor and a raised priority, 1599 MHz warns and 1600
// does not. A clock of 0 or less is counted as 1 MHz and therefore warns.
bool singleCoreWarningNeeded(int iNewPriority, int iProcessors, int iClockMhz) {
  if (iNewPriority <= ppNormal || iProcessors != 1) return false;
  const int mhz = iClockMhz <= 0 ? 1 : iClockMhz;
  return mhz < 1600;
}

}  // namespace vorsa
