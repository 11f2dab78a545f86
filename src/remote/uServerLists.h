// The command server's access files in the data directory, one entry per
// line: whitelist and blacklist (lower-case names or addresses), banned
// clients (as typed) and permissions ("name;address;level", level 0 is
// Administrator, 1 user). Read with LF or CR LF, written whole and atomically.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsa {

enum TServerListFile { lfWhitelist, lfBlacklist, lfBanned, lfPermissions };

enum TPermissionLevel { plAdministrator = 0, plUser = 1 };

std::string serverListPath(TServerListFile aFile);
// The trimmed lines that are not empty; nothing when the file is missing.
std::vector<std::string> readServerList(TServerListFile aFile);
bool writeServerList(TServerListFile aFile, const std::vector<std::string>& slLines);
// Lines of the file as the mode change reports them (0 when missing).
int serverListLineCount(TServerListFile aFile);

// Letter case for names that may be any UTF-8.
std::string lowerText(std::string_view s);
std::string upperText(std::string_view s);

// A line equals the name or the address (both case-insensitive).
bool listNamesClient(const std::vector<std::string>& slLines, std::string_view sName, std::string_view sAddress);

enum TListEdit { leDone, leNotFound, leFailed };
// Appends the lower-cased, trimmed entry (once).
TListEdit addServerListEntry(TServerListFile aFile, std::string_view sEntry);
// Removes every line equal to the entry (case-insensitive).
TListEdit removeServerListEntry(TServerListFile aFile, std::string_view sEntry);

// "ban client": the text appended unchanged.
bool banClient(std::string_view sText);
// "unban client": the last line equal to the text (trimmed, case-insensitive)
// is removed; that line, or nothing when none matched.
std::optional<std::string> unbanClient(std::string_view sText);

struct TPermission {
  std::string sName;
  std::string sAddress;
  int iLevel = plUser;
};
// Lines with exactly three parts; a level that is not 0 reads as 1.
std::vector<TPermission> readPermissions();
// The level of the first line whose name and address both match, else user.
int permissionLevel(std::string_view sName, std::string_view sAddress);
// Saves name and address lower-cased and trimmed; a line of the same name is replaced.
bool savePermission(const TPermission& aPermission);
bool removePermission(std::string_view sName);

}  // namespace vorsa
