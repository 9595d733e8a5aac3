/*
 * Names the six states of the launch screen and pairs each with a string spelled like its
 * enumerator.
 */
#pragma once
// The state of the launch screen. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class LaunchScreenState {
  launching,
  onboarding,
  needsToVerifyEmail,
  appNeedsTimeToDecide,
  signedInAndNeedsToDoInitialSetup,
  signedIn,
};

template <>
struct CodedEnumTable<LaunchScreenState> {
  // No trait is switched on here. The strings below are separate literals, so renaming an
  // enumerator leaves its string as it was.
  static constexpr unsigned traits = 0u;
  static constexpr std::array<CodedCase<LaunchScreenState, std::string_view>, 6> cases{{
      {LaunchScreenState::launching, "launching"},
      {LaunchScreenState::onboarding, "onboarding"},
      {LaunchScreenState::needsToVerifyEmail, "needsToVerifyEmail"},
      {LaunchScreenState::appNeedsTimeToDecide, "appNeedsTimeToDecide"},
      {LaunchScreenState::signedInAndNeedsToDoInitialSetup, "signedInAndNeedsToDoInitialSetup"},
      {LaunchScreenState::signedIn, "signedIn"},
  }};
};

}  // namespace tavrine
