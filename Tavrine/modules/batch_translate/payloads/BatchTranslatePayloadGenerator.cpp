/*
 * Turns keys into the requests for a machine translation provider, and into tables that lead from
 * a request's id back to the key it came from. For each key, generate picks the provider's
 * converters and table and calls addKey, which makes one payload for the key itself and one for
 * each variant found by variantRequestKeys. Payloads with something to translate go through
 * sendKeyPayload. A key without such content is listed apart, and one whose payload cannot be made
 * lowers a flag owned by the caller.
 */
#include "Tavrine/modules/batch_translate/payloads/BatchTranslatePayloadGenerator.h"

#include <algorithm>

#include "Tavrine/translations/keys/ValueVariant.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/BlankText.h"

namespace tavrine {

namespace {

template <class Language>
void sendKeyPayload(const TranslationKeyViewModel& key, TranslateRequestPayload<Language> payload, std::string variant,
                 const auto& phrases, const ProjectViewModel& project,
                 std::unordered_map<std::string, KeyAndTranslatePayload<Language>>& table, TotalBatchTranslatePayload& out) {
  out.allHttpRequests.push_back(phrases.makeRequest(payload, project));
  // The id is copied before the payload is moved into the table. For a variant it is the composite
  // id, while the stored key is the original one, so the entry leads back to both key and variant.
  const std::string id = payload.translationRequestingKey.id;
  table.insert_or_assign(id, KeyAndTranslatePayload<Language>{key, std::move(payload), std::move(variant)});
}

template <class Language, class Converter, class PhraseConverter>
void addKey(const TranslationKeyViewModel& key, const Converter& converter, const PhraseConverter& phrases,
            const LanguageSet& scope, const ProjectViewModel& project,
            std::unordered_map<std::string, KeyAndTranslatePayload<Language>>& table, TotalBatchTranslatePayload& out,
            bool& allPayloadsPrepared) {
  auto payload = converter.makePayload(key, scope, project);
  if (!payload) {
    // The flag is only ever lowered, so the caller must set it to true beforehand. The return also
    // skips the key's variants.
    allPayloadsPrepared = false;
    return;
  }
  if (payload->eligibleTranslations.empty()) {
    // This concerns the key's plain texts only; its variants are still tried below.
    out.keysWithoutTranslatableContent.push_back({key, {}, payload->ineligibleTranslations, {}});
  } else {
    sendKeyPayload(key, std::move(*payload), {}, phrases, project, table, out);
  }
  // Each variant is a request of its own, from its own base text.
  for (auto& [variant, variantKey] : variantRequestKeys(key, project.baseLanguage)) {
    auto forVariant = converter.makePayload(variantKey, scope, project);
    // A variant that yields nothing is passed over: the flag and the list of keys without content
    // speak for the key itself.
    if (forVariant && !forVariant->eligibleTranslations.empty()) {
      sendKeyPayload(key, std::move(*forVariant), variant, phrases, project, table, out);
    }
  }
}

}  // namespace

// Makes one key per variant that has base text, shaped like a plain key. A variant whose base text
// is blank is left out, even if it has translations. Names come in the order they are first met,
// each once, however many plural forms the variant has.
std::vector<std::pair<std::string, TranslationKeyViewModel>> variantRequestKeys(const TranslationKeyViewModel& key,
                                                                                 const KnownLanguage& baseLanguage) {
  std::vector<std::string> names;
  for (const auto& [id, value] : key.translationValues) {
    if (value.variant.empty() || value.localeId != baseLanguage.localeId || isBlank(value.phrase.string)) continue;
    if (std::find(names.begin(), names.end(), value.variant.str()) == names.end()) names.push_back(value.variant.str());
  }
  std::vector<std::pair<std::string, TranslationKeyViewModel>> out;
  for (const auto& name : names) {
    TranslationKeyViewModel variantKey = key;
    variantKey.id = key.id + std::string(compositeIdSeparator) + name;
    // A substitution is a count of its own.
    variantKey.isPlural = key.isPlural || substitutionOfVariant(name).has_value();
    // The copy starts out with the values of all variants; only this variant's own go back in,
    // with the variant name removed.
    variantKey.translationValues.clear();
    const TranslationValueViewModel* source = nullptr;
    for (const auto& [id, value] : key.translationValues) {
      if (value.variant != name) continue;
      auto plain = value;
      plain.variant = InternedText();
      // The first base text with content is taken, and the singular one replaces it if met later.
      // If another plural form comes first, source moves on to the singular.
      if (value.localeId == baseLanguage.localeId && !isBlank(value.phrase.string) &&
          (!source || value.pluralForm == singularForm(baseLanguage))) {
        source = &value;
      }
      variantKey.translationValues.insert_or_assign(plain.id(), std::move(plain));
    }
    // The source is the variant's singular base text, else another of its forms.
    auto own = *source;
    own.variant = InternedText();
    // Whatever form the text came from, it is filed as the singular. A variant with base text in
    // another form only thus still gets a singular base value, and basePhrase carries the same
    // text.
    own.pluralForm = singularForm(baseLanguage);
    variantKey.translationValues.insert_or_assign(own.id(), own);
    variantKey.basePhrase = own.phrase;
    out.emplace_back(name, std::move(variantKey));
  }
  return out;
}

BatchTranslatePayloadGeneratorImpl::BatchTranslatePayloadGeneratorImpl(
    std::shared_ptr<const GoogleTranslatePayloadConverter> googleTranslatePayloadConverter,
    std::shared_ptr<const DeeplTranslatePayloadConverter> deeplTranslatePayloadConverter,
    std::shared_ptr<const ChatGptTranslatePayloadConverter> chatGptTranslatePayloadConverter,
    std::shared_ptr<const GoogleBasePhraseConverter> googleBasePhraseConverter,
    std::shared_ptr<const DeeplBasePhraseConverter> deeplBasePhraseConverter,
    std::shared_ptr<const ChatGptBasePhraseConverter> chatGptBasePhraseConverter)
    : googleTranslatePayloadConverter_(std::move(googleTranslatePayloadConverter)),
      deeplTranslatePayloadConverter_(std::move(deeplTranslatePayloadConverter)),
      chatGptTranslatePayloadConverter_(std::move(chatGptTranslatePayloadConverter)),
      googleBasePhraseConverter_(std::move(googleBasePhraseConverter)),
      deeplBasePhraseConverter_(std::move(deeplBasePhraseConverter)),
      chatGptBasePhraseConverter_(std::move(chatGptBasePhraseConverter)) {}

// Only the chosen provider's table is filled and only its two converters are used, so those two
// must not be null. Without keys the result is empty and the flag keeps the caller's value.
TotalBatchTranslatePayload BatchTranslatePayloadGeneratorImpl::generate(const std::vector<TranslationKeyViewModel>& keys,
                                                                        MachineTranslationProvider provider,
                                                                        const LanguageSet& inScopeLanguages,
                                                                        const ProjectViewModel& project,
                                                                        bool& allPayloadsPrepared) const {
  TotalBatchTranslatePayload out;
  for (const auto& key : keys) {
    switch (provider) {
      case MachineTranslationProvider::google:
        addKey(key, *googleTranslatePayloadConverter_, *googleBasePhraseConverter_, inScopeLanguages, project,
               out.googlePayloadsDictionary, out, allPayloadsPrepared);
        break;
      case MachineTranslationProvider::deepl:
        addKey(key, *deeplTranslatePayloadConverter_, *deeplBasePhraseConverter_, inScopeLanguages, project,
               out.deeplPayloadsDictionary, out, allPayloadsPrepared);
        break;
      case MachineTranslationProvider::chatgpt:
        addKey(key, *chatGptTranslatePayloadConverter_, *chatGptBasePhraseConverter_, inScopeLanguages, project,
               out.chatGptPayloadsDictionary, out, allPayloadsPrepared);
        break;
    }
  }
  return out;
}

}  // namespace tavrine
