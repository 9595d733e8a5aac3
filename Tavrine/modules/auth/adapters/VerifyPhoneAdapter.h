#pragma once
// The logic of phone verification: requests the text message for the number
// of the opening form, checks the typed code, and finds or makes the
// account's record by its number. A record found by number is taken as it
// is when it belongs to the account, adopted when it is an invited person's
// placeholder (the code proved the number), and left alone when it belongs
// to another account. Outcomes arrive once per request on the two relays.
// Threads: the chains run on the network scheduler; closures hold the
// adapter weakly.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "Tavrine/modules/auth/SignInOrUpViewModel.h"
#include "Tavrine/modules/auth/provider/AuthTypes.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "Tavrine/users/UserProvider.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class VerifyPhoneAdapter : public BaseNonSpecializedAdapter, public std::enable_shared_from_this<VerifyPhoneAdapter> {
 public:
  VerifyPhoneAdapter(std::shared_ptr<AppAuthenticator> authenticator, platform::rx::SchedulerPtr networkScheduler,
                     std::shared_ptr<UserProvider> userProvider, std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                     std::shared_ptr<PhoneNumberPresenter> phoneNumberPresenter);

  const std::shared_ptr<AppAuthenticator> authenticator;
  const platform::rx::SchedulerPtr networkScheduler;
  const std::shared_ptr<UserProvider> userProvider;
  const std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  const std::shared_ptr<PhoneNumberPresenter> phoneNumberPresenter;
  const platform::rx::PublishRelay<Outcome<PhoneNumberVerificationViewModel>> verificationCodeInfoRelay;
  const platform::rx::PublishRelay<std::pair<std::optional<UserViewModel>, std::exception_ptr>> signupResultRelay;

  void setFormSignUpInfo(SignInOrUpViewModel info);
  SignInOrUpViewModel formSignUpInfo() const;
  PhoneNumberVerificationViewModel formVerificationViewModel() const;

  // The first text message, two seconds after the screen is ready.
  void load();
  void sendVerificationCode();
  void verifyCode(const std::string& code);
  UserViewModel makeNewUser(const std::string& firebaseUserId, const std::optional<UserViewModel>& existing);

 private:
  mutable platform::Mutex mutex_;
  SignInOrUpViewModel formSignUpInfo_ GUARDED_BY(mutex_);
  PhoneNumberVerificationViewModel formVerificationViewModel_ GUARDED_BY(mutex_);
};

}  // namespace tavrine
