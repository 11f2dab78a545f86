/*
 * Reports newly mounted drives by comparing successive readings of a mount table. start stores the
 * first reading and launches the thread; the loop then waits, reads again, and passes the
 * difference to the handler before the next round. Table, text and handler have no lock because
 * they are set before the thread exists and belong to it afterwards. Only the error text, which
 * other threads may read, is guarded by the mutex.
 */
#include "platform/uMountMonitor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>

#include <cstring>
#include <set>
#include <sstream>

#include "common/_functions_string_utils.h"
#include "platform/_functions_files.h"

namespace vorsa {

namespace {

// mountinfo writes blanks, tabs, line breaks and backslashes as \ooo.
std::string unescapeOctal(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A first digit of at most 3 keeps the value within one byte. "\040" gives 0 * 64 + 4 * 8 + 0
    // = 32, a blank; anything else is copied as it stands.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      r += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      r += s[i];
    }
  }
  return r;
}

}  // namespace

std::vector<TMountEntry> parseMountInfo(std::string_view sText) {
  std::vector<TMountEntry> rows;
  std::istringstream in{std::string(sText)};
  std::string line;
  while (std::getline(in, line)) {
    // The number of optional fields before this separator varies, so the type and source are found
    // from it and not by counting. Blanks inside paths are escaped and cannot imitate it.
    const size_t sep = line.find(" - ");
    if (sep == std::string::npos) continue;
    std::istringstream head(line.substr(0, sep));
    std::istringstream tail(line.substr(sep + 3));
    std::string id, parent, dev, root, point, fsType, source;
    if (!(head >> id >> parent >> dev >> root >> point) || !(tail >> fsType >> source)) continue;
    auto iId = parseInt(id);
    if (!iId || dev.find(':') == std::string::npos) continue;
    TMountEntry e;
    e.iMountId = *iId;
    e.sDevice = dev;
    e.sRoot = unescapeOctal(root);
    e.sMountPoint = unescapeOctal(point);
    e.sFsType = fsType;
    e.sSource = unescapeOctal(source);
    rows.push_back(std::move(e));
  }
  return rows;
}

bool isBlockDeviceMount(const TMountEntry& aEntry) {
  if (!startsWith(aEntry.sSource, "/dev/")) return false;
  struct stat st;
  if (::stat(aEntry.sSource.c_str(), &st) != 0) return true;  // the node may be gone already; the name says enough
  return S_ISBLK(st.st_mode);
}

bool isOpticalMount(const TMountEntry& aEntry) {
  return aEntry.sFsType == "iso9660" || aEntry.sFsType == "udf" || startsWith(aEntry.sSource, "/dev/sr");
}

std::vector<TMountEntry> newDriveMounts(const std::vector<TMountEntry>& aOld, const std::vector<TMountEntry>& aNew) {
  std::set<std::string> known;
  // Every old row counts, whatever its root, so a device seen only through a bind is known as
  // well.
  for (const TMountEntry& e : aOld) known.insert(e.sDevice);
  std::vector<TMountEntry> arrived;
  std::set<std::string> taken;
  for (const TMountEntry& e : aNew) {
    if (known.count(e.sDevice) || taken.count(e.sDevice)) continue;
    // A skipped row does not mark its device as taken: if 8:17 first shows "/sub" and later "/",
    // the second row is reported.
    if (e.sRoot != "/" || !isBlockDeviceMount(e)) continue;
    taken.insert(e.sDevice);
    arrived.push_back(e);
  }
  return arrived;
}

// Zero would make poll spin and a negative value would make it wait without limit, so both become
// 2000.
TMountMonitor::TMountMonitor(std::string sMountInfoPath, int iPollMs)
    : FsPath(std::move(sMountInfoPath)), FiPollMs(iPollMs > 0 ? iPollMs : 2000) {}

TMountMonitor::~TMountMonitor() { stop(); }

std::string TMountMonitor::lastError() const {
  std::lock_guard<std::mutex> g(FaErrorLock);
  return FsLastError;
}

// On failure sText keeps its value and the error text is stored.
bool TMountMonitor::readTable(std::string& sText) {
  int iErr = 0;
  auto text = readWholeFile(FsPath, &iErr);
  if (!text) {
    std::lock_guard<std::mutex> g(FaErrorLock);
    FsLastError = FsPath + ": " + std::strerror(iErr);
    return false;
  }
  sText = std::move(*text);
  return true;
}

bool TMountMonitor::start(TArrivalHandler onArrival) {
  if (FbRunning) return true;
  std::string text;
  if (!readTable(text)) return false;
  FsLastText = text;
  FaLastTable = parseMountInfo(text);
  FaStopFd = TFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!FaStopFd) {
    std::lock_guard<std::mutex> g(FaErrorLock);
    FsLastError = std::string("eventfd: ") + std::strerror(errno);
    return false;
  }
  FaOnArrival = std::move(onArrival);
  // Set before the thread starts, so it cannot overwrite the false that the loop stores when it
  // ends.
  FbRunning = true;
  FaThread = std::thread([this] { threadLoop(); });
  return true;
}

// Asks joinable and not FbRunning, because a thread that ended after a poll error must still be
// joined. Must not be called from the handler: a thread cannot join itself.
void TMountMonitor::stop() {
  if (!FaThread.joinable()) return;
  const uint64_t one = 1;
  // Nothing reads the eventfd, so it stays readable and the loop sees it even if a handler is
  // running now.
  [[maybe_unused]] ssize_t n = ::write(FaStopFd.get(), &one, sizeof one);
  FaThread.join();
  // Closed only after the join, since the loop polls this descriptor.
  FaStopFd.reset();
  FbRunning = false;
}

void TMountMonitor::threadLoop() {
  // The kernel marks /proc/*/mountinfo with POLLPRI when the table changes; a
  // plain file never does, so every tick re-reads and compares as well.
  TFd table(::open(FsPath.c_str(), O_RDONLY | O_CLOEXEC));
  for (;;) {
    pollfd fds[2] = {{FaStopFd.get(), POLLIN, 0}, {table.get(), POLLPRI, 0}};
    // If the table could not be opened, only the stop descriptor is polled and the timeout drives
    // the readings.
    const int rc = ::poll(fds, table ? 2 : 1, FiPollMs);
    if (rc < 0 && errno != EINTR) {
      std::lock_guard<std::mutex> g(FaErrorLock);
      FsLastError = std::string("poll: ") + std::strerror(errno);
      break;
    }
    if (fds[0].revents) break;
    std::string text;
    if (!readTable(text) || text == FsLastText) continue;
    std::vector<TMountEntry> now = parseMountInfo(text);
    std::vector<TMountEntry> arrived = newDriveMounts(FaLastTable, now);
    // Stored before the handler is called, so arrivals are not reported again if it throws.
    FaLastTable = std::move(now);
    FsLastText = std::move(text);
    if (arrived.empty() || !FaOnArrival) continue;
    // An exception leaving the thread function would end the whole program.
    try {
      FaOnArrival(arrived);
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> g(FaErrorLock);
      FsLastError = std::string("arrival handler: ") + e.what();
    } catch (...) {
      std::lock_guard<std::mutex> g(FaErrorLock);
      FsLastError = "arrival handler: unknown exception";
    }
  }
  FbRunning = false;
}

}  // namespace vorsa
