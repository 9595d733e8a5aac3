#pragma once
// Records that the signed-in user accepted the terms of service: the user's
// record gets its acceptance date, then the onboarding hears
// userAcceptedTermsOfService and decides the next screen. One outcome per
// request on acceptanceResultRelay; nothing is recorded without a session.
// Threads: the chain runs on the network scheduler; it holds the adapter weakly.

#include <memory>

#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"
#include "Tavrine/modules/auth/provider/AuthTypes.h"
#include "Tavrine/modules/auth/provider/Outcome.h"
#include "Tavrine/users/UserProvider.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"

namespace tavrine {

class TermsOfServiceAdapter : public std::enable_shared_from_this<TermsOfServiceAdapter> {
 public:
  TermsOfServiceAdapter(std::shared_ptr<AppAuthenticator> authenticator, std::shared_ptr<UserProvider> userProvider,
                        std::shared_ptr<OnboardingState> onboardingState, platform::rx::SchedulerPtr networkScheduler);

  const std::shared_ptr<AppAuthenticator> authenticator;
  const std::shared_ptr<UserProvider> userProvider;
  const std::shared_ptr<OnboardingState> onboardingState;
  const platform::rx::SchedulerPtr networkScheduler;
  const platform::rx::PublishRelay<Outcome<UserViewModel>> acceptanceResultRelay;
  platform::rx::DisposeBag disposeBag;

  void acceptTermsOfService();
};

}  // namespace tavrine
