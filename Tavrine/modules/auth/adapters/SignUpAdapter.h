#pragma once
// The logic of the sign-up form: the typed values, whether they may be
// submitted, and the e-mail sign-up (common-password check, the identity
// account, the user record), reported once per request on
// signupResultRelay. The phone method only validates; phone verification
// continues with signUpInfo(). A new account's address is not verified yet,
// so sign-up always writes a record of its own; an invited person's
// placeholder is adopted once the address is verified.
// Threads: validation on the generic scheduler, the sign-up on the network
// scheduler; every closure holds the adapter weakly.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Tavrine/modules/auth/SignInOrUpViewModel.h"
#include "Tavrine/modules/auth/provider/AuthTypes.h"
#include "Tavrine/modules/auth/sign_up/PasswordValidator.h"
#include "Tavrine/shared/SignedInResponder.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/users/UserProvider.h"

namespace tavrine {

class SignUpAdapter : public BaseCreateEntityAdapter<UserViewModel, SignUpUserSection> {
 public:
  SignUpAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                std::shared_ptr<EntityIdGenerator> entityIdGenerator, std::shared_ptr<AppAuthenticator> authenticator,
                std::shared_ptr<UserProvider> userProvider, std::shared_ptr<PasswordValidator> passwordValidator);
  ~SignUpAdapter() override;

  const std::shared_ptr<AppAuthenticator> authenticator;
  const std::shared_ptr<UserProvider> userProvider;
  const std::shared_ptr<PasswordValidator> passwordValidator;
  // The launch-phase publisher shared with the authenticator and the main
  // adapter; held, nothing in the flow uses it.
  std::shared_ptr<SignedInResponder> signedInResponder;

  // (the new user, none) or (none, the error)
  const platform::rx::PublishRelay<std::pair<std::optional<UserViewModel>, std::exception_ptr>> signupResultRelay;
  const platform::rx::PublishRelay<platform::rx::Unit> didClickonSignUpByEmail;
  const platform::rx::BehaviorRelay<std::string> firstNameRelay{std::string()};
  const platform::rx::BehaviorRelay<std::string> lastNameRelay{std::string()};
  const platform::rx::BehaviorRelay<std::string> emailAddressRelay{std::string()};
  const platform::rx::BehaviorRelay<std::string> passwordRelay{std::string()};
  const platform::rx::BehaviorRelay<bool> tosAcceptanceRelay{false};
  const platform::rx::BehaviorRelay<std::string> dialingCodeWithPrefixRelay{std::string()};
  const platform::rx::BehaviorRelay<std::string> phoneNumberRelay{std::string()};
  const platform::rx::BehaviorRelay<SignUpMethod> signupMethodRelay{SignUpMethod::email};

  void bindForm() override;
  void validateForm() override;
  SignInOrUpViewModel signUpInfo() const;
  // The record of the new account; an existing record lends its id,
  // creation date and creator.
  UserViewModel makeNewUser(const std::string& firebaseUserId, const std::optional<UserViewModel>& existing);
  void signUpWithEmail();

  std::vector<platform::ui::AnyHashable> items(SignUpUserSection) override { return {}; }
  std::string reuseIdentifier(platform::ui::IndexPath) const override { return {}; }
};

}  // namespace tavrine
