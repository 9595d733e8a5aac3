/*
 * Interprets the raw text afresh on each call, and answers text that does not fit the requested
 * type with false, 0 or nullopt.
 */
#include "platform/cloud/RemoteConfigValue.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include "platform/json/ParseJson.h"

namespace platform::cloud {

bool RemoteConfigValue::boolValue() const {
  for (const char* yes : {"1", "true", "t", "yes", "y", "on"}) {
    if (::strcasecmp(raw_.c_str(), yes) == 0) return true;
  }
  return false;
}

double RemoteConfigValue::numberValue() const {
  if (raw_.empty()) return 0;
  char* end = nullptr;
  double value = std::strtod(raw_.c_str(), &end);
  // The parse has to reach the end of the text: "12abc" stops after "12" and gives 0. Infinity,
  // NaN and overflow such as "1e999" give 0 too.
  if (end != raw_.c_str() + raw_.size() || !std::isfinite(value)) return 0;
  return value;
}

std::optional<nlohmann::json> RemoteConfigValue::jsonValue() const {
  auto parsed = platform::parseJsonOrDiscarded(raw_);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace platform::cloud
