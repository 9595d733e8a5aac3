#pragma once
// Whether the user may interact with a row, and if not why. Coded names in the form
// of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class UserInteractionStatus {
  interactionEnabled,
  insufficientPermissions,
  featureUnavailability,
  pendingTranslation,
  pendingTask,
  displayOnlyMode,
  notAllowed,
};

template <>
struct CodedEnumTable<UserInteractionStatus> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<UserInteractionStatus, std::string_view>, 7> cases{{
      {UserInteractionStatus::interactionEnabled, "interactionEnabled"},
      {UserInteractionStatus::insufficientPermissions, "insufficientPermissions"},
      {UserInteractionStatus::featureUnavailability, "featureUnavailability"},
      {UserInteractionStatus::pendingTranslation, "pendingTranslation"},
      {UserInteractionStatus::pendingTask, "pendingTask"},
      {UserInteractionStatus::displayOnlyMode, "displayOnlyMode"},
      {UserInteractionStatus::notAllowed, "notAllowed"},
  }};
};

}  // namespace tavrine
