/*
 * Exercises identifiers, snapshots and the data source with no view attached. The two snapshot
 * tests each edit one object step by step, so an expectation depends on the edits above it.
 * Refused edits must throw and leave the snapshot as it was, and the last test applies snapshots
 * from a worker thread.
 */
#include "platform/ui/DiffableSnapshot.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "platform/ui/DiffableDataSource.h"

using platform::ui::AnyHashable;
using platform::ui::DiffableDataSource;
using platform::ui::DiffableSnapshot;
using platform::ui::IndexPath;

namespace {
std::vector<AnyHashable> ids(std::initializer_list<std::string> names) {
  std::vector<AnyHashable> v;
  for (const auto& n : names) v.emplace_back(n);
  return v;
}
}  // namespace

TEST(AnyHashable, ComparesByTypeAndValue) {
  EXPECT_EQ(AnyHashable(std::string("a")), AnyHashable(std::string("a")));
  EXPECT_NE(AnyHashable(std::string("a")), AnyHashable(std::string("b")));
  EXPECT_NE(AnyHashable(1), AnyHashable(1L));  // same number, other type
  EXPECT_EQ(*AnyHashable(7).as<int>(), 7);
  // A wrong type yields a null pointer; the int is not converted.
  EXPECT_EQ(AnyHashable(7).as<long>(), nullptr);
  EXPECT_FALSE(AnyHashable().hasValue());
}

TEST(DiffableSnapshot, BuildsSectionsAndItemsInOrder) {
  DiffableSnapshot s;
  s.appendSections({0, 2});
  s.insertSectionsAfter({1}, 0);
  s.appendItems(ids({"a", "b"}), 0);
  s.appendItems(ids({"z"}));  // the last section
  // Section 0 grows from a, b to a0, a, b and then a0, a, b, b1; with z in section 2 that makes
  // five.
  s.insertItemsBefore(ids({"a0"}), std::string("a"));
  s.insertItemsAfter(ids({"b1"}), std::string("b"));
  EXPECT_EQ(s.sectionIdentifiers(), (std::vector<AnyHashable>{0, 1, 2}));
  EXPECT_EQ(s.itemIdentifiers(0), ids({"a0", "a", "b", "b1"}));
  EXPECT_EQ(s.numberOfItems(), 5);
  EXPECT_EQ(s.indexPathOf(std::string("z")), (IndexPath{2, 0}));
  EXPECT_EQ(*s.itemAt({0, 2}), AnyHashable(std::string("b")));
  // Section 1 exists but is empty, so looking up its item 0 gives no value.
  EXPECT_FALSE(s.itemAt({1, 0}));

  s.deleteItems(ids({"a", "z"}));
  EXPECT_EQ(s.itemIdentifiers(0), ids({"a0", "b", "b1"}));
  // The section takes its remaining a0, b and b1 with it. Sections 1 and 2 are left, which moves 2
  // to index 1.
  s.deleteSections({0});
  EXPECT_EQ(s.numberOfItems(), 0);
  EXPECT_FALSE(s.contains(std::string("b")));
  EXPECT_EQ(s.indexOfSection(2), 1);
}

TEST(DiffableSnapshot, RejectsDuplicatesAndMissingIdentifiers) {
  DiffableSnapshot s;
  EXPECT_THROW(s.appendItems(ids({"a"})), std::invalid_argument);  // no section yet
  s.appendSections({0});
  EXPECT_THROW(s.appendSections({0}), std::invalid_argument);
  s.appendItems(ids({"a"}));
  EXPECT_THROW(s.appendItems(ids({"a"})), std::invalid_argument);
  EXPECT_THROW(s.appendItems(ids({"b", "b"})), std::invalid_argument);
  EXPECT_THROW(s.deleteItems(ids({"nope"})), std::invalid_argument);
  EXPECT_THROW(s.appendItems(ids({"c"}), 9), std::invalid_argument);
  // Here d is new and comes before the duplicate a, so adding items one by one until the clash
  // would leave d behind.
  EXPECT_THROW(s.appendItems(ids({"d", "a"})), std::invalid_argument);
  EXPECT_EQ(s.numberOfItems(), 1);  // failed calls changed nothing
  for (const char* gone : {"b", "c", "d"}) EXPECT_FALSE(s.contains(std::string(gone))) << gone;
  s.appendItems(ids({"b", "d"}));
  EXPECT_EQ(s.indexPathOf(std::string("d")), (IndexPath{0, 2}));
}

TEST(DiffableDataSource, KeepsTheLatestSnapshotAndRunsCompletionsWithoutAView) {
  DiffableDataSource ds;
  int completions = 0;
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) {
      DiffableSnapshot s;
      s.appendSections({0});
      s.appendItems({i});
      ds.apply(s, true, [&] { ++completions; });
    }
  });
  worker.join();
  // No event loop runs after the join, so the count reaches 50 only if every completion has run by
  // then.
  EXPECT_EQ(completions, 50);
  EXPECT_EQ(ds.itemIdentifier({0, 0}), AnyHashable(49));
}
