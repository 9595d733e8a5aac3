#pragma once
// Coding of records as property lists. A record type T provides
//   template <> struct platform::plist::Coding<T> {
//     static Value encode(const T&);          // usually through KeyedEncoder
//     static T decode(const Value&);          // usually through KeyedDecoder
//   };
// and then `encode(record)` / `decode<T>(bytes)` give the stored bytes (binary
// by default). Texts, integers, bool, double, data, dates, vectors, sets,
// text-keyed maps and optionals (left out when absent) are built in.
// decode throws DecodingError (dataCorrupted, keyNotFound, typeMismatch).

#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/plist/PropertyList.h"
#include "platform/plist/Value.h"

namespace platform::plist {

template <class T, class Enable = void>
struct Coding;

[[noreturn]] void throwTypeMismatch(const char* expected, const Value& got);

template <>
struct Coding<bool> {
  static Value encode(bool v) { return Value(v); }
  static bool decode(const Value& v) {
    if (auto* b = v.asBool()) return *b;
    throwTypeMismatch("bool", v);
  }
};

template <class T>
struct Coding<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static Value encode(T v) { return Value(static_cast<std::int64_t>(v)); }
  static T decode(const Value& v) {
    auto* i = v.asInteger();
    if (!i) throwTypeMismatch("integer", v);
    if (!std::in_range<T>(*i)) throw DecodingError(DecodingError::Kind::typeMismatch, "integer out of range");
    return static_cast<T>(*i);
  }
};

template <>
struct Coding<double> {
  static Value encode(double v) { return Value(v); }
  static double decode(const Value& v) {
    if (auto* d = v.asReal()) return *d;
    if (auto* i = v.asInteger()) return static_cast<double>(*i);
    throwTypeMismatch("real", v);
  }
};

template <>
struct Coding<std::string> {
  static Value encode(const std::string& v) { return Value(v); }
  static std::string decode(const Value& v) {
    if (auto* s = v.asString()) return *s;
    throwTypeMismatch("string", v);
  }
};

template <>
struct Coding<Bytes> {
  static Value encode(const Bytes& v) { return Value(v); }
  static Bytes decode(const Value& v) {
    if (auto* d = v.asData()) return *d;
    throwTypeMismatch("data", v);
  }
};

template <>
struct Coding<Date> {
  static Value encode(Date v) { return Value(v); }
  static Date decode(const Value& v) {
    if (auto* d = v.asDate()) return *d;
    throwTypeMismatch("date", v);
  }
};

template <>
struct Coding<Value> {
  static Value encode(const Value& v) { return v; }
  static Value decode(const Value& v) { return v; }
};

template <class T>
struct Coding<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
  static Value encode(const std::vector<T>& v) {
    Array out;
    out.reserve(v.size());
    for (const auto& item : v) out.push_back(Coding<T>::encode(item));
    return Value(std::move(out));
  }
  static std::vector<T> decode(const Value& v) {
    auto* a = v.asArray();
    if (!a) throwTypeMismatch("array", v);
    std::vector<T> out;
    out.reserve(a->size());
    for (const auto& item : *a) out.push_back(Coding<T>::decode(item));
    return out;
  }
};

// Sets are stored as arrays in no particular order.
template <class T>
struct Coding<std::set<T>> {
  static Value encode(const std::set<T>& v) { return Coding<std::vector<T>>::encode({v.begin(), v.end()}); }
  static std::set<T> decode(const Value& v) {
    auto items = Coding<std::vector<T>>::decode(v);
    return {items.begin(), items.end()};
  }
};

template <class T>
struct Coding<std::map<std::string, T>> {
  static Value encode(const std::map<std::string, T>& v) {
    Dictionary out;
    for (const auto& [key, item] : v) out.set(key, Coding<T>::encode(item));
    return Value(std::move(out));
  }
  static std::map<std::string, T> decode(const Value& v) {
    auto* d = v.asDictionary();
    if (!d) throwTypeMismatch("dictionary", v);
    std::map<std::string, T> out;
    for (const auto& [key, item] : *d) out.emplace(key, Coding<T>::decode(item));
    return out;
  }
};

// Builds the dictionary of a keyed record.
class KeyedEncoder {
 public:
  template <class T>
  void encode(std::string key, const T& value) {
    dict_.set(std::move(key), Coding<T>::encode(value));
  }
  // Absent values are left out rather than written as a placeholder.
  template <class T>
  void encodeIfPresent(std::string key, const std::optional<T>& value) {
    if (value) encode(std::move(key), *value);
  }
  Value finish() && { return Value(std::move(dict_)); }

 private:
  Dictionary dict_;
};

// Reads the fields of a keyed record from its dictionary.
class KeyedDecoder {
 public:
  // Throws typeMismatch when `value` is no dictionary.
  explicit KeyedDecoder(const Value& value);

  bool contains(std::string_view key) const { return dict_->contains(key); }

  // Throws keyNotFound when the key is absent and the type's error when the
  // value has another type (the message names the key).
  template <class T>
  T decode(std::string_view key) const {
    return decodeValue<T>(key, require(key));
  }
  template <class T>
  std::optional<T> decodeIfPresent(std::string_view key) const {
    const Value* v = dict_->find(key);
    if (!v) return std::nullopt;
    return decodeValue<T>(key, *v);
  }

 private:
  const Value& require(std::string_view key) const;
  [[noreturn]] static void rethrowWithKey(std::string_view key, const DecodingError& e);

  template <class T>
  static T decodeValue(std::string_view key, const Value& v) {
    try {
      return Coding<T>::decode(v);
    } catch (const DecodingError& e) {
      rethrowWithKey(key, e);
    }
  }

  const Dictionary* dict_;
};

// Encodes a record to property-list bytes (binary unless told otherwise).
template <class T>
Bytes encode(const T& value, Format format = Format::binary) {
  return write(Coding<T>::encode(value), format);
}

template <class T>
T decode(std::span<const std::uint8_t> bytes) {
  return Coding<T>::decode(read(bytes));
}

}  // namespace platform::plist
