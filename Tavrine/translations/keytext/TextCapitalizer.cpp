/*
 * Changes letter case by one of two routes, chosen by whether the text holds a bracketed
 * placeholder. Without one, ICU maps the whole string by the language's rules. With one, lower and
 * upper case go cluster by cluster around the placeholder ranges, while title case converts
 * everything and then puts the placeholders back from the parts detected beforehand. The functions
 * share no mutable state of their own; text crosses from UTF-8 to UTF-16 and back inside each
 * conversion.
 */
#include "Tavrine/translations/keytext/TextCapitalizer.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>

#include <iostream>
#include <memory>
#include <vector>

#include "Tavrine/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/translations/detection/RegexCache.h"
#include "Tavrine/translations/detection/TavrinePlaceholderPattern.h"
#include "Tavrine/shared/IcuUtf8.h"

namespace tavrine {

namespace {

// ICU takes a null-terminated name, which a string_view does not promise, hence the temporary
// string.
icu::Locale icuLocale(std::string_view name) { return icu::Locale(std::string(name).c_str()); }

std::string withLocale(std::string_view text, std::string_view locale, CapitalizationOption option) {
  icu::UnicodeString u = fromUtf8(text);
  const icu::Locale loc = icuLocale(locale);
  switch (option) {
    case CapitalizationOption::lowerCase:
      u.toLower(loc);
      break;
    case CapitalizationOption::upperCase:
      u.toUpper(loc);
      break;
    case CapitalizationOption::capitalizeEachWord:
      // With a null iterator ICU finds the word starts itself. Letters after a word's first are
      // lowered, so "MESSAGES" becomes "Messages".
      u.toTitle(nullptr, loc);
      break;
    case CapitalizationOption::original:
      break;
  }
  return toUtf8(u);
}

// Lower or upper case per character, outside the placeholders' character ranges,
// without the locale (a character's own case mapping).
std::string perCharacter(std::string_view text, const std::vector<PlaceholderComponents>& placeholders, bool upper) {
  const icu::UnicodeString u = fromUtf8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> chars(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return std::string(text);
  // The iterator refers to u rather than owning a copy, so u has to stay alive and unchanged
  // during the loop.
  chars->setText(u);
  icu::UnicodeString out;
  std::size_t index = 0;
  for (int32_t start = chars->first(), end = chars->next(); end != icu::BreakIterator::DONE;
       start = end, end = chars->next(), ++index) {
    icu::UnicodeString piece(u, start, end - start);
    bool inside = false;
    for (const auto& p : placeholders) {
      // The range is half-open and counted in user-perceived characters, the same unit as index,
      // not in bytes or UTF-16 units. Index follows the source text, so a piece that grows, such
      // as "ß" to "SS", shifts nothing.
      if (static_cast<int>(index) >= p.intRange.lower && static_cast<int>(index) < p.intRange.upper) {
        inside = true;
        break;
      }
    }
    if (!inside) {
      if (upper)
        piece.toUpper(icu::Locale::getRoot());
      else
        piece.toLower(icu::Locale::getRoot());
    }
    out += piece;
  }
  return toUtf8(out);
}

std::string rebuild(const PlaceholderComponents& p) {
  // Some kinds' conversion letters escape the detector ("[%lld:n]"); rebuilt
  // without them the placeholder would break, so it stays as typed.
  if (p.originalDataTypeText.empty()) return p.placeholderText;
  // Order 1, two decimal places, type text "lf" and label "Total" give "[%1$.2lf:Total]". An order
  // below 1 or negative decimal places leave that part out.
  std::string out = "[%";
  if (p.order >= 1) out += std::to_string(p.order) + "$";
  if (p.dataType == PlaceholderDataType::floatingPointNumber && p.decimalPlaces >= 0)
    out += "." + std::to_string(p.decimalPlaces);
  out += p.originalDataTypeText;
  if (!p.label.empty()) out += ":" + p.label;
  out += "]";
  return out;
}

}  // namespace

bool TextCapitalizerImpl::containsTavrineStylePlaceholder(std::string_view text) const {
  const icu::UnicodeString u = fromUtf8(text);
  for (const auto& kind : placeholderKinds<TavrinePlaceholderPattern>()) {
    std::string error;
    const icu::RegexPattern* pattern = detail::compiledPattern(kind.regex, 0, &error);
    if (!pattern) {
      std::cout << "placeholder cannot be detected: " << error << std::endl;
      return false;
    }
    // One matching kind is enough, so the remaining patterns are not tried.
    if (detail::findFirstMatch(*pattern, u, nullptr)) return true;
  }
  return false;
}

std::string TextCapitalizerImpl::capitalize(std::string_view text, std::string_view locale,
                                            CapitalizationOption option) const {
  if (option == CapitalizationOption::original) return std::string(text);
  if (!containsTavrineStylePlaceholder(text)) return withLocale(text, locale, option);
  const auto placeholders = detectTavrineStylePlaceholders(text);
  if (option == CapitalizationOption::lowerCase) return perCharacter(text, placeholders, false);
  if (option == CapitalizationOption::upperCase) return perCharacter(text, placeholders, true);

  // Title casing also changes letters inside placeholders, so the originals are detected before
  // this call and their counterparts located again after it.
  std::string capitalized = withLocale(text, locale, option);
  const auto after = detectTavrineStylePlaceholders(capitalized);
  // Entries are paired by index, which needs lists of equal length.
  if (after.size() != placeholders.size()) return capitalized;
  // Both lists run from the last placeholder to the first, so a replacement
  // never moves one still to be handled.
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i].placeholderText == placeholders[i].placeholderText) continue;
    capitalized.replace(after[i].range.start, after[i].range.end - after[i].range.start, rebuild(placeholders[i]));
  }
  return capitalized;
}

TranslationValueViewModel TextCapitalizerImpl::capitalizeValue(const TranslationValueViewModel& value,
                                                               CapitalizationOption option) const {
  // Copying first keeps the other fields; the locale is read through value.language, which must be
  // set.
  TranslationValueViewModel out = value;
  out.phrase = AttributedText(capitalize(value.phrase.string, value.language->locale, option));
  return out;
}

}  // namespace tavrine
