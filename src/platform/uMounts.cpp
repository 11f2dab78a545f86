/*
 * Tells what kind of storage a path lies on, which mount holds it, and whether its drive is
 * present. The mount table gives what is mounted now, while /etc/fstab and the usual automount
 * folders give where a drive should be; comparing the two tells an absent drive from an ordinary
 * folder. driveRootOf and isDriveReady build on that comparison. Labels are looked up in several
 * sources in turn. No results are kept here between calls, so a changed mount table shows at the
 * next call.
 */
#include "platform/uMounts.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/_functions_string_utils.h"
#include "platform/_functions_files.h"

namespace vorsa {

namespace {
// Compared with f_type from statfs. The first four settle the answer; the last needs a look at the
// sub-type.
constexpr unsigned long kNfsMagic = 0x6969;
constexpr unsigned long kSmbMagic = 0x517B;
constexpr unsigned long kCifsMagic = 0xFF534D42;
constexpr unsigned long kSmb2Magic = 0xFE534D42;
constexpr unsigned long kFuseMagic = 0x65735546;

// The fuse sub-type ("fuse.sshfs") of the mount holding the device, from mountinfo.
std::string fuseTypeOf(dev_t dev) {
  // Matches the device number in the third field, such as "0:52". The result is empty when no row
  // matches, and the caller then reports no network.
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  const std::string id = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string mountId, parentId, devId;
    ls >> mountId >> parentId >> devId;
    if (devId != id) continue;
    size_t sep = line.find(" - ");
    if (sep == std::string::npos) continue;
    std::istringstream rest(line.substr(sep + 3));
    std::string fsType;
    rest >> fsType;
    return fsType;
  }
  return {};
}
}  // namespace

bool isNetworkFileSystem(const std::string& sPath) {
  struct statfs sf;
  if (::statfs(sPath.c_str(), &sf) != 0) return false;
  // f_type is signed on common platforms; the cast lets constants with the top bit set match even
  // where it has 32 bits.
  const auto magic = static_cast<unsigned long>(sf.f_type);
  if (magic == kNfsMagic || magic == kSmbMagic || magic == kCifsMagic || magic == kSmb2Magic) return true;
  if (magic != kFuseMagic) return false;
  struct stat st;
  if (::stat(sPath.c_str(), &st) != 0) return false;
  const std::string type = fuseTypeOf(st.st_dev);
  // Found anywhere in the type, so "s3" also matches "fuse.s3fs".
  for (const char* net : {"sshfs", "davfs", "smb", "cifs", "nfs", "ftp", "s3", "rclone", "gvfsd-fuse"})
    if (type.find(net) != std::string::npos) return true;
  return false;
}

bool isRemovableFileSystem(const std::string& sPath) {
  struct stat st;
  if (::stat(sPath.c_str(), &st) != 0) return false;
  const std::string sysDev =
      "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  char resolved[4096];
  // Resolves the link to the device's full path in sysfs. File systems without a block device have
  // no entry there and end here as not removable.
  if (!::realpath(sysDev.c_str(), resolved)) return false;
  std::string dev = resolved;
  // The bus decides first, because USB hard disks commonly report 0 in their removable flag.
  if (dev.find("/usb") != std::string::npos) return true;
  // A partition carries no removable flag of its own: ask the whole disk.
  if (fileExists(dev + "/partition")) dev = parentPath(dev);
  auto flag = readWholeFile(dev + "/removable");
  // The flag's text ends in a line break, hence the trim.
  return flag && trim(*flag) == "1";
}

}  // namespace vorsa

#include <QStorageInfo>
#include <blkid/blkid.h>
#include <sys/statvfs.h>

namespace vorsa {

namespace {
struct TMountRow {
  std::string sMountPoint, sSource, sFsType;
};

// mountinfo escapes blanks and other bytes as \ooo.
std::string unescapeMountField(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit((unsigned char)s[i + 1])) {
      // Three octal digits make one byte: "\011" gives 0 * 64 + 1 * 8 + 1 = 9, a tab.
      r += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      r += s[i];
    }
  }
  return r;
}

// Keeps the table's order. Lines without the separator are left out.
std::vector<TMountRow> readMountInfo() {
  std::vector<TMountRow> rows;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string id, parent, dev, root, mountPoint;
    ls >> id >> parent >> dev >> root >> mountPoint;
    size_t sep = line.find(" - ");
    if (sep == std::string::npos) continue;
    std::istringstream rest(line.substr(sep + 3));
    TMountRow row;
    rest >> row.sFsType >> row.sSource;
    row.sMountPoint = unescapeMountField(mountPoint);
    row.sSource = unescapeMountField(row.sSource);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::string> fstabMountPoints() {
  std::vector<std::string> points;
  std::ifstream in("/etc/fstab");
  std::string line;
  while (std::getline(in, line)) {
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    std::istringstream ls(t);
    std::string source, point;
    ls >> source >> point;
    // Swap entries have no path here and drop out. "/" is left out because it lies above every
    // path and would say nothing about a drive.
    if (!point.empty() && point[0] == '/' && point != "/") points.push_back(unescapeMountField(point));
  }
  return points;
}

bool isPrefixFolder(const std::string& folder, const std::string& path) {
  if (folder == "/") return true;
  // The character after the prefix must be a slash, so "/mnt/a" holds "/mnt/a/x" but not
  // "/mnt/ab".
  return path == folder || (path.size() > folder.size() && startsWith(path, folder) && path[folder.size()] == '/');
}

// "/mnt/a//" becomes "/mnt/a"; "/" stays as it is.
std::string stripTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}
}  // namespace

// The longest mount point above the path wins. Only the text is compared: the path need not exist,
// and links are not resolved.
std::string mountPointOf(const std::string& sPath) {
  const std::string path = stripTrailingSlash(sPath);
  std::string best;
  for (const TMountRow& row : readMountInfo())
    if (isPrefixFolder(row.sMountPoint, path) && row.sMountPoint.size() >= best.size()) best = row.sMountPoint;
  return best;
}

bool isMountPoint(const std::string& sPath) {
  const std::string path = stripTrailingSlash(sPath);
  for (const TMountRow& row : readMountInfo())
    if (row.sMountPoint == path) return true;
  return false;
}

// Where a drive holding the path is expected: /etc/fstab mount points above it
// and the desktop automount places /media/<user>/<name>,
// /run/media/<user>/<name> and /mnt/<name> (the path itself may be one).
std::vector<std::string> expectedMountPoints(const std::string& path) {
  std::vector<std::string> expected;
  for (const std::string& p : fstabMountPoints())
    if (isPrefixFolder(p, path)) expected.push_back(p);
  const std::vector<std::string> parts = splitString(path, '/');  // parts[0] is ""
  // Joins the first n parts: for "/media/u/disk/x", take(3) gives "/media/u/disk".
  auto take = [&](size_t n) {
    std::string r;
    for (size_t i = 1; i <= n && i < parts.size(); ++i) r += "/" + parts[i];
    return r;
  };
  // parts[0] is empty, so more than 3 parts means that the volume's own folder is named.
  if (parts.size() > 3 && parts[1] == "media") expected.push_back(take(3));
  if (parts.size() > 4 && parts[1] == "run" && parts[2] == "media") expected.push_back(take(4));
  if (parts.size() > 2 && parts[1] == "mnt") expected.push_back(take(2));
  return expected;
}

// One expected place without a mount is enough. "/mnt/disk/a" counts as absent while nothing is
// mounted on /mnt/disk, even if that folder exists.
bool isBelowAbsentMount(const std::string& sPath) {
  const std::string path = stripTrailingSlash(sPath);
  for (const std::string& e : expectedMountPoints(path))
    if (!isMountPoint(e)) return true;
  return false;
}

std::string driveRootOf(const std::string& sPath) {
  const std::string path = stripTrailingSlash(sPath);
  if (path.empty() || path[0] != '/') return {};
  std::string best = mountPointOf(path);
  // The root mount is no drive of its own, so a path on it gives an empty result unless an
  // expected place lies above it.
  if (best == "/") best.clear();
  // Candidates all lie above the same path, so the longer one is the deeper one. This also names
  // the root of a drive that is not mounted now.
  for (const std::string& e : expectedMountPoints(path))
    if (e.size() > best.size()) best = e;
  return best;
}

bool isDriveReady(const std::string& sPath) {
  // Must come before the climb below, which would otherwise reach the folder left by an absent
  // drive and measure the disk under it.
  if (sPath.empty() || isBelowAbsentMount(sPath)) return false;
  std::string probe = stripTrailingSlash(sPath);
  while (!probe.empty() && !pathExists(probe)) probe = parentPath(probe);
  struct statvfs sv;
  return !probe.empty() && ::statvfs(probe.c_str(), &sv) == 0;
}

// Asks Qt first, then blkid for the device, then takes the folder name of an automount. A path
// that does not exist is replaced by its nearest existing parent.
std::string volumeLabelOf(const std::string& sPath) {
  std::string probe = stripTrailingSlash(sPath);
  while (!probe.empty() && probe != "/" && !pathExists(probe)) probe = parentPath(probe);
  QStorageInfo info(QString::fromStdString(probe));
  if (info.isValid() && !info.name().isEmpty()) return info.name().toStdString();
  const std::string mount = mountPointOf(probe);
  for (const TMountRow& row : readMountInfo()) {
    if (row.sMountPoint != mount || !startsWith(row.sSource, "/dev/")) continue;
    // The returned string belongs to the caller, so it is copied and then freed.
    if (char* label = blkid_get_tag_value(nullptr, "LABEL", row.sSource.c_str())) {
      std::string r = label;
      std::free(label);
      if (!r.empty()) return r;
    }
  }
  const std::vector<std::string> parts = splitString(mount, '/');
  // Exactly four parts means the mount is the volume's folder itself: "/media/u/DISK" gives
  // "DISK".
  if (parts.size() == 4 && parts[1] == "media") return parts[3];
  if (parts.size() == 5 && parts[1] == "run" && parts[2] == "media") return parts[4];
  return {};
}

std::string volumeLabelOfMount(const std::string& sMountPoint, const std::string& sDevice) {
  const std::string mount = stripTrailingSlash(sMountPoint);
  // Without a mount here, QStorageInfo would describe the file system around the folder and return
  // the wrong label.
  if (!mount.empty() && isMountPoint(mount)) {
    QStorageInfo info(QString::fromStdString(mount));
    if (info.isValid() && !info.name().isEmpty()) return info.name().toStdString();
  }
  // Asks the device itself, so a label can be found even when nothing is mounted at the given
  // place.
  if (startsWith(sDevice, "/dev/") && pathExists(sDevice)) {
    if (char* label = blkid_get_tag_value(nullptr, "LABEL", sDevice.c_str())) {
      std::string r = label;
      std::free(label);
      if (!r.empty()) return r;
    }
  }
  // Works on the text alone, so the name is still available after the drive has gone.
  const std::vector<std::string> parts = splitString(mount, '/');
  if (parts.size() == 4 && parts[1] == "media") return parts[3];
  if (parts.size() == 5 && parts[1] == "run" && parts[2] == "media") return parts[4];
  return {};
}

}  // namespace vorsa
