/*
 * Turns a plural handling into the texts a user reads about it and into the placeholder styles
 * that go with it. Each function has its own switch without a default label, so a compiler that
 * checks enum switches can point at each place a new handling must be added. Names are fixed
 * English except for none, while descriptions are looked up in the localized strings on each call.
 */
#include "Tavrine/import/model/SupportedPluralHandling.h"

#include <unicode/locid.h>
#include <unicode/brkiter.h>

#include "Tavrine/shared/IcuUtf8.h"
#include "platform/strings/Strings.h"

namespace tavrine {

std::string name(SupportedPluralHandling handling) {
  using H = SupportedPluralHandling;
  switch (handling) {
    case H::iosStrings: return "iOS Strings";
    case H::iosStringsDict: return "iOS Strings Dictionary";
    case H::xcodeStringCatalog: return "String Catalog";
    case H::android: return "Android strings.xml";
    case H::json: return "JSON";
    case H::icu: return "ICU";
    case H::po: return "PO (Portable Object)";
    case H::none: break;
  }
  const std::string text = platform::strings::localized("common_none");
  // An empty text has no first character to split off.
  if (text.empty()) return text;
  const icu::UnicodeString u = fromUtf8(text);
  // Steps over one code point, not one UTF-16 unit: for "none" the result is 1, and for a first
  // letter stored as a surrogate pair it is 2, so the pair is not cut in half.
  const int32_t firstEnd = u.moveIndex32(0, 1);
  icu::UnicodeString first(u, 0, firstEnd), rest(u, firstEnd);
  // The rest is lowered as well, so "NONE" and "none" both come out as "None". The default locale
  // decides the mapping; under Turkish rules a leading i becomes a dotted capital.
  first.toUpper(icu::Locale::getDefault());
  rest.toLower(icu::Locale::getDefault());
  return toUtf8(first + rest);
}

std::string description(SupportedPluralHandling handling) {
  using H = SupportedPluralHandling;
  switch (handling) {
    case H::iosStrings: return platform::strings::localized("plural_handling_apple_strings");
    case H::iosStringsDict: return platform::strings::localized("plural_handling_apple_strings_dictionary");
    case H::xcodeStringCatalog: return platform::strings::localized("plural_handling_xcode_string_catalog");
    case H::android: return platform::strings::localized("plural_handling_android");
    case H::json: return platform::strings::localized("plural_handling_json");
    case H::icu: return platform::strings::localized("plural_handling_icu");
    case H::po: return platform::strings::localized("plural_handling_po");
    case H::none: return platform::strings::localized("plural_handling_none");
  }
  // Reached only by a value outside the enumeration, since each case above returns.
  return {};
}

std::optional<std::string> documentationUrl(SupportedPluralHandling handling) {
  using H = SupportedPluralHandling;
  switch (handling) {
    case H::iosStrings: return "https://developer.apple.com/documentation/xcode/localization";
    case H::iosStringsDict:
      return "https://developer.apple.com/documentation/xcode/localizing-strings-that-contain-plurals";
    case H::xcodeStringCatalog:
      return "https://developer.apple.com/documentation/xcode/localizing-and-varying-text-with-a-string-catalog"
             "#Add-a-string-catalog-to-your-project";
    case H::android: return "https://developer.android.com/guide/topics/resources/string-resource#Plurals";
    case H::json: return "https://en.wikipedia.org/wiki/Printf_format_string";
    case H::icu: return "https://unicode-org.github.io/icu/userguide/format_parse/messages/";
    case H::po: return "https://www.gnu.org/software/gettext/manual/html_node/PO-Files.html";
    case H::none: break;
  }
  // No value means there is no page to link to, which is the case for none.
  return std::nullopt;
}

std::vector<SupportedPlaceholderPattern> placeholderPatterns(SupportedPluralHandling handling) {
  using H = SupportedPluralHandling;
  using P = SupportedPlaceholderPattern;
  switch (handling) {
    case H::iosStrings:
    case H::iosStringsDict:
    case H::xcodeStringCatalog: return {P::iosStyle};
    case H::android: return {P::androidStyle};
    case H::json:
    // Where printfStyle is offered, noPattern is offered too and comes last. The order is part of
    // the result, and the tests compare it for json and po.
    case H::none: return {P::printfStyle, P::tavrineStyle, P::noPattern};
    case H::icu: return {P::icuStyle};
    case H::po: return {P::printfStyle, P::noPattern};
  }
  return {};
}

}  // namespace tavrine
