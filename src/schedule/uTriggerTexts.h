// Texts of the change watch and the drive arrival that the user sees.
#pragma once

#include "text/language.h"

namespace vorsa {

struct TTriggerTexts {
  TText sWatchTitle;       // balloon title of the change watch notices
  TText sWatchLimit;       // %s: the watched folder, %s: the system's limit
  TText sWatchStopped;     // %s: the watched folder, %s: the reason
};

const TTriggerTexts& triggerTexts();

}  // namespace vorsa
