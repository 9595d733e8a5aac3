/*
 * Checks the order, emptiness, equality, storing and deletion of tags. Each case builds its tags
 * with one helper, so two calls with the same arguments give equal tags and a changed field is the
 * only difference. Storing is checked by a trip to the record and back.
 */
#include "Tavrine/key/metadata/TagViewModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tavrine::tag_view_model_tests {
namespace tag_view_model_tests {

using platform::docdb::Timestamp;

TagViewModel tag(const std::string& name, const std::string& id = "t1") {
  return TagViewModel{id, "p1", name, RgbaColor{0, 0.5, 1, 1}, Timestamp(10, 5), Timestamp(10, 5), "u1", "u1", false};
}

TEST(TagViewModelTests, SortsByNameIgnoringCase) {
  std::vector<TagViewModel> list{tag("banana"), tag("cherry"), tag("Apple")};
  // With no comparator given, the sort uses the tag's own operator<.
  std::stable_sort(list.begin(), list.end());
  EXPECT_EQ(list[0].name, "Apple");
  EXPECT_EQ(list[1].name, "banana");
  EXPECT_EQ(list[2].name, "cherry");
  EXPECT_FALSE(tag("tag") < tag("TAG"));
  EXPECT_FALSE(tag("TAG") < tag("tag"));
}

TEST(TagViewModelTests, EmptinessGoesByIdOnly) {
  // A name without an id is still empty, and an id without a name is not.
  EXPECT_TRUE(tag("named", "").isEmpty());
  EXPECT_FALSE(tag("", "t1").isEmpty());
}

TEST(TagViewModelTests, DifferentAuthorsAreDifferentItems) {
  auto other = tag("a");
  other.modifiedBy = "u9";
  EXPECT_NE(tag("a"), other);
  EXPECT_NE(std::hash<TagViewModel>{}(tag("a")), std::hash<TagViewModel>{}(other));
}

TEST(TagViewModelTests, RecordRoundTrip) {
  auto t = tag("red");
  // The alpha of 0.5 is lost in "FF0000" and comes back as 1.
  t.tagColor = RgbaColor{1, 0, 0, 0.5};
  const TagDbModel record = t.toDbModel();
  EXPECT_EQ(record.hexColor, "FF0000");
  EXPECT_EQ(record.modifiedDate, record.creationDate);
  EXPECT_FALSE(record.remoteDate.has_value());
  const auto back = TagViewModel::fromDbModel(record);
  EXPECT_EQ(back.tagColor, (RgbaColor{1, 0, 0, 1}));
  EXPECT_EQ(back.name, "red");
  EXPECT_EQ(back.creationDate, Timestamp(10, 5));
}

TEST(TagViewModelTests, MarkedDeletedTwiceKeepsTheFirstStamp) {
  const auto first = tag("x").markedDeleted("a");
  EXPECT_TRUE(first.isDeleted);
  EXPECT_EQ(first.modifiedBy, "a");
  // Equality includes modifiedBy and modifiedDate, so neither "b" nor a later time may appear.
  EXPECT_EQ(first.markedDeleted("b"), first);
}

}  // namespace tag_view_model_tests
}  // namespace tavrine::tag_view_model_tests
