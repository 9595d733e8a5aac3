/*
 * Checks mergeRecordsById through a table of cached and fresh lists with the exact list each pair
 * must give. Comparing whole vectors tests order and content together, and a copy taken beforehand
 * shows that the input was left alone.
 */
#include <gtest/gtest.h>

#include "Tavrine/data/providers/RecordMerge.h"

namespace tavrine {
namespace record_merge_tests {

// The merge itself needs only id; v tells which version of a record survived, and the defaulted
// comparison covers both.
struct R {
  std::string id;
  std::string v;
  bool operator==(const R&) const = default;
};

std::vector<R> tenCached() {
  std::vector<R> out;
  for (int i = 0; i < 10; ++i) out.push_back({"c" + std::to_string(i), "cache"});
  return out;
}

TEST(RecordMerge, ReplacesInPlaceAndAppendsNewIdsInSnapshotOrder) {
  struct Case {
    const char* name;
    std::vector<R> current;
    std::vector<R> fresh;
    std::vector<R> expected;
  };
  auto withThirdReplaced = tenCached();
  withThirdReplaced[2] = {"c2", "server"};
  auto withTwoAppended = tenCached();
  withTwoAppended.push_back({"n1", "s"});
  withTwoAppended.push_back({"n2", "s"});
  auto withLaterX = tenCached();
  // In the repeated-id case x is appended at index 10 and y at 11; the second x then replaces
  // index 10, so it stays ahead of y.
  withLaterX.push_back({"x", "second"});
  withLaterX.push_back({"y", "s"});
  std::vector<Case> cases = {
      {"empty delta", tenCached(), {}, tenCached()},
      {"known id", tenCached(), {{"c2", "server"}}, withThirdReplaced},
      {"new ids", tenCached(), {{"n1", "s"}, {"n2", "s"}}, withTwoAppended},
      {"repeated new id", tenCached(), {{"x", "first"}, {"y", "s"}, {"x", "second"}}, withLaterX},
      {"duplicate cached ids", {{"a", "1"}, {"a", "2"}}, {{"a", "3"}}, {{"a", "3"}, {"a", "2"}}},
      {"deleted is merged like others", {{"a", "live"}}, {{"a", "deleted"}}, {{"a", "deleted"}}},
  };
  for (const auto& c : cases) {
    auto before = c.current;
    EXPECT_EQ(mergeRecordsById(c.current, c.fresh), c.expected) << c.name;
    EXPECT_EQ(c.current, before) << c.name;
  }
}

}  // namespace record_merge_tests
}  // namespace tavrine
