// Start with the desktop session: the XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/vorsa-backup.desktop".
#pragma once

#include <string>
#include <string_view>

#include "platform/_functions_files.h"
#include "platform/uDesktopEntry.h"

namespace vorsa {

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string xdgConfigHome();
std::string autostartFilePath();

// Writes the autostart entry (atomically) or removes it. A path that is not
// valid UTF-8 cannot stand in a desktop entry and is refused.
TFileResult setStartWithSystem(bool bOn, const std::string& sExecutablePath);
// True when the entry exists and is not disabled (Hidden, X-GNOME-Autostart-enabled).
bool isStartWithSystem();

}  // namespace vorsa
