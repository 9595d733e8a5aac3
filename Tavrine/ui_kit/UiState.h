#pragma once
// The state of one row handed to its cell beside the row's view model.

#include <functional>
#include <optional>

#include "Tavrine/ui_kit/UserInteractionStatus.h"
#include "Tavrine/ui_kit/ViewWorkflow.h"
#include "platform/ui/AnyHashable.h"

namespace tavrine {

struct UiState {
  bool selected = false;
  ViewWorkflow workflow = ViewWorkflow::manageEntity;
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  // A TranslationNotificationViewModel when the row shows a notice.
  std::optional<platform::ui::AnyHashable> notification;
  bool displayTagColor = false;
  bool operator==(const UiState&) const = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::UiState> {
  std::size_t operator()(const tavrine::UiState& s) const noexcept {
    std::size_t h = s.selected;
    h = h * 31 + static_cast<std::size_t>(s.workflow);
    h = h * 31 + static_cast<std::size_t>(s.userInteractionStatus);
    h = h * 31 + (s.notification ? 1 : 0);
    if (s.notification) h = h * 31 + s.notification->hash();
    return h * 31 + s.displayTagColor;
  }
};
