/*
 * Checks reading and setting the metadata of directory entries, and the comparison of two folder
 * paths. The entries are made in a temporary folder, so kinds, attributes and sizes are known
 * beforehand. The tests with links make sure that the link itself is read or changed and its
 * target left alone, while sameFolder does look through links.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/_functions_files.h"
#include "platform/uFileMetadata.h"
#include "support/uTestSupport.h"

using namespace vorsa;

TEST(FileMetadata, KindsAndAttributesOfTheEntryItself) {
  test::TTempDir tmp;
  tmp.write("file", "12345");
  tmp.write(".dotfile", "");
  ensureDirectory(tmp.file("dir"));
  ASSERT_EQ(::chmod(tmp.file("file").c_str(), 0444), 0);
  ASSERT_EQ(::symlink("dir", tmp.file("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(tmp.file("fifo").c_str(), 0600), 0);

  struct TCase {
    const char* sName;
    TFileKind aKind;
    uint32_t iAttr;
  } cases[] = {
      {"file", fkFile, kAttrReadOnly},
      {".dotfile", fkFile, kAttrHidden},
      {"dir", fkDirectory, kAttrDirectory},
      {"link", fkSymLink, kAttrSymLink},  // not the folder it points to, never read-only
      {"fifo", fkOther, 0},
  };
  for (const TCase& c : cases) {
    TFileMetadata m;
    ASSERT_EQ(readFileMetadata(tmp.file(c.sName), m), 0) << c.sName;
    EXPECT_EQ(m.aKind, c.aKind) << c.sName;
    // The name is passed along because hidden is a matter of the leading dot, not of the metadata.
    EXPECT_EQ(fileAttributesOf(m, c.sName), c.iAttr) << c.sName;
  }
  TFileMetadata m;
  readFileMetadata(tmp.file("file"), m);
  EXPECT_EQ(m.iSize, 5);
  EXPECT_EQ(m.iMode & 07777, 0444u);
  EXPECT_GT(m.iInode, 0u);
  // Not every file system reports a birth time, so it is checked only where there is one.
  if (m.bHasBirthTime) {
    EXPECT_GT(m.iBirthTime, 0);
  }
  readFileMetadata(tmp.file("dir"), m);
  // The same variable held the size 5 just before, so the zero also shows that an earlier value is
  // not left standing.
  EXPECT_EQ(m.iSize, 0) << "folders have no size of their own";
  EXPECT_EQ(readFileMetadata(tmp.file("missing"), m), ENOENT);
}

TEST(FileMetadata, TimesRoundTripInNanosecondsWithoutFollowingLinks) {
  test::TTempDir tmp;
  tmp.write("target", "x");
  ASSERT_EQ(::symlink("target", tmp.file("link").c_str()), 0);
  TFileMetadata before;
  ASSERT_EQ(readFileMetadata(tmp.file("target"), before), 0);

  struct TCase {
    int64_t iAccess;
    int64_t iModify;
  } cases[] = {
      {1700000000123456789, 1600000000987654321},
      {-86400 * int64_t(1000000000) - 1, -1},  // before 1970, ending in a fraction
  };
  for (const TCase& c : cases) {
    ASSERT_TRUE(setFileTimes(tmp.file("link"), c.iAccess, c.iModify));
    TFileMetadata m;
    readFileMetadata(tmp.file("link"), m);
    EXPECT_EQ(m.iAccessTime, c.iAccess);
    EXPECT_EQ(m.iModifyTime, c.iModify);
  }
  TFileMetadata target;
  readFileMetadata(tmp.file("target"), target);
  EXPECT_EQ(target.iModifyTime, before.iModifyTime) << "the link's target must stay untouched";

  ASSERT_TRUE(setFileTimes(tmp.file("target"), kKeepFileTime, 1500000000000000000));
  readFileMetadata(tmp.file("target"), target);
  EXPECT_EQ(target.iModifyTime, 1500000000000000000);
  // kKeepFileTime leaves the access time as it was while the other time is set.
  EXPECT_EQ(target.iAccessTime, before.iAccessTime);

  const TFileResult r = setFileTimes(tmp.file("missing"), 0, 0);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.iErrno, ENOENT);
}

TEST(FileMetadata, SameFolderByTextOrIdentity) {
  test::TTempDir tmp;
  ensureDirectory(tmp.file("a/sub"));
  ensureDirectory(tmp.file("b"));
  ASSERT_EQ(::symlink(tmp.file("a").c_str(), tmp.file("alias").c_str()), 0);
  // The pairs go from a mere trailing slash to a link and a ".." that only the identity of the
  // folder can settle. Two missing folders, or two empty paths, are never the same.
  struct TCase {
    std::string sA, sB;
    bool bSame;
  } cases[] = {
      {tmp.file("a"), tmp.file("a/"), true},
      {tmp.file("a"), tmp.file("alias"), true},
      {tmp.file("alias/sub"), tmp.file("a/sub"), true},
      {tmp.file("a/sub/.."), tmp.file("a"), true},
      {tmp.file("a"), tmp.file("b"), false},
      {tmp.file("missing"), tmp.file("missing2"), false},
      {"", "", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(sameFolder(c.sA, c.sB), c.bSame) << c.sA << " / " << c.sB;
}
