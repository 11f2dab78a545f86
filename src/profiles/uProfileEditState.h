// The profile editor without widgets: the eight pages and how the wizard moves
// between them, every field of the profile with its rules (clamps, name
// checks, path fields, enabling), what a new, edited, duplicated or
// drive-made profile starts with, and the save through the store's one locked
// save. The window binds its widgets to the public fields and calls changed()
// after each edit; everything it decides comes from here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/_functions_load_profiles.h"
#include "profiles/_shared_variables.h"

namespace vorsa {

enum TEditEntry { eeNew, eeEdit, eeDuplicate, eeNewForDrive };

enum TEditPage { epStart, epSource, epDestination, epData, epInterval, epMode, epOptions, epFinish };
inline constexpr int kEditPageCount = 8;

// What the caller sets before the editor shows.
struct TEditRequest {
  TEditEntry aEntry = eeNew;
  // Edit and duplicate: the profile. New for a drive: the name proposal.
  std::string sProfileName;
  // New for a drive: the drive's folder; it becomes the destination when the
  // profile is bound by its destination, else the source.
  std::string sDriveFolder;
  std::string sDriveLabel;  // proposed as the required volume name
  bool bRunWithSource = false;
  bool bRunWithDest = false;
  bool bOpenOnLastPage = false;  // "Profil umbenennen"
  std::string sCurrentGroup;     // the main window's group tab; empty for "all profiles"
};

// What the name field shows.
struct TNameCheck {
  bool bMarked = false;      // red and bold, with the error button
  std::string sBalloon;      // the error button's balloon, lines separated by CR LF
  std::string sProposal;     // the name a save will use when it differs from the typed one
  bool bBlocksSave = false;  // an edit renamed onto another profile
};

struct TEditSaveResult {
  bool bSaved = false;    // the store was written
  bool bClose = false;    // the editor may close (saved, or nothing was changed)
  std::string sName;      // the name saved under
  std::string sMessage;   // for the user when not saved; empty otherwise
  bool bGroupChanged = false;
  std::string sGroup;     // the saved profile's group
  TSaveOutcome aOutcome = soRefused;
};

class TProfileEditState {
public:
  // Resets or loads as the request says (the store is read here, once).
  void begin(const TEditRequest& request, int64_t iNow);

  // ---- Bound fields --------------------------------------------------------
  // Every key of the profile. sName, iInterval, iBackups, aDontRunBeforeDate
  // and sGroup are taken from the fields below when saving.
  TProfileSettings aSettings;
  std::string sNameText;
  std::string sMinutesText = "10", sHoursText = "2", sDaysText = "7";
  bool bDontRunBefore = false;
  int64_t aDontRunBeforeMoment = 0;  // local-clock Unix seconds
  std::string sVersionsText = "0";
  std::string sGroupChoice;          // one of groupChoices()
  bool bSettingsChanged = false;

  // Called by the window after every edit of a bound field.
  void changed() { bSettingsChanged = true; }

  const TEditRequest& request() const { return FaRequest; }
  bool isEdit() const { return FaRequest.aEntry == eeEdit; }
  const std::string& originalName() const { return FsOriginalName; }

  // ---- Pages ---------------------------------------------------------------
  int page() const { return FiPage; }
  bool isAdvanced() const { return !aSettings.bSetup; }
  // Express hides "Daten auswählen" and "Optionen" and selects all data again.
  void setAdvanced(bool bAdvanced);
  bool isPageSkipped(int iPage) const;
  int pageAfter(int iPage) const;
  int pageBefore(int iPage) const;
  // "Weiter" and "Zurück": every press counts as a change.
  void next();
  void back();
  // A click on the page list: false (and no move) for a skipped page. The path
  // fields are put in their stored form first.
  bool goToPage(int iPage);
  bool backEnabled() const { return FiPage > 0; }
  bool isLastPage() const { return FiPage == kEditPageCount - 1; }

  // ---- Field rules ---------------------------------------------------------
  // A path field as it is kept: trimmed; empty stays empty (a save refuses
  // it); a relative path is taken below the program's folder; repeated "/"
  // and "/./" collapse. Dots and blanks that begin or end a name stay.
  static std::string normalizePathField(std::string_view sText);
  void normalizePathFields();
  // Source and destination name the same folder (equal as stored, or the same
  // folder on disk): both fields turn red and the save waits.
  bool pathsMarkedIdentical() const;
  // Minutes, hours and days: digits only; empty while typing; 0 becomes "1".
  static std::string fixIntervalText(std::string_view sText);
  // Versions: not a non-negative number gives "0", above 255 "255".
  static std::string fixVersionsText(std::string_view sText);
  int versions() const;
  bool backupDirEnabled() const { return isAdvanced() && versions() > 0; }
  // The selected-data choice needs the advanced mode and an existing source folder.
  bool selectedDataAvailable() const;
  bool archivePanelVisible() const;
  bool showDeletionWarning() const;
  bool weekdaysEnabled() const { return aSettings.aIntervalMode != imManual; }
  bool dontRunBeforeAvailable() const { return aSettings.aIntervalMode != imManual; }
  // The two source options exclude each other: the other is enabled only while one is clear.
  void setTransferStructure(bool bOn);
  void setAppendSourcePath(bool bOn);
  // The group list: no group, the profile groups, and a group of the loaded
  // profile that the list no longer has (so it is kept). The window adds the
  // "(Neue Profilgruppe)" entry.
  const std::vector<std::string>& groupChoices() const { return FslGroups; }
  // After a new group was made from the list: reload and select it.
  void reloadGroups(const std::string& sSelect);

  // ---- Name and save -------------------------------------------------------
  TNameCheck nameCheck() const;
  // Why "Speichern" is not available, in the current language; empty when it is.
  std::string saveBlocker() const;
  bool saveEnabled() const { return isLastPage() && saveBlocker().empty(); }
  // The profile as the save will write it.
  TProfileSettings settingsToSave() const;
  TEditSaveResult save();
  // At every close: the four boxes of the last page are what the next new profile starts with.
  void endShowing();

private:
  void reset(int64_t iNow);
  void load(const std::string& sName, int64_t iNow);
  bool nameInUse(const std::string& sName) const;
  void loadGroups(const std::string& sExtra);

  TEditRequest FaRequest;
  std::string FsOriginalName;   // the stored name of the loaded profile
  std::string FsOriginalGroup;
  std::vector<std::string> FslExisting;  // every section of the store
  std::vector<std::string> FslGroups;
  int FiPage = epStart;
};

// A priority above normal on a computer with one processor below 1600 MHz
// gets a warning (an unknown clock counts as slow).
bool singleCoreWarningNeeded(int iNewPriority, int iProcessors, int iClockMhz);

}  // namespace vorsa
