/*
 * Checks what happens when a drive is mounted: which profiles go into the run queue, when the
 * new-drive window is offered, and how profiles follow a drive to a new mount point. One test
 * feeds a written mount table to TDriveArrivalWatch and lets the queue work; the others call
 * handleDriveArrival or rewriteMountPoint directly and look at the queue or the saved profiles.
 * The queue and the application state belong to the whole process, so TearDown has to put both
 * back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/_functions_pump.h"
#include "common/_global_vars.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "schedule/uDriveArrival.h"
#include "schedule/uRunQueue.h"
#include "support/uTestSupport.h"

namespace vorsa {
namespace {

using TKeys = std::map<std::string, std::string>;

// The run queue is process-wide and only records here: every test uses names
// of its own and looks at what its own names did.
std::vector<std::string> queuedOf(const std::string& sPrefix) {
  std::vector<std::string> r;
  for (const std::string& n : queuedProfiles())
    if (n.rfind(sPrefix, 0) == 0) r.push_back(n);
  return r;
}

class DriveArrivalTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    appState().bStartupFinished = true;
    FsPrefix = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-";
    std::replace(FsPrefix.begin(), FsPrefix.end(), '/', '_');  // "/" is no name character
  }
  void TearDown() override {
    appState().bStartupFinished = false;
    appState().bRunInProgress = false;
    appState().bSilentMode = false;
    appState().bHeadless = false;
    // The handler and the hooks refer to local variables of the test that set them, so they must
    // not stay set for the next one.
    setNewDriveHandler(nullptr);
    setWatcherRestartHooks({});
    clearRunQueue();  // nothing of ours may run in a later test's event loop
    TDataDirTest::TearDown();
  }
  std::string name(const std::string& s) const { return FsPrefix + s; }
  void addProfile(const std::string& sName, const TKeys& keys) {
    TProfileStore store = openStore();
    for (const auto& [k, v] : keys) store.ini().writeString(sName, k, v);
    ASSERT_TRUE(store.save());
  }
  // Replaces the whole settings file, so nothing from an earlier call stays; with no keys only the
  // section header is written.
  void writeSettings(const TKeys& keys) {
    std::string text = "[settings]\n";
    for (const auto& [k, v] : keys) text += k + "=" + v + "\n";
    ASSERT_TRUE(writeFileAtomic(dataFilePath("settings.dat"), text));
  }
  static TMountEntry stick(const std::string& sPoint, const std::string& sFsType = "vfat",
                           const std::string& sSource = "/dev/sdz1") {
    TMountEntry e;
    e.iMountId = 90;
    e.sDevice = "8:250";
    e.sRoot = "/";
    e.sMountPoint = sPoint;
    e.sFsType = sFsType;
    e.sSource = sSource;
    return e;
  }
  std::string FsPrefix;
};

const std::string kStick = "/media/tester/BACKUP";

TEST_F(DriveArrivalTest, FedMountTableRunsBoundProfileAndIgnoresBindMount) {
  addProfile(name("docs"), {{"sourcedir", "/home/tester/docs"}, {"destinationdir", kStick + "/docs"},
                            {"runprofilewithdest", "1"}});
  addProfile(name("other"), {{"sourcedir", "/home/tester/x"}, {"destinationdir", "/media/tester/BACKUP2/x"},
                             {"runprofilewithdest", "1"}});
  const std::string table = FaTemp.file("mountinfo");
  // The root drive as a mountinfo line: device 8:1 with its root "/" mounted at "/". The bind line
  // below has the same device with root /srv, which marks it as part of a drive already present;
  // the stick's line has a new device 8:33 and root "/".
  const std::string base = "21 1 8:1 / / rw shared:1 - ext4 /dev/sda1 rw\n";
  ASSERT_TRUE(writeFileAtomic(table, base));
  TDriveArrivalWatch watch(table, 10);
  std::vector<std::string> ran;  // the queue works itself off while events are dispatched
  const int listener = addRunFinishedListener([&](const std::string& sName, const TRunOutcome&) { ran.push_back(sName); });
  std::vector<TDriveArrivalResult> handled;
  watch.setOnHandled([&](const TMountEntry&, const TDriveArrivalResult& r) { handled.push_back(r); });
  ASSERT_TRUE(watch.start());

  // A bind of a folder of a present drive to the stick's place: no drive arrived.
  ASSERT_TRUE(writeFileAtomic(table, base + "50 21 8:1 /srv " + kStick + " rw - ext4 /dev/sda1 rw\n"));
  pumpWait(150);
  EXPECT_TRUE(handled.empty());
  EXPECT_TRUE(ran.empty());

  ASSERT_TRUE(writeFileAtomic(table, base + "51 21 8:33 / " + kStick + " rw - vfat /dev/sdz1 rw\n"));
  // Handling the mount and finishing the run are separate steps, so both lists have to fill before
  // the checks.
  ASSERT_TRUE(pumpUntil([&] { return !handled.empty() && !ran.empty(); }, 5000));
  pumpWait(100);
  watch.stop();
  removeRunFinishedListener(listener);
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].sLabel, "BACKUP");  // from the /media/<user>/<label> place
  EXPECT_EQ(handled[0].slQueued, std::vector<std::string>{name("docs")});
  EXPECT_EQ(ran, std::vector<std::string>{name("docs")});
}

// What one arrival of kStick does with one profile and some settings.
struct TBindCase {
  const char* sWhat;
  TKeys aProfile;
  TKeys aSettings;
  TMountEntry aMount;
  bool bQueued;
  bool bOffer;  // the new-drive window
};

TMountEntry mountOf(const char* sFsType, const char* sSource) {
  TMountEntry e;
  e.sDevice = "8:250";
  e.sRoot = "/";
  e.sMountPoint = kStick;
  e.sFsType = sFsType;
  e.sSource = sSource;
  return e;
}

// Built from kStick, which is a run-time string; within one file such constants are set up in
// order, so kStick has to stay above them.
const TMountEntry kVfat = mountOf("vfat", "/dev/sdz1");
const TMountEntry kDisc = mountOf("iso9660", "/dev/sr0");
const TKeys kBySource = {{"sourcedir", kStick + "/photos"}, {"destinationdir", "/home/t/p"},
                         {"runprofilewithsource", "1"}};
const TKeys kByDest = {{"sourcedir", "/home/t/p"}, {"destinationdir", kStick}, {"runprofilewithdest", "1"}};

// Takes its own copy of the keys, so the shared base profiles stay as they are; a key in more
// replaces the one of the same name.
TKeys with(TKeys keys, const TKeys& more) {
  for (const auto& [k, v] : more) keys[k] = v;
  return keys;
}

class DriveBindingTest : public DriveArrivalTest, public ::testing::WithParamInterface<TBindCase> {};

// Each case has one profile, so the queue holds one or no name of this test. The offer is checked
// both in the result and by counting handler calls.
TEST_P(DriveBindingTest, RunsOnlyBoundProfiles) {
  const TBindCase& c = GetParam();
  writeSettings(c.aSettings);
  addProfile(name("p"), c.aProfile);
  int offers = 0;
  setNewDriveHandler([&](const TNewDriveInfo& info) {
    ++offers;
    EXPECT_EQ(info.sMountPoint, kStick + "/");
  });
  // The label is Backup while the mount folder is BACKUP, so a volume-name case can pass only on
  // the label handed in here. The disc gets an empty label.
  const TDriveArrivalResult r = handleDriveArrival(c.aMount, c.aMount.sFsType == std::string("vfat") ? "Backup" : "");
  EXPECT_EQ(queuedOf(FsPrefix).size(), c.bQueued ? 1u : 0u) << c.sWhat;
  EXPECT_EQ(r.bOfferNewDrive, c.bOffer) << c.sWhat;
  EXPECT_EQ(offers, c.bOffer ? 1 : 0) << c.sWhat;
}

// The two flags at the end are queued and offer. A stick that no profile takes gives false, true;
// an ignored drive gives false, false. A disc whose bound profile would write to it also gives
// false, false, as a profile does belong to it. In the case with the similar name the source is
// /media/tester/BACKUP2/photos, which starts with the mount point's letters but lies elsewhere.
// The ignoredrives list is split at "|", and blanks and a closing slash don't count.
INSTANTIATE_TEST_SUITE_P(
    DriveArrival, DriveBindingTest,
    ::testing::Values(
        TBindCase{"bound by source", kBySource, {}, kVfat, true, false},
        TBindCase{"bound by destination, the mount point itself", kByDest, {}, kVfat, true, false},
        TBindCase{"binding off", with(kBySource, {{"runprofilewithsource", "0"}}), {}, kVfat, false, true},
        TBindCase{"source on another drive whose name starts alike",
                  with(kBySource, {{"sourcedir", kStick + "2/photos"}}), {}, kVfat, false, true},
        TBindCase{"relative path is on no drive", with(kBySource, {{"sourcedir", "media/tester/BACKUP"}}), {}, kVfat,
                  false, true},
        TBindCase{"ignorenewdevices", kBySource, {{"ignorenewdevices", "1"}}, kVfat, false, false},
        TBindCase{"ignoredrives, blanks and trailing slash", kBySource,
                  {{"ignoredrives", "/mnt/x| " + kStick + "/ "}}, kVfat, false, false},
        TBindCase{"ignoredrives lists another drive", kBySource, {{"ignoredrives", "/mnt/x"}}, kVfat, true, false},
        TBindCase{"volume name matches", with(kByDest, {{"disknameobligation", "1"}, {"destdiskname", " Backup "}}),
                  {}, kVfat, true, false},
        TBindCase{"volume name differs in case",
                  with(kByDest, {{"disknameobligation", "1"}, {"destdiskname", "backup"}}), {}, kVfat, false, true},
        TBindCase{"empty volume name never matches", with(kByDest, {{"disknameobligation", "1"}}), {}, kVfat, false,
                  true},
        TBindCase{"name also checked for source binding",
                  with(kBySource, {{"disknameobligation", "1"}, {"destdiskname", "Other"}}), {}, kVfat, false, true},
        TBindCase{"disc, plain copy from it", kBySource, {}, kDisc, true, false},
        TBindCase{"disc, synchronise would write to it: skipped, no window",
                  with(kBySource, {{"copymode", "6"}}), {}, kDisc, false, false},
        TBindCase{"disc, move would delete from it", with(kBySource, {{"copymode", "2"}}), {}, kDisc, false, false},
        TBindCase{"disc as destination", kByDest, {}, kDisc, false, false},
        TBindCase{"synchronise from a stick is fine", with(kBySource, {{"copymode", "6"}}), {}, kVfat, true,
                  false}),
    [](const auto& info) { return test::caseName(info.param.sWhat); });

TEST_F(DriveArrivalTest, NotStartedOrSilentIgnoresButHeadlessRuns) {
  addProfile(name("p"), kBySource);
  appState().bStartupFinished = false;
  EXPECT_TRUE(handleDriveArrival(kVfat).bIgnored);
  appState().bStartupFinished = true;
  appState().bSilentMode = true;
  EXPECT_TRUE(handleDriveArrival(kVfat).bIgnored);
  appState().bHeadless = true;  // without windows the program is always silent
  // bSilentMode is still on here; only bHeadless changed, so it overrides the silent check.
  EXPECT_FALSE(handleDriveArrival(kVfat).bIgnored);
  EXPECT_EQ(queuedOf(FsPrefix), std::vector<std::string>{name("p")});
}

TEST_F(DriveArrivalTest, ArrivalDuringRunQueuesEveryBoundProfileInListOrder) {
  addProfile(name("b"), kBySource);
  addProfile(name("a"), kByDest);
  addProfile(name("c"), with(kBySource, {{"runprofilewithsource", "0"}}));
  requestProfileRun(name("0-running"), rtUser);  // something is queued already
  appState().bRunInProgress = true;
  const TDriveArrivalResult r = handleDriveArrival(kVfat);
  // Added as b, a, c but reported as a, b: the order is the list's and not that of adding. c has
  // its binding off.
  EXPECT_EQ(r.slQueued, (std::vector<std::string>{name("a"), name("b")}));
  EXPECT_EQ(queuedOf(FsPrefix), (std::vector<std::string>{name("0-running"), name("a"), name("b")}));
}

TEST_F(DriveArrivalTest, RewriteMountPointMovesAllThreeFoldersInOneCycle) {
  addProfile(name("a"), {{"sourcedir", "/media/u/OLD/docs"}, {"destinationdir", "/media/u/OLD"},
                         {"backupdir", "/media/u/OLD/.versions/"}});
  addProfile(name("b"), {{"sourcedir", "/media/u/OLDER/docs"}, {"destinationdir", "/home/u/x"},
                         {"backupdir", ""}});
  int stops = 0, starts = 0;
  setWatcherRestartHooks({[&] {
                            // Reading the old path inside the stop hook proves the order: a
                            // rewrite before the stop would show /mnt/new/docs here.
                            ++stops;
                            // The watchers are stopped before anything is written.
                            EXPECT_EQ(readProfileSettings(name("a")).sSourceDir, "/media/u/OLD/docs");
                          },
                          [&] { ++starts; }});
  // The trailing slash of the old mount point doesn't matter. Three keys change in profile a: a
  // folder below the mount keeps its rest, the mount itself becomes /mnt/new, and the backup
  // folder also loses its closing slash.
  const TMountRewriteResult r = rewriteMountPoint("/media/u/OLD/", "/mnt/new");
  EXPECT_TRUE(r.bOk) << r.sError;
  EXPECT_EQ(r.iProfilesChanged, 1);
  EXPECT_EQ(r.iKeysChanged, 3);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(starts, 1);
  const TProfileSettings a = readProfileSettings(name("a"));
  EXPECT_EQ(a.sSourceDir, "/mnt/new/docs");
  EXPECT_EQ(a.sDestinationDir, "/mnt/new");
  EXPECT_EQ(a.sBackupDir, "/mnt/new/.versions");
  const TProfileSettings b = readProfileSettings(name("b"));
  EXPECT_EQ(b.sSourceDir, "/media/u/OLDER/docs");  // a name that only starts alike stays

  // Nothing below the old mount: nothing written, watchers left alone.
  EXPECT_TRUE(rewriteMountPoint("/media/u/GONE", "/mnt/x").bOk);
  EXPECT_EQ(stops, 1);
  // Refused are the root, an empty path, and a relative path on either side. With "/" as the old
  // mount point every absolute folder would count as lying below it.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{{"/", "/mnt"}, {"", "/mnt"},
                                                                                 {"media/u", "/mnt"}, {"/mnt/new", "x"}}) {
    EXPECT_FALSE(rewriteMountPoint(from, to).bOk) << from << " -> " << to;
  }
  // The last refused call had the right old mount point, so this shows that nothing is written
  // when the new path is bad.
  EXPECT_EQ(readProfileSettings(name("a")).sSourceDir, "/mnt/new/docs");
}

}  // namespace
}  // namespace vorsa
