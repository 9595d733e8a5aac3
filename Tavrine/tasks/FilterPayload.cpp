/*
 * Hashes a filter payload and converts it to and from JSON, leaving the filter and the task to
 * their own hash and coding functions. An absent filter or task is left out of the JSON, and a
 * missing key reads back as absent.
 */
#include "Tavrine/tasks/FilterPayload.h"

#include <nlohmann/json.hpp>

#include "Tavrine/filters/FilterCoding.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/StrictJson.h"
#include "Tavrine/shared/coded/CodedEnum.h"
#include "Tavrine/tasks/TaskCoding.h"

namespace tavrine {

std::size_t FilterPayload::hash() const {
  std::size_t seed = 0;
  // The presence flag goes in first, so an absent filter and a present one feed different
  // sequences into the seed.
  hashMix(seed, filter ? 1 : 0);
  if (filter) hashMix(seed, filter->hash());
  hashCombine(seed, isEphemeral);
  hashMix(seed, task ? 1 : 0);
  if (task) hashMix(seed, task->hash());
  return seed;
}

nlohmann::json toJson(const FilterPayload& payload) {
  nlohmann::json j = nlohmann::json::object();
  if (payload.filter) j["filter"] = toJson(*payload.filter);
  j["isEphemeral"] = payload.isEphemeral;
  if (payload.task) j["task"] = task_coding::toJson(*payload.task);
  return j;
}

void fromJson(const nlohmann::json& j, FilterPayload& payload) {
  // Decoding fills a local value, so payload stays unchanged if a step throws.
  FilterPayload out;
  out.isEphemeral = strict_json::requiredAs<bool>(j, "isEphemeral");
  if (auto f = j.find("filter"); f != j.end()) {
    FilterViewModel filter;
    fromJson(*f, filter);
    out.filter = std::move(filter);
  }
  if (auto t = j.find("task"); t != j.end()) out.task = task_coding::taskFromJson(*t);
  payload = std::move(out);
}

}  // namespace tavrine
