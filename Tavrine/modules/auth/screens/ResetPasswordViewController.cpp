/*
 * Runs a password reset in two stages: it asks the adapter for a reset message, then sends a code
 * and a new password to the service. The first stage goes from submitButton to the adapter and
 * comes back by passwordResetResultRelay. The second takes its code from resetCode_, filled by
 * openOutboxMessage, when there is an outbox, or from emailedCodeField when there is none and
 * confirmEmailedReset is set. Both ways meet in setNewPassword. loadView has to run first, as
 * setupViews and configureBindings use its widgets without a check.
 */
#include "Tavrine/modules/auth/screens/ResetPasswordViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/modules/auth/adapters/ResetPasswordAdapter.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using namespace std::chrono_literals;

ResetPasswordViewController::ResetPasswordViewController(platform::rx::SchedulerPtr genericScheduler,
                                                         std::shared_ptr<ResetPasswordAdapter> adapter,
                                                         std::shared_ptr<LocalOutbox> outbox)
    : BaseViewController(std::move(genericScheduler), "ResetPasswordViewController"),
      resetPasswordAdapter(std::move(adapter)),
      outbox(std::move(outbox)) {
  nonSpecializedAdapter = resetPasswordAdapter;
  runningInMac = true;
}

ResetPasswordViewController::~ResetPasswordViewController() = default;

void ResetPasswordViewController::loadView() {
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("resetPasswordScreen"));
  auto* outer = new QHBoxLayout(root);
  auto* col = new QVBoxLayout;
  // Stretches of 1, 3 and 1 give the column about three fifths of the width, near 600 of 1000
  // pixels. The vertical ones, 1 above and 2 below, put a third of the spare height over the
  // content.
  outer->addStretch(1);
  outer->addLayout(col, 3);
  outer->addStretch(1);
  col->addStretch(1);
  screenPurposeExplanation = new QLabel(root);
  screenPurposeExplanation->setWordWrap(true);
  col->addWidget(screenPurposeExplanation);
  emailTextField = new QLineEdit(root);
  emailTextField->setObjectName(QStringLiteral("emailTextField"));
  col->addWidget(emailTextField);
  submitButton = new QPushButton(root);
  submitButton->setObjectName(QStringLiteral("submitButton"));
  submitButton->setDefault(true);
  col->addWidget(submitButton);
  loadingActivity = new QProgressBar(root);
  loadingActivity->setRange(0, 0);
  loadingActivity->setTextVisible(false);
  col->addWidget(loadingActivity);
  errorMessageContainer = new NoticeBox(NoticeBox::Tone::error, root);
  errorMessageContainer->setObjectName(QStringLiteral("errorMessageContainer"));
  notificationContainer = new NoticeBox(NoticeBox::Tone::success, root);
  notificationContainer->setObjectName(QStringLiteral("notificationContainer"));
  col->addWidget(errorMessageContainer);
  col->addWidget(notificationContainer);
  openOutboxButton = new QPushButton(root);
  openOutboxButton->setObjectName(QStringLiteral("openOutboxButton"));
  col->addWidget(openOutboxButton);
  newPasswordFields = new QWidget(root);
  auto* fields = new QVBoxLayout(newPasswordFields);
  fields->setContentsMargins(0, 0, 0, 0);
  emailedCodeField = new QLineEdit(newPasswordFields);
  emailedCodeField->setObjectName(QStringLiteral("emailedCodeField"));
  fields->addWidget(emailedCodeField);
  newPasswordTextField = new QLineEdit(newPasswordFields);
  newPasswordTextField->setObjectName(QStringLiteral("newPasswordTextField"));
  newPasswordTextField->setEchoMode(QLineEdit::Password);
  confirmNewPasswordTextField = new QLineEdit(newPasswordFields);
  confirmNewPasswordTextField->setObjectName(QStringLiteral("confirmNewPasswordTextField"));
  confirmNewPasswordTextField->setEchoMode(QLineEdit::Password);
  setNewPasswordButton = new QPushButton(newPasswordFields);
  setNewPasswordButton->setObjectName(QStringLiteral("setNewPasswordButton"));
  fields->addWidget(newPasswordTextField);
  fields->addWidget(confirmNewPasswordTextField);
  fields->addWidget(setNewPasswordButton);
  col->addWidget(newPasswordFields);
  col->addStretch(2);
  setView(root);
}

void ResetPasswordViewController::setupViews() {
  errorMessageContainer->hide();
  notificationContainer->hide();
  loadingActivity->hide();
  setTitle(platform::strings::localized("title_reset_password"));
  // Read once here, so the workflow must be set before the views are set up;
  // SignInViewController::pushResetPassword sets accountSetup before its push and so gets the
  // close button.
  if (workflow == ViewWorkflow::accountSetup)
    addCloseButton(true, true, true);
  else
    addCancelButton(false);
  screenPurposeExplanation->setText(authText("how_to_reset_password"));
  emailTextField->setPlaceholderText(authText("member_email_placeholder"));
  submitButton->setText(authText("title_submit"));
  showsItsTitleInMacToolbar = true;
  openOutboxButton->setText(authText("open_outbox_message"));
  openOutboxButton->hide();
  newPasswordFields->hide();
  emailedCodeField->setPlaceholderText(authText("emailed_code_placeholder"));
  // The field's own hidden state survives when newPasswordFields is shown later: with an outbox
  // the code comes from the message and only the passwords appear. confirmEmailedReset is tested
  // here once, which is why it has to be set beforehand.
  emailedCodeField->setVisible(!outbox && confirmEmailedReset);
  newPasswordTextField->setPlaceholderText(authText("new_password"));
  confirmNewPasswordTextField->setPlaceholderText(authText("confirm_new_password"));
  setNewPasswordButton->setText(authText("title_set_new_password"));
}

void ResetPasswordViewController::configureBindings() {
  auto weak = std::weak_ptr<ResetPasswordViewController>(
      std::static_pointer_cast<ResetPasswordViewController>(weakSelf().lock()));
  auto main = platform::rx::MainScheduler::instance();
  auto adapter = resetPasswordAdapter;
  QWidget* v = view();
  QObject::connect(submitButton, &QPushButton::clicked, v, [this, adapter] {
    emailTextField->setEnabled(false);
    submitButton->setEnabled(false);
    errorMessageContainer->hide();
    notificationContainer->hide();
    loadingActivity->show();
    // The form is locked before the wait, so the address can't be edited between the click and the
    // request three seconds later. The lambda holds the adapter and touches no widget.
    afterDelay(view(), 3s, [adapter] { adapter->sendPasswordReset(); });
  });
  // The prefill subscription's setText raises textChanged too, so a prefilled address reaches
  // emailAddressRelay by the same path as a typed one.
  QObject::connect(emailTextField, &QLineEdit::textChanged, v, [this, adapter](const QString& text) {
    errorMessageContainer->clear();
    adapter->emailAddressRelay.accept(text.toStdString());
  });
  adapter->validFormRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](bool valid) {
        auto self = weak.lock();
        // A disabled e-mail field means a request is under way: validity arriving then is dropped,
        // or it could enable the button for a second request. The result handler catches up by
        // reading validFormRelay's current value.
        if (self && self->submitButton && self->emailTextField->isEnabled()) self->submitButton->setEnabled(valid);
      })
      .disposed(disposeBag);
  adapter->passwordResetResultRelay.asObservable()
      .observeOn(main)
      .subscribe([weak, adapter](const Outcome<bool>& result) {
        auto self = weak.lock();
        if (!self || !self->view()) return;
        self->emailTextField->setEnabled(true);
        self->submitButton->setEnabled(adapter->validFormRelay.value());
        self->loadingActivity->hide();
        if (result.isSuccess()) {
          self->notificationContainer->showText(authText("reset_password_instructions"));
          self->openOutboxButton->setVisible(self->outbox != nullptr);
          // Without an outbox nothing has to be opened first, so the fields appear at once; with
          // one they wait for openOutboxMessage.
          if (!self->outbox && self->confirmEmailedReset) {
            // The code comes by e-mail: it is typed here with the new password.
            self->newPasswordFields->show();
            self->emailedCodeField->setFocus();
          }
        } else {
          self->errorMessageContainer->showText(shownFailureText(result.error()));
        }
      })
      .disposed(disposeBag);
  adapter->populateEmailAddressFromPreviousScreenRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::string& email) {
        auto self = weak.lock();
        if (self && self->emailTextField) self->emailTextField->setText(QString::fromStdString(email));
      })
      .disposed(disposeBag);
  QObject::connect(openOutboxButton, &QPushButton::clicked, v, [this] { openOutboxMessage(); });
  QObject::connect(setNewPasswordButton, &QPushButton::clicked, v, [this] { setNewPassword(); });
  for (QLineEdit* field : {emailedCodeField.data(), newPasswordTextField.data(), confirmNewPasswordTextField.data()})
    onReturnIn(field, [this] { setNewPassword(); });
  QObject::connect(emailedCodeField, &QLineEdit::textChanged, v, [this] { errorMessageContainer->hide(); });
  // Comes after the connections and subscriptions above, so that values it sends out find their
  // handlers in place.
  adapter->load();
}

// Asks the outbox for the latest reset message to the address now in the field and keeps its code
// for setNewPassword. Opening a later message overwrites the code; a lookup that finds nothing
// leaves the old one.
void ResetPasswordViewController::openOutboxMessage() {
  if (!outbox) return;
  const auto message =
      outbox->latest(platform::identity::OutboxMessage::Kind::passwordReset, trimmedText(emailTextField->text()));
  if (!message) {
    errorMessageContainer->showText(authText("no_outbox_message_yet"));
    return;
  }
  resetCode_ = message->code;
  notificationContainer->hide();
  newPasswordFields->show();
  newPasswordTextField->setFocus();
}

void ResetPasswordViewController::setNewPassword() {
  const bool emailed = !outbox && confirmEmailedReset;
  const std::string code = emailed ? trimmedText(emailedCodeField->text()) : resetCode_;
  // Return in a field gets here without the button, so the button's state is tested too: it is off
  // while a change is under way, and a second one would otherwise start. Without an outbox or
  // confirmEmailedReset there is nothing to send the password to.
  if ((!outbox && !emailed) || !setNewPasswordButton->isEnabled()) return;
  // With an outbox the code is empty until a message has been opened, and again after a successful
  // change, so the call just ends; an empty typed code gets a message and the focus.
  if (code.empty()) {
    if (emailed) {
      errorMessageContainer->showText(authText("enter_the_emailed_code"));
      emailedCodeField->setFocus();
    }
    return;
  }
  const QString password = newPasswordTextField->text();
  // Two empty fields are equal, so emptiness is tested on its own; both cases show the same text.
  if (password.isEmpty() || password != confirmNewPasswordTextField->text()) {
    errorMessageContainer->showText(authText("passwords_do_not_match"));
    return;
  }
  errorMessageContainer->hide();
  setNewPasswordButton->setEnabled(false);
  QPointer<ResetPasswordViewController> self(this);
  auto done = [self](std::exception_ptr error) {
    if (!self) return;
    self->setNewPasswordButton->setEnabled(true);
    // A null error means success. On failure the code and both passwords stay in place, so the
    // user can try again with the button back on.
    if (error) {
      self->errorMessageContainer->showText(shownFailureText(error));
      return;
    }
    // Success ends the second stage: the used code and the typed passwords are dropped and the
    // fields put away.
    self->resetCode_.clear();
    self->emailedCodeField->clear();
    self->newPasswordTextField->clear();
    self->confirmNewPasswordTextField->clear();
    self->newPasswordFields->hide();
    self->openOutboxButton->hide();
    self->notificationContainer->showText(authText("password_was_reset"));
  };
  if (emailed)
    confirmEmailedReset(code, password.toStdString(), view(), std::move(done));
  else
    outbox->confirmPasswordReset(code, password.toStdString(), view(), std::move(done));
}

}  // namespace tavrine
