#include "Tavrine/modules/auth/onboarding/OnboardingScreen.h"

namespace tavrine {

std::string OnboardingScreen::logName() const {
  const bool guest = method == SignUpMethod::anonymous;
  switch (kind) {
    case Kind::signIn:
      return guest ? "anonymousSignIn" : "signIn";
    case Kind::signUp:
      return guest ? "anonymousSignUp" : "signUp";
    case Kind::launch:
      return "launch";
    case Kind::welcome:
      return "welcome";
    case Kind::verifyEmail:
      return "verifyEmail";
    case Kind::verifyPhone:
      return "verifyPhone";
    case Kind::acceptTermsOfService:
      return "acceptTermsOfService";
    case Kind::acceptInvitations:
      return "acceptInvitations";
    case Kind::createOrganization:
      return "createOrganization";
    case Kind::home:
      return "home";
  }
  return "launch";
}

}  // namespace tavrine
