/*
 * Builds one key from one parsed name and text, trying the plural reading that the file specs ask
 * for and falling back to a singular key. Both plural readings work alike: they split the text
 * into forms, drop blank ones, bracket placeholders where needed and give up if no value is left.
 * The key factory supplies the empty key, its values and the base phrase.
 */
#include "Tavrine/modules/import/importers/EntryConversion.h"
#include "Tavrine/projects/PluralCategories.h"

#include "Tavrine/modules/import/formats/AndroidStringsXmlPlaceholderPattern.h"
#include "Tavrine/modules/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/modules/translations/keys/PluralHandlers.h"
#include "Tavrine/modules/translations/keys/PluralTranslationValue.h"
#include "Tavrine/shared/TextUtils.h"

namespace tavrine {

std::string bracketedPlaceholders(const std::string& text, SupportedPlaceholderPattern pattern) {
  switch (pattern) {
    case SupportedPlaceholderPattern::iosStyle:
      return bracketPlaceholders(text, detectStringsFileStylePlaceholders(text));
    case SupportedPlaceholderPattern::androidStyle:
      return bracketPlaceholders(text, detectAndroidStylePlaceholders(text));
    case SupportedPlaceholderPattern::printfStyle:
      return bracketPlaceholders(text, detectPrintfStylePlaceholders(text));
    case SupportedPlaceholderPattern::icuStyle:
      return bracketPlaceholders(text, detectIcuStylePlaceholders(text));
    // These two patterns leave the text exactly as it came.
    case SupportedPlaceholderPattern::tavrineStyle:
    case SupportedPlaceholderPattern::noPattern:
      break;
  }
  return text;
}

namespace {

// An ICU plural message: one value per plural form of the language whose
// branch has text; the count is already "[%d:name]", so only ICU-style
// arguments are still to bracket (a printf scan would find the "%d" in it).
std::optional<TranslationKeyViewModel> icuPluralKey(const ParsedTranslationData& unit, const ImportFileViewModel& file,
                                                    const KnownLanguage& language, const KeyFactory& factory) {
  const IcuPluralHandler handler;
  const auto ranges = handler.pluralBlockRanges(unit.rawTranslations);
  // Text without a plural block is no error; the empty result sends the caller on to the singular
  // key.
  if (ranges.empty()) return std::nullopt;
  const bool icuArguments = file.fileSpecs.placeHolderPattern == SupportedPlaceholderPattern::icuStyle;
  const bool base = factory.isBase(language);
  TranslationKeyViewModel key = factory.key(unit.key);
  key.isPlural = true;
  key.description = AttributedText(unit.description);
  key.customAttributes = unit.customAttributes;
  for (const auto& [form, text] : handler.pluralTexts(unit.rawTranslations, language, ranges)) {
    // A blank branch gives no value, so the language simply lacks that form in the key.
    if (isBlank(text)) continue;
    auto value = factory.value(language, form, icuArguments ? bracketedPlaceholders(text, SupportedPlaceholderPattern::icuStyle) : text,
                               base);
    // If an id comes twice the first value stays, as emplace does not overwrite.
    key.translationValues.emplace(value.id(), std::move(value));
  }
  if (key.translationValues.empty()) return std::nullopt;
  // Runs once the values are in place, and only for a key that has at least one.
  factory.setPluralBasePhrase(key, language);
  return key;
}

}  // namespace

TranslationKeyViewModel convertParsedUnit(ParsedTranslationData unit, const ImportFileViewModel& file,
                                          const KnownLanguage& language, const KeyFactory& factory) {
  const auto pattern = file.fileSpecs.placeHolderPattern;
  if (file.fileSpecs.pluralHandling == SupportedPluralHandling::icu) {
    // The unit is only read here, not moved from, so it is still whole if the singular key has to
    // be built below.
    if (auto key = icuPluralKey(unit, file, language, factory)) return std::move(*key);
  }
  if (file.fileSpecs.pluralHandling == SupportedPluralHandling::json) {
    std::optional<PluralTranslationValue> plurals;
    try {
      plurals = PluralTranslationValue::decode(unit.rawTranslations);
    } catch (const std::exception&) {
      // Text that does not decode as a plural set is ordinary text here, so the exception ends in
      // the singular key and does not stop the import.
      plurals.reset();
    }
    if (plurals) {
      const bool base = factory.isBase(language);
      TranslationKeyViewModel key = factory.key(unit.key);
      key.isPlural = true;
      key.customAttributes = unit.customAttributes;
      // Goes by the forms the language has, not those in the text: a "few" given for a language
      // with only "one" and "other" is dropped.
      for (const auto form : pluralForms(language)) {
        const auto& text = plurals->text(form);
        if (!text || isBlank(*text)) continue;  // a blank form is no value
        auto value = factory.value(language, form, bracketedPlaceholders(*text, pattern), base);
        key.translationValues.emplace(value.id(), std::move(value));
      }
      // With no value left, control falls through and the undecoded text becomes a singular key.
      if (!key.translationValues.empty()) {
        factory.setPluralBasePhrase(key, language);
        return key;
      }
    }
  }
  // The key and the text are separate members, so moving the one does not disturb reading the
  // other in the same call.
  TranslationKeyViewModel key =
      factory.singularKey(std::move(unit.key), language, bracketedPlaceholders(unit.rawTranslations, pattern));
  key.description = AttributedText(std::move(unit.description));
  key.customAttributes = std::move(unit.customAttributes);
  return key;
}

}  // namespace tavrine
