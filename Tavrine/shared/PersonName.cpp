/*
 * Joins a first and a last name for display in the order the locale's language uses; an empty
 * locale id means ICU's default. If either part is empty the other is returned alone, before any
 * locale is looked at.
 */
#include "Tavrine/shared/PersonName.h"

#include <unicode/locid.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <array>
#include <cstring>

namespace tavrine {

namespace {

bool familyNameFirst(const icu::Locale& locale) {
  static constexpr std::array<const char*, 5> kLanguages = {"ja", "zh", "ko", "hu", "vi"};
  for (const char* language : kLanguages)
    if (std::strcmp(locale.getLanguage(), language) == 0) return true;
  return false;
}

// Every letter in Han, Hiragana, Katakana or Hangul.
bool eastAsianScript(const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT gives a negative value for ill-formed UTF-8, and the whole text then counts as not
    // East Asian.
    if (c < 0) return false;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    if (U_FAILURE(status)) return false;
    // Spaces, digits and shared marks belong to no single script, so they are passed over and do
    // not spoil a name.
    if (script == USCRIPT_COMMON || script == USCRIPT_INHERITED) continue;
    if (script != USCRIPT_HAN && script != USCRIPT_HIRAGANA && script != USCRIPT_KATAKANA && script != USCRIPT_HANGUL)
      return false;
  }
  return true;
}

}  // namespace

std::string personDisplayName(const std::string& firstName, const std::string& lastName, const std::string& localeId) {
  if (firstName.empty()) return lastName;
  if (lastName.empty()) return firstName;
  const icu::Locale locale = localeId.empty() ? icu::Locale::getDefault() : icu::Locale(localeId.c_str());
  if (!familyNameFirst(locale)) return firstName + " " + lastName;
  const bool together = eastAsianScript(firstName) && eastAsianScript(lastName);
  // With "hu", first "A" and last "B" give "B A"; two parts in Han close up without the space.
  return lastName + (together ? "" : " ") + firstName;
}

}  // namespace tavrine
