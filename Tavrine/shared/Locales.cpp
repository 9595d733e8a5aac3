#include "Tavrine/shared/Locales.h"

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

}  // namespace tavrine
