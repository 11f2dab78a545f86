#include "run/uOwnChanges.h"

#include <cctype>

#include "common/_functions_string_utils.h"
#include "platform/_functions_files.h"
#include "run/_functions_paths.h"

namespace vorsa {

namespace {

// The watch reads its events on its own thread and hands them over through
// the event loop: the last ones of a run may arrive just after its end.
constexpr auto kAfterRunGrace = std::chrono::seconds(3);

bool endsWithRandomSuffix(const std::string& sName, const std::string& sMarker) {
  constexpr size_t kRandom = 6;
  if (sName.size() < sMarker.size() + kRandom) return false;
  const size_t at = sName.size() - kRandom - sMarker.size();
  if (sName.compare(at, sMarker.size(), sMarker) != 0) return false;
  for (size_t i = sName.size() - kRandom; i < sName.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(sName[i]))) return false;
  return true;
}

}  // namespace

bool isOwnTemporaryName(const std::string& sName) {
  if (sName.size() > 1 && sName[0] == '.' && endsWithRandomSuffix(sName, ".vorsa-")) return true;
  return startsWith(sName, "chk.tmp.") && sName.size() == 14 && endsWithRandomSuffix(sName, ".");
}

void TOwnChanges::beginRun(const std::string& sProfile, const std::string& sSourceDir,
                           const std::string& sDestinationDir, const std::string& sBackupDir) {
  std::lock_guard<std::mutex> g(FaLock);
  if (!FbRunning && active()) {
    FaPrevious = std::move(FaRun);
    FaPreviousEnded = FaEnded;
  } else {
    FaPrevious = {};
  }
  FaRun = {};
  FaRun.sProfile = sProfile;
  FaRun.sSourceDir = normalizePath(sSourceDir);
  FbRunning = true;
  if (!FaRun.sSourceDir.empty()) FaRun.aFolders.insert(FaRun.sSourceDir);
  // What the run writes into its destination and version folder is its own;
  // a folder that holds the whole source would hide every outside change.
  for (const std::string& s : {sDestinationDir, sBackupDir}) {
    const std::string folder = normalizePath(s);
    if (folder.empty() || isInsideFolder(FaRun.sSourceDir, folder)) continue;
    FaRun.aWritten.insert(folder);
    FaRun.aCoveredRoots.push_back(folder);
    addFoldersAbove(folder);
  }
}

void TOwnChanges::addFoldersAbove(const std::string& sPath) {
  // The folders above it inside the source get new times, or are created or
  // removed on the way.
  const std::string& source = FaRun.sSourceDir;
  if (source.empty() || !isInsideFolder(sPath, source)) return;
  for (std::string p = parentPath(sPath); !p.empty() && isInsideFolder(p, source); p = parentPath(p)) {
    if (!FaRun.aFolders.insert(p).second) break;  // the rest above is in already
    if (p == source) break;
  }
}

void TOwnChanges::addWritten(const std::string& sPath) {
  const std::string path = normalizePath(sPath);
  if (path.empty()) return;
  // Both normal already: a plan asks this for every item.
  for (const std::string& root : FaRun.aCoveredRoots)
    if (isInsideNormalFolder(path, root)) return;  // its folders above were added with the root
  FaRun.aWritten.insert(path);
  addFoldersAbove(path);
}

void TOwnChanges::addPlan(const TActionList& aActions, const std::vector<std::string>& slRemovableFolders) {
  std::lock_guard<std::mutex> g(FaLock);
  for (const TFileEntry_CopyProcess& a : aActions) {
    // A copy only reads its source: a change made to it by someone else counts.
    if (a.FaFileAction != paCopy) addWritten(a.FsSourceDirItem);
    if (a.FaFileAction != paDelete) addWritten(a.FsDestDirItem);
  }
  for (const std::string& f : slRemovableFolders) {
    const std::string folder = normalizePath(f);
    if (!folder.empty()) FaRun.aFolders.insert(folder);
  }
}

void TOwnChanges::endRun() {
  std::lock_guard<std::mutex> g(FaLock);
  if (!FbRunning) return;
  FbRunning = false;
  FaEnded = std::chrono::steady_clock::now();
}

bool TOwnChanges::active() const {
  return FbRunning || std::chrono::steady_clock::now() - FaEnded < kAfterRunGrace;
}

bool TOwnChanges::TRunChanges::holds(const std::string& sOfProfile, const std::string& sPath) const {
  if (sProfile.empty() || !sameTextNoCase(sProfile, sOfProfile)) return false;
  if (aFolders.count(sPath) > 0) return true;
  if (isOwnTemporaryName(lastPathComponent(sPath))) return true;
  for (std::string p = sPath; !p.empty(); p = parentPath(p)) {
    if (aWritten.count(p) > 0) return true;
    if (p == "/") break;
  }
  return false;
}

bool TOwnChanges::isOwnChange(const std::string& sProfile, const std::string& sPath) const {
  std::lock_guard<std::mutex> g(FaLock);
  const std::string path = normalizePath(sPath);
  if (path.empty()) return false;
  if (active() && FaRun.holds(sProfile, path)) return true;
  return std::chrono::steady_clock::now() - FaPreviousEnded < kAfterRunGrace && FaPrevious.holds(sProfile, path);
}

TOwnChanges& ownChanges() {
  static TOwnChanges changes;
  return changes;
}

}  // namespace vorsa
