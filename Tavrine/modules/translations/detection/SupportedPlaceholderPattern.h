#pragma once
// The placeholder styles a project or an import/export file can use. Stored
// everywhere (export templates among them) as the raw value, one integer.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrine {

enum class SupportedPlaceholderPattern : int {
  iosStyle = 98,
  androidStyle = 66,
  tavrineStyle = 75,
  printfStyle = 3,
  icuStyle = 40,
  noPattern = 0,
};

// In declaration order.
std::span<const SupportedPlaceholderPattern> allSupportedPlaceholderPatterns();

constexpr int toRaw(SupportedPlaceholderPattern pattern) { return static_cast<int>(pattern); }
std::optional<SupportedPlaceholderPattern> supportedPlaceholderPatternFromRaw(int raw);

// Reads a stored style back; throws std::invalid_argument for any other integer.
SupportedPlaceholderPattern decodeSupportedPlaceholderPattern(long long stored);

// The fixed 20-character identifier.
std::string_view id(SupportedPlaceholderPattern pattern);
// Keys of the title and the description in the main string table.
std::string_view nameKey(SupportedPlaceholderPattern pattern);
std::string_view descriptionKey(SupportedPlaceholderPattern pattern);
// The documentation page of the style; none for noPattern.
std::optional<std::string> documentationUrl(SupportedPlaceholderPattern pattern);

}  // namespace tavrine
