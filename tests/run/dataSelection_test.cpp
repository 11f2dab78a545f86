// The data-selection dialog's rules: ticks become entries the listing
// understands, masks cover what they match, and the list handed back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/_functions_string_utils.h"
#include "platform/_functions_files.h"
#include "run/_functions_get_files_in_directory.h"
#include "run/uDataSelection.h"
#include "support/uTestSupport.h"

namespace vorsa {
namespace {

// Gives each test its own small source tree: five files in two folders, one subfolder and the top
// level. The tests drive a TDataSelection against that tree and compare the text it returns. Where
// it matters what a run would pick up, listedWith feeds that text to the real listing, so both
// sides must agree on the meaning of a line.
class TDataSelectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    FsRoot = FaTemp.path() + "/src";
    for (const char* f : {"Docs/a.txt", "Docs/Old/b.txt", "Docs/x.tmp", "Music/s.mp3", "top.txt"}) {
      const std::string path = FsRoot + "/" + f;
      ASSERT_TRUE(ensureDirectory(parentPath(path), 0755));
      ASSERT_TRUE(writeFileAtomic(path, f, 0644));
    }
  }
  // Runs the filtered listing with the two texts as include and exclude lists. Each text is split
  // at line breaks and blank lines are dropped, so an empty field becomes an empty list rather
  // than a list with one empty pattern. The names come back sorted, because the tests compare them
  // as ordered vectors.
  std::vector<std::string> listedWith(const std::string& sInclude, const std::string& sExclude) const {
    TListOptions o;
    o.sRoot = FsRoot;
    for (const std::string& l : splitString(sInclude, '\n'))
      if (!trim(l).empty()) o.slInclude.push_back(l);
    for (const std::string& l : splitString(sExclude, '\n'))
      if (!trim(l).empty()) o.slExclude.push_back(l);
    TInventory inv;
    EXPECT_TRUE(listFolderFiltered(o, inv).bOk);
    sortInventory(inv);
    std::vector<std::string> r;
    for (const auto& e : inv) r.push_back(e.sFileName);
    return r;
  }
  test::TTempDir FaTemp;
  std::string FsRoot;
};

TEST_F(TDataSelectionTest, TickedFolderBecomesAFolderEntry) {
  TDataSelection sel;
  sel.begin(FsRoot, true, "", true);
  EXPECT_TRUE(sel.setTicked("Docs", true, true));
  EXPECT_EQ(sel.resultText(), "./Docs/*");
  EXPECT_EQ(sel.tickOf("Docs", true), tsTicked);
  EXPECT_EQ(sel.tickOf("Docs/Old/b.txt", false), tsCovered) << "below a ticked folder";
  EXPECT_FALSE(sel.setTicked("Docs/a.txt", false, false)) << "cannot be cleared on its own";
  EXPECT_EQ(listedWith(sel.resultText(), ""),
            (std::vector<std::string>{"Docs", "Docs/Old", "Docs/Old/b.txt", "Docs/a.txt", "Docs/x.tmp"}));
}

// Ticking a file deep in a folder also lets the listing into each folder on
// the way, and only there: the run lists exactly what was ticked.
TEST_F(TDataSelectionTest, TickedNestedFileIsReachedByTheListing) {
  TDataSelection sel;
  sel.begin(FsRoot, true, "", true);
  ASSERT_TRUE(sel.setTicked("Docs/Old/b.txt", false, true));
  EXPECT_EQ(sel.tickOf("Docs", true), tsPartial);
  EXPECT_EQ(sel.resultText(), "./Docs/Old/b.txt\n./Docs\n./Docs/Old");
  EXPECT_EQ(listedWith(sel.resultText(), ""), (std::vector<std::string>{"Docs", "Docs/Old", "Docs/Old/b.txt"}));
  // Cleared again: the folders on the way go with it.
  ASSERT_TRUE(sel.setTicked("Docs/Old/b.txt", false, false));
  EXPECT_EQ(sel.resultText(), "");
  // An exclude list needs no way in.
  TDataSelection ex;
  ex.begin(FsRoot, true, "", false);
  ASSERT_TRUE(ex.setTicked("Docs/Old/b.txt", false, true));
  EXPECT_EQ(ex.resultText(), "./Docs/Old/b.txt");
  // Excluding the one file leaves its folder Docs/Old in the listing, now empty.
  EXPECT_EQ(listedWith("", ex.resultText()),
            (std::vector<std::string>{"Docs", "Docs/Old", "Docs/a.txt", "Docs/x.tmp", "Music", "Music/s.mp3", "top.txt"}));
}

TEST_F(TDataSelectionTest, MaskCoversWhatItMatchesAndStays) {
  TDataSelection sel;
  // A mask typed into the field has no node of its own in the tree. It marks x.tmp as covered, so
  // ticking that file is refused, while a new tick is added after the mask and leaves it
  // unchanged.
  sel.begin(FsRoot, true, "*.tmp", false);
  EXPECT_EQ(sel.tickOf("Docs/x.tmp", false), tsCovered);
  EXPECT_FALSE(sel.setTicked("Docs/x.tmp", false, true)) << "not listed separately";
  ASSERT_TRUE(sel.setTicked("top.txt", false, true));
  EXPECT_EQ(sel.resultText(), "*.tmp\n./top.txt");
}

TEST_F(TDataSelectionTest, LinesOfVanishedFilesGoOnlyWhenTheUserChangedSomething) {
  const std::string field = "./gone.txt\n./Docs/*\n*.bak";
  TDataSelection sel;
  sel.begin(FsRoot, true, field, true);
  EXPECT_EQ(sel.resultText(), field) << "nothing changed: the field stays as typed";
  // The first real change drops "./gone.txt", which names nothing in the tree. "*.bak" matches
  // nothing there either, but it stays because it is a mask and not the name of one entry.
  ASSERT_TRUE(sel.setTicked("top.txt", false, true));
  EXPECT_EQ(sel.resultText(), "./Docs/*\n*.bak\n./top.txt");
}

// Only the leading source folder is taken off, at a "/" boundary.
TEST_F(TDataSelectionTest, AbsoluteLinesBelowTheSourceBecomeRelative) {
  // Four lines test the prefix rule: a file below the source, a path holding the source path in
  // its middle, a sibling folder whose name merely starts like the source ("src-other"), and a
  // folder entry. Just the first and the last may turn into "./" lines.
  const std::string field = FsRoot + "/Docs/a.txt\n/elsewhere" + FsRoot + "/x\n" + FsRoot + "-other/y\n" + FsRoot +
                            "/Music/*";
  TDataSelection sel;
  sel.begin(FsRoot, true, field, false);
  EXPECT_EQ(sel.tickOf("Docs/a.txt", false), tsTicked) << "an absolute line names the node too";
  ASSERT_TRUE(sel.setTicked("top.txt", false, true));
  EXPECT_EQ(sel.resultText(),
            "./Docs/a.txt\n/elsewhere" + FsRoot + "/x\n" + FsRoot + "-other/y\n./Music/*\n./top.txt");
  ASSERT_TRUE(sel.setTicked("Docs/a.txt", false, false));
  EXPECT_EQ(sel.resultText().find("a.txt"), std::string::npos);
}

TEST_F(TDataSelectionTest, AnotherRootGivesAbsoluteEntries) {
  TDataSelection sel;
  // The tree shown here is not rooted at the source folder, which the false says, so a "./" line
  // would point to the wrong place. Entries are therefore written with their full path.
  sel.begin(FsRoot + "/Music", false, "", true);
  ASSERT_TRUE(sel.setTicked("s.mp3", false, true));
  EXPECT_EQ(sel.resultText(), FsRoot + "/Music/s.mp3");
  EXPECT_FALSE(sel.setTicked("bad\nname", false, true)) << "a line break cannot be in a line";
  EXPECT_FALSE(sel.setTicked("blank ", false, true)) << "a line loses its trailing blank";
}

}  // namespace
}  // namespace vorsa
