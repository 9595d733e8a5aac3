/*
 * Exercises the ordered dictionary on small literal cases: changes by key and by position, aborts
 * on broken preconditions, sorting and mapping, the flat JSON array and the text forms. Within a
 * test the steps build on each other, so an expected key order depends on the changes made before
 * it.
 */
#include "Tavrine/shared/OrderedDictionary.h"

#include <gtest/gtest.h>

#include "Tavrine/shared/OrderedDictionaryJson.h"
#include "platform/json/ParseJson.h"

using tavrine::DecodingError;
using Dict = tavrine::OrderedDictionary<std::string, int>;

namespace {
std::vector<std::string> keysOf(const Dict& d) { return d.keys(); }
using V = std::vector<std::string>;
}  // namespace

TEST(OrderedDictionary, KeyAccessKeepsOrCloses) {
  Dict d{{"a", 1}, {"b", 2}, {"c", 3}};
  d.set("a", 10);
  EXPECT_EQ(keysOf(d), (V{"a", "b", "c"}));
  EXPECT_EQ(d["a"], 10);
  d.set("d", 4);
  EXPECT_EQ(keysOf(d), (V{"a", "b", "c", "d"}));
  d.set("b", std::nullopt);
  EXPECT_EQ(keysOf(d), (V{"a", "c", "d"}));
  // Removing an absent key changes nothing, so the count stays at 3.
  d.set("zz", std::nullopt);
  EXPECT_EQ(d.count(), 3);
  EXPECT_EQ(d.updateValue(5, "c"), 3);
  EXPECT_EQ(d.updateValue(6, "e"), std::nullopt);
  d.modify("a", [](std::optional<int>& v) { *v += 1; });
  EXPECT_EQ(d["a"], 11);
  // modify hands over an optional and writes it back through set, so emptying it removes the
  // entry.
  d.modify("a", [](std::optional<int>& v) { v.reset(); });
  EXPECT_FALSE(d.hasKey("a"));
}

TEST(OrderedDictionary, RemoveAndPositions) {
  Dict d{{"a", 1}, {"b", 2}, {"c", 3}};
  EXPECT_EQ(d.removeValue("b"), 2);
  EXPECT_EQ(d.indexOfKey("a"), 0);
  EXPECT_EQ(d.indexOfKey("c"), 1);
  // With "b" gone only positions 0 and 1 are left. removeAt answers a position outside them with
  // nothing, where at would abort.
  EXPECT_FALSE(d.removeAt(2));
  EXPECT_FALSE(d.removeAt(-1));
  EXPECT_EQ(d.count(), 2);
  EXPECT_EQ(d.elementOrNone(1)->key, "c");
  EXPECT_FALSE(d.elementOrNone(2));
  Dict empty;
  EXPECT_FALSE(empty.popFirst());
  EXPECT_FALSE(empty.popLast());
  EXPECT_EQ(d.popLast()->key, "c");
  EXPECT_EQ(d.removeFirst().key, "a");
  EXPECT_TRUE(d.isEmpty());
}

TEST(OrderedDictionary, InsertReplaceMove) {
  Dict d{{"a", 1}, {"b", 2}, {"c", 3}};
  EXPECT_FALSE(d.canInsertAt(-1));
  EXPECT_FALSE(d.canInsertAt(4));
  // A position equal to the count is allowed and means the end.
  EXPECT_TRUE(d.canInsertAt(3));
  d.insert({"d", 4}, 3);
  EXPECT_EQ(keysOf(d), (V{"a", "b", "c", "d"}));
  d.insert({"z", 0}, 0);
  EXPECT_EQ(keysOf(d), (V{"z", "a", "b", "c", "d"}));

  Dict r{{"a", 1}, {"b", 2}, {"c", 3}};
  EXPECT_TRUE(r.canReplaceAt({"b", 9}, 1));
  // "b" sits at 1, so writing it at 0 as well would make the key occur twice.
  EXPECT_FALSE(r.canReplaceAt({"b", 9}, 0));
  EXPECT_EQ(r.replaceAt({"b", 9}, 1).value, 2);
  EXPECT_EQ(keysOf(r), (V{"a", "b", "c"}));
  EXPECT_EQ(r["b"], 9);
  // "x" is a new key: it takes position 0, and "a" leaves the map too, which keeps the count at 3.
  const auto old = r.replaceAt({"x", 7}, 0);
  EXPECT_EQ(old.key, "a");
  EXPECT_FALSE(r.hasKey("a"));
  EXPECT_EQ(r.count(), 3);
  EXPECT_EQ(keysOf(r), (V{"x", "b", "c"}));

  Dict m{{"k0", 0}, {"k1", 1}, {"k2", 2}};
  EXPECT_FALSE(m.moveKey("nope", 0));
  EXPECT_EQ(m.moveKey("k1", 1), 1);
  EXPECT_EQ(keysOf(m), (V{"k0", "k1", "k2"}));
  // The target position counts after the removal: without "k0" the keys are k1, k2, and inserting
  // at 2 puts it last. The result is the old position, 0.
  EXPECT_EQ(m.moveKey("k0", 2), 0);
  EXPECT_EQ(keysOf(m), (V{"k1", "k2", "k0"}));
}

TEST(OrderedDictionaryDeathTest, PreconditionsStop) {
  Dict d{{"a", 1}};
  EXPECT_DEATH(d.insert({"a", 2}, 0), "");
  EXPECT_DEATH((void)d.at(1), "");
  Dict empty;
  EXPECT_DEATH(empty.removeFirst(), "");
  // The outer parentheses keep the commas of the braced list from splitting the macro's arguments.
  EXPECT_DEATH((Dict{{"a", 1}, {"a", 2}}), "");
}

TEST(OrderedDictionary, SortMapEquality) {
  Dict d{{"a", 2}, {"b", 1}, {"c", 2}, {"d", 1}};
  d.sort([](const Dict::Element& x, const Dict::Element& y) { return x.value < y.value; });
  // Ties keep their earlier order: b and d share the value 1, a and c the value 2.
  EXPECT_EQ(keysOf(d), (V{"b", "d", "a", "c"}));  // stable
  Dict before = d;
  // sort works on a copy of the elements and replaces the keys only when that is done, so a
  // throwing predicate leaves the dictionary as it was.
  EXPECT_THROW(d.sort([](const Dict::Element&, const Dict::Element&) -> bool { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_EQ(d, before);
  // The same entries in another order are not equal, since the key lists are compared as well as
  // the maps.
  EXPECT_NE((Dict{{"a", 1}, {"b", 2}}), (Dict{{"b", 2}, {"a", 1}}));

  const auto halves = d.compactMapValues([](int v) { return v == 1 ? std::optional<double>(0.5) : std::nullopt; });
  EXPECT_EQ(halves.keys(), (V{"b", "d"}));
  const auto texts = d.mapValues([](int v) { return std::to_string(v); });
  EXPECT_EQ(texts.keys(), keysOf(d));
  EXPECT_EQ(Dict().description(), "[:]");
  EXPECT_EQ((Dict{{"a", 1}, {"b", 2}}).description(), "[a: 1, b: 2]");

  std::unordered_map<std::string, int> map{{"x", 3}, {"y", 1}, {"z", 2}};
  const auto fromMap = Dict::fromUnsorted(map, [](const Dict::Element& x, const Dict::Element& y) { return x.value < y.value; });
  EXPECT_EQ(keysOf(fromMap), (V{"y", "z", "x"}));
  const auto byLength = tavrine::OrderedDictionary<std::size_t, std::string>::fromValues(
      std::vector<std::string>{"aa", "b"}, [](const std::string& s) { return s.size(); });
  // The order follows the values given, not the size of the keys: "aa" gives 2 and comes first,
  // "b" gives 1.
  EXPECT_EQ(byLength.keys(), (std::vector<std::size_t>{2, 1}));
}

TEST(OrderedDictionary, AlternatingListCoding) {
  const Dict d{{"a", 1}, {"b", 2}};
  const nlohmann::json j = d;
  EXPECT_EQ(j.dump(), R"(["a",1,"b",2])");
  EXPECT_EQ(j.get<Dict>(), d);
  EXPECT_TRUE(nlohmann::json::array().get<Dict>().isEmpty());
  const Dict dup = platform::parseJson(R"(["A",1,"B",3,"A",2])").get<Dict>();
  EXPECT_EQ(dup.keys(), (V{"A", "B"}));
  EXPECT_EQ(dup["A"], 2);
  try {
    (void)platform::parseJson(R"(["A"])").get<Dict>();
    // Reached only if decoding accepted a key without a value; the exception's kind and exact text
    // are both checked below.
    FAIL();
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
    EXPECT_STREQ(e.what(), "Unkeyed container reached end before value in key-value pair.");
  }
}

TEST(OrderedDictionary, PlainAndDebugTextForms) {
  using Texts = tavrine::OrderedDictionary<std::string, std::string>;
  using Numbers = tavrine::OrderedDictionary<int, int>;
  EXPECT_EQ(Texts().debugDescription(), "[:]");
  EXPECT_EQ((Numbers{{1, 2}}).description(), "[1: 2]");
  EXPECT_EQ((Numbers{{1, 2}}).debugDescription(), "[1: 2]");

  Texts texts;
  texts.set("b", "x, y: z");
  texts.set("a", "say \"hi\"\n");
  // The plain form cannot be read back: the ", " and ": " inside the first value look like
  // separators. The debug form below quotes them.
  EXPECT_EQ(texts.description(), "[b: x, y: z, a: say \"hi\"\n]");
  EXPECT_EQ(texts.debugDescription(), "[\"b\": \"x, y: z\", \"a\": \"say \\\"hi\\\"\\n\"]");
}
