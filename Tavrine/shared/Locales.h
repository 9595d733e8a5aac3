#pragma once
// ICU objects of the process-wide locales and time zone, built once on first
// use (thread-safe) and never changed.

#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace tavrine {

const icu::Locale& posixLocale();     // en_US_POSIX
const icu::Locale& usEnglishLocale(); // en_US
const icu::TimeZone& utcTimeZone();   // UTC

}  // namespace tavrine
