#include "support/uTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <unistd.h>

#include "common/_global_vars.h"
#include "platform/_functions_files.h"

namespace vorsa::test {

namespace {
// POSIX removal: QTemporaryDir cannot remove names that are not valid UTF-8.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
}  // namespace

TTempDir::TTempDir() : FsPath(FaDir.path().toStdString()) {}

TTempDir::~TTempDir() {
  if (!FsPath.empty()) ::nftw(FsPath.c_str(), removeEntry, 32, FTW_DEPTH | FTW_PHYS);
}

void TTempDir::write(const std::string& sName, const std::string& sContent) const {
  std::ofstream f(file(sName), std::ios::binary);
  f << sContent;
}

std::string TTempDir::read(const std::string& sName) const {
  std::ifstream f(file(sName), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void TDataDirTest::SetUp() {
  FsDataDir = FaTemp.path() + "/data";
  ensureDirectory(FsDataDir);
  setDataDirectory(FsDataDir);
  ensureDirectory(FaTemp.path() + "/runtime");
  setenv("XDG_RUNTIME_DIR", (FaTemp.path() + "/runtime").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (FaTemp.path() + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (FaTemp.path() + "/share").c_str(), 1);
}

void TDataDirTest::TearDown() { setDataDirectory(""); }

}  // namespace vorsa::test
