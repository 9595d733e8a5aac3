#pragma once
// Signing in with one method: e-mail and password, a phone number (handed
// to phone verification), a guest account, or a federated provider. The
// screen shows only what belongs to the method, feeds the typed values into
// its form adapter and turns the adapter's success into the onboarding event
// signInRequestSucceeded; failures show in its error box. GitHub and
// Microsoft run in the auth window and answer through the in-process sign-in
// notifications; Google and Apple run in the browser from here. Passwords
// stay in the password field and the adapter's relay, never in a log.
// GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/modules/auth/onboarding/RequestedSignInMethodTarget.h"
#include "Tavrine/modules/auth/screens/AccountFormViewController.h"
#include "Tavrine/modules/auth/screens/FederatedSignIn.h"
#include "Tavrine/shared/BuildConfig.h"
#include "platform/rx/PublishRelay.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabBar;

namespace tavrine {

class NoticeBox;
class NonceProvider;
class InviteByPhoneView;
class DialingCodeSelectionViewController;
class ResetPasswordViewController;
class SignInAdapter;
class TavrineLogger;
class VerifyPhoneViewController;
struct OnboardingState;
struct SignInMessage;

// The method control's segments for a screen opened for `requested`, and the
// segment selected (none for phone, which has no segment here).
struct SignInSegments {
  std::vector<std::pair<std::string, SignUpMethod>> segments;  // title, method
  std::optional<int> selected;
};
SignInSegments signInSegments(BuildConfig config, SignUpMethod requested);

class SignInViewController : public AccountFormViewController,
                             public EnterPressedReactor,
                             public RequestedSignInMethodTarget {
  Q_OBJECT
 public:
  using ResetPasswordFactory = std::function<std::shared_ptr<ResetPasswordViewController>()>;

  SignInViewController(std::shared_ptr<OnboardingState> onboardingState, platform::rx::SchedulerPtr genericScheduler,
                       std::shared_ptr<SignInAdapter> signInAdapter, std::shared_ptr<FederatedCredentialFlow> flow,
                       std::shared_ptr<NonceProvider> nonceProvider, std::shared_ptr<TavrineLogger> tavrineLogger,
                       BuildConfig buildConfig, VerifyPhoneFactory verifyPhoneVCFactory,
                       ResetPasswordFactory resetPasswordVCFactory);
  ~SignInViewController() override;
  // The method the screen is for; before it loads.
  void setRequestedSignInMethod(SignUpMethod method) override;

  const std::shared_ptr<OnboardingState> onboardingState;
  const std::shared_ptr<SignInAdapter> signInAdapter;
  const std::shared_ptr<FederatedCredentialFlow> federatedFlow;
  const std::shared_ptr<NonceProvider> nonceProvider;
  const std::shared_ptr<TavrineLogger> tavrineLogger;
  const BuildConfig buildConfig;
  const VerifyPhoneFactory verifyPhoneVCFactory;
  const ResetPasswordFactory resetPasswordVCFactory;
  QPointer<QPushButton> resetPasswordButton, signInButtonMac;
  QPointer<QTabBar> signInMethodSegmentedControl;
  QPointer<QWidget> emailSignInFields, phoneSignInFields, signInButtonContainer, forgetYourPasswordFields;
  QPointer<QWidget> tosContainer;
  QPointer<QLabel> guestAccountDescriptionLabel;
  QPointer<QWidget> federatedSignInFields;
  QPointer<QPushButton> signInWithAppleButton, signInWithGoogleButton, signInWithGithubButton, signInWithMicrosoftButton;
  QPointer<QLabel> instructionsForFederatedLogin;
  QPointer<QProgressBar> federatedSignInActivity;

  // The method the hidden control has selected; none before set-up or for phone.
  std::optional<SignUpMethod> currentMethod() const;
  // The provider flows.
  void initiateGoogleSignInInterface();
  void initiateAppleSignInInterface();
  void startGithubOrMicrosoft(SignUpMethod method);
  void handleAllNotifications(const SignInMessage& message);
  void handleSignInError(const std::exception_ptr& error, SignUpMethod method);
  void handleMissingCredentials(SignUpMethod method);
  // How many notification names the screen observes now.
  std::size_t observedNotificationNames() const { return notificationObserverTracker_.size(); }

  void didPressEnter(BaseViewController& screen) override;
  Q_INVOKABLE void didTapOnTermsAndConditions();
  void pushVerifyPhone();
  void pushResetPassword();

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;
  void viewDidDisappear(bool animated) override;

 private:
  void showFields(SignUpMethod method);
  void selectMethod(int segment);
  void requestSignIn();
  void showError(const QString& text);
  void hideError();
  void federatedProgress(SignUpMethod method, bool on);
  void handleCredential(SignUpMethod method, const platform::identity::Credential& credential);
  void observeSignInNotifications();
  QPushButton* providerButton(SignUpMethod method) const;
  std::weak_ptr<SignInViewController> weakScreen();

  std::map<int, SignUpMethod> segmentToSignInMethodMap_;
  std::map<SignUpMethod, int> signInMethodToSegmentMap_;
  std::set<std::string> notificationObserverTracker_;
  platform::rx::DisposeBag notifications_;
  bool phonePushed_ = false;
};

}  // namespace tavrine
