#pragma once
// JSON coding of every coded enumeration and set of coding keys: one single
// value, the raw value (a text, or an integer for integer raw values).
// Decoding a value that is no raw value throws DecodingError(dataCorrupted);
// a value of the wrong kind throws DecodingError(typeMismatch).
// Include only where JSON is built; nlohmann-json is a heavy header.

#include <nlohmann/json.hpp>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace nlohmann {

template <class E>
  requires tavrine::CodedEnum<E>
struct adl_serializer<E, void> {
  template <class Json>
  static void to_json(Json& j, E value) {
    if constexpr (std::is_same_v<tavrine::RawValueOf<E>, std::string_view>) {
      j = std::string(tavrine::toRaw(value));
    } else {
      j = tavrine::toRaw(value);
    }
  }

  template <class Json>
  static void from_json(const Json& j, E& value) {
    using tavrine::DecodingError;
    if constexpr (std::is_same_v<tavrine::RawValueOf<E>, std::string_view>) {
      if (!j.is_string()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected a text raw value");
      value = tavrine::decodeRaw<E>(j.template get_ref<const std::string&>());
    } else {
      if (!j.is_number_integer()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected an integer raw value");
      value = tavrine::decodeRaw<E>(j.template get<tavrine::RawValueOf<E>>());
    }
  }
};

}  // namespace nlohmann
