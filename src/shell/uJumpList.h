// Starting a profile without opening the window: a launcher per profile
// (platform/uProfileShortcut.h), and the program's own desktop entry with
// one desktop action per profile plus the program's tasks (what the desktop
// shows on the program's icon). Both start the program with
// "-runprofile", which a running instance receives through the hand-over.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/_functions_files.h"
#include "platform/uProfileShortcut.h"
#include "text/language.h"

namespace vorsa {

// One desktop action of the program's own entry.
struct TJumpTask {
  std::string sId;     // the action's identifier: letters, digits and "-"
  std::string sTitle;
  std::vector<std::string> slArgs;
};
struct TJumpListTexts {
  TText sCheckUpdates;  // "Nach Updates suchen"
  TText sComment;       // the entry's comment
  TText sGenericName;
  TText sNotCreated;    // the launcher could not be written
};
const TJumpListTexts& jumpListTexts();

// The tasks: a run task per profile in the given order, then, with bFull,
// the web page (only when sWebAddress is set) and the update check.
std::vector<TJumpTask> jumpListTasks(const std::vector<std::string>& slProfiles, bool bFull,
                                     const std::string& sWebAddress);
// The program's web page: "webaddress" in the settings when it is an http or
// https address, else empty (and there is no web task).
std::string programWebAddress();
// The program's desktop entry ("vorsa-backup.desktop") with those actions.
std::string programDesktopEntry(const std::string& sExecutable, const std::vector<TJumpTask>& tasks);
// $XDG_DATA_HOME/applications/vorsa-backup.desktop: the user's copy, which
// stands in for an installed one of the same name.
std::string programDesktopFilePath();

// Rebuilds the program's entry from the profile store (sorted names, as the
// list shows them) and writes it when it differs; a file of that name that
// this program did not write is left alone. Not while a rebuild runs.
TFileResult rebuildJumpList(bool bFull);

// The set of profile names at the last load of the main list, compared
// without regard to case: changed() is true when it differs (the first time too).
class TJumpListNames {
public:
  bool changed(const std::vector<std::string>& slNames);

private:
  std::set<std::string> FaLast;  // folded
  bool FbLoaded = false;
};

}  // namespace vorsa
