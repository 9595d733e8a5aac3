/*
 * Checks that the address is not blank, sends the reset request and publishes its outcome.
 * Callbacks hold the adapter weakly, so the subscriptions in its own disposeBag do not keep it
 * alive.
 */
#include "Tavrine/modules/auth/adapters/ResetPasswordAdapter.h"

#include "Tavrine/shared/BlankText.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;

ResetPasswordAdapter::ResetPasswordAdapter(std::shared_ptr<AppAuthenticator> authenticator,
                                           rx::SchedulerPtr networkScheduler, rx::SchedulerPtr genericScheduler)
    : authenticator(std::move(authenticator)),
      networkScheduler(std::move(networkScheduler)),
      genericScheduler(std::move(genericScheduler)) {}

// Call it once, on an adapter owned by a shared_ptr: a further call would add a second validation
// subscription.
void ResetPasswordAdapter::load() {
  std::weak_ptr<ResetPasswordAdapter> weak = weak_from_this();
  emailAddressRelay.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const std::string&) {
        if (auto self = weak.lock()) self->validateForm();
      })
      .disposed(disposeBag);
  // The relay is set before the screen is told, so a request made in response already reads the
  // right address.
  emailAddressRelay.accept(formSignUpInfo.emailAddress);
  populateEmailAddressFromPreviousScreenRelay.accept(formSignUpInfo.emailAddress);
}

void ResetPasswordAdapter::validateForm() { validFormRelay.accept(!isBlank(emailAddressRelay.value())); }

void ResetPasswordAdapter::sendPasswordReset() {
  std::weak_ptr<ResetPasswordAdapter> weak = weak_from_this();
  authenticator->sendPasswordReset(emailAddressRelay.value())
      .take(1)
      .observeOn(networkScheduler)
      .subscribe([weak](const Outcome<bool>& outcome) {
        if (auto self = weak.lock()) self->passwordResetResultRelay.accept(outcome);
      })
      .disposed(disposeBag);
}

}  // namespace tavrine
