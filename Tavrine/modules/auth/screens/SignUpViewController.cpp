#include "Tavrine/modules/auth/screens/SignUpViewController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/pickers/InviteEntryViews.h"
#include "Tavrine/modules/auth/screens/VerifyPhoneViewController.h"
#include "Tavrine/modules/auth/sign_up/SignUpAdapter.h"
#include "Tavrine/modules/auth/verification/VerifyPhoneAdapter.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/ToolbarController.h"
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
    : BaseViewController(std::move(genericScheduler), "SignUpViewController"),
      signUpAdapter(std::move(signUpAdapter)),
      onboardingState(std::move(onboardingState)),
      externalLinkOpener(std::move(externalLinkOpener)),
      verifyPhoneVCFactory(std::move(verifyPhoneVCFactory)),
      tavrineLogger(std::move(tavrineLogger)),
      termsVCFactory(std::move(termsVCFactory)) {
  createEntityAdapter = this->signUpAdapter;
  runningInMac = true;
}

SignUpViewController::~SignUpViewController() = default;

void SignUpViewController::loadView() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("signUpScreen"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* root = new QWidget;
  auto* outer = new QHBoxLayout(root);
  auto* col = new QVBoxLayout;
  outer->addStretch(1);
  outer->addLayout(col, 3);
  outer->addStretch(1);
  col->addStretch(1);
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
  usernameTextField = field("usernameTextField");
  passwordTextField = field("passwordTextField");
  passwordTextField->setEchoMode(QLineEdit::Password);
  passwordInstructions = new QLabel(root);
  passwordInstructions->setObjectName(QStringLiteral("passwordInstructions"));
  passwordInstructions->setWordWrap(true);
  passwordInstructions->setForegroundRole(QPalette::PlaceholderText);
  col->addWidget(passwordInstructions);
  phoneNumberContainer = new QWidget(root);
  auto* pc = new QVBoxLayout(phoneNumberContainer);
  pc->setContentsMargins(0, 0, 0, 0);
  phoneNumberView = new InviteByPhoneView(phoneNumberContainer);
  pc->addWidget(phoneNumberView);
  col->addWidget(phoneNumberContainer);
  howToProvidePhoneNumber = new QLabel(root);
  howToProvidePhoneNumber->setObjectName(QStringLiteral("howToProvidePhoneNumber"));
  howToProvidePhoneNumber->setWordWrap(true);
  col->addWidget(howToProvidePhoneNumber);
  auto* tos = new QHBoxLayout;
  tosAcceptanceCheckbox = new QCheckBox(root);
  tosAcceptanceCheckbox->setObjectName(QStringLiteral("tosAcceptanceCheckbox"));
  termsAndConditionsLabel = new QLabel(root);
  termsAndConditionsLabel->setObjectName(QStringLiteral("termsAndConditionsLabel"));
  tos->addWidget(tosAcceptanceCheckbox);
  tos->addWidget(termsAndConditionsLabel, 1);
  col->addLayout(tos);
  signUpButtonMac = new QPushButton(root);
  signUpButtonMac->setObjectName(QStringLiteral("signUpButtonMac"));
  signUpButtonMac->setDefault(true);
  signUpButtonMac->setEnabled(false);  // until the form's first validity arrives
  col->addWidget(signUpButtonMac);
  errorLabelContainer = new NoticeBox(NoticeBox::Tone::error, root);
  errorLabelContainer->setObjectName(QStringLiteral("errorLabelContainer"));
  col->addWidget(errorLabelContainer);
  col->addStretch(2);
  scroll->setWidget(root);
  setView(scroll);
}

void SignUpViewController::setupViews() {
  // Also when the screen is shown before any appearance is reported.
  focusFirstFieldSoon();
  showsItsTitleInMacToolbar = true;
  setTitle(platform::strings::localized("sign_up"));
  addCloseButton(true, true, true);
  usernameTextField->setPlaceholderText(authText("member_email_placeholder"));
  passwordTextField->setPlaceholderText(authText("title_password"));
  passwordInstructions->setText(authText("your_password_must_be_more_than_eight_chars_long"));
  firstNameTextField->setPlaceholderText(authText("title_first_name"));
  lastNameTextField->setPlaceholderText(authText("title_family_name"));
  signUpButtonMac->setText(authText("sign_up"));
  howToProvidePhoneNumber->setTextFormat(Qt::RichText);
  howToProvidePhoneNumber->setText(authText("special_characters_in_phone_number").toHtmlEscaped() +
                                   QStringLiteral(" <a href=\"learn-more\">%1</a>").arg(authText("common_learn_more")));
  QObject::connect(howToProvidePhoneNumber, &QLabel::linkActivated, view(), [this] { didTapOnHowToEnterPhoneNumber(); });
  errorLabelContainer->clear();
  setTermsSentence(termsAndConditionsLabel);
  QObject::connect(termsAndConditionsLabel, &QLabel::linkActivated, view(), [this] { didTapOnTermsAndConditions(); });
  while (signUpMethodsSegmentedControl->count()) signUpMethodsSegmentedControl->removeTab(0);
  segmentToSignInMethodMap_.clear();
  segmentToSignInMethodMap_[signUpMethodsSegmentedControl->addTab(authText("title_email"))] = SignUpMethod::email;
  segmentToSignInMethodMap_[signUpMethodsSegmentedControl->addTab(authText("title_phone"))] = SignUpMethod::phone;
  signUpMethodsSegmentedControl->setCurrentIndex(0);
  showFields(SignUpMethod::email);
}

std::optional<SignUpMethod> SignUpViewController::currentMethod() const {
  auto it = segmentToSignInMethodMap_.find(signUpMethodsSegmentedControl ? signUpMethodsSegmentedControl->currentIndex() : -1);
  if (it == segmentToSignInMethodMap_.end()) return std::nullopt;
  return it->second;
}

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
    push(field->text());
  };
  bindText(firstNameTextField, adapter->firstNameRelay, false);
  bindText(lastNameTextField, adapter->lastNameRelay, false);
  bindText(usernameTextField, adapter->emailAddressRelay, true);
  bindText(passwordTextField, adapter->passwordRelay, false);
  QObject::connect(phoneNumberView, &InviteByPhoneView::dialingCodeRequested, v, [this] {
    presentDialingCodePicker(*this, countryCodeSelectionVCFactory, phoneNumberView);
  });
  QObject::connect(phoneNumberView, &InviteByPhoneView::dialingCodeChanged, v, [adapter](const QString& code) {
    adapter->dialingCodeWithPrefixRelay.accept(trimmedText(code));
  });
  QObject::connect(phoneNumberView, &InviteByPhoneView::numberChanged, v,
                   [adapter](const QString& number) { adapter->phoneNumberRelay.accept(number.toStdString()); });
  auto methodChanged = [this, adapter] {
    auto m = currentMethod();
    if (!m) return;
    showFields(*m);
    adapter->signupMethodRelay.accept(*m);
  };
  QObject::connect(signUpMethodsSegmentedControl, &QTabBar::currentChanged, v, methodChanged);
  methodChanged();
  adapter->validFormRelay().asObservable()
      .observeOn(main)
      .subscribe([weak](const ValidForm& form) {
        auto self = weak.lock();
        if (self && self->signUpButtonMac) self->signUpButtonMac->setEnabled(form.isFormValid && form.canUserEditEntity);
      })
      .disposed(disposeBag);
  QObject::connect(signUpButtonMac, &QPushButton::clicked, v, [this] { submit(); });
  adapter->signupResultRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::pair<std::optional<UserViewModel>, std::exception_ptr>& result) {
        auto self = weak.lock();
        if (!self || !self->view()) return;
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
  infoAlert.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::pair<std::string, std::string>& alert) {
        if (auto self = weak.lock()) showAlert(*self, alert.first, alert.second);
      })
      .disposed(disposeBag);
  QObject::connect(tosAcceptanceCheckbox, &QCheckBox::toggled, v, [this, adapter](bool on) {
    errorLabelContainer->clear();
    adapter->tosAcceptanceRelay.accept(on);
  });
  adapter->bindForm();
  adapter->validateForm();
}

void SignUpViewController::submit() {
  const auto m = currentMethod();
  if (m == SignUpMethod::email) {
    showLoadingMessage(LoadingMessage::loading);
    dismissKeyboard();
    auto adapter = signUpAdapter;
    afterDelay(view(), std::chrono::seconds(1), [adapter] { adapter->didClickonSignUpByEmail.accept(platform::rx::Unit{}); });
  } else if (m == SignUpMethod::phone) {
    auto* nav = navigationController();
    if (!verifyPhoneVCFactory || !nav) return;
    auto screen = verifyPhoneVCFactory();
    screen->presentationStyle = ViewControllerPresentation::viaNavigationStack;
    screen->workflow = ViewWorkflow::accountSetup;
    screen->applyWorkflowToAdapters();
    screen->verifyPhoneAdapter->setFormSignUpInfo(signUpAdapter->signUpInfo());
    nav->pushViewController(screen, true);
  }
}

void SignUpViewController::didTapOnTermsAndConditions() {
  // The terms that ship with the program open here; the web page otherwise.
  if (auto* nav = navigationController(); nav && termsVCFactory) {
    nav->pushViewController(termsVCFactory(), true);
    return;
  }
  if (externalLinkOpener) externalLinkOpener->open(termsOfServiceUrl());
}

void SignUpViewController::didTapOnHowToEnterPhoneNumber() {
  infoAlert.accept({platform::strings::localized("title_how_to_provide_phone_number"),
                    platform::strings::localized("message_how_to_provide_phone_number")});
}

void SignUpViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  focusFirstFieldSoon();
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
  if (auto* toolbar = sceneToolbarController()) {
    toolbar->removeAllItems();
    toolbar->insertItem(MacToolbarItem::goBack, std::nullopt, *this);
    toolbar->setItemEnabled(MacToolbarItem::goBack, true, *this);
  }
}

}  // namespace tavrine
