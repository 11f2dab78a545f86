// Texts of the two drive windows: the new-drive offer and the drive-letter
// (mount point) change.
#pragma once

#include <array>

#include "text/language.h"

namespace vorsa {

struct TDriveWindowTexts {
  // "Neues Laufwerk erkannt".
  TText sNewDriveCaption, sNewDriveInfo, sDriveRoot, sVolumeName;
  TText sIgnoreThisDrive, sRunWithSourceDrive, sRunWithDestDrive, sDontShowAgain;
  TText sClosesIn;  // followed by " " + seconds + " " + the unit
  TText sCreateProfileQuestion;
  // "Laufweksbuchstaben anpassen".
  TText sLetterCaption, sStep, sOf;  // "Schritt" + " %d " + "von" + " %d"
  TText sLetterIntro, sLetterFinish;
  TText sSourceShort, sDestShort, sBackupShort;  // "Qu.", "Ziel", "BA."
  std::array<TText, 3> aLegend;
  TText sNoProfiles, sBadRoot;
  TText sSaveFailed;  // followed by CR LF and the reason
};

const TDriveWindowTexts& driveWindowTexts();

}  // namespace vorsa
