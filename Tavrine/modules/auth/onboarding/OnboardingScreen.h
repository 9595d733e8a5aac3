#pragma once
// The screen the onboarding flow takes the user to next; sign-in and sign-up
// carry the chosen method. No Qt.

#include <optional>
#include <string>

#include "Tavrine/shared/coded/SignUpMethod.h"

namespace tavrine {

struct OnboardingScreen {
  enum class Kind {
    signIn,
    signUp,
    launch,
    welcome,
    verifyEmail,
    verifyPhone,
    acceptTermsOfService,
    acceptInvitations,
    createOrganization,
    home,
  };
  Kind kind = Kind::launch;
  std::optional<SignUpMethod> method;  // signIn and signUp only

  static OnboardingScreen signIn(SignUpMethod m) { return {Kind::signIn, m}; }
  static OnboardingScreen signUp(SignUpMethod m) { return {Kind::signUp, m}; }
  static OnboardingScreen of(Kind k) { return {k, std::nullopt}; }

  // "signIn"/"signUp", "anonymousSignIn"/"anonymousSignUp" for a guest, else the case's name.
  std::string logName() const;
  friend bool operator==(const OnboardingScreen&, const OnboardingScreen&) = default;
};

}  // namespace tavrine
