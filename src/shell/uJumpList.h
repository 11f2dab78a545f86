// Starting a profile without opening the window: a launcher per profile on
// the desktop or in the applications menu, and the program's own desktop
// entry with one desktop action per profile plus the program's tasks (what
// the desktop shows on the program's icon). Both start the program with
// "-runprofile", which a running instance receives through the hand-over.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/_functions_files.h"
#include "text/language.h"

namespace vorsa {

enum TShortcutLocation { slDesktop = 0, slStartMenu = 1 };

// The desktop folder of the user, or $XDG_DATA_HOME/applications.
std::string shortcutFolder(TShortcutLocation aLocation);
// "vorsa-profile-<name>.desktop": the prefix keeps launchers apart from other
// programs' entries.
std::string shortcutFileName(const std::string& sProfile);
std::string shortcutPath(const std::string& sProfile, TShortcutLocation aLocation);

// The arguments that run a profile: "-runprofile" and the name.
std::vector<std::string> runProfileArguments(const std::string& sProfile);

// The launcher's text: runs sTarget with slArgs; marked as this program's.
std::string profileShortcutText(const std::string& sTarget, const std::string& sProfile,
                                const std::vector<std::string>& slArgs);

// Writes the launcher atomically. A file of that name that this program did
// not write (or anything that is not a regular file) is left alone and the
// result says why. Names that are not UTF-8 cannot stand in a launcher.
TFileResult createProfileShortcut(const std::string& sTarget, const std::string& sProfile,
                                  const std::vector<std::string>& slArgs, TShortcutLocation aLocation);
// Removes the launcher when it is one this program wrote.
void deleteProfileShortcut(const std::string& sProfile, TShortcutLocation aLocation);
bool profileShortcutExists(const std::string& sProfile, TShortcutLocation aLocation);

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
