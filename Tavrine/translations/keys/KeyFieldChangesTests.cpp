// The merge write of an edit: only what differs from the version the edit started from.
#include <gtest/gtest.h>

#include "Tavrine/translations/keys/KeyFieldChanges.h"
#include "platform/docdb/FieldValue.h"

namespace tavrine {
namespace key_field_changes_tests {

namespace docdb = platform::docdb;

TEST(KeyFieldChangesTest, OnlyChangedLeavesAreWrittenAndRemovedOnesDeleted) {
  const docdb::Map fr{{"phrase", "Bonjour"}, {"status", "s1"}};
  const docdb::Map de{{"phrase", "Hallo"}, {"status", "s1"}};
  const docdb::Map stored{{"description", "old"},
                          {"tags", docdb::Array{"t1", "t2"}},
                          {"charLimit", 0},
                          {"translations", docdb::Map{{"fr", fr}, {"de", de}}},
                          {"customAttributes", docdb::Map{{"owner", "web"}, {"team", "a"}}}};
  const docdb::Value gone = docdb::FieldValue::deleteField();
  const struct {
    const char* what;
    std::function<void(docdb::Map&)> edit;
    docdb::Map expected;
  } cases[] = {
      {"nothing", [](docdb::Map&) {}, {}},
      {"a plain field", [](docdb::Map& m) { m["charLimit"] = 80; }, {{"charLimit", 80}}},
      {"one field of one value",
       [](docdb::Map& m) {
         auto values = m["translations"].mapValue();
         auto v = values["fr"].mapValue();
         v["phrase"] = "Salut";
         values["fr"] = v;
         m["translations"] = values;
       },
       {{"translations", docdb::Map{{"fr", docdb::Map{{"phrase", "Salut"}}}}}}},
      {"a removed value",
       [](docdb::Map& m) {
         auto values = m["translations"].mapValue();
         values.erase("de");
         m["translations"] = values;
       },
       {{"translations", docdb::Map{{"de", gone}}}}},
      {"an added value",
       [](docdb::Map& m) {
         auto values = m["translations"].mapValue();
         values["it"] = docdb::Map{{"phrase", "Ciao"}};
         m["translations"] = values;
       },
       {{"translations", docdb::Map{{"it", docdb::Map{{"phrase", "Ciao"}}}}}}},
      {"a removed attribute and a removed field",
       [](docdb::Map& m) {
         m["customAttributes"] = docdb::Map{{"owner", "web"}};
         m.erase("description");
       },
       {{"customAttributes", docdb::Map{{"team", gone}}}, {"description", gone}}},
      {"a list, whole", [](docdb::Map& m) { m["tags"] = docdb::Array{"t2"}; }, {{"tags", docdb::Array{"t2"}}}},
  };
  for (const auto& c : cases) {
    docdb::Map edited = stored;
    c.edit(edited);
    EXPECT_EQ(docdb::Value(changedFields(stored, edited)), docdb::Value(c.expected)) << c.what;
  }
}

}  // namespace key_field_changes_tests
}  // namespace tavrine
