/*
 * Chooses the next onboarding screen from an event and a few facts about the session, without
 * keeping state. sessionFacts reduces a session to those facts, and decideOnboardingScreen either
 * answers from the event alone or goes through the ordered checks in sessionRules.
 */
#include "Tavrine/modules/auth/onboarding/OnboardingDecisionMaker.h"

#include "platform/identity/User.h"

namespace tavrine {

using Kind = OnboardingEvent::Kind;
using Screen = OnboardingScreen::Kind;

SessionFacts sessionFacts(const UserSession& session) {
  // A session without a firebaseUser counts as unverified; the null test must come first.
  return SessionFacts{session.signUpMethod(), session.firebaseUser && session.firebaseUser->isEmailVerified(),
                      session.signedInUser.tosAcceptDate.has_value()};
}

namespace {

// The first unmet step wins, so the order matters. An unverified e-mail user who has not accepted
// the terms gets verifyEmail first, and an invited user without an organization gets
// acceptInvitations, not createOrganization.
OnboardingScreen sessionRules(const std::optional<SessionFacts>& session, bool hasPendingMemberships,
                              bool hasOrganizations) {
  if (!session) return OnboardingScreen::of(Screen::welcome);
  if (session->signUpMethod == SignUpMethod::email && !session->isEmailVerified) return OnboardingScreen::of(Screen::verifyEmail);
  if (!session->hasAcceptedTermsOfService) return OnboardingScreen::of(Screen::acceptTermsOfService);
  if (hasPendingMemberships) return OnboardingScreen::of(Screen::acceptInvitations);
  if (!hasOrganizations) return OnboardingScreen::of(Screen::createOrganization);
  return OnboardingScreen::of(Screen::home);
}

}  // namespace

std::optional<OnboardingScreen> decideOnboardingScreen(const OnboardingEvent& event, const std::optional<SessionFacts>& session,
                                                       bool hasPendingMemberships, bool hasOrganizations) {
  switch (event.kind()) {
    case Kind::userWantsToSignUp:
      // The event must carry a method here, as it is dereferenced unchecked.
      return OnboardingScreen::signUp(*event.method());
    case Kind::userWantsToSignIn:
      return OnboardingScreen::signIn(*event.method());
    case Kind::appFinishedLaunching:
      return session ? OnboardingScreen::of(Screen::launch) : OnboardingScreen::of(Screen::welcome);
    case Kind::signInRequestSucceeded:
      // Without a session this event yields no screen, whereas the events below fall to welcome
      // through sessionRules.
      if (!session) return std::nullopt;
      return sessionRules(session, hasPendingMemberships, hasOrganizations);
    case Kind::userVerifiedEmailAccount:
    case Kind::userAcceptedTermsOfService:
    case Kind::userAcceptedInvitations:
      return sessionRules(session, hasPendingMemberships, hasOrganizations);
    case Kind::userCreatedAnOrg:
      return OnboardingScreen::of(Screen::home);
    case Kind::userSignedOut:
      return OnboardingScreen::of(Screen::welcome);
  }
  return std::nullopt;
}

// Tells whether an event fits the session state: a sign-out with a session still present gives
// false, as does a sign-in success without one.
bool isOnboardingEventConsistent(const OnboardingEvent& event, bool hasSession) {
  if (event.kind() == Kind::userSignedOut && hasSession) return false;
  if (event.kind() == Kind::signInRequestSucceeded && !hasSession) return false;
  if (event.isWish() && hasSession) return false;
  return true;
}

}  // namespace tavrine
