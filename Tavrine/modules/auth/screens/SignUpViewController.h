#pragma once
// Creating an account with first and family name, e-mail and password after
// accepting the terms of service, or with a phone number confirmed by a code
// (handed to phone verification). When the account and its record exist the
// screen reports signInRequestSucceeded. Passwords stay in the password
// field and the adapter's relay. GUI thread only.

#include <QPointer>
#include <functional>
#include <map>
#include <memory>

#include "Tavrine/modules/auth/screens/AccountFormViewController.h"
#include "Tavrine/shared/coded/SignUpMethod.h"
#include "platform/rx/PublishRelay.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace tavrine {

class ExternalLinkOpener;
class NoticeBox;
class InviteByPhoneView;
class DialingCodeSelectionViewController;
class SignUpAdapter;
class TavrineLogger;
class VerifyPhoneViewController;
struct OnboardingState;

class SignUpViewController : public AccountFormViewController {
  Q_OBJECT
 public:
  // The terms of service inside the program; none: the web page.
  using TermsFactory = std::function<std::shared_ptr<platform::ui::ViewController>()>;

  SignUpViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<SignUpAdapter> signUpAdapter,
                       std::shared_ptr<OnboardingState> onboardingState,
                       std::shared_ptr<ExternalLinkOpener> externalLinkOpener, VerifyPhoneFactory verifyPhoneVCFactory,
                       std::shared_ptr<TavrineLogger> tavrineLogger, TermsFactory termsVCFactory = {});
  ~SignUpViewController() override;

  const std::shared_ptr<SignUpAdapter> signUpAdapter;
  const std::shared_ptr<OnboardingState> onboardingState;
  const std::shared_ptr<ExternalLinkOpener> externalLinkOpener;
  const VerifyPhoneFactory verifyPhoneVCFactory;
  const std::shared_ptr<TavrineLogger> tavrineLogger;
  const TermsFactory termsVCFactory;
  QPointer<QLineEdit> firstNameTextField, lastNameTextField;
  QPointer<QPushButton> signUpButtonMac;
  QPointer<QTabBar> signUpMethodsSegmentedControl;
  QPointer<QLabel> passwordInstructions;

  std::optional<SignUpMethod> currentMethod() const;
  Q_INVOKABLE void didTapOnTermsAndConditions();

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;

 private:
  void showFields(SignUpMethod method);
  void submit();
  std::map<int, SignUpMethod> segmentToSignInMethodMap_;
};

}  // namespace tavrine
