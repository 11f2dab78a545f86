/*
 * Checks the autostart entry of the desktop session: how a program path is quoted for its Exec
 * line, and how the entry is written, recognised and removed. unquoteExec undoes the quoting in
 * the two stages a reader applies, so the tests compare both the exact text and the path that
 * comes back. The fixture tests let setStartWithSystem write the file or write it by hand, then
 * ask isStartWithSystem.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "platform/uAutostart.h"
#include "support/uTestSupport.h"

using namespace vorsa;

namespace {

// Reads an Exec value back the way a desktop-entry consumer does: first the
// string escapes, then the quoting of one argument. Returns the argument.
std::string unquoteExec(const std::string& sValue) {
  std::string str;
  for (size_t i = 0; i < sValue.size(); ++i) {
    if (sValue[i] == '\\' && i + 1 < sValue.size()) {
      char n = sValue[++i];
      // An escape without a meaning of its own gives the character after the backslash, so two
      // backslashes become one.
      str += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n == 's' ? ' ' : n;
    } else {
      str += sValue[i];
    }
  }
  EXPECT_GE(str.size(), 2u);
  EXPECT_EQ(str.front(), '"');
  EXPECT_EQ(str.back(), '"');
  std::string arg;
  // Second stage, without the outer quotes. For /opt/$HOME the file holds two backslashes before
  // the dollar sign; the first stage leaves one, and this loop removes it and keeps the dollar
  // sign.
  for (size_t i = 1; i + 1 < str.size(); ++i) {
    if (str[i] == '\\') {
      ++i;
      EXPECT_NE(std::string("\"`$\\").find(str[i]), std::string::npos) << "stray escape in " << str;
    } else if (str[i] == '%') {
      ++i;
      EXPECT_EQ(str[i], '%') << "field code in " << str;
    } else {
      EXPECT_EQ(std::string("\"`$\\").find(str[i]), std::string::npos) << "unescaped reserved character in " << str;
    }
    arg += str[i];
  }
  return arg;
}

}  // namespace

TEST(DesktopExec, QuotingFollowsTheRules) {
  struct TCase {
    const char* sPath;
    const char* sInFile;
  };
  // The raw strings show the characters as they stand in the file. One backslash in a path becomes
  // four: doubled for the quoting, then doubled again for the string escape.
  const TCase cases[] = {
      {"/usr/bin/vorsa-backup", R"("/usr/bin/vorsa-backup")"},
      {"/opt/my apps/vorsa", R"("/opt/my apps/vorsa")"},
      {"/opt/a\"b/vorsa", R"("/opt/a\\"b/vorsa")"},
      {"/opt/$HOME/`x`", R"("/opt/\\$HOME/\\`x\\`")"},
      {"/opt/back\\slash", R"("/opt/back\\\\slash")"},
      {"/opt/100%/vorsa", R"("/opt/100%%/vorsa")"},
  };
  for (const TCase& c : cases) {
    const std::string inFile = desktopExecArgument(c.sPath);
    EXPECT_EQ(inFile, c.sInFile) << c.sPath;
    EXPECT_EQ(unquoteExec(inFile), c.sPath);
  }
  // A line break in a name must not end the Exec line.
  const std::string broken = desktopExecArgument("/opt/a\nb");
  EXPECT_EQ(broken.find('\n'), std::string::npos);
  EXPECT_EQ(unquoteExec(broken), "/opt/a\nb");
}

class TAutostart : public vorsa::test::TDataDirTest {};

TEST_F(TAutostart, OnWritesEntryOffRemovesIt) {
  // Blank, quote, dollar and percent sign in one path, so each needs its own treatment on the way
  // into the file and back.
  const std::string exe = "/opt/Vorsa \"Backup\"/$bin/100% ok/vorsa-backup";
  EXPECT_FALSE(isStartWithSystem());
  ASSERT_TRUE(setStartWithSystem(true, exe));
  const std::string path = FaTemp.path() + "/config/autostart/vorsa-backup.desktop";
  ASSERT_EQ(autostartFilePath(), path);
  EXPECT_TRUE(isStartWithSystem());

  const TIniFile entry(path);
  EXPECT_EQ(entry.readString("Desktop Entry", "Type"), "Application");
  EXPECT_EQ(entry.readString("Desktop Entry", "Name"), "Vorsa Backup");
  EXPECT_EQ(entry.readString("Desktop Entry", "X-GNOME-Autostart-enabled"), "true");
  EXPECT_EQ(unquoteExec(entry.readString("Desktop Entry", "Exec")), exe);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0022, 0u);  // nobody else may change what starts with the session

  // Writing again replaces the entry; turning off twice is no error.
  ASSERT_TRUE(setStartWithSystem(true, "/usr/bin/vorsa-backup"));
  EXPECT_EQ(unquoteExec(TIniFile(path).readString("Desktop Entry", "Exec")), "/usr/bin/vorsa-backup");
  ASSERT_TRUE(setStartWithSystem(false, exe));
  EXPECT_FALSE(pathExists(path));
  EXPECT_FALSE(isStartWithSystem());
  EXPECT_TRUE(setStartWithSystem(false, exe));
}

TEST_F(TAutostart, DisabledEntryDoesNotCountAndBadPathIsRefused) {
  const std::string path = autostartFilePath();
  // The entry is written by hand here, so its folder has to be made first.
  ensureDirectory(parentPath(path));
  writeFileAtomic(path, "[Desktop Entry]\nType=Application\nExec=x\nHidden=true\n");
  EXPECT_FALSE(isStartWithSystem());
  writeFileAtomic(path, "[Desktop Entry]\nType=Application\nExec=x\nX-GNOME-Autostart-enabled=false\n");
  EXPECT_FALSE(isStartWithSystem());

  // Starting without a file makes the last check meaningful: the refused path must not leave an
  // entry behind.
  removeFileIfExists(path);
  TFileResult r = setStartWithSystem(true, "/opt/\xFF\xFE/vorsa-backup");
  EXPECT_FALSE(r.bOk);
  EXPECT_FALSE(r.sError.empty());
  EXPECT_FALSE(pathExists(path));
}

TEST_F(TAutostart, RelativeConfigHomeIsIgnored) {
  const char* home = std::getenv("HOME");
  // Copied because the setenv below may invalidate the text getenv returned. Afterwards the old
  // pointer only tells whether HOME was set at all.
  const std::string savedHome = home ? home : "";
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  setenv("HOME", FaTemp.path().c_str(), 1);
  // A relative XDG_CONFIG_HOME counts as not set, so the path falls back to .config below HOME.
  EXPECT_EQ(autostartFilePath(), FaTemp.path() + "/.config/autostart/vorsa-backup.desktop");
  if (home) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
}
