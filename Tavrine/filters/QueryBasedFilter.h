#pragma once
// A criterion of an operator and a search text.

#include <cstddef>
#include <optional>
#include <string>

#include "Tavrine/shared/coded/FilteringMethod.h"
#include "platform/docdb/Value.h"

namespace tavrine {

struct QueryBasedFilter {
  FilteringMethod method = FilteringMethod::none;
  std::string query;

  platform::docdb::Map toDictionary() const;
  static QueryBasedFilter fromDictionary(const platform::docdb::Map& map);
  static std::optional<QueryBasedFilter> fromValue(const platform::docdb::Value* value);
  // No criterion when none is given, its method is `none` or its text is empty (not trimmed).
  static std::optional<QueryBasedFilter> keepingMeaningful(const std::optional<QueryBasedFilter>& criterion);

  std::size_t hash() const;
  // Canonically equivalent texts are equal.
  friend bool operator==(const QueryBasedFilter& a, const QueryBasedFilter& b);
};

}  // namespace tavrine
