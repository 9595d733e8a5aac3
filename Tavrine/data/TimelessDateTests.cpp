/*
 * Exercises the map form, the ordering and hashing by packed key, and the day of an instant. The
 * last test swaps the process-wide ICU default time zone and restores it at the end, so nothing
 * else in the process should depend on that zone meanwhile.
 */
#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <memory>
#include <unordered_set>

#include "Tavrine/data/TimelessDate.h"

namespace tavrine {
namespace timeless_date_tests {

namespace docdb = platform::docdb;

TEST(TimelessDateTest, MapFormReadsIntegersOnly) {
  struct Case {
    docdb::Map map;
    TimelessDate expected;
  };
  // Each field falls back on its own: in the last row 2.0 is a double, so the month becomes 1
  // while 2026 and 28 are kept.
  const Case cases[] = {
      {{}, {2025, 1, 1}},
      {{{"year", 2024}, {"month", 12}}, {2024, 12, 1}},
      {{{"year", "2030"}, {"month", 3}, {"day", 9}}, {2025, 3, 9}},
      {{{"year", 2026}, {"month", 2.0}, {"day", 28}}, {2026, 1, 28}},
  };
  for (const auto& c : cases) {
    const auto d = TimelessDate::initFromDictionary(c.map);
    // Compared field by field because == looks only at the packed key.
    EXPECT_EQ(d.year, c.expected.year);
    EXPECT_EQ(d.month, c.expected.month);
    EXPECT_EQ(d.day, c.expected.day);
  }
  const TimelessDate d{2024, 2, 29};
  EXPECT_EQ(d.toDictionary().size(), 3u);
  EXPECT_EQ(TimelessDate::initFromDictionary(d.toDictionary()), d);
}

TEST(TimelessDateTest, OrderByDayAndHash) {
  EXPECT_EQ((TimelessDate{2025, 1, 1}), (TimelessDate{2025, 1, 1}));
  EXPECT_FALSE((TimelessDate{2025, 1, 1}) < (TimelessDate{2025, 1, 1}));
  EXPECT_LT((TimelessDate{2024, 12, 31}), (TimelessDate{2025, 1, 1}));
  EXPECT_GT((TimelessDate{2025, 2, 1}), (TimelessDate{2025, 1, 31}));
  std::unordered_set<TimelessDate> set{{2025, 1, 1}, {2025, 1, 1}, {2025, 1, 2}};
  EXPECT_EQ(set.size(), 2u);
  // A corrupt map far outside the ranges still orders, without overflow.
  const TimelessDate huge{INT64_MAX, 1, 1};
  // INT64_MAX times 1,000,000 does not fit in 64 bits, so the key has to saturate to stay above
  // year 9999.
  EXPECT_GT(huge, (TimelessDate{9999, 12, 31}));
}

TEST(TimelessDateTest, DayOfAnInstantFollowsTheTimeZone) {
  std::unique_ptr<icu::TimeZone> saved(icu::TimeZone::createDefault());
  const Date instant = 1735689600 - 3600;  // 2024-12-31 23:00 UTC
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
  EXPECT_EQ(TimelessDate::fromDate(instant), (TimelessDate{2024, 12, 31}));
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
  // Berlin is one hour ahead of UTC in winter, so 23:00 UTC is already midnight of 1 January
  // there.
  EXPECT_EQ(TimelessDate::fromDate(instant), (TimelessDate{2025, 1, 1}));
  icu::TimeZone::setDefault(*saved);
  EXPECT_FALSE(TimelessDate::fromDate(std::optional<Date>{}));
}

}  // namespace timeless_date_tests
}  // namespace tavrine
