/*
 * Turns one file entry into a key view model. The JSON and ICU conversions first ask their plural
 * handler for texts by plural form and fall back to convertKey when it finds none. Each text then
 * passes through rewritePlaceholders and becomes a value made by Builder, which also assembles the
 * key around the values. The converter keeps nothing between calls; what varies comes in through
 * the input, the clock and the random ids.
 */
#include "Tavrine/translations/keys/JsonOrIcuEncodedTranslationKeyConverter.h"
#include "Tavrine/projects/PluralCategories.h"

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/TextUtils.h"
#include "Tavrine/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/translations/keys/PluralHandlers.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"

namespace tavrine {

namespace {

enum class Operation { plain, json, icu };

// Rewrites placeholders of the file's style, as far as that style applies to the kind of entry.
// The printf style is skipped for ICU blocks and the ICU style for JSON plurals; such text comes
// back unchanged. For plain text, "{name} left" in ICU style becomes "[%s:name] left", and "%s and
// %d" in printf style becomes "[%s] and [%d]".
std::string rewritePlaceholders(std::string text, SupportedPlaceholderPattern pattern, Operation op) {
  std::vector<PlaceholderComponents> found;
  bool printf = false, icu = false;
  if (pattern == SupportedPlaceholderPattern::tavrineStyle && op != Operation::icu) {
    return text;  // already in the target form
  } else if (pattern == SupportedPlaceholderPattern::printfStyle && op != Operation::icu) {
    found = detectPrintfStylePlaceholders(text);
    printf = true;
  } else if (pattern == SupportedPlaceholderPattern::icuStyle && op != Operation::json) {
    found = detectIcuStylePlaceholders(text);
    icu = true;
  } else {
    return text;
  }
  // Descending start positions: each replacement leaves the ranges still to come alone.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.range.start > b.range.start; });
  for (const auto& p : found) {
    // The end is exclusive, so an empty range or one reaching past the text is skipped before
    // replace is called with it.
    if (p.range.end <= p.range.start || p.range.end > text.size()) continue;
    std::string replacement = printf ? "[" + p.placeholderText + "]"
                                     : "[%" + p.originalDataTypeText + ":" + p.label + "]";
    if (printf || icu) text.replace(p.range.start, p.range.end - p.range.start, replacement);
  }
  return text;
}

// Lives for one conversion. It holds references, so the input and the text utilities must outlive
// it, and it reads the clock once, so the key and its values carry the same dates.
struct Builder {
  const KeyConversionInput& input;
  const TextUtils& textUtils;
  platform::docdb::Timestamp now = platform::docdb::Timestamp::now();

  TranslationValueViewModel value(bool isBase, PluralForm form, std::string text) const {
    TranslationValueViewModel v;
    v.isBaseValue = isBase;
    v.localeId = input.language.localeId;
    v.language = input.language;
    v.pluralForm = form;
    v.phrase = AttributedText(std::move(text));
    v.creationDate = v.modifiedDate = now;
    v.createdBy = v.modifiedBy = input.userId;
    return v;
  }

  TranslationKeyViewModel key(bool isPlural, TranslationValueMap values,
                              AttributedText basePhrase) const {
    TranslationKeyViewModel k;
    k.id = input.keyName;
    k.projectId = input.project.id;
    k.key = AttributedText(input.keyName);
    k.secondaryId = textUtils.randomDocumentId();
    k.basePhrase = std::move(basePhrase);
    k.translationValues = std::move(values);
    k.description = AttributedText(input.description);
    k.isPlural = isPlural;
    k.setCustomAttributes(input.customAttributes);
    k.bucket = randomKeyBucket();
    k.modifiedDate = k.creationDate = now;
    k.createdBy = k.modifiedBy = input.userId;
    return k;
  }

  // The base phrase is the base value in the singular form of the project's base language. It
  // stays empty when the file is in another language or that form was blank and got no value. It
  // is copied out before the values are moved into the key.
  TranslationKeyViewModel pluralKey(TranslationValueMap values) const {
    AttributedText basePhrase;
    const PluralForm baseSingular = singularForm(input.project.baseLanguage);
    for (const auto& [id, v] : values) {
      if (v.isBaseValue && v.pluralForm == baseSingular) basePhrase = v.phrase;
    }
    return key(true, std::move(values), std::move(basePhrase));
  }
};

}  // namespace

JsonOrIcuEncodedTranslationKeyConverterImpl::JsonOrIcuEncodedTranslationKeyConverterImpl(
    std::shared_ptr<const JsonPluralHandler> jsonPluralHandler, std::shared_ptr<const IcuPluralHandler> icuPluralHandler,
    std::shared_ptr<const TextUtils> textUtils)
    : jsonPluralHandler_(std::move(jsonPluralHandler)),
      icuPluralHandler_(std::move(icuPluralHandler)),
      textUtils_(std::move(textUtils)) {}

TranslationKeyViewModel JsonOrIcuEncodedTranslationKeyConverterImpl::convertKey(const KeyConversionInput& input) const {
  Builder b{input, *textUtils_};
  std::string text = rewritePlaceholders(input.text, input.file.placeHolderPattern, Operation::plain);
  // Whether this is the base value depends on the language selected for the file, not on
  // input.language. With no language selected the value is not a base value and the key's base
  // phrase is empty.
  const bool isBase = input.file.selectedLanguage && *input.file.selectedLanguage == input.project.baseLanguage;
  auto v = b.value(isBase, singularForm(input.language), text);
  TranslationValueMap values{{v.id(), v}};
  return b.key(false, std::move(values), isBase ? AttributedText(text) : AttributedText());
}

TranslationKeyViewModel JsonOrIcuEncodedTranslationKeyConverterImpl::convertJsonEncodedKey(
    const KeyConversionInput& input) const {
  auto decoded = jsonPluralHandler_->decodePluralValue(input.text, input.language);
  // The fallback keeps the whole entry as one singular text, JSON syntax included, and still
  // rewrites its placeholders.
  if (!decoded) return convertKey(input);
  Builder b{input, *textUtils_};
  const bool isBase = input.language == input.project.baseLanguage;
  TranslationValueMap values;
  for (auto form : pluralForms(input.language)) {
    std::string text = decoded->text(form).value_or("");
    // A form that is missing or blank gets no value, so the key can hold fewer values than the
    // language has forms.
    if (isBlank(text)) continue;
    auto v = b.value(isBase, form, rewritePlaceholders(text, input.file.placeHolderPattern, Operation::json));
    values.insert_or_assign(v.id(), v);
  }
  return b.pluralKey(std::move(values));
}

TranslationKeyViewModel JsonOrIcuEncodedTranslationKeyConverterImpl::convertIcuEncodedKey(
    const KeyConversionInput& input) const {
  // The ranges found here are handed on to pluralTexts, so the text is not searched for blocks
  // twice by this method.
  auto ranges = icuPluralHandler_->pluralBlockRanges(input.text);
  if (ranges.empty()) return convertKey(input);
  Builder b{input, *textUtils_};
  const bool isBase = input.language == input.project.baseLanguage;
  TranslationValueMap values;
  for (const auto& [form, text] : icuPluralHandler_->pluralTexts(input.text, input.language, ranges)) {
    if (isBlank(text)) continue;
    // The # of a block already arrives from pluralTexts as a bracketed count, whatever the file's
    // style; this step handles the other placeholders.
    auto v = b.value(isBase, form, rewritePlaceholders(text, input.file.placeHolderPattern, Operation::icu));
    values.insert_or_assign(v.id(), v);
  }
  return b.pluralKey(std::move(values));
}

}  // namespace tavrine
