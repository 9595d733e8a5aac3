/*
 * Gathers the texts of a plural key by category and encodes them as one cell. pluralTranslations
 * supplies the texts in rank order with their placeholders unconverted, and pluralCellText passes
 * them to the encoder that the options select. The ICU encoder needs that state, because it finds
 * the count by detecting placeholders in the raw text.
 */
#include "Tavrine/export/generators/PluralEncoding.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/shared/BlankText.h"

#include <algorithm>

#include "Tavrine/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/translations/keys/PluralTranslationValue.h"
#include "Tavrine/projects/SupportedBaseLanguage.h"

namespace tavrine {

namespace {

// Sorted by position, as icuPluralString copies the text from left to right; placeholders with the
// same start keep the order they were found in.
std::vector<PlaceholderComponents> sortedPlaceholders(std::string_view text) {
  auto found = placeholdersOf(text);
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.range.start < b.range.start; });
  return found;
}

// Walks from the last text to the first, so the texts must be in rank order. Only the first
// placeholder of each text is considered: if its label is blank, the next lower category is tried.
std::string argumentName(const PluralTexts& texts) {
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
    if (isBlank(it->second)) continue;
    const auto found = sortedPlaceholders(it->second);
    if (!found.empty() && !isBlank(found.front().label)) return found.front().label;
  }
  return "count";
}

}  // namespace

PluralTexts pluralTranslations(const BaseFileGeneratorImpl& generator, const TranslationKeyViewModel& key,
                               const KnownLanguage& language) {
  auto forms = pluralForms(language);
  std::sort(forms.begin(), forms.end());
  PluralTexts out;
  for (const auto form : forms) {
    std::string text;
    if (const auto* value = findValue(key, language.localeId, form)) {
      text = generator.capitalize(value->phrase.string, key.capitalizationPreference, language.locale);
    }
    out.emplace_back(form, std::move(text));
  }
  return out;
}

std::string icuPluralString(const PluralTexts& texts) {
  const std::string name = argumentName(texts);
  std::string out = "{" + name + ", plural, ";
  bool first = true;
  for (const auto& [form, text] : texts) {
    if (!first) out += ' ';
    first = false;
    out += std::string(toRaw(form)) + " {";
    const auto found = sortedPlaceholders(text);
    std::size_t at = 0;
    for (const auto& p : found) {
      // Only the count; any other placeholder keeps its own argument.
      const bool count =
          p.label == name || (p.dataType == PlaceholderDataType::integer && (isBlank(p.label) || p.order == 1));
      // A placeholder starting inside one already replaced is skipped, so no part of the text is
      // written twice. Others that are not the count stay in the text copied by a later step.
      if (p.range.start < at || !count) continue;
      out += unbracketedIcuArguments(text.substr(at, p.range.start - at));
      out += "{" + name + "}";
      // With the name "count", a count found at 0 to 2 in "%d files" writes "{count}" and leaves "
      // files" for the copy after the loop.
      at = p.range.end;
    }
    // The message is ICU whatever the template's style: its arguments lose the import's brackets.
    out += unbracketedIcuArguments(text.substr(std::min(at, text.size())));
    out += "}";
  }
  return out + "}";
}

std::string jsonPluralString(const PluralTexts& texts) {
  PluralTranslationValue value;
  for (const auto& [form, text] : texts) value.text(form) = text;
  return value.jsonString();
}

// Returns the text without capitalizing it or converting placeholders; generateTable does both for
// singular keys.
std::string singularText(const TranslationKeyViewModel& key, const KnownLanguage& language) {
  return valueText(key, language.localeId, singularForm(language));
}

std::string pluralCellText(const BaseFileGeneratorImpl& generator, const TranslationKeyViewModel& key,
                           const KnownLanguage& language, const ExportFileSpecsViewModel& options) {
  switch (options.pluralHandling) {
    case SupportedPluralHandling::json: {
      auto texts = pluralTranslations(generator, key, language);
      // Converted per form, since after encoding the texts would carry JSON escapes.
      for (auto& [form, text] : texts) text = generator.convertPlaceholders(std::move(text), options);
      return jsonPluralString(texts);
    }
    case SupportedPluralHandling::icu:
      // Left unconverted here; the JSON generator converts the finished message.
      return icuPluralString(pluralTranslations(generator, key, language));
    default:
      return singularText(key, language);
  }
}

}  // namespace tavrine
