#pragma once
// The progress messages screens show in the HUD, with how each shows.
// Coded names in the form of CodedEnum.h (the id column is the localization key).

#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/shared/coded/CodedEnum.h"
#include "platform/rx/ElementInstances.h"

namespace tavrine {

enum class LoadingMessage : int {
  loading,
  signingIn,
  delayedLoading,
  autoTranslate,
  retrievingQuote,
  invitingMember,
  saving,
  deleting,
  exportingFiles,
  hide,
  hideImmediately,
  hideWithSuccess,
  hideWithFailure,
  submitting,
  importing,
  preparingTranslations,
  resendingTaskNotification,
};

template <>
struct CodedEnumTable<LoadingMessage> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<LoadingMessage, int>, 17> cases{{
      {LoadingMessage::loading, 0, "common_loading"},
      {LoadingMessage::signingIn, 1, "signing_in"},
      {LoadingMessage::delayedLoading, 2, "common_loading"},
      {LoadingMessage::autoTranslate, 3, "retrieving_translations"},
      {LoadingMessage::retrievingQuote, 4, "retrieving_quote"},
      {LoadingMessage::invitingMember, 5, "inviting_new_member"},
      {LoadingMessage::saving, 6, "common_saving"},
      {LoadingMessage::deleting, 7, "common_deleting"},
      {LoadingMessage::exportingFiles, 8, "exporting_files"},
      {LoadingMessage::hide, 9},
      {LoadingMessage::hideImmediately, 10},
      {LoadingMessage::hideWithSuccess, 11},
      {LoadingMessage::hideWithFailure, 12},
      {LoadingMessage::submitting, 13, "loading_submitting"},
      {LoadingMessage::importing, 14, "importing_files"},
      {LoadingMessage::preparingTranslations, 15, "preparing_translations"},
      {LoadingMessage::resendingTaskNotification, 16, "resending_reminder"},
  }};
};

// The case's own name ("loading", "hideWithSuccess", ...).
std::string_view name(LoadingMessage message);
// The localized text; none for the cases that only hide.
std::optional<std::string> localizedText(LoadingMessage message);

}  // namespace tavrine

// The stream classes of these values are compiled once, in UiKitStreams.cpp.
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::LoadingMessage, extern)
