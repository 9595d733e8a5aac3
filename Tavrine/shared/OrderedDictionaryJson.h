#pragma once
// JSON form of OrderedDictionary: one flat array, key 0, value 0, key 1, ...
// Decoding a trailing key without a value is data corruption; a key that
// occurs again keeps its first position and takes the later value.

#include <nlohmann/json.hpp>

#include "Tavrine/shared/OrderedDictionary.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace nlohmann {

template <class Key, class Value, class Hash>
struct adl_serializer<tavrine::OrderedDictionary<Key, Value, Hash>> {
  template <class Json>
  static void to_json(Json& j, const tavrine::OrderedDictionary<Key, Value, Hash>& d) {
    j = Json::array();
    for (const auto& k : d.keys()) {
      j.push_back(Json(k));
      j.push_back(Json(*d.find(k)));
    }
  }
  template <class Json>
  static void from_json(const Json& j, tavrine::OrderedDictionary<Key, Value, Hash>& d) {
    using tavrine::DecodingError;
    if (!j.is_array()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected an unkeyed container");
    tavrine::OrderedDictionary<Key, Value, Hash> out;
    for (std::size_t i = 0; i < j.size(); i += 2) {
      Key key = j[i].template get<Key>();
      if (i + 1 >= j.size()) {
        throw DecodingError(DecodingError::Kind::dataCorrupted,
                            "Unkeyed container reached end before value in key-value pair.");
      }
      out.updateValue(j[i + 1].template get<Value>(), key);
    }
    d = std::move(out);
  }
};

}  // namespace nlohmann
