#include "Tavrine/ui_kit/EntityPayload.h"

#include "platform/strings/Strings.h"

namespace tavrine {

namespace {
void combine(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }
}  // namespace

std::size_t EntityPayload::hash() const {
  std::size_t h = 0;
  for (const auto& d : data) combine(h, d.hash());
  combine(h, static_cast<std::size_t>(entityType));
  combine(h, static_cast<std::size_t>(filteringMethod));
  combine(h, requester ? 1 + requester->hash() : 0);
  combine(h, static_cast<std::size_t>(wizardStep));
  combine(h, static_cast<std::size_t>(navigationIntent));
  combine(h, static_cast<std::size_t>(transactionMode));
  combine(h, isEphemeralEntity);
  return h;
}

std::string EntityPayload::debugDescription() const {
  std::string list = "[";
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
