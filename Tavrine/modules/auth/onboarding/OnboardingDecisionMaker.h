#pragma once
// The next onboarding screen for an event and what is known of the signed-in
// user. Wishes go to their sign-in or sign-up screen; with a session the
// first matching rule wins: an unverified e-mail account verifies its
// address, then the terms of service, pending invitations, a first
// organisation, home. The membership and organisation records come from
// their own areas as template parameters; only their equality and the
// emptiness of the lists matter here. Keeps no state; runs on the caller's
// (network) scheduler.

#include <memory>
#include <optional>
#include <vector>

#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"
#include "Tavrine/modules/auth/provider/UserSession.h"

namespace tavrine {

// What the session rules need to know of a session.
struct SessionFacts {
  SignUpMethod signUpMethod = SignUpMethod::email;
  bool isEmailVerified = false;
  bool hasAcceptedTermsOfService = false;
};
SessionFacts sessionFacts(const UserSession& session);

// The rule table itself.
std::optional<OnboardingScreen> decideOnboardingScreen(const OnboardingEvent& event, const std::optional<SessionFacts>& session,
                                                       bool hasPendingMemberships, bool hasOrganizations);
// False for a sign-out while signed in, a sign-in success without a
// session, and a wish while signed in.
bool isOnboardingEventConsistent(const OnboardingEvent& event, bool hasSession);

template <class Membership, class Organization>
struct DecisionMakingParameters {
  OnboardingEvent recentEvent;
  std::optional<UserSession> userSession;
  std::vector<Membership> pendingMemberships;
  std::vector<Organization> organizations;
  friend bool operator==(const DecisionMakingParameters&, const DecisionMakingParameters&) = default;
};

template <class Membership, class Organization>
class OnboardingDecisionMaker {
 public:
  using Parameters = DecisionMakingParameters<Membership, Organization>;
  virtual ~OnboardingDecisionMaker() = default;
  virtual std::optional<OnboardingScreen> decide(const Parameters& parameters) = 0;
};

template <class Membership, class Organization>
class OnboardingDecisionMakerImpl : public OnboardingDecisionMaker<Membership, Organization> {
 public:
  using Parameters = DecisionMakingParameters<Membership, Organization>;

  explicit OnboardingDecisionMakerImpl(std::shared_ptr<OnboardingState> onboardingState)
      : onboardingState(std::move(onboardingState)) {}

  // At launch with a session, reports the sign-in as succeeded (decided
  // later, after this decision) and answers launch.
  std::optional<OnboardingScreen> decide(const Parameters& p) override {
    if (p.recentEvent.kind() == OnboardingEvent::Kind::appFinishedLaunching && p.userSession) {
      onboardingState->eventStream.onNext(OnboardingEvent::signInRequestSucceeded());
      return OnboardingScreen::of(OnboardingScreen::Kind::launch);
    }
    std::optional<SessionFacts> facts;
    if (p.userSession) facts = sessionFacts(*p.userSession);
    return decideOnboardingScreen(p.recentEvent, facts, !p.pendingMemberships.empty(), !p.organizations.empty());
  }

  static bool isEventConsistent(const OnboardingEvent& event, const std::optional<UserSession>& session) {
    return isOnboardingEventConsistent(event, session.has_value());
  }

  const std::shared_ptr<OnboardingState> onboardingState;
};

}  // namespace tavrine
