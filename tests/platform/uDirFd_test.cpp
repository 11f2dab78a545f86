/*
 * Checks that a folder below a given root is opened, or created, without following links or
 * leaving the root. Each case runs twice, once with the openat2 call and once with
 * setNoOpenat2ForTest forcing the other way, a walk; both must give the same error number and name
 * the same failing place. A separate test covers paths outside the root and a root that does not
 * exist yet.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/_functions_files.h"
#include "platform/uDirFd.h"
#include "support/uTestSupport.h"

namespace vorsa {
namespace {

struct TBeneathCase {
  const char* sName;
  const char* sPath;  // below the root ("" is the root itself)
  TFolderOpen aHow;
  int iErrno;          // 0: opened
  // Left empty, the place is not compared, even in a case that fails.
  const char* sFailed;  // where it failed, below the root
};

class TFolderBeneathTest : public ::testing::TestWithParam<std::tuple<TBeneathCase, bool>> {};

TEST_P(TFolderBeneathTest, OpensOnlyRealFoldersBelowTheRoot) {
  const auto& [c, bWalk] = GetParam();
  test::TTempDir t;
  const std::string root = t.path() + "/root";
  ensureDirectory(root + "/a/b", 0755);
  ensureDirectory(t.path() + "/outside", 0755);
  t.write("root/a/file", "f");
  ASSERT_EQ(::symlink((t.path() + "/outside").c_str(), (root + "/a/link").c_str()), 0);
  setNoOpenat2ForTest(bWalk);
  const std::string path = std::string(c.sPath).empty() ? root : root + "/" + c.sPath;
  const TFolderBeneath f = openFolderBeneath(root, path, c.aHow);
  // Switched back before the checks, because an ASSERT that returns early would leave the walk
  // forced for the tests that follow.
  setNoOpenat2ForTest(false);
  EXPECT_EQ(f.iErrno, c.iErrno);
  EXPECT_EQ(bool(f), c.iErrno == 0);
  if (c.iErrno == 0) {
    struct stat got {}, want {};
    ASSERT_EQ(::fstat(f.aFd.get(), &got), 0);
    ASSERT_EQ(::stat(path.c_str(), &want), 0);
    // The same inode through the descriptor and through the path shows that the right folder was
    // opened, not just some folder.
    EXPECT_EQ(got.st_ino, want.st_ino);
  } else if (*c.sFailed) {
    EXPECT_EQ(f.sFailed, root + "/" + c.sFailed);
  }
  EXPECT_FALSE(pathExists(t.path() + "/outside/new")) << "nothing created through the link";
}

INSTANTIATE_TEST_SUITE_P(
    Beneath, TFolderBeneathTest,
    ::testing::Combine(
        ::testing::Values(TBeneathCase{"Root", "", foExisting, 0, ""},
                          TBeneathCase{"Existing", "a/b", foExisting, 0, ""},
                          TBeneathCase{"Missing", "a/c", foExisting, ENOENT, ""},
                          TBeneathCase{"Created", "a/c/d", foCreate, 0, ""},
                          TBeneathCase{"LinkAtTheEnd", "a/link", foExisting, ELOOP, "a/link"},
                          TBeneathCase{"LinkOnTheWay", "a/link/new", foCreate, ELOOP, "a/link"},
                          TBeneathCase{"FileOnTheWay", "a/file/x", foCreate, ENOTDIR, "a/file"},
                          TBeneathCase{"DotDot", "a/../a", foExisting, EXDEV, ""}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).sName) + (std::get<1>(info.param) ? "_Walk" : "_Openat2");
    });

TEST(TFolderBeneath, RefusesPathsOutsideTheRootAndCreatesAMissingRoot) {
  test::TTempDir t;
  // "/rootx" starts with the text "/root" but does not lie below it, so comparing the beginnings
  // of the strings is not enough.
  EXPECT_EQ(openFolderBeneath(t.path() + "/root", t.path() + "/rootx", foCreate).iErrno, EXDEV);
  EXPECT_EQ(openFolderBeneath(t.path() + "/root", t.path(), foCreate).iErrno, EXDEV);
  // Neither "new" nor "root" exists yet: creating includes the root and the folders above it.
  const TFolderBeneath f = openFolderBeneath(t.path() + "/new/root", t.path() + "/new/root/x", foCreate);
  EXPECT_TRUE(f) << f.iErrno;
  EXPECT_TRUE(f.bCreated);
  EXPECT_TRUE(directoryExists(t.path() + "/new/root/x"));
}

}  // namespace
}  // namespace vorsa
