/*
 * Names filter operators for display and turns criteria that are an operator alone into stored
 * maps and back. Reading is lenient: filteringMethodIn answers `none` for an entry it cannot
 * recognise and fromDictionary passes that on, so a malformed entry gives a criterion without an
 * operator, not an error.
 */
#include "Tavrine/filters/MethodBasedFilter.h"

#include <string_view>

#include "Tavrine/shared/HashCombine.h"
#include "platform/strings/Strings.h"

namespace tavrine {

std::string localizedTitle(FilteringMethod method) {
  if (method == FilteringMethod::doesNotAllow) return platform::strings::localized("common_does_not_allow");
  static constexpr std::pair<FilteringMethod, std::string_view> keys[] = {
      {FilteringMethod::equals, "common_equals"},
      {FilteringMethod::doesNotEqual, "common_doesNotEqual"},
      {FilteringMethod::contains, "common_contains"},
      {FilteringMethod::doesNotContain, "common_doesNotContain"},
      {FilteringMethod::startsWith, "common_startsWith"},
      {FilteringMethod::endsWith, "common_endsWith"},
      {FilteringMethod::currentMilestone, "common_currentMilestone"},
      {FilteringMethod::nextMilestone, "common_nextMilestone"},
      {FilteringMethod::before, "common_before"},
      {FilteringMethod::onOrBefore, "common_onOrBefore"},
      {FilteringMethod::on, "common_on"},
      {FilteringMethod::onOrAfter, "common_onOrAfter"},
      {FilteringMethod::after, "common_after"},
      {FilteringMethod::doesHave, "common_doesHave"},
      {FilteringMethod::doesNotHave, "common_doesNotHave"},
      {FilteringMethod::is, "common_is"},
      {FilteringMethod::isNot, "common_isNot"},
      {FilteringMethod::allows, "common_allows"},
      {FilteringMethod::none, "common_none"},
  };
  for (const auto& [m, key] : keys) {
    if (m == method) return platform::strings::localized(key);
  }
  // A method without a row in the table ends here and gets an empty title.
  return {};
}

FilteringMethod filteringMethodIn(const platform::docdb::Map& map) {
  auto it = map.find("method");
  if (it == map.end() || !it->second.ifInteger()) return FilteringMethod::none;
  int64_t raw = *it->second.ifInteger();
  // The stored integer has 64 bits. Checking the range before narrowing keeps a value such as
  // 4294967297 from wrapping to 1 and being looked up as that.
  if (raw < INT32_MIN || raw > INT32_MAX) return FilteringMethod::none;
  return fromRaw<FilteringMethod>(int(raw)).value_or(FilteringMethod::none);
}

// Widened to the integer type that filteringMethodIn reads back.
platform::docdb::Map MethodBasedFilter::toDictionary() const {
  return {{"method", int64_t(toRaw(method))}};
}

MethodBasedFilter MethodBasedFilter::fromDictionary(const platform::docdb::Map& map) {
  return {filteringMethodIn(map)};
}

// A map without a usable "method" still gives a criterion, holding `none`; callers that want such
// criteria dropped have to test the method themselves, as fromMethod does.
std::optional<MethodBasedFilter> MethodBasedFilter::fromValue(const platform::docdb::Value* value) {
  if (!value || !value->ifMap()) return std::nullopt;
  return fromDictionary(*value->ifMap());
}

std::optional<MethodBasedFilter> MethodBasedFilter::fromMethod(FilteringMethod method) {
  if (method == FilteringMethod::none) return std::nullopt;
  return MethodBasedFilter{method};
}

std::size_t MethodBasedFilter::hash() const {
  std::size_t seed = 0;
  hashCombine(seed, toRaw(method));
  return seed;
}

}  // namespace tavrine
