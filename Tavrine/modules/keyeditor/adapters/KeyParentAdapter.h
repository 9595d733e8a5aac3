#pragma once
// The adapter of the key editor's container: the key the key list last
// registered, so that a page made later starts with that key, its id, the
// reset flag and the key's unread mentions. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "Tavrine/discussions/Mention.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"

namespace tavrine {

class KeyParentAdapter : public BaseNonSpecializedAdapter {
 public:
  std::optional<TranslationKeyViewModel> formRegisteredKey;
  bool formShouldReset = false;
  std::string formTranslationKeyId;  // "" while no key is registered
  std::vector<MentionViewModel> formUnreadMentions;

  // Replaces the previous registration entirely.
  void registerKey(std::optional<TranslationKeyViewModel> key, bool shouldReset,
                   std::vector<MentionViewModel> unreadMentions) {
    formTranslationKeyId = key ? key->id : std::string();
    formRegisteredKey = std::move(key);
    formShouldReset = shouldReset;
    formUnreadMentions = std::move(unreadMentions);
  }
};

}  // namespace tavrine
