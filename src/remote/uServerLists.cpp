/*
 * Reads and edits the access files straight from disk; nothing is cached, so a lookup sees the
 * last edit that was written. The edits take gEditLock, read the lines, change them in memory and
 * write the whole file back, so two edits cannot lose each other's change. readServerList(),
 * writeServerList() and allLines() take no lock themselves: the lock is not recursive, and the
 * edits call them while holding it. Bans work on the raw lines of allLines(), the other edits on
 * trimmed lines without blanks.
 */
#include "remote/uServerLists.h"

#include <algorithm>
#include <mutex>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "platform/_functions_files.h"

namespace vorsa {

namespace {
// Read-change-write of one file at a time: the window and the console edit on
// the main thread, connection threads only read.
std::mutex gEditLock;

// Text such as "a\r\nb\n" splits into "a", "b" and an empty rest, which is dropped at the end.
// Just that one goes: blank lines before it stay and are counted.
std::vector<std::string> allLines(TServerListFile aFile) {
  std::vector<std::string> lines;
  const std::optional<std::string> text = readWholeFile(serverListPath(aFile));
  if (!text) return lines;
  for (std::string l : splitString(*text, '\n')) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::move(l));
  }
  if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the last line end
  return lines;
}

std::vector<std::string> permissionParts(const std::string& sLine) { return splitString(sLine, ';'); }
}  // namespace

std::string serverListPath(TServerListFile aFile) {
  switch (aFile) {
    case lfWhitelist: return dataFilePath("server_whitelist.dat");
    case lfBlacklist: return dataFilePath("server_blacklist.dat");
    case lfBanned: return dataFilePath("server_bannedclients.dat");
    case lfPermissions: return dataFilePath("server_permissions.dat");
  }
  return {};
}

std::vector<std::string> readServerList(TServerListFile aFile) {
  std::vector<std::string> out;
  for (const std::string& l : allLines(aFile))
    if (std::string t = trim(l); !t.empty()) out.push_back(std::move(t));
  return out;
}

// An empty vector writes an empty file. A caller that edits must hold gEditLock from before its
// read until this returns.
bool writeServerList(TServerListFile aFile, const std::vector<std::string>& slLines) {
  std::string text;
  for (const std::string& l : slLines) text += l + "\n";
  return static_cast<bool>(writeFileAtomic(serverListPath(aFile), text));
}

int serverListLineCount(TServerListFile aFile) { return int(allLines(aFile).size()); }

std::string lowerText(std::string_view s) { return fromQString(toQString(s).toLower()); }
std::string upperText(std::string_view s) { return fromQString(toQString(s).toUpper()); }

// An empty name or address is left out of the comparison, as a blank line would otherwise match a
// client without a name.
bool listNamesClient(const std::vector<std::string>& slLines, std::string_view sName, std::string_view sAddress) {
  const std::string name = trim(sName), address = trim(sAddress);
  return std::any_of(slLines.begin(), slLines.end(), [&](const std::string& l) {
    const std::string t = trim(l);
    return (!name.empty() && sameTextNoCase(t, name)) || (!address.empty() && sameTextNoCase(t, address));
  });
}

// An entry that is already listed also ends in leDone, with the file written again; a blank one
// gives leNotFound before the file is touched.
TListEdit addServerListEntry(TServerListFile aFile, std::string_view sEntry) {
  const std::string entry = lowerText(trim(sEntry));
  if (entry.empty()) return leNotFound;
  std::lock_guard<std::mutex> g(gEditLock);
  std::vector<std::string> lines = readServerList(aFile);
  if (std::none_of(lines.begin(), lines.end(), [&](const std::string& l) { return sameTextNoCase(l, entry); }))
    lines.push_back(entry);
  return writeServerList(aFile, lines) ? leDone : leFailed;
}

TListEdit removeServerListEntry(TServerListFile aFile, std::string_view sEntry) {
  const std::string entry = trim(sEntry);
  std::lock_guard<std::mutex> g(gEditLock);
  std::vector<std::string> lines = readServerList(aFile);
  const size_t before = lines.size();
  std::erase_if(lines, [&](const std::string& l) { return sameTextNoCase(l, entry); });
  if (lines.size() == before) return leNotFound;
  return writeServerList(aFile, lines) ? leDone : leFailed;
}

// Banning the same text twice leaves two lines, and each unbanClient() call takes away just one.
bool banClient(std::string_view sText) {
  std::lock_guard<std::mutex> g(gEditLock);
  std::vector<std::string> lines = allLines(lfBanned);
  lines.emplace_back(sText);
  return writeServerList(lfBanned, lines);
}

std::optional<std::string> unbanClient(std::string_view sText) {
  const std::string text = trim(sText);
  std::lock_guard<std::mutex> g(gEditLock);
  std::vector<std::string> lines = allLines(lfBanned);
  // The test compares before it decrements, so three lines are visited as 2, 1, 0 and an empty
  // list ends the unsigned count at once.
  for (size_t i = lines.size(); i-- > 0;) {
    if (!sameTextNoCase(trim(lines[i]), text)) continue;
    std::string removed = lines[i];
    lines.erase(lines.begin() + std::ptrdiff_t(i));
    if (!writeServerList(lfBanned, lines)) return std::nullopt;
    return removed;
  }
  return std::nullopt;
}

std::vector<TPermission> readPermissions() {
  std::vector<TPermission> out;
  for (const std::string& l : readServerList(lfPermissions)) {
    const std::vector<std::string> p = permissionParts(l);
    if (p.size() != 3) continue;
    const std::optional<int> level = parseInt(p[2]);
    // Only a part that parses to 0 gives Administrator; "2" or "abc" falls back to user.
    out.push_back({trim(p[0]), trim(p[1]), level && *level == plAdministrator ? int(plAdministrator) : int(plUser)});
  }
  return out;
}

int permissionLevel(std::string_view sName, std::string_view sAddress) {
  for (const TPermission& p : readPermissions())
    if (sameTextNoCase(p.sName, trim(sName)) && sameTextNoCase(p.sAddress, trim(sAddress))) return p.iLevel;
  return plUser;
}

bool savePermission(const TPermission& aPermission) {
  const std::string name = lowerText(trim(aPermission.sName));
  const std::string address = lowerText(trim(aPermission.sAddress));
  if (name.empty()) return false;
  const std::string line =
      name + ";" + address + ";" + std::to_string(aPermission.iLevel == plAdministrator ? 0 : 1);
  std::lock_guard<std::mutex> g(gEditLock);
  std::vector<std::string> lines = readServerList(lfPermissions);
  auto same = [&](const std::string& l) { return sameTextNoCase(trim(permissionParts(l)[0]), name); };
  auto it = std::find_if(lines.begin(), lines.end(), same);
  if (it != lines.end()) *it = line;
  else lines.push_back(line);
  return writeServerList(lfPermissions, lines);
}

bool removePermission(std::string_view sName) {
  const std::string name = trim(sName);
  std::lock_guard<std::mutex> g(gEditLock);
  std::vector<std::string> lines = readServerList(lfPermissions);
  const size_t before = lines.size();
  std::erase_if(lines, [&](const std::string& l) { return sameTextNoCase(trim(permissionParts(l)[0]), name); });
  // False stands both for no such name and for a failed write; without a match nothing is written.
  return lines.size() != before && writeServerList(lfPermissions, lines);
}

}  // namespace vorsa
