/*
 * Builds the languages and translation keys that exporter tests feed to the generators, resolving
 * each locale id through the shared language provider.
 */
#pragma once
// Helpers of the exporter tests: languages and keys.

#include <string>
#include <vector>

#include "Tavrine/modules/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine::test {

// An unknown locale id throws here, so a typing mistake stops the test instead of producing an
// empty language.
inline KnownLanguage exportLanguage(const std::string& localeId) {
  return LanguageProviderImpl::shared().allKnownLanguages().at(localeId);
}

// A key with one value per (locale, form, text) row.
struct ValueRow {
  std::string localeId;
  PluralForm form = PluralForm::other;
  std::string text;
};

inline TranslationKeyViewModel exportKey(std::string id, std::vector<ValueRow> values, bool plural = false) {
  TranslationKeyViewModel key;
  key.id = std::move(id);
  key.key = AttributedText(key.id);
  key.isPlural = plural;
  for (auto& row : values) {
    TranslationValueViewModel value;
    value.localeId = row.localeId;
    value.language = exportLanguage(row.localeId);
    value.pluralForm = row.form;
    value.phrase = AttributedText(row.text);
    // The id combines locale and plural form, so a second row with the same pair replaces the
    // first.
    key.translationValues[translationValueId(row.localeId, toRaw(row.form))] = std::move(value);
  }
  return key;
}

}  // namespace tavrine::test
