// Shared fixtures: every test gets its own data directory and runtime folder.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

namespace vorsa::test {

class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::string& path() const { return FsPath; }
  std::string file(const std::string& sName) const { return FsPath + "/" + sName; }
  void write(const std::string& sName, const std::string& sContent) const;
  std::string read(const std::string& sName) const;

private:
  QTemporaryDir FaDir;
  std::string FsPath;
};

// Points the data directory and XDG folders at a fresh temporary folder.
class TDataDirTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  TTempDir FaTemp;
  std::string FsDataDir;
};

}  // namespace vorsa::test
