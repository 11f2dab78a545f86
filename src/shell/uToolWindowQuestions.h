// The questions the tool windows ask (statistics, log viewer, profile import
// and export): text, buttons and the default answer, in the current language.
#pragma once

#include "run/uRunObserver.h"

namespace vorsa {

// Yes and Cancel, Cancel the default: only Yes resets.
TQuestion statisticsResetQuestion();

// Yes and No, No the default: only Yes deletes the shown day file.
TQuestion logDeleteQuestion();

// A print of the log failed: the message with an OK button.
enum TLogPrintFailure { lpNoPrinter, lpPrinterError };
TQuestion logPrintFailedNotice(TLogPrintFailure aFailure);
// An export could not be written: why, with an OK button.
TQuestion logExportFailedNotice(const std::string& sWhy);

}  // namespace vorsa
