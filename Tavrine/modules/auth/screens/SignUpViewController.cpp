/*
 * Builds the sign-up form and ties it to a SignUpAdapter, whose relays carry the form's data.
 * loadView creates the widgets, setupViews fills in the texts and the method tabs, and
 * configureBindings copies typed values and the chosen method into the relays. A click on the
 * button goes through submit(), which either triggers the adapter for e-mail or pushes phone
 * verification. The adapter's answer returns through signupResultRelay on the main scheduler and
 * becomes either the onboarding event or a text in the error box.
 */
#include "Tavrine/modules/auth/screens/SignUpViewController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"
#include "Tavrine/modules/auth/adapters/SignUpAdapter.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using namespace std::chrono_literals;

SignUpViewController::SignUpViewController(platform::rx::SchedulerPtr genericScheduler,
                                           std::shared_ptr<SignUpAdapter> signUpAdapter,
                                           std::shared_ptr<OnboardingState> onboardingState,
                                           std::shared_ptr<ExternalLinkOpener> externalLinkOpener,
                                           VerifyPhoneFactory verifyPhoneVCFactory,
                                           std::shared_ptr<TavrineLogger> tavrineLogger, TermsFactory termsVCFactory)
    : AccountFormViewController(std::move(genericScheduler), "SignUpViewController"),
      signUpAdapter(std::move(signUpAdapter)),
      onboardingState(std::move(onboardingState)),
      externalLinkOpener(std::move(externalLinkOpener)),
      verifyPhoneVCFactory(std::move(verifyPhoneVCFactory)),
      tavrineLogger(std::move(tavrineLogger)),
      termsVCFactory(std::move(termsVCFactory)) {
  // Reads the member through this-> because the parameter of the same name hides it and has
  // already been moved from, so the bare name would give an empty pointer.
  createEntityAdapter = this->signUpAdapter;
  runningInMac = true;
}

SignUpViewController::~SignUpViewController() = default;

void SignUpViewController::loadView() {
  const FormFrame frame = beginForm("signUpScreen");
  QWidget* root = frame.root;
  QVBoxLayout* col = frame.column;
  // Makes a named line edit and appends it to the column at once, so the order of the calls below
  // is the order on screen.
  auto field = [root, col](const char* name) {
    auto* f = new QLineEdit(root);
    f->setObjectName(QString::fromLatin1(name));
    col->addWidget(f);
    return f;
  };
  signUpMethodsSegmentedControl = new QTabBar(root);
  signUpMethodsSegmentedControl->setObjectName(QStringLiteral("signUpMethodsSegmentedControl"));
  signUpMethodsSegmentedControl->setExpanding(false);
  col->addWidget(signUpMethodsSegmentedControl, 0, Qt::AlignHCenter);
  firstNameTextField = field("firstNameTextField");
  lastNameTextField = field("lastNameTextField");
  addCredentialFields(root, col);
  passwordInstructions = new QLabel(root);
  passwordInstructions->setObjectName(QStringLiteral("passwordInstructions"));
  passwordInstructions->setWordWrap(true);
  passwordInstructions->setForegroundRole(QPalette::PlaceholderText);
  col->addWidget(passwordInstructions);
  addPhoneEntry(root, col);
  col->addLayout(makeTermsRow(root));
  signUpButtonMac = new QPushButton(root);
  signUpButtonMac->setObjectName(QStringLiteral("signUpButtonMac"));
  signUpButtonMac->setDefault(true);
  signUpButtonMac->setEnabled(false);  // until the form's first validity arrives
  col->addWidget(signUpButtonMac);
  finishForm(frame);
}

void SignUpViewController::setupViews() {
  setupFormTexts("sign_up");
  passwordInstructions->setText(authText("your_password_must_be_more_than_eight_chars_long"));
  firstNameTextField->setPlaceholderText(authText("title_first_name"));
  lastNameTextField->setPlaceholderText(authText("title_family_name"));
  signUpButtonMac->setText(authText("sign_up"));
  errorLabelContainer->clear();
  setTermsSentence(termsAndConditionsLabel);
  QObject::connect(termsAndConditionsLabel, &QLabel::linkActivated, view(), [this] { didTapOnTermsAndConditions(); });
  while (signUpMethodsSegmentedControl->count()) signUpMethodsSegmentedControl->removeTab(0);
  // The tab indexes returned by addTab are the keys, here 0 for e-mail and 1 for phone. The map is
  // cleared together with the tabs so that no index from an earlier set-up stays behind.
  segmentToSignInMethodMap_.clear();
  segmentToSignInMethodMap_[signUpMethodsSegmentedControl->addTab(authText("title_email"))] = SignUpMethod::email;
  segmentToSignInMethodMap_[signUpMethodsSegmentedControl->addTab(authText("title_phone"))] = SignUpMethod::phone;
  signUpMethodsSegmentedControl->setCurrentIndex(0);
  showFields(SignUpMethod::email);
}

// Before the control exists the lookup uses -1, which is also what QTabBar reports without a
// current tab. That key is never in the map, so both cases give no method.
std::optional<SignUpMethod> SignUpViewController::currentMethod() const {
  auto it = segmentToSignInMethodMap_.find(signUpMethodsSegmentedControl ? signUpMethodsSegmentedControl->currentIndex() : -1);
  if (it == segmentToSignInMethodMap_.end()) return std::nullopt;
  return it->second;
}

// The name fields are not touched and stay visible for each method. Anonymous hides both the
// e-mail and the phone group; a federated method returns early and leaves the fields as they were.
void SignUpViewController::showFields(SignUpMethod method) {
  if (method != SignUpMethod::email && method != SignUpMethod::phone && method != SignUpMethod::anonymous) return;
  const bool email = method == SignUpMethod::email;
  const bool phone = method == SignUpMethod::phone;
  usernameTextField->setVisible(email);
  passwordTextField->setVisible(email);
  passwordInstructions->setVisible(email);
  phoneNumberContainer->setVisible(phone);
  howToProvidePhoneNumber->setVisible(phone);
}

void SignUpViewController::configureBindings() {
  // The result subscription holds the screen weakly, so a late answer neither keeps it alive nor
  // reaches a destroyed one. The screen must already be owned by a shared_ptr here.
  auto weak = std::weak_ptr<SignUpViewController>(std::static_pointer_cast<SignUpViewController>(weakSelf().lock()));
  auto main = platform::rx::MainScheduler::instance();
  auto adapter = signUpAdapter;
  QWidget* v = view();
  auto bindText = [this, v](QLineEdit* field, const platform::rx::BehaviorRelay<std::string>& relay, bool lower) {
    const auto* target = &relay;
    auto push = [this, target, lower](const QString& text) {
      errorLabelContainer->clear();
      std::string value = trimmedText(text);
      if (lower) value = QString::fromStdString(value).toLower().toStdString();
      target->accept(value);
    };
    QObject::connect(field, &QLineEdit::textChanged, v, push);
    // Pushes the present text once, since textChanged reports only later edits and the relay could
    // otherwise differ from what the field shows.
    push(field->text());
  };
  bindText(firstNameTextField, adapter->firstNameRelay, false);
  bindText(lastNameTextField, adapter->lastNameRelay, false);
  bindText(usernameTextField, adapter->emailAddressRelay, true);
  bindText(passwordTextField, adapter->passwordRelay, false);
  bindFormCommon(adapter, signUpButtonMac);
  auto methodChanged = [this, adapter] {
    auto m = currentMethod();
    if (!m) return;
    showFields(*m);
    adapter->signupMethodRelay.accept(*m);
  };
  QObject::connect(signUpMethodsSegmentedControl, &QTabBar::currentChanged, v, methodChanged);
  // Run once by hand, because currentChanged does not fire for the tab that is already selected
  // and the adapter would not learn the starting method.
  methodChanged();
  QObject::connect(signUpButtonMac, &QPushButton::clicked, v, [this] { submit(); });
  adapter->signupResultRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::pair<std::optional<UserViewModel>, std::exception_ptr>& result) {
        auto self = weak.lock();
        if (!self || !self->view()) return;
        // The exception pointer alone decides the outcome; the optional user in the pair is not
        // looked at. Success returns before the hide below, so this handler leaves the loading
        // message up while the onboarding takes over.
        if (!result.second) {
          self->onboardingState->eventStream.onNext(OnboardingEvent::signInRequestSucceeded());
          return;
        }
        self->showLoadingMessage(LoadingMessage::hide);
        if (self->tavrineLogger)
          self->tavrineLogger->logEvent(LogEvent::failureToSignUp, result.second, "", __FILE__, "configureBindings",
                                        __LINE__);
        self->errorLabelContainer->showText(shownFailureText(result.second));
      })
      .disposed(disposeBag);
  // Comes last: the relays now hold the fields' text and the method, and the result subscription
  // is in place, so the first validation judges the form as it is shown.
  adapter->bindForm();
  adapter->validateForm();
}

// With no current method the empty optional equals neither value and nothing happens.
void SignUpViewController::submit() {
  const auto m = currentMethod();
  if (m == SignUpMethod::email) {
    showLoadingMessage(LoadingMessage::loading);
    dismissKeyboard();
    auto adapter = signUpAdapter;
    // The e-mail request starts one second after the loading message appears. The callback
    // captures the adapter and not the screen, so it does not depend on the screen's members.
    afterDelay(view(), std::chrono::seconds(1), [adapter] { adapter->didClickonSignUpByEmail.accept(platform::rx::Unit{}); });
  } else if (m == SignUpMethod::phone) {
    // No request is sent from here for a phone number; the verification screen receives what the
    // adapter has collected so far.
    pushVerifyPhone(verifyPhoneVCFactory, signUpAdapter->signUpInfo());
  }
}

void SignUpViewController::didTapOnTermsAndConditions() {
  // The terms that ship with the program open here; the web page otherwise.
  if (auto* nav = navigationController(); nav && termsVCFactory) {
    // The factory returns a general view controller, so the cast finds out whether it has a
    // presentationStyle. The style has to be set before the push, because a screen may read it as
    // it appears, as PdfReaderViewController does.
    auto terms = termsVCFactory();
    // Its Go back returns here.
    if (auto* screen = dynamic_cast<BaseViewController*>(terms.get()))
      screen->presentationStyle = ViewControllerPresentation::viaNavigationStack;
    nav->pushViewController(terms, true);
    return;
  }
  if (externalLinkOpener) externalLinkOpener->open(termsOfServiceUrl());
}

}  // namespace tavrine
