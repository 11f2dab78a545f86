/*
 * Pins down how paths are cleaned, compared and expanded, mostly as tables of inputs with expected
 * results. The cleaning, prefix, last-component and inside-folder checks pass plain strings. The
 * emptiness check builds real folders in a temporary directory, and the expansion check first sets
 * environment variables that its table relies on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/_functions_files.h"
#include "run/_functions_paths.h"
#include "support/uTestSupport.h"

using namespace vorsa;

// One input and its expected result. The input also supplies the test name, so it must be unique
// within a suite, because googletest rejects duplicate names.
struct TPathCase {
  const char* sIn;
  const char* sOut;
};

class TNormalizePathTest : public ::testing::TestWithParam<TPathCase> {};
TEST_P(TNormalizePathTest, Cleans) {
  // The quotes in the failure message make blank inputs such as three spaces visible.
  EXPECT_EQ(normalizePath(GetParam().sIn), GetParam().sOut) << "'" << GetParam().sIn << "'";
  // Linux has no long-path prefix.
  EXPECT_EQ(withLongPathPrefix(GetParam().sIn), GetParam().sIn);
  // The raw input must come back, not the cleaned one: "//" stays "//" here.
  EXPECT_EQ(withoutLongPathPrefix(GetParam().sIn), GetParam().sIn);
}
// Outer whitespace goes first, then repeated slashes, lone "." components and the trailing slash:
// " /home/u/ " becomes "/home/u". Blanks inside a component stay, as do "..", "..." and names that
// merely start or end with a dot. A leading "./" before a name is also kept, while "./" alone
// shrinks to ".".
INSTANTIATE_TEST_SUITE_P(
    Paths, TNormalizePathTest,
    ::testing::Values(TPathCase{"", ""}, TPathCase{"   ", ""}, TPathCase{"/", "/"}, TPathCase{"//", "/"},
                      TPathCase{"/.", "/"}, TPathCase{"/./", "/"}, TPathCase{" /home/u/ ", "/home/u"},
                      TPathCase{"/home//u///x/", "/home/u/x"}, TPathCase{"/a/./b/./", "/a/b"},
                      TPathCase{"/a/./.", "/a"}, TPathCase{"/a/.config", "/a/.config"},
                      TPathCase{"/a/name./", "/a/name."}, TPathCase{"/a/ b /c", "/a/ b /c"},
                      TPathCase{"/a/../b", "/a/../b"}, TPathCase{"./a/*", "./a/*"}, TPathCase{".", "."},
                      TPathCase{"a//b/", "a/b"}, TPathCase{"/a/...", "/a/..."},
                      // already clean, or nearly: the quick path must agree with the full one
                      TPathCase{"/a/b", "/a/b"}, TPathCase{"a/b", "a/b"}, TPathCase{"./", "."},
                      TPathCase{"./.", "."}, TPathCase{"a/.", "a"}, TPathCase{"a/./b", "a/b"},
                      TPathCase{"\t/a", "/a"}, TPathCase{"/a\n", "/a"}, TPathCase{"/a/.b/c.", "/a/.b/c."}),
    [](const auto& info) { return test::spelledName(info.param.sIn); });

class TLastComponentTest : public ::testing::TestWithParam<TPathCase> {};
// The root has no name of its own, so it yields the word "root". A trailing slash or "/." is
// skipped, giving "usb" for "/media/usb/.".
TEST_P(TLastComponentTest, Takes) { EXPECT_EQ(lastPathComponent(GetParam().sIn), GetParam().sOut); }
INSTANTIATE_TEST_SUITE_P(Paths, TLastComponentTest,
                         ::testing::Values(TPathCase{"", ""}, TPathCase{"/", "root"}, TPathCase{"//", "root"},
                                           TPathCase{"/home/u/Files", "Files"}, TPathCase{"/home/u/Files/", "Files"},
                                           TPathCase{"/media/usb/.", "usb"}, TPathCase{"name", "name"},
                                           TPathCase{"/a/b:c", "b:c"}),
                         [](const auto& info) { return test::spelledName(info.param.sIn); });

// A shared prefix is not enough: "/d/Backup2" starts with "/d/Backup", but the next character is
// "2", not a slash. A folder counts as inside itself, case matters, and an empty folder contains
// nothing.
TEST(Paths, InsideFolderIsOnASlashBoundary) {
  struct TCase {
    const char* sPath;
    const char* sFolder;
    bool bInside;
  } cases[] = {
      {"/d/Backup", "/d/Backup", true},      {"/d/Backup/", "/d/Backup", true},  {"/d/Backup/x/y", "/d/Backup/", true},
      {"/d/Backup2", "/d/Backup", false},    {"/d/Backup2/x", "/d/Backup", false}, {"/d/backup/x", "/d/Backup", false},
      {"/d", "/d/Backup", false},            {"/anything", "/", true},           {"/d/Backup", "", false},
      {"", "/d", false},                     {"/d//Backup/./x", "/d/Backup", true},
  };
  for (const TCase& c : cases) EXPECT_EQ(isInsideFolder(c.sPath, c.sFolder), c.bInside) << c.sPath << " in " << c.sFolder;
}

TEST(Paths, DirectoryEmptiness) {
  test::TTempDir tmp;
  ensureDirectory(tmp.file("empty"));
  ensureDirectory(tmp.file("dotonly"));
  // Hidden entries count, and so do files without content.
  tmp.write("dotonly/.x", "");
  ensureDirectory(tmp.file("full"));
  tmp.write("full/a", "");
  EXPECT_TRUE(isDirectoryEmpty(tmp.file("empty")));
  EXPECT_FALSE(isDirectoryEmpty(tmp.file("dotonly")));
  EXPECT_FALSE(isDirectoryEmpty(tmp.file("full")));
  EXPECT_FALSE(isDirectoryEmpty(tmp.file("missing"))) << "an unreadable folder is not known to be empty";
  // A regular file answers false too.
  EXPECT_FALSE(isDirectoryEmpty(tmp.file("full/a")));
}

// The overwrite argument 1 replaces inherited values, so the results do not depend on the caller's
// environment.
TEST(Paths, VariablesExpandWithoutAShell) {
  ::setenv("VORSA_T_A", "/data/x", 1);
  ::setenv("VORSA_T_B", "$VORSA_T_A;rm -rf", 1);
  ::unsetenv("VORSA_T_UNSET");
  ::setenv("HOME", "/home/tester", 1);
  // Braces end a name where letters follow directly, as in "${VORSA_T_A}sub". A tilde expands only
  // at the start, alone or before a slash. Unset names and shell syntax stay as written.
  struct TCase {
    const char* sIn;
    const char* sOut;
  } cases[] = {
      {"$VORSA_T_A/sub", "/data/x/sub"},
      {"${VORSA_T_A}sub", "/data/xsub"},
      {"%VORSA_T_A%/sub", "/data/x/sub"},
      {"~/Backup", "/home/tester/Backup"},
      {"~", "/home/tester"},
      {"/a/~/b", "/a/~/b"},
      {"~other/x", "~other/x"},
      {"$VORSA_T_B", "$VORSA_T_A;rm -rf"},  // values are not expanded again
      {"$VORSA_T_UNSET/x", "$VORSA_T_UNSET/x"},
      {"%VORSA_T_UNSET%/x", "%VORSA_T_UNSET%/x"},
      {"${VORSA_T_UNSET}", "${VORSA_T_UNSET}"},
      {"100% sure $ 5 ${}", "100% sure $ 5 ${}"},
      {"$(echo hi)`id`", "$(echo hi)`id`"},
      {"%VORSA_T_A%%VORSA_T_A%", "/data/x/data/x"},
  };
  for (const TCase& c : cases) EXPECT_EQ(expandPathVariables(c.sIn), c.sOut) << c.sIn;
}
