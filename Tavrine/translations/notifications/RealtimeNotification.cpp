/*
 * Recomputes the notification of an editor row from its value and a shared context, and reports
 * whether it differs from the one shown. A row first has to pass the interaction-status check and
 * a primary base value has to exist. The detector and the task tracker then supply up to three
 * texts, and no text at all means no notification. The batch method runs this for a list and
 * gathers the states by value id.
 */
#include "Tavrine/translations/notifications/RealtimeNotification.h"

#include <iostream>

#include "Tavrine/projects/SupportedBaseLanguage.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

int textCount(const TranslationNotificationViewModel& n) {
  // The button title is not counted: refreshNotification sets it together with the task
  // instructions.
  return (n.characterCountInfo ? 1 : 0) + (n.termsErrorInfo ? 1 : 0) + (n.completeTaskInstructions ? 1 : 0);
}

const TranslationValueViewModel* basePrimaryValue(const std::vector<TranslationValueViewModel>& baseValues) {
  for (const auto& value : baseValues) {
    // Each value is compared with the singular form of its own language, and the first match wins.
    // The pointer refers into the caller's vector, so it is valid only while that vector is
    // unchanged.
    if (value.pluralForm == singularForm(value.language->baseLanguage)) return &value;
  }
  return nullptr;
}

}  // namespace

bool TranslationNotificationUpdatePath::reloads(const std::optional<TranslationNotificationViewModel>& before,
                                                const std::optional<TranslationNotificationViewModel>& after) {
  // Compares the number of texts, not their kinds: a lone character count replaced by a lone term
  // issue reloads, while going from one text to two does not.
  return before && after && textCount(*before) == textCount(*after);
}

RealtimeNotificationImpl::RealtimeNotificationImpl(std::shared_ptr<const TranslationErrorDetector> translationErrorDetector,
                                                   std::shared_ptr<const TaskStatusTracker> taskStatusTracker)
    : translationErrorDetector_(std::move(translationErrorDetector)), taskStatusTracker_(std::move(taskStatusTracker)) {}

std::pair<UiState, bool> RealtimeNotificationImpl::refreshNotification(const TranslationAndItsState& value,
                                                                       const NotificationContext& context) const {
  const UiState& state = value.state;
  if (state.userInteractionStatus != UserInteractionStatus::interactionEnabled &&
      state.userInteractionStatus != UserInteractionStatus::insufficientPermissions) {
    return {state, false};
  }
  const TranslationValueViewModel* primary = basePrimaryValue(context.baseValues);
  if (!primary) {
    std::cout << "base translation does not have primary value" << std::endl;
    return {state, false};
  }
  TranslationNotificationViewModel notification;
  notification.characterCountInfo =
      translationErrorDetector_->characterCountText(value.translation, context.showCharacterCount, context.characterLimit);
  notification.termsErrorInfo =
      translationErrorDetector_->glossaryTermText(value.translation, *primary, context.glossaryTerms);
  if (taskStatusTracker_->isPartOfPendingTask(context.keyId, value.translation, context.signedInUserId)) {
    notification.taskButtonTitle = platform::strings::localized("title_complete");
    const std::string instruction = platform::strings::localized("translation_is_part_of_task");
    notification.completeTaskInstructions = AttributedText(instruction, {{0, instruction.size(), "font", "subheadline"}});
  }
  std::optional<TranslationNotificationViewModel> next;
  // Turning an empty notification into nullopt makes it equal to a row that had none; otherwise
  // such a row would be reported as changed.
  if (textCount(notification) > 0) next = std::move(notification);

  // The comparison has to come before next is moved into the new state.
  const bool changed = state.notification != next;
  UiState newState = state;
  newState.notification = std::move(next);
  return {std::move(newState), changed};
}

std::pair<std::map<std::string, UiState>, bool> RealtimeNotificationImpl::refreshNotifications(
    const std::vector<TranslationAndItsState>& values, const NotificationContext& context) const {
  std::map<std::string, UiState> states;
  bool anyChanged = false;
  for (const auto& value : values) {
    auto [state, changed] = refreshNotification(value, context);
    states.insert_or_assign(value.translation.id(), std::move(state));
    // The flag covers all values passed in, including one whose state is later overwritten by
    // another with the same id.
    anyChanged = anyChanged || changed;
  }
  return {std::move(states), anyChanged};
}

}  // namespace tavrine
