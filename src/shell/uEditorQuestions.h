// The questions and notices the profile editor and the drive windows ask
// through the UI seam.
#pragma once

#include <string>

#include "run/uRunObserver.h"

namespace vorsa {

// Closing the editor with unsaved changes ("showprofsettingsdlg"). No
// countdown: a box that answers by itself must not throw edits away.
TQuestion profileEditorCloseQuestion();
// Closing the drive-letter dialog with unsaved choices.
TQuestion driveLetterCloseQuestion();
// A priority above normal on a slow single-core computer.
TQuestion singleCoreWarning();
// A notice with the given text (an error of the save, a refused value).
TQuestion editorNotice(const std::string& sText, TMessageKind aKind);

// This computer's processors and the clock of the first one in MHz (0 when unknown).
int processorCount();
int processorClockMhz();

}  // namespace vorsa
