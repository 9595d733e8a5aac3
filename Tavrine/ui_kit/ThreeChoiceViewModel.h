/*
 * Holds what a three-choice row shows, as a plain value that can be compared, hashed and used as a
 * key in unordered containers. Equality covers every field, and hash() has to stay in step with
 * it.
 */
#pragma once
// The view model of a row with three exclusive choices.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "Tavrine/shared/coded/UserInteractionStatus.h"
#include "platform/ui/AnyHashable.h"

namespace tavrine {

struct ThreeChoiceViewModel {
  // A missing identifier becomes EmptyViewModel "choice-0", "choice-1" or "choice-2".
  ThreeChoiceViewModel(std::string title, std::array<std::string, 3> choiceTexts,
                       std::array<std::optional<platform::ui::AnyHashable>, 3> identifiers, int selectedChoiceIndex,
                       bool macOsMultiSelectReminderApplicable, UserInteractionStatus userInteractionStatus,
                       std::optional<std::string> infoButtonText = std::nullopt);

  std::string title;
  std::optional<std::string> infoButtonText;
  std::string choice0Text, choice1Text, choice2Text;
  // Type-erased, so a caller can identify a choice with its own hashable value.
  platform::ui::AnyHashable choice0Identifier, choice1Identifier, choice2Identifier;
  int selectedChoiceIndex = 0;
  bool macOsMultiSelectReminderApplicable = false;
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;

  // A new field joins this comparison by itself but must be added to hash() by hand; equal values
  // must keep equal hashes.
  bool operator==(const ThreeChoiceViewModel&) const = default;
  std::size_t hash() const;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::ThreeChoiceViewModel> {
  std::size_t operator()(const tavrine::ThreeChoiceViewModel& v) const noexcept { return v.hash(); }
};
