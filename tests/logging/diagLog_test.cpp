/*
 * Checks the exact text that writeSystemLog and writeExceptionLog leave in the data directory. The
 * tests write entries, read the file back and replace the varying time stamps, so separators,
 * escaping and line breaks must match to the byte. The last test lets several threads write to one
 * file and parses every line to show that none was split, lost or reordered within its thread.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

#include "common/_functions_string_utils.h"
#include "logging/_functions_log.h"
#include "logTestSupport.h"

namespace vorsa::test {
namespace {

class TDiagLogTest : public TLogTest {};

TEST_F(TDiagLogTest, SystemLogLinesAreStampedEscapedAndOnNewLines) {
  writeSystemLog("Vorsa Backup started");
  writeSystemLog("Profile \"a\nb\" added");
  // The line feed inside the profile name becomes \x0A, so an entry cannot spread over two lines.
  // CRLF stands between entries, with none after the last.
  EXPECT_EQ(withoutStamp(FaTemp.read("data/system.log")),
            "STAMP   |   Vorsa Backup started\r\nSTAMP   |   Profile \"a\\x0Ab\" added");
  struct stat st {};
  ASSERT_EQ(::stat((FsDataDir + "/system.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TDiagLogTest, ExceptionLogTakesContextOverMessage) {
  writeExceptionLog("  ", " ");
  EXPECT_FALSE(fileExists(FsDataDir + "/exceptions.log"));
  writeExceptionLog("Meldung");
  writeExceptionLog("Meldung", "Zusammenhang");
  EXPECT_EQ(withoutStamp(FaTemp.read("data/exceptions.log")), "STAMP   |   Meldung\r\nSTAMP   |   Zusammenhang");
}

TEST_F(TDiagLogTest, ExceptionLogCreatesMissingDataFolder) {
  removeFileIfExists(FsDataDir + "/exceptions.log");
  // rmdir succeeds only on an empty folder, which is why the log is removed first.
  ASSERT_EQ(::rmdir(FsDataDir.c_str()), 0);
  writeExceptionLog("boom");
  EXPECT_EQ(withoutStamp(FaTemp.read("data/exceptions.log")), "STAMP   |   boom");
}

// Writers on several threads: every line arrives whole and on its own line.
TEST_F(TDiagLogTest, ConcurrentSystemLogWritersInterleaveWholeLines) {
  constexpr int kThreads = 4, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) writeSystemLog("Thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (std::thread& th : threads) th.join();

  const std::vector<std::string> lines = splitString(FaTemp.read("data/system.log"), '\n');
  // 4 * 200 = 800 pieces, not 801, because no break follows the last line.
  ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string l = withoutStamp(lines[i]);
    if (i + 1 < lines.size()) {
      ASSERT_EQ(l.back(), '\r');
      l.pop_back();
    }
    int t = -1, n = -1;
    ASSERT_EQ(std::sscanf(l.c_str(), "STAMP   |   Thread %d line %d", &t, &n), 2) << l;
    ASSERT_EQ(n, next[size_t(t)]++);  // each thread's lines in its order
  }
}

}  // namespace
}  // namespace vorsa::test
