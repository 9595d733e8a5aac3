/*
 * Builds shared ICU locales and the UTC zone on first use, and turns the environment's choice of
 * message locale into ICU's default. adoptEnvironmentLocale passes getenv to environmentLocaleId
 * and changes nothing when that gives none or ICU finds the id bogus.
 */
#include "Tavrine/shared/Locales.h"

#include <cstdlib>
#include <memory>

namespace tavrine {

const icu::Locale& posixLocale() {
  static const icu::Locale locale("en_US_POSIX");
  return locale;
}

const icu::Locale& usEnglishLocale() {
  static const icu::Locale locale("en_US");
  return locale;
}

const icu::TimeZone& utcTimeZone() {
  static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
  return *zone;
}

std::optional<std::string> environmentLocaleId(const std::function<const char*(const char*)>& variable) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = variable(name);
    if (!value || !*value) continue;
    std::string id(value);
    // The codeset and the modifier say nothing of the language: "sr_RS.UTF-8@latin" is sr_RS.
    id = id.substr(0, id.find_first_of(".@"));
    // "C" ends the search instead of passing to the next variable: LC_ALL=C with LANG=de_DE gives
    // none, and so does "C.UTF-8", cut to "C" above.
    if (id.empty() || id == "C" || id == "POSIX") return std::nullopt;
    return id;
  }
  return std::nullopt;
}

void adoptEnvironmentLocale() {
  const auto id = environmentLocaleId([](const char* name) { return std::getenv(name); });
  if (!id) return;
  const icu::Locale locale(id->c_str());
  if (locale.isBogus()) return;
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(locale, status);
}

}  // namespace tavrine
