/*
 * Produces the two notices under a value, each as text in the subheadline font or as nothing when
 * there is nothing to say. The count compares the phrase with its limit; the glossary notice runs
 * the term detector over reference and value and writes a line for each term found only in the
 * reference.
 */
#include "Tavrine/modules/keyeditor/TranslationErrorDetectorImpl.h"

#include <algorithm>
#include <set>
#include <string>

#include "Tavrine/translations/detection/TermDetector.h"
#include "Tavrine/translations/keys/KeyRules.h"
#include "Tavrine/projects/SupportedBaseLanguage.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace {

AttributedText subheadline(const std::string& text) {
  return AttributedText(text, {{0, text.size(), "font", "subheadline"}});
}

}  // namespace

TranslationErrorDetectorImpl::TranslationErrorDetectorImpl(std::shared_ptr<const TermDetector> termDetector)
    : termDetector_(std::move(termDetector)) {}

std::optional<AttributedText> TranslationErrorDetectorImpl::characterCountText(const TranslationValueViewModel& value,
                                                                               bool showWithinLimit,
                                                                               std::int64_t limit) const {
  // Zero or less means that no limit is set.
  if (limit <= 0) return std::nullopt;
  // Counted in graphemes, as a reader sees characters, and not in bytes.
  const auto count = static_cast<std::int64_t>(graphemeCount(value.phrase.string));
  const std::string text =
      platform::strings::localizedFormat("number_of_characters_remaining", {count, limit});
  // Reaching the limit is allowed: 10 of 10 is within, 11 of 10 is over.
  if (count > limit) {
    AttributedText result = subheadline(text);
    const std::string digits = std::to_string(count);
    // The localised format decides where the count stands, so its digits are searched for. If they
    // are not found, the text is shown without the colour.
    if (auto at = text.find(digits); at != std::string::npos)
      result.runs.push_back({at, digits.size(), "foregroundColor", "color_error"});
    return result;
  }
  if (showWithinLimit) return subheadline(text);
  return std::nullopt;
}

std::optional<AttributedText> TranslationErrorDetectorImpl::glossaryTermText(
    const TranslationValueViewModel& value, const TranslationValueViewModel& reference,
    const std::vector<TermViewModel>& terms) const {
  using platform::strings::localizedFormat;
  // A value is not compared with itself.
  if (value.id() == reference.id()) return std::nullopt;
  const auto inReference = termDetector_->detectTerms(reference.phrase.string, true, reference.language.get(), terms);
  const auto inValue = termDetector_->detectTerms(value.phrase.string, value.isBaseValue, value.language.get(), terms);
  std::set<std::string> presentIds;
  // Presence is kept by term id, so one occurrence in the value is enough.
  for (const auto& found : inValue) presentIds.insert(found.term.id);

  const KnownLanguage& language = value.language.get();
  // True for a base-language value in a form other than the singular, such as English other. It
  // must repeat the term itself, so this case is decided before any translation is looked up.
  const bool pluralVariant = value.isBaseValue && value.pluralForm != singularForm(language.baseLanguage);
  std::string result;
  for (const auto& found : inReference) {
    const TermViewModel& term = found.term;
    if (presentIds.count(term.id)) continue;
    std::string line;
    if (pluralVariant) {
      line = localizedFormat("plural_variant_does_not_include_term", {term.name});
    } else if (term.translatable) {
      auto match = std::find_if(term.translations.begin(), term.translations.end(),
                                [&](const auto& t) { return t.language == language; });
      line = match != term.translations.end()
                 ? localizedFormat("translated_value_does_not_include_corresponding_term",
                                   {term.name, match->translation, language.localizedName})
                 : localizedFormat("corresponding_term_is_empty", {term.name, language.localizedName});
    } else {
      line = localizedFormat("translated_value_does_not_include_original_term", {term.name, language.localizedName});
    }
    if (isBlank(line)) continue;
    // The break goes in only between lines, so the text neither starts nor ends with one.
    if (!isBlank(result)) result += "\n";
    result += line;
  }
  if (isBlank(result)) return std::nullopt;
  return subheadline(result);
}

}  // namespace tavrine
