// Action planning of the source and destination passes on small trees.
#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/_global_vars.h"
#include "platform/_functions_files.h"
#include "run/uFileCompare.h"
#include "support/uTestSupport.h"

namespace vorsa {
namespace {

// Fixture dates are written as offsets from this base. In nanoseconds the base is 1.7e18, which
// still fits an int64_t with its limit near 9.2e18.
constexpr int64_t kBaseMs = 1'700'000'000'000;
constexpr int64_t kNsPerMs = 1'000'000;

// One item of a fixture tree: a folder when sContent is null.
struct TNode {
  const char* sName;
  const char* sContent;
  // Files that give no date get the same one in both trees, so a date comparison finds them equal.
  // For folders the value is ignored.
  int64_t iMtimeMs = kBaseMs;
};

// Sets access and modification time to the same instant. iNs must not be negative, because the
// remainder would then give a negative tv_nsec, which utimensat rejects. A failed assertion here
// leaves just this helper, and the calling test goes on.
void setMtimeNs(const std::string& sPath, int64_t iNs) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = iNs / 1'000'000'000;
  times[0].tv_nsec = times[1].tv_nsec = iNs % 1'000'000'000;
  ASSERT_EQ(::utimensat(AT_FDCWD, sPath.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << sPath;
}

// Creates the root even when nodes is empty, so an empty list stands for an existing, empty
// folder. Entries are handled in list order, and a file may come without an entry for its folder.
void makeTree(const std::string& sRoot, const std::vector<TNode>& nodes) {
  ASSERT_TRUE(ensureDirectory(sRoot));
  for (const auto& n : nodes) {
    const std::string sPath = sRoot + "/" + n.sName;
    if (!n.sContent) {
      ASSERT_TRUE(ensureDirectory(sPath));
      continue;
    }
    ASSERT_TRUE(ensureDirectory(parentPath(sPath)));
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // date has to be set afterwards, as a later write would replace it with the current time.
    std::ofstream(sPath, std::ios::binary) << n.sContent;
    setMtimeNs(sPath, n.iMtimeMs * kNsPerMs);
  }
}

// A plain recursive listing, sorted by name bytes, as the run hands it over.
void listInto(const std::string& sRoot, const std::string& sRel, TInventory& inv) {
  // An empty sRel means the root itself. A folder that cannot be opened adds nothing and raises no
  // failure, so a broken fixture shows up as missing entries in the plan.
  DIR* d = ::opendir((sRel.empty() ? sRoot : sRoot + "/" + sRel).c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    const std::string sName = sRel.empty() ? e->d_name : sRel + "/" + e->d_name;
    struct stat st {};
    // lstat describes a link itself, not its target. A link to a folder is therefore listed as a
    // file with faSymLink and is not descended into.
    if (::lstat((sRoot + "/" + sName).c_str(), &st) != 0) continue;
    TFileListEntry_Compare c;
    c.sFileName = sName;
    c.bIsFile = !S_ISDIR(st.st_mode);
    c.iFileSize = c.bIsFile ? st.st_size : 0;
    // Kept in full nanoseconds; rounding to milliseconds is left to the passes, which is what the
    // date tests examine.
    c.aFileDate = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    c.iMode = st.st_mode & 07777;
    // The attribute bits are derived from Unix facts: a leading dot means hidden, and a missing
    // owner write bit means read-only. A file .x with mode 0444 thus gets faHidden and faReadOnly
    // together.
    c.aAttr = (c.bIsFile ? 0u : uint32_t(faDirectory)) | (e->d_name[0] == '.' ? uint32_t(faHidden) : 0u) |
              ((st.st_mode & S_IWUSR) ? 0u : uint32_t(faReadOnly)) | (S_ISLNK(st.st_mode) ? uint32_t(faSymLink) : 0u);
    inv.push_back(c);
    // sName is relative to the root, so nested entries come out as sub/a.txt. The folder's own
    // entry is added before its contents.
    if (!c.bIsFile) listInto(sRoot, sName, inv);
  }
  ::closedir(d);
}

TInventory listTree(const std::string& sRoot) {
  TInventory inv;
  listInto(sRoot, "", inv);
  // std::string compares bytes as unsigned values, so A.txt precedes a.txt and a name starting
  // with 0xff comes last. A folder sorts ahead of its contents because its name is their prefix.
  // The look-ups in the passes depend on this order.
  std::sort(inv.begin(), inv.end(), [](const auto& a, const auto& b) { return a.sFileName < b.sFileName; });
  return inv;
}

// Makes expected texts independent of the temporary folder's name: with the source root /t/src/,
// the path /t/src/sub/a.txt becomes S:sub/a.txt. A path under neither root is returned whole, so a
// wrongly joined path makes the comparison fail visibly.
std::string replacePrefix(const std::string& s, const std::string& sSrc, const std::string& sDst) {
  if (s.rfind(sSrc, 0) == 0) return "S:" + s.substr(sSrc.size());
  if (s.rfind(sDst, 0) == 0) return "D:" + s.substr(sDst.size());
  return s;
}

// "copy file S:a.txt -> D:a.txt", "delete dir D:old/".
std::string describe(const TFileEntry_CopyProcess& a, const std::string& sSrc, const std::string& sDst) {
  // Indexed by the numeric value of the action, so the order of the words has to match the order
  // of the enum: delete, copy, move.
  static const char* kActions[] = {"delete", "copy", "move"};
  std::string s = std::string(kActions[a.FaFileAction]) + (a.FaDataType == dtFile ? " file " : " dir ") +
                  replacePrefix(a.FsSourceDirItem, sSrc, sDst);
  // A deletion has no second path. The item to delete stands in FsSourceDirItem even though it
  // lies in the destination, hence texts such as delete file D:old/o.txt.
  if (a.FaFileAction != paDelete) s += " -> " + replacePrefix(a.FsDestDirItem, sSrc, sDst);
  return s;
}

// Fixture: a source and a destination folder in a temporary folder, with
// the context of a run between them.
class TPlanTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The trailing slash matters to describe(), which cuts off exactly this prefix; without it the
    // texts would read S:/a.txt.
    FsSrc = FaTemp.path() + "/src/";
    FsDst = FaTemp.path() + "/dst/";
    ensureDirectory(FsSrc);
    ensureDirectory(FsDst);
    // The error counter belongs to the whole process and would otherwise carry over from an
    // earlier test.
    appState().runCounters.iErrors = 0;
  }

  void trees(const std::vector<TNode>& src, const std::vector<TNode>& dst) {
    makeTree(FaTemp.path() + "/src", src);
    makeTree(FaTemp.path() + "/dst", dst);
  }

  // Lists both trees as they are on disk at this moment, so files and modes must be set up before
  // the call. Tests edit or reverse FaSource afterwards and expect the plan to follow, so the
  // context relies on the fixture's inventories staying alive. A further call replaces those
  // inventories for earlier contexts too.
  TCompareContext context(TCopyModes aMode, bool bCompareAge) {
    FaSource = listTree(FsSrc);
    FaDest = listTree(FsDst);
    TCompareContext c;
    c.sSourceDir = FsSrc;
    c.sDestinationDir = FsDst;
    c.sProfileName = "P";
    c.aCopyMode = aMode;
    c.bIncludeSubFolders = true;
    c.slSource = FaSource;
    c.slDest = FaDest;
    c.aData.bCompareFileAge = bCompareAge;
    // A predicate of its own keeps the tests independent of the application's cancel flag. Setting
    // it to nullptr brings that flag back into play.
    c.aIsCancelled = [] { return false; };
    // The callback holds a pointer to the fixture, so the context must not outlive the test. Notes
    // pile up over several plans until a test clears FaNotes.
    c.aOnNote = [this](const TCompareNote& n) { FaNotes.push_back(n); };
    return c;
  }

  // Both passes, as the run driver calls them.
  std::vector<std::string> plan(const TCompareContext& c, TPreviewRows* pRows = nullptr) {
    // Actions and result start afresh on each call, but FaNotes does not; tests that plan
    // repeatedly and look at the notes clear them first.
    FaActions.clear();
    FaResult = {};
    // The range is inclusive at both ends. An empty source gives 0 to -1, which is a range without
    // items.
    compareSourcePass(c, cpWhole, 0, int64_t(c.slSource.size()) - 1, FaActions, FaResult, pRows);
    // Works on the same list and result as the source pass. Although it runs second, its deletions
    // are expected ahead of the copies, whereas the copies back of a synchronisation are expected
    // behind them.
    compareDestinationPass(c, FaActions, FaResult, pRows);
    return described(FaActions);
  }

  // Turns actions into texts, so a failed comparison prints readable lines and one equality check
  // covers kind, type, both paths and order.
  std::vector<std::string> described(const TActionList& actions) const {
    std::vector<std::string> out;
    for (const auto& a : actions) out.push_back(describe(a, FsSrc, FsDst));
    return out;
  }

  test::TTempDir FaTemp;
  std::string FsSrc, FsDst;
  TInventory FaSource, FaDest;
  TActionList FaActions;
  TCompareResult FaResult;
  std::vector<TCompareNote> FaNotes;
};

// ---- The eight modes and the compare-by-date switch ----------------------

// newer.txt: source 1 ms newer, other bytes. older.txt: destination newer,
// other bytes, same size. samecontent_newer.txt: same bytes, source newer.
const std::vector<TNode> kModeSource = {
    {"newer.txt", "new", kBaseMs + 2001}, {"older.txt", "x1", kBaseMs + 1000},
    {"only_src.txt", "o", kBaseMs + 1000}, {"same.txt", "AAA", kBaseMs + 1000},
    {"samecontent_newer.txt", "S", kBaseMs + 3000}, {"sub", nullptr},
    {"sub/a.txt", "a", kBaseMs + 1000},
};
// The file sizes here add up to 12 bytes (1+3+2+2+3+1) and those of the source to 11
// (3+2+1+3+1+1). The parameterised test checks their sum, so changing a content string means
// changing the counts as well.
const std::vector<TNode> kModeDest = {
    {"gone", nullptr}, {"gone/g.txt", "g", kBaseMs},
    {"newer.txt", "old", kBaseMs + 2000}, {"older.txt", "x2", kBaseMs + 5000},
    {"only_dst.txt", "dd", kBaseMs}, {"same.txt", "AAA", kBaseMs + 1000},
    {"samecontent_newer.txt", "S", kBaseMs + 1000},
};

// One expected plan with its totals. Folders count as items but add no bytes: SimpleCopy_D plans
// newer.txt (3), only_src.txt (1), samecontent_newer.txt (1), the folder sub and sub/a.txt (1),
// giving 5 items and 6 bytes.
struct TModeCase {
  const char* sLabel;
  TCopyModes aMode;
  bool bCompareAge;
  std::vector<std::string> slExpected;
  int64_t iItemsToProcess, iBytesToProcess, iItemsToDelete, iBytesToDelete;
};
// Googletest uses this operator to print the parameter of a failing case, so the label appears
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const TModeCase& c) { return os << c.sLabel; }

// Deletions run through the sorted destination listing backwards. That puts gone/g.txt before
// gone, so a folder is already empty when its own turn comes. Together they make 3 items and 2+1 =
// 3 bytes.
const std::vector<std::string> kDeletesOfExact = {"delete file D:only_dst.txt", "delete file D:gone/g.txt",
                                                  "delete dir D:gone/"};

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Builds the source-to-destination part shared by the copy, move, synchronise and mirror cases.
// bOlder adds the file whose destination is newer but differs in content; bSameContentNewer adds
// the file that differs in date alone. A folder is written with a slash on the source side and
// without one on the target side.
std::vector<std::string> forward(const char* sVerb, bool bOlder, bool bSameContentNewer) {
  const std::string v = sVerb;
  std::vector<std::string> out = {v + " file S:newer.txt -> D:newer.txt"};
  if (bOlder) out.push_back(v + " file S:older.txt -> D:older.txt");
  out.push_back(v + " file S:only_src.txt -> D:only_src.txt");
  if (bSameContentNewer) out.push_back(v + " file S:samecontent_newer.txt -> D:samecontent_newer.txt");
  out.push_back(v + " dir S:sub/ -> D:sub");
  out.push_back(v + " file S:sub/a.txt -> D:sub/a.txt");
  return out;
}

// Archive modes take each source file without comparing it, same.txt included, and plan no action
// for the folder sub. That makes 6 files with all 11 bytes of the source.
const std::vector<std::string> kArchiveAll = {
    "copy file S:newer.txt -> D:newer.txt", "copy file S:older.txt -> D:older.txt",
    "copy file S:only_src.txt -> D:only_src.txt", "copy file S:same.txt -> D:same.txt",
    "copy file S:samecontent_newer.txt -> D:samecontent_newer.txt", "copy file S:sub/a.txt -> D:sub/a.txt"};

// Uses kDeletesOfExact and kArchiveAll while it is being initialised, so both must stay defined
// above it; dynamic initialisation in one source file follows the order of definition.
// Synchronise_D adds copies back of 1, 2 and 2 bytes to the 6 forward ones, hence 8 items and 11
// bytes. Mirroring expects the same plan with either setting of the date switch.
const TModeCase kModeCases[] = {
    {"SimpleCopy_D", _SimpleCopy, true, forward("copy", false, true), 5, 6, 0, 0},
    {"SimpleCopy_content", _SimpleCopy, false, forward("copy", true, false), 5, 7, 0, 0},
    {"ExactCopy_D", _ExactCopy, true, concat(kDeletesOfExact, forward("copy", false, true)), 5, 6, 3, 3},
    {"ExactCopy_content", _ExactCopy, false, concat(kDeletesOfExact, forward("copy", true, false)), 5, 7, 3, 3},
    {"Move_D", _Move, true, forward("move", false, true), 5, 6, 0, 0},
    {"Move_content", _Move, false, forward("move", true, false), 5, 7, 0, 0},
    {"ExactMove_D", _ExactMove, true, concat(kDeletesOfExact, forward("move", false, true)), 5, 6, 3, 3},
    {"ExactMove_content", _ExactMove, false, concat(kDeletesOfExact, forward("move", true, false)), 5, 7, 3, 3},
    {"Compress_D", _Compress, true, kArchiveAll, 6, 11, 0, 0},
    {"Compress_content", _Compress, false, kArchiveAll, 6, 11, 0, 0},
    {"ExactCompress_D", _ExactCompress, true,
     concat({"delete file D:samecontent_newer.txt", "delete file D:same.txt", "delete file D:only_dst.txt",
             "delete file D:older.txt", "delete file D:newer.txt", "delete file D:gone/g.txt", "delete dir D:gone/"},
            kArchiveAll),
     6, 11, 7, 12},
    {"ExactCompress_content", _ExactCompress, false,
     concat({"delete file D:samecontent_newer.txt", "delete file D:same.txt", "delete file D:only_dst.txt",
             "delete file D:older.txt", "delete file D:newer.txt", "delete file D:gone/g.txt", "delete dir D:gone/"},
            kArchiveAll),
     6, 11, 7, 12},
    {"Synchronise_D", _Synchronise, true,
     concat(forward("copy", false, true), {"copy file D:gone/g.txt -> S:gone/g.txt",
                                           "copy file D:older.txt -> S:older.txt",
                                           "copy file D:only_dst.txt -> S:only_dst.txt"}),
     8, 11, 0, 0},
    {"Synchronise_content", _Synchronise, false,
     concat(forward("copy", true, false),
            {"copy file D:gone/g.txt -> S:gone/g.txt", "copy file D:only_dst.txt -> S:only_dst.txt"}),
     7, 10, 0, 0},
    {"Mirroring_D", _Mirroring, true, concat(kDeletesOfExact, forward("copy", true, true)), 6, 8, 3, 3},
    {"Mirroring_content", _Mirroring, false, concat(kDeletesOfExact, forward("copy", true, true)), 6, 8, 3, 3},
};

class TModeTest : public TPlanTest, public ::testing::WithParamInterface<TModeCase> {};

// Runs both passes for one row of kModeCases and compares the whole list, so a change of order
// fails just like a missing action.
TEST_P(TModeTest, PlansExactActionListAndCounts) {
  const TModeCase& m = GetParam();
  trees(kModeSource, kModeDest);
  const auto c = context(m.aMode, m.bCompareAge);
  EXPECT_EQ(plan(c), m.slExpected);
  EXPECT_FALSE(FaResult.bAborted);
  EXPECT_EQ(FaResult.iItemsToProcess, m.iItemsToProcess);
  EXPECT_EQ(FaResult.iBytesToProcess, m.iBytesToProcess);
  EXPECT_EQ(FaResult.iItemsToDelete, m.iItemsToDelete);
  EXPECT_EQ(FaResult.iBytesToDelete, m.iBytesToDelete);
  // The total covers files that need no action as well, so it is the same for all modes.
  EXPECT_EQ(FaResult.iTotalBytes, 11 + 12);  // every listed file on both sides
  EXPECT_TRUE(FaNotes.empty());
  for (const auto& a : FaActions) {
    EXPECT_FALSE(a.FbExcludeItem);
    if (a.FaDataType == dtDirectory) {
      // A folder must carry no size, or the byte counters of the run would include directory
      // entries.
      EXPECT_EQ(a.FiFileSize, 0);
    }
    // the folder of the item is handed on only where the worker needs it
    const bool bWantsDirPath = a.FaDataType == dtFile && a.FaFileAction != paDelete &&
                               (m.aMode == _SimpleCopy || isArchiveMode(m.aMode));
    const std::string sWantedDirPath =
        bWantsDirPath ? a.FsSourceDirItem.substr(0, a.FsSourceDirItem.rfind('/') + 1) : std::string();
    EXPECT_EQ(a.FsSourceDirPath, sWantedDirPath) << describe(a, FsSrc, FsDst);
  }
}

// The labels become part of the test names, and googletest requires those to be unique, so two
// rows must not share a label.
INSTANTIATE_TEST_SUITE_P(AllModes, TModeTest, ::testing::ValuesIn(kModeCases),
                         [](const auto& info) { return test::caseName(info.param.sLabel); });

TEST_F(TPlanTest, ActionCarriesSizeAttributesAndTimesOfTheEntry) {
  trees({{"f.txt", "12345", kBaseMs + 7}}, {});
  // Has to come before context(), because the listing reads the mode. Taking away the owner's
  // write bit is also what produces faReadOnly below.
  ASSERT_EQ(::chmod((FsSrc + "f.txt").c_str(), 0444), 0);
  auto c = context(_SimpleCopy, true);
  // The listing does not fill these fields, so they are set by hand. The distinct values 11 and 22
  // would reveal a mix-up of the two times.
  FaSource[0].iCreationTime = 11;
  FaSource[0].iLastAccessTime = 22;
  FaSource[0].bHasDetails = true;  // the last-write time is then the entry's date
  // A fatal check, since the next line indexes the first action.
  ASSERT_EQ(plan(c).size(), 1u);
  const auto& a = FaActions[0];
  EXPECT_EQ(a.FiFileSize, 5);
  EXPECT_EQ(a.FaFileAttr, uint32_t(faReadOnly));
  EXPECT_EQ(a.FiMode, 0444u);
  EXPECT_EQ(a.FiCreationTime, 11);
  EXPECT_EQ(a.FiLastAccessTime, 22);
  EXPECT_EQ(a.FiLastWriteTime, FaSource[0].aFileDate);
}

// ---- Dates at millisecond precision ---------------------------------------

TEST_F(TPlanTest, NewerIsDecidedOnWholeMilliseconds) {
  struct TCase { TCopyModes aMode; int64_t iSrcNs, iDstNs; bool bPlanned; const char* sWhy; };
  // The cases add nanoseconds to this whole millisecond. With t + 999'999 against t, both divide
  // down to the same millisecond and nothing is planned; t + 1'000'000 reaches the next one and
  // the file is copied.
  const int64_t t = kBaseMs * kNsPerMs;
  const TCase cases[] = {
      {_SimpleCopy, t + kNsPerMs, t, true, "one millisecond newer is copied again"},
      {_SimpleCopy, t + 999'999, t, false, "later within the same millisecond is not newer"},
      {_SimpleCopy, t - kNsPerMs, t, false, "an older source is left alone"},
      {_Synchronise, t + kNsPerMs, t, true, "newer source is copied forward"},
      {_Mirroring, t - kNsPerMs, t, true, "a newer destination is overwritten"},
      {_Mirroring, t + 400, t + 900, false, "equal milliseconds are equal dates"},
  };
  // An empty destination plans each source file without comparing, which would hide the date rule
  // under test.
  trees({}, {{"keep.txt", "k"}});  // a destination that is not empty
  for (const auto& k : cases) {
    // f.txt exists just in the inventories, not on disk. Its size is 1 on both sides, so the date
    // alone decides.
    TInventory src = {{"f.txt", 1, k.iSrcNs}};
    TInventory dst = {{"f.txt", 1, k.iDstNs}, {"keep.txt", 1, t}};
    auto c = context(k.aMode, true);
    c.slSource = src;
    c.slDest = dst;
    TActionList actions;
    TCompareResult r;
    // The destination pass is left out: it would add a copy back of keep.txt when synchronising
    // and a deletion when mirroring, and the action count would no longer show the date decision.
    compareSourcePass(c, cpWhole, 0, 0, actions, r);
    EXPECT_EQ(actions.size(), k.bPlanned ? 1u : 0u) << k.sWhy;
  }
}

// ---- Empty destination, folders and switches --------------------------------

TEST_F(TPlanTest, EmptyDestinationPlansEverySourceFileInEveryCopyAndMoveMode) {
  trees({{"a.txt", "a"}, {"b.txt", "b"}}, {});
  // The archive modes are not listed here because they take all files anyway and an empty
  // destination makes no difference to them.
  for (TCopyModes m : {_SimpleCopy, _ExactCopy, _Move, _ExactMove, _Synchronise, _Mirroring}) {
    for (bool bAge : {true, false}) {
      auto c = context(m, bAge);
      // An inventory that disagrees with the disk shows no comparison was made.
      TInventory staleDest = {{"a.txt", 1, INT64_MAX}, {"b.txt", 1, INT64_MAX}};
      // The dates are later than any real source date. If the simple copy by date compared them,
      // it would leave both files alone and plan nothing.
      c.slDest = staleDest;
      TActionList actions;
      TCompareResult r;
      compareSourcePass(c, cpWhole, 0, 1, actions, r);
      EXPECT_EQ(actions.size(), 2u) << "mode " << m << " D " << bAge;
    }
  }
}

TEST_F(TPlanTest, MissingDestinationFolderCountsAsEmpty) {
  trees({{"a.txt", "a"}}, {});
  auto c = context(_SimpleCopy, true);
  // The folder is never created. The inventory still claims a newer a.txt, so the single planned
  // action shows that the state on disk takes precedence over the listing.
  c.sDestinationDir = FaTemp.path() + "/not-there/";
  TInventory staleDest = {{"a.txt", 1, INT64_MAX}};
  c.slDest = staleDest;
  TActionList actions;
  TCompareResult r;
  compareSourcePass(c, cpWhole, 0, 0, actions, r);
  EXPECT_EQ(actions.size(), 1u);
}

TEST_F(TPlanTest, FolderSwitches) {
  struct TCase {
    const char* sLabel;
    TCopyModes aMode;
    std::function<void(TCompareContext&)> tweak;
    std::vector<std::string> slExpected;
  };
  // Each case changes a fresh context and then compares the full plan. Deletions come in
  // descending name order, which is why old precedes lonely, while copies in either direction
  // ascend. A destination-only folder that holds a file, such as old, gets no action of its own
  // when synchronising.
  const std::vector<TCase> cases = {
      {"empty folders off: simple copy plans no folder", _SimpleCopy,
       [](TCompareContext& c) { c.aData.bCopyEmptyFolders = false; },
       {"copy file S:new/n.txt -> D:new/n.txt"}},
      {"empty folders off: move still plans missing folders", _Move,
       [](TCompareContext& c) { c.aData.bCopyEmptyFolders = false; },
       {"move dir S:empty/ -> D:empty", "move dir S:new/ -> D:new", "move file S:new/n.txt -> D:new/n.txt"}},
      {"existing target folders are not planned again", _SimpleCopy, [](TCompareContext&) {},
       {"copy dir S:empty/ -> D:empty", "copy dir S:new/ -> D:new", "copy file S:new/n.txt -> D:new/n.txt"}},
      {"no subfolders: no folder actions", _SimpleCopy, [](TCompareContext& c) { c.bIncludeSubFolders = false; },
       {"copy file S:new/n.txt -> D:new/n.txt"}},
      {"delete-empty-source-folders: no folder actions", _Move,
       [](TCompareContext& c) { c.aData.bDeleteEmptyFoldersFromSource = true; },
       {"move file S:new/n.txt -> D:new/n.txt"}},
      {"delete-empty-dest-folders: exact copy deletes files, not folders", _ExactCopy,
       [](TCompareContext& c) { c.aData.bDeleteEmptyFoldersFromDest = true; },
       {"delete file D:old/o.txt", "copy dir S:empty/ -> D:empty", "copy dir S:new/ -> D:new",
        "copy file S:new/n.txt -> D:new/n.txt"}},
      {"exact copy deletes a folder after its contents", _ExactCopy, [](TCompareContext&) {},
       {"delete file D:old/o.txt", "delete dir D:old/", "delete dir D:lonely/", "copy dir S:empty/ -> D:empty",
        "copy dir S:new/ -> D:new", "copy file S:new/n.txt -> D:new/n.txt"}},
      {"synchronise copies an empty destination-only folder back", _Synchronise, [](TCompareContext&) {},
       {"copy dir S:empty/ -> D:empty", "copy dir S:new/ -> D:new", "copy file S:new/n.txt -> D:new/n.txt",
        "copy dir D:lonely/ -> S:lonely", "copy file D:old/o.txt -> S:old/o.txt"}},
      {"synchronise keeps empty folders back when they are to be removed", _Synchronise,
       [](TCompareContext& c) { c.aData.bDeleteEmptyFoldersFromDest = true; },
       {"copy dir S:empty/ -> D:empty", "copy dir S:new/ -> D:new", "copy file S:new/n.txt -> D:new/n.txt",
        "copy file D:old/o.txt -> S:old/o.txt"}},
  };
  // Covers the folder situations together: have exists on both sides and must never appear in a
  // plan, empty and new exist in the source, lonely and old in the destination. empty and lonely
  // have no contents, so no file action could create them.
  trees({{"empty", nullptr}, {"have", nullptr}, {"new", nullptr}, {"new/n.txt", "n"}},
        {{"have", nullptr}, {"lonely", nullptr}, {"old", nullptr}, {"old/o.txt", "o"}});
  for (const auto& k : cases) {
    // Built anew for each case, so a switch changed by one tweak does not reach the next.
    auto c = context(k.aMode, true);
    k.tweak(c);
    EXPECT_EQ(plan(c), k.slExpected) << k.sLabel;
  }
}

TEST_F(TPlanTest, SynchroniseByContentCopiesDifferingFileForwardOnly) {
  // Both contents are 11 bytes long, so the size gives no hint that they differ. The destination
  // is 9 seconds newer, yet with the date switch off this must not cause a copy back.
  trees({{"both.txt", "source side", kBaseMs}}, {{"both.txt", "destination", kBaseMs + 9000}});
  EXPECT_EQ(plan(context(_Synchronise, false)),
            std::vector<std::string>{"copy file S:both.txt -> D:both.txt"});
}

TEST_F(TPlanTest, AttributeAndAgeFiltersSkipFiles) {
  // day N = 2024-03-10; its bound is the local wall clock at midnight taken as UTC
  const int64_t iDayN = QDateTime(QDate(2024, 3, 10), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
  // Builds file times from the local clock, so the test holds in any time zone. At UTC-5, 23:59 on
  // the 9th is already 04:59 UTC on the 10th; comparing plain UTC with the bound would put that
  // file on the wrong day.
  auto localNs = [](int iDay, int iHour, int iMinute) {
    return QDateTime(QDate(2024, 3, iDay), QTime(iHour, iMinute), Qt::LocalTime).toMSecsSinceEpoch() * kNsPerMs;
  };
  trees({{".hidden", "h"}, {"plain.txt", "p"}, {"ro.txt", "r"}}, {});
  ASSERT_EQ(::chmod((FsSrc + "ro.txt").c_str(), 0444), 0);
  struct TCase { const char* sLabel; std::function<void(TPrepareProfileData&)> tweak; std::vector<std::string> slNames; };
  const std::vector<TCase> cases = {
      {"hidden off", [](TPrepareProfileData& d) { d.bCopyHiddenFiles = false; }, {"plain.txt", "ro.txt"}},
      {"protected off", [](TPrepareProfileData& d) { d.bCopyProtectedFiles = false; }, {".hidden", "plain.txt"}},
  };
  for (const auto& k : cases) {
    auto c = context(_SimpleCopy, true);
    k.tweak(c.aData);
    std::vector<std::string> names;
    // Cuts the name out of the description. In copy file S:ro.txt -> D:ro.txt the marker S: is at
    // 10 and the arrow at 18, so 18 - 10 - 2 = 6 characters from position 12 give ro.txt.
    for (const auto& s : plan(c)) names.push_back(s.substr(s.find("S:") + 2, s.find(" ->") - s.find("S:") - 2));
    EXPECT_EQ(names, k.slNames) << k.sLabel;
  }

  // newer than day N: 10:00 on day N is ignored, 23:59 the day before is not
  auto c = context(_SimpleCopy, true);
  c.aData.bIgnoreFilesNewerThan = true;
  c.aData.aIgnoreNewer = iDayN;
  // The first file lies one minute before midnight of day N and the second ten hours after it, so
  // the pair straddles the bound.
  TInventory src = {{"before.txt", 1, localNs(9, 23, 59)}, {"on.txt", 1, localNs(10, 10, 0)}};
  c.slSource = src;
  TActionList actions;
  TCompareResult r;
  compareSourcePass(c, cpWhole, 0, 1, actions, r);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].FsSourceDirItem, FsSrc + "before.txt");
  EXPECT_EQ(r.iTotalBytes, 2) << "ignored files still count toward the total";

  // The same pair with the opposite filter must give the opposite file. The first switch has to be
  // off, or both files would be filtered out.
  c.aData.bIgnoreFilesNewerThan = false;
  c.aData.bIgnoreFilesOlderThan = true;
  c.aData.aIgnoreOlder = iDayN;
  actions.clear();
  compareSourcePass(c, cpWhole, 0, 1, actions, r);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].FsSourceDirItem, FsSrc + "on.txt");
}

// ---- Faults mended: backup folder, byte-exact names, empty roots -------------

TEST_F(TPlanTest, BackupFolderIsMatchedOnAPathBoundary) {
  // Backup2 shares its first letters with the backup folder, so a plain prefix test would wrongly
  // leave it out of the plan.
  trees({{"Backup", nullptr}, {"Backup/x.txt", "x"}, {"Backup2", nullptr}, {"Backup2/y.txt", "y"}, {"z.txt", "z"}},
        {});
  const std::vector<std::string> expected = {"copy dir S:Backup2/ -> D:Backup2",
                                             "copy file S:Backup2/y.txt -> D:Backup2/y.txt",
                                             "copy file S:z.txt -> D:z.txt"};
  // The same folder in three spellings: plain, with a trailing slash and with a doubled slash
  // inside. All must be recognised, so the paths have to be normalised before they are compared.
  for (const std::string& sBackup : {FsSrc + "Backup", FsSrc + "Backup/", FaTemp.path() + "//src/Backup"}) {
    auto c = context(_SimpleCopy, true);
    c.sBackupDir = sBackup;
    EXPECT_EQ(plan(c), expected) << sBackup;
    // y.txt and z.txt count one byte each; a total of 3 would mean that x.txt had been counted.
    EXPECT_EQ(FaResult.iTotalBytes, 2) << "the backup folder's files are not counted";
  }
}

TEST_F(TPlanTest, BackupFolderInDestinationIsNeverDeleted) {
  trees({{"z.txt", "z"}},
        {{"Backup", nullptr}, {"Backup/v1.txt", "1"}, {"Backup2", nullptr}, {"Backup2/old.txt", "o"},
         {"keep", nullptr}, {"keep/Backup", nullptr}, {"keep/Backup/v.txt", "v"}, {"keep/other.txt", "t"}});
  // No destination item has a counterpart in the source, so these modes agree on the deletions
  // even though they treat common files differently.
  for (TCopyModes m : {_ExactCopy, _ExactMove, _ExactCompress, _Mirroring}) {
    auto c = context(m, true);
    c.sBackupDir = FsDst + "Backup";
    auto actions = plan(c);
    // The last action is the copy or move of z.txt. Its verb depends on the mode, so it is dropped
    // before the lists are compared.
    const std::vector<std::string> deletes(actions.begin(), actions.end() - 1);
    const std::vector<std::string> expected = {
        "delete file D:keep/other.txt", "delete file D:keep/Backup/v.txt", "delete dir D:keep/Backup/",
        "delete dir D:keep/", "delete file D:Backup2/old.txt", "delete dir D:Backup2/"};
    EXPECT_EQ(deletes, expected) << "mode " << m;

    // a backup folder nested in a folder that is gone from the source keeps that folder
    c.sBackupDir = FsDst + "keep/Backup";
    actions = plan(c);
    // The top-level Backup is an ordinary folder now and is deleted. There is no delete for keep
    // itself, since removing it would take the backup folder inside along, but its other file
    // still goes.
    const std::vector<std::string> nested(actions.begin(), actions.end() - 1);
    const std::vector<std::string> expectedNested = {"delete file D:keep/other.txt", "delete file D:Backup2/old.txt",
                                                     "delete dir D:Backup2/", "delete file D:Backup/v1.txt",
                                                     "delete dir D:Backup/"};
    EXPECT_EQ(nested, expectedNested) << "mode " << m;
  }
}

TEST_F(TPlanTest, NamesCompareByteExact) {
  // The byte 0xff is never valid in UTF-8, so converting this name to Unicode text and back could
  // alter it. The file is equal on both sides and must not show up in any plan; a.txt and A.txt
  // must count as two different files.
  trees({{"a.txt", "a", kBaseMs}, {"\xff-latin1.bin", "b", kBaseMs}},
        {{"A.txt", "a", kBaseMs}, {"\xff-latin1.bin", "b", kBaseMs}});
  for (TCopyModes m : {_ExactCopy, _Mirroring}) {
    EXPECT_EQ(plan(context(m, true)),
              (std::vector<std::string>{"delete file D:A.txt", "copy file S:a.txt -> D:a.txt"}))
        << "mode " << m;
  }
  EXPECT_EQ(plan(context(_Synchronise, true)),
            (std::vector<std::string>{"copy file S:a.txt -> D:a.txt", "copy file D:A.txt -> S:A.txt"}));
  // the temporary folder's clean-up goes through QString and cannot name these
  ::unlink((FsSrc + "\xff-latin1.bin").c_str());
  ::unlink((FsDst + "\xff-latin1.bin").c_str());
}

TEST_F(TPlanTest, EmptyOrRelativeRootsPlanNothing) {
  trees({{"a.txt", "a"}}, {{"b.txt", "b"}});
  struct TCase { std::string sSrc, sDst; };
  // An exact copy deletes, so a bad root would be costly: an empty or relative path could resolve
  // somewhere unintended, and / as destination would put the whole system up for deletion. Each
  // case must stop with no action at all.
  const std::vector<TCase> cases = {{"", FsDst}, {FsSrc, ""}, {FsSrc, "/"}, {"relative/", FsDst}, {FsSrc, "dst/"}};
  for (const auto& k : cases) {
    auto c = context(_ExactCopy, true);
    c.sSourceDir = k.sSrc;
    c.sDestinationDir = k.sDst;
    // plan() keeps old notes, and the checks below look at the first one, which must come from
    // this case.
    FaNotes.clear();
    EXPECT_TRUE(plan(c).empty()) << "'" << k.sSrc << "' -> '" << k.sDst << "'";
    EXPECT_TRUE(FaResult.bAborted);
    // A fatal check, since the following lines read the first note.
    ASSERT_FALSE(FaNotes.empty());
    EXPECT_EQ(FaNotes[0].aKind, cnInvalidRoot);
    EXPECT_TRUE(FaNotes[0].isError());
  }
}

TEST_F(TPlanTest, RootsWithoutTrailingSlashAreJoinedWithOne) {
  trees({{"a.txt", "a"}}, {{"b.txt", "b"}});
  auto c = context(_ExactCopy, true);
  // With the slash removed, a careless join would give srca.txt, which describe() would print as a
  // full path. A doubled slash would print as S:/a.txt. The expected text appears if exactly one
  // slash is put in.
  c.sSourceDir.pop_back();
  c.sDestinationDir.pop_back();
  EXPECT_EQ(plan(c), (std::vector<std::string>{"delete file D:b.txt", "copy file S:a.txt -> D:a.txt"}));
}

TEST_F(TPlanTest, UnsortedInventoryIsRefusedWhereNamesAreLookedUp) {
  trees({{"a.txt", "a"}, {"b.txt", "b"}}, {{"a.txt", "a"}, {"b.txt", "b"}});
  auto c = context(_ExactCopy, true);
  // Reverses the inventory the context already refers to. The listing still holds the right files,
  // so the order alone is the reason for refusing it.
  std::reverse(FaSource.begin(), FaSource.end());
  EXPECT_TRUE(plan(c).empty()) << "a missed look-up would delete files that exist in the source";
  EXPECT_TRUE(FaResult.bAborted);
  ASSERT_FALSE(FaNotes.empty());
  EXPECT_EQ(FaNotes[0].aKind, cnUnsortedInventory);

  // the archive modes keep the listing's order and look nothing up
  FaNotes.clear();
  // The context still has the reversed listing; changing the mode alone makes it acceptable.
  c.aCopyMode = _Compress;
  EXPECT_EQ(plan(c).size(), 2u);
  EXPECT_TRUE(FaNotes.empty());
}

// ---- Cancel -------------------------------------------------------------------

TEST_F(TPlanTest, CancelOnEntryPlansNothingAndLogsNothing) {
  trees({{"a.txt", "a"}}, {{"b.txt", "b"}});
  auto c = context(_ExactCopy, true);
  c.aIsCancelled = nullptr;  // the application state's flag
  appState().bCancelPending = true;
  EXPECT_TRUE(plan(c).empty());
  // Reset ahead of the checks, because the flag is shared by the whole process and would cancel
  // later tests that use it.
  appState().bCancelPending = false;
  EXPECT_TRUE(FaResult.bAborted);
  EXPECT_TRUE(FaNotes.empty());
  EXPECT_EQ(appState().runCounters.iErrors.load(), 0);
}

TEST_F(TPlanTest, CancelDuringAPassStopsWithOneErrorAndNoDeletions) {
  trees({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}}, {{"x.txt", "x"}, {"y.txt", "y"}, {"z.txt", "z"}});
  struct TCase { const char* sLabel; int iCancelAtCall; size_t iActions; };
  // calls: 1 source entry check, 2..4 source items, 5 destination entry, 6.. destination items
  const TCase cases[] = {{"during the source pass", 3, 1}, {"during the destination pass", 7, 3}};
  for (const auto& k : cases) {
    auto c = context(_ExactCopy, true);
    // Shared ownership lets copies of the callback count on the same number. Because of the >=
    // below, the answer stays yes once the limit is reached.
    auto pCalls = std::make_shared<int>(0);
    c.aIsCancelled = [pCalls, k] { return ++*pCalls >= k.iCancelAtCall; };
    std::vector<int> progress;
    c.aOnProgress = [&](int p) { progress.push_back(p); };
    FaNotes.clear();
    appState().runCounters.iErrors = 0;
    FaActions.clear();
    FaResult = {};
    compareSourcePass(c, cpWhole, 0, 2, FaActions, FaResult);
    // The second pass is skipped after a cancelled first one, unlike in plan(). A second cancel
    // report would break the checks for one note and one error.
    if (!FaResult.bAborted) compareDestinationPass(c, FaActions, FaResult);
    EXPECT_TRUE(FaResult.bAborted) << k.sLabel;
    EXPECT_EQ(FaActions.size(), k.iActions) << k.sLabel;
    for (const auto& a : FaActions) EXPECT_NE(a.FaFileAction, paDelete) << k.sLabel;
    ASSERT_EQ(FaNotes.size(), 1u) << k.sLabel;
    EXPECT_EQ(FaNotes[0].aKind, cnCancelled);
    // The second argument selects the language: 1 gives the English text, 0 the German one.
    EXPECT_EQ(compareNoteText(FaNotes[0], 1), "Operation cancelled");
    EXPECT_EQ(compareNoteText(FaNotes[0], 0), "Vorgang abgebrochen");
    EXPECT_EQ(appState().runCounters.iErrors.load(), 1) << k.sLabel;
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "progress never moves back";
  }
  appState().runCounters.iErrors = 0;
}

// ---- Preview rows ---------------------------------------------------------------

TEST_F(TPlanTest, PreviewRowsFollowTheActionOrder) {
  trees(kModeSource, kModeDest);
  auto c = context(_ExactCopy, true);
  c.bShowPreview = true;
  TPreviewRows rows;
  const auto actions = plan(c, &rows);
  // A fatal check, as the rows are read by fixed index further down.
  ASSERT_EQ(rows.size(), actions.size());
  std::vector<std::string> shown;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Deletions are put in front of copies that were planned earlier, so the index must reflect
    // the final position and not the order in which the rows were created.
    EXPECT_EQ(rows[i].iIndex, int32_t(i));
    // Packs a row into one text: action, relative name, a mark for folders, then s and d for the
    // icons. A deletion has just the destination icon, whereas a copy shows both even if the
    // target does not exist yet, as with only_src.txt.
    shown.push_back(rows[i].sAction + rows[i].sSource + (rows[i].bIsFile ? "" : "[dir]") +
                    (rows[i].bSrcHasIcon ? " s" : "") + (rows[i].bDestHasIcon ? " d" : ""));
  }
  const std::vector<std::string> expected = {
      " X only_dst.txt d", " X gone/g.txt d", " X gone/[dir] d", " => newer.txt s d", " => only_src.txt s d",
      " => samecontent_newer.txt s d", " => sub/[dir] s d", " => sub/a.txt s d"};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(rows[0].sFileName, FsDst + "only_dst.txt");
  EXPECT_EQ(rows[0].iFileSize, 2);
  EXPECT_EQ(rows[3].sFileName, FsSrc + "newer.txt");

  // preview only: the same rows and counts, no actions
  c.bPreviewOnly = true;
  TPreviewRows onlyRows;
  // The action list stays empty while the counts below keep the values of a real run, so the
  // preview can show totals without anything to carry out.
  EXPECT_TRUE(plan(c, &onlyRows).empty());
  EXPECT_EQ(onlyRows.size(), rows.size());
  EXPECT_EQ(FaResult.iItemsToProcess, 5);
  EXPECT_EQ(FaResult.iItemsToDelete, 3);

  // copies back are shown last, pointing to the source
  auto s = context(_Synchronise, true);
  s.bShowPreview = true;
  TPreviewRows syncRows;
  plan(s, &syncRows);
  ASSERT_FALSE(syncRows.empty());
  // The synchronisation's copies back are appended in ascending order, so the last row is
  // only_dst.txt. Its full name lies in the destination, because that is where the data comes
  // from.
  EXPECT_EQ(syncRows.back().sAction, " <= ");
  EXPECT_EQ(syncRows.back().sFileName, FsDst + "only_dst.txt");

  // the archive's name goes with every archived row
  auto a = context(_Compress, true);
  a.bShowPreview = true;
  a.aData.sArchiveFile = "backup.zip";
  TPreviewRows archiveRows;
  plan(a, &archiveRows);
  // One row for each file of kArchiveAll; the folder sub has none.
  ASSERT_EQ(archiveRows.size(), 6u);
  for (const auto& r : archiveRows) EXPECT_EQ(r.sArchiveFile, "backup.zip");
}

TEST_F(TPlanTest, ArchiveFileIsCreatedOnceByTheFirstPart) {
  trees({{"a.txt", "a"}}, {});
  auto c = context(_Compress, true);
  int iCreated = 0;
  c.aCreateArchiveFile = [&] { ++iCreated; };
  TActionList actions;
  TCompareResult r;
  // A later part must not create the archive, or a split run would do it more than once. The part
  // kind alone decides this, since the range is the same as in the next call.
  compareSourcePass(c, cpSecondHalf, 0, 0, actions, r);
  EXPECT_EQ(iCreated, 0);
  compareSourcePass(c, cpWhole, 0, 0, actions, r);
  EXPECT_EQ(iCreated, 1);
  TInventory none;
  c.slSource = none;
  // The range 0 to -1 is empty, so even a whole pass leaves the counter at 1.
  compareSourcePass(c, cpWhole, 0, -1, actions, r);
  EXPECT_EQ(iCreated, 1) << "nothing to archive, no archive file";
}

// ---- The two halves ---------------------------------------------------------------

TEST_F(TPlanTest, TwoHalvesPlanTheSameAsOnePass) {
  // The marker keeps the destination folder from counting as empty, in which case all items would
  // be planned without a look-up.
  trees({}, {{"marker", "m"}});
  // 1201 names with every outcome: missing at the destination, newer, older,
  // equal, and folders that do not exist at the destination.
  TInventory src, dst;
  const int64_t t = kBaseMs * kNsPerMs;
  for (int i = 0; i < 1201; ++i) {
    char sName[32];
    // Padding to five digits makes byte order equal numeric order, so the list is sorted without a
    // call to sort. Multiples of 7 become folders and get no extension.
    std::snprintf(sName, sizeof sName, "n%05d%s", i, i % 7 == 0 ? "" : ".txt");
    TFileListEntry_Compare e{sName, i % 7 != 0 ? i : 0, t + i * kNsPerMs, i % 7 != 0};
    src.push_back(e);
    if (i % 3 == 0) continue;
    // Multiples of 5 get a destination one millisecond older than the source, the others one
    // millisecond newer. For i = 10 that is t+10 ms against t+9 ms, so the file is planned; for i
    // = 11 it is t+11 against t+12, which a simple copy leaves alone.
    e.aFileDate = t + (i % 5 == 0 ? i - 1 : i + 1) * kNsPerMs;
    dst.push_back(e);
  }
  // Sorts behind all n names, so the list stays in order. The source pass has no reason to plan
  // it.
  dst.push_back({"zz-only-dest", 4, t});
  for (TCopyModes m : {_SimpleCopy, _Mirroring, _ExactMove}) {
    auto c = context(m, true);
    c.slSource = src;
    c.slDest = dst;
    c.bShowPreview = true;
    ASSERT_TRUE(shouldSplitSourcePass(c, 2));

    TActionList whole, halves, parts, chosen;
    TCompareResult rWhole, rHalves, rParts, rChosen;
    TPreviewRows rowsWhole, rowsHalves, rowsParts;
    compareSourcePass(c, cpWhole, 0, int64_t(src.size()) - 1, whole, rWhole, &rowsWhole);
    planSourcePassInHalves(c, halves, rHalves, &rowsHalves);
    // 1201 is not a multiple of 97, so the parts cannot all be equal and the handling of the last
    // boundary is tested too.
    planSourcePassInHalves(c, parts, rParts, &rowsParts, 97);  // many parts, the last one short
    planSourcePass(c, chosen, rChosen, true);
    // Guards against a comparison of nearly empty lists. In a simple copy, the 401 names missing
    // at the destination and 137 newer files already make 538 actions.
    ASSERT_GT(whole.size(), 500u);
    EXPECT_EQ(described(halves), described(whole)) << "mode " << m;
    EXPECT_EQ(described(parts), described(whole)) << "mode " << m;
    EXPECT_EQ(described(chosen), described(whole)) << "mode " << m;
    ASSERT_EQ(rowsParts.size(), rowsWhole.size());
    // Rows planned in separate parts must be numbered on across the joins instead of starting at 0
    // in each part.
    for (size_t i = 0; i < rowsWhole.size(); ++i) EXPECT_EQ(rowsParts[i].iIndex, int32_t(i));
    // The counters of the parts have to add up to those of the single pass; a part counted twice
    // or left out would show here.
    for (const TCompareResult* r : {&rHalves, &rParts, &rChosen}) {
      EXPECT_EQ(r->iTotalItems, rWhole.iTotalItems);
      EXPECT_EQ(r->iTotalBytes, rWhole.iTotalBytes);
      EXPECT_EQ(r->iItemsToProcess, rWhole.iItemsToProcess);
      EXPECT_EQ(r->iBytesToProcess, rWhole.iBytesToProcess);
      EXPECT_FALSE(r->bAborted);
    }
    ASSERT_EQ(rowsHalves.size(), rowsWhole.size());
    for (size_t i = 0; i < rowsWhole.size(); ++i) {
      EXPECT_EQ(rowsHalves[i].sSource, rowsWhole[i].sSource);
      EXPECT_EQ(rowsHalves[i].iIndex, int32_t(i));
    }
  }
}

TEST_F(TPlanTest, SplittingNeedsSizeProcessorsAndAFolderMode) {
  // The two sizes sit on either side of the limit: 500 items may be split, 499 may not. The
  // entries can stay blank because the decision rests on the number of items, the processors and
  // the mode.
  TInventory big(500), small(499);
  TCompareContext c;
  c.slSource = big;
  EXPECT_TRUE(shouldSplitSourcePass(c, 2));
  EXPECT_FALSE(shouldSplitSourcePass(c, 1));
  c.aCopyMode = _ExactCompress;
  // An archive mode is refused even with enough items and processors.
  EXPECT_FALSE(shouldSplitSourcePass(c, 4));
  c.aCopyMode = _SimpleCopy;
  c.slSource = small;
  EXPECT_FALSE(shouldSplitSourcePass(c, 4));
}

TEST_F(TPlanTest, CancelInBothHalvesIsReportedOnce) {
  trees({}, {{"marker", "m"}});
  TInventory src;
  // Numbers from 1000 to 1799 all have four digits, so the names are created in sorted order.
  for (int i = 0; i < 800; ++i) src.push_back({"f" + std::to_string(1000 + i), 1, 0});
  auto c = context(_SimpleCopy, true);
  c.slSource = src;
  // Atomic because the parts may ask from several threads at once.
  auto pCalls = std::make_shared<std::atomic<int>>(0);
  // fetch_add returns the value before adding, so the first 51 calls see 0 to 50 and go on; the
  // 52nd and all later ones cancel, whichever part they come from.
  c.aIsCancelled = [pCalls] { return pCalls->fetch_add(1) > 50; };
  TActionList actions;
  TCompareResult r;
  planSourcePassInHalves(c, actions, r, nullptr, 64);  // the cancel reaches many parts
  EXPECT_TRUE(r.bAborted);
  // Several parts notice the cancel, yet the user should see a single message, and the error
  // counter must rise by one and not by the number of parts.
  EXPECT_EQ(std::count_if(FaNotes.begin(), FaNotes.end(), [](const auto& n) { return n.aKind == cnCancelled; }), 1);
  EXPECT_EQ(appState().runCounters.iErrors.load(), 1);
  appState().runCounters.iErrors = 0;
}

}  // namespace
}  // namespace vorsa
