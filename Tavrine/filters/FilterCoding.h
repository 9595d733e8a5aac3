#pragma once
// The keyed (JSON) form of filters and their criteria, in which a filter
// travels inside payloads, tasks and templates. Decoding throws DecodingError.

#include <nlohmann/json_fwd.hpp>

namespace tavrine {

struct MethodBasedFilter;
struct IdBasedFilter;
struct QueryBasedFilter;
struct DateBasedFilter;
struct FilterViewModel;

nlohmann::json toJson(const MethodBasedFilter& criterion);
nlohmann::json toJson(const IdBasedFilter& criterion);
nlohmann::json toJson(const QueryBasedFilter& criterion);
nlohmann::json toJson(const DateBasedFilter& criterion);
nlohmann::json toJson(const FilterViewModel& filter);

void fromJson(const nlohmann::json& json, MethodBasedFilter& criterion);
void fromJson(const nlohmann::json& json, IdBasedFilter& criterion);
void fromJson(const nlohmann::json& json, QueryBasedFilter& criterion);
void fromJson(const nlohmann::json& json, DateBasedFilter& criterion);
void fromJson(const nlohmann::json& json, FilterViewModel& filter);

}  // namespace tavrine
