// The statistics window's texts, German, English and French side by side.
#pragma once

#include <array>

#include "text/language.h"

namespace vorsa {

struct TStatisticsStrings {
  TText sCaptionSuffix;  // after the display name: " - Statistik"
  std::array<TText, 4> aPages;
  TText sErrors, sDeleted, sCopied, sMoved, sArchived, sCreated;
  TText sWriteProtectionRemoved, sEmailsSent, sFilesBackedUp;
  TText sRefresh, sReset, sClose;
  TText sResetQuestion;
};

const TStatisticsStrings& statisticsStrings();

}  // namespace vorsa
