/*
 * Folds a payload's eight fields into one hash, in step with its equality, and prints them all for
 * debugging.
 */
#include "Tavrine/ui_kit/EntityPayload.h"

#include "Tavrine/shared/HashCombine.h"
#include "platform/strings/Strings.h"

namespace tavrine {

std::size_t EntityPayload::hash() const {
  std::size_t h = 0;
  for (const auto& d : data) hashMix(h, d.hash());
  hashMix(h, static_cast<std::size_t>(entityType));
  hashMix(h, static_cast<std::size_t>(filteringMethod));
  // One is added so that a requester whose own hash is 0 mixes in 1 and stays distinct from no
  // requester, which mixes in 0.
  hashMix(h, requester ? 1 + requester->hash() : 0);
  hashMix(h, static_cast<std::size_t>(wizardStep));
  hashMix(h, static_cast<std::size_t>(navigationIntent));
  hashMix(h, static_cast<std::size_t>(transactionMode));
  hashMix(h, isEphemeralEntity);
  return h;
}

std::string EntityPayload::debugDescription() const {
  std::string list = "[";
  // The separator goes before each record but the first: two records described as A and B give [A,
  // B], and no records give [].
  for (std::size_t i = 0; i < data.size(); ++i) list += (i ? ", " : "") + data[i].description();
  list += "]";
  // Filtering methods have no localized names yet; their coded name stands in.
  std::string method = std::to_string(toRaw(filteringMethod));
  return "data: " + list + ", entityType: " + displayName(entityType) + ", filteringMethod: " + method +
         ", requester: " + (requester ? requester->description() : "nil") + ", wizardStep: " + name(wizardStep) +
         ", navigationIntent: " + std::string(toRaw(navigationIntent)) +
         ", transactionMode: " + std::string(description(transactionMode)) +
         ", isEphemeral: " + (isEphemeralEntity ? "true" : "false");
}

}  // namespace tavrine
