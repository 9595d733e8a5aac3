#pragma once
// The logic of the password-reset screen: the address (filled in from the
// sign-in form), whether it may be sent, and the request, answered once per
// request on passwordResetResultRelay. The address goes out as typed; the
// identity service judges it.

#include <memory>
#include <string>

#include "Tavrine/modules/auth/SignInOrUpViewModel.h"
#include "Tavrine/modules/auth/provider/AuthTypes.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"

namespace tavrine {

class ResetPasswordAdapter : public BaseNonSpecializedAdapter, public std::enable_shared_from_this<ResetPasswordAdapter> {
 public:
  ResetPasswordAdapter(std::shared_ptr<AppAuthenticator> authenticator, platform::rx::SchedulerPtr networkScheduler,
                       platform::rx::SchedulerPtr genericScheduler);

  const std::shared_ptr<AppAuthenticator> authenticator;
  const platform::rx::SchedulerPtr networkScheduler;
  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::BehaviorRelay<std::string> emailAddressRelay{std::string()};
  const platform::rx::BehaviorRelay<bool> validFormRelay{false};
  const platform::rx::PublishRelay<std::string> populateEmailAddressFromPreviousScreenRelay;
  const platform::rx::PublishRelay<Outcome<bool>> passwordResetResultRelay;
  SignInOrUpViewModel formSignUpInfo;  // set by the opening screen before load()

  void load();
  void validateForm();
  void sendPasswordReset();
};

}  // namespace tavrine
