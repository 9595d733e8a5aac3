#pragma once
// ICU objects of the process-wide locales and time zone, built once on first
// use (thread-safe) and never changed.

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <functional>
#include <optional>
#include <string>

namespace tavrine {

const icu::Locale& posixLocale();     // en_US_POSIX
const icu::Locale& usEnglishLocale(); // en_US
const icu::TimeZone& utcTimeZone();   // UTC

// The locale the environment names for messages, as POSIX reads it: LC_ALL, else
// LC_MESSAGES, else LANG, a variable set to nothing skipped ("ar_EG.UTF-8" gives
// "ar_EG"); none for "C", "POSIX" or nothing named. `variable` reads one (getenv).
std::optional<std::string> environmentLocaleId(const std::function<const char*(const char*)>& variable);

// Makes that locale ICU's default, once at the start before any name is made: ICU reads
// the environment itself but takes an empty LC_ALL for a locale, and then names every
// language by its code ("Unknown language (en)") when the system has not installed the
// locale LANG names.
void adoptEnvironmentLocale();

}  // namespace tavrine
