// Texts of the profile preview window and of the header lines the run
// driver composes for it.
#pragma once

#include <array>

#include "text/language.h"

namespace vorsa {

struct TPreviewTexts {
  std::array<TText, 7> aColumns;  // source, size, last change, action, destination, size, last change
  std::array<TText, 5> aLegend;   // by TPreviewColour from pcDelete on
  TText sLegendDelete, sLegendCopy, sLegendCopyBack;  // the three action marks
  TText sNewerNote;
  TText sDontShowAgain;
  TText sOk;
  TText sDiskWarning, sCloseNote, sBefore, sAfter, sDiskUsage;
  TText sFilesAndFolders, sToProcess, sToDelete;
  TText sSourceCaption, sDestinationCaption, sFreeSpace;
};
const TPreviewTexts& previewTexts();

}  // namespace vorsa
