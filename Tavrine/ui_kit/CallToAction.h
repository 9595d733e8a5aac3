#pragma once
// What a placeholder panel asks the user to do. Coded names in the form of CodedEnum.h.

#include <string>
#include <string_view>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class CallToAction : int {
  translationKeySelectionRequired = 0,
  completeTask = 1,
  selectAnotherKeyToCompleteTask = 2,
  completedAllJobsWithinTheTask = 3,
  filterSelectionRequired = 4,
  waitWhileWeAreCreatingKey = 5,
  apiKeySelectionRequired = 6,
  noActionRequired = 7,
  activeKeyNoLongerInFilteringScope = 8,
  noSelection = 9,
  unexpectedError = 10,
};

template <>
struct CodedEnumTable<CallToAction> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<CallToAction, int>, 11> cases{{
      {CallToAction::translationKeySelectionRequired, 0}, {CallToAction::completeTask, 1},
      {CallToAction::selectAnotherKeyToCompleteTask, 2},  {CallToAction::completedAllJobsWithinTheTask, 3},
      {CallToAction::filterSelectionRequired, 4},         {CallToAction::waitWhileWeAreCreatingKey, 5},
      {CallToAction::apiKeySelectionRequired, 6},         {CallToAction::noActionRequired, 7},
      {CallToAction::activeKeyNoLongerInFilteringScope, 8}, {CallToAction::noSelection, 9},
      {CallToAction::unexpectedError, 10},
  }};
};

// The localized sentence; empty for noActionRequired.
std::string message(CallToAction action);
// The image asset name; empty for noSelection.
std::string_view iconName(CallToAction action);

}  // namespace tavrine
