// Launchers of single profiles: a .desktop file per profile on the user's
// desktop or in the applications menu, starting the program with
// "-runprofile" and the name (a running instance receives it through the
// hand-over). Only files this program wrote are ever replaced or deleted.
#pragma once

#include <string>
#include <vector>

#include "platform/_functions_files.h"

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
// result says why. Names that are not UTF-8, or that would leave the folder
// (a "/"), cannot stand in a launcher.
TFileResult createProfileShortcut(const std::string& sTarget, const std::string& sProfile,
                                  const std::vector<std::string>& slArgs, TShortcutLocation aLocation);
// Removes the launcher when it is one this program wrote. The name may come
// from a command line: one that would leave the folder is never looked up.
void deleteProfileShortcut(const std::string& sProfile, TShortcutLocation aLocation);
bool profileShortcutExists(const std::string& sProfile, TShortcutLocation aLocation);

}  // namespace vorsa
