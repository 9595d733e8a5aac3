#pragma once
// How a filter combines its criteria, and how a filter in memory was obtained.
// Both coded as their integer raw values.

#include <cstdint>
#include <string>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class FilterTechnique { matchAll = 38, matchAny = 52 };

template <>
struct CodedEnumTable<FilterTechnique> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<FilterTechnique, std::int64_t>, 2> cases{{
      {FilterTechnique::matchAll, 38},
      {FilterTechnique::matchAny, 52},
  }};
};

std::string localizedTitle(FilterTechnique technique);
std::string localizedDescription(FilterTechnique technique);

enum class FilterRestorationMethod { fromDatabase = 0, viaFilterRestorator = 1 };

template <>
struct CodedEnumTable<FilterRestorationMethod> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<FilterRestorationMethod, std::int64_t>, 2> cases{{
      {FilterRestorationMethod::fromDatabase, 0},
      {FilterRestorationMethod::viaFilterRestorator, 1},
  }};
};

// What a criterion of the filter screens applies to; never stored.
enum class ApplyFilteringOn {
  translationKey, baseValue, keyCreatedDate, keyCreatedBy, keyModifiedDate, keyModifiedBy, description,
  descriptionText, pluralSetting, screenshot, characterLimit, placeholder, status, blank, autoTranslated,
  translationValue, translationIssue, translationCreatedDate, translationCreatedBy, translationModifiedDate,
  translationModifiedBy, language, customAttributes,
};

std::optional<ApplyFilteringOn> applyFilteringOnFromRawValue(std::int64_t raw);

}  // namespace tavrine
