/*
 * Names the warnings that can be silenced and ties each to the text it is coded as.
 */
#pragma once
// A warning the user chose not to see again. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class DoNotWarnMeAgain {
  aboutDeeplNotSupportingSomeLanguages,
  aboutGoogleNotSupportingSomeLanguages,
  aboutChatGptNotSupportingSomeLanguages,
  aboutAutomaticallyAddingCountryWhenAddingLanguage,
};

template <>
struct CodedEnumTable<DoNotWarnMeAgain> {
  // Single values can be decoded, but allCases does not compile without its trait, so code cannot
  // list the warnings that way.
  static constexpr unsigned traits = kCoded;
  // Renaming a text here makes values already stored under the old one fail to decode.
  static constexpr std::array<CodedCase<DoNotWarnMeAgain, std::string_view>, 4> cases{{
      {DoNotWarnMeAgain::aboutDeeplNotSupportingSomeLanguages, "aboutDeeplNotSupportingSomeLanguages"},
      {DoNotWarnMeAgain::aboutGoogleNotSupportingSomeLanguages, "aboutGoogleNotSupportingSomeLanguages"},
      {DoNotWarnMeAgain::aboutChatGptNotSupportingSomeLanguages, "aboutChatGptNotSupportingSomeLanguages"},
      {DoNotWarnMeAgain::aboutAutomaticallyAddingCountryWhenAddingLanguage, "aboutAutomaticallyAddingCountryWhenAddingLanguage"},
  }};
};

}  // namespace tavrine
