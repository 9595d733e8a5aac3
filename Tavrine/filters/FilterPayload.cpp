/*
 * Hashes a filter payload and converts it to and from JSON, leaving the nested filter to its own
 * hash and coder. Reading checks the shape first and throws DecodingError when it does not fit.
 */
#include "Tavrine/filters/FilterPayload.h"

#include <nlohmann/json.hpp>

#include "Tavrine/filters/FilterCoding.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/coded/CodedEnum.h"
#include "Tavrine/tasks/TaskCoding.h"

namespace tavrine {

std::size_t FilterPayload::hash() const {
  std::size_t seed = 0;
  // The presence mark keeps a missing filter distinct from one whose own hash is 0.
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
  if (!j.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected an object");
  auto ephemeral = j.find("isEphemeral");
  if (ephemeral == j.end()) throw DecodingError(DecodingError::Kind::keyNotFound, "missing key isEphemeral");
  // Checked here so that a wrong type surfaces as DecodingError; get<bool> would throw the JSON
  // library's own exception.
  if (!ephemeral->is_boolean()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected a flag at isEphemeral");
  // Decoding fills a local that is moved out last, so a throw leaves the caller's payload as it
  // was, and a filter absent from the JSON also clears an old one.
  FilterPayload out;
  out.isEphemeral = ephemeral->get<bool>();
  if (auto f = j.find("filter"); f != j.end()) {
    FilterViewModel filter;
    fromJson(*f, filter);
    out.filter = std::move(filter);
  }
  if (auto t = j.find("task"); t != j.end()) out.task = task_coding::taskFromJson(*t);
  payload = std::move(out);
}

}  // namespace tavrine
