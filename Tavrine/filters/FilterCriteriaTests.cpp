/*
 * Pins how the criterion shapes read and write their stored forms. Reading a map is lenient, so a
 * missing or mistyped entry becomes a default, while keyed JSON and date text out of range throw
 * DecodingError. The builders give no criterion when the method or the value is missing. The rest
 * fixes equality and hashing, which the id and query shapes define more loosely than member by
 * member.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Tavrine/filters/DateBasedFilter.h"
#include "Tavrine/filters/FilterCoding.h"
#include "Tavrine/filters/FilterTechnique.h"
#include "Tavrine/filters/IdBasedFilter.h"
#include "Tavrine/filters/MethodBasedFilter.h"
#include "Tavrine/filters/QueryBasedFilter.h"

namespace tavrine {
namespace {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;

TEST(FilterCriteria, RawValuesAndCases) {
  EXPECT_EQ(fromRaw<FilteringMethod>(0), FilteringMethod::none);
  EXPECT_EQ(fromRaw<FilteringMethod>(34), FilteringMethod::equals);
  EXPECT_EQ(fromRaw<FilteringMethod>(98), FilteringMethod::allows);
  // Raw values have gaps: 1 and 7 lie between valid cases and still name none, so a range check
  // could not replace the lookup.
  for (int raw : {1, 7, 99}) EXPECT_FALSE(fromRaw<FilteringMethod>(raw)) << raw;
  EXPECT_EQ(applyFilteringOnFromRawValue(22), ApplyFilteringOn::customAttributes);
  EXPECT_FALSE(applyFilteringOnFromRawValue(23));
  EXPECT_EQ(fromRaw<FilterTechnique>(38), FilterTechnique::matchAll);
  EXPECT_EQ(fromRaw<FilterTechnique>(52), FilterTechnique::matchAny);
  EXPECT_FALSE(fromRaw<FilterTechnique>(0));
}

TEST(FilterCriteria, ReadsMapsWithDefaults) {
  EXPECT_EQ(QueryBasedFilter::fromDictionary({{"method", 69}, {"query", "abc"}}),
            (QueryBasedFilter{FilteringMethod::contains, "abc"}));
  EXPECT_EQ(QueryBasedFilter::fromDictionary({{"query", "abc"}}), (QueryBasedFilter{FilteringMethod::none, "abc"}));
  EXPECT_EQ(QueryBasedFilter::fromDictionary({{"method", 69}}), (QueryBasedFilter{FilteringMethod::contains, ""}));
  // A stored 5, or the digits of a raw value as text, is no method.
  EXPECT_EQ(MethodBasedFilter::fromDictionary({{"method", 5}}).method, FilteringMethod::none);
  // The value's type counts as well as its digits: the integer 34 is equals, the text "34" is not.
  EXPECT_EQ(MethodBasedFilter::fromDictionary({{"method", "34"}}).method, FilteringMethod::none);

  // Duplicates collapse on reading, so three stored entries become two ids.
  auto ids = IdBasedFilter::fromDictionary({{"method", 73}, {"ids", Array{"a", "a", "b"}}});
  EXPECT_EQ(ids, (IdBasedFilter{FilteringMethod::doesHave, {"a", "b"}}));
  EXPECT_TRUE(IdBasedFilter::fromDictionary({{"method", 73}, {"ids", "a"}}).ids.empty());
  // One entry that is not text empties the whole list; "a" is not kept on its own.
  EXPECT_TRUE(IdBasedFilter::fromDictionary({{"method", 73}, {"ids", Array{"a", 3}}}).ids.empty());

  DateBasedFilter noDate{FilteringMethod::before, std::nullopt};
  EXPECT_TRUE(noDate.toDictionary().empty());
  // This round trip loses data: without a date nothing is written, so `before` returns as `none`
  // with the default date.
  auto back = DateBasedFilter::fromDictionary(noDate.toDictionary());
  EXPECT_EQ(back.method, FilteringMethod::none);
  EXPECT_EQ(back.date, Timestamp(978'307'200, 0));

  // Unlike fromDictionary, fromValue can report absence: anything that is not a map gives no
  // criterion instead of one made of defaults.
  Value list{Array{}};
  Value number{3};
  EXPECT_FALSE(IdBasedFilter::fromValue(&list));
  EXPECT_FALSE(MethodBasedFilter::fromValue(&number));
  EXPECT_FALSE(DateBasedFilter::fromValue(nullptr));
}

TEST(FilterCriteria, DateTextDecoding) {
  struct Case {
    const char* text;
    int64_t seconds;
    int32_t nanos;
  };
  // Parts are split at "|~|". An unreadable or missing part counts as 0 and a third part is
  // ignored, so "7|~|8|~|9" is 7 seconds and 8 nanoseconds.
  for (const Case& c : {Case{"1700000000|~|5", 1'700'000'000, 5}, Case{"12", 12, 0}, Case{"abc|~|x", 0, 0},
                        Case{"7|~|8|~|9", 7, 8}}) {
    EXPECT_EQ(DateBasedFilter::decodeDate(c.text), Timestamp(c.seconds, c.nanos)) << c.text;
  }
  EXPECT_EQ(DateBasedFilter::encodeDate(Timestamp(1'700'000'000, 500)), "1700000000|~|500");
  // Nanoseconds that parse but fall outside 0 to 999,999,999 throw instead of falling back to 0.
  EXPECT_THROW(DateBasedFilter::decodeDate("1|~|1000000000"), DecodingError);
  EXPECT_THROW(DateBasedFilter::decodeDate("1|~|-1"), DecodingError);

  DateBasedFilter decoded;
  fromJson(nlohmann::json{{"method", 48}}, decoded);
  // Keyed JSON may omit the date, but not the ids below, and an unknown method throws.
  EXPECT_EQ(decoded, (DateBasedFilter{FilteringMethod::before, std::nullopt}));
  EXPECT_THROW(fromJson(nlohmann::json{{"method", 5}}, decoded), DecodingError);
  IdBasedFilter ids;
  EXPECT_THROW(fromJson(nlohmann::json{{"method", 73}}, ids), DecodingError);
}

TEST(FilterCriteria, BuildersAndEquality) {
  // Only an empty query is meaningless; a single space is kept as text to search for.
  EXPECT_TRUE(QueryBasedFilter::keepingMeaningful(QueryBasedFilter{FilteringMethod::contains, " "}));
  EXPECT_FALSE(QueryBasedFilter::keepingMeaningful(QueryBasedFilter{FilteringMethod::contains, ""}));
  EXPECT_FALSE(QueryBasedFilter::keepingMeaningful(QueryBasedFilter{FilteringMethod::none, "x"}));
  EXPECT_FALSE(QueryBasedFilter::keepingMeaningful(std::nullopt));
  EXPECT_FALSE(IdBasedFilter::fromIds(FilteringMethod::none, {"a", "b"}));
  EXPECT_FALSE(IdBasedFilter::fromIds(FilteringMethod::equals, {}));

  auto a = IdBasedFilter::fromIds(FilteringMethod::is, {"x", "y"});
  auto b = IdBasedFilter::fromIds(FilteringMethod::is, {"y", "x"});
  // Ids compare as a set, so the hash must not depend on their order either.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->hash(), b->hash());
  // Precomposed and decomposed e-acute are the same query.
  QueryBasedFilter composed{FilteringMethod::contains, "caf\xC3\xA9"};
  QueryBasedFilter decomposed{FilteringMethod::contains, "cafe\xCC\x81"};
  EXPECT_EQ(composed, decomposed);
  EXPECT_EQ(composed.hash(), decomposed.hash());
  // Canonical equivalence does not extend to case: the upper-case spelling is a different query.
  EXPECT_NE(composed, (QueryBasedFilter{FilteringMethod::contains, "CAF\xC3\x89"}));
}

}  // namespace
}  // namespace tavrine
