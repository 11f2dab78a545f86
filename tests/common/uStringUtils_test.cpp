/*
 * Checks the text helpers and the string list that threads share. The helpers are tried with
 * UTF-8, with bytes that are not UTF-8, and with empty or out-of-range input, since they must give
 * a defined result for all of these. The list is tested under concurrent adds, and then with part
 * of its lines kept in a file, where it must answer exactly like a plain vector given the same
 * edits.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/_functions_string_utils.h"
#include "common/uDataFile.h"
#include "common/uStringList.h"

using namespace vorsa;

TEST(StringUtils, CaseFoldingIsConsistentForMixedInput) {
  EXPECT_TRUE(sameTextNoCase("Daily", "dAILY"));
  EXPECT_TRUE(sameTextNoCase("Ärger", "äRGER"));
  // Bytes that are not UTF-8 are compared as they are, so FF and FE differ although the letters
  // before them match.
  EXPECT_FALSE(sameTextNoCase("a\xFF", "A\xFE"));
  EXPECT_TRUE(sameTextNoCase("A\xFF", "a\xFF"));
  std::vector<std::string> v = {"b", "\xFF", "A", "ä", "a", "B"};
  // With an inconsistent order std::sort has undefined behaviour, hence the mix of letters, an
  // umlaut and a stray byte.
  std::sort(v.begin(), v.end(), lessTextNoCase);  // must be a strict weak order
  EXPECT_EQ(v[0], "A");
  EXPECT_EQ(v[1], "a");
}

// "Büro" has five bytes but four characters, and a cut must not split the ü. A byte that is not
// UTF-8 counts as one character.
TEST(StringUtils, CharacterCountsAndCuts) {
  EXPECT_EQ(charCount("Büro"), 4);
  EXPECT_EQ(leftChars("Büro", 2), "Bü");
  EXPECT_EQ(charCount("\xFF\xFE"), 2);
  EXPECT_EQ(leftChars("\xFF\xFE\xFD", 2), "\xFF\xFE");
}

TEST(StringUtils, ParsingIsWholeText) {
  EXPECT_EQ(parseInt64(" 12 "), 12);
  EXPECT_EQ(parseInt64("-3"), -3);
  EXPECT_FALSE(parseInt64("12a"));
  EXPECT_FALSE(parseInt64(""));
  // The number fits in 64 bits but not in an int.
  EXPECT_FALSE(parseInt("99999999999"));
}

TEST(StringUtils, LogEscapingKeepsLinesWhole) {
  EXPECT_EQ(escapeForLog("a\nb"), "a\\x0Ab");
  // The stray byte is written as hex while the valid ü stays readable.
  EXPECT_EQ(escapeForLog("ok\xFFü"), "ok\\xFFü");
  EXPECT_EQ(splitString("a||b", '|'), (std::vector<std::string>{"a", "", "b"}));
}

TEST(ThreadStringList, ConcurrentAddsLoseNothing) {
  TThreadStringList list;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&list, t] {
      for (int i = 0; i < 1000; ++i) list.add(std::to_string(t) + ":" + std::to_string(i));
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(list.count(), 4000);
  list.lock();
  // An index before the start inserts at the front, and reading past the end gives an empty text.
  list.insert(-5, "first");
  list.unlock();
  EXPECT_EQ(list.item(0), "first");
  EXPECT_EQ(list.item(99999), "");
  list.setText("x\r\ny\n");
  EXPECT_EQ(list.text(), "x\r\ny\r\n");
}

// Blanks are removed from iFrom onwards and at the end. "<x> a b  " from 3 becomes "<x>a b", while
// "  <x>  a" from 2 stays as it is, because no blank stands at position 2 or at the end. A start
// past the end changes nothing.
TEST(StringUtils, TrimInPlaceLeavesWhatComesBeforeTheStart) {
  struct TCase {
    std::string sIn;
    size_t iFrom;
    std::string sOut;
  } cases[] = {
      {" \t a b \r\n", 0, "a b"}, {"<x> a b  ", 3, "<x>a b"}, {"<x>   ", 3, "<x>"},
      {"  <x>  a", 2, "  <x>  a"}, {"ab", 5, "ab"},     {"", 0, ""},
  };
  for (TCase& c : cases) {
    std::string s = c.sIn;
    trimInPlace(s, c.iFrom);
    EXPECT_EQ(s, c.sOut) << c.sIn << " from " << c.iFrom;
  }
}

TEST(StringUtils, ParentViewIsParentPath) {
  // The view must agree with the version that returns a string, also for trailing and doubled
  // slashes and for empty text.
  for (const char* p : {"/a/b/c", "/a/b/", "/a", "/", "a", "a/b", "//a//", ""})
    EXPECT_EQ(std::string(parentView(p)), parentPath(p)) << p;
  EXPECT_EQ(parentView("/a/b/c.txt"), "/a/b");
  EXPECT_EQ(parentView("/top"), "/");
  EXPECT_EQ(parentView("name"), ".");
}

TEST(StringUtils, SubstituteFillsPlaceholdersInOrderOnly) {
  EXPECT_EQ(substitute("Thread %d: %s", {"1", "a%sb"}), "Thread 1: a%sb");  // values are never re-read
  // A placeholder without a value stays in the text, and %% becomes one percent sign.
  EXPECT_EQ(substitute("100%% %s %s", {"x"}), "100% x %s");
}

// A spilling list answers every call as a plain one does, whichever lines
// went to its file; the file is unnamed and nothing stays behind.
TEST(ThreadStringList, SpilledLinesBehaveLikeLinesInMemory) {
  // mkdtemp writes the final name over the X characters, so this must be an array that can be
  // changed.
  char folder[] = "/tmp/spill-test-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  TThreadStringList list;
  list.setSpillFolder(folder, 3);
  std::vector<std::string> ref;
  // Compares the list with the reference through its count, all lines, single items and joined
  // text. The ASSERT leaves only this lambda, before the items are read with a wrong count.
  auto same = [&](const char* sStep) {
    SCOPED_TRACE(sStep);
    ASSERT_EQ(list.count(), int(ref.size()));
    EXPECT_EQ(list.lines(), ref);
    for (size_t i = 0; i < ref.size(); ++i) EXPECT_EQ(list.item(int(i)), ref[i]);
    std::string text;
    for (const std::string& l : ref) text += l + "\r\n";
    EXPECT_EQ(list.text(), text);
  };
  for (int i = 0; i < 20; ++i) {
    // Empty lines, line breaks and zero bytes survive the file.
    std::string l = i % 5 == 0 ? std::string() : "line " + std::to_string(i) + (i % 3 ? "" : "\n\r");
    // A zero byte inside the line shows that lines are not stored as C strings.
    if (i == 7) l += std::string(1, '\0') + "x";
    list.add(l);
    ref.push_back(l);
  }
  same("added");
  list.insert(2, "inserted");
  ref.insert(ref.begin() + 2, "inserted");
  same("inserted in the spilled part");
  list.remove(1);
  ref.erase(ref.begin() + 1);
  list.setItem(0, "changed");
  ref[0] = "changed";
  same("removed and changed");
  for (int i = 0; i < 10; ++i) {
    list.add("more " + std::to_string(i));
    ref.push_back("more " + std::to_string(i));
  }
  // The list holds 20 + 1 - 1 + 10 = 30 lines here, so the cut goes back past the new lines into
  // the first batch.
  list.truncate(15);
  ref.resize(15);
  same("cut");
  int seen = 0;
  // The callback returns false on the fourth line, so a fifth call would show up in the count.
  list.forEachLine([&](std::string_view) { return ++seen < 4; });
  EXPECT_EQ(seen, 4) << "stops when told";
  list.clear();
  ref.clear();
  same("cleared");
  list.add("again");
  ref.push_back("again");
  same("after clearing");
  // rmdir fails on a folder that is not empty, and the list is still alive here, so its file
  // cannot have a name in the folder even while in use.
  EXPECT_EQ(::rmdir(folder), 0) << "no file left in the folder";
}
