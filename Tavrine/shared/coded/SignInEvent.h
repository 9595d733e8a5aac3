#pragma once
// The event a sign-in notification reports. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SignInEvent {
  signInError,
  missingCredentials,
  signInSuccess,
  closedSignInWindow,
};

template <>
struct CodedEnumTable<SignInEvent> {
  static constexpr unsigned traits = kAllCases;
  static constexpr std::array<CodedCase<SignInEvent, std::string_view>, 4> cases{{
      {SignInEvent::signInError, "signInError"},
      {SignInEvent::missingCredentials, "missingCredentials"},
      {SignInEvent::signInSuccess, "signInSuccess"},
      {SignInEvent::closedSignInWindow, "closedSignInWindow"},
  }};
};

}  // namespace tavrine
