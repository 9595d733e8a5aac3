#pragma once
// A calendar day without a time of day, as the user's calendar sees it; the
// stored form of release dates and the value by which dates compare by day.
// Also which days the date picker allows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "Tavrine/shared/DateFormatting.h"
#include "platform/docdb/Value.h"

namespace tavrine {

struct TimelessDate {
  std::int64_t year = 2025;
  std::int64_t month = 1;
  std::int64_t day = 1;

  // The day of the instant in the current calendar and time zone.
  static TimelessDate fromDate(Date date);
  static std::optional<TimelessDate> fromDate(std::optional<Date> date);
  // A field takes the map's value only when it is an integer; else 2025, 1, 1.
  static TimelessDate initFromDictionary(const platform::docdb::Map& map);
  platform::docdb::Map toDictionary() const;

  // year * 1,000,000 + month * 1,000 + day; saturates instead of overflowing
  // for fields far outside their ranges (a corrupt stored map).
  std::int64_t orderingKey() const;

  friend bool operator==(const TimelessDate& a, const TimelessDate& b) { return a.orderingKey() == b.orderingKey(); }
  friend auto operator<=>(const TimelessDate& a, const TimelessDate& b) { return a.orderingKey() <=> b.orderingKey(); }
};

// Which days the date picker lets the user choose.
struct SelectFuture {
  int minimumLeadDays = 0;
  bool operator==(const SelectFuture&) const = default;
};
struct SelectAnyDate {
  bool operator==(const SelectAnyDate&) const = default;
};
using DateSelectionMode = std::variant<SelectFuture, SelectAnyDate>;

}  // namespace tavrine

template <>
struct std::hash<tavrine::TimelessDate> {
  std::size_t operator()(const tavrine::TimelessDate& d) const;
};
