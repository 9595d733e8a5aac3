#pragma once
// What happened during onboarding, the screen to show next, and the one
// shared state that carries both. Events compare and hash by their raw
// value ("userWantsToSignIn:github", "appFinishedLaunching", ...).
// OnboardingState's subjects deliver on the emitter's thread, without replay.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Tavrine/modules/auth/onboarding/OnboardingScreen.h"
#include "Tavrine/shared/coded/SignUpMethod.h"
#include "platform/rx/PublishSubject.h"

namespace tavrine {

class OnboardingEvent {
 public:
  enum class Kind {
    userWantsToSignUp,
    userWantsToSignIn,
    appFinishedLaunching,
    signInRequestSucceeded,
    userVerifiedEmailAccount,
    userAcceptedTermsOfService,
    userAcceptedInvitations,
    userCreatedAnOrg,
    userSignedOut,
  };

  static OnboardingEvent userWantsToSignUp(SignUpMethod method) { return {Kind::userWantsToSignUp, method}; }
  static OnboardingEvent userWantsToSignIn(SignUpMethod method) { return {Kind::userWantsToSignIn, method}; }
  static OnboardingEvent appFinishedLaunching() { return {Kind::appFinishedLaunching}; }
  static OnboardingEvent signInRequestSucceeded() { return {Kind::signInRequestSucceeded}; }
  static OnboardingEvent userVerifiedEmailAccount() { return {Kind::userVerifiedEmailAccount}; }
  static OnboardingEvent userAcceptedTermsOfService() { return {Kind::userAcceptedTermsOfService}; }
  static OnboardingEvent userAcceptedInvitations() { return {Kind::userAcceptedInvitations}; }
  static OnboardingEvent userCreatedAnOrg() { return {Kind::userCreatedAnOrg}; }
  static OnboardingEvent userSignedOut() { return {Kind::userSignedOut}; }

  // A wish names its method; a text naming no known event gives none.
  static std::optional<OnboardingEvent> fromRaw(std::string_view raw);
  // The fourteen sign-in and sign-up wishes.
  static const std::set<OnboardingEvent>& signInOrUpWishes();

  Kind kind() const { return kind_; }
  // The method of a wish; none for the other events.
  std::optional<SignUpMethod> method() const { return method_; }
  bool isWish() const { return kind_ == Kind::userWantsToSignUp || kind_ == Kind::userWantsToSignIn; }
  std::string rawValue() const;

  friend bool operator==(const OnboardingEvent& a, const OnboardingEvent& b) { return a.rawValue() == b.rawValue(); }
  friend bool operator<(const OnboardingEvent& a, const OnboardingEvent& b) { return a.rawValue() < b.rawValue(); }

 private:
  OnboardingEvent(Kind kind, std::optional<SignUpMethod> method = std::nullopt) : kind_(kind), method_(method) {}
  Kind kind_;
  std::optional<SignUpMethod> method_;
};

// The one onboarding state of the process.
struct OnboardingState {
  const platform::rx::PublishSubject<OnboardingEvent> eventStream;
  const platform::rx::PublishSubject<OnboardingScreen> takeUserToThisScreenSubject;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::OnboardingEvent> {
  std::size_t operator()(const tavrine::OnboardingEvent& event) const {
    return std::hash<std::string>{}(event.rawValue());
  }
};
