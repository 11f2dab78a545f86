// Listing a folder tree into an inventory, with the profile's include and
// exclude lists, and the per-entry attribute and age filter the comparison
// applies afterwards. Links are listed as links and never entered; FIFOs,
// sockets and devices are not listed, and neither are the program's own
// temporary items (uTemporaryNames.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "run/uRunTypes.h"

namespace vorsa {

enum TListNoticeKind {
  lnSkippedSpecial,   // FIFO, socket or device: not listed
  lnUnreadableFolder, // a subfolder that could not be opened or read to the end
  lnUnreadableEntry,  // an entry whose metadata could not be read
  lnStaleTemporaryRemoved,     // information: a temporary item of an interrupted run was removed
  lnStaleTemporaryNotRemoved,  // error: such an item could not be removed
};

struct TListNotice {
  TListNoticeKind aKind = lnSkippedSpecial;
  std::string sPath;  // absolute, bytes as found
  int iErrno = 0;
  std::string sText;  // one line in the chosen language, the path escaped for display
  // An error line of the run (counted); the others are information lines.
  bool isError() const { return aKind != lnSkippedSpecial && aKind != lnStaleTemporaryRemoved; }
};

struct TListOptions {
  std::string sRoot;  // with or without a trailing "/"; links in the root itself are followed
  bool bIncludeSubfolders = true;
  bool bDetails = false;                 // fill iCreationTime, iLastAccessTime and bHasDetails
  std::vector<std::string> slInclude;    // filtered listing only; empty: everything
  std::vector<std::string> slExclude;    // filtered listing only; empty: nothing
  int iLanguage = 0;                     // 0 German, 1 English, 2 French (notice texts)
  std::function<void(const TListNotice&)> aOnNotice;  // information and error lines
  std::function<void()> aPumpEvents;     // called at most every 50 ms, and while paused
  // Remove the temporary items an interrupted run left in this tree: copy
  // files and links, and archive build folders with the plain files in them.
  // Only names of the exact patterns, through the walk's own folder handles,
  // never through a link.
  bool bRemoveStaleTemporaries = false;
  // The caller sorts the inventory: a second thread may list part of the
  // tree, entries then come in no set order and the notices come after the
  // walk, in path order.
  bool bAnyOrder = false;
  // With bAnyOrder: the second thread joins in only once this is true (set
  // by another listing running at the same time when it is done).
  const std::atomic<bool>* pSecondThreadMayStart = nullptr;
};

struct TListResult {
  bool bOk = false;         // the root could be read to the end
  int iErrno = 0;           // why not (EINVAL for an empty root or "/")
  bool bCancelled = false;  // the cancel flag stopped the walk; the inventory is cleared
  int64_t iErrors = 0;      // unreadable subfolders and entries, each also given as a notice
  // Relative names of listed folders whose content is not (fully) known and
  // of entries that could not be read. A comparison must not treat what it
  // cannot see there (the entry itself and everything below it) as deleted.
  std::vector<std::string> slUnreadable;
};

// Unfiltered listing. The inventory is cleared first and left unsorted.
// Honours the pause and cancel flags of appState().
TListResult listFolder(const TListOptions& options, TInventory& inventory);
// Filtered listing: include and exclude lists of the options.
TListResult listFolderFiltered(const TListOptions& options, TInventory& inventory);

// Byte order, so that names differing only in letter case are two entries.
// Room for a million entries ahead (common/uReserve.h).
void reserveForListing(TInventory& inventory);
void sortInventory(TInventory& inventory);
// Binary search, byte-exact; -1 when absent. The inventory must be sorted.
int64_t findInInventory(const TInventory& inventory, std::string_view sFileName);

// A filter list compiled once per listing. Entries: "./rel/path" relative to
// the root, "/abs/path" absolute, anything else a name pattern matched
// anywhere in the path below the root (wrapped as "*pattern*"). "*" and "?"
// are the wildcards; letter case is ignored. A trailing "/" restricts an entry
// to folders. "*", "*.*" and "./" stand for everything.
class TFilterList {
public:
  TFilterList() = default;
  TFilterList(const std::vector<std::string>& slEntries, std::string_view sRoot);

  bool empty() const { return FaRules.empty() && !FbMatchesAll; }
  bool matchesAll() const { return FbMatchesAll; }
  // sRelPath: relative to the root, no leading "/"; folders without trailing "/".
  bool matches(std::string_view sRelPath, bool bIsFolder) const;

private:
  enum TRuleKind { rkRelative, rkAbsolute, rkPattern };
  struct TRule {
    TRuleKind aKind;
    std::string sPattern;  // case-folded
  };
  std::vector<TRule> FaRules;
  std::string FsRoot;  // normalised, no trailing "/" (except "/")
  bool FbMatchesAll = false;
  bool FbHasAbsolute = false;
};

// sCandidate is an absolute path; a folder is recognised on disk (links not
// followed). True when at least one entry matches.
bool matchesFilterList(const std::vector<std::string>& slList, const std::string& sCandidate, const std::string& sRoot);

// Whole-text wildcard match: "*" any run of characters ("/" included), "?" one
// character; letter case ignored. Iterative: linear backtracking, no recursion.
bool matchesPathSpec(std::string_view sPath, std::string_view sSpec);

// True when the attribute and age switches leave the entry out: folders
// exactly when empty folders are not copied; files by hidden, read-only and
// system bits and by the two day bounds.
bool isExcludedByAttributes(const TFileListEntry_Compare& entry, const TPrepareProfileData& data);

// A UTC time in nanoseconds as local wall-clock milliseconds ("local time
// taken as UTC"), the form the stored day bounds have.
int64_t toLocalWallClockMs(int64_t iUtcNs);

}  // namespace vorsa
