#pragma once
// The variants a value can be of, beside a language's own text: a device's
// text ("device:ipad") and the forms of a substitution that the text names
// ("substitution:count", a plural of its own). Values of a variant carry its
// name; the language's own values carry none.

#include <optional>
#include <string>
#include <string_view>

namespace tavrine {

inline constexpr std::string_view deviceVariantPrefix = "device:";
inline constexpr std::string_view substitutionVariantPrefix = "substitution:";

inline std::string deviceVariant(std::string_view device) { return std::string(deviceVariantPrefix) + std::string(device); }
inline std::string substitutionVariant(std::string_view name) {
  return std::string(substitutionVariantPrefix) + std::string(name);
}

// The device a variant names; none for another kind.
inline std::optional<std::string> deviceOfVariant(std::string_view variant) {
  if (!variant.starts_with(deviceVariantPrefix) || variant.size() == deviceVariantPrefix.size()) return std::nullopt;
  return std::string(variant.substr(deviceVariantPrefix.size()));
}

// The substitution a variant names; none for another kind.
inline std::optional<std::string> substitutionOfVariant(std::string_view variant) {
  if (!variant.starts_with(substitutionVariantPrefix) || variant.size() == substitutionVariantPrefix.size()) {
    return std::nullopt;
  }
  return std::string(variant.substr(substitutionVariantPrefix.size()));
}

}  // namespace tavrine
