#include "platform/path.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ExtCase {
  const char* path;
  const char* ext;
  const char* expected;
};

void PrintTo(const ExtCase& c, std::ostream* os) { *os << '"' << c.path << "\" + " << c.ext; }

class ReplaceExtensionTest : public ::testing::TestWithParam<ExtCase> {};

TEST_P(ReplaceExtensionTest, GivesExpectedName) {
  const ExtCase& c = GetParam();
  EXPECT_EQ(platform::ReplaceExtension(c.path, c.ext), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceExtensionTest,
                         ::testing::Values(ExtCase{"out", "wav", "out.wav"}, ExtCase{"utf3.vce", "wav", "utf3.wav"},
                                           ExtCase{"a.b.c", "dat", "a.b.dat"}, ExtCase{".hidden", "wav", ".hidden.wav"},
                                           ExtCase{"dir.x/name", "wav", "dir.x/name.wav"},
                                           ExtCase{"dir.x/name.raw", "wav", "dir.x/name.wav"},
                                           ExtCase{"/abs/path/Take 1.Raw", "wav", "/abs/path/Take 1.wav"},
                                           ExtCase{"dir/", "wav", "dir/.wav"}, ExtCase{"", "wav", ".wav"},
                                           ExtCase{"..", "wav", "...wav"},
                                           // The last slash and the last dot after it count.
                                           ExtCase{"a/b.c/d.e.f", "wav", "a/b.c/d.e.wav"},
                                           ExtCase{"x/y/z", "dat", "x/y/z.dat"},
                                           ExtCase{"x.y/z.w/v", "wav", "x.y/z.w/v.wav"}));

TEST(SplitPath, KeepsPartsThatJoinBack) {
  for (const char* p : {"a/b/c.d", "c", ".x", "x.", "a.b/c", "/", "a//b.c"}) {
    EXPECT_EQ(platform::JoinPath(platform::SplitPath(p)), p) << p;
  }
  const platform::PathParts parts = platform::SplitPath("some/dir/take.one.wav");
  EXPECT_EQ(parts.directory, "some/dir/");
  EXPECT_EQ(parts.base, "take.one");
  EXPECT_EQ(parts.extension, ".wav");
}

TEST(ShellWord, QuotesWhatAShellWouldTakeApart) {
  EXPECT_EQ(platform::ShellWord("dir/a-b_c.1+2.wav"), "dir/a-b_c.1+2.wav");
  EXPECT_EQ(platform::ShellWord("my take.wav"), "'my take.wav'");
  EXPECT_EQ(platform::ShellWord("it's.wav"), "'it'\\''s.wav'");
  EXPECT_EQ(platform::ShellWord("$HOME"), "'$HOME'");
  EXPECT_EQ(platform::ShellWord(""), "''");
}

}  // namespace
