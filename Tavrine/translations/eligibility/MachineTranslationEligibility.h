#pragma once
// Why a translation value is, or is not, machine-translated, and the small
// reasons of failed keys and of values left out of human-translation orders,
// with the rows that list those left-out values.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Tavrine/shared/AttributedText.h"
#include "Tavrine/translations/keys/UntranslatableKey.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/coded/CodedEnum.h"
#include "Tavrine/shared/coded/PluralForm.h"

namespace tavrine {

// The reason a value is left alone. The payload converters give each value
// the first reason that applies, in the order of their rules.
enum class MachineTranslationEligibility {
  phraseNotEmpty,
  sourceTextIsEmpty,
  notSupportedByGoogle,
  notSupportedByDeepl,
  notNeededDueToTranslatability,
  targetLanguageIsSameAsSource,
  pendingTask,
  pendingOrder,
  excludedFromTranslationJob,
  notSupportedByChatGpt,
};

template <>
struct CodedEnumTable<MachineTranslationEligibility> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<MachineTranslationEligibility, std::int64_t>, 10> cases{{
      {MachineTranslationEligibility::phraseNotEmpty, 0},
      {MachineTranslationEligibility::sourceTextIsEmpty, 1},
      {MachineTranslationEligibility::notSupportedByGoogle, 2},
      {MachineTranslationEligibility::notSupportedByDeepl, 3},
      {MachineTranslationEligibility::notNeededDueToTranslatability, 4},
      {MachineTranslationEligibility::targetLanguageIsSameAsSource, 5},
      {MachineTranslationEligibility::pendingTask, 6},
      {MachineTranslationEligibility::pendingOrder, 7},
      {MachineTranslationEligibility::excludedFromTranslationJob, 8},
      {MachineTranslationEligibility::notSupportedByChatGpt, 9},
  }};
};

// The localized title and description of a reason.
std::string name(MachineTranslationEligibility reason);
std::string description(MachineTranslationEligibility reason);

// Why a whole key failed in a batch; the backend's own reason is not kept.
enum class MachineTranslateFailureReason { unknown };

// The localized text of a reason for leaving a value out of an order.
inline std::string localizedText(CannotTranslateReason reason) { return localizedReason(reason); }

// One value left out of a human-translation order, as a row of its scope.
struct ExcludedTranslationViewModel {
  AttributedText key;
  KnownLanguage language;
  bool isPlural = false;
  PluralForm pluralForm = PluralForm::other;
  AttributedText basePhrase;
  std::string exclusionReason;

  friend bool operator==(const ExcludedTranslationViewModel&, const ExcludedTranslationViewModel&) = default;
  // By the key's text, then by plural form (zero, one, two, few, many, other).
  friend bool operator<(const ExcludedTranslationViewModel& a, const ExcludedTranslationViewModel& b);
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::MachineTranslateFailureReason> {
  std::size_t operator()(tavrine::MachineTranslateFailureReason) const { return 0; }
};

template <>
struct std::hash<tavrine::ExcludedTranslationViewModel> {
  std::size_t operator()(const tavrine::ExcludedTranslationViewModel& row) const;
};
