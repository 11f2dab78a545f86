/*
 * Turns a newly mounted drive into requests to the run queue, and moves stored profile folders
 * when a drive changes its mount point. An arrival comes from the mount monitor, is posted to the
 * owner's thread, passes the ignore checks and is then matched against each profile's folders.
 * Rewriting plans its changes first, stops the watchers through the hooks, plans again on a
 * freshly opened store, saves and starts the watchers. Both paths compare folders with
 * isPathAtOrBelow, and both copy the shared handler or hooks out under one lock before calling
 * them.
 */
#include "schedule/uDriveArrival.h"

#include <algorithm>
#include <mutex>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "logging/_functions_log.h"
#include "platform/uMounts.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profiles.h"
#include "profiles/uGlobalSettings.h"
#include "schedule/uRunQueue.h"

namespace vorsa {

namespace {

// Guards both the new-drive handler and the watcher hooks. It is held just to swap or copy them,
// not during a call, so a handler may itself set a new one without deadlock.
std::mutex gHookLock;
std::function<void(const TNewDriveInfo&)> gNewDriveHandler;
TWatcherRestartHooks gWatcherHooks;

// Strips all trailing slashes but keeps a lone "/": "/mnt/usb//" becomes "/mnt/usb", while "/" and
// "" come back unchanged.
std::string withoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The copy modes that change the source: a disc cannot take that.
bool writesToSource(TCopyModes aMode) { return aMode == _Move || aMode == _ExactMove || aMode == _Synchronise; }

}  // namespace

bool isPathAtOrBelow(const std::string& sPath, const std::string& sFolder) {
  const std::string path = withoutTrailingSlash(normalizeFolderPath(sPath));
  const std::string folder = withoutTrailingSlash(normalizeFolderPath(sFolder));
  if (path.empty() || folder.empty() || path[0] != '/' || folder[0] != '/') return false;
  // The root needs its own case: for "/mnt" the check below would look for a slash at index 1 and
  // find "m".
  if (folder == "/") return true;
  // The character after the prefix decides: "/mnt/usb2" starts with "/mnt/usb", but index 8 holds
  // "2", so it is not below it.
  return path == folder || (path.size() > folder.size() && startsWith(path, folder) && path[folder.size()] == '/');
}

void setNewDriveHandler(std::function<void(const TNewDriveInfo&)> handler) {
  std::lock_guard<std::mutex> g(gHookLock);
  gNewDriveHandler = std::move(handler);
}

void setWatcherRestartHooks(TWatcherRestartHooks hooks) {
  std::lock_guard<std::mutex> g(gHookLock);
  gWatcherHooks = std::move(hooks);
}

TDriveArrivalResult handleDriveArrival(const TMountEntry& aMount, const std::string& sLabel) {
  TDriveArrivalResult result;
  const TAppState& app = appState();
  // Without windows the program is silent by nature and drives must still run their profiles.
  if (!app.bStartupFinished || app.bClosing || app.bTerminating || (app.bSilentMode && !app.bHeadless)) {
    result.bIgnored = true;
    return result;
  }
  const TGlobalSettings settings = readSettings(TIniFile(dataFilePath("settings.dat")));
  if (settings.bIgnoreNewDevices) {
    result.bIgnored = true;
    return result;
  }
  const std::string mount = withoutTrailingSlash(normalizeFolderPath(aMount.sMountPoint));
  // Set before the ignore list is checked, so a result ignored through that list still carries the
  // label.
  result.sLabel = trim(sLabel).empty() ? volumeLabelOfMount(mount, aMount.sSource) : trim(sLabel);
  for (const std::string& entry : settings.slIgnoreDrives) {
    if (withoutTrailingSlash(normalizeFolderPath(entry)) == mount) {
      result.bIgnored = true;
      return result;
    }
  }

  const bool optical = isOpticalMount(aMount);
  bool anyBound = false;
  {
    TProfileStore store = openStore();
    for (const std::string& name : listProfiles(store)) {
      const TProfileSettings p = readProfileSettings(store, name);
      const bool bySource = p.bRunProfileWithSource && isPathAtOrBelow(p.sSourceDir, mount);
      const bool byDest = p.bRunProfileWithDest && isPathAtOrBelow(p.sDestinationDir, mount);
      if (!bySource && !byDest) continue;
      // A profile that insists on a disk name does not count as bound when the label differs or
      // its own name is empty; if no other profile is bound, the new drive is still offered.
      if (p.bDiskNameObligation && (trim(p.sDestDiskName).empty() || trim(p.sDestDiskName) != result.sLabel)) continue;
      // Set before the optical check: a profile skipped because of a disc is still bound and
      // suppresses the offer.
      anyBound = true;
      if (optical && (byDest || writesToSource(p.aCopyMode))) {
        result.slSkippedOptical.push_back(name);
        continue;
      }
      result.slQueued.push_back(name);
    }
  }  // the store is closed before the queue is asked

  for (const std::string& name : result.slQueued) requestProfileRun(name, rtDrive);

  if (!anyBound) {
    result.bOfferNewDrive = true;
    std::function<void(const TNewDriveInfo&)> handler;
    {
      std::lock_guard<std::mutex> g(gHookLock);
      handler = gNewDriveHandler;
    }
    // The root is passed as it is, since adding a slash would give "//".
    if (handler) handler({mount == "/" ? mount : mount + "/", result.sLabel});
  }
  return result;
}

TDriveArrivalWatch::TDriveArrivalWatch(std::string sMountInfoPath, int iPollMs, QObject* parent)
    : QObject(parent), FaMonitor(std::move(sMountInfoPath), iPollMs) {}

// Stops the monitor while the members are still alive, because its callback captures this object.
TDriveArrivalWatch::~TDriveArrivalWatch() { stop(); }

bool TDriveArrivalWatch::start() {
  const bool ok = FaMonitor.start([this](const std::vector<TMountEntry>& arrived) {
    for (const TMountEntry& e : arrived) {
      // The entry is captured by value because the list belongs to the monitor's call and the
      // lambda runs later from the event loop. With this object as context, Qt drops calls still
      // pending when it is destroyed.
      QMetaObject::invokeMethod(
          this,
          [this, e] {
            const TDriveArrivalResult r = handleDriveArrival(e);
            if (FaOnHandled) FaOnHandled(e, r);
          },
          Qt::QueuedConnection);
    }
  });
  if (!ok) writeSystemLog("Drive arrival is not watched: " + FaMonitor.lastError());
  return ok;
}

void TDriveArrivalWatch::stop() { FaMonitor.stop(); }

TMountRewriteResult rewriteMountPoint(const std::string& sOldMount, const std::string& sNewMount) {
  TMountRewriteResult result;
  const std::string from = withoutTrailingSlash(normalizeFolderPath(sOldMount));
  const std::string to = withoutTrailingSlash(normalizeFolderPath(sNewMount));
  if (from.empty() || to.empty() || from[0] != '/' || to[0] != '/') {
    result.sError = "mount points must be absolute paths";
    return result;
  }
  // Every absolute path lies below "/", so accepting it would move all absolute profile folders.
  if (from == "/") {
    result.sError = "the root folder is no drive to move";
    return result;
  }
  // Every folder of every profile; those not on the old mount stay as they are.
  std::vector<TFolderRewrite> rewrites;
  for (const std::string& name : listProfiles())
    for (const char* key : {"sourcedir", "destinationdir", "backupdir"}) rewrites.push_back({name, key, from, to});
  return rewriteProfileFolders(rewrites);
}

TMountRewriteResult rewriteProfileFolders(const std::vector<TFolderRewrite>& aRewrites) {
  TMountRewriteResult result;
  struct TChange {
    std::string sSection, sKey, sValue;
  };
  std::vector<TChange> changes;
  // All entries are checked before anything is touched, so one bad entry refuses the whole batch
  // with the watchers still running and the store unwritten.
  for (const TFolderRewrite& w : aRewrites) {
    if (w.sKey != "sourcedir" && w.sKey != "destinationdir" && w.sKey != "backupdir") {
      result.sError = "only the three folders of a profile can be moved";
      return result;
    }
    const std::string from = withoutTrailingSlash(normalizeFolderPath(w.sOldRoot));
    const std::string to = withoutTrailingSlash(normalizeFolderPath(w.sNewRoot));
    if (from.empty() || to.empty() || from[0] != '/' || to[0] != '/' || from == "/") {
      result.sError = "mount points must be absolute paths, the old one below the root folder";
      return result;
    }
  }
  // Planned in one look at the store; a folder that no longer lies on its old drive stays.
  auto plan = [&](TProfileStore& store) {
    // The plan runs twice, so the list from the first look must go.
    changes.clear();
    for (const TFolderRewrite& w : aRewrites) {
      const std::string section = storedProfileName(store, w.sProfile);
      if (section.empty()) continue;
      const std::string from = withoutTrailingSlash(normalizeFolderPath(w.sOldRoot));
      const std::string to = withoutTrailingSlash(normalizeFolderPath(w.sNewRoot));
      if (from == to) continue;
      const std::string stored = withoutTrailingSlash(normalizeFolderPath(store.ini().readString(section, w.sKey)));
      if (!isPathAtOrBelow(stored, from)) continue;
      // With from "/mnt/a" and to "/mnt/b", a stored "/mnt/a/docs" leaves "/docs", and the joined
      // "/mnt/b//docs" goes through normalizeFolderPath. Each entry starts from the stored value,
      // so entries do not chain; of two for the same key, the later one is written last.
      changes.push_back({section, w.sKey, normalizeFolderPath(to + "/" + stored.substr(from.size()))});
    }
  };
  {
    TProfileStore store = openStore();
    plan(store);
  }
  // With nothing to move, the call succeeds without interrupting the watchers.
  if (changes.empty()) {
    result.bOk = true;
    return result;
  }
  TWatcherRestartHooks hooks;
  {
    std::lock_guard<std::mutex> g(gHookLock);
    hooks = gWatcherHooks;
  }
  if (hooks.stopAllWatchers) hooks.stopAllWatchers();
  {
    TProfileStore store = openStore();
    plan(store);  // again under this cycle's lock: the store may have changed meanwhile
    std::vector<std::string> profiles;
    for (const TChange& c : changes) {
      store.ini().writeString(c.sSection, c.sKey, c.sValue);
      // Counts a profile once however many of its folders move: a changed source and backup folder
      // give two keys but one profile.
      if (std::find(profiles.begin(), profiles.end(), c.sSection) == profiles.end()) profiles.push_back(c.sSection);
    }
    result.iKeysChanged = int(changes.size());
    result.iProfilesChanged = int(profiles.size());
    const TFileResult saved = changes.empty() ? TFileResult{} : store.save();
    result.bOk = saved.bOk;
    if (!saved.bOk) result.sError = saved.sError;
  }
  // Reached after a failed save too, so the watchers do not stay stopped.
  if (hooks.startWatchers) hooks.startWatchers();
  return result;
}

}  // namespace vorsa
