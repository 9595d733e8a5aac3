/*
 * Looks up the localized title and description of a reason in one table indexed by the reason's
 * raw number, and gives the rows of left-out values their sort order and hash. Both lookups share
 * a helper that formats a provider name into the text when the table row has one. The sort order
 * reads fewer fields than equality and the hash do.
 */
#include "Tavrine/translations/eligibility/MachineTranslationEligibility.h"

#include <array>

#include "Tavrine/shared/HashCombine.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

struct Texts {
  const char* title;
  const char* description;
  const char* provider;  // the argument of the "not supported" texts
};

// The position is the raw value, so rows must follow the numbers in CodedEnumTable: raw 7 picks
// the two texts about an order. A new reason needs its row here too.
constexpr std::array<Texts, 10> kTexts{{
    {"phrase_not_empty", "description_phrase_not_empty", nullptr},
    {"source_is_empty", "description_source_is_empty", nullptr},
    {"not_supported_by_something", "description_not_supported_by_something", "Google"},
    {"not_supported_by_something", "description_not_supported_by_something", "DeepL"},
    {"translation_not_needed", "description_translation_not_needed", nullptr},
    {"target_language_is_same_as_source", "description_target_language_is_same_as_source", nullptr},
    {"target_is_part_of_a_task", "description_target_is_part_of_a_task", nullptr},
    {"target_is_part_of_an_order", "description_target_is_part_of_an_order", nullptr},
    {"target_is_excluded", "description_target_is_excluded", nullptr},
    {"not_supported_by_something", "description_not_supported_by_something", "ChatGPT"},
}};

std::string text(const char* key, const char* provider) {
  return provider ? platform::strings::localizedFormat(key, {provider}) : platform::strings::localized(key);
}

// Only the relative size counts: few (5) sorts before many (10).
int formWeight(PluralForm form) {
  switch (form) {
    case PluralForm::zero: return 0;
    case PluralForm::one: return 1;
    case PluralForm::two: return 2;
    case PluralForm::few: return 5;
    case PluralForm::many: return 10;
    case PluralForm::other: return 1000;
  }
  return 1000;
}

}  // namespace

std::string name(MachineTranslationEligibility reason) {
  const auto& t = kTexts[static_cast<std::size_t>(toRaw(reason))];
  return text(t.title, t.provider);
}

std::string description(MachineTranslationEligibility reason) {
  const auto& t = kTexts[static_cast<std::size_t>(toRaw(reason))];
  return text(t.description, t.provider);
}

// Language takes no part, so rows of one key and form in two languages are equivalent here
// although == tells them apart; a std::set would keep just one.
bool operator<(const ExcludedTranslationViewModel& a, const ExcludedTranslationViewModel& b) {
  if (a.key.string != b.key.string) return a.key.string < b.key.string;
  return formWeight(a.pluralForm) < formWeight(b.pluralForm);
}

}  // namespace tavrine

std::size_t std::hash<tavrine::ExcludedTranslationViewModel>::operator()(
    const tavrine::ExcludedTranslationViewModel& row) const {
  // Mixes in the six fields that the defaulted == compares, so equal rows hash alike.
  std::size_t h = 0;
  tavrine::hashCombine(h, row.key);
  tavrine::hashCombine(h, row.language);
  tavrine::hashCombine(h, row.isPlural);
  tavrine::hashCombine(h, std::string(tavrine::toRaw(row.pluralForm)));
  tavrine::hashCombine(h, row.basePhrase);
  tavrine::hashCombine(h, row.exclusionReason);
  return h;
}
