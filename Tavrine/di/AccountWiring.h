#pragma once
// The account screens' wiring, one for the factory (DIFactory::accounts()):
// welcome, sign-in, sign-up, the phone and e-mail checks, the password reset,
// the terms, the profile form, the federated sign-in window and the embedded
// identity service's outbox, and the main screen's closures that open them
// (AccountScreenBuilders.cpp). Every call builds a new screen with a new adapter.

#include <memory>

namespace tavrine {

class DIFactory;
class FederatedCredentialFlow;
class LocalOutbox;
class MainViewController;
class PdfReaderViewController;
class ResetPasswordAdapter;
class ResetPasswordViewController;
class SignInAdapter;
class SignInViewController;
class SignUpAdapter;
class SignUpViewController;
class TermsOfServiceViewController;
class UpdateUserViewController;
class VerifyEmailAdapter;
class VerifyEmailViewController;
class VerifyPhoneAdapter;
class VerifyPhoneViewController;
class WelcomeViewController;
struct UserActionResult;
template <class UserActionResult>
class UpdateUserAdapter;

class AccountWiring final {
 public:
  // The embedded identity service's messages; none with a team server.
  std::shared_ptr<LocalOutbox> makeLocalOutbox() const;
  std::shared_ptr<FederatedCredentialFlow> makeFederatedCredentialFlow() const;
  std::shared_ptr<WelcomeViewController> makeWelcomeViewController() const;
  std::shared_ptr<SignInAdapter> makeSignInAdapter() const;
  std::shared_ptr<SignInViewController> makeSignInViewController() const;
  std::shared_ptr<SignUpAdapter> makeSignUpAdapter() const;
  std::shared_ptr<SignUpViewController> makeSignUpViewController() const;
  std::shared_ptr<VerifyPhoneAdapter> makeVerifyPhoneAdapter() const;
  std::shared_ptr<VerifyPhoneViewController> makeVerifyPhoneViewController() const;
  std::shared_ptr<ResetPasswordAdapter> makeResetPasswordAdapter() const;
  std::shared_ptr<ResetPasswordViewController> makeResetPasswordViewController() const;
  std::shared_ptr<VerifyEmailAdapter> makeVerifyEmailAdapter() const;
  std::shared_ptr<VerifyEmailViewController> makeVerifyEmailViewController() const;
  std::shared_ptr<PdfReaderViewController> makePdfReaderViewController() const;
  std::shared_ptr<TermsOfServiceViewController> makeTermsOfServiceViewController() const;
  std::shared_ptr<UpdateUserAdapter<UserActionResult>> makeUpdateUserAdapter() const;
  std::shared_ptr<UpdateUserViewController> makeUpdateUserViewController() const;
  // The main view controller's account screens, terms and side-menu account entries.
  void setAccountScreenFactories(MainViewController& main) const;
  // The federated sign-in window's scene; once, before a window asks for it.
  void registerAccountScenes() const;

 private:
  friend class DIFactory;
  explicit AccountWiring(const DIFactory& factory) : factory_(factory) {}

  const DIFactory& factory_;
};

}  // namespace tavrine
