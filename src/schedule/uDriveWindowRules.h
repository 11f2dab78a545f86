// The two drive windows without widgets. The new-drive offer: its countdown
// text, what its choices store in "settings.dat" and the profile editor it
// opens. The drive-letter dialog on Linux terms: one row per profile with the
// drive (mount point) of each folder, and the save that moves the chosen
// folders to the typed mount points.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/_functions_files.h"
#include "profiles/uProfileEditState.h"
#include "schedule/uDriveArrival.h"

namespace vorsa {

// ---- "Neues Laufwerk erkannt" ---------------------------------------------------------

inline constexpr int kNewDriveCountdown = 10;  // seconds before the window answers "Nein"

// "Dieses Fenster schließt automatisch in 9 Sekunden" ("Sekunde" for 1).
std::string newDriveCountdownText(int iSeconds);

struct TNewDriveChoice {
  bool bIgnoreThisDrive = false;  // "Für dieses Laufwerk keine Meldungen mehr anzeigen"
  bool bRunWithSource = false;
  bool bRunWithDest = false;
  bool bDontShowAgain = false;  // "Diese Meldung in Zukunft nicht anzeigen": ignorenewdevices
};

// "Ja", "Nein" and the countdown's end: the drive goes into "ignoredrives"
// when chosen (appended as it is, even twice) and "ignorenewdevices" is
// written. Escape stores nothing.
TFileResult storeNewDriveChoices(const std::string& sDriveRoot, const TNewDriveChoice& aChoice);

// The name proposed for the drive's profile: the label with the mount
// point's last name in brackets when the two differ ("Backup (sdb1)").
std::string newDriveNameProposal(const std::string& sLabel, const std::string& sDriveRoot);

// "Ja": the editor for a new profile of the drive.
TEditRequest newDriveEditorRequest(const TNewDriveInfo& aInfo, const TNewDriveChoice& aChoice,
                                   const std::string& sCurrentGroup);

// ---- "Laufweksbuchstaben anpassen" ------------------------------------------------------

enum TFolderField { ffSource, ffDestination, ffBackup };
inline constexpr std::array<const char*, 3> kFolderKeys = {"sourcedir", "destinationdir", "backupdir"};

struct TDriveLetterRow {
  std::string sProfile;
  // The drive shown for each folder; no value: the row has no such field (a
  // backup folder only with versions kept and a folder set). An empty drive:
  // the folder lies on no drive of its own and is never changed.
  std::array<std::optional<std::string>, 3> aDrives;
};

// One row per listed profile, in list order.
std::vector<TDriveLetterRow> driveLetterRows();

// "Schritt 1 von 2".
std::string driveLetterStepText(int iPage, int iPageCount);

// A typed mount point: empty (no change) or an absolute path other than "/".
bool isAcceptableDriveRoot(const std::string& sText);

// The save: for each ticked row, each field whose text differs from the drive
// shown moves that folder; watchers pause meanwhile.
struct TDriveLetterEdit {
  std::string sProfile;
  std::array<std::optional<std::string>, 3> aOldDrives;  // as shown
  std::array<std::string, 3> aNewDrives;                 // as typed
};
TMountRewriteResult saveDriveLetters(const std::vector<TDriveLetterEdit>& aEdits);

}  // namespace vorsa
