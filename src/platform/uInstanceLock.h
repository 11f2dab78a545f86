// One instance per user: a private runtime folder, an flock on
// "instance.lock" inside it, and the path of the hand-over socket beside it.
#pragma once

#include <string>

#include "platform/uFd.h"

namespace vorsa {

// $XDG_RUNTIME_DIR/vorsa, or /tmp/vorsa-<uid> without XDG_RUNTIME_DIR.
std::string instanceFolderPath();
std::string instanceLockPath();
std::string handOverSocketPath();

// Creates the folder with mode 0700 when missing. An existing one must be a
// real directory (not a link) owned by us; group or other bits are removed.
// The error text otherwise: another user's folder in /tmp is never used.
std::string ensurePrivateFolder(const std::string& sPath);

class TInstanceLock {
public:
  TInstanceLock() = default;
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // One attempt; false when another process holds the lock or the folder is
  // unusable (sError tells which).
  bool tryAcquire();
  // Tries every 50 ms until iTimeoutMs has passed (a restarted instance
  // waits so for the old one to finish closing).
  bool acquireWithin(int iTimeoutMs);
  bool isHeld() const { return static_cast<bool>(FaFd); }
  // Lets go of the lock (a restart hands it to the new instance).
  void release() { FaFd.reset(); }
  const std::string& error() const { return FsError; }
  // True when the folder could not be used at all (not merely held by another).
  bool folderFailed() const { return FbFolderFailed; }

private:
  TFd FaFd;
  std::string FsError;
  bool FbFolderFailed = false;
};

}  // namespace vorsa
