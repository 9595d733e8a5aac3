/*
 * Tests onboarding from the inside out. First come the text forms of events and screens, then the
 * decision as a pure function of event, session facts and two flags, then the filter for events
 * that contradict the session. The last test runs the stateful decision maker, which also
 * publishes events on a shared stream.
 */
#include <gtest/gtest.h>

#include "Tavrine/modules/auth/onboarding/OnboardingDecisionMaker.h"

namespace tavrine {
namespace {

using Event = OnboardingEvent;
using Screen = OnboardingScreen;
using K = OnboardingScreen::Kind;

TEST(OnboardingEvent, RawValuesRoundTripAndWishesNameTheirFirstMethod) {
  // Every wish must survive the trip to text and back; the raw value is printed to show which one
  // did not.
  for (const auto& event : Event::signInOrUpWishes()) EXPECT_EQ(Event::fromRaw(event.rawValue()), event) << event.rawValue();
  for (const auto& event : {Event::appFinishedLaunching(), Event::signInRequestSucceeded(), Event::userVerifiedEmailAccount(),
                            Event::userAcceptedTermsOfService(), Event::userAcceptedInvitations(), Event::userCreatedAnOrg(),
                            Event::userSignedOut()}) {
    EXPECT_EQ(Event::fromRaw(event.rawValue()), event) << event.rawValue();
  }
  EXPECT_EQ(Event::userWantsToSignIn(SignUpMethod::anonymous).rawValue(), "userWantsToSignIn:anonymous");
  EXPECT_EQ(Event::fromRaw("userWantsToSignIn:microsoft"), Event::userWantsToSignIn(SignUpMethod::microsoft));
  // A wish that names no method is rejected.
  EXPECT_EQ(Event::fromRaw("userWantsToSignUp"), std::nullopt);
  // The separator is not checked, only that a method is named.
  EXPECT_EQ(Event::fromRaw("userWantsToSignUp-phone"), Event::userWantsToSignUp(SignUpMethod::phone));
  // With two methods named, the result follows the parser's order of methods and not the text:
  // "email" wins although "google" stands first.
  EXPECT_EQ(Event::fromRaw("userWantsToSignUp:google,email"), Event::userWantsToSignUp(SignUpMethod::email));
  // Event names are case-sensitive.
  EXPECT_EQ(Event::fromRaw("UserSignedOut"), std::nullopt);
  EXPECT_EQ(Screen::signIn(SignUpMethod::anonymous).logName(), "anonymousSignIn");
  EXPECT_EQ(Screen::signUp(SignUpMethod::email).logName(), "signUp");
  EXPECT_EQ(Screen::of(K::createOrganization).logName(), "createOrganization");
}

TEST(OnboardingDecision, RuleTable) {
  // The facts are, in order, the sign-up method, whether the address is verified and whether the
  // terms are accepted.
  const SessionFacts unverifiedEmail{SignUpMethod::email, false, true};
  const SessionFacts verifiedNoTerms{SignUpMethod::email, true, false};
  const SessionFacts ready{SignUpMethod::email, true, true};
  // These three differ from `unverifiedEmail` in the method alone, so a different screen for them
  // can only come from the method.
  const SessionFacts guestUnverified{SignUpMethod::anonymous, false, true};
  const SessionFacts phoneUnverified{SignUpMethod::phone, false, true};
  const SessionFacts githubUnverified{SignUpMethod::github, false, true};
  // `pending` says that invitations are waiting, `orgs` that the user already has an organisation.
  // An `expected` of nullopt means that the event leads to no screen.
  struct Case {
    const char* name;
    Event event;
    std::optional<SessionFacts> session;
    bool pending;
    bool orgs;
    std::optional<Screen> expected;
  };
  // The rows fix the order verification, terms, invitations, organisation, home. A row proves
  // precedence by letting later rules apply too: "verification before everything" also has
  // invitations pending and no organisation, yet shows verifyEmail. "created an organisation" goes
  // home despite an unverified address and pending invitations, so that event skips the session
  // rules. Without a session, a sign-in success gives no screen, while accepted invitations lead
  // to welcome.
  const std::vector<Case> cases = {
      {"wish without session", Event::userWantsToSignUp(SignUpMethod::email), std::nullopt, false, false,
       Screen::signUp(SignUpMethod::email)},
      {"wish decided whatever the session", Event::userWantsToSignIn(SignUpMethod::github), ready, true, true,
       Screen::signIn(SignUpMethod::github)},
      {"launch without session", Event::appFinishedLaunching(), std::nullopt, false, false, Screen::of(K::welcome)},
      {"sign-in success without session", Event::signInRequestSucceeded(), std::nullopt, false, false, std::nullopt},
      {"verification before everything", Event::signInRequestSucceeded(), unverifiedEmail, true, false, Screen::of(K::verifyEmail)},
      {"guests pass verification", Event::signInRequestSucceeded(), guestUnverified, false, true, Screen::of(K::home)},
      {"phone accounts pass verification", Event::signInRequestSucceeded(), phoneUnverified, false, true, Screen::of(K::home)},
      {"federated accounts pass verification", Event::userVerifiedEmailAccount(), githubUnverified, false, true,
       Screen::of(K::home)},
      {"terms before invitations", Event::userVerifiedEmailAccount(), verifiedNoTerms, true, false,
       Screen::of(K::acceptTermsOfService)},
      {"invitations before organisations", Event::userAcceptedTermsOfService(), ready, true, false,
       Screen::of(K::acceptInvitations)},
      {"first organisation", Event::userAcceptedInvitations(), ready, false, false, Screen::of(K::createOrganization)},
      {"home", Event::signInRequestSucceeded(), ready, false, true, Screen::of(K::home)},
      {"session rules without session", Event::userAcceptedInvitations(), std::nullopt, false, false, Screen::of(K::welcome)},
      {"created an organisation", Event::userCreatedAnOrg(), unverifiedEmail, true, false, Screen::of(K::home)},
      {"signed out", Event::userSignedOut(), ready, false, true, Screen::of(K::welcome)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decideOnboardingScreen(c.event, c.session, c.pending, c.orgs), c.expected) << c.name;
  }
}

// A sign-out fits only when no session is left and a sign-in success only when there is one.
// Wishes belong to the time before a session, while a launch may find one.
TEST(OnboardingDecision, EventsContradictingTheSessionAreDropped) {
  EXPECT_FALSE(isOnboardingEventConsistent(Event::userSignedOut(), true));
  EXPECT_TRUE(isOnboardingEventConsistent(Event::userSignedOut(), false));
  EXPECT_FALSE(isOnboardingEventConsistent(Event::signInRequestSucceeded(), false));
  EXPECT_FALSE(isOnboardingEventConsistent(Event::userWantsToSignIn(SignUpMethod::email), true));
  EXPECT_TRUE(isOnboardingEventConsistent(Event::userWantsToSignIn(SignUpMethod::email), false));
  EXPECT_TRUE(isOnboardingEventConsistent(Event::appFinishedLaunching(), true));
}

TEST(OnboardingDecision, LaunchWithASessionReportsTheSignInOnce) {
  auto state = std::make_shared<OnboardingState>();
  std::vector<Event> events;
  // Subscribed before the first decision, so that `events` also catches what that call publishes.
  auto subscription = state->eventStream.subscribe([&](const Event& e) { events.push_back(e); });
  // The element types of the two lists are plain ints here, so {1} is enough for a list that is
  // not empty.
  OnboardingDecisionMakerImpl<int, int> maker(state);
  // The record has no terms date either, yet the second decision below is verifyEmail:
  // verification comes before terms here too.
  UserViewModel user;
  user.id = "u1";
  user.email = "ada@example.com";
  // A launch that finds a session does not pick the next screen itself. It stays on launch and
  // publishes signInRequestSucceeded, which the following call feeds back in to get the real
  // decision.
  EXPECT_EQ(maker.decide({Event::appFinishedLaunching(), UserSession{user, nullptr}, {}, {}}), Screen::of(K::launch));
  EXPECT_EQ(events, std::vector<Event>{Event::signInRequestSucceeded()});
  // No identity user: the address counts as unverified.
  EXPECT_EQ(maker.decide({Event::signInRequestSucceeded(), UserSession{user, nullptr}, {1}, {}}), Screen::of(K::verifyEmail));
  EXPECT_EQ(maker.decide({Event::appFinishedLaunching(), std::nullopt, {}, {}}), Screen::of(K::welcome));
  // Still one event: neither handling the sign-in nor a launch without a session published
  // another.
  EXPECT_EQ(events.size(), 1u);
  // The subscriber writes to the local `events` by reference, so it is released before that vector
  // goes away.
  subscription.dispose();
}

}  // namespace
}  // namespace tavrine
