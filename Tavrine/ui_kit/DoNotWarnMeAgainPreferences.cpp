/*
 * Remembers which warnings the user has silenced, as a list of texts in the user defaults. An
 * alert starts at payloadIfNotSuppressed, which gives nothing for a silenced warning and otherwise
 * a payload whose handler saves the choice. Saves are posted to the queue, and lookups wait for
 * their turn on it. The object must be owned by a shared_ptr, or the weak references are empty and
 * nothing is saved.
 */
#include "Tavrine/ui_kit/DoNotWarnMeAgainPreferences.h"

#include <vector>

#include "platform/plist/Coding.h"
#include "platform/prefs/UserDefaults.h"
#include "platform/rx/DispatchQueue.h"

namespace tavrine {

DoNotWarnMeAgainPreferences::DoNotWarnMeAgainPreferences(std::shared_ptr<platform::prefs::UserDefaults> defaults,
                                                         std::shared_ptr<platform::rx::DispatchQueue> queue)
    : defaults_(std::move(defaults)), queue_(std::move(queue)) {}

std::optional<std::set<DoNotWarnMeAgain>> DoNotWarnMeAgainPreferences::stored() const {
  auto data = defaults_->data(doNotWarnMeAgainKey);
  if (!data) return std::nullopt;
  try {
    std::set<DoNotWarnMeAgain> set;
    for (const auto& raw : platform::plist::decode<std::vector<std::string>>(*data)) {
      auto value = fromRaw<DoNotWarnMeAgain>(raw);
      if (!value) return std::nullopt;  // one unknown text spoils the set, as a decoder would
      set.insert(*value);
    }
    return set;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void DoNotWarnMeAgainPreferences::saveDoNotWarnMeAgain(DoNotWarnMeAgain warning) {
  std::weak_ptr<DoNotWarnMeAgainPreferences> weak = weak_from_this();
  queue_->async([weak, warning] {
    auto self = weak.lock();
    if (!self) return;
    // Reading, adding and writing happen within one queue task. When nothing readable is stored,
    // the set starts empty, so the write holds just this warning.
    auto set = self->stored().value_or(std::set<DoNotWarnMeAgain>{});
    set.insert(warning);
    std::vector<std::string> raws;
    for (auto w : set) raws.emplace_back(toRaw(w));
    try {
      self->defaults_->set(doNotWarnMeAgainKey, platform::plist::Value(platform::plist::encode(raws)));
    } catch (const std::exception&) {
      // Nothing is stored when encoding fails; the old set stays.
    }
  });
}

bool DoNotWarnMeAgainPreferences::hasDoNotWarnMeAgain(DoNotWarnMeAgain warning) const {
  auto ask = [this, warning] {
    auto set = stored();
    // No readable set counts as not silenced, so the alert still shows.
    return set && set->count(warning) != 0;
  };
  // A caller already on the queue asks directly, since waiting there for another task of the same
  // queue could block for ever.
  if (queue_->isCurrent()) return ask();
  return queue_->syncResult(ask);
}

std::optional<DoNotWarnMeAlertPayload> DoNotWarnMeAgainPreferences::payloadIfNotSuppressed(
    DoNotWarnMeAgain warning, std::string title, std::string message, std::optional<std::string> learnMoreUrl) {
  if (hasDoNotWarnMeAgain(warning)) return std::nullopt;
  std::weak_ptr<DoNotWarnMeAgainPreferences> weak = weak_from_this();
  // The handler holds only a weak reference, so an open alert doesn't keep the preferences alive;
  // once they are gone, it does nothing.
  return DoNotWarnMeAlertPayload{std::move(title), std::move(message), std::move(learnMoreUrl), warning,
                                 [weak, warning](const platform::ui::AlertAction&) {
                                   if (auto self = weak.lock()) self->saveDoNotWarnMeAgain(warning);
                                 }};
}

}  // namespace tavrine
