/*
 * Stamps the acceptance on the signed-in user's record, saves it, and only then tells the
 * onboarding to move on. A missing session, a failed session read and a failed write all end in
 * the same failure outcome, without an onboarding event.
 */
#include "Tavrine/modules/auth/adapters/TermsOfServiceAdapter.h"

#include "Tavrine/shared/TavrineError.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

TermsOfServiceAdapter::TermsOfServiceAdapter(std::shared_ptr<AppAuthenticator> authenticator,
                                             std::shared_ptr<UserProvider> userProvider,
                                             std::shared_ptr<OnboardingState> onboardingState,
                                             platform::rx::SchedulerPtr networkScheduler)
    : authenticator(std::move(authenticator)),
      userProvider(std::move(userProvider)),
      onboardingState(std::move(onboardingState)),
      networkScheduler(std::move(networkScheduler)) {}

void TermsOfServiceAdapter::acceptTermsOfService() {
  std::weak_ptr<TermsOfServiceAdapter> weak = weak_from_this();
  auto provider = userProvider;
  authenticator->currentUserSession()
      .asObservable()
      .take(1)
      .asSingle()
      .observeOn(networkScheduler)
      .flatMap([provider](const std::optional<UserSession>& session) {
        if (!session) {
          return platform::rx::Single<UserViewModel>::error(
              std::make_exception_ptr(TavrineError::cannotCreateOrUpdateUser("no signed-in user")));
        }
        UserViewModel user = session->signedInUser;
        // One timestamp serves both fields, so the acceptance and the modification carry the same
        // time.
        const auto now = platform::docdb::Timestamp::now();
        user.tosAcceptDate = now;
        user.modifiedDate = now;
        user.modifiedBy = user.id;
        return provider->saveOwnRecord(user);
      })
      .observeOn(networkScheduler)
      .subscribe(
          [weak](const UserViewModel& user) {
            // The locked pointer keeps the adapter alive across both notifications. The outcome
            // goes out first, so its subscribers hear of the success before the onboarding reacts.
            auto self = weak.lock();
            if (!self) return;
            self->acceptanceResultRelay.accept(Outcome<UserViewModel>::success(user));
            self->onboardingState->eventStream.onNext(OnboardingEvent::userAcceptedTermsOfService());
          },
          [weak](std::exception_ptr error) {
            if (auto self = weak.lock()) self->acceptanceResultRelay.accept(Outcome<UserViewModel>::failure(error));
          })
      .disposed(disposeBag);
}

}  // namespace tavrine
