// The changes a run makes itself in the folders it works on, so that the
// change watch of the same profile can tell them from changes made by others:
// a run must never trigger itself. Main thread.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "run/uRunTypes.h"

namespace vorsa {

class TOwnChanges {
public:
  // A run of the profile begins: its own source and destination folders (the
  // write test and the folder times touch them) and the version folder.
  void beginRun(const std::string& sProfile, const std::string& sSourceDir, const std::string& sDestinationDir,
                const std::string& sBackupDir);
  // The planned actions: what they write, move away or delete, and the folders
  // above them inside the source. slRemovableFolders: source folders the run
  // may remove as empty.
  void addPlan(const TActionList& aActions, const std::vector<std::string>& slRemovableFolders);
  // The run has ended; its changes may still arrive for a moment.
  void endRun();
  // True when a change of sPath (absolute) seen by sProfile's watch is the
  // run's own: during the profile's run or within a short time after it.
  bool isOwnChange(const std::string& sProfile, const std::string& sPath) const;

private:
  // What one run registered.
  struct TRunChanges {
    std::string sProfile;
    std::string sSourceDir;
    std::unordered_set<std::string> aWritten;  // these and everything below them
    // The folders of aWritten the run began with: what lies below them needs no
    // entry of its own (a run of a million files keeps no million names here).
    std::vector<std::string> aCoveredRoots;
    std::unordered_set<std::string> aFolders;  // these folders themselves (times, creation, removal)
    bool holds(const std::string& sProfile, const std::string& sPath) const;
  };
  bool active() const;
  void addWritten(const std::string& sPath);
  void addFoldersAbove(const std::string& sPath);

  mutable std::mutex FaLock;
  TRunChanges FaRun;
  bool FbRunning = false;
  std::chrono::steady_clock::time_point FaEnded{};
  // The run before this one, when this one began within a moment of its end:
  // its last changes may still be on their way, and stay its own until then.
  TRunChanges FaPrevious;
  std::chrono::steady_clock::time_point FaPreviousEnded{};
};

TOwnChanges& ownChanges();

// The names the run's own temporary files carry while they are written
// (".<name>.vorsa-XXXXXX", and the write test's "chk.tmp.XXXXXX").
bool isOwnTemporaryName(const std::string& sName);

}  // namespace vorsa
