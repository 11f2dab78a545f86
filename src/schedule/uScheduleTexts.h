// Texts of the scheduler, the watchers and the folder-size row, in the three languages.
#pragma once

#include "text/language.h"

namespace vorsa {

struct TScheduleTexts {
  TText sStoppingTitle;         // window title while the watchers stop
  TText sStoppingProfile;       // %d = running count, %d = number of holders
  TText sScheduled;             // "Geplant": the status label of the latest next run
  TText sCalculating;           // folder-size row while measuring
  TText sFilesAndFolders;       // %s files, %s sub-folders
  TText sLastCalculated;        // "zuletzt berechnet"
};

const TScheduleTexts& scheduleTexts();

}  // namespace vorsa
