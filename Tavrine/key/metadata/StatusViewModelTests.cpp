/*
 * Checks how a status is ordered, compared, hashed, stored and marked deleted. The cases start
 * from one helper that fills every field with fixed values, then change a field or two and compare
 * whole statuses. Order looks at the name alone while equality looks at all fields, so two
 * statuses can tie in sorting and still be unequal.
 */
#include "Tavrine/key/metadata/StatusViewModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tavrine::status_view_model_tests {
namespace status_view_model_tests {

using platform::docdb::Timestamp;

// The dates (100 and 200) and the users (u1 and u2) differ, so that a mix-up of created and
// modified shows.
StatusViewModel status(const std::string& name, const std::string& id = "s1") {
  return StatusViewModel{id,    "p1", name, RgbaColor{0.2, 0.4, 0.6, 1}, false, Timestamp(100, 0), Timestamp(200, 0),
                         "u1", "u2", false};
}

TEST(StatusViewModelTests, OrdersByNameIgnoringCase) {
  const auto beta = status("beta"), upper = status("Alpha"), lower = status("alpha");
  EXPECT_TRUE(upper < beta);
  EXPECT_TRUE(lower < beta);
  EXPECT_FALSE(upper < lower);
  EXPECT_FALSE(lower < upper);
  // <= and >= are negations of <, so both hold for names that tie.
  EXPECT_TRUE(upper <= lower && lower <= upper && upper >= lower);
  EXPECT_TRUE(beta > upper);

  std::vector<StatusViewModel> list{beta, upper, lower};
  // "Alpha" and "alpha" tie, so only a stable sort guarantees that "Alpha", earlier in the list,
  // stays first.
  std::stable_sort(list.begin(), list.end());
  EXPECT_EQ(list[0].name, "Alpha");
  EXPECT_EQ(list[1].name, "alpha");
  EXPECT_EQ(list[2].name, "beta");
}

TEST(StatusViewModelTests, EqualityAndHashCoverEveryField) {
  const auto a = status("Done");
  auto selected = a;
  selected.isSelected = true;
  EXPECT_NE(a, selected);
  EXPECT_NE(std::hash<StatusViewModel>{}(a), std::hash<StatusViewModel>{}(selected));
  auto recoloured = a;
  recoloured.statusColor.alpha = 0.5;
  EXPECT_NE(a, recoloured);
  EXPECT_EQ(a, status("Done"));
  EXPECT_EQ(std::hash<StatusViewModel>{}(a), std::hash<StatusViewModel>{}(status("Done")));
}

TEST(StatusViewModelTests, StoresColourWithoutAlphaAndReadsItBackOpaque) {
  auto s = status("Review");
  // Half alpha and the selection are the two things the record cannot carry: red at 0.5 is stored
  // as FF0000 and read back with alpha 1.
  s.statusColor = RgbaColor{1, 0, 0, 0.5};
  s.isSelected = true;
  const StatusDbModel record = s.toDbModel();
  EXPECT_EQ(record.hexColor, "FF0000");
  EXPECT_EQ(record.id, "s1");
  EXPECT_EQ(record.projectId, "p1");
  EXPECT_EQ(record.creationDate, Timestamp(100, 0));
  EXPECT_EQ(record.modifiedDate, Timestamp(200, 0));
  EXPECT_EQ(record.createdBy, "u1");
  EXPECT_EQ(record.modifiedBy, "u2");

  const auto back = StatusViewModel::fromDbModel(record);
  EXPECT_EQ(back.statusColor, (RgbaColor{1, 0, 0, 1}));
  EXPECT_FALSE(back.isSelected);
  auto expected = s;
  expected.statusColor = RgbaColor{1, 0, 0, 1};
  expected.isSelected = false;
  EXPECT_EQ(back, expected);
}

TEST(StatusViewModelTests, UnreadableStoredColourIsOpaqueBlack) {
  // No digits, five digits, letters outside hex, and four digits after a "#": none is a full
  // six-digit colour.
  for (const char* text : {"", "12345", "zzzzzz", "#FF00"}) {
    StatusDbModel record;
    record.hexColor = text;
    EXPECT_EQ(StatusViewModel::fromDbModel(record).statusColor, (RgbaColor{0, 0, 0, 1})) << text;
  }
}

TEST(StatusViewModelTests, MarkedDeletedStampsOnlyOnce) {
  const auto s = status("Todo");
  const auto deleted = s.markedDeleted("deleter");
  EXPECT_TRUE(deleted.isDeleted);
  EXPECT_EQ(deleted.modifiedBy, "deleter");
  // The helper's date of 200 lies long past, so the current time is greater.
  EXPECT_GT(deleted.modifiedDate, s.modifiedDate);
  EXPECT_EQ(deleted.creationDate, s.creationDate);
  EXPECT_EQ(deleted.createdBy, s.createdBy);

  const auto again = deleted.markedDeleted("someone else");
  // Comparing whole statuses shows that the first date and "deleter" both survive the second call.
  EXPECT_EQ(again, deleted);
}

TEST(StatusViewModelTests, EmptyStatus) {
  const auto empty = StatusViewModel::emptyStatus();
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.statusColor.alpha, 0);
  EXPECT_EQ(empty.creationDate, empty.modifiedDate);
  auto other = empty;
  EXPECT_EQ(empty, other);
  // Dates count in equality, so empty statuses made at different moments differ; isEmpty, which
  // goes by id, recognises them all.
  other.modifiedDate = other.modifiedDate.addingSeconds(1);
  EXPECT_NE(empty, other);
  EXPECT_FALSE(status("x").isEmpty());
}

}  // namespace status_view_model_tests
}  // namespace tavrine::status_view_model_tests
