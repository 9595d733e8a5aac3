#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"

#include <array>
#include <utility>

namespace tavrine {

namespace {

using Kind = OnboardingEvent::Kind;

constexpr std::array<std::pair<Kind, std::string_view>, 7> kPlain{{
    {Kind::appFinishedLaunching, "appFinishedLaunching"},
    {Kind::signInRequestSucceeded, "signInRequestSucceeded"},
    {Kind::userVerifiedEmailAccount, "userVerifiedEmailAccount"},
    {Kind::userAcceptedTermsOfService, "userAcceptedTermsOfService"},
    {Kind::userAcceptedInvitations, "userAcceptedInvitations"},
    {Kind::userCreatedAnOrg, "userCreatedAnOrg"},
    {Kind::userSignedOut, "userSignedOut"},
}};

std::optional<SignUpMethod> firstMethodIn(std::string_view text) {
  for (SignUpMethod method : allCases<SignUpMethod>()) {
    if (text.find(toRaw(method)) != std::string_view::npos) return method;
  }
  return std::nullopt;
}

}  // namespace

std::optional<OnboardingEvent> OnboardingEvent::fromRaw(std::string_view raw) {
  if (raw.starts_with("userWantsToSignUp")) {
    if (auto method = firstMethodIn(raw)) return userWantsToSignUp(*method);
    return std::nullopt;
  }
  if (raw.starts_with("userWantsToSignIn")) {
    if (auto method = firstMethodIn(raw)) return userWantsToSignIn(*method);
    return std::nullopt;
  }
  for (const auto& [kind, text] : kPlain) {
    if (raw == text) return OnboardingEvent(kind);
  }
  return std::nullopt;
}

const std::set<OnboardingEvent>& OnboardingEvent::signInOrUpWishes() {
  static const std::set<OnboardingEvent> wishes = [] {
    std::set<OnboardingEvent> out;
    for (SignUpMethod method : allCases<SignUpMethod>()) {
      out.insert(userWantsToSignIn(method));
      out.insert(userWantsToSignUp(method));
    }
    return out;
  }();
  return wishes;
}

std::string OnboardingEvent::rawValue() const {
  switch (kind_) {
    case Kind::userWantsToSignUp:
      return "userWantsToSignUp:" + std::string(toRaw(*method_));
    case Kind::userWantsToSignIn:
      return "userWantsToSignIn:" + std::string(toRaw(*method_));
    default:
      for (const auto& [kind, text] : kPlain) {
        if (kind == kind_) return std::string(text);
      }
  }
  return {};
}

}  // namespace tavrine
