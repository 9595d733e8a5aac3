/*
 * Finds a message's own name and its localized text, using the enumerator's number as the index
 * into two parallel tables.
 */
#include "Tavrine/ui_kit/LoadingMessage.h"

#include "platform/strings/Strings.h"

namespace tavrine {

std::string_view name(LoadingMessage message) {
  static constexpr std::array<std::string_view, 17> names{
      "loading", "signingIn", "delayedLoading", "autoTranslate", "retrievingQuote", "invitingMember",
      "saving", "deleting", "exportingFiles", "hide", "hideImmediately", "hideWithSuccess",
      "hideWithFailure", "submitting", "importing", "preparingTranslations", "resendingTaskNotification"};
  return names[static_cast<int>(message)];
}

std::optional<std::string> localizedText(LoadingMessage message) {
  // Relies on rows standing in enumerator order: hideWithSuccess, 11, finds a row without an id
  // and gives nullopt.
  auto key = CodedEnumTable<LoadingMessage>::cases[static_cast<int>(message)].id;
  if (key.empty()) return std::nullopt;
  return platform::strings::localized(key);
}

}  // namespace tavrine
