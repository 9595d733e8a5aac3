#pragma once
// A criterion that is an operator alone (for example "has a description").

#include <cstddef>
#include <optional>

#include "Tavrine/shared/coded/FilteringMethod.h"
#include "platform/docdb/Value.h"

namespace tavrine {

std::string localizedTitle(FilteringMethod method);
// The method of a stored "method" entry: `none` when missing, not an integer or no case.
FilteringMethod filteringMethodIn(const platform::docdb::Map& map);

struct MethodBasedFilter {
  FilteringMethod method = FilteringMethod::none;

  platform::docdb::Map toDictionary() const;
  static MethodBasedFilter fromDictionary(const platform::docdb::Map& map);
  // A criterion when the stored value is a map; none otherwise.
  static std::optional<MethodBasedFilter> fromValue(const platform::docdb::Value* value);
  // No criterion for `none`.
  static std::optional<MethodBasedFilter> fromMethod(FilteringMethod method);

  std::size_t hash() const;
  friend bool operator==(const MethodBasedFilter&, const MethodBasedFilter&) = default;
};

}  // namespace tavrine
