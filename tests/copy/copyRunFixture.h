// Fixture of the copy worker tests: a profile run through runProfile and the
// real copy worker on temporary trees.
#pragma once

#include <gtest/gtest.h>

#include <QDate>

#include <dirent.h>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "copy/threadCopyProcess.h"
#include "platform/uSevenZip.h"
#include "logging/_functions_log.h"
#include "logging/_functions_log_files.h"
#include "platform/_functions_files.h"
#include "profiles/uGlobalSettings.h"
#include "run/_functions_run_profile.h"
#include "support/uTestSupport.h"
#include "text/language.h"

namespace vorsa::test {

using TTree = std::map<std::string, std::string>;  // relative file name -> content

// bContents false: names only (every file's content "", no file opened).
inline void listInto(const std::string& root, const std::string& rel, TTree& out, bool bContents = true) {
  DIR* d = ::opendir((root + rel).c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    const std::string r = rel.empty() ? n : rel + "/" + n;
    // lstat looks at the link itself, so a link to a folder is listed as a link and the folder
    // behind it is never walked.
    struct stat st {};
    ::lstat((root + "/" + r).c_str(), &st);
    if (S_ISDIR(st.st_mode)) {
      out[r + "/"] = "";
      // The root gets a slash here because opendir joins root and rel directly; the doubled
      // slashes this gives deeper down do no harm.
      listInto(root + "/", r, out, bContents);
    } else if (!bContents) {
      out[r] = "";
    } else if (S_ISLNK(st.st_mode)) {
      out[r] = "->link";
    } else {
      // A file that cannot be read shows as "?", so a comparison with its real content fails
      // instead of ending the walk.
      out[r] = readWholeFile(root + "/" + r).value_or("?");
    }
  }
  ::closedir(d);
}

// Files and folders ("name/") below a root; links as "->link".
inline TTree readTree(const std::string& root) {
  TTree t;
  listInto(root, "", t);
  return t;
}

// Writes a tree in the form readTree returns: a name ending in a slash makes a folder, and parents
// are made as needed. The assertion leaves only this function, so the calling test goes on after a
// failed write.
inline void makeTree(const std::string& root, const TTree& tree) {
  for (const auto& [rel, content] : tree) {
    if (endsWith(rel, "/")) {
      ensureDirectory(root + "/" + rel.substr(0, rel.size() - 1), 0755);
      continue;
    }
    ensureDirectory(parentPath(root + "/" + rel), 0755);
    std::ofstream f(root + "/" + rel, std::ios::binary);  // no fsync: fixtures need no durability
    f << content;
    ASSERT_TRUE(f.good()) << rel;
  }
}

inline int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  // Moves on by one character, so overlapping hits count too: aa is found twice in aaa.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class TCopyWorkerTest : public TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
    installCopyWorker();
    FsSrc = FaTemp.path() + "/src";
    FsDst = FaTemp.path() + "/dst";
    ensureDirectory(FsSrc, 0755);
    ensureDirectory(FsDst, 0755);
    settings({});
  }
  // Primitives, archive builder, seams, settings and run flags live outside the test object and
  // would reach the next test, so they are put back before the base class cleans up.
  void TearDown() override {
    setCopyPrimitivesForTest({});
    setArchiveBuilderForTest({});
    clearCopyTestSeams();
    setSevenZipProgramForTest("");
    TIniFile empty;
    readGlobalSettings(false, false, &empty);
    appState().bCancelPending = false;
    appState().bCancelAll = false;
    appState().bPaused = false;
    TDataDirTest::TearDown();
  }
  // The given keys are written after the balloon hint default, so a test can override it, and the
  // result is read into the global settings at once.
  void settings(const std::vector<std::pair<std::string, std::string>>& keys) {
    TIniFile ini(dataFilePath("settings.dat"));
    ini.writeString("settings", "showballoonhints", "0");
    for (const auto& [k, v] : keys) ini.writeString("settings", k, v);
    ASSERT_TRUE(ini.save());
    readGlobalSettings(false, false, &ini);
  }
  void fourThreads() {
    // A minimum volume of 0 lets even a few small files use several threads.
    settings({{"usemultithreading", "1"}, {"mtmaxthreadnr", "4"}, {"mtmincopyvolume", "0"}});
  }
  // Takes FsSrc and FsDst as they are now; a test that points them elsewhere must do so before
  // this call.
  void profile(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys) {
    TIniFile ini(dataFilePath("profiles.dat"));
    ini.writeString(name, "sourcedir", FsSrc);
    ini.writeString(name, "destinationdir", FsDst);
    ini.writeString(name, "askmebeforerunning", "0");
    for (const auto& [k, v] : keys) ini.writeString(name, k, v);
    ASSERT_TRUE(ini.save());
  }
  TRunOutcome run(const std::string& name) {
    TRunOptions o;
    o.bNoPreview = true;
    return TRunProfileFunctions::runProfile(0, name, o);
  }
  std::string dayLog() const {
    auto text = readWholeFile(joinPath(logsDirectory(), dayLogFileName(QDate::currentDate())));
    return text ? *text : std::string();
  }
  // Without this, dayLog would also return the lines of earlier runs on the same day.
  void clearLog() { ::unlink(joinPath(logsDirectory(), dayLogFileName(QDate::currentDate())).c_str()); }

  std::string FsSrc, FsDst;
};

}  // namespace vorsa::test
