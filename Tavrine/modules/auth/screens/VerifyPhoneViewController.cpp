/*
 * Builds the phone-code screen and connects it to verifyPhoneAdapter, which does the sending and
 * checking. loadView creates the widgets that setupViews then fills and configureBindings wires,
 * so the three must run in that order. Clicks go to the adapter after a short delay, and its
 * answers come back on the main scheduler through two relays: one for the sending of a code, one
 * for the sign-up result. A sign-up without an error ends in an event on the shared
 * onboardingState stream. The outbox path only fills the code field, so such a code is submitted
 * like a typed one.
 */
#include "Tavrine/modules/auth/screens/VerifyPhoneViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/modules/auth/adapters/VerifyPhoneAdapter.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using namespace std::chrono_literals;

VerifyPhoneViewController::VerifyPhoneViewController(platform::rx::SchedulerPtr genericScheduler,
                                                     std::shared_ptr<VerifyPhoneAdapter> adapter,
                                                     std::shared_ptr<OnboardingState> onboardingState,
                                                     std::shared_ptr<LocalOutbox> outbox)
    : BaseViewController(std::move(genericScheduler), "VerifyPhoneViewController"),
      verifyPhoneAdapter(std::move(adapter)),
      onboardingState(std::move(onboardingState)),
      outbox(std::move(outbox)) {
  // Reads the member, because the parameter was moved into it and is empty by now.
  nonSpecializedAdapter = verifyPhoneAdapter;
  // setupViews reads this to choose between the close and the cancel button.
  workflow = ViewWorkflow::accountSetup;
  runningInMac = true;
}

VerifyPhoneViewController::~VerifyPhoneViewController() = default;

// The stretches 1:3:1 give the column about three fifths of the width, so roughly 600 of 1000
// pixels.
void VerifyPhoneViewController::loadView() {
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("verifyPhoneScreen"));
  auto* outer = new QHBoxLayout(root);
  auto* col = new QVBoxLayout;
  outer->addStretch(1);
  outer->addLayout(col, 3);
  outer->addStretch(1);
  col->addStretch(1);
  // Adds each label to the column at once, so the place of the call in loadView decides the place
  // on screen.
  auto label = [root, col](const char* name) {
    auto* l = new QLabel(root);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    col->addWidget(l);
    return l;
  };
  screenPurposeExplanation = label("screenPurposeExplanation");
  loadingActivity = new QProgressBar(root);
  // A range of 0 to 0 makes Qt draw a busy indicator instead of a percentage.
  loadingActivity->setRange(0, 0);
  loadingActivity->setTextVisible(false);
  col->addWidget(loadingActivity);
  verificationCodeTextField = new QLineEdit(root);
  verificationCodeTextField->setObjectName(QStringLiteral("verificationCodeTextField"));
  col->addWidget(verificationCodeTextField);
  submitButton = new QPushButton(root);
  submitButton->setObjectName(QStringLiteral("submitButton"));
  submitButton->setDefault(true);
  col->addWidget(submitButton);
  errorMessageContainer = new NoticeBox(NoticeBox::Tone::error, root);
  errorMessageContainer->setObjectName(QStringLiteral("errorMessageContainer"));
  col->addWidget(errorMessageContainer);
  didNotGetVerificationLabel = label("didNotGetVerificationLabel");
  auto* row = new QHBoxLayout;
  resendVerificationCodeButton = new QPushButton(root);
  resendVerificationCodeButton->setObjectName(QStringLiteral("resendVerificationCodeButton"));
  openOutboxButton = new QPushButton(root);
  openOutboxButton->setObjectName(QStringLiteral("openOutboxButton"));
  row->addWidget(resendVerificationCodeButton);
  row->addWidget(openOutboxButton);
  col->addLayout(row);
  resendMessageContainer = new NoticeBox(NoticeBox::Tone::notice, root);
  resendMessageContainer->setObjectName(QStringLiteral("resendMessageContainer"));
  col->addWidget(resendMessageContainer);
  col->addStretch(2);
  setView(root);
}

// Sets the waiting state: the spinner runs and the purpose text stays hidden until the first
// result arrives with the phone number.
void VerifyPhoneViewController::setupViews() {
  didNotGetVerificationLabel->setText(authText("did_not_get_a_verification_code"));
  submitButton->setText(authText("title_submit"));
  resendVerificationCodeButton->setText(authText("title_resend"));
  verificationCodeTextField->setPlaceholderText(authText("title_verification_code"));
  setTitle(platform::strings::localized("title_verify_phone_number"));
  if (workflow == ViewWorkflow::accountSetup)
    addCloseButton(true, true, true);
  else
    addCancelButton(false);
  errorMessageContainer->hide();
  resendMessageContainer->hide();
  screenPurposeExplanation->hide();
  loadingActivity->show();
  submitButton->setEnabled(false);
  openOutboxButton->setText(authText("open_outbox_message"));
  // Without an outbox there is nothing to open, so the button is hidden; openOutboxMessage checks
  // the pointer again.
  openOutboxButton->setVisible(outbox != nullptr);
}

void VerifyPhoneViewController::configureBindings() {
  // The handlers below live in this controller's disposeBag, so a strong pointer in them would
  // keep the controller alive through its own member.
  auto weak = std::weak_ptr<VerifyPhoneViewController>(
      std::static_pointer_cast<VerifyPhoneViewController>(weakSelf().lock()));
  auto main = platform::rx::MainScheduler::instance();
  auto adapter = verifyPhoneAdapter;
  QWidget* v = view();
  adapter->verificationCodeInfoRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const Outcome<PhoneNumberVerificationViewModel>& result) {
        auto self = weak.lock();
        if (!self || !self->view()) return;
        self->loadingActivity->hide();
        // A failure leaves the purpose text as it was; a success rewrites it with the number and
        // clears an earlier error.
        if (!result.isSuccess()) {
          self->errorMessageContainer->showText(shownFailureText(result.error()));
        } else {
          self->screenPurposeExplanation->setText(
              authTextFormat("phone_number_verification_purpose", result.value().presentablePhoneNumber));
          self->screenPurposeExplanation->show();
          self->errorMessageContainer->hide();
        }
        self->didNotGetVerificationLabel->show();
      })
      .disposed(disposeBag);
  // Puts the screen back into its waiting state; the spinner stays until verificationCodeInfoRelay
  // delivers again. With a click at 0 s, the code is requested at 3 s and the notice is hidden at
  // 8 s. The delayed steps capture the adapter and a QPointer to the notice rather than the
  // controller.
  QObject::connect(resendVerificationCodeButton, &QPushButton::clicked, v, [this, adapter] {
    loadingActivity->show();
    errorMessageContainer->hide();
    screenPurposeExplanation->hide();
    didNotGetVerificationLabel->hide();
    resendMessageContainer->showText(authText("sending_another_verification_code"));
    QPointer<NoticeBox> notice = resendMessageContainer;
    afterDelay(view(), 3s, [adapter, notice] {
      adapter->sendVerificationCode();
      afterDelay(notice, 5s, [notice] { notice->hide(); });
    });
  });
  adapter->signupResultRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::pair<std::optional<UserViewModel>, std::exception_ptr>& result) {
        auto self = weak.lock();
        if (!self || !self->view()) return;
        self->showLoadingMessage(LoadingMessage::hide);
        // Only the exception decides the outcome; the user model in the pair is not read. After a
        // failure the field keeps its code, so the user can correct it.
        if (result.second)
          self->errorMessageContainer->showText(shownFailureText(result.second));
        else
          self->onboardingState->eventStream.onNext(OnboardingEvent::signInRequestSucceeded());
      })
      .disposed(disposeBag);
  // textChanged also fires for setText, so a code filled in from the outbox enables the button
  // too. Any non-empty text counts; the format is not checked here.
  QObject::connect(verificationCodeTextField, &QLineEdit::textChanged, v,
                   [this](const QString& text) { submitButton->setEnabled(!text.isEmpty()); });
  QObject::connect(submitButton, &QPushButton::clicked, v, [this, adapter] {
    // The code is copied at the click, so edits during the one-second delay do not change what is
    // sent.
    const std::string code = verificationCodeTextField->text().toStdString();
    showLoadingMessage(LoadingMessage::signingIn);
    afterDelay(view(), 1s, [adapter, code] { adapter->verifyCode(code); });
  });
  QObject::connect(openOutboxButton, &QPushButton::clicked, v, [this] { openOutboxMessage(); });
  // Comes last so that both relays already have their handlers when loading brings a result.
  adapter->load();
}

void VerifyPhoneViewController::openOutboxMessage() {
  if (!outbox) return;
  const auto info = verifyPhoneAdapter->formSignUpInfo();
  // The lookup key is the dialing code joined to the number with nothing between: "+1" and
  // "5550100" give "+15550100". It must match the recipient as the outbox recorded it.
  const auto message = outbox->latest(platform::identity::OutboxMessage::Kind::phoneCode,
                                      info.dialingCodeWithPrefix + info.phoneNumber);
  if (!message) {
    errorMessageContainer->showText(authText("no_outbox_message_yet"));
    return;
  }
  verificationCodeTextField->setText(QString::fromStdString(message->code));
}

void VerifyPhoneViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  // Replacing the bag drops the adapter's own subscriptions. This is separate from the
  // controller's disposeBag, which holds the relay handlers above.
  verifyPhoneAdapter->disposeBag = platform::rx::DisposeBag();
}

void VerifyPhoneViewController::viewWillDismiss() {
  BaseViewController::viewWillDismiss();
  verifyPhoneAdapter->disposeBag = platform::rx::DisposeBag();
}

}  // namespace tavrine
