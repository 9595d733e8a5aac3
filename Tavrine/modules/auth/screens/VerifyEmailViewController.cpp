/*
 * Waits until the user's e-mail address is verified and then reports it once to the onboarding
 * stream. A timer keeps asking the adapter to reload the session, and the adapter's answer arrives
 * on a relay; shouldKeepTrying links the two, ending both the polling and the reporting. A code
 * from the local outbox or typed by hand is a shortcut: applying it does not finish the step but
 * triggers the same poll at once. The remaining code resends the message, with pauses between
 * attempts, and serves the menu and help of account setup.
 */
#include "Tavrine/modules/auth/screens/VerifyEmailViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/modules/auth/adapters/VerifyEmailAdapter.h"
#include "Tavrine/shared/BuildSettings.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/ui_kit/SetUpStepShell.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using namespace std::chrono_literals;

// The value is read on the first call and kept for the life of the process, so the returned
// reference stays valid.
const std::string& emailVerificationHelpUrl() {
  static const std::string url =
      BuildSettings::value("emailVerificationHelpUrl", "https://tavrine.io/help/verify-your-email-address");
  return url;
}

// Parameters named like members are moved from in the initializer list, so the body uses
// verifyEmailAdapter and not the emptied adapter parameter.
VerifyEmailViewController::VerifyEmailViewController(platform::rx::SchedulerPtr genericScheduler,
                                                     std::shared_ptr<OnboardingState> onboardingState,
                                                     std::shared_ptr<AppAuthenticator> sharedAuthenticator,
                                                     std::shared_ptr<VerifyEmailAdapter> adapter,
                                                     std::shared_ptr<ExternalLinkOpener> externalLinkOpener,
                                                     std::shared_ptr<const SetUpStepShell> setUpShell, std::shared_ptr<LocalOutbox> outbox)
    : BaseViewController(std::move(genericScheduler), "VerifyEmailViewController"),
      onboardingState(std::move(onboardingState)),
      sharedAuthenticator(std::move(sharedAuthenticator)),
      verifyEmailAdapter(std::move(adapter)),
      externalLinkOpener(std::move(externalLinkOpener)),
      setUpShell(std::move(setUpShell)),
      outbox(std::move(outbox)) {
  nonSpecializedAdapter = verifyEmailAdapter;
  runningInMac = true;
}

VerifyEmailViewController::~VerifyEmailViewController() { shouldKeepTrying = false; }

// Creates both ways of entering a code, the outbox button and the code row; setupViews shows at
// most one of them.
void VerifyEmailViewController::loadView() {
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("verifyEmailScreen"));
  auto* outer = new QVBoxLayout(root);
  auto* bar = new QHBoxLayout;
  menuButton = new QPushButton(root);
  menuButton->setObjectName(QStringLiteral("sidebarMenuButton"));
  helpButton = new QPushButton(root);
  helpButton->setObjectName(QStringLiteral("helpButton"));
  bar->addWidget(menuButton);
  bar->addStretch(1);
  bar->addWidget(helpButton);
  outer->addLayout(bar);
  auto* row = new QHBoxLayout;
  // The column keeps its three fifths of the width whatever it shows: without
  // the code field nothing in it would widen it, and its texts would wrap in a
  // strip as wide as a button.
  auto* column = new QWidget(root);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  row->addWidget(column, 3);
  row->addStretch(1);
  outer->addLayout(row, 1);
  // The content keeps its place while a notice at the window's foot comes and goes.
  addSteadyRoomAbove(column, col);
  screenPurposeExplanation = new QLabel(root);
  screenPurposeExplanation->setObjectName(QStringLiteral("screenPurposeExplanation"));
  screenPurposeExplanation->setWordWrap(true);
  screenPurposeExplanation->setAlignment(Qt::AlignCenter);
  col->addWidget(screenPurposeExplanation);
  openOutboxButton = new QPushButton(root);
  openOutboxButton->setObjectName(QStringLiteral("openOutboxButton"));
  openOutboxButton->setDefault(true);
  col->addWidget(openOutboxButton);
  auto* codeRow = new QHBoxLayout;
  emailedCodeField = new QLineEdit(root);
  emailedCodeField->setObjectName(QStringLiteral("emailedCodeField"));
  enterCodeButton = new QPushButton(root);
  enterCodeButton->setObjectName(QStringLiteral("enterCodeButton"));
  codeRow->addWidget(emailedCodeField, 1);
  codeRow->addWidget(enterCodeButton);
  col->addLayout(codeRow);
  errorMessageContainer = new NoticeBox(NoticeBox::Tone::error, root);
  errorMessageContainer->setObjectName(QStringLiteral("errorMessageContainer"));
  col->addWidget(errorMessageContainer);
  didNotGetVerification = new QLabel(root);
  didNotGetVerification->setWordWrap(true);
  didNotGetVerification->setAlignment(Qt::AlignCenter);
  col->addWidget(didNotGetVerification);
  resendLinkButton = new QPushButton(root);
  resendLinkButton->setObjectName(QStringLiteral("resendLinkButton"));
  col->addWidget(resendLinkButton);
  resendMessageContainer = new NoticeBox(NoticeBox::Tone::notice, root);
  resendMessageContainer->setObjectName(QStringLiteral("resendMessageContainer"));
  col->addWidget(resendMessageContainer);
  col->addStretch(2);
  setView(root);
}

// Sets texts and visibility from workflow, outbox and applyEmailedCode, so these have to be set
// before the view is set up. It also starts the polling.
void VerifyEmailViewController::setupViews() {
  // Also when the screen is shown before any appearance is reported.
  focusFirstFieldSoon();
  showsItsTitleInMacToolbar = true;
  showLoadingMessage(LoadingMessage::hide);
  didNotGetVerification->setText(authText("did_not_get_verification_email"));
  resendLinkButton->setText(authText("title_resend"));
  // The first reload request goes out now, the next ones every 8 seconds.
  polling_ = new QTimer(view());
  polling_->setInterval(Pacing::ms(8s));
  // The timer is a child of the view and the view is the connection's context, so no tick arrives
  // once the view is destroyed.
  QObject::connect(polling_, &QTimer::timeout, view(), [this] { poll(); });
  polling_->start();
  // A zero delay runs the first poll when control is back in the event loop, not in the middle of
  // setting up the screen.
  QTimer::singleShot(0, view(), [this] { poll(); });
  setHamburgerMenuPurpose(HamburgerMenuPurpose::accountSetup);
  setTitle(platform::strings::localized("title_verify_email"));
  // Within account setup the screen has the menu and the help button. Elsewhere it gets a cancel
  // button instead.
  const bool setup = workflow == ViewWorkflow::accountSetup;
  menuButton->setText(authText("title_menu"));
  menuButton->setVisible(setup);
  helpButton->setText(QStringLiteral("?"));
  helpButton->setAccessibleName(QString::fromStdString(
      platform::strings::localizedFormat("more_info_about", {platform::strings::localized("title_verify_email")})));
  helpButton->setVisible(setup);
  if (!setup) addCancelButton(false);
  errorMessageContainer->hide();
  resendMessageContainer->hide();
  screenPurposeExplanation->hide();
  openOutboxButton->setText(authText("open_outbox_message"));
  openOutboxButton->setVisible(outbox != nullptr);
  // The outbox takes precedence over typing a code. With an outbox only its button shows; without
  // one the field and its button show if applyEmailedCode is set; with neither, the user has the
  // link in the message and the resend button.
  const bool emailed = !outbox && applyEmailedCode;
  emailedCodeField->setPlaceholderText(authText("emailed_code_placeholder"));
  emailedCodeField->setVisible(emailed);
  enterCodeButton->setText(authText("enter_emailed_code"));
  enterCodeButton->setVisible(emailed);
  // The field starts empty; its textChanged handler enables the button once there is text.
  enterCodeButton->setEnabled(false);
}

// Asks for one reload and returns; the answer comes through didUserVerifiedEmailRelay. Besides the
// timer, both code paths call it after success to save the wait of up to 8 seconds.
void VerifyEmailViewController::poll() {
  if (!shouldKeepTrying) {
    // The timer is stopped here, on the first call after the flag was cleared, and not where the
    // flag changes.
    if (polling_) polling_->stop();
    return;
  }
  verifyEmailAdapter->requestToReloadUserSessionRelay.accept(platform::rx::Unit{});
}

// Connects the buttons and subscribes to the adapter's relays, then loads the adapter. Relay
// callbacks hold the controller weakly and check that it, and where needed its view, still exists.
void VerifyEmailViewController::configureBindings() {
  auto weak = std::weak_ptr<VerifyEmailViewController>(
      std::static_pointer_cast<VerifyEmailViewController>(weakSelf().lock()));
  auto main = platform::rx::MainScheduler::instance();
  auto adapter = verifyEmailAdapter;
  QWidget* v = view();
  QObject::connect(menuButton, &QPushButton::clicked, v, [this] { didClickOnSidebarMenu(menuButton); });
  QObject::connect(helpButton, &QPushButton::clicked, v, [this] { didSelectHelp(helpButton); });
  sideMenuActionsSubject.asObservable()
      .observeOn(main)
      .subscribe([weak](int action) {
        if (auto self = weak.lock()) self->handleSideMenuAction(action);
      })
      .disposed(disposeBag);
  // The first value delivered is skipped, so it is not shown as the result of a sending.
  adapter->emailVerificationLinkSentResultRelay.asObservable()
      .skip(1)
      .observeOn(main)
      .subscribe([weak](const Outcome<FirebaseUser>& result) {
        auto self = weak.lock();
        if (!self || !self->view()) return;
        const bool ok = result.isSuccess();
        // A failure replaces the "sending" notice by the error; a success overwrites the notice's
        // text.
        if (!ok) {
          self->resendMessageContainer->hide();
          self->errorMessageContainer->showText(shownFailureText(result.error()));
        } else {
          self->resendMessageContainer->showText(authText("verification_email_was_sent_successfully"));
        }
        QPointer<QPushButton> resend = self->resendLinkButton;
        QPointer<NoticeBox> notice = self->resendMessageContainer;
        // Resend comes back 20 seconds after the result, whether it succeeded or failed. The
        // success notice disappears at the same moment, while an error stays until the next
        // attempt hides it.
        afterDelay(self->view(), 20s, [resend, notice, ok] {
          if (resend) resend->setEnabled(true);
          if (ok && notice) notice->hide();
        });
      })
      .disposed(disposeBag);
  // The button is disabled at once and the sending starts 3 seconds later. With a sending that
  // takes 2 seconds, the next press is possible after about 3 + 2 + 20 = 25 seconds. The result
  // handler above is what enables the button again.
  QObject::connect(resendLinkButton, &QPushButton::clicked, v, [this, adapter] {
    errorMessageContainer->hide();
    resendMessageContainer->showText(authText("sending"));
    resendLinkButton->setEnabled(false);
    afterDelay(view(), 3s, [adapter] { adapter->sendVerificationEmail(); });
  });
  // The explanation was hidden in setupViews because its sentence needs the user's label; it
  // appears with the first label.
  adapter->signedInUserNameRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::string& label) {
        auto self = weak.lock();
        if (!self || !self->screenPurposeExplanation) return;
        self->screenPurposeExplanation->setText(authTextFormat("email_needs_to_be_verified_notification", label));
        self->screenPurposeExplanation->show();
      })
      .disposed(disposeBag);
  adapter->didUserVerifiedEmailRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](bool verified) {
        auto self = weak.lock();
        // Several reloads can be under way, so a positive answer can come more than once. The flag
        // lets the first through and is cleared before the event is sent, so a repeated answer,
        // even one caused by the event itself, is ignored.
        if (!self || !verified || !self->shouldKeepTrying) return;
        self->shouldKeepTrying = false;
        self->onboardingState->eventStream.onNext(OnboardingEvent::userVerifiedEmailAccount());
      })
      .disposed(disposeBag);
  QObject::connect(openOutboxButton, &QPushButton::clicked, v, [this] { openOutboxMessage(); });
  // Judged on the trimmed text, so a field holding just spaces keeps the button disabled.
  QObject::connect(emailedCodeField, &QLineEdit::textChanged, v,
                   [this] { enterCodeButton->setEnabled(!trimmedText(emailedCodeField->text()).empty()); });
  onReturnIn(emailedCodeField, [this] { applyTypedCode(); });
  QObject::connect(enterCodeButton, &QPushButton::clicked, v, [this] { applyTypedCode(); });
  // Last, so that what loading publishes reaches the subscriptions made above.
  adapter->load();
}

// Finds the latest verification message for the signed-in address in the local outbox and applies
// its code, as if the user had opened it. Without an outbox, or while a code is being applied, it
// does nothing.
void VerifyEmailViewController::openOutboxMessage() {
  if (!outbox || applyingOutboxCode_) return;
  auto session = verifyEmailAdapter->userSession();
  // Without a session the search runs with an empty address.
  const std::string email = session ? session->signedInUser.email : std::string();
  const auto message = outbox->latest(platform::identity::OutboxMessage::Kind::verifyEmail, email);
  if (!message) {
    errorMessageContainer->showText(authText("no_outbox_message_yet"));
    return;
  }
  errorMessageContainer->hide();
  // Pressed again meanwhile it does nothing; not disabled, or the keyboard would go on to Resend.
  applyingOutboxCode_ = true;
  // The answer may come after the screen was destroyed; the pointer is null then and the callback
  // returns before touching a member.
  QPointer<VerifyEmailViewController> self(this);
  outbox->applyCode(message->code, view(), [self](std::exception_ptr error) {
    if (!self) return;
    // Cleared on failure as well as success, or the button would stay without effect after one
    // failed attempt.
    self->applyingOutboxCode_ = false;
    if (error) {
      self->errorMessageContainer->showText(shownFailureText(error));
      return;
    }
    // Looks again at once instead of at the next round.
    self->poll();
  });
}

// Return in the field leads here without passing through the button, so the conditions are tested
// again. The disabled button marks a code in progress: a second Return on the same text does
// nothing.
void VerifyEmailViewController::applyTypedCode() {
  const std::string code = trimmedText(emailedCodeField->text());
  if (!applyEmailedCode || code.empty() || !enterCodeButton->isEnabled()) return;
  errorMessageContainer->hide();
  enterCodeButton->setEnabled(false);
  QPointer<VerifyEmailViewController> self(this);
  applyEmailedCode(code, view(), [self](std::exception_ptr error) {
    if (!self) return;
    // The text may have changed while the code was being applied, so the button follows what the
    // field holds now.
    self->enterCodeButton->setEnabled(!trimmedText(self->emailedCodeField->text()).empty());
    if (error) {
      self->errorMessageContainer->showText(shownFailureText(error));
      return;
    }
    // Success here says that the code was accepted. The step ends when the reloaded session shows
    // the address as verified.
    self->poll();
  });
}

// Menu actions belong to the shared setup shell; without one they are ignored. signOut_ is passed
// along for the shell to use.
void VerifyEmailViewController::handleSideMenuAction(int raw) {
  if (setUpShell) setUpShell->handleSideMenuAction(*this, raw, signOut_);
}

void VerifyEmailViewController::didSelectHelp(QObject*) {
  if (externalLinkOpener) externalLinkOpener->open(emailVerificationHelpUrl());
}

void VerifyEmailViewController::didClickOnSidebarMenu(QObject*) {
  if (setUpShell) setUpShell->toggleSideMenu(*this);
}

// Asks for the focus again, as setupViews did, because the screen can reappear without being set
// up anew.
void VerifyEmailViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  focusFirstFieldSoon();
  showOnlyTheSetUpBars(*this);
}

// Replacing the bag drops the adapter's own subscriptions once the screen is out of sight; those
// of this controller are in its own disposeBag and are not touched here.
void VerifyEmailViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  verifyEmailAdapter->disposeBag = platform::rx::DisposeBag();
}

// Repeats the release made in viewDidDisappear, so that it takes place whichever of the two is
// called first.
void VerifyEmailViewController::viewWillDismiss() {
  BaseViewController::viewWillDismiss();
  verifyEmailAdapter->disposeBag = platform::rx::DisposeBag();
}

}  // namespace tavrine
