// The merge write of an edit: only what differs from the version the edit started from.
#include <gtest/gtest.h>

#include "Tavrine/translations/keys/KeyFieldChanges.h"
#include "platform/docdb/FieldValue.h"

#include <map>
#include <optional>

namespace tavrine {
namespace key_field_changes_tests {

namespace docdb = platform::docdb;

// Each case edits a copy of `stored` and compares the result of changedFields with the smallest
// nested map that describes the edit. Maps are compared entry by entry, down to a single text
// inside one value, while a list counts as one leaf.
TEST(KeyFieldChangesTest, OnlyChangedLeavesAreWrittenAndRemovedOnesDeleted) {
  const docdb::Map fr{{"phrase", "Bonjour"}, {"status", "s1"}};
  const docdb::Map de{{"phrase", "Hallo"}, {"status", "s1"}};
  const docdb::Map stored{{"description", "old"},
                          {"tags", docdb::Array{"t1", "t2"}},
                          {"charLimit", 0},
                          {"translations", docdb::Map{{"fr", fr}, {"de", de}}},
                          {"customAttributes", docdb::Map{{"owner", "web"}, {"team", "a"}}}};
  // A merge write leaves alone the fields it does not mention, so a removal has to be spelled out.
  // This marker stands wherever the stored map has a name that the edited one lacks.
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
         // `auto` makes `values` and `v` copies, so the new phrase reaches `m` through the two
         // assignments back, the inner map first and then the outer one.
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
         // The whole value goes, so one marker at its id is expected instead of one for each of
         // its fields.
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
         // "owner" is equal on both sides and stays out of the result; "team" gets its marker
         // inside the nested map, while "description" gets one at the top level.
         m["customAttributes"] = docdb::Map{{"owner", "web"}};
         m.erase("description");
       },
       {{"customAttributes", docdb::Map{{"team", gone}}}, {"description", gone}}},
      {"a list, whole", [](docdb::Map& m) { m["tags"] = docdb::Array{"t2"}; }, {{"tags", docdb::Array{"t2"}}}},
  };
  for (const auto& c : cases) {
    docdb::Map edited = stored;
    c.edit(edited);
    // Both sides are wrapped in a Value for the comparison, and `what` names the case that failed.
    EXPECT_EQ(docdb::Value(changedFields(stored, edited)), docdb::Value(c.expected)) << c.what;
  }
}

// The texts an edit was made over go with it; each changed value's stamps go along.
TEST(KeyFieldChangesTest, AValueTextChangedIsMadeOverTheTextTheEditStartedFromAndStampedWithItsWriter) {
  const docdb::Timestamp then{100, 0}, now{200, 0};
  auto value = [](const char* phrase, const char* by, docdb::Timestamp at) {
    return docdb::Map{{"phrase", phrase}, {"statusId", "s1"}, {"modifiedBy", by}, {"modifiedDate", at}};
  };
  const docdb::Map before{{"translations", docdb::Map{{"fr", value("Bonjour", "owner", then)},
                                                      {"de", value("Hallo", "owner", then)},
                                                      {"it", value("Ciao", "owner", then)}}}};
  docdb::Map frNow = value("Salut", "member", now), deNow = value("Hallo", "member", now);
  // German keeps "Hallo" and gets another status, so it must not appear among the seen texts
  // although its stamps differ.
  deNow["statusId"] = "s2";
  const docdb::Map after{{"translations", docdb::Map{{"fr", frNow}, {"de", deNow}, {"es", value("Hola", "member", now)}}}};
  // As changedFields gives them: the French text alone (the stamp of who left as it was).
  docdb::Map changes{{"translations", docdb::Map{{"fr", docdb::Map{{"phrase", "Salut"}, {"modifiedDate", now}}},
                                                 {"de", docdb::Map{{"statusId", "s2"}, {"modifiedDate", now}}},
                                                 {"es", value("Hola", "member", now)},
                                                 {"it", docdb::FieldValue::deleteField()}}}};
  const auto seen = valueTextsSeen(before, changes, after);
  std::map<std::string, std::optional<docdb::Value>> byField;
  // Keyed by path, the entries compare the same in whatever order they were returned. An empty
  // optional means there was no earlier text, as for the added Spanish value; the removed Italian
  // value still reports "Ciao".
  for (const auto& s : seen) byField[s.field.toString()] = s.value;
  EXPECT_EQ(byField, (std::map<std::string, std::optional<docdb::Value>>{
                         {"translations.es.phrase", std::nullopt},
                         {"translations.fr.phrase", docdb::Value("Bonjour")},
                         {"translations.it.phrase", docdb::Value("Ciao")}}))
      << "a status alone is not weighed";
  // This entry was built above without modifiedBy, so the name found here was added by the call,
  // taken from `after`.
  const auto& fr = changes.at("translations").mapValue().at("fr").mapValue();
  EXPECT_EQ(fr.at("modifiedBy"), docdb::Value("member")) << "written under its writer's name";
  EXPECT_EQ(fr.at("phrase"), docdb::Value("Salut"));
  // No text changed in the German value, so its stamps are left as changedFields gave them.
  EXPECT_FALSE(changes.at("translations").mapValue().at("de").mapValue().count("modifiedBy"));
}

}  // namespace key_field_changes_tests
}  // namespace tavrine
