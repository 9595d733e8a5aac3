/*
 * Turns a reason into localized text through a table of string keys.
 */
#include "Tavrine/translations/keys/UntranslatableKey.h"

#include <array>

#include "platform/strings/Strings.h"

namespace tavrine {

std::string localizedReason(CannotTranslateReason reason) {
  static constexpr std::array<const char*, 5> keys{"empty_base_value", "already_included_in_another_order",
                                                   "already_included_in_another_task",
                                                   "translation_not_needed_based_on_features", "unknown_reason"};
  // The enum's position is the index: includedInAnotherTask, 2, picks the third key, so both
  // orders must match.
  return platform::strings::localized(keys[static_cast<std::size_t>(reason)]);
}

}  // namespace tavrine
