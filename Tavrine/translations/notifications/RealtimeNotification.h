#pragma once
// The in-app notification under each translation value of the key editor:
// the character count against the key's limit, the glossary-term issues and,
// for a value of a pending task of the signed-in user, the instruction and
// button that complete the task; and whether it changed, so the editor
// refreshes only the rows that need it. Synchronous, no state of its own.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tavrine/key/metadata/TermViewModel.h"
#include "Tavrine/translations/keys/SingularValueReduction.h"
#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/shared/AttributedText.h"
#include "Tavrine/shared/UiState.h"

namespace tavrine {

// Makes the character-count and glossary-term texts of a value (the key
// editor's adapters implement it).
class TranslationErrorDetector {
 public:
  virtual ~TranslationErrorDetector() = default;
  // Nothing for no limit (zero or less); the count in the error colour over
  // the limit; within it only when `showWithinLimit`.
  virtual std::optional<AttributedText> characterCountText(const TranslationValueViewModel& value,
                                                           bool showWithinLimit, std::int64_t limit) const = 0;
  // Nothing when the value has no term issue.
  virtual std::optional<AttributedText> glossaryTermText(const TranslationValueViewModel& value,
                                                         const TranslationValueViewModel& basePrimaryValue,
                                                         const std::vector<TermViewModel>& terms) const = 0;
};

// Whether a value belongs to a pending task assigned to a user (the tasks
// subsystem implements it and keeps its own cache of answers).
class TaskStatusTracker {
 public:
  virtual ~TaskStatusTracker() = default;
  virtual bool isPartOfPendingTask(const std::string& keyId, const TranslationValueViewModel& value,
                                   const std::string& userId) const = 0;
};

// One changed row of the key editor.
struct TranslationNotificationUpdatePath {
  // The same row of the next key opened in the editor is another update:
  // equal updates are dropped only for one key.
  std::string keyId;
  UiState newState;
  std::int64_t section = 0;
  std::int64_t row = 0;
  // Old and new notification present with the same number of texts.
  bool shouldReloadView = false;
  friend bool operator==(const TranslationNotificationUpdatePath&, const TranslationNotificationUpdatePath&) = default;

  static bool reloads(const std::optional<TranslationNotificationViewModel>& before,
                      const std::optional<TranslationNotificationViewModel>& after);
};

// The input every refresh shares.
struct NotificationContext {
  std::string keyId;
  std::vector<TranslationValueViewModel> baseValues;
  std::vector<TermViewModel> glossaryTerms;
  std::string signedInUserId;
  bool showCharacterCount = false;  // the value being edited
  std::int64_t characterLimit = 0;  // zero or less: none
};

class RealtimeNotification {
 public:
  virtual ~RealtimeNotification() = default;
  virtual std::pair<UiState, bool> refreshNotification(const TranslationAndItsState& value,
                                                        const NotificationContext& context) const = 0;
  // Every value's new state by value id (a later value of the same id wins)
  // and whether any notification changed.
  virtual std::pair<std::map<std::string, UiState>, bool> refreshNotifications(
      const std::vector<TranslationAndItsState>& values, const NotificationContext& context) const = 0;
};

class RealtimeNotificationImpl : public RealtimeNotification {
 public:
  RealtimeNotificationImpl(std::shared_ptr<const TranslationErrorDetector> translationErrorDetector,
                           std::shared_ptr<const TaskStatusTracker> taskStatusTracker);

  // Rows neither enabled nor short of permissions keep their state. Without
  // a base value in its language's primary form, the state is kept and a
  // line goes to standard output.
  std::pair<UiState, bool> refreshNotification(const TranslationAndItsState& value,
                                               const NotificationContext& context) const override;
  std::pair<std::map<std::string, UiState>, bool> refreshNotifications(
      const std::vector<TranslationAndItsState>& values, const NotificationContext& context) const override;

 private:
  std::shared_ptr<const TranslationErrorDetector> translationErrorDetector_;
  std::shared_ptr<const TaskStatusTracker> taskStatusTracker_;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TranslationNotificationUpdatePath> {
  std::size_t operator()(const tavrine::TranslationNotificationUpdatePath& p) const {
    std::size_t h = std::hash<std::string>()(p.keyId);
    tavrine::hashCombine(h, std::hash<tavrine::UiState>()(p.newState));
    tavrine::hashCombine(h, p.section);
    tavrine::hashCombine(h, p.row);
    tavrine::hashCombine(h, p.shouldReloadView);
    return h;
  }
};
