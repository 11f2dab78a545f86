/*
 * Applies the changes of the advanced settings dialog directly to the profile being edited,
 * without a separate commit step. The two program lists hold references to the profile's own
 * vectors, so adding, moving or clearing a program changes the profile at once. open() has to run
 * before editing, because cancel() can only restore the copy taken there. Edits of a program's
 * path or values answer with an error text when they are refused, and moves answer with the
 * program's new index.
 */
#include "profiles/uAdvancedSettingsEdit.h"

#include <algorithm>

#include "common/_functions_string_utils.h"
#include "platform/uMounts.h"
#include "profiles/_functions_profiles.h"
#include "profiles/uProfileEditTexts.h"
#include "text/lang_tables.h"

namespace vorsa {

namespace {
// Shown as the value and offered as a choice; setValue compares with it regardless of case, and
// any other text means false.
constexpr const char* kTrue = "True";  // the same in every language
constexpr const char* kFalse = "False";

// The examples are rich text: a folder name goes in as text.
std::string htmlEscaped(const std::string& s) {
  // The ampersand has to be replaced first, otherwise the ones that start the entities for "<" and
  // ">" would be escaped a second time.
  return replaceAll(replaceAll(replaceAll(s, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
}
}  // namespace

// A comma or a line break makes the text unfit for storing. The message ends with the refused text
// on a line of its own.
std::string programFieldProblem(const std::string& sText) {
  if (sText.find_first_of(",\r\n") == std::string::npos) return {};
  return tx(advancedSettingsTexts().sCommaInProgram) + "\r\n" + sText;
}

// ---- TProgramListEdit ---------------------------------------------------------------

TProgramListEdit::TProgramListEdit(std::vector<TRunAppBeforeAfter>& aPrograms, TRunAppOn aOn)
    : FaPrograms(aPrograms), FaOn(aOn) {}

std::vector<TProgramRow> TProgramListEdit::rows() const {
  // Only programs that run after the profile have a force row, so a row's position differs between
  // the lists; use the TProgramRow value to identify it.
  if (FaOn == raAfterProfile) return {prParameters, prDelay, prForce, prWait, prShowMode};
  return {prParameters, prDelay, prWait, prShowMode};
}

std::string TProgramListEdit::rowCaption(TProgramRow aRow) {
  // The enum value is the index into the caption table, as it is for the hints, so the order of
  // TProgramRow and of both tables must stay the same.
  return tx(advancedSettingsTexts().aChildCaptions[size_t(aRow)]);
}

std::string TProgramListEdit::rowHint(TProgramRow aRow) {
  const TAdvancedSettingsTexts& t = advancedSettingsTexts();
  // Built from the choices themselves, so the hint names exactly what the drop-down offers.
  if (aRow == prShowMode) return tx(t.sPossibleValues) + " " + joinStrings(choices(prShowMode), ", ");
  return tx(t.aChildHints[size_t(aRow)]);
}

std::vector<std::string> TProgramListEdit::choices(TProgramRow aRow) {
  switch (aRow) {
    case prForce:
    case prWait: return {kTrue, kFalse};
    case prShowMode: return txList(languageStrings().aShowCommandNames);
    default: return {};
  }
}

// An index outside the list gives an empty text, the same as an empty parameter.
std::string TProgramListEdit::valueText(int i, TProgramRow aRow) const {
  if (i < 0 || i >= count()) return {};
  const TRunAppBeforeAfter& e = at(i);
  switch (aRow) {
    case prParameters: return e.sParam;
    case prDelay: return std::to_string(e.iDelay);
    case prForce: return e.bForceExecution ? kTrue : kFalse;
    case prWait: return e.bWaitForCompletion ? kTrue : kFalse;
    case prShowMode: return txAt(languageStrings().aShowCommandNames, e.iShowCommand);
  }
  return {};
}

int TProgramListEdit::add(const std::string& sPath) {
  TRunAppBeforeAfter e;
  e.sFilePath = trim(sPath);
  // The type follows the list, which keeps the entry in line with the vector it is stored in.
  e.aRunAppOnType = FaOn;
  FaPrograms.push_back(std::move(e));
  return count() - 1;
}

// An empty result does not prove a change: it also comes back for an index outside the list and
// for a blank path, both of which leave the program as it was.
std::string TProgramListEdit::setPath(int i, const std::string& sPath) {
  if (i < 0 || i >= count()) return {};
  const std::string path = trim(sPath);
  if (path.empty()) return {};  // a program always names a file: the old one stays
  if (std::string problem = programFieldProblem(path); !problem.empty()) return problem;
  FaPrograms[size_t(i)].sFilePath = path;
  return {};
}

std::string TProgramListEdit::setValue(int i, TProgramRow aRow, const std::string& sText) {
  if (i < 0 || i >= count()) return {};
  TRunAppBeforeAfter& e = FaPrograms[size_t(i)];
  const std::string text = trim(sText);
  switch (aRow) {
    case prParameters:
      // Checked before the assignment, so a refused text leaves the old parameter in place.
      if (std::string problem = programFieldProblem(text); !problem.empty()) return problem;
      e.sParam = text;
      break;
    case prDelay: {
      const auto v = parseInt(text);
      // "250" is taken as it is; "-5" and text that is no number give 0.
      e.iDelay = v && *v > 0 ? *v : 0;
      break;
    }
    case prForce: e.bForceExecution = sameTextNoCase(text, kTrue); break;
    case prWait: e.bWaitForCompletion = sameTextNoCase(text, kTrue); break;
    case prShowMode: {
      // The position in the list is the TShowCommand number, so the names must keep the enum's
      // order. The text has to match a name exactly, in the current language; an unknown one
      // leaves the mode unchanged.
      const std::vector<std::string> names = choices(prShowMode);
      const auto it = std::find(names.begin(), names.end(), text);
      if (it != names.end()) e.iShowCommand = int(it - names.begin());
      break;
    }
  }
  return {};
}

void TProgramListEdit::remove(int i) {
  if (i >= 0 && i < count()) FaPrograms.erase(FaPrograms.begin() + i);
}

int TProgramListEdit::moveUp(int i) {
  if (!canMoveUp(i)) return i;
  // Swaps whole entries, so parameters, delay and flags travel with the path.
  std::swap(FaPrograms[size_t(i)], FaPrograms[size_t(i - 1)]);
  return i - 1;
}

int TProgramListEdit::moveDown(int i) {
  if (!canMoveDown(i)) return i;
  std::swap(FaPrograms[size_t(i)], FaPrograms[size_t(i + 1)]);
  return i + 1;
}

// The distance does not matter: dragging program 0 onto row 3 moves it to index 1. Equal or
// invalid indexes leave the order alone and return iDragged.
int TProgramListEdit::dropOnto(int iDragged, int iTarget) {
  if (iDragged < 0 || iDragged >= count() || iTarget < 0 || iTarget >= count()) return iDragged;
  if (iTarget > iDragged) return moveDown(iDragged);
  if (iTarget < iDragged) return moveUp(iDragged);
  return iDragged;
}

int TProgramListEdit::paste(const TRunAppBeforeAfter& aProgram) {
  // Works on a copy, so adapting the type and the force flag never changes the program it was
  // copied from.
  TRunAppBeforeAfter e = aProgram;
  e.aRunAppOnType = FaOn;
  // The list before a run has no row to show or clear this flag, so it must not be carried over.
  if (FaOn == raBeforeProfile) e.bForceExecution = false;
  FaPrograms.push_back(std::move(e));
  return count() - 1;
}

// ---- TAdvancedSettingsEdit -----------------------------------------------------------

TAdvancedSettingsEdit::TAdvancedSettingsEdit(TProfileSettings& aSettings)
    : FaSettings(aSettings),
      FaBefore(aSettings.aProgramsBefore, raBeforeProfile),
      FaAfter(aSettings.aProgramsAfter, raAfterProfile) {}

// Copies the whole profile, program lists included. Another call replaces the earlier snapshot.
void TAdvancedSettingsEdit::open() { FaSnapshot = FaSettings; }

void TAdvancedSettingsEdit::cancel() {
  // Assigns into the existing object, which keeps the references held by both program lists valid.
  // Without an earlier open() nothing happens, and the snapshot stays available afterwards.
  if (FaSnapshot) FaSettings = *FaSnapshot;
}

void TAdvancedSettingsEdit::setCopyProtectedFiles(bool bOn) {
  FaSettings.bCopyProtectedFiles = bOn;
  FaSettings.bTryToOverwriteProtectedFiles = false;
}

void TAdvancedSettingsEdit::setIgnoreOlderThan(bool bOn, int64_t iToday) {
  FaSettings.bIgnoreFilesOlderThan = bOn;
  // A date of 0 means none was chosen. Switching the bound off keeps its date, so switching it on
  // again brings back the earlier day and not iToday.
  if (bOn && FaSettings.aIgnoreFilesOlderThanDate == 0) FaSettings.aIgnoreFilesOlderThanDate = iToday;
}

void TAdvancedSettingsEdit::setIgnoreNewerThan(bool bOn, int64_t iToday) {
  FaSettings.bIgnoreFilesNewerThan = bOn;
  if (bOn && FaSettings.aIgnoreFilesNewerThanDate == 0) FaSettings.aIgnoreFilesNewerThanDate = iToday;
}

// The folder is normalised before the lookup, so surrounding blanks or doubled slashes in the
// field do not reach it.
std::string TAdvancedSettingsEdit::sourceDrive() const { return driveRootOf(normalizeFolderPath(FaSettings.sSourceDir)); }

std::string TAdvancedSettingsEdit::destinationDrive() const {
  return driveRootOf(normalizeFolderPath(FaSettings.sDestinationDir));
}

// The source wins if a profile has both flags set.
TAdvancedSettingsEdit::TDriveChoice TAdvancedSettingsEdit::driveChoice() const {
  if (FaSettings.bRunProfileWithSource) return dcSource;
  if (FaSettings.bRunProfileWithDest) return dcDestination;
  return dcNone;
}

// Both flags come from one choice, so at most one is set afterwards. dcNone clears both but keeps
// the volume name.
void TAdvancedSettingsEdit::setDriveChoice(TDriveChoice aChoice, const std::string& sLabelOfDrive) {
  FaSettings.bRunProfileWithSource = aChoice == dcSource;
  FaSettings.bRunProfileWithDest = aChoice == dcDestination;
  // A name already entered is never overwritten, even when the other drive is chosen.
  if (aChoice != dcNone && trim(FaSettings.sDestDiskName).empty())
    FaSettings.sDestDiskName = leftChars(trim(sLabelOfDrive), MaxVolumeNameLength);
}

std::string TAdvancedSettingsEdit::driveExample(TDriveChoice aFor) const {
  const TAdvancedSettingsTexts& t = advancedSettingsTexts();
  const std::string none = tx(t.sNoDrive);
  // The placeholder for a missing drive or folder is escaped as well, because both end up in rich
  // text.
  auto orNone = [&](const std::string& s) { return htmlEscaped(s.empty() ? none : s); };
  if (aFor == dcSource)
    return substitute(tx(t.sExampleSource), {orNone(sourceDrive()), orNone(normalizeFolderPath(FaSettings.sDestinationDir))});
  return substitute(tx(t.sExampleDest), {orNone(destinationDrive()), orNone(normalizeFolderPath(FaSettings.sSourceDir))});
}

// A default-constructed profile supplies the values, so a changed initialiser in TProfileSettings
// takes effect here too. The two age dates are not reset, only their switches.
void TAdvancedSettingsEdit::resetFileHandling() {
  const TProfileSettings d;
  FaSettings.bCopyFileAttributes = d.bCopyFileAttributes;
  FaSettings.bCopySystemFiles = d.bCopySystemFiles;
  FaSettings.bCopyHiddenFiles = d.bCopyHiddenFiles;
  FaSettings.bCopyProtectedFiles = d.bCopyProtectedFiles;
  FaSettings.bTryToOverwriteProtectedFiles = d.bTryToOverwriteProtectedFiles;
  FaSettings.bCopyEmptyFolders = d.bCopyEmptyFolders;
  FaSettings.bDeleteEmptyFoldersFromSource = d.bDeleteEmptyFoldersFromSource;
  FaSettings.bDeleteEmptyFoldersFromDest = d.bDeleteEmptyFoldersFromDest;
  FaSettings.bIgnoreFilesOlderThan = d.bIgnoreFilesOlderThan;
  FaSettings.bIgnoreFilesNewerThan = d.bIgnoreFilesNewerThan;
}

// Empties the profile's own vectors through the lists; a snapshot still holds the programs.
void TAdvancedSettingsEdit::resetPrograms() {
  FaBefore.clear();
  FaAfter.clear();
}

// Clears the volume name too, so the next drive chosen can fill in its label again.
void TAdvancedSettingsEdit::resetDrive() {
  FaSettings.bRunProfileWithSource = false;
  FaSettings.bRunProfileWithDest = false;
  FaSettings.bDiskNameObligation = false;
  FaSettings.sDestDiskName.clear();
}

// Covers only the settings of these three groups. After open(), cancel() can still undo it.
void TAdvancedSettingsEdit::resetAll() {
  resetFileHandling();
  resetPrograms();
  resetDrive();
}

}  // namespace vorsa
