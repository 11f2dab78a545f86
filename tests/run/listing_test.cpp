/*
 * Runs the folder listing on real temporary trees and checks the names, metadata, notices and
 * error counts it gives, then the filter, pattern and attribute rules that thin a listing out.
 * makeTree builds a tree, a TListOptions carries the root, the lists and the callbacks, the
 * listing fills a TInventory, and namesOf turns that into sorted names to compare. Cancel and
 * pause travel through the flags in appState(), which callbacks set in the middle of a walk, so
 * the fixture clears them after each test. Tests about missing permissions do their walk without
 * root rights and compare the text it returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ctime>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "platform/_functions_files.h"
#include "run/_functions_get_files_in_directory.h"
#include "support/uTestSupport.h"

using namespace vorsa;

namespace {

// Builds a tree from a short description: "a/b.txt" is a file (its content is
// its own name), "c/" an empty folder; parents are made as needed.
void makeTree(const std::string& sRoot, const std::vector<std::string>& slItems) {
  // The root is made first, so that an empty item list still leaves a folder to walk.
  ensureDirectory(sRoot, 0755);
  for (const std::string& s : slItems) {
    const std::string sPath = sRoot + "/" + s;
    // Looking at the last character needs a non-empty item. For "c/" the slash is cut off before
    // the folder is made. An ASSERT that fails in here leaves just this helper, which is also why
    // it has to return void.
    if (s.back() == '/') {
      ASSERT_TRUE(ensureDirectory(sPath.substr(0, sPath.size() - 1), 0755)) << s;
    } else {
      ASSERT_TRUE(ensureDirectory(parentPath(sPath), 0755)) << s;
      ASSERT_TRUE(writeFileAtomic(sPath, s, 0644)) << s;
    }
  }
}

// Takes the inventory by value, so sorting for the comparison does not change the order in the
// caller's own copy.
std::vector<std::string> namesOf(TInventory inv) {
  sortInventory(inv);
  std::vector<std::string> r;
  for (const auto& e : inv) r.push_back(e.sFileName);
  return r;
}

// Returns a pointer into the inventory, or null when the name is not there. The pointer goes stale
// as soon as the inventory is filled again, so callers look the entry up anew after a second
// listing.
const TFileListEntry_Compare* entryNamed(const TInventory& inv, const std::string& sName) {
  for (const auto& e : inv)
    if (e.sFileName == sName) return &e;
  return nullptr;
}

// Callback for nftw in TearDown. FTW_DEPTH hands over the content of a folder before the folder,
// so remove() finds it empty by then, and FTW_PHYS hands over links themselves rather than what
// they point to.
int removeEntry(const char* sPath, const struct stat*, int, struct FTW*) { return ::remove(sPath); }

// Every test leaves the shared flags as it found them. The tree is removed
// here because the temporary folder's own clean-up cannot delete names that
// are not valid UTF-8.
class TListingTest : public ::testing::Test {
protected:
  // The flags belong to the whole process: a cancel left set would end the listing of the next
  // test before it looked at anything, and a pause left set would keep that listing waiting.
  void TearDown() override {
    appState().bCancelPending = false;
    appState().bPaused = false;
    ::nftw(FaTemp.file("src").c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  // Destroyed after TearDown has run, so the removal there still finds the tree in place.
  test::TTempDir FaTemp;
};

}  // namespace

TEST_F(TListingTest, RootSpellingsListTheSameNamesWithMetadata) {
  const std::string sRoot = FaTemp.file("src");
  makeTree(sRoot, {"a/b.txt", "c/", ".hidden", "top.dat"});
  ASSERT_EQ(::chmod((sRoot + "/top.dat").c_str(), 0444), 0);
  ASSERT_EQ(::symlink(sRoot.c_str(), FaTemp.file("rootlink").c_str()), 0);
  const std::vector<std::string> expected = {".hidden", "a", "a/b.txt", "c", "top.dat"};

  // The spellings cover trailing slashes, leading blanks, "." parts and a link to the root. A link
  // given as the root is followed, unlike links found during the walk. The names must be relative
  // and the same each time, since the two sides of a run are matched by them.
  for (const std::string& sSpelling :
       {sRoot, sRoot + "/", sRoot + "//", "  " + sRoot + "/.", FaTemp.path() + "/./src", FaTemp.file("rootlink")}) {
    TListOptions o;
    o.sRoot = sSpelling;
    TInventory inv;
    const TListResult r = listFolder(o, inv);
    EXPECT_TRUE(r.bOk) << sSpelling;
    EXPECT_EQ(namesOf(inv), expected) << sSpelling;
  }

  TListOptions o;
  o.sRoot = sRoot;
  TInventory inv;
  listFolder(o, inv);
  const auto* pFile = entryNamed(inv, "a/b.txt");
  const auto* pDir = entryNamed(inv, "a");
  ASSERT_TRUE(pFile && pDir);
  // makeTree writes the item's own name as content, and "a/b.txt" has 7 characters.
  EXPECT_EQ(pFile->iFileSize, 7);
  EXPECT_TRUE(pFile->bIsFile);
  EXPECT_GT(pFile->aFileDate, 0);
  EXPECT_EQ(pFile->lastWriteTime(), 0) << "times only with details";
  EXPECT_EQ(pFile->iLastAccessTime, 0);
  EXPECT_FALSE(pDir->bIsFile);
  // Compared for equality, so a stray extra bit fails the test too. A folder carries just the
  // directory bit and size 0, whatever size the file system reports for it.
  EXPECT_EQ(pDir->aAttr, uint32_t(faDirectory));
  EXPECT_EQ(pDir->iFileSize, 0);
  EXPECT_EQ(entryNamed(inv, ".hidden")->aAttr, uint32_t(faHidden));
  EXPECT_EQ(entryNamed(inv, "top.dat")->aAttr, uint32_t(faReadOnly));
  EXPECT_EQ(entryNamed(inv, "top.dat")->iMode, 0444u);

  // Lists again into the same inventory, which replaces its content. That is why pFile is looked
  // up again before it is used.
  o.bDetails = true;
  listFolder(o, inv);
  pFile = entryNamed(inv, "a/b.txt");
  EXPECT_EQ(pFile->lastWriteTime(), pFile->aFileDate);
  EXPECT_GT(pFile->iLastAccessTime, 0);
}

TEST_F(TListingTest, EmptyRootListsNothingAndSaysSoButTheSystemRootIsAFolder) {
  for (const char* sRoot : {"", "   "}) {
    TListOptions o;
    o.sRoot = sRoot;
    // The inventory starts with one entry in it, to show that a refused listing empties it.
    // Otherwise old entries could be taken for the content of the folder.
    TInventory inv{TFileListEntry_Compare{}};
    const TListResult r = listFolderFiltered(o, inv);
    EXPECT_FALSE(r.bOk) << "'" << sRoot << "'";
    EXPECT_TRUE(inv.empty()) << "'" << sRoot << "'";
  }
  for (const char* sRoot : {"/", "//", "/./"}) {
    TListOptions o;
    o.sRoot = sRoot;
    // Keeps the walk at the top level; without this the test would go through the whole system.
    o.bIncludeSubfolders = false;
    TInventory inv;
    EXPECT_TRUE(listFolder(o, inv).bOk) << "'" << sRoot << "'";
    EXPECT_NE(entryNamed(inv, "tmp"), nullptr) << "'" << sRoot << "'";
  }
  TListOptions o;
  o.sRoot = FaTemp.file("missing");
  TInventory inv;
  const TListResult r = listFolder(o, inv);
  EXPECT_FALSE(r.bOk);
  EXPECT_EQ(r.iErrno, ENOENT);
}

TEST_F(TListingTest, SymlinksAreListedAsLinksAndNeverEntered) {
  makeTree(FaTemp.file("outside"), {"secret.txt", "deep/more.txt"});
  const std::string sRoot = FaTemp.file("src");
  makeTree(sRoot, {"f.txt"});
  // This link leads to a folder that has content, so a walk that entered it would add names such
  // as "dirlink/secret.txt" to the list below.
  ASSERT_EQ(::symlink(FaTemp.file("outside").c_str(), (sRoot + "/dirlink").c_str()), 0);
  ASSERT_EQ(::symlink("f.txt", (sRoot + "/filelink").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (sRoot + "/dangling").c_str()), 0);

  for (bool bFiltered : {false, true}) {
    TListOptions o;
    o.sRoot = sRoot;
    TInventory inv;
    bFiltered ? listFolderFiltered(o, inv) : listFolder(o, inv);
    EXPECT_EQ(namesOf(inv), (std::vector<std::string>{"dangling", "dirlink", "f.txt", "filelink"}));
    for (const char* sLink : {"dirlink", "filelink", "dangling"}) {
      const auto* p = entryNamed(inv, sLink);
      ASSERT_TRUE(p) << sLink;
      // A link counts as a file even when it points to a folder or to nothing, because the link
      // itself is the entry. Its attributes hold the link bit alone.
      EXPECT_TRUE(p->bIsFile) << sLink;
      EXPECT_EQ(p->aAttr, uint32_t(faSymLink)) << sLink;
    }
  }
}

TEST_F(TListingTest, SpecialFilesAreSkippedWithOneLineEach) {
  const std::string sRoot = FaTemp.file("src");
  makeTree(sRoot, {"keep.txt", "sub/"});
  ASSERT_EQ(::mkfifo((sRoot + "/pipe").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((sRoot + "/sub/pipe2").c_str(), 0644), 0);

  for (int iLanguage : {0, 1}) {
    std::vector<TListNotice> notices;
    TListOptions o;
    o.sRoot = sRoot;
    o.iLanguage = iLanguage;
    // Collects the notices; the vector is declared inside the loop, so each language starts with
    // none.
    o.aOnNotice = [&](const TListNotice& n) { notices.push_back(n); };
    TInventory inv;
    const TListResult r = listFolder(o, inv);
    EXPECT_TRUE(r.bOk);
    EXPECT_EQ(r.iErrors, 0) << "a skipped FIFO is information, not an error";
    EXPECT_EQ(namesOf(inv), (std::vector<std::string>{"keep.txt", "sub"}));
    ASSERT_EQ(notices.size(), 2u);
    // A folder hands out its entries in no fixed order, so the notices are sorted by path before
    // they are indexed. "pipe" then comes before "sub/pipe2".
    std::sort(notices.begin(), notices.end(), [](auto& a, auto& b) { return a.sPath < b.sPath; });
    EXPECT_EQ(notices[0].aKind, lnSkippedSpecial);
    EXPECT_EQ(notices[0].sPath, sRoot + "/pipe");
    EXPECT_EQ(notices[0].sText, (iLanguage == 0 ? "Übersprungen (keine reguläre Datei): " : "Skipped (not a regular file): ") +
                                    sRoot + "/pipe");
  }
}

TEST_F(TListingTest, ByteNamesAreListedAndFoundExactly) {
  const std::string sRoot = FaTemp.file("src");
  // Three names that differ only in case, one with a byte that is not valid UTF-8, one with a line
  // break and one below a folder with an umlaut. Names are plain bytes here: nothing may be
  // folded, repaired or cut.
  makeTree(sRoot, {"Readme.txt", "readme.txt", "README.TXT", "bad\xFFname", "line\nbreak", "Büro/x"});
  TListOptions o;
  o.sRoot = sRoot;
  TInventory inv;
  ASSERT_TRUE(listFolder(o, inv).bOk);
  sortInventory(inv);
  // Six items were asked for; the seventh entry is the folder "Büro", made as a parent.
  ASSERT_EQ(inv.size(), 7u);
  for (const char* sName : {"Readme.txt", "readme.txt", "README.TXT", "bad\xFFname", "line\nbreak", "Büro", "Büro/x"}) {
    const int64_t i = findInInventory(inv, sName);
    ASSERT_GE(i, 0) << sName;
    EXPECT_EQ(inv[size_t(i)].sFileName, sName);
  }
  // Differs only in case from three listed names, so a search that ignored case would find one.
  // "bad" checks that a mere beginning of a name is no match.
  EXPECT_EQ(findInInventory(inv, "readme.TXT"), -1);
  EXPECT_EQ(findInInventory(inv, "bad"), -1);
  EXPECT_EQ(findInInventory(TInventory{}, "x"), -1);
}

TEST_F(TListingTest, TrashFolderAtTheTopIsNeverListed) {
  // The folder name ends in the user's id, for example ".Trash-1000" for user 1000, so it has to
  // be put together at run time.
  const std::string sTrash = ".Trash-" + std::to_string(::getuid());
  const std::string sRoot = FaTemp.file("dest");
  makeTree(sRoot, {sTrash + "/files/old.txt", "sub/" + sTrash + "/kept.txt", "a.txt"});
  TListOptions o;
  o.sRoot = sRoot;
  TInventory inv;
  listFolder(o, inv);
  // Below the top of a file system the name is an ordinary folder.
  EXPECT_EQ(namesOf(inv), (std::vector<std::string>{"a.txt", "sub", "sub/" + sTrash, "sub/" + sTrash + "/kept.txt"}));
}

TEST_F(TListingTest, UnreadableSubfolderIsReportedAndTheWalkGoesOn) {
  // Root reads every folder: as root the walk runs as nobody, in a tree nobody can reach.
  const test::TTempDir shared(test::taOthersCanEnter);
  ASSERT_TRUE(shared.ok()) << shared.error();
  const std::string sRoot = shared.file("src");
  makeTree(sRoot, {"a/x.txt", "locked/inner.txt", "z/y.txt"});
  // Opening the tree comes before the chmod on "locked", so that the closed folder is the last
  // change and the state the walk meets.
  ASSERT_TRUE(test::openTreeToOthers(sRoot));
  ASSERT_EQ(::chmod((sRoot + "/locked").c_str(), 0), 0);

  // The walk writes what it saw into one text and the check is made on that text afterwards.
  // Unlike in the other tests, no EXPECT stands inside the lambda.
  const std::string sOut = test::runWithoutRootRights([&] {
    std::string s;
    TListOptions o;
    o.sRoot = sRoot;
    o.iLanguage = 1;
    o.aOnNotice = [&](const TListNotice& n) { s += "notice " + std::to_string(n.aKind) + " " + n.sText + "\n"; };
    TInventory inv;
    const TListResult r = listFolder(o, inv);
    s += "ok " + std::to_string(r.bOk) + " errors " + std::to_string(r.iErrors) + "\n";
    for (const auto& sDir : r.slUnreadable) s += "unreadable " + sDir + "\n";
    for (const auto& sName : namesOf(inv)) s += "entry " + sName + "\n";
    return s;
  });
  // The folder stays in the listing as an entry, since its parent can be read, and it is also
  // reported as unreadable so that its missing content is not taken for deleted. The listing
  // remains ok with one error. The notice kind appears as its number, so reordering that enum
  // changes this text.
  EXPECT_EQ(sOut, "notice 1 Cannot read folder: " + sRoot + "/locked (Permission denied)\n"
                  "ok 1 errors 1\n"
                  "unreadable locked\n"
                  "entry a\nentry a/x.txt\nentry locked\nentry z\nentry z/y.txt\n");
  ::chmod((sRoot + "/locked").c_str(), 0755);
}

TEST_F(TListingTest, SearchableButNotReadableEntriesAreReportedOneByOne) {
  const test::TTempDir shared(test::taOthersCanEnter);
  ASSERT_TRUE(shared.ok()) << shared.error();
  const std::string sRoot = shared.file("src");
  // With mode 0444 on "noexec" its two direct entries can be named but not examined, so each is
  // reported by itself. "noexec/sub/g.txt" is not reported: without knowing what "sub" is, the
  // walk does not go into it. That makes two errors, not three.
  makeTree(sRoot, {"a.txt", "noexec/f.txt", "noexec/sub/g.txt"});
  ASSERT_TRUE(test::openTreeToOthers(sRoot));
  // Readable, not searchable: the names come, nothing about them can be read.
  ASSERT_EQ(::chmod((sRoot + "/noexec").c_str(), 0444), 0);

  const std::string sOut = test::runWithoutRootRights([&] {
    std::string s;
    TListOptions o;
    o.sRoot = sRoot;
    TInventory inv;
    const TListResult r = listFolder(o, inv);
    s += "errors " + std::to_string(r.iErrors) + "\n";
    // Sorted in a copy, because the result is const and its order follows the order in which the
    // folder was read.
    std::vector<std::string> unreadable = r.slUnreadable;
    std::sort(unreadable.begin(), unreadable.end());
    for (const auto& sName : unreadable) s += "unreadable " + sName + "\n";
    for (const auto& sName : namesOf(inv)) s += "entry " + sName + "\n";
    return s;
  });
  ::chmod((sRoot + "/noexec").c_str(), 0755);
  EXPECT_EQ(sOut, "errors 2\nunreadable noexec/f.txt\nunreadable noexec/sub\nentry a.txt\nentry noexec\n");
}

TEST_F(TListingTest, OwnTemporaryItemsAreNotListedAndRemovedOnlyWhenAsked) {
  const std::string sRoot = FaTemp.file("src");
  // Near misses that must count as user data. "draft", "Ab12C" and "notes" have five characters
  // after the dash instead of six, "a.txt.vorsa-Ab12Cd" lacks the leading dot, ".vorsa-Ab12Cd" has
  // no file name before the mark, and the last one goes on after the six characters.
  const std::vector<std::string> data = {
      "a.txt", ".a.txt.vorsa-draft", "a.txt.vorsa-Ab12Cd", ".vorsa-Ab12Cd", ".a.txt.vorsa-Ab12C",
      ".vorsa-archive-notes", "sub/.vorsa-archive-Ab12Cd.txt"};
  // Real temporary names: a dot, a file name, ".vorsa-" and six characters, or ".vorsa-archive-"
  // and six characters for a folder with its parts.
  const std::vector<std::string> temporary = {".a.txt.vorsa-Ab12Cd", "sub/.b.vorsa-zzzzzz",
                                              ".vorsa-archive-Qw12Er/part.7z.001"};
  std::vector<std::string> all = data;
  all.insert(all.end(), temporary.begin(), temporary.end());
  makeTree(sRoot, all);
  // A link to a temporary name is a temporary item too; the folder it points to is left alone.
  makeTree(FaTemp.file("outside"), {".x.vorsa-123456"});
  ASSERT_EQ(::symlink(FaTemp.file("outside").c_str(), (sRoot + "/.link.vorsa-Ab12Cd").c_str()), 0);
  ASSERT_EQ(::symlink(FaTemp.file("outside").c_str(), (sRoot + "/outside").c_str()), 0);
  // Starts with the entries the data list does not name itself, the link "outside" and the folder
  // "sub". "a.txt" is here already, so the loop leaves it out to avoid a duplicate.
  std::vector<std::string> expected = {"a.txt", "outside", "sub"};
  for (const std::string& s : data)
    if (s != "a.txt") expected.push_back(s);
  std::sort(expected.begin(), expected.end());

  std::vector<TListNotice> notices;
  TListOptions o;
  o.sRoot = sRoot;
  o.aOnNotice = [&](const TListNotice& n) { notices.push_back(n); };
  TInventory inv;
  ASSERT_TRUE(listFolder(o, inv).bOk);
  EXPECT_EQ(namesOf(inv), expected);
  // Hiding the temporaries from the listing is silent; a notice comes when one is removed or
  // cannot be.
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(fileExists(sRoot + "/.a.txt.vorsa-Ab12Cd")) << "removed without being asked";

  // The same tree is listed again with removal on, this time through the filtered entry point. The
  // names must be the same as before, because the removed items were not listed in the first
  // place.
  o.bRemoveStaleTemporaries = true;
  ASSERT_TRUE(listFolderFiltered(o, inv).bOk);
  EXPECT_EQ(namesOf(inv), expected);
  for (const std::string& s : temporary) EXPECT_FALSE(pathExists(sRoot + "/" + s)) << s;
  EXPECT_FALSE(pathExists(sRoot + "/.vorsa-archive-Qw12Er"));
  EXPECT_FALSE(pathExists(sRoot + "/.link.vorsa-Ab12Cd"));
  // The link with the temporary name is gone, yet the file behind it is still there. That file has
  // a temporary name as well, so a removal that followed either link would have deleted it.
  EXPECT_TRUE(fileExists(FaTemp.file("outside/.x.vorsa-123456")));
  for (const std::string& s : data) EXPECT_TRUE(fileExists(sRoot + "/" + s)) << s;
  // Three temporaries and the link. The archive folder gives one notice for itself and none for
  // the part inside it.
  ASSERT_EQ(notices.size(), 4u);
  for (const TListNotice& n : notices) {
    EXPECT_EQ(n.aKind, lnStaleTemporaryRemoved) << n.sText;
    EXPECT_FALSE(n.isError());
  }
}

TEST_F(TListingTest, ArchiveBuildFolderWithForeignContentIsLeftAndReported) {
  const std::string sRoot = FaTemp.file("src");
  // Beside an archive part the build folder holds a subfolder with a file of the user. Removing
  // the whole folder would destroy that file, so it is left in place and reported as an error. It
  // is still kept out of the listing.
  makeTree(sRoot, {"a.txt", ".vorsa-archive-Ab12Cd/part.7z", ".vorsa-archive-Ab12Cd/deeper/user.txt"});
  std::vector<TListNotice> notices;
  TListOptions o;
  o.sRoot = sRoot;
  o.bRemoveStaleTemporaries = true;
  o.aOnNotice = [&](const TListNotice& n) { notices.push_back(n); };
  TInventory inv;
  const TListResult r = listFolder(o, inv);
  EXPECT_EQ(namesOf(inv), std::vector<std::string>{"a.txt"});
  EXPECT_TRUE(fileExists(sRoot + "/.vorsa-archive-Ab12Cd/deeper/user.txt"));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].aKind, lnStaleTemporaryNotRemoved);
  EXPECT_TRUE(notices[0].isError());
  EXPECT_EQ(r.iErrors, 1);
}

TEST_F(TListingTest, CancelStopsAtOnceAndDropsThePartialInventory) {
  const std::string sRoot = FaTemp.file("src");
  makeTree(sRoot, {"f.txt"});
  // Each FIFO gives a notice, so there are 20 chances to see a walk that goes on after the cancel.
  // Whatever order the folder is read in, the first FIFO met sets the flag and no second notice
  // may follow.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(::mkfifo((sRoot + "/p" + std::to_string(i)).c_str(), 0644), 0);
  int iNotices = 0;
  TListOptions o;
  o.sRoot = sRoot;
  o.aOnNotice = [&](const TListNotice&) {
    ++iNotices;
    appState().bCancelPending = true;
  };
  TInventory inv;
  const TListResult r = listFolder(o, inv);
  EXPECT_TRUE(r.bCancelled);
  EXPECT_FALSE(r.bOk);
  EXPECT_EQ(iNotices, 1) << "no entry may be looked at after the cancel";
  // "f.txt" may have been listed before the cancel. It must not remain, or a caller could take a
  // partial listing for the whole folder.
  EXPECT_TRUE(inv.empty());

  // A cancel that came before the listing started: nothing is looked at.
  iNotices = 0;
  // The flag is still set from the first listing, which is what this second call needs.
  const TListResult early = listFolderFiltered(o, inv);
  EXPECT_TRUE(early.bCancelled);
  EXPECT_EQ(iNotices, 0);
  EXPECT_TRUE(inv.empty());
}

TEST_F(TListingTest, PauseWaitsWhilePumpingAndCancelEndsThePause) {
  const std::string sRoot = FaTemp.file("src");
  makeTree(sRoot, {"a.txt", "b.txt"});
  struct TCase {
    bool bCancelInPause;
    bool bExpectCancelled;
  };
  for (const TCase& c : {TCase{false, false}, TCase{true, true}}) {
    appState().bPaused = true;
    int iPumps = 0;
    TListOptions o;
    o.sRoot = sRoot;
    o.aPumpEvents = [&] {
      // The listing calls this while it waits, so the third call is where the pause ends. In the
      // cancel case bPaused stays true on purpose: the cancel alone has to end the wait, or the
      // listing would hang here.
      if (++iPumps == 3) {
        if (c.bCancelInPause) appState().bCancelPending = true;
        else appState().bPaused = false;
      }
    };
    TInventory inv;
    const TListResult r = listFolder(o, inv);
    EXPECT_EQ(r.bCancelled, c.bExpectCancelled);
    EXPECT_GE(iPumps, 3);
    // A cancelled listing leaves nothing behind, while a resumed one goes on to list both files.
    EXPECT_EQ(inv.size(), c.bExpectCancelled ? 0u : 2u);
    appState().bPaused = false;
    appState().bCancelPending = false;
  }
}

// ---- two walkers -------------------------------------------------------------

namespace {
// Everything a listing gives that a run reads, in an order that does not
// depend on which thread listed what.
std::string listingReport(TListOptions o, bool bFiltered, bool bAnyOrder) {
  std::vector<std::string> notices;
  // The options came in by value, so the walker mode and the notice callback set here do not reach
  // the caller, who uses the same options for both modes.
  o.bAnyOrder = bAnyOrder;
  // Adds to a plain vector without a lock, so this relies on the listing not running two notice
  // callbacks at the same time, even with two walkers.
  o.aOnNotice = [&](const TListNotice& n) { notices.push_back(n.sPath + " " + std::to_string(n.aKind) + " " + n.sText); };
  TInventory inv;
  const TListResult r = bFiltered ? listFolderFiltered(o, inv) : listFolder(o, inv);
  sortInventory(inv);
  std::sort(notices.begin(), notices.end());
  std::vector<std::string> unreadable = r.slUnreadable;
  std::sort(unreadable.begin(), unreadable.end());
  std::string s = "ok " + std::to_string(r.bOk) + " cancelled " + std::to_string(r.bCancelled) + " errors " +
                  std::to_string(r.iErrors) + " errno " + std::to_string(r.iErrno) + "\n";
  for (const std::string& n : notices) s += "notice " + n + "\n";
  for (const std::string& u : unreadable) s += "unreadable " + u + "\n";
  // Writes the entry's fields out as text, so a difference in size, date, mode or details shows up
  // as well as a missing name.
  for (const TFileListEntry_Compare& e : inv)
    s += e.sFileName + " " + std::to_string(e.iFileSize) + " " + std::to_string(e.aFileDate) + " " +
         std::to_string(e.aAttr) + " " + std::to_string(e.iMode) + " " + std::to_string(e.bIsFile) + " " +
         std::to_string(e.bHasDetails) + " " + std::to_string(e.iLastAccessTime) + "\n";
  return s;
}
}  // namespace

// A second thread lists part of the tree when the caller sorts anyway: the
// same entries, notices and unreadable places as one walker, whatever the
// shape of the tree (wide, deep, one big branch), with filters, links, special
// files, folders that cannot be read and stale temporaries to remove.
TEST_F(TListingTest, TwoWalkersListExactlyWhatOneWalkerLists) {
  const test::TTempDir shared(test::taOthersCanEnter);
  ASSERT_TRUE(shared.ok()) << shared.error();
  const std::string sRoot = shared.file("src");
  // The long chain under "deep" gives little to share between walkers, the 40 "wide" folders with
  // 12 files each give a lot, and "big" puts 30 subfolders below a single entry of the root.
  std::vector<std::string> items = {"top.txt", "deep/a/b/c/d/e/f/g.txt", "deep/a/b/side.txt", "empty/",
                                    "locked/hidden.txt", "noexec/f.txt", "noexec/sub/g.txt"};
  for (int d = 0; d < 40; ++d)
    for (int f = 0; f < 12; ++f) items.push_back("wide" + std::to_string(d) + "/f" + std::to_string(f) + ".bin");
  for (int d = 0; d < 30; ++d)
    for (int f = 0; f < 5; ++f) items.push_back("big/s" + std::to_string(d) + "/t" + std::to_string(f) + ".log");
  makeTree(sRoot, items);
  // A link to a folder inside the tree: if a walker followed it, the content of "deep" would be
  // listed twice.
  ASSERT_EQ(::symlink((sRoot + "/deep").c_str(), (sRoot + "/big/s3/link").c_str()), 0);
  ASSERT_EQ(::mkfifo((sRoot + "/wide7/pipe").c_str(), 0644), 0);
  ASSERT_TRUE(test::openTreeToOthers(sRoot));
  ASSERT_EQ(::chmod((sRoot + "/locked").c_str(), 0), 0);
  ASSERT_EQ(::chmod((sRoot + "/noexec").c_str(), 0444), 0);

  const std::string sOut = test::runWithoutRootRights([&] {
    std::string s;
    struct TCase {
      const char* sName;
      bool bFiltered;
      std::vector<std::string> slInclude, slExclude;
      bool bDetails;
    };
    const std::vector<TCase> cases = {{"unfiltered", false, {}, {}, false},
                                      {"details", false, {}, {}, true},
                                      {"filtered", true, {"*"}, {"wide3/", "*/s1*", "*.txt"}, false}};
    for (const TCase& c : cases) {
      TListOptions o;
      o.sRoot = sRoot;
      o.iLanguage = 1;
      o.bDetails = c.bDetails;
      o.slInclude = c.slInclude;
      o.slExclude = c.slExclude;
      const std::string one = listingReport(o, c.bFiltered, false);
      // Two reports that are both empty would compare equal, so a name that has to be listed is
      // looked for first. The filtered case looks for another one, "big/s29/t4.log", which none of
      // its three excludes touches.
      if (one.find(c.bFiltered ? "big/s29/t4.log" : "wide39/f11.bin") == std::string::npos)
        s += std::string(c.sName) + ": fixture not listed\n" + one;
      for (int i = 0; i < 5; ++i)  // other interleavings of the two threads
        if (const std::string two = listingReport(o, c.bFiltered, true); two != one)
          s += std::string(c.sName) + " differs:\n" + one + "---\n" + two;
    }
    return s;
  });
  ::chmod((sRoot + "/locked").c_str(), 0755);
  ::chmod((sRoot + "/noexec").c_str(), 0755);
  // Just differences and missing fixture names are written to the text, so empty means that all
  // repeats agreed.
  EXPECT_EQ(sOut, "");
}

TEST_F(TListingTest, TwoWalkersRemoveStaleTemporariesAndStopTogetherOnACancel) {
  const std::string sRoot = FaTemp.file("src");
  std::vector<std::string> items;
  // Spreads the stale files over 20 folders, so that both walkers can come across some of them.
  for (int d = 0; d < 20; ++d) {
    items.push_back("d" + std::to_string(d) + "/keep.txt");
    items.push_back("d" + std::to_string(d) + "/.keep.txt.vorsa-Ab12Cd");
  }
  makeTree(sRoot, items);
  TListOptions o;
  o.sRoot = sRoot;
  o.bAnyOrder = true;
  o.bRemoveStaleTemporaries = true;
  int iNotices = 0;
  o.aOnNotice = [&](const TListNotice& n) {
    EXPECT_EQ(n.aKind, lnStaleTemporaryRemoved) << n.sText;
    ++iNotices;
  };
  TInventory inv;
  ASSERT_TRUE(listFolder(o, inv).bOk);
  // 20 folders with one kept file each; the 20 stale files are not counted and give one notice
  // each instead.
  EXPECT_EQ(inv.size(), 40u);
  EXPECT_EQ(iNotices, 20);
  for (int d = 0; d < 20; ++d) EXPECT_FALSE(pathExists(sRoot + "/d" + std::to_string(d) + "/.keep.txt.vorsa-Ab12Cd"));

  // A cancel while both list: both end, nothing of the partial listing stays.
  int iPumps = 0;
  // The first call from the listing sets the cancel, so it arrives while the walk is under way and
  // not before it. The inventory still holds the 40 entries of the first listing, and those must
  // go as well.
  o.aPumpEvents = [&] {
    if (++iPumps == 1) appState().bCancelPending = true;
  };
  const TListResult r = listFolder(o, inv);
  EXPECT_TRUE(r.bCancelled);
  EXPECT_FALSE(r.bOk);
  EXPECT_TRUE(inv.empty());
}

// The filter cases over one fixture tree. The root's own name "data.tmp"
// matches "*.tmp" and "data": neither may exclude everything.
struct TFilterCase {
  // Used as the failure message and, through test::caseName, as the name of the test, so two cases
  // must not share a text.
  const char* sWhat;
  std::vector<std::string> slInclude;
  std::vector<std::string> slExclude;
  bool bSubfolders;
  // Has to be written in sorted order, since it is compared with the result of namesOf.
  std::vector<std::string> slExpected;
};

// All filter cases share one tree, built once before the first case and removed after the last.
// This works because the cases list it without changing it; a case that wrote to it would affect
// the others.
class TFilterListingTest : public ::testing::TestWithParam<TFilterCase> {
protected:
  static void SetUpTestSuite() {
    FpTemp = std::make_unique<test::TTempDir>();
    // The names are picked to tell rules apart: "a.tmp.bak" and "x.tmpfiles" have ".tmp" in the
    // middle, "guide.TXT" is in capitals, and "a1.log" and "a12.log" differ by one character.
    makeTree(root(), {"readme.txt", "a.tmp.bak", "x.tmpfiles/in.dat", "docs/guide.TXT", "docs/sub/deep.txt",
                      "empty/", "a1.log", "a12.log", ".hidden/h.txt"});
  }
  static void TearDownTestSuite() { FpTemp.reset(); }
  // Usable only between the set-up and the tear-down of the suite, as it goes through FpTemp. The
  // case table is outside that span, which is why it writes "{root}" instead of a path.
  static std::string root() { return FpTemp->file("data.tmp"); }
  static inline std::unique_ptr<test::TTempDir> FpTemp;
};

// The full tree in sorted order: the nine items and the four parent folders made for them.
const std::vector<std::string> kAll = {".hidden", ".hidden/h.txt", "a.tmp.bak", "a1.log", "a12.log", "docs",
                                       "docs/guide.TXT", "docs/sub", "docs/sub/deep.txt", "empty", "readme.txt",
                                       "x.tmpfiles", "x.tmpfiles/in.dat"};

TEST_P(TFilterListingTest, ListsExactlyTheExpectedNames) {
  const TFilterCase& c = GetParam();
  // Puts the real path in place of a leading "{root}", which is 6 characters long: "{root}/docs"
  // becomes the root followed by "/docs". Entries without it pass unchanged.
  auto withRoot = [](std::vector<std::string> sl) {
    for (auto& s : sl)
      if (s.rfind("{root}", 0) == 0) s = root() + s.substr(6);
    return sl;
  };
  TListOptions o;
  o.sRoot = root();
  o.bIncludeSubfolders = c.bSubfolders;
  o.slInclude = withRoot(c.slInclude);
  o.slExclude = withRoot(c.slExclude);
  TInventory inv;
  const TListResult r = listFolderFiltered(o, inv);
  EXPECT_TRUE(r.bOk);
  EXPECT_EQ(namesOf(inv), c.slExpected) << c.sWhat;
}

// Filter entries match more loosely than a plain path pattern: "*.tmp" also drops "a.tmp.bak" and
// "x.tmpfiles" with its content. A folder that is not let in is not entered, so including just
// "./docs/sub/deep.txt" lists nothing. "a?.log" drops "a1.log" but keeps "a12.log", and
// "readme.txt/" leaves the file alone because the slash asks for a folder.
INSTANTIATE_TEST_SUITE_P(
    Filters, TFilterListingTest,
    ::testing::Values(
        TFilterCase{"no lists", {}, {}, true, kAll},
        TFilterCase{"include star beside other entries", {"./docs/*", "*"}, {}, true, kAll},
        TFilterCase{"include star-dot-star", {"*.*"}, {}, true, kAll},
        TFilterCase{"exclude star-dot-star lists nothing", {}, {"readme.txt", "*.*"}, true, {}},
        TFilterCase{"exclude star lists nothing", {"*"}, {"*"}, true, {}},
        TFilterCase{"include folder entry takes the folder and all below",
                    {"./docs/*"}, {}, true, {"docs", "docs/guide.TXT", "docs/sub", "docs/sub/deep.txt"}},
        TFilterCase{"include file below a folder that is not included", {"./docs/sub/deep.txt"}, {}, true, {}},
        TFilterCase{"include a top-level file", {"./readme.txt", "  ./a1.log\r"}, {}, true, {"a1.log", "readme.txt"}},
        TFilterCase{"exclude *.tmp wraps to match anywhere below the root",
                    {}, {"*.tmp"}, true,
                    {".hidden", ".hidden/h.txt", "a1.log", "a12.log", "docs", "docs/guide.TXT", "docs/sub",
                     "docs/sub/deep.txt", "empty", "readme.txt"}},
        TFilterCase{"a pattern matching only the root's name excludes nothing", {}, {"data"}, true, kAll},
        TFilterCase{"patterns ignore letter case", {}, {"*.txt"}, true,
                    {".hidden", "a.tmp.bak", "a1.log", "a12.log", "docs", "docs/sub", "empty", "x.tmpfiles",
                     "x.tmpfiles/in.dat"}},
        TFilterCase{"question mark is one character", {}, {"a?.log"}, true,
                    {".hidden", ".hidden/h.txt", "a.tmp.bak", "a12.log", "docs", "docs/guide.TXT", "docs/sub",
                     "docs/sub/deep.txt", "empty", "readme.txt", "x.tmpfiles", "x.tmpfiles/in.dat"}},
        TFilterCase{"relative exclude of a folder drops its content", {}, {"./docs/sub"}, true,
                    {".hidden", ".hidden/h.txt", "a.tmp.bak", "a1.log", "a12.log", "docs", "docs/guide.TXT", "empty",
                     "readme.txt", "x.tmpfiles", "x.tmpfiles/in.dat"}},
        TFilterCase{"absolute exclude", {}, {"{root}/docs", "{root}//x.tmpfiles/"}, true,
                    {".hidden", ".hidden/h.txt", "a.tmp.bak", "a1.log", "a12.log", "empty", "readme.txt"}},
        TFilterCase{"absolute include with wildcard", {"{root}/DOCS/*"}, {}, true,
                    {"docs", "docs/guide.TXT", "docs/sub", "docs/sub/deep.txt"}},
        TFilterCase{"include and exclude together", {"./docs/*"}, {"deep*"}, true,
                    {"docs", "docs/guide.TXT", "docs/sub"}},
        TFilterCase{"a trailing slash means folders only", {}, {"sub/", "readme.txt/"}, true,
                    {".hidden", ".hidden/h.txt", "a.tmp.bak", "a1.log", "a12.log", "docs", "docs/guide.TXT", "empty",
                     "readme.txt", "x.tmpfiles", "x.tmpfiles/in.dat"}},
        TFilterCase{"without subfolders the filtered listing drops empty plain folders", {}, {}, false,
                    {".hidden", "a.tmp.bak", "a1.log", "a12.log", "docs", "readme.txt", "x.tmpfiles"}}),
    [](const auto& info) { return test::caseName(info.param.sWhat); });

// The counterpart to the last filter case: there the empty folder is dropped when subfolders are
// off, here it stays. "full" is listed without its content.
TEST_F(TListingTest, UnfilteredListingWithoutSubfoldersKeepsEmptyFolders) {
  const std::string sRoot = FaTemp.file("src");
  makeTree(sRoot, {"empty/", "full/x.txt", "f.txt"});
  TListOptions o;
  o.sRoot = sRoot;
  o.bIncludeSubfolders = false;
  TInventory inv;
  listFolder(o, inv);
  EXPECT_EQ(namesOf(inv), (std::vector<std::string>{"empty", "f.txt", "full"}));
}

// One path, one pattern and whether they match. Path and pattern together also form the test name,
// so a pair may appear just once.
struct TSpecCase {
  const char* sPath;
  const char* sSpec;
  bool bMatch;
};
class TPathSpecTest : public ::testing::TestWithParam<TSpecCase> {};
TEST_P(TPathSpecTest, Matches) {
  const TSpecCase& c = GetParam();
  EXPECT_EQ(matchesPathSpec(c.sPath, c.sSpec), c.bMatch) << c.sPath << " / " << c.sSpec;
}
// The pattern has to cover the whole path, so "*.tmp" does not match "a.tmp.bak" here. "*" runs
// across slashes, and letter case is ignored, for umlauts too. "?" takes one character and not one
// byte: "Ä" is two bytes in UTF-8 and still fits, and so does a single invalid byte.
INSTANTIATE_TEST_SUITE_P(
    Wildcards, TPathSpecTest,
    ::testing::Values(TSpecCase{"a/b/c.txt", "*.txt", true}, TSpecCase{"a/b/c.txt", "a*c.TXT", true},
                      TSpecCase{"a.tmp.bak", "*.tmp", false}, TSpecCase{"abc", "a?c", true},
                      TSpecCase{"ac", "a?c", false}, TSpecCase{"aÄc", "a?c", true}, TSpecCase{"AÄC", "aäc", true},
                      TSpecCase{"", "*", true}, TSpecCase{"", "?", false}, TSpecCase{"x", "", false},
                      TSpecCase{"bad\xFFname", "bad?name", true},
                      // Exponential backtracking would never finish this one.
                      TSpecCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
                                "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*c", false}),
    [](const auto& info) { return test::spelledName(info.param.sPath) + "_" + test::spelledName(info.param.sSpec); });

TEST_F(TListingTest, FilterListMatchesAbsoluteCandidates) {
  const std::string sRoot = FaTemp.file("src");
  makeTree(sRoot, {"docs/a.txt", "b.txt"});
  const std::vector<std::string> sl = {"./docs/*", "/elsewhere/*.log", "*.bak"};
  EXPECT_TRUE(matchesFilterList(sl, sRoot + "/docs", sRoot));
  EXPECT_TRUE(matchesFilterList(sl, sRoot + "/docs/a.txt", sRoot + "/"));
  EXPECT_FALSE(matchesFilterList(sl, sRoot + "/b.txt", sRoot));
  // An absolute entry reaches outside the root. Its star spans the "x/" folder, and ".LOG" matches
  // although the entry is in small letters.
  EXPECT_TRUE(matchesFilterList(sl, "/elsewhere/x/y.LOG", sRoot));
  EXPECT_FALSE(matchesFilterList(sl, "/other/x.bak", sRoot)) << "patterns apply only below the root";
  EXPECT_TRUE(matchesFilterList(sl, sRoot + "/z.bak", sRoot));
}

namespace {

// UTC nanoseconds of a local wall-clock time under the TZ in force.
int64_t localToUtcNs(int y, int mo, int d, int h, int mi, int s) {
  struct tm t {};
  // struct tm counts years from 1900 and months from 0, so July 2024 becomes 124 and 6.
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // Lets mktime find out from the zone whether summer time applies on that date. A fixed 0 would
  // shift the July times by an hour.
  t.tm_isdst = -1;
  return int64_t(::mktime(&t)) * 1000000000;
}

// Sets the time zone for one scope and puts the old one back at its end. TZ belongs to the whole
// process, so this must not overlap with other threads that convert times.
class TScopedTz {
public:
  explicit TScopedTz(const char* sTz) {
    // The old value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid afterwards. FbHad tells a variable that was not set from one that was set to nothing,
    // so the destructor can restore either state.
    if (const char* p = std::getenv("TZ")) FsOld = p, FbHad = true;
    ::setenv("TZ", sTz, 1);
    ::tzset();
  }
  ~TScopedTz() {
    FbHad ? ::setenv("TZ", FsOld.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
  }

private:
  std::string FsOld;
  bool FbHad = false;
};

}  // namespace

TEST(AttributeFilter, SwitchesAndDayBounds) {
  // A zone east of UTC with summer time: a UTC comparison would move the day bound.
  TScopedTz tz("CET-1CEST,M3.5.0,M10.5.0/3");
  // The bound is built from calendar parts, while the file dates are UTC instants. In this zone
  // midnight on 10 July is 22:00 UTC on 9 July, so the two agree only if the file date is first
  // brought to local time.
  const int64_t iDay = localUnixFromParts(2024, 7, 10, 0, 0, 0);
  // Leaves bIsFile at its default; the folder entry further down clears it by hand.
  auto file = [](uint32_t attr, int64_t date) {
    TFileListEntry_Compare e;
    e.aAttr = attr;
    e.aFileDate = date;
    return e;
  };
  const int64_t tMorning = localToUtcNs(2024, 7, 10, 10, 0, 0);
  const int64_t tMidnight = localToUtcNs(2024, 7, 10, 0, 0, 0);
  const int64_t tEveBefore = localToUtcNs(2024, 7, 9, 23, 59, 0);

  struct TCase {
    const char* sWhat;
    TFileListEntry_Compare entry;
    TPrepareProfileData data;
    bool bExcluded;
  };
  TPrepareProfileData all;
  // Each copy gets a single changed setting below, so a case that excludes an entry points to that
  // setting alone.
  TPrepareProfileData noHidden = all, noProtected = all, noSystem = all, noEmptyFolders = all, newer = all,
                      older = all;
  noHidden.bCopyHiddenFiles = false;
  noProtected.bCopyProtectedFiles = false;
  noSystem.bCopySystemFiles = false;
  noEmptyFolders.bCopyEmptyFolders = false;
  newer.bIgnoreFilesNewerThan = true;
  newer.aIgnoreNewer = iDay;
  older.bIgnoreFilesOlderThan = true;
  older.aIgnoreOlder = iDay;
  // The folder carries the hidden and read-only bits, so it would be dropped if those switches
  // applied to folders.
  TFileListEntry_Compare folder = file(faDirectory | faHidden | faReadOnly, tEveBefore);
  folder.bIsFile = false;

  // Both day bounds are strict: a file dated exactly midnight is excluded neither as newer nor as
  // older. The neighbouring cases lie 1000000 ns, one millisecond, to either side, so a comparison
  // that rounds to seconds or days would fail.
  const TCase cases[] = {
      {"everything copied", file(faHidden | faReadOnly, tMorning), all, false},
      {"hidden off", file(faHidden, tMorning), noHidden, true},
      {"hidden off, plain file", file(0, tMorning), noHidden, false},
      {"protected off", file(faReadOnly, tMorning), noProtected, true},
      {"protected off, link", file(faSymLink, tMorning), noProtected, false},
      {"system off", file(faSystem, tMorning), noSystem, true},
      {"folder kept whatever its bits", folder, noHidden, false},
      {"folder dropped when empty folders are not copied", folder, noEmptyFolders, true},
      {"newer: 10:00 on the day", file(0, tMorning), newer, true},
      {"newer: 23:59 the day before", file(0, tEveBefore), newer, false},
      {"newer: exactly midnight", file(0, tMidnight), newer, false},
      {"newer: a millisecond after midnight", file(0, tMidnight + 1000000), newer, true},
      {"older: 23:59 the day before", file(0, tEveBefore), older, true},
      {"older: exactly midnight", file(0, tMidnight), older, false},
      {"older: a millisecond before midnight", file(0, tMidnight - 1000000), older, true},
      {"older: 10:00 on the day", file(0, tMorning), older, false},
  };
  for (const TCase& c : cases) EXPECT_EQ(isExcludedByAttributes(c.entry, c.data), c.bExcluded) << c.sWhat;
}
