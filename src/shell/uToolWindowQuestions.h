// The questions the tool windows ask (statistics, log viewer, profile import
// and export): text, buttons and the default answer, in the current language.
#pragma once

#include "run/uRunObserver.h"

namespace vorsa {

// Yes and Cancel, Cancel the default: only Yes resets.
TQuestion statisticsResetQuestion();

// Yes and No, No the default: only Yes deletes the shown day file.
TQuestion logDeleteQuestion();

}  // namespace vorsa
