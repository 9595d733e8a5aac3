#pragma once
// Strict reading of the members of a JSON object: a required member must be
// there with the exact type; an optional one may be absent or null, else it
// too must have the exact type. Every failure throws DecodingError
// (keyNotFound or typeMismatch). Include only where JSON is read: nlohmann-json
// is a heavy header.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine::strict_json {

using json = nlohmann::json;

// The member `key` of `object`, of any type.
inline const json& required(const json& object, std::string_view key) {
  if (!object.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected an object");
  const auto found = object.find(key);
  if (found == object.end()) {
    throw DecodingError(DecodingError::Kind::keyNotFound, "missing key " + std::string(key));
  }
  return *found;
}

namespace detail {

// Whether `value` holds a T: a flag, a text or a floating-point number.
template <class T>
bool holds(const json& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value.is_boolean();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return value.is_string();
  } else {
    static_assert(std::is_floating_point_v<T>, "read flags, texts or floating-point numbers");
    return value.is_number();
  }
}

inline DecodingError wrongType(std::string_view key) {
  return DecodingError(DecodingError::Kind::typeMismatch, "wrong type at " + std::string(key));
}

}  // namespace detail

// The member as a T (bool, std::string or a floating-point type).
template <class T>
T requiredAs(const json& object, std::string_view key) {
  const json& value = required(object, key);
  if (!detail::holds<T>(value)) throw detail::wrongType(key);
  return value.get<T>();
}

// The member as a T; nothing when it is absent or null.
template <class T>
std::optional<T> optionalAs(const json& object, std::string_view key) {
  if (!object.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected an object");
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!detail::holds<T>(*found)) throw detail::wrongType(key);
  return found->get<T>();
}

// The member when it is an array.
inline const json& requiredArray(const json& object, std::string_view key) {
  const json& value = required(object, key);
  if (!value.is_array()) throw detail::wrongType(key);
  return value;
}

// The member when it is an object.
inline const json& requiredObject(const json& object, std::string_view key) {
  const json& value = required(object, key);
  if (!value.is_object()) throw detail::wrongType(key);
  return value;
}

}  // namespace tavrine::strict_json
