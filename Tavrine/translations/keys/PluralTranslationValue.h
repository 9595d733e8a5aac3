#pragma once
// The texts of one key in one language, one optional text per plural
// category, as they travel across file formats; with the one-line JSON
// object text that CSV, XLIFF and RESW exports carry. A value.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/shared/coded/PluralForm.h"
#include "platform/docdb/Value.h"

namespace tavrine {

struct TranslationValueViewModel;
class TranslationValueMap;

// The user-facing name of a category ("plural_" + raw value in the string table).
std::string localizedPluralFormName(PluralForm form);

struct PluralTranslationValue {
  std::optional<std::string> zero;
  std::optional<std::string> one;
  std::optional<std::string> two;
  std::optional<std::string> few;
  std::optional<std::string> many;
  std::optional<std::string> other;

  const std::optional<std::string>& text(PluralForm form) const;
  std::optional<std::string>& text(PluralForm form);

  // String entries under the raw values; everything else ignored.
  static PluralTranslationValue initFromDictionary(const platform::docdb::Map& map);
  // The first value of each category, in the map's order.
  static PluralTranslationValue initFromTranslations(const TranslationValueMap& values);

  bool hasNonBlankValue() const;
  // {"other":"..","one":".."}: order other, one, many, few, two, zero, blank
  // texts left out; the empty text when nothing is written.
  std::string jsonString() const;
  // Every present category, blank ones included.
  std::map<std::string, std::string> dictionaryValue() const;

  // Coding as a JSON object: present texts in the order zero .. other.
  std::string encode() const;
  // Missing or null keys are absent, unknown keys ignored; throws DecodingError
  // when the text is no object or a known key holds something other than a string.
  static PluralTranslationValue decode(std::string_view json);

  friend bool operator==(const PluralTranslationValue&, const PluralTranslationValue&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::PluralTranslationValue> {
  std::size_t operator()(const tavrine::PluralTranslationValue& v) const;
};
