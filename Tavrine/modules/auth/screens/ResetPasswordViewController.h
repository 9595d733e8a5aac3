#pragma once
// Asking for a password-reset message for the address typed on the sign-in
// form. On one machine the message waits in the embedded identity service's
// outbox: the screen then offers to open it and set the new password here.
// With a team server the message is e-mailed: the screen takes the code it
// holds with the new password. The new password is passed to the identity
// service and not kept.
// GUI thread only.

#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <string>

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
  // Sets the new password with the code of an e-mailed message; `done` runs on
  // the GUI thread with the failure, or null. Set (before the view loads) when
  // the messages are e-mailed rather than kept in `outbox`.
  std::function<void(const std::string& code, const std::string& newPassword, QObject* context,
                     std::function<void(std::exception_ptr)> done)>
      confirmEmailedReset;

  QPointer<QLabel> screenPurposeExplanation;
  QPointer<QLineEdit> emailTextField;
  QPointer<QPushButton> submitButton;
  QPointer<NoticeBox> errorMessageContainer, notificationContainer;
  QPointer<QProgressBar> loadingActivity;
  // The follow-up of the message: the e-mailed code (with a team server) and
  // the new password, twice.
  QPointer<QWidget> newPasswordFields;
  QPointer<QLineEdit> emailedCodeField, newPasswordTextField, confirmNewPasswordTextField;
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
