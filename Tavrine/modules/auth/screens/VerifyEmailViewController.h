#pragma once
// Between an e-mail sign-up and the rest of onboarding: has the verification
// message sent, offers to send it again, and re-checks every 8 seconds
// whether the address was verified; then reports userVerifiedEmailAccount.
// On one machine the message waits in the embedded identity service's
// outbox: the screen offers to open it and follow its link. With a team
// server the message is e-mailed: the screen takes the code it holds. The
// side menu of the account set-up offers contact and sign-out. GUI thread only.

#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/modules/auth/provider/AuthTypes.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tavrine {

class ExternalLinkOpener;
class LocalOutbox;
class NoticeBox;
class SetUpStepShell;
class VerifyEmailAdapter;
struct OnboardingState;

class VerifyEmailViewController : public BaseViewController {
  Q_OBJECT
 public:
  VerifyEmailViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<OnboardingState> onboardingState,
                            std::shared_ptr<AppAuthenticator> sharedAuthenticator,
                            std::shared_ptr<VerifyEmailAdapter> adapter,
                            std::shared_ptr<ExternalLinkOpener> externalLinkOpener,
                            std::shared_ptr<const SetUpStepShell> setUpShell,
                            std::shared_ptr<LocalOutbox> outbox);
  ~VerifyEmailViewController() override;

  const std::shared_ptr<OnboardingState> onboardingState;
  const std::shared_ptr<AppAuthenticator> sharedAuthenticator;
  const std::shared_ptr<VerifyEmailAdapter> verifyEmailAdapter;
  const std::shared_ptr<ExternalLinkOpener> externalLinkOpener;
  const std::shared_ptr<const SetUpStepShell> setUpShell;
  const std::shared_ptr<LocalOutbox> outbox;
  std::atomic<bool> shouldKeepTrying{true};
  // Applies the code of an e-mailed message; `done` runs on the GUI thread
  // with the failure, or null. Set (before the view loads) when the messages
  // are e-mailed rather than kept in `outbox`.
  std::function<void(const std::string& code, QObject* context, std::function<void(std::exception_ptr)> done)>
      applyEmailedCode;

  QPointer<QLabel> screenPurposeExplanation, didNotGetVerification;
  QPointer<NoticeBox> errorMessageContainer, resendMessageContainer;
  QPointer<QPushButton> resendLinkButton, openOutboxButton, helpButton, menuButton, enterCodeButton;
  QPointer<QLineEdit> emailedCodeField;

  // Follows the link of the newest verification message to this address.
  void openOutboxMessage();
  bool applyingOutboxCode_ = false;
  // Verifies the address with the code typed from the e-mail.
  void applyTypedCode();
  void didClickOnSidebarMenu(QObject* sender) override;
  void didSelectHelp(QObject* sender) override;
  void handleSideMenuAction(int action);

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewWillDismiss() override;

 private:
  void poll();
  QPointer<QTimer> polling_;
  platform::rx::DisposeBag signOut_;
};

// The help article on e-mail verification (setting "emailVerificationHelpUrl").
const std::string& emailVerificationHelpUrl();

}  // namespace tavrine
