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

#include "Tavrine/shared/coded/SignUpMethod.h"
#include "Tavrine/ui_kit/BaseViewController.h"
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

class SignUpViewController : public BaseViewController {
  Q_OBJECT
 public:
  using VerifyPhoneFactory = std::function<std::shared_ptr<VerifyPhoneViewController>()>;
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
  const platform::rx::PublishRelay<std::pair<std::string, std::string>> infoAlert;

  QPointer<QLineEdit> usernameTextField, passwordTextField, firstNameTextField, lastNameTextField;
  QPointer<QWidget> phoneNumberContainer;
  QPointer<InviteByPhoneView> phoneNumberView;
  // Makes the dialing-code picker the phone entry opens; set by the factory.
  std::function<std::shared_ptr<DialingCodeSelectionViewController>()> countryCodeSelectionVCFactory;
  QPointer<QPushButton> signUpButtonMac;
  QPointer<QTabBar> signUpMethodsSegmentedControl;
  QPointer<NoticeBox> errorLabelContainer;
  QPointer<QLabel> termsAndConditionsLabel, howToProvidePhoneNumber, passwordInstructions;
  QPointer<QCheckBox> tosAcceptanceCheckbox;

  std::optional<SignUpMethod> currentMethod() const;
  Q_INVOKABLE void didTapOnTermsAndConditions();
  Q_INVOKABLE void didTapOnHowToEnterPhoneNumber();

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;
  void viewWillAppear(bool animated) override;

 private:
  void showFields(SignUpMethod method);
  void submit();
  std::map<int, SignUpMethod> segmentToSignInMethodMap_;
};

}  // namespace tavrine
