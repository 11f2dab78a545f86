// Writing freedesktop Desktop Entry files: how values and Exec arguments are
// escaped, and whether a file at a path is one this program wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/_functions_files.h"

namespace vorsa {

// One argument of an Exec key, as written in the file: quoted and escaped for
// the Exec rules (" ` $ \ take a backslash, % is doubled), then escaped again
// for a string value.
std::string desktopExecArgument(std::string_view sArg);
// A whole Exec value: every argument quoted, separated by blanks.
std::string desktopExecLine(const std::vector<std::string>& slArgs);
// A string or localestring value: backslash, line breaks and tabs escaped, a
// leading blank written as "\s".
std::string desktopStringValue(std::string_view sText);

// The arguments of an Exec value as a desktop reads them (for tests and
// checks): string escapes undone, then split at blanks outside quotes, with
// the quoting rules undone and "%%" made "%". Field codes are kept as written.
std::vector<std::string> parseDesktopExec(std::string_view sValue);

// True when sPath is a regular file (not a link) whose [Desktop Entry] group
// holds the key sMarkerKey. A missing file gives false.
bool isDesktopEntryMarked(const std::string& sPath, std::string_view sMarkerKey);

// The common head of an application entry this program writes: type, name,
// the Exec value as given, the program's icon.
std::string desktopEntryHead(const std::string& sName, const std::string& sExec);
// Writes an entry atomically unless a file there is not marked with
// sMarkerKey (another program's or the user's own): that one is left alone
// and the result says so. An unchanged entry is not written again.
TFileResult writeOwnDesktopEntry(const std::string& sPath, std::string_view sMarkerKey, const std::string& sText,
                                 unsigned iMode);

}  // namespace vorsa
