/*
 * Keeps one instance of each of three windows in a shared struct and wires their callbacks to the
 * main window and the editor. The getters build and wire a window on the first call; the open
 * functions fetch it through them, fill it and then show it. mainForm() is asked again at each
 * use, because it can be null. destroyProfileWindows() only empties the struct, so a later getter
 * call would build the window again.
 */
#include "ui/uProfileWindows.h"

#include <memory>

#include "common/_global_vars.h"
#include "ui/frmDriveLetterChange.h"
#include "ui/frmMain.h"
#include "ui/frmNewDriveInfo.h"
#include "ui/frmProfileSettings.h"
#include "ui/uWindowsFrontEnd.h"

namespace vorsa {

namespace {
struct TProfileWindows {
  std::unique_ptr<TfrmProfileSettings> aEditor;
  std::unique_ptr<TfrmNewDriveInfo> aNewDrive;
  std::unique_ptr<TfrmDriveLetterChange> aLetters;
};
TProfileWindows& windows() {
  static TProfileWindows w;
  return w;
}

std::string currentGroupTab() {
  TfrmMain* main = mainForm();
  return main ? main->listModel().groupTabName() : std::string();
}
}  // namespace

TfrmProfileSettings* profileEditor() {
  TProfileWindows& w = windows();
  if (!w.aEditor) {
    w.aEditor = std::make_unique<TfrmProfileSettings>(mainForm());
    w.aEditor->aNewGroup = [] {
      TfrmMain* main = mainForm();
      return main ? main->createGroupFromEditor() : std::string();
    };
  }
  return w.aEditor.get();
}

TfrmNewDriveInfo* newDriveWindow() {
  TProfileWindows& w = windows();
  if (!w.aNewDrive) {
    w.aNewDrive = std::make_unique<TfrmNewDriveInfo>(mainForm());
    w.aNewDrive->aCurrentGroup = [] { return std::string(); };  // the arrival shows every profile's tab
    w.aNewDrive->aOpenEditor = [](const TEditRequest& r) { openProfileEditor(r); };
  }
  return w.aNewDrive.get();
}

TfrmDriveLetterChange* driveLetterDialog() {
  TProfileWindows& w = windows();
  if (!w.aLetters) {
    w.aLetters = std::make_unique<TfrmDriveLetterChange>(mainForm());
    w.aLetters->aSaved = [] {
      if (TfrmMain* main = mainForm()) main->reloadList();
    };
  }
  return w.aLetters.get();
}

bool openProfileEditor(const TEditRequest& request) {
  TfrmProfileSettings* editor = profileEditor();
  // There is one editor, so a request that comes while it is open is dropped: the window is raised
  // and the caller gets false, as if nothing had been saved.
  if (editor->isVisible()) {
    editor->raise();
    return false;
  }
  editor->begin(request);
  const bool accepted = editor->exec() == QDialog::Accepted;
  const TEditSaveResult& r = editor->result();
  TfrmMain* main = mainForm();
  // Runs after a cancel as well, with false as the last argument. nullopt means that the group did
  // not change, which differs from a change to an empty group name.
  if (main) main->showSavedProfile(r.sName, r.bGroupChanged ? std::optional<std::string>(r.sGroup) : std::nullopt,
                                   accepted && r.bSaved);
  return accepted && r.bSaved;
}

bool openProfileEditorFor(TEditEntry aEntry, const std::string& sProfile, bool bOpenOnLastPage) {
  TEditRequest r;
  r.aEntry = aEntry;
  r.sProfileName = sProfile;
  r.bOpenOnLastPage = bOpenOnLastPage;
  r.sCurrentGroup = currentGroupTab();
  return openProfileEditor(r);
}

void openDriveLetterDialog() {
  TfrmDriveLetterChange* dlg = driveLetterDialog();
  dlg->prepare();
  dlg->exec();
}

void offerNewDrive(const TNewDriveInfo& aInfo) {
  // An arrival before startup has finished, or without a main window, is dropped and not kept for
  // later.
  if (!mainForm() || !appState().bStartupFinished.load()) return;
  newDriveWindow()->showFor(aInfo);
}

void destroyProfileWindows() {
  TProfileWindows& w = windows();
  w.aEditor.reset();
  w.aNewDrive.reset();
  w.aLetters.reset();
}

}  // namespace vorsa
