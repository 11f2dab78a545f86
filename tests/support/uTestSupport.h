// Shared fixtures: every test gets its own data directory and runtime folder.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// Runs fn as uid 65534 in a forked child when we are root (root ignores
// permission bits), else in this process; returns what fn returned.
std::string runUnprivileged(const std::function<std::string()>& fn);

// CPU time of this process in milliseconds: a timing bound on it holds on a
// loaded machine too.
int64_t cpuTimeMs();
// How many times slower unoptimised and sanitizer builds run; a timing bound
// is multiplied by it.
int timingAllowance();

// Points the data directory and XDG folders at a fresh temporary folder.
class TDataDirTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  TTempDir FaTemp;
  std::string FsDataDir;
};

// Names for parametrised cases, made from the case's own data, so that a failure
// reads Suite/BoundBySource instead of a dump of the parameter's bytes. The results
// hold only ASCII letters, digits and '_' and are never empty; GoogleTest refuses
// a duplicate, so a table whose rows give the same name fails at once.
//
// caseName: free text as capitalised words ("daily, run took 7 minutes" ->
// DailyRunTook7Minutes); punctuation only separates, '_' keeps two numbers apart
// ("10:00:00" -> 10_00_00).
std::string caseName(std::string_view sText);
// spelledName: exact strings that differ only in punctuation or blanks; every
// mark is spelled out ("/a/./b" -> SlashASlashDotSlashB, "" -> Empty).
std::string spelledName(std::string_view sText);
// numberName: -5 -> Minus5.
std::string numberName(int64_t i);

}  // namespace vorsa::test
