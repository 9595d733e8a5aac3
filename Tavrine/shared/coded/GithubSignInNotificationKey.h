#pragma once
// Keys of the federated sign-in notifications. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class GithubSignInNotificationKey {
  errorKey,
  signInSuccessKey,
};

template <>
struct CodedEnumTable<GithubSignInNotificationKey> {
  static constexpr unsigned traits = 0u;
  static constexpr std::array<CodedCase<GithubSignInNotificationKey, std::string_view>, 2> cases{{
      {GithubSignInNotificationKey::errorKey, "errorKey"},
      {GithubSignInNotificationKey::signInSuccessKey, "signInSuccessKey"},
  }};
};

}  // namespace tavrine
