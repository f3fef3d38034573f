// The diff of the core against diff -u itself, on texts whose changed lines
// are unique so that only one diff is right: hunks, their ranges and their
// joins, and a last line without a line feed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "text/unified_diff.h"

namespace zormin {
namespace {

namespace fs = std::filesystem;

// `count` lines "line N", with lines `changed` in upper case in the second
// text; `ended`: the last line has its line feed.
std::pair<std::string, std::string> Texts(int count, const std::vector<int>& changed, bool ended) {
  std::string before, after;
  for (int i = 1; i <= count; ++i) {
    const std::string line = "line " + std::to_string(i);
    const bool change = std::find(changed.begin(), changed.end(), i) != changed.end();
    const std::string end = i < count || ended ? "\n" : "";
    before += line + end;
    after += (change ? "LINE " + std::to_string(i) : line) + end;
  }
  return {before, after};
}

class UnifiedDiffTest : public testing::TempDirTest {};

TEST_F(UnifiedDiffTest, IsWhatDiffUPrints) {
  if (access("/usr/bin/diff", X_OK) != 0) GTEST_SKIP() << "diff is not installed";
  struct Case {
    int count;
    std::vector<int> changed;
    bool ended;
  };
  const Case cases[] = {
      {1, {1}, true},           {1, {1}, false},        {3, {2}, true},
      {10, {1}, true},          {10, {10}, false},      {10, {10}, true},
      {20, {4, 11}, true},      // six lines between: one hunk
      {20, {4, 12}, true},      // seven lines between: two hunks
      {20, {4, 5, 6, 18}, false}, {30, {1, 2, 29, 30}, false}, {12, {5, 9}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.changed) + " of " + std::to_string(c.count));
    const auto [before, after] = Texts(c.count, c.changed, c.ended);
    testing::WriteFileBytes(dir() / "before", before);
    testing::WriteFileBytes(dir() / "after", after);
    const auto diff = testing::RunProcess({"/usr/bin/diff", "-u", "--label", "a/x.htm", "--label", "b/x.htm",
                                           (dir() / "before").string(), (dir() / "after").string()});
    EXPECT_EQ(UnifiedDiff(before, after, "a/x.htm", "b/x.htm"), diff.out);
  }
  EXPECT_EQ(UnifiedDiff("same\n", "same\n", "a/x", "b/x"), "");
}

}  // namespace
}  // namespace zormin
