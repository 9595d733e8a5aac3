#pragma once
// The account domain's types of the one authenticator of the program, and
// the authenticator over them (instantiated in AuthTypes.cpp, so the
// library checks it whole).

#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"
#include "Tavrine/modules/auth/provider/Authenticator.h"
#include "Tavrine/modules/auth/provider/UserSession.h"
#include "Tavrine/preferences/AuthenticatedUserDetails.h"
#include "Tavrine/users/UserProvider.h"

namespace tavrine {

struct AuthTypes {
  using UserViewModel = tavrine::UserViewModel;
  using UserSession = tavrine::UserSession;
  using UserProvider = tavrine::UserProvider;
  using OnboardingState = tavrine::OnboardingState;
  using UserSettingsProvider = AuthenticatedUserDetailsStore;
  static OnboardingEvent userSignedOutEvent() { return OnboardingEvent::userSignedOut(); }
};

using AppAuthenticator = Authenticator<AuthTypes>;

template <class Types>
class AuthenticatorImpl;
using AppAuthenticatorImpl = AuthenticatorImpl<AuthTypes>;

}  // namespace tavrine
