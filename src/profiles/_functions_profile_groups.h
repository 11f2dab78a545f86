// Profile groups: the ordered list "profilegroups" in section "settings" of
// "settings.dat" and the "group" key of each profile. Edits run under the
// store lock, since they change both files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorsa {

// The first MaxGroups non-empty entries, each cut to MaxGroupNameLength
// characters. A cut name is written back into both files (every "group=" and
// "profilegroups=" line holding the long name), so the profiles keep their group.
std::vector<std::string> readProfileGroups();

struct TGroupEditResult {
  bool bOk = false;
  std::string sName;    // the cleaned name
  std::string sReason;  // English, why not
};

// Cleans the name (cleanGroupName) and appends it. Refused when empty, already
// a group, or the list is full.
TGroupEditResult addGroup(std::string_view sName);
// Renames a group and moves every profile whose group is exactly the old name.
TGroupEditResult renameGroup(std::string_view sOldName, std::string_view sNewName);
// Drops the group; its profiles move to no group (they are never deleted).
bool deleteGroup(std::string_view sName);

}  // namespace vorsa
