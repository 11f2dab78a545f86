// Watching the mount table for drives that arrive: a thread polls the
// mountinfo file (POLLPRI tells of a change in /proc; a plain file given by a
// test is re-read on every tick) and hands each newly mounted block device to
// a callback, once per device.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/uFd.h"

namespace vorsa {

// One line of a mountinfo table.
struct TMountEntry {
  int iMountId = 0;
  std::string sDevice;      // "major:minor"
  std::string sRoot;        // folder of the file system shown here: "/" unless a bind of a subfolder
  std::string sMountPoint;  // unescaped
  std::string sFsType;
  std::string sSource;  // "/dev/sdb1", "tmpfs", ...
};

// Lines that cannot be read are skipped.
std::vector<TMountEntry> parseMountInfo(std::string_view sText);

// A file system on a block device: the source is a device node ("/dev/..."),
// and when that node exists it is a block device.
bool isBlockDeviceMount(const TMountEntry& aEntry);
// iso9660, udf or a /dev/sr* device.
bool isOpticalMount(const TMountEntry& aEntry);

// The drives that arrived between two tables: block-device mounts of the new
// table whose device was not mounted in the old one, one per device (its first
// line that shows the whole file system). Bind mounts never count: a bind of a
// subfolder shows another root, and a bind of a device already mounted brings
// no new device.
std::vector<TMountEntry> newDriveMounts(const std::vector<TMountEntry>& aOld, const std::vector<TMountEntry>& aNew);

class TMountMonitor {
public:
  // Called on the monitor's thread, with the arrivals of one change in table order.
  using TArrivalHandler = std::function<void(const std::vector<TMountEntry>&)>;

  explicit TMountMonitor(std::string sMountInfoPath = "/proc/self/mountinfo", int iPollMs = 2000);
  ~TMountMonitor();
  TMountMonitor(const TMountMonitor&) = delete;
  TMountMonitor& operator=(const TMountMonitor&) = delete;

  // Takes the current table as the start (its mounts are no arrivals) and
  // starts the thread. False, with errno's text in lastError(), when the
  // table cannot be read or the thread cannot be set up.
  bool start(TArrivalHandler onArrival);
  void stop();  // returns after the thread has ended; the handler is not called afterwards
  bool running() const { return FbRunning.load(); }
  std::string lastError() const;

private:
  void threadLoop();
  bool readTable(std::string& sText);

  std::string FsPath;
  int FiPollMs;
  TArrivalHandler FaOnArrival;
  std::vector<TMountEntry> FaLastTable;
  std::string FsLastText;
  TFd FaStopFd;  // eventfd: wakes the thread to end
  std::thread FaThread;
  std::atomic<bool> FbRunning{false};
  mutable std::mutex FaErrorLock;
  std::string FsLastError;
};

}  // namespace vorsa
