// Shared fixtures: every test gets its own data directory and runtime folder.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vorsa::test {

// Who may enter a test folder. Tests that drop root's rights need a folder the
// dropped user can reach: the temporary folder (TMPDIR) may lie below a folder
// only root can enter.
enum TTempDirAccess { taOwnerOnly, taOthersCanEnter };

class TTempDir {
public:
  explicit TTempDir(TTempDirAccess aAccess = taOwnerOnly);
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  // False when no folder could be made (error() says why for every place tried).
  bool ok() const { return !FsPath.empty(); }
  const std::string& error() const { return FsError; }
  const std::string& path() const { return FsPath; }
  std::string file(const std::string& sName) const { return FsPath + "/" + sName; }
  void write(const std::string& sName, const std::string& sContent) const;
  std::string read(const std::string& sName) const;

private:
  std::unique_ptr<QTemporaryDir> FaDir;
  std::string FsPath;
  std::string FsError;
};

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

// ---- running as a plain user -------------------------------------------------
// Root passes every permission check, so tests of unreadable folders or of a
// foreign peer run a forked child as the kernel's overflow id ("nobody" and
// "nogroup" on Debian; no passwd entry is needed).
constexpr uid_t kNobodyUid = 65534;
constexpr gid_t kNobodyGid = 65534;

// In a forked child of root: drops the supplementary groups, the group and the
// user, then checks that no id and no capability is left (a container may keep
// capabilities across setuid). "" or what failed.
std::string dropRootRights();

// Runs fn as nobody in a forked child and returns the text it returned. onWait
// runs here, about every 10 ms, while the child works (e.g. to serve a socket
// the child talks to). A failed drop, a crash or a child still busy after
// iTimeoutMs comes back as a text starting with "!".
std::string runAsNobody(const std::function<std::string()>& fn, const std::function<void()>& onWait = {},
                        int iTimeoutMs = 30000);

// As runAsNobody when running as root; otherwise fn runs here, as the plain user
// this process already is.
std::string runWithoutRootRights(const std::function<std::string()>& fn);

// Makes every folder of a tree 0755 and every file 0644, whatever the umask made
// of them, so the dropped user sees exactly what a test locks away afterwards.
// False at the first that cannot be changed.
bool openTreeToOthers(const std::string& sRoot);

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
