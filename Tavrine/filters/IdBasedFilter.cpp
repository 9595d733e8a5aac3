/*
 * Converts a set of ids and its method to and from the stored map, and hashes the pair. A missing
 * or malformed id list is read as no ids with the method kept, while a value that is no map gives
 * no filter at all.
 */
#include "Tavrine/filters/IdBasedFilter.h"

#include "Tavrine/filters/MethodBasedFilter.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

platform::docdb::Map IdBasedFilter::toDictionary() const {
  platform::docdb::Array list;
  // The set yields sorted ids without repeats, so equal filters store equal lists.
  for (const auto& id : ids) list.emplace_back(id);
  return {{"method", int64_t(toRaw(method))}, {"ids", std::move(list)}};
}

IdBasedFilter IdBasedFilter::fromDictionary(const platform::docdb::Map& map) {
  IdBasedFilter result{filteringMethodIn(map), {}};
  auto it = map.find("ids");
  if (it == map.end() || !it->second.ifArray()) return result;
  // Collected aside so that a list such as "s1", 7 leaves result.ids empty instead of half filled.
  std::set<std::string> ids;
  for (const auto& element : *it->second.ifArray()) {
    // A list with anything but texts is no list of texts.
    if (!element.ifString()) return result;
    ids.insert(*element.ifString());
  }
  result.ids = std::move(ids);
  return result;
}

std::optional<IdBasedFilter> IdBasedFilter::fromValue(const platform::docdb::Value* value) {
  if (!value || !value->ifMap()) return std::nullopt;
  return fromDictionary(*value->ifMap());
}

std::optional<IdBasedFilter> IdBasedFilter::fromIds(FilteringMethod method, const std::vector<std::string>& ids) {
  if (method == FilteringMethod::none || ids.empty()) return std::nullopt;
  return IdBasedFilter{method, std::set<std::string>(ids.begin(), ids.end())};
}

std::size_t IdBasedFilter::hash() const {
  std::size_t seed = 0;
  hashCombine(seed, toRaw(method));
  hashMix(seed, ids.size());
  for (const auto& id : ids) hashCombine(seed, id);
  return seed;
}

}  // namespace tavrine
