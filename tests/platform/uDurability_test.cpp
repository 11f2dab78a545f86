#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/uDurability.h"
#include "support/uTestSupport.h"

namespace vorsa::test {
namespace {

using namespace std::chrono_literals;

bool waitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The background flush follows the data written, not the clock: with little
// written nothing is flushed (a run of many small files would stall on
// journal commits), each full portion gives one flush, and it ends at once
// with the run even when its next look is far off.
TEST(TWriteBehindTest, FlushesPerPortionWrittenAndEndsAtOnce) {
  TTempDir dir;
  std::atomic<int64_t> written{1000};  // the run's counter need not start at zero
  {
    TWriteBehind behind(dir.path(), written, 100, 2ms);
    written += 99;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(behind.flushes(), 0);
    written += 1;
    EXPECT_TRUE(waitFor([&] { return behind.flushes() == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(behind.flushes(), 1);
    written += 250;
    EXPECT_TRUE(waitFor([&] { return behind.flushes() == 2; }));
  }
  const auto start = std::chrono::steady_clock::now();
  { TWriteBehind idle(dir.path(), written, 1, std::chrono::hours(1)); }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);

  // A folder that cannot be opened starts nothing; the run's own flush reports it.
  TWriteBehind missing(dir.path() + "/missing", written, 1, 1ms);
  written += 10;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(missing.flushes(), 0);
}

}  // namespace
}  // namespace vorsa::test
