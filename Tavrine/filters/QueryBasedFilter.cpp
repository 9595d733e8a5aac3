/*
 * Stores a search-text criterion as a map, reads it back leniently and compares it by canonical
 * text. Equality and hash both rely on filter_text and have to change together, or equal criteria
 * could land in different hash buckets.
 */
#include "Tavrine/filters/QueryBasedFilter.h"

#include "Tavrine/filters/FilterText.h"
#include "Tavrine/filters/MethodBasedFilter.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

platform::docdb::Map QueryBasedFilter::toDictionary() const {
  return {{"method", int64_t(toRaw(method))}, {"query", query}};
}

QueryBasedFilter QueryBasedFilter::fromDictionary(const platform::docdb::Map& map) {
  QueryBasedFilter result{filteringMethodIn(map), {}};
  auto it = map.find("query");
  // A missing or non-string "query" leaves the text empty, which keepingMeaningful treats as no
  // criterion.
  if (it != map.end() && it->second.ifString()) result.query = *it->second.ifString();
  return result;
}

std::optional<QueryBasedFilter> QueryBasedFilter::fromValue(const platform::docdb::Value* value) {
  if (!value || !value->ifMap()) return std::nullopt;
  return fromDictionary(*value->ifMap());
}

std::optional<QueryBasedFilter> QueryBasedFilter::keepingMeaningful(const std::optional<QueryBasedFilter>& criterion) {
  // A query of a single space is not empty and is kept, and the text is returned as given, not in
  // canonical form.
  if (!criterion || criterion->method == FilteringMethod::none || criterion->query.empty()) return std::nullopt;
  return criterion;
}

std::size_t QueryBasedFilter::hash() const {
  std::size_t seed = 0;
  hashCombine(seed, toRaw(method));
  // Equal texts must hash alike, so hash the canonical form.
  hashCombine(seed, filter_text::canonical(query));
  return seed;
}

bool operator==(const QueryBasedFilter& a, const QueryBasedFilter& b) {
  return a.method == b.method && filter_text::canonicallyEqual(a.query, b.query);
}

}  // namespace tavrine
