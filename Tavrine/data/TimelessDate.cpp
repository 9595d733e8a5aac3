/*
 * Handles a calendar day without a time: it is taken from an instant or a database map, and
 * written back as three integers. The same three fields feed the ordering key and the hash.
 */
#include "Tavrine/data/TimelessDate.h"

#include <limits>
#include <memory>
#include <unicode/calendar.h>

#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

namespace docdb = platform::docdb;

// Uses the default time zone and locale, so one instant can give different days on two machines.
// If no calendar can be created, the default date is returned.
TimelessDate TimelessDate::fromDate(Date date) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
  TimelessDate d;
  if (U_FAILURE(status)) return d;
  // ICU counts in milliseconds, the given date in seconds.
  calendar->setTime(date * 1000.0, status);
  d.year = calendar->get(UCAL_YEAR, status);
  // ICU numbers months from 0, so January becomes 1.
  d.month = calendar->get(UCAL_MONTH, status) + 1;
  d.day = calendar->get(UCAL_DATE, status);
  return d;
}

std::optional<TimelessDate> TimelessDate::fromDate(std::optional<Date> date) {
  if (!date) return std::nullopt;
  return fromDate(*date);
}

TimelessDate TimelessDate::initFromDictionary(const docdb::Map& map) {
  TimelessDate d;
  if (map.empty()) return d;
  auto read = [&map](const char* key, std::int64_t& field) {
    auto it = map.find(key);
    if (it == map.end()) return;
    // A value that is no integer leaves the field at its default.
    if (it->second.type() == docdb::Value::Type::Integer) field = it->second.integerValue();
  };
  read("year", d.year);
  read("month", d.month);
  read("day", d.day);
  return d;
}

docdb::Map TimelessDate::toDictionary() const {
  return {{"year", docdb::Value(year)}, {"month", docdb::Value(month)}, {"day", docdb::Value(day)}};
}

// Year, month and day take separate decimal places: 2024, 3, 15 gives 2024000000 + 3000 + 15 =
// 2024003015.
std::int64_t TimelessDate::orderingKey() const {
  std::int64_t key = 0;
  auto add = [&key](std::int64_t value, std::int64_t factor) {
    std::int64_t term = 0;
    // A value too large for 64 bits is held at the nearest limit, as wrapping round would turn a
    // huge year into a very early one.
    if (__builtin_mul_overflow(value, factor, &term) || __builtin_add_overflow(key, term, &key))
      key = (value < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  };
  add(year, 1'000'000);
  add(month, 1'000);
  add(day, 1);
  return key;
}

}  // namespace tavrine

// The fields are combined one after another, in a fixed order, so equal dates get equal hashes.
std::size_t std::hash<tavrine::TimelessDate>::operator()(const tavrine::TimelessDate& d) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, d.year);
  tavrine::hashCombine(h, d.month);
  tavrine::hashCombine(h, d.day);
  return h;
}
