/*
 * Builds plain inputs and a full generator with the concrete converters, so that a test replaces
 * only the translatability answer. The project given to the generator's builder must also be the
 * one passed to its calls, because the blank candidates are made for it.
 */
#pragma once
// Test helpers for machine translation: languages, values, a project with
// French and German beside American English, a key, and converters over a
// fixed translatability answer. Tests only.

#include <memory>
#include <string>

#include "Tavrine/modules/batch_translate/payloads/BatchTranslatePayloadGenerator.h"
#include "Tavrine/batch_translate/providers/LanguageConverters.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/translations/detection/HtmlTagDetectorImpl.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine::mt_testing {

inline KnownLanguage lang(const char* localeId) {
  return LanguageProviderImpl::shared().languageForStoredLocaleId(localeId);
}

// Ignores the features and the project, so that a test controls this one condition alone.
class FixedTranslatability : public Translatability {
 public:
  // The all-languages marker switches the translatability check off. With only French here, a
  // blank German value would be left alone as not needed.
  std::vector<KnownLanguage> answer{KnownLanguage::makeAllLanguages()};
  std::vector<KnownLanguage> translatableLanguages(const std::vector<FeatureViewModel>&, const ProjectViewModel&,
                                                   bool) const override {
    return answer;
  }
  std::string explanationFooter(const std::vector<FeatureViewModel>&, const std::vector<KnownLanguage>&,
                                const ProjectViewModel&) const override {
    return {};
  }
};

// The default empty text leaves a value blank, so it can still be sent; any other text makes it
// ineligible.
inline TranslationValueViewModel value(const char* localeId, PluralForm form, std::string text = "") {
  TranslationValueViewModel v;
  v.isBaseValue = false;
  v.localeId = localeId;
  v.language = lang(localeId);
  v.pluralForm = form;
  v.phrase = AttributedText(std::move(text));
  return v;
}

// The id and the cloud label differ, so a test can tell which one a request carries.
inline ProjectViewModel project() {
  ProjectViewModel p;
  p.id = "project-1";
  p.googleCloudLabel = "label-1";
  p.baseLanguage = lang("en_US");
  p.additionalLanguages = {lang("fr"), lang("de")};
  return p;
}

// A key with an American English base value.
inline TranslationKeyViewModel key(std::string id, std::string baseText = "Hello") {
  // Equal arguments give equal keys, which lets tests compare a result with a newly made key.
  TranslationKeyViewModel k;
  k.id = id;
  k.basePhrase = AttributedText(baseText);
  // The text is moved here, so the base phrase has to be copied from it first.
  auto base = value("en_US", PluralForm::one, std::move(baseText));
  base.isBaseValue = true;
  // The id is read once the value is complete.
  k.translationValues[base.id()] = base;
  return k;
}

inline PayloadConverterParts converterParts(const ProjectViewModel& project,
                                            std::shared_ptr<const Translatability> translatability) {
  return {std::make_shared<EmptyTranslationsGeneratorImpl>(project, "user-1"), std::move(translatability),
          std::make_shared<HtmlTagDetectorImpl>(HtmlTagDetectorImpl::translationPayloadHtmlTagRegex)};
}

inline std::shared_ptr<BatchTranslatePayloadGeneratorImpl> payloadGenerator(
    const ProjectViewModel& project,
    std::shared_ptr<const Translatability> translatability = std::make_shared<FixedTranslatability>()) {
  // All three converters share these parts, so one translatability object serves every provider.
  const auto parts = converterParts(project, std::move(translatability));
  return std::make_shared<BatchTranslatePayloadGeneratorImpl>(
      std::make_shared<GoogleTranslatePayloadConverterImpl>(parts, std::make_shared<GoogleLanguageConverterImpl>()),
      std::make_shared<DeeplTranslatePayloadConverterImpl>(parts, std::make_shared<DeeplLanguageConverterImpl>()),
      std::make_shared<ChatGptTranslatePayloadConverterImpl>(parts), std::make_shared<GoogleBasePhraseConverterImpl>(),
      std::make_shared<DeeplBasePhraseConverterImpl>(), std::make_shared<ChatGptBasePhraseConverterImpl>());
}

}  // namespace tavrine::mt_testing
