#pragma once
// Confirming a phone number with the code sent by text message: the first
// message goes out when the screen is ready, a new one on request; a valid
// code signs the user in and reports signInRequestSucceeded. On one machine
// the code waits in the embedded identity service's outbox, which the
// screen offers to open. GUI thread only.

#include <QPointer>
#include <memory>

#include "Tavrine/ui_kit/BaseViewController.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tavrine {

class LocalOutbox;
class NoticeBox;
class VerifyPhoneAdapter;
struct OnboardingState;

class VerifyPhoneViewController : public BaseViewController {
  Q_OBJECT
 public:
  VerifyPhoneViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<VerifyPhoneAdapter> adapter,
                            std::shared_ptr<OnboardingState> onboardingState, std::shared_ptr<LocalOutbox> outbox);
  ~VerifyPhoneViewController() override;

  const std::shared_ptr<VerifyPhoneAdapter> verifyPhoneAdapter;
  const std::shared_ptr<OnboardingState> onboardingState;
  const std::shared_ptr<LocalOutbox> outbox;

  QPointer<QLabel> screenPurposeExplanation, didNotGetVerificationLabel;
  QPointer<QLineEdit> verificationCodeTextField;
  QPointer<QPushButton> submitButton, resendVerificationCodeButton, openOutboxButton;
  QPointer<NoticeBox> errorMessageContainer, resendMessageContainer;
  QPointer<QProgressBar> loadingActivity;

  // Fills the field with the code of the newest message to this number.
  void openOutboxMessage();

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;
  void viewDidDisappear(bool animated) override;
  void viewWillDismiss() override;
};

}  // namespace tavrine
