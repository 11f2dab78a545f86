// The questions of the profile export and import dialogs, and the import's
// failure notice.
#pragma once

#include <string>

#include "run/uRunObserver.h"

namespace vorsa {

// Closing a dialog with unsaved work: Yes and No, No the default, never suppressed.
TQuestion exchangeCloseQuestion();
// An import or export that could not be carried out; sDetail says why.
TQuestion importFailedNotice(const std::string& sDetail);
TQuestion exportFailedNotice(const std::string& sDetail);
// Profiles an import could not add because the profile list is full.
TQuestion importSkippedNotice(int iSkipped);

}  // namespace vorsa
