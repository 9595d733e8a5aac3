#include <gtest/gtest.h>

#include <fstream>

#include "Tavrine/translations/keys/FirstRowIds.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace first_row_ids_tests {

using platform::docdb::Timestamp;

TranslationKeyViewModel keyOf(std::string id, std::int64_t created, std::int64_t modified) {
  TranslationKeyViewModel key;
  key.id = std::move(id);
  key.creationDate = Timestamp{created, 0};
  key.modifiedDate = Timestamp{modified, 0};
  return key;
}

// Each order's first rows as the list's stable sort has them: names ignoring case, equal
// dates in the load's order, in both directions.
TEST(FirstRowIds, AreTheFirstRowsOfEachOrderOfTheList) {
  const std::vector<TranslationKeyViewModel> keys = {keyOf("b", 2, 9), keyOf("C", 1, 5), keyOf("a", 2, 5),
                                                     keyOf("B2", 3, 1)};
  const auto rows = firstRowIdsOf("P1", keys, 3);
  EXPECT_EQ(rows.projectId, "P1");
  struct Case {
    SortAndOrder sorting;
    std::vector<std::string> ids;
  };
  for (const auto& c : {
           Case{{SortOption::alphabetically, OrderOption::ascending}, {"a", "b", "B2"}},
           Case{{SortOption::alphabetically, OrderOption::descending}, {"C", "B2", "b"}},
           Case{{SortOption::creationDate, OrderOption::ascending}, {"C", "b", "a"}},
           Case{{SortOption::creationDate, OrderOption::descending}, {"B2", "b", "a"}},
           Case{{SortOption::modifiedDate, OrderOption::ascending}, {"B2", "C", "a"}},
           Case{{SortOption::modifiedDate, OrderOption::descending}, {"b", "C", "a"}},
       }) {
    SCOPED_TRACE(FirstRowIds::orderSlot(c.sorting));
    EXPECT_EQ(rows.ids(c.sorting), c.ids);
  }
  EXPECT_EQ(firstRowIdsOf("P1", keys, 10).ids({}).size(), 4u) << "a project of fewer keys keeps them all";
  // Names alike in their first bytes but for case, and names that are not ASCII there.
  const auto names = firstRowIdsOf("P1", {keyOf("screen.settings.title.b", 1, 1), keyOf("\u00C9t\u00E9", 1, 1),
                                          keyOf("Screen.Settings.Title.a", 1, 1), keyOf("eclair", 1, 1)});
  EXPECT_EQ(names.ids({SortOption::alphabetically, OrderOption::ascending}),
            (std::vector<std::string>{"eclair", "Screen.Settings.Title.a", "screen.settings.title.b", "\u00C9t\u00E9"}));
  EXPECT_EQ(names.ids({SortOption::alphabetically, OrderOption::descending}),
            (std::vector<std::string>{"\u00C9t\u00E9", "screen.settings.title.b", "Screen.Settings.Title.a", "eclair"}));
  EXPECT_TRUE(firstRowIdsOf("P1", {}, 10).ids({}).empty());
}

// A file read back whole is what was stored; one that is cut short, changed, of another
// project or not there is nothing, never an error.
TEST(FirstRowIds, ReadBackWholeOrNotAtAll) {
  const auto folder = test::makeTempDir("first-rows") / "rows";
  FirstRowIds rows;
  rows.projectId = "P/1";  // the id is no part of the file's path
  rows.byOrder[0] = {"a", "b/c", std::string("d\0e", 3)};
  rows.byOrder[5] = {"z"};
  EXPECT_FALSE(readFirstRowIds(folder, "P/1")) << "no folder yet";
  ASSERT_TRUE(storeFirstRowIds(folder, rows));
  EXPECT_EQ(firstRowIdsFile(folder, "P/1").parent_path(), folder);
  ASSERT_TRUE(readFirstRowIds(folder, "P/1"));
  EXPECT_EQ(*readFirstRowIds(folder, "P/1"), rows);
  EXPECT_FALSE(readFirstRowIds(folder, "P2"));

  const std::string bytes = encodedFirstRowIds(rows);
  for (std::size_t size = 0; size < bytes.size(); ++size)
    ASSERT_FALSE(decodedFirstRowIds(std::string_view(bytes).substr(0, size))) << "cut at " << size;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    ASSERT_FALSE(decodedFirstRowIds(changed)) << "changed at " << at;
  }

  // Another project's file in this one's place.
  auto theirs = rows;
  theirs.projectId = "P9";
  std::ofstream(firstRowIdsFile(folder, "P/1"), std::ios::binary | std::ios::trunc) << encodedFirstRowIds(theirs);
  EXPECT_FALSE(readFirstRowIds(folder, "P/1"));
  std::ofstream(firstRowIdsFile(folder, "P/1"), std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
  EXPECT_FALSE(readFirstRowIds(folder, "P/1"));

  // A new store replaces the file and leaves nothing else behind.
  rows.byOrder[0] = {"x"};
  ASSERT_TRUE(storeFirstRowIds(folder, rows));
  EXPECT_EQ(readFirstRowIds(folder, "P/1")->byOrder[0], std::vector<std::string>{"x"});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

}  // namespace first_row_ids_tests
}  // namespace tavrine
