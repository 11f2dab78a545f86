// Drive arrival and mount-point changes. A drive is a mounted file system and
// its mount point stands for the drive letter: a newly mounted block device
// runs the profiles bound to it (runprofilewithsource / runprofilewithdest),
// and a drive that now mounts elsewhere has the stored folders rewritten.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uMountMonitor.h"

namespace vorsa {

// True when sPath is sFolder or lies below it on a "/" boundary (both as
// stored, trailing "/" ignored). Only absolute paths can be below anything.
bool isPathAtOrBelow(const std::string& sPath, const std::string& sFolder);

// What an arrival led to.
struct TDriveArrivalResult {
  bool bIgnored = false;  // not started yet, closing, silent, ignorenewdevices or ignoredrives
  std::string sLabel;     // the volume name used for disknameobligation
  std::vector<std::string> slQueued;          // bound profiles asked for, in list order
  std::vector<std::string> slSkippedOptical;  // bound, but their mode would write to a disc
  bool bOfferNewDrive = false;  // no profile is bound: the new-drive window is to be shown
};

// Handles one arrival (on the main thread): reads "settings.dat" fresh for
// ignorenewdevices and ignoredrives, then the profiles in list order, and asks
// the run queue for every bound profile. A run going on or names already
// queued change nothing: every bound profile is queued. A non-empty sLabel is
// taken as the volume name; else the file system is asked.
TDriveArrivalResult handleDriveArrival(const TMountEntry& aMount, const std::string& sLabel = {});

// What the new-drive window needs; set by the window side. Without a handler
// the offer is dropped (headless).
struct TNewDriveInfo {
  std::string sMountPoint;  // with a trailing "/", the "drive root"
  std::string sLabel;
};
void setNewDriveHandler(std::function<void(const TNewDriveInfo&)> handler);

// Watches the mount table from its start on and hands every arrival to
// handleDriveArrival on the thread that owns this object.
class TDriveArrivalWatch : public QObject {
public:
  explicit TDriveArrivalWatch(std::string sMountInfoPath = "/proc/self/mountinfo", int iPollMs = 2000,
                              QObject* parent = nullptr);
  ~TDriveArrivalWatch() override;
  bool start();  // false (and a system-log line) when the table cannot be watched
  void stop();
  bool running() const { return FaMonitor.running(); }
  // Called after each handled arrival (tests, the main window's refresh).
  void setOnHandled(std::function<void(const TMountEntry&, const TDriveArrivalResult&)> handler) {
    FaOnHandled = std::move(handler);
  }

private:
  TMountMonitor FaMonitor;
  std::function<void(const TMountEntry&, const TDriveArrivalResult&)> FaOnHandled;
};

// The drive-letter change on Linux terms: every stored sourcedir,
// destinationdir and backupdir at or below sOldMount is moved below sNewMount,
// in one open-change-save cycle of the store under the store lock. The
// watchers are stopped before the store is written and started again once
// afterwards, through the hooks the scheduler sets (nothing when unset).
struct TMountRewriteResult {
  bool bOk = false;         // false: refused (see sError) or the store could not be saved
  int iProfilesChanged = 0;
  int iKeysChanged = 0;
  std::string sError;  // English
};
TMountRewriteResult rewriteMountPoint(const std::string& sOldMount, const std::string& sNewMount);

// The drive-letter dialog on Linux terms: for each chosen profile folder, the
// drive it lies on (sOldRoot, a mount point) is replaced by sNewRoot. Only that
// leading part changes, at a "/" boundary, and only when the stored folder
// still lies on sOldRoot. Watchers are stopped and started as above.
struct TFolderRewrite {
  std::string sProfile;
  std::string sKey;  // "sourcedir", "destinationdir" or "backupdir"
  std::string sOldRoot;
  std::string sNewRoot;
};
TMountRewriteResult rewriteProfileFolders(const std::vector<TFolderRewrite>& aRewrites);

struct TWatcherRestartHooks {
  std::function<void()> stopAllWatchers;
  std::function<void()> startWatchers;
};
void setWatcherRestartHooks(TWatcherRestartHooks hooks);

}  // namespace vorsa
