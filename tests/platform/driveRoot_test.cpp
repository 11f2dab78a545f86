// The drive a folder lies on: a mount point, mounted now or expected.
#include <gtest/gtest.h>

#include "platform/uMounts.h"
#include "support/uTestSupport.h"

namespace vorsa {
namespace {

struct TRootCase {
  const char* sPath;
  const char* sRoot;
};

class TDriveRootTest : public ::testing::TestWithParam<TRootCase> {};

TEST_P(TDriveRootTest, AutomountPlacesAndRelativePaths) {
  EXPECT_EQ(driveRootOf(GetParam().sPath), GetParam().sRoot);
}

// Places nothing is mounted at in a test machine; the root file system has no drive of its own.
INSTANTIATE_TEST_SUITE_P(Mounts, TDriveRootTest,
                         ::testing::Values(TRootCase{"/media/u/STICK/docs", "/media/u/STICK"},
                                           TRootCase{"/media/u/STICK/", "/media/u/STICK"},
                                           TRootCase{"/run/media/u/V/x/y", "/run/media/u/V"},
                                           TRootCase{"/mnt/vorsa-none/a", "/mnt/vorsa-none"},
                                           TRootCase{"relative/x", ""}, TRootCase{"", ""},
                                           TRootCase{"$HOME/x", ""}),
                         [](const auto& info) { return test::spelledName(info.param.sPath); });

}  // namespace
}  // namespace vorsa
