/*
 * Keeps the list of group names in one file and the group key of the profiles in another in step.
 * Each public function holds the recursive store lock throughout, so the nested calls and the
 * store opened by moveProfilesToGroup can take it again. Adding and renaming check the new name
 * against readProfileGroups, which may itself rewrite both files, and only then load the settings
 * to edit. Renaming and deleting save the list first and then move the profiles.
 */
#include "profiles/_functions_profile_groups.h"

#include <algorithm>
#include <cerrno>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profiles.h"

namespace vorsa {

namespace {

constexpr const char* kSettingsFile = "settings.dat";
constexpr const char* kSettingsSection = "settings";
constexpr const char* kGroupsKey = "profilegroups";

// Returns the entries uncut and without the MaxGroups limit, so an edit that writes the list back
// keeps entries beyond the limit. Empty parts go: "a||b" gives a and b.
std::vector<std::string> storedGroupEntries(const TIniFile& settings) {
  std::vector<std::string> r;
  for (std::string& e : splitString(settings.readString(kSettingsSection, kGroupsKey), '|'))
    if (!e.empty()) r.push_back(std::move(e));
  return r;
}

// Text edit of one file: in lines that hold a group key and the long name,
// every occurrence of the long name becomes the cut one.
bool replaceGroupNameInFile(const std::string& sPath, const std::string& sLong, const std::string& sCut) {
  int err = 0;
  auto data = readDataFile(sPath, nullptr, &err);
  // A missing file has nothing to replace and counts as success; any other read error does not.
  if (!data) return err == ENOENT;
  std::vector<std::string> lines = splitString(*data, '\n');
  bool bChanged = false;
  // Both keys are tested because "profilegroups=" does not contain "group=": an "s" stands before
  // the equals sign.
  for (std::string& line : lines)
    if ((containsTextNoCase(line, "group=") || containsTextNoCase(line, "profilegroups=")) &&
        line.find(sLong) != std::string::npos) {
      line = replaceAll(line, sLong, sCut);
      bChanged = true;
    }
  return !bChanged || bool(writeFileAtomic(sPath, joinStrings(lines, "\n")));
}

TGroupEditResult refused(std::string sName, std::string sReason) {
  return {false, std::move(sName), std::move(sReason)};
}

// Sets "group" of every listed profile whose group equals sFrom exactly.
bool moveProfilesToGroup(const std::string& sFrom, const std::string& sTo) {
  // Holds the store lock until return. All changes go into this one copy and are saved once, or
  // not at all when no profile matched.
  TProfileStore store;
  bool bChanged = false;
  for (const std::string& name : listProfiles(store))
    if (store.ini().valueExists(name, "group") && store.ini().readString(name, "group") == sFrom) {
      store.ini().writeString(name, "group", sTo);
      bChanged = true;
    }
  return !bChanged || bool(store.save());
}

}  // namespace

std::vector<std::string> readProfileGroups() {
  std::lock_guard<std::recursive_mutex> g(profileStoreLock());
  const std::string settingsPath = dataFilePath(kSettingsFile);
  std::vector<std::string> entries = storedGroupEntries(TIniFile(settingsPath));
  // The limit comes before the cutting, so long names beyond it stay as stored.
  if (entries.size() > size_t(MaxGroups)) entries.resize(MaxGroups);
  for (std::string& e : entries) {
    if (charCount(e) <= MaxGroupNameLength) continue;
    const std::string cut = leftChars(e, MaxGroupNameLength);
    // The profiles come first: if the program stops between the two edits, the settings still hold
    // the long name and the next read repeats the work. The other way round, profiles would keep a
    // long name that no list entry leads back to.
    replaceGroupNameInFile(dataFilePath("profiles.dat"), e, cut);
    replaceGroupNameInFile(settingsPath, e, cut);
    e = cut;
  }
  return entries;
}

TGroupEditResult addGroup(std::string_view sName) {
  const std::string name = cleanGroupName(sName);
  if (name.empty()) return refused(name, "the group name is empty");
  std::lock_guard<std::recursive_mutex> g(profileStoreLock());
  const std::vector<std::string> groups = readProfileGroups();
  if (std::find(groups.begin(), groups.end(), name) != groups.end())
    return refused(name, "the group exists already");
  if (groups.size() >= size_t(MaxGroups)) return refused(name, "the list of groups is full");
  // Loaded only after readProfileGroups, which may have shortened names in this file; a copy taken
  // earlier would write the long ones back.
  TIniFile settings(dataFilePath(kSettingsFile));
  std::vector<std::string> entries = storedGroupEntries(settings);
  entries.push_back(name);
  settings.writeString(kSettingsSection, kGroupsKey, joinStrings(entries, "|"));
  // The data directory may not exist yet when the first group is added.
  if (auto r = ensureDirectory(dataDirectory()); !r) return refused(name, r.sError);
  if (auto r = settings.save(); !r) return refused(name, r.sError);
  return {true, name, {}};
}

TGroupEditResult renameGroup(std::string_view sOldName, std::string_view sNewName) {
  const std::string oldName(sOldName), name = cleanGroupName(sNewName);
  if (name.empty()) return refused(name, "the group name is empty");
  // An unchanged name succeeds at once, without checking that the group exists. The old name is
  // compared as given, while the new one is cleaned first.
  if (name == oldName) return {true, name, {}};
  std::lock_guard<std::recursive_mutex> g(profileStoreLock());
  const std::vector<std::string> groups = readProfileGroups();
  if (std::find(groups.begin(), groups.end(), name) != groups.end())
    return refused(name, "the group exists already");
  // Loaded after readProfileGroups for the same reason as in addGroup. The entry is then replaced
  // in place, so the group keeps its position.
  TIniFile settings(dataFilePath(kSettingsFile));
  std::vector<std::string> entries = storedGroupEntries(settings);
  auto it = std::find(entries.begin(), entries.end(), oldName);
  if (it == entries.end()) return refused(name, "there is no such group");
  *it = name;
  settings.writeString(kSettingsSection, kGroupsKey, joinStrings(entries, "|"));
  if (auto r = settings.save(); !r) return refused(name, r.sError);
  if (!moveProfilesToGroup(oldName, name)) return refused(name, "the profiles could not be moved to the group");
  return {true, name, {}};
}

bool deleteGroup(std::string_view sName) {
  const std::string name(sName);
  std::lock_guard<std::recursive_mutex> g(profileStoreLock());
  TIniFile settings(dataFilePath(kSettingsFile));
  std::vector<std::string> entries = storedGroupEntries(settings);
  const size_t before = entries.size();
  // Removes repeated entries of the name as well.
  entries.erase(std::remove(entries.begin(), entries.end(), name), entries.end());
  if (entries.size() != before) {
    settings.writeString(kSettingsSection, kGroupsKey, joinStrings(entries, "|"));
    if (!settings.save()) return false;
  }
  // The move stands first so that it runs even when the list had no such entry: profiles still
  // carrying the name lose it, though the result is then false.
  return moveProfilesToGroup(name, std::string()) && entries.size() != before;
}

}  // namespace vorsa
