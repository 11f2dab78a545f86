// The profile editor and the two drive windows of the running program: made
// when first used, owned here, opened from the main window's commands, the
// tray and a drive arrival.
#pragma once

#include "profiles/uProfileEditState.h"
#include "schedule/uDriveArrival.h"

namespace vorsa {

class TfrmDriveLetterChange;
class TfrmNewDriveInfo;
class TfrmProfileSettings;

// Shows the editor modally for the request; afterwards the main list is
// reloaded with the saved profile selected (and its group's tab when the
// group changed). True when a profile was saved.
bool openProfileEditor(const TEditRequest& request);
// The editor for the main window's command on its one selected profile.
bool openProfileEditorFor(TEditEntry aEntry, const std::string& sProfile, bool bOpenOnLastPage = false);
void openDriveLetterDialog();
// A drive arrival no profile is bound to (installed as the engine's new-drive handler).
void offerNewDrive(const TNewDriveInfo& aInfo);

// The windows (made on first use), for tests and the screenshots.
TfrmProfileSettings* profileEditor();
TfrmNewDriveInfo* newDriveWindow();
TfrmDriveLetterChange* driveLetterDialog();

// At the end of the windows' life.
void destroyProfileWindows();

}  // namespace vorsa
