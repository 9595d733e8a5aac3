#pragma once
// A criterion of an operator and an optional date.

#include <cstddef>
#include <optional>
#include <string>

#include "Tavrine/shared/coded/FilteringMethod.h"
#include "platform/docdb/Value.h"

namespace tavrine {

struct DateBasedFilter {
  FilteringMethod method = FilteringMethod::none;
  std::optional<platform::docdb::Timestamp> date;

  // The empty map when there is no date.
  platform::docdb::Map toDictionary() const;
  // A missing date reads as 2001-01-01.
  static DateBasedFilter fromDictionary(const platform::docdb::Map& map);
  static std::optional<DateBasedFilter> fromValue(const platform::docdb::Value* value);

  // The coded date text "seconds|~|nanos" and back; decoding throws
  // DecodingError(dataCorrupted) for nanoseconds out of range.
  static std::string encodeDate(const platform::docdb::Timestamp& date);
  static platform::docdb::Timestamp decodeDate(const std::string& text);

  std::size_t hash() const;
  friend bool operator==(const DateBasedFilter&, const DateBasedFilter&) = default;
};

}  // namespace tavrine
