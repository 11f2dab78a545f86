// Content identity, the millisecond "newer" rule and MD5 digests.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "run/uFileCompare.h"
#include "run/uMD5.h"
#include "support/uTestSupport.h"

namespace vorsa {
namespace {

// Checks when two paths count as equal or identical, how time stamps compare, and what the MD5
// functions return. Each identity row builds its entries a and b in a fresh temporary folder, and
// one test body then asks both functions in both directions. The byte pattern made here is
// repeatable, and its lengths around multiples of 65536 make comparison and hashing run across
// block borders.
std::string pattern(size_t iSize) {
  std::string s(iSize, '\0');
  // 31 is odd, so the byte runs through all 256 values before it repeats: index 0 gives 7, 1 gives
  // 38 and 256 gives 7 again.
  for (size_t i = 0; i < iSize; ++i) s[i] = char((i * 31 + 7) & 0xff);
  return s;
}

struct TIdentityCase {
  const char* sLabel;
  // A plain function pointer, so the lambdas in the table cannot capture anything; a failed ASSERT
  // inside one ends only that lambda.
  void (*setup)(const test::TTempDir& t);  // makes "a" and "b"
  bool bContentEqual;
  bool bIdentical;
};

std::ostream& operator<<(std::ostream& os, const TIdentityCase& c) { return os << c.sLabel; }

const TIdentityCase kIdentityCases[] = {
    {"equal small files", [](const test::TTempDir& t) { t.write("a", "hello"); t.write("b", "hello"); }, true, true},
    {"both empty", [](const test::TTempDir& t) { t.write("a", ""); t.write("b", ""); }, true, true},
    {"equal across several blocks",
     [](const test::TTempDir& t) { t.write("a", pattern(3 * 65536 + 17)); t.write("b", pattern(3 * 65536 + 17)); },
     true, true},
    {"differ in the first byte of the second block",
     [](const test::TTempDir& t) {
       std::string s = pattern(2 * 65536 + 10);
       t.write("a", s);
       // Both files have the same size and the same first 65536 bytes, so only a comparison that
       // reads on finds the flipped bit.
       s[65536] ^= 1;
       t.write("b", s);
     },
     false, false},
    {"differ in the last byte",
     [](const test::TTempDir& t) {
       std::string s = pattern(2 * 65536 + 10);
       t.write("a", s);
       s.back() ^= 1;
       t.write("b", s);
     },
     false, false},
    {"one is a prefix of the other",
     [](const test::TTempDir& t) { t.write("a", pattern(65536)); t.write("b", pattern(65537)); }, false, false},
    {"b missing", [](const test::TTempDir& t) { t.write("a", "x"); }, false, false},
    {"hard link to the same file",
     [](const test::TTempDir& t) {
       t.write("a", "same inode");
       ASSERT_EQ(::link(t.file("a").c_str(), t.file("b").c_str()), 0);
     },
     true, true},
    {"two links to the same text",
     [](const test::TTempDir& t) {
       // Nothing named target-1 is created, so equality has to come from the link text and not
       // from following it.
       ASSERT_EQ(::symlink("target-1", t.file("a").c_str()), 0);
       ASSERT_EQ(::symlink("target-1", t.file("b").c_str()), 0);
     },
     true, true},
    {"links to different texts, same content behind them",
     [](const test::TTempDir& t) {
       t.write("t1", "x");
       t.write("t2", "x");
       ASSERT_EQ(::symlink("t1", t.file("a").c_str()), 0);
       ASSERT_EQ(::symlink("t2", t.file("b").c_str()), 0);
     },
     false, false},
    {"link against the file it points to",
     [](const test::TTempDir& t) {
       t.write("b", "x");
       ASSERT_EQ(::symlink("b", t.file("a").c_str()), 0);
     },
     false, false},
    {"two FIFOs are never read",
     [](const test::TTempDir& t) {
       // Opening a FIFO for reading normally blocks until a writer appears, so a comparison that
       // tried would hang the test.
       ASSERT_EQ(::mkfifo(t.file("a").c_str(), 0600), 0);
       ASSERT_EQ(::mkfifo(t.file("b").c_str(), 0600), 0);
     },
     false, false},
    {"folder against file",
     [](const test::TTempDir& t) {
       ASSERT_EQ(::mkdir(t.file("a").c_str(), 0700), 0);
       t.write("b", "");
     },
     false, false},
};

class TIdentityTest : public ::testing::TestWithParam<TIdentityCase> {};

TEST_P(TIdentityTest, ContentAndIdentity) {
  const TIdentityCase& c = GetParam();
  test::TTempDir t;
  c.setup(t);
  const std::string a = t.file("a"), b = t.file("b");
  EXPECT_EQ(isContentEqual(a, b), c.bContentEqual);
  EXPECT_EQ(isContentEqual(b, a), c.bContentEqual);
  EXPECT_EQ(isFileIdentical(a, b), c.bIdentical);
  EXPECT_EQ(isFileIdentical(b, a), c.bIdentical);
}

INSTANTIATE_TEST_SUITE_P(Files, TIdentityTest, ::testing::ValuesIn(kIdentityCases),
                         [](const auto& info) { return test::caseName(info.param.sLabel); });

TEST(TIdentity, MissingFileReportsItsReason) {
  test::TTempDir t;
  t.write("a", "x");
  // -1 is neither ENOENT nor 0, so a pass proves that the function wrote the value.
  int iErr = -1;
  EXPECT_FALSE(isContentEqual(t.file("a"), t.file("nope"), &iErr));
  EXPECT_EQ(iErr, ENOENT);
  t.write("b", "y");
  // iErr still holds ENOENT here; the 0 shows that this call set it afresh.
  EXPECT_FALSE(isContentEqual(t.file("a"), t.file("b"), &iErr));
  EXPECT_EQ(iErr, 0) << "a real difference is not an error";
}

TEST(TNewerMs, ComparesWholeMillisecondsRoundingDown) {
  // Times are in nanoseconds, floored to 1'000'000: -1 and -999'999 both land in millisecond -1,
  // -1'000'001 in -2. Plain integer division would put -1 at 0 and break the row {0, -1}.
  struct TCase { int64_t a, b; bool bNewer; };
  const TCase cases[] = {
      {1'000'000, 999'999, true},        // the next millisecond
      {1'999'999, 1'000'000, false},     // same millisecond, later nanoseconds
      {2'000'000, 1'999'999, true},
      {5'000'000, 5'000'000, false},
      {0, -1, true},                     // before 1970 rounds down, not toward zero
      {-1, -999'999, false},
      {-1'000'001, -1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isNewerMs(c.a, c.b), c.bNewer) << c.a << " vs " << c.b;
}

TEST(TMD5, KnownDigestsOfTexts) {
  EXPECT_EQ(md5OfText(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5OfText("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5OfText("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(md5OfText(std::string("\0\xff", 2)), md5OfText(std::string("\0\xff", 2)));
  EXPECT_NE(md5OfText(std::string("\0\xff", 2)), md5OfText(std::string("\0", 1)));
}

TEST(TMD5, FileDigestMatchesTextDigestAcrossBlocks) {
  test::TTempDir t;
  const std::string s = pattern(3 * 65536 + 5);
  t.write("big", s);
  // An empty optional is unequal to the digest text, so a read failure fails here as well. The
  // 196613 bytes end in a partial block of 5.
  EXPECT_EQ(md5OfFile(t.file("big")), md5OfText(s));
  t.write("empty", "");
  EXPECT_EQ(md5OfFile(t.file("empty")), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(TMD5, UnreadableInputsGiveNoDigest) {
  test::TTempDir t;
  int iErr = 0;
  EXPECT_FALSE(md5OfFile(t.file("missing"), &iErr).has_value());
  EXPECT_EQ(iErr, ENOENT);
  ASSERT_EQ(::mkfifo(t.file("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(md5OfFile(t.file("fifo")).has_value()) << "a FIFO must neither hang nor hash";
  EXPECT_FALSE(md5OfFile(t.path()).has_value());
}

}  // namespace
}  // namespace vorsa
