/*
 * Checks how a mount table is parsed, which of its rows count as newly arrived drives, which are
 * optical media, and how a monitor thread reports arrivals. The line constants are combined into
 * whole tables; parseMountInfo turns a table into rows, and newDriveMounts compares the rows of
 * two tables. The monitor is first fed from an ordinary file that the test rewrites, then from the
 * kernel's own table with a real loop mount. Its reports are gathered under the mutex of
 * TCollected, while the test thread polls with waitFor.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include <QProcess>
#include <QStandardPaths>

#include "platform/_functions_files.h"
#include "platform/uMounts.h"
#include "platform/uMountMonitor.h"
#include "support/uTestSupport.h"

namespace vorsa {
namespace {

// Lines in the kernel's format; the device nodes need not exist.
const std::string kRootLine = "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
const std::string kProcLine = "22 21 0:5 / /proc rw shared:2 - proc proc rw\n";
// The third field is the device number, the fourth the folder within that file system, the fifth
// the mount point. Here the root "/" of device 8:17 is mounted.
const std::string kStickLine = "40 21 8:17 / /media/tester/BACKUP rw,nosuid shared:9 - vfat /dev/sdb1 rw\n";
// The same device 8:17 as the stick, but showing only its folder /docs: a bind, not the drive
// itself.
const std::string kStickBindLine = "41 21 8:17 /docs /srv/docs rw shared:9 - vfat /dev/sdb1 rw\n";
// Differs from the root line only in mount id and mount point, so nothing but the known device
// number 8:1 shows that this is no new drive.
const std::string kRootBindLine = "42 21 8:1 / /mnt/again rw shared:1 - ext4 /dev/sda1 rw\n";
const std::string kSubBindLine = "43 21 8:1 /home /mnt/home rw shared:1 - ext4 /dev/sda1 rw\n";
// Major number 0 and a source that is no device path mark a file system without a block device.
// The row also has no optional field before the separator.
const std::string kTmpfsLine = "44 21 0:50 / /mnt/ram rw - tmpfs tmpfs rw\n";
const std::string kDiscLine = "45 21 11:0 / /media/tester/DISC ro - iso9660 /dev/sr0 ro\n";

TEST(MountInfo, ParsesFieldsEscapesAndSkipsBrokenLines) {
  const auto rows = parseMountInfo(kRootLine + "garbage without separator\n" +
                                   "46 21 8:33 / /media/tester/My\\040Disk\\134x rw - exfat /dev/sdc1 rw\n" +
                                   "47 21 8:49 / /media/x rw master:3 propagate_from:2 - ext4 /dev/sdd1 rw\n");
  // Four lines go in and three rows come out: the line without a separator is dropped and does not
  // stop the parsing of those after it.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].iMountId, 21);
  EXPECT_EQ(rows[0].sDevice, "8:1");
  EXPECT_EQ(rows[0].sSource, "/dev/sda1");
  // The kernel writes special characters as three octal digits: \040 is a blank and \134 a
  // backslash, so "My\040Disk\134x" becomes "My Disk\x".
  EXPECT_EQ(rows[1].sMountPoint, "/media/tester/My Disk\\x");
  EXPECT_EQ(rows[1].sFsType, "exfat");
  EXPECT_EQ(rows[2].sMountPoint, "/media/x");  // several optional fields before " - "
  EXPECT_EQ(rows[2].sFsType, "ext4");
}

// Both texts are complete tables rather than differences, so a case that adds one mount repeats
// the earlier lines in sAfter.
struct TArrivalCase {
  const char* sWhat;
  std::string sBefore;
  std::string sAfter;
  std::vector<std::string> slArrived;  // mount points
};

class NewDriveMountsTest : public ::testing::TestWithParam<TArrivalCase> {};

TEST_P(NewDriveMountsTest, ReportsOnlyNewBlockDevicesOnce) {
  const TArrivalCase& c = GetParam();
  std::vector<std::string> got;
  for (const TMountEntry& e : newDriveMounts(parseMountInfo(c.sBefore), parseMountInfo(c.sAfter)))
    got.push_back(e.sMountPoint);
  EXPECT_EQ(got, c.slArrived) << c.sWhat;
}

// Where the stick and its bind arrive together, the bind stands first in the table; taking the
// first row of device 8:17 would report /srv/docs. With the bind alone there is no row showing the
// root of the device, and nothing is reported.
INSTANTIATE_TEST_SUITE_P(
    MountMonitor, NewDriveMountsTest,
    ::testing::Values(
        TArrivalCase{"new stick", kRootLine + kProcLine, kRootLine + kProcLine + kStickLine, {"/media/tester/BACKUP"}},
        TArrivalCase{"mounts present before are no arrivals", kRootLine + kStickLine, kRootLine + kStickLine, {}},
        TArrivalCase{"bind of a subfolder of a present drive", kRootLine, kRootLine + kSubBindLine, {}},
        TArrivalCase{"bind of a present drive's root", kRootLine, kRootLine + kRootBindLine, {}},
        TArrivalCase{"stick and its bind together: once, by its real mount", kRootLine,
                     kRootLine + kStickBindLine + kStickLine, {"/media/tester/BACKUP"}},
        TArrivalCase{"only a bind of a subfolder shows the device", kRootLine, kRootLine + kStickBindLine, {}},
        TArrivalCase{"no block device", kRootLine, kRootLine + kTmpfsLine, {}},
        TArrivalCase{"disc", kRootLine, kRootLine + kDiscLine, {"/media/tester/DISC"}}),
    [](const auto& info) { return test::caseName(info.param.sWhat); });

TEST(MountInfo, OpticalMedia) {
  auto rows = parseMountInfo(kDiscLine + kStickLine + "48 21 8:65 / /media/u/D ro - udf /dev/sde ro\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(isOpticalMount(rows[0]));
  EXPECT_FALSE(isOpticalMount(rows[1]));
  // This row has an ordinary disk name as its source, so the file system type udf alone has to be
  // enough.
  EXPECT_TRUE(isOpticalMount(rows[2]));
}

// Collects what the monitor's thread reports.
struct TCollected {
  std::mutex aLock;
  std::vector<std::string> slPoints;
  // Returns a copy made under the lock, so the caller can compare it while the monitor's thread
  // goes on adding.
  std::vector<std::string> snapshot() {
    std::lock_guard<std::mutex> g(aLock);
    return slPoints;
  }
};

bool waitFor(const std::function<bool()>& done, int iMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iMs);
  while (!done()) {
    // The condition is asked once more after the deadline, because it may have come true during
    // the last sleep.
    if (std::chrono::steady_clock::now() > end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(MountMonitor, FedTableReportsArrivalOnceAndIgnoresBind) {
  test::TTempDir tmp;
  const std::string table = tmp.file("mountinfo");
  // Written before the start, so that the root and proc mounts belong to the state the monitor
  // compares with and are not reported.
  ASSERT_TRUE(writeFileAtomic(table, kRootLine + kProcLine));
  TMountMonitor monitor(table, 10);
  TCollected got;
  ASSERT_TRUE(monitor.start([&](const std::vector<TMountEntry>& arrived) {
    std::lock_guard<std::mutex> g(got.aLock);
    for (const TMountEntry& e : arrived) got.slPoints.push_back(e.sMountPoint);
  }));
  ASSERT_TRUE(writeFileAtomic(table, kRootLine + kProcLine + kSubBindLine));
  // About ten ticks of 10 ms, time enough for a wrong report of the bind to show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(got.snapshot().empty());
  ASSERT_TRUE(writeFileAtomic(table, kRootLine + kProcLine + kSubBindLine + kStickLine));
  ASSERT_TRUE(waitFor([&] { return !got.snapshot().empty(); }, 3000));
  // A later bind of the same stick brings no second report.
  ASSERT_TRUE(writeFileAtomic(table, kRootLine + kProcLine + kSubBindLine + kStickLine + kStickBindLine));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(got.snapshot(), std::vector<std::string>{"/media/tester/BACKUP"});
  // Unplugged and plugged in again: a new arrival.
  ASSERT_TRUE(writeFileAtomic(table, kRootLine + kProcLine + kSubBindLine));
  // The monitor has to see the table without the stick at least once. If the stick's line came
  // back too soon, the two states would look alike and no second arrival would be reported.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(writeFileAtomic(table, kRootLine + kProcLine + kSubBindLine + kStickLine));
  ASSERT_TRUE(waitFor([&] { return got.snapshot().size() == 2; }, 3000));

  const auto t0 = std::chrono::steady_clock::now();
  monitor.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  EXPECT_FALSE(monitor.running());
}

TEST(MountMonitor, UnreadableTableFailsToStart) {
  TMountMonitor monitor("/nonexistent/vorsa/mountinfo", 10);
  EXPECT_FALSE(monitor.start([](const std::vector<TMountEntry>&) {}));
  // The error text must name the table that could not be read.
  EXPECT_NE(monitor.lastError().find("/nonexistent/vorsa/mountinfo"), std::string::npos);
}

// The real table: a loop device mounted as root is one arrival, woken by
// POLLPRI (the tick is far too long to find it), with its label; a bind of it
// and a tmpfs are none.
bool runTool(const QString& sProgram, const QStringList& slArgs) {
  // True only if the program ended by itself within 20 seconds with exit code 0. A program that
  // cannot be started gives false as well, so callers need no separate check.
  QProcess p;
  p.start(sProgram, slArgs);
  return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(MountMonitor, RealLoopMountIsOneArrival) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  // The folders are named because sbin is often not in an ordinary search path.
  const QString mkfs = QStandardPaths::findExecutable("mkfs.ext4", {"/usr/sbin", "/sbin"});
  const QString mountTool = QStandardPaths::findExecutable("mount", {"/usr/bin", "/bin"});
  if (mkfs.isEmpty() || mountTool.isEmpty()) GTEST_SKIP() << "mkfs.ext4 or mount is missing";
  test::TTempDir tmp;
  const std::string image = tmp.file("disk.img"), point = tmp.file("disk"), bindPoint = tmp.file("bind"),
                    ram = tmp.file("ram");
  for (const std::string& d : {point, bindPoint, ram}) ASSERT_TRUE(ensureDirectory(d));
  // Four MiB of zero bytes serve as the disk; mkfs then writes the file system and the label
  // VORSATEST into this file.
  tmp.write("disk.img", std::string(4 << 20, '\0'));
  if (!runTool(mkfs, {"-q", "-F", "-L", "VORSATEST", QString::fromStdString(image)}))
    GTEST_SKIP() << "mkfs.ext4 failed";

  TMountMonitor monitor("/proc/self/mountinfo", 60000);
  TCollected got;
  ASSERT_TRUE(monitor.start([&](const std::vector<TMountEntry>& arrived) {
    std::lock_guard<std::mutex> g(got.aLock);
    // The label is read during the report, while the volume is still mounted, and joined to the
    // mount point so that one comparison covers both.
    for (const TMountEntry& e : arrived) got.slPoints.push_back(e.sMountPoint + "|" + volumeLabelOfMount(e.sMountPoint, e.sSource));
  }));
  if (!runTool(mountTool, {"-o", "loop", QString::fromStdString(image), QString::fromStdString(point)}))
    GTEST_SKIP() << "loop devices cannot be mounted here";
  const bool seen = waitFor([&] { return !got.snapshot().empty(); }, 5000);
  // Both results are kept so that only what was really mounted is unmounted later. Where one of
  // these mounts is not possible, the test goes on without it.
  const bool bound = ::mount(point.c_str(), bindPoint.c_str(), nullptr, MS_BIND, nullptr) == 0;
  const bool ramMounted = ::mount("vorsa-test", ram.c_str(), "tmpfs", 0, "size=1m") == 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // All mounts are taken down before the temporary folder goes out of scope; its removal would
  // otherwise meet folders that are still in use.
  if (ramMounted) ::umount(ram.c_str());
  if (bound) ::umount(bindPoint.c_str());
  runTool("/usr/bin/umount", {QString::fromStdString(point)});
  monitor.stop();
  EXPECT_TRUE(seen);
  EXPECT_EQ(got.snapshot(), std::vector<std::string>{point + "|VORSATEST"});
}

}  // namespace
}  // namespace vorsa
