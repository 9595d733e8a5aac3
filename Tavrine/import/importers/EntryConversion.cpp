#include "Tavrine/import/importers/EntryConversion.h"
#include "Tavrine/projects/PluralCategories.h"

#include "Tavrine/import/formats/AndroidStringsXmlPlaceholderPattern.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/translations/detection/LiteralBrackets.h"
#include "Tavrine/translations/keys/PluralHandlers.h"
#include "Tavrine/translations/keys/PluralTranslationValue.h"

#include <algorithm>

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
    case SupportedPlaceholderPattern::tavrineStyle:
    case SupportedPlaceholderPattern::noPattern:
      break;
  }
  return text;
}

namespace {

// The argument of a message with one plural block whose selectors are all
// categories of the language: what plural values carry without change. None
// for any other message (two counts, "=0" or "offset:", an ordinal), which
// stays one value.
std::optional<std::string> splittableArgument(std::string_view text, const std::vector<PluralBlockRange>& ranges,
                                              const KnownLanguage& language) {
  if (ranges.size() != 1 || ranges[0].end > text.size() || ranges[0].end < ranges[0].start + 2) return std::nullopt;
  const auto first = ranges[0].start, last = ranges[0].end - 1;
  const std::string_view inner = text.substr(first + 1, last - first - 1);
  const auto comma = inner.find(',');
  const auto second = comma == std::string_view::npos ? comma : inner.find(',', comma + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto word = [](std::string_view t) {
    const auto b = t.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return std::string();
    return std::string(t.substr(b, t.find_last_not_of(" \t\r\n") - b + 1));
  };
  if (word(inner.substr(comma + 1, second - comma - 1)) != "plural") return std::nullopt;
  const auto forms = pluralForms(language);
  int depth = 0;
  std::size_t selectorStart = second + 1;
  for (std::size_t i = second + 1; i < inner.size(); ++i) {
    if (inner[i] == '{' && depth++ == 0) {
      const auto selector = word(inner.substr(selectorStart, i - selectorStart));
      if (selector.starts_with("offset:")) return std::nullopt;
      const auto form = fromRaw<PluralForm>(selector);
      if (!form || std::find(forms.begin(), forms.end(), *form) == forms.end()) return std::nullopt;
    } else if (inner[i] == '}' && --depth == 0) {
      selectorStart = i + 1;
    }
  }
  return word(inner.substr(0, comma));
}

// An ICU plural message: one value per plural form of the language whose
// branch has text; the count is already "[%d:name]", so only ICU-style
// arguments are still to bracket (a printf scan would find the "%d" in it).
std::optional<TranslationKeyViewModel> icuPluralKey(const ParsedTranslationData& unit, const ImportFileViewModel& file,
                                                    const ImportLanguage& language, const KeyFactory& factory) {
  const IcuPluralHandler handler;
  const auto ranges = handler.pluralBlockRanges(unit.rawTranslations);
  if (ranges.empty()) return std::nullopt;
  const auto argument = splittableArgument(unit.rawTranslations, ranges, *language);
  if (!argument) return std::nullopt;
  // The export names the count after the placeholder of the last form: without
  // one there, the message's own argument name would be lost.
  const auto texts = handler.pluralTexts(unit.rawTranslations, *language, ranges);
  if (texts.empty() || texts.rbegin()->second.find("[%d:" + *argument + "]") == std::string::npos) return std::nullopt;
  const bool icuArguments = file.fileSpecs.placeHolderPattern == SupportedPlaceholderPattern::icuStyle;
  const bool base = factory.isBase(language);
  TranslationKeyViewModel key = factory.key(unit.key);
  key.isPlural = true;
  key.description = AttributedText(unit.description);
  key.setCustomAttributes(unit.customAttributes);
  for (const auto& [form, text] : texts) {
    if (isBlank(text)) continue;
    auto value = factory.value(language, form, icuArguments ? bracketedPlaceholders(text, SupportedPlaceholderPattern::icuStyle) : text,
                               base);
    key.translationValues.emplace(value.id(), std::move(value));
  }
  if (key.translationValues.empty()) return std::nullopt;
  factory.setPluralBasePhrase(key, language);
  return key;
}

}  // namespace

TranslationKeyViewModel convertParsedUnit(ParsedTranslationData unit, const ImportFileViewModel& file,
                                          const KnownLanguage& language, const KeyFactory& factory) {
  return convertParsedUnit(std::move(unit), file, factory.language(language), factory);
}

TranslationKeyViewModel convertParsedUnit(ParsedTranslationData unit, const ImportFileViewModel& file,
                                          const ImportLanguage& language, const KeyFactory& factory) {
  const auto pattern = file.fileSpecs.placeHolderPattern;
  // A file whose placeholders are ICU arguments, or that has none, holds
  // "[%@]" as text: marked before the plural handler writes counts as "[%d:n]".
  if ((pattern == SupportedPlaceholderPattern::icuStyle || pattern == SupportedPlaceholderPattern::noPattern) &&
      unit.rawTranslations.find("[%") != std::string::npos) {
    unit.rawTranslations = markLiteralBrackets(std::move(unit.rawTranslations));
  }
  if (file.fileSpecs.pluralHandling == SupportedPluralHandling::icu) {
    if (auto key = icuPluralKey(unit, file, language, factory)) return std::move(*key);
  }
  if (file.fileSpecs.pluralHandling == SupportedPluralHandling::json) {
    std::optional<PluralTranslationValue> plurals;
    try {
      plurals = PluralTranslationValue::decode(unit.rawTranslations);
    } catch (const std::exception&) {
      plurals.reset();
    }
    if (plurals) {
      const bool base = factory.isBase(language);
      TranslationKeyViewModel key = factory.key(unit.key);
      key.isPlural = true;
      key.setCustomAttributes(unit.customAttributes);
      for (const auto form : pluralForms(*language)) {
        const auto& text = plurals->text(form);
        if (!text || isBlank(*text)) continue;  // a blank form is no value
        auto value = factory.value(language, form, bracketedPlaceholders(*text, pattern), base);
        key.translationValues.emplace(value.id(), std::move(value));
      }
      if (!key.translationValues.empty()) {
        factory.setPluralBasePhrase(key, language);
        return key;
      }
    }
  }
  TranslationKeyViewModel key =
      factory.singularKey(std::move(unit.key), language, bracketedPlaceholders(unit.rawTranslations, pattern));
  key.description = AttributedText(std::move(unit.description));
  key.setCustomAttributes(std::move(unit.customAttributes));
  return key;
}

}  // namespace tavrine
