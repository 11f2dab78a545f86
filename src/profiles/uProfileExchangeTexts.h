// Texts of the profile export and import dialogs.
#pragma once

#include <array>

#include "text/language.h"

namespace vorsa {

struct TProfileExchangeTexts {
  // Export.
  TText sExportTitle, sStep, sOf, sSave, sExportListText, sExportFinishText, sByDate, sByName, sWithPasswords;
  TText sAllFiles, sCloseQuestion, sExportFailed;
  // Import.
  TText sImportTitle, sImportStep, sChooseFileText, sChooseFileTitle, sListText;
  std::array<TText, 3> aColumns;  // "Profilname", "Quelle", "Profil vorhanden"
  TText sEditSelected, sRemoveTicked, sNameLabel, sApply;
  TText sNameInUse, sNameInvalid, sNameWillBe;
  TText sTypeText, sTypeWarning, sTypeReplace, sTypeAdd;
  TText sDone, sDoneText, sDoneClose, sClose;
  TText sImportFailed, sSkippedFull;
};
const TProfileExchangeTexts& profileExchangeTexts();

}  // namespace vorsa
