/*
 * Holds plain view state with member-wise equality and matching hashes, so both types can be keys
 * in unordered containers. A UiState may carry a notification model, which takes part in its
 * equality and its hash. Equality is generated from the members while the hashes are written by
 * hand: a new field enters the comparison by itself but the hash only when it is added there.
 */
#pragma once
// The on-screen state of a row or card. A value. A row starts enabled for
// interaction until its screen configures it.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Tavrine/shared/AttributedText.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/coded/UserInteractionStatus.h"
#include "Tavrine/shared/coded/ViewWorkflow.h"

namespace tavrine {

// An unset part differs from one that holds an empty text, both in comparison and when a reader
// tests for presence.
struct TranslationNotificationViewModel {
  std::optional<AttributedText> characterCountInfo;
  std::optional<AttributedText> termsErrorInfo;
  std::optional<AttributedText> completeTaskInstructions;
  std::optional<std::string> taskButtonTitle;
  friend bool operator==(const TranslationNotificationViewModel&, const TranslationNotificationViewModel&) = default;
};

struct UiState {
  bool selected = false;
  ViewWorkflow workflow = ViewWorkflow::manageEntity;
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  std::optional<TranslationNotificationViewModel> notification;
  bool displayTagColor = false;
  friend bool operator==(const UiState&, const UiState&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TranslationNotificationViewModel> {
  std::size_t operator()(const tavrine::TranslationNotificationViewModel& n) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, n.characterCountInfo);
    tavrine::hashCombine(h, n.termsErrorInfo);
    tavrine::hashCombine(h, n.completeTaskInstructions);
    tavrine::hashCombine(h, n.taskButtonTitle);
    return h;
  }
};

template <>
struct std::hash<tavrine::UiState> {
  // Equal states must give equal hashes, so only fields that operator== compares may go in.
  // Leaving one out would merely cause more collisions.
  std::size_t operator()(const tavrine::UiState& s) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, s.selected);
    tavrine::hashCombine(h, tavrine::toRaw(s.workflow));
    tavrine::hashMix(h, static_cast<std::size_t>(s.userInteractionStatus));
    tavrine::hashCombine(h, s.notification);
    tavrine::hashCombine(h, s.displayTagColor);
    return h;
  }
};
