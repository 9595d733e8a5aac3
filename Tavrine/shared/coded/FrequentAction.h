#pragma once
// Frequently used entries of a project's actions menu. Coded names in the form of CodedEnum.h.

#include <string>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class FrequentAction {
  manageTranslations,
  manageLocalizableContent,
  manageTags,
  managePlatforms,
  manageFeatures,
  manageMilestones,
  manageStatuses,
  manageFilters,
  manageTerms,
};

template <>
struct CodedEnumTable<FrequentAction> {
  static constexpr unsigned traits = kAllCases | kIdentity;
  static constexpr std::array<CodedCase<FrequentAction, std::string_view>, 9> cases{{
      {FrequentAction::manageTranslations, "rq2vJAd4F54l89crRKn4"},
      {FrequentAction::manageLocalizableContent, "8s6pZbs2btXS1butjA88"},
      {FrequentAction::manageTags, "EWPvR3kpX99bGOvbVNZr"},
      {FrequentAction::managePlatforms, "EHWjMsKc3HDO8z1nWWx4"},
      {FrequentAction::manageFeatures, "SHcgzJHXeURQ44QQuaiW"},
      {FrequentAction::manageMilestones, "ZLrUoaUcXjg7nOoaj8lA"},
      {FrequentAction::manageStatuses, "LhUHRwLm1l1EzzEAkHnf"},
      {FrequentAction::manageFilters, "4vAbyzxMScAyih2GwjMd"},
      {FrequentAction::manageTerms, "pjy8BxCHn4RuPVxjUTu4"},
  }};
};

// The entry's title from the string table.
std::string localizedTitle(FrequentAction action);

}  // namespace tavrine
