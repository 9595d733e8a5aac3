#pragma once
// Strict readers the Git records share. Include only from their .cpp files:
// it pulls in nlohmann-json.

#include <cstdint>
#include <string_view>

#include "Tavrine/shared/StrictJson.h"
#include "platform/json/ParseJson.h"

namespace tavrine::git_json {

using json = nlohmann::json;

inline std::int64_t requiredInteger(const json& object, std::string_view key) {
  const json& value = strict_json::required(object, key);
  if (!value.is_number_integer()) {
    throw DecodingError(DecodingError::Kind::typeMismatch, "wrong type at " + std::string(key));
  }
  return value.get<std::int64_t>();
}

// Parses `text`; a text that is no JSON fails as corrupted data.
inline json parse(std::string_view text) {
  try {
    return platform::parseJson(text);
  } catch (const json::exception& e) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, e.what());
  }
}

inline const json& requireArray(const json& value) {
  if (!value.is_array()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected an array");
  return value;
}

}  // namespace tavrine::git_json
