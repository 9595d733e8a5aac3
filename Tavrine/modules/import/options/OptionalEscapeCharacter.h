#pragma once
// The character that encloses fields of a delimited file, or none.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tavrine {

class OptionalEscapeCharacter {
 public:
  OptionalEscapeCharacter() = default;
  // The empty text gives notApplicable, anything else character.
  explicit OptionalEscapeCharacter(std::string raw) : raw_(std::move(raw)) {}
  static OptionalEscapeCharacter character(std::string c) { return OptionalEscapeCharacter(std::move(c)); }
  static OptionalEscapeCharacter notApplicable() { return {}; }

  bool isNotApplicable() const { return raw_.empty(); }
  const std::string& rawValue() const { return raw_; }
  std::string id() const { return raw_.empty() ? std::string("xN5OHKGdOJkAX3s6fXhq") : "H2YH0JfiQWsxx7Kj2fCl - " + raw_; }
  // The enclosing character when the raw value is exactly one Unicode scalar.
  std::optional<char32_t> scalar() const;

  friend bool operator==(const OptionalEscapeCharacter&, const OptionalEscapeCharacter&) = default;

 private:
  std::string raw_;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::OptionalEscapeCharacter> {
  std::size_t operator()(const tavrine::OptionalEscapeCharacter& o) const {
    return std::hash<std::string>()(o.rawValue());
  }
};
