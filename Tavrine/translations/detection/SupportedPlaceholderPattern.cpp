/*
 * Maps each placeholder style to its title key, description key and documentation link. One switch
 * holds all three texts, and the public functions each pick a field from it; name and description
 * pass their key on to the string table.
 */
#include "Tavrine/translations/detection/SupportedPlaceholderPattern.h"

#include "platform/strings/Strings.h"

namespace tavrine {
namespace {

// The views point at string literals, so nameKey and descriptionKey can return them after the
// struct itself is gone.
struct Texts {
  std::string_view nameKey;
  std::string_view descriptionKey;
  std::string_view documentationUrl;  // empty: none
};

Texts textsOf(SupportedPlaceholderPattern pattern) {
  using P = SupportedPlaceholderPattern;
  // There is no default label, so a compiler that checks enum switches can report a style added
  // without texts.
  switch (pattern) {
    case P::iosStyle:
      return {"title_ios_style", "placeholder_pattern_ios_style",
              "https://developer.apple.com/library/archive/documentation/Cocoa/Conceptual/Strings/Articles/"
              "formatSpecifiers.html"};
    case P::androidStyle:
      return {"title_android_style", "placeholder_pattern_android_style",
              "https://developer.android.com/guide/topics/resources/string-resource#formatting-strings"};
    case P::tavrineStyle:
      return {"title_tavrine_style", "placeholder_pattern_tavrine_style", "https://help.tavrine.app/placeholders"};
    case P::printfStyle:
      return {"title_printf_style", "placeholder_pattern_printf_style",
              "https://en.wikipedia.org/wiki/Printf_format_string"};
    case P::icuStyle:
      return {"title_icu_style", "placeholder_pattern_icu_style",
              "https://unicode-org.github.io/icu/userguide/format_parse/messages/"};
    // Leaves the switch for the return below it, which also serves a value outside the enum.
    case P::noPattern:
      break;
  }
  return {"title_no_placeholder_pattern", "placeholder_pattern_none", ""};
}

}  // namespace

std::string_view nameKey(SupportedPlaceholderPattern pattern) { return textsOf(pattern).nameKey; }
std::string_view descriptionKey(SupportedPlaceholderPattern pattern) { return textsOf(pattern).descriptionKey; }

std::string name(SupportedPlaceholderPattern pattern) { return platform::strings::localized(nameKey(pattern)); }

std::string description(SupportedPlaceholderPattern pattern) {
  return platform::strings::localized(descriptionKey(pattern));
}

std::optional<std::string> documentationUrl(SupportedPlaceholderPattern pattern) {
  const std::string_view url = textsOf(pattern).documentationUrl;
  // The empty view that stands for "no page" becomes nullopt here, so callers do not have to test
  // for an empty string.
  if (url.empty()) return std::nullopt;
  return std::string(url);
}

}  // namespace tavrine
