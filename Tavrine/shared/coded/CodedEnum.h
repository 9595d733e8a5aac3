#pragma once
// The one mechanism behind every enumeration with coded names (raw values)
// and every set of coding keys. A type opts in by specialising
// CodedEnumTable<E> with its cases in declaration order:
//
//   template <> struct CodedEnumTable<TavrineRole> {
//     static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
//     static constexpr std::array<CodedCase<TavrineRole>, 5> cases{{...}};
//   };
//
// Raw values are matched whole and case-sensitively; a text that is no raw
// value gives no value, without an error. Equality and hashing of the cases
// are the built-in ones of `enum class` (one raw value per case). Ordered
// types declare their order through the enumerators' underlying values.
// Pure and constexpr; safe from any thread.

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrine {

enum CodedTrait : unsigned {
  kAllCases = 1u << 0,
  kIdentity = 1u << 1,
  kCoded = 1u << 2,
  kCodingKey = 1u << 3,
};

template <class E, class Raw = std::string_view>
struct CodedCase {
  E value;
  Raw raw;
  std::string_view id{};  // empty: the identity is the raw value
};

template <class E>
struct CodedEnumTable;

template <class E>
concept CodedEnum = requires {
  CodedEnumTable<E>::cases;
  CodedEnumTable<E>::traits;
};

template <CodedEnum E>
using RawValueOf = decltype(CodedEnumTable<E>::cases[0].raw);

template <CodedEnum E>
constexpr bool hasTrait(unsigned trait) {
  return (CodedEnumTable<E>::traits & trait) != 0;
}

// A coded single value that is not a raw value of its type (dataCorrupted), or
// of the wrong kind, text where an integer is expected or the reverse (typeMismatch).
class DecodingError : public std::runtime_error {
 public:
  enum class Kind { dataCorrupted, typeMismatch, keyNotFound };
  DecodingError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

template <CodedEnum E>
constexpr RawValueOf<E> toRaw(E value) {
  for (const auto& c : CodedEnumTable<E>::cases) {
    if (c.value == value) return c.raw;
  }
  return RawValueOf<E>{};
}

template <CodedEnum E>
constexpr std::optional<E> fromRaw(RawValueOf<E> raw) {
  for (const auto& c : CodedEnumTable<E>::cases) {
    if (c.raw == raw) return c.value;
  }
  return std::nullopt;
}

// Identity text in lists: the table's own text, else the raw value.
template <CodedEnum E>
  requires(hasTrait<E>(kIdentity))
constexpr std::string_view identity(E value) {
  for (const auto& c : CodedEnumTable<E>::cases) {
    if (c.value == value) {
      if (!c.id.empty()) return c.id;
      if constexpr (std::is_same_v<RawValueOf<E>, std::string_view>) return c.raw;
      return {};
    }
  }
  return {};
}

template <CodedEnum E>
  requires(hasTrait<E>(kAllCases))
constexpr auto allCases() {
  constexpr auto& cases = CodedEnumTable<E>::cases;
  std::array<E, cases.size()> out{};
  for (std::size_t i = 0; i < cases.size(); ++i) out[i] = cases[i].value;
  return out;
}

// Decoding of one coded single value: a value that is no raw value is data corruption.
template <CodedEnum E>
  requires(hasTrait<E>(kCoded) || hasTrait<E>(kCodingKey))
E decodeRaw(RawValueOf<E> raw) {
  if (auto value = fromRaw<E>(raw)) return *value;
  if constexpr (std::is_same_v<RawValueOf<E>, std::string_view>) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, "cannot initialize from invalid raw value " + std::string(raw));
  } else {
    throw DecodingError(DecodingError::Kind::dataCorrupted, "cannot initialize from invalid raw value " + std::to_string(raw));
  }
}

// Coding keys: the text is the raw value; they have no integer form.
template <CodedEnum E>
  requires(hasTrait<E>(kCodingKey))
constexpr std::string_view stringValue(E key) {
  return toRaw(key);
}

template <CodedEnum E>
  requires(hasTrait<E>(kCodingKey))
constexpr std::optional<int> intValue(E) {
  return std::nullopt;
}

template <CodedEnum E>
  requires(hasTrait<E>(kCodingKey))
constexpr std::optional<E> codingKeyFromInt(int) {
  return std::nullopt;
}

}  // namespace tavrine
