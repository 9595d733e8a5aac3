#pragma once
// Asking for a password-reset message for the address typed on the sign-in
// form. On one machine the message waits in the embedded identity service's
// outbox: the screen then offers to open it and set the new password here.
// The new password is passed to the identity service and not kept.
// GUI thread only.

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
class ResetPasswordAdapter;

class ResetPasswordViewController : public BaseViewController {
  Q_OBJECT
 public:
  ResetPasswordViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<ResetPasswordAdapter> adapter,
                              std::shared_ptr<LocalOutbox> outbox);
  ~ResetPasswordViewController() override;

  const std::shared_ptr<ResetPasswordAdapter> resetPasswordAdapter;
  const std::shared_ptr<LocalOutbox> outbox;

  QPointer<QLabel> screenPurposeExplanation;
  QPointer<QLineEdit> emailTextField;
  QPointer<QPushButton> submitButton;
  QPointer<NoticeBox> errorMessageContainer, notificationContainer;
  QPointer<QProgressBar> loadingActivity;
  // The follow-up of the outbox message: the new password, twice.
  QPointer<QWidget> newPasswordFields;
  QPointer<QLineEdit> newPasswordTextField, confirmNewPasswordTextField;
  QPointer<QPushButton> openOutboxButton, setNewPasswordButton;

  void openOutboxMessage();
  void setNewPassword();

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;

 private:
  std::string resetCode_;
};

}  // namespace tavrine
