/*
 * Signs a user in by e-mail, phone, guest account or an outside provider, with the selected tab
 * telling which method is in use. Typed fields flow into the adapter's relays; provider flows
 * bring back a credential that goes to the same adapter. Outcomes return through signInResultRelay
 * and signInAnonymouslyResultRelay, and a success is passed to onboardingState's event stream.
 * setupViews has to fill the tab maps before configureBindings, whose first methodChanged call
 * reads them. GitHub and Microsoft may run in a window of their own and then report by
 * notifications.
 */
#include "Tavrine/modules/auth/screens/SignInViewController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"
#include "Tavrine/modules/auth/screens/ResetPasswordViewController.h"
#include "Tavrine/modules/auth/sign_in/NonceProvider.h"
#include "Tavrine/modules/auth/adapters/SignInAdapter.h"
#include "Tavrine/modules/auth/adapters/ResetPasswordAdapter.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "platform/identity/IdentityError.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using namespace std::chrono_literals;
using platform::identity::IdentityError;
using platform::identity::IdentityErrorCode;

// Lists the tabs in display order and picks the one for the requested method. Phone and guest come
// last and only when asked for, so their absence doesn't move the others; leaving out Apple does,
// which is why the screen uses the maps built in setupViews and not fixed indexes.
SignInSegments signInSegments(BuildConfig config, SignUpMethod requested) {
  SignInSegments s;
  s.segments.push_back({platform::strings::localized("title_email"), SignUpMethod::email});
  s.segments.push_back({"Google", SignUpMethod::google});
  if (config != BuildConfig::productionRelease) s.segments.push_back({"Apple", SignUpMethod::apple});
  s.segments.push_back({"Github", SignUpMethod::github});
  s.segments.push_back({"Microsoft", SignUpMethod::microsoft});
  // The phone follows e-mail here: both are typed on this screen.
  if (requested == SignUpMethod::email || requested == SignUpMethod::phone)
    s.segments.push_back({platform::strings::localized("title_phone"), SignUpMethod::phone});
  if (requested == SignUpMethod::anonymous)
    s.segments.push_back({platform::strings::localized("title_guest"), SignUpMethod::anonymous});
  // Outside a production release a request for phone gives e-mail 0, Google 1, Apple 2, Github 3,
  // Microsoft 4 and phone 5, so selected is 5. In a production release a request for Apple matches
  // none of the four tabs and selected stays unset.
  for (int i = 0; i < int(s.segments.size()); ++i)
    if (s.segments[i].second == requested) s.selected = i;
  if (!s.selected) s.selected = 0;  // a method left out of this build (Apple) falls back to e-mail
  return s;
}

SignInViewController::SignInViewController(std::shared_ptr<OnboardingState> onboardingState,
                                           platform::rx::SchedulerPtr genericScheduler,
                                           std::shared_ptr<SignInAdapter> signInAdapter,
                                           std::shared_ptr<FederatedCredentialFlow> flow,
                                           std::shared_ptr<NonceProvider> nonceProvider,
                                           std::shared_ptr<TavrineLogger> tavrineLogger, BuildConfig buildConfig,
                                           VerifyPhoneFactory verifyPhoneVCFactory,
                                           ResetPasswordFactory resetPasswordVCFactory)
    : AccountFormViewController(std::move(genericScheduler), "SignInViewController"),
      onboardingState(std::move(onboardingState)),
      signInAdapter(std::move(signInAdapter)),
      federatedFlow(std::move(flow)),
      nonceProvider(std::move(nonceProvider)),
      tavrineLogger(std::move(tavrineLogger)),
      buildConfig(buildConfig),
      verifyPhoneVCFactory(std::move(verifyPhoneVCFactory)),
      resetPasswordVCFactory(std::move(resetPasswordVCFactory)) {
  // Needs this->, as the plain name is the constructor parameter, already emptied by the move
  // above.
  createEntityAdapter = this->signInAdapter;
  runningInMac = true;
}

SignInViewController::~SignInViewController() = default;

// Has to be called before setupViews, which builds the tabs from this value; a later call by
// itself doesn't move the selected tab. The value is read again when the form is ready, to decide
// whether a provider flow starts without a click.
void SignInViewController::setRequestedSignInMethod(SignUpMethod method) {
  signInAdapter->requestedSignInMethod = method;
}

// The static cast needs no check because weakSelf refers to this very object. An expired pointer
// locks to null and gives an empty result.
std::weak_ptr<SignInViewController> SignInViewController::weakScreen() {
  return std::static_pointer_cast<SignInViewController>(weakSelf().lock());
}

// Puts the widgets of each way to sign in into a container of its own, so that showFields can
// change methods by showing and hiding containers. The order of the group calls is the order on
// screen.
void SignInViewController::loadView() {
  const FormFrame frame = beginForm("signInScreen");
  QWidget* root = frame.root;
  QVBoxLayout* col = frame.column;
  auto group = [root, col](const char* name) {
    auto* w = new QWidget(root);
    w->setObjectName(QString::fromLatin1(name));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    col->addWidget(w);
    return std::pair{w, l};
  };
  // Buttons start as children of root; adding them to a group's layout moves them under that
  // group's widget, and from then on they are hidden with it.
  auto button = [root](const char* name) {
    auto* b = new QPushButton(root);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  signInMethodSegmentedControl = new QTabBar(root);
  signInMethodSegmentedControl->setObjectName(QStringLiteral("signInMethodSegmentedControl"));
  signInMethodSegmentedControl->setExpanding(false);
  col->addWidget(signInMethodSegmentedControl, 0, Qt::AlignHCenter);

  auto [email, emailLay] = group("emailSignInFields");
  emailSignInFields = email;
  addCredentialFields(email, emailLay);

  auto [phone, phoneLay] = group("phoneSignInFields");
  phoneSignInFields = phone;
  addPhoneEntry(phone, phoneLay);

  auto [tos, tosLay] = group("tosContainer");
  tosContainer = tos;
  guestAccountDescriptionLabel = new QLabel(tos);
  guestAccountDescriptionLabel->setWordWrap(true);
  tosLay->addWidget(guestAccountDescriptionLabel);
  tosLay->addLayout(makeTermsRow(tos));

  auto [buttons, buttonsLay] = group("signInButtonContainer");
  signInButtonContainer = buttons;
  signInButtonMac = button("signInButtonMac");
  signInButtonMac->setDefault(true);
  // Until the form's first validity arrives: it comes through two schedulers,
  // late on a loaded machine, and an empty form must not be sent meanwhile.
  signInButtonMac->setEnabled(false);
  buttonsLay->addWidget(signInButtonMac);

  auto [forgot, forgotLay] = group("forgetYourPasswordFields");
  forgetYourPasswordFields = forgot;
  resetPasswordButton = button("resetPasswordButton");
  resetPasswordButton->setFlat(true);
  forgotLay->addWidget(resetPasswordButton, 0, Qt::AlignHCenter);

  auto [federated, fedLay] = group("federatedSignInFields");
  federatedSignInFields = federated;
  signInWithGoogleButton = button("signInWithGoogleButton");
  signInWithAppleButton = button("signInWithAppleButton");
  signInWithGithubButton = button("signInWithGithubButton");
  signInWithMicrosoftButton = button("signInWithMicrosoftButton");
  signInWithGoogleButton->setText(authTextFormat("title_sign_in_with_provider", "Google"));
  signInWithAppleButton->setText(authTextFormat("title_sign_in_with_provider", "Apple"));
  signInWithGithubButton->setText(authTextFormat("title_sign_in_with_provider", "GitHub"));
  signInWithMicrosoftButton->setText(authTextFormat("title_sign_in_with_provider", "Microsoft"));
  instructionsForFederatedLogin = new QLabel(federated);
  instructionsForFederatedLogin->setObjectName(QStringLiteral("instructionsForFederatedLogin"));
  instructionsForFederatedLogin->setWordWrap(true);
  instructionsForFederatedLogin->setAlignment(Qt::AlignCenter);
  federatedSignInActivity = new QProgressBar(federated);
  federatedSignInActivity->setRange(0, 0);
  federatedSignInActivity->setTextVisible(false);
  for (QWidget* w : {static_cast<QWidget*>(signInWithGoogleButton), static_cast<QWidget*>(signInWithAppleButton),
                     static_cast<QWidget*>(signInWithGithubButton), static_cast<QWidget*>(signInWithMicrosoftButton),
                     static_cast<QWidget*>(instructionsForFederatedLogin), static_cast<QWidget*>(federatedSignInActivity)})
    fedLay->addWidget(w);

  finishForm(frame);
}

void SignInViewController::setupViews() {
  setupFormTexts("sign_in");
  const SignUpMethod requested = signInAdapter->requestedSignInMethod.load();
  instructionsForFederatedLogin->setText(authText("federated_login_instructions"));
  signInButtonMac->setText(requested == SignUpMethod::anonymous ? authText("title_sign_in_anonymously")
                                                                : authText("sign_in"));
  resetPasswordButton->setText(authText("forget_your_password"));
  guestAccountDescriptionLabel->setText(authText("guest_account_description"));
  if (requested == SignUpMethod::anonymous) {
    tosContainer->show();
    setTermsSentence(termsAndConditionsLabel);
    QObject::connect(termsAndConditionsLabel, &QLabel::linkActivated, view(), [this] { didTapOnTermsAndConditions(); });
  } else {
    tosContainer->hide();
  }
  // The method control: its selection is the screen's method.
  const SignInSegments s = signInSegments(buildConfig, requested);
  while (signInMethodSegmentedControl->count()) signInMethodSegmentedControl->removeTab(0);
  segmentToSignInMethodMap_.clear();
  signInMethodToSegmentMap_.clear();
  for (const auto& [title, method] : s.segments) {
    // addTab returns the new tab's index, which keeps both maps exact whichever tabs this build
    // has.
    const int at = signInMethodSegmentedControl->addTab(QString::fromStdString(title));
    segmentToSignInMethodMap_[at] = method;
    signInMethodToSegmentMap_[method] = at;
  }
  signInMethodSegmentedControl->setCurrentIndex(*s.selected);
  // Only the choice between e-mail and phone is offered to the user.
  const bool typed = requested == SignUpMethod::email || requested == SignUpMethod::phone;
  // (Hiding the selected tab would move the selection, so only others are hidden.)
  if (typed) {
    // Hidden tabs keep their index, so the maps stay right. With six tabs, e-mail at 0 and phone
    // at 5 remain and 1 to 4 are hidden.
    for (int i = 0; i < signInMethodSegmentedControl->count(); ++i) {
      const SignUpMethod m = segmentToSignInMethodMap_[i];
      signInMethodSegmentedControl->setTabVisible(i, m == SignUpMethod::email || m == SignUpMethod::phone);
    }
  }
  // For a guest or a provider the whole control is hidden but still holds the selected tab, from
  // which currentMethod goes on reading.
  signInMethodSegmentedControl->setVisible(typed);
  if (auto m = currentMethod()) showFields(*m);
  signInWithAppleButton->setVisible(buildConfig != BuildConfig::productionRelease);
  errorLabelContainer->hide();
}

// Derives the method from the selected tab instead of storing it. With no control, or with index
// -1 because there is no tab, the result is empty; callers then do nothing or, in the failure
// handler, fall back to e-mail.
std::optional<SignUpMethod> SignInViewController::currentMethod() const {
  if (!signInMethodSegmentedControl) return std::nullopt;
  auto it = segmentToSignInMethodMap_.find(signInMethodSegmentedControl->currentIndex());
  if (it == segmentToSignInMethodMap_.end()) return std::nullopt;
  return it->second;
}

// Null for e-mail, phone and guest, which have no provider button; federatedProgress returns on it
// and showFields tests for it.
QPushButton* SignInViewController::providerButton(SignUpMethod method) const {
  switch (method) {
    case SignUpMethod::google:
      return signInWithGoogleButton;
    case SignUpMethod::apple:
      return signInWithAppleButton;
    case SignUpMethod::github:
      return signInWithGithubButton;
    case SignUpMethod::microsoft:
      return signInWithMicrosoftButton;
    default:
      return nullptr;
  }
}

// Switches the containers to one method. The e-mail, phone and provider cases each set all five
// method containers, so what was shown before doesn't matter.
void SignInViewController::showFields(SignUpMethod method) {
  auto set = [](std::initializer_list<QWidget*> ws, bool visible) {
    for (QWidget* w : ws)
      if (w) w->setVisible(visible);
  };
  switch (method) {
    case SignUpMethod::email:
      set({emailSignInFields, forgetYourPasswordFields, signInButtonContainer}, true);
      set({phoneSignInFields, federatedSignInFields}, false);
      break;
    case SignUpMethod::phone:
      set({phoneSignInFields, signInButtonContainer}, true);
      set({emailSignInFields, forgetYourPasswordFields, federatedSignInFields}, false);
      break;
    // signInButtonContainer is left as it is: the guest tab exists only when it was requested, the
    // tab control is hidden then, and so no provider case has put the button away.
    case SignUpMethod::anonymous:
      set({phoneSignInFields, emailSignInFields, forgetYourPasswordFields, federatedSignInFields}, false);
      break;
    // A provider's screen starts with its button alone; the instructions and the activity bar wait
    // for federatedProgress.
    default:
      set({federatedSignInFields}, true);
      set({signInButtonContainer, phoneSignInFields, emailSignInFields, forgetYourPasswordFields,
           instructionsForFederatedLogin, federatedSignInActivity},
          false);
      // Each button is set, not just the matching one, so that no other provider's button stays
      // visible. Apple's is kept hidden in a production release whatever the method.
      for (SignUpMethod p : {SignUpMethod::google, SignUpMethod::apple, SignUpMethod::github, SignUpMethod::microsoft})
        if (auto* b = providerButton(p)) b->setVisible(p == method && !(p == SignUpMethod::apple &&
                                                                         buildConfig == BuildConfig::productionRelease));
      break;
  }
}

void SignInViewController::showError(const QString& text) { errorLabelContainer->showText(text); }
void SignInViewController::hideError() { errorLabelContainer->clear(); }

void SignInViewController::configureBindings() {
  // The subscriptions kept in the screen's disposeBag hold this weak pointer; a shared one would
  // make the screen keep itself alive. The Qt lambdas capture this instead and have the view as
  // context, so their connections end when the view is destroyed.
  auto weak = weakScreen();
  auto main = platform::rx::MainScheduler::instance();
  auto adapter = signInAdapter;
  QWidget* v = view();
  QObject::connect(usernameTextField, &QLineEdit::textChanged, v, [this, adapter](const QString& text) {
    hideError();
    adapter->emailAddressRelay.accept(trimmedText(text));
  });
  QObject::connect(passwordTextField, &QLineEdit::textChanged, v, [this, adapter](const QString& text) {
    hideError();
    adapter->passwordRelay.accept(trimmedText(text));
  });
  bindFormCommon(adapter, signInButtonMac);
  auto methodChanged = [this, adapter] {
    auto m = currentMethod();
    if (!m) return;
    hideError();
    showFields(*m);
    adapter->signinMethodRelay.accept(*m);
  };
  QObject::connect(signInMethodSegmentedControl, &QTabBar::currentChanged, v, methodChanged);
  // currentChanged reports changes only, so the adapter learns the starting method from this
  // direct call.
  methodChanged();

  // Carries the outcome of e-mail and provider sign-ins alike, so the failure branch has to find
  // out which progress to end.
  signInAdapter->signInResultRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const Outcome<FirebaseUser>& result) {
        auto self = weak.lock();
        if (!self || !self->view()) return;
        if (result.isSuccess()) {
          self->onboardingState->eventStream.onNext(OnboardingEvent::signInRequestSucceeded());
          return;
        }
        if (self->tavrineLogger)
          self->tavrineLogger->logEvent(LogEvent::failureToSignIn, result.error(),
                                        "signInResultRelay reported an error while signing in.", __FILE__,
                                        "configureBindings", __LINE__);
        self->showError(shownFailureText(result.error()));
        // The method decides which indicator goes: e-mail, phone and guest use the loading
        // message, while a provider has its button hidden and its activity bar running.
        const SignUpMethod m = self->currentMethod().value_or(SignUpMethod::email);
        if (m == SignUpMethod::email || m == SignUpMethod::phone || m == SignUpMethod::anonymous)
          self->showLoadingMessage(LoadingMessage::hide);
        else
          self->federatedProgress(m, false);
        // The password is typed again at once: the focus back in its field, its text selected,
        // once the progress has let go of the window.
        if (m == SignUpMethod::email) {
          // A zero delay means a later turn of the event loop. The field is the timer's context,
          // so nothing runs once it is destroyed, and its visibility is tested because the user
          // may have changed to the phone tab by then.
          QPointer<QLineEdit> field = self->passwordTextField;
          QTimer::singleShot(0, field, [field] {
            if (!field || !field->isVisible()) return;
            field->window()->activateWindow();
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
          });
        }
      })
      .disposed(disposeBag);
  QObject::connect(signInButtonMac, &QPushButton::clicked, v, [this] { requestSignIn(); });
  // Return goes through didPressEnter, where the button's state is checked; a click needs no such
  // check, as a disabled button sends none.
  onReturnIn(usernameTextField, [this] { didPressEnter(*this); });
  onReturnIn(passwordTextField, [this] { didPressEnter(*this); });
  QObject::connect(resetPasswordButton, &QPushButton::clicked, v, [this] { pushResetPassword(); });
  signInAdapter->signInAnonymouslyResultRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::pair<std::optional<UserViewModel>, std::exception_ptr>& result) {
        auto self = weak.lock();
        if (!self || !self->view()) return;
        if (result.second) {
          self->showLoadingMessage(LoadingMessage::hide);
          if (self->tavrineLogger)
            self->tavrineLogger->logEvent(LogEvent::failtureToSignInAnonymously, result.second, "", __FILE__,
                                          "configureBindings", __LINE__);
          self->showError(shownFailureText(result.second));
        } else {
          // The guest's record is there: the onboarding moves on as after any sign-in.
          self->dismissKeyboard();
          self->onboardingState->eventStream.onNext(OnboardingEvent::signInRequestSucceeded());
        }
      })
      .disposed(disposeBag);
  QObject::connect(signInWithGoogleButton, &QPushButton::clicked, v, [this] { initiateGoogleSignInInterface(); });
  QObject::connect(signInWithAppleButton, &QPushButton::clicked, v, [this] { initiateAppleSignInInterface(); });
  QObject::connect(signInWithGithubButton, &QPushButton::clicked, v, [this] { startGithubOrMicrosoft(SignUpMethod::github); });
  QObject::connect(signInWithMicrosoftButton, &QPushButton::clicked, v,
                   [this] { startGithubOrMicrosoft(SignUpMethod::microsoft); });
  signInAdapter->bindForm();
  // When the screen was opened for a provider, its flow starts without a click. take(1) limits
  // that to the first ready signal, so a later one can't start a second flow.
  signInAdapter->formReadySubject.asObservable()
      .take(1)
      .observeOn(main)
      .subscribe([weak](platform::rx::Unit) {
        auto self = weak.lock();
        if (!self || !self->view()) return;
        switch (self->signInAdapter->requestedSignInMethod.load()) {
          case SignUpMethod::google:
            self->initiateGoogleSignInInterface();
            break;
          case SignUpMethod::apple:
            self->initiateAppleSignInInterface();
            break;
          case SignUpMethod::github:
          case SignUpMethod::microsoft:
            self->startGithubOrMicrosoft(self->signInAdapter->requestedSignInMethod.load());
            break;
          default:
            break;
        }
      })
      .disposed(disposeBag);
}

// Serves both the button and the Return key. Phone goes straight on to the verification screen,
// with no request from here; e-mail and guest show the loading message and send after a wait.
void SignInViewController::requestSignIn() {
  auto m = currentMethod();
  if (!m) return;
  if (*m == SignUpMethod::phone) {
    hideError();
    pushVerifyPhone();
    return;
  }
  if (*m != SignUpMethod::email && *m != SignUpMethod::anonymous) return;
  hideError();
  showLoadingMessage(LoadingMessage::signingIn);
  // The keyboard stays where it is until the next screen places it: a field that let go of it
  // left the window without a focus, and a window made active again (after the keyring's unlock
  // prompt) gives it to its first control, heard before the next screen's own.
  auto adapter = signInAdapter;
  // Copied before the wait: a tab changed within the two seconds doesn't alter which request is
  // sent. The lambda holds the adapter and not the screen.
  const SignUpMethod method = *m;
  afterDelay(view(), 2s, [adapter, method] {
    if (method == SignUpMethod::email)
      adapter->signInWithEmailAndPassword();
    else
      adapter->signInAnonymously();
  });
}

void SignInViewController::didPressEnter(BaseViewController&) {
  // A press of Return gets here even when the button is off, so without this test an unfinished
  // form could be sent.
  if (signInButtonMac && signInButtonMac->isEnabled()) requestSignIn();
}

void SignInViewController::didTapOnTermsAndConditions() { openLink(termsOfServiceUrl()); }

void SignInViewController::pushVerifyPhone() {
  AccountFormViewController::pushVerifyPhone(verifyPhoneVCFactory, signInAdapter->signInInfo());
}

void SignInViewController::pushResetPassword() {
  auto* nav = navigationController();
  if (!resetPasswordVCFactory || !nav) return;
  auto screen = resetPasswordVCFactory();
  // All of this has to be done before the push: the new screen chooses between its close and
  // cancel buttons from workflow while it sets up its views. formSignUpInfo hands over what was
  // entered on this form.
  screen->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  screen->workflow = ViewWorkflow::accountSetup;
  screen->applyWorkflowToAdapters();
  screen->resetPasswordAdapter->formSignUpInfo = signInAdapter->signInInfo();
  nav->pushViewController(screen, true);
}

// Turns a provider's waiting state on or off. Each start turns it on before the flow begins, and
// the failure paths turn it off; after a credential it stays on while the adapter works, until
// signInResultRelay reports a failure. Methods without a provider button are ignored.
void SignInViewController::federatedProgress(SignUpMethod method, bool on) {
  QPushButton* button = providerButton(method);
  if (!button || !instructionsForFederatedLogin) return;
  const char* key = method == SignUpMethod::apple    ? "federated_apple_login_instructions"
                    : method == SignUpMethod::github ? "federated_github_login_instructions"
                                                     : "federated_login_instructions";
  if (on) {
    instructionsForFederatedLogin->setText(authText(key));
    signInMethodSegmentedControl->hide();
    button->hide();
    federatedSignInActivity->show();
    instructionsForFederatedLogin->show();
  } else {
    // The tab control isn't shown again, since setupViews keeps it hidden on a provider's screen
    // anyway.
    button->show();
    federatedSignInActivity->hide();
    instructionsForFederatedLogin->hide();
  }
}

namespace {

// Hands a flow's completion to the GUI thread while the screen lives.
FederatedCredentialFlow::Done onScreen(std::weak_ptr<SignInViewController> weak, QWidget* view,
                                       std::function<void(SignInViewController&, std::optional<platform::identity::Credential>,
                                                          std::exception_ptr)> handle) {
  QPointer<QWidget> guard(view);
  return [weak, guard, handle](std::optional<platform::identity::Credential> credential, std::exception_ptr error) {
    if (!guard) return;
    // Queued delivery runs handle in a later turn of the view's event loop, so it never runs
    // inside start(), even if the flow answers at once. The weak pointer is locked only then, as
    // the screen may go away between the answer and its delivery.
    QMetaObject::invokeMethod(guard, [weak, handle, credential, error] {
      if (auto self = weak.lock()) handle(*self, credential, error);
    }, Qt::QueuedConnection);
  };
}

}  // namespace

void SignInViewController::initiateGoogleSignInInterface() {
  federatedProgress(SignUpMethod::google, true);
  if (!federatedFlow) return;
  federatedFlow->start(SignUpMethod::google, std::nullopt,
                       onScreen(weakScreen(), view(), [](SignInViewController& self,
                                                         std::optional<platform::identity::Credential> credential,
                                                         std::exception_ptr error) {
                         if (error) {
                           // A sign-in that was cancelled is kept out of the log, yet it goes
                           // through the same alert call and reset as a failure.
                           const bool cancelled = isWebSignInCancelled(error);
                           if (!cancelled && self.tavrineLogger)
                             self.tavrineLogger->logEvent(LogEvent::failureToSignInWithGoogle, error,
                                                          "encountered sign in problems with google sign in", __FILE__,
                                                          "initiateGoogleSignInInterface", __LINE__);
                           showErrorAlert(self, error);
                           self.federatedProgress(SignUpMethod::google, false);
                           return;
                         }
                         // Neither an error nor a credential came: the alert call needs an
                         // exception, so one is made here.
                         if (!credential) {
                           if (self.tavrineLogger)
                             self.tavrineLogger->logEvent(LogEvent::failureToSignInWithGoogle, nullptr,
                                                          "google sign in did not provide any user information",
                                                          __FILE__, "initiateGoogleSignInInterface", __LINE__);
                           showErrorAlert(self, std::make_exception_ptr(TavrineError::unexpectedErrorDuringSignin()));
                           self.federatedProgress(SignUpMethod::google, false);
                           return;
                         }
                         // From here the adapter has the work and the waiting state stays on; a
                         // later failure comes back by signInResultRelay, whose handler restores
                         // the button.
                         self.instructionsForFederatedLogin->setText(authText("please_wait_while_we_sign_you_in"));
                         GoogleUser user;
                         user.idToken = credential->idToken;
                         // A missing access token becomes an empty string, whereas a missing name
                         // leaves profile unset.
                         user.accessToken = credential->accessToken.value_or("");
                         if (credential->displayName) user.profile = GoogleProfile{std::nullopt, std::nullopt,
                                                                                   *credential->displayName, ""};
                         self.signInAdapter->signIn(user);
                       }));
}

// Apple's flow needs a nonce first. The raw value goes to the adapter and only its SHA-256 hash to
// the flow; Apple's identity token carries back the nonce it was given, so whoever holds the raw
// value can tell that the token answers this request.
void SignInViewController::initiateAppleSignInInterface() {
  federatedProgress(SignUpMethod::apple, true);
  std::string nonce;
  // Making the nonce may throw. The waiting state is already on by then, so it has to be undone
  // here before returning, and no flow is started.
  try {
    nonce = nonceProvider ? nonceProvider->randomNonceString(32) : std::string();
  } catch (...) {
    auto error = std::current_exception();
    if (tavrineLogger)
      tavrineLogger->logEvent(LogEvent::cryptographyError, error, "Nonce provider failed to create a nonce token",
                              __FILE__, "initiateAppleSignInInterface", __LINE__);
    showErrorAlert(*this, error);
    federatedProgress(SignUpMethod::apple, false);
    return;
  }
  // Set before the flow starts, so the adapter has it by the time a credential arrives.
  signInAdapter->setUnhashedNonce(nonce);
  if (!federatedFlow) return;
  federatedFlow->start(SignUpMethod::apple, ShaHasherImpl().sha256Hex(nonce),
                       onScreen(weakScreen(), view(), [](SignInViewController& self,
                                                         std::optional<platform::identity::Credential> credential,
                                                         std::exception_ptr error) {
                         // One branch for both failures: a missing credential has no exception, so
                         // nothing is logged for it and the alert call gets a general error.
                         if (error || !credential) {
                           if (error && self.tavrineLogger)
                             self.tavrineLogger->logEvent(LogEvent::failureToSignInWithApple, error,
                                                          "Login with apple returned an error", __FILE__,
                                                          "initiateAppleSignInInterface", __LINE__);
                           showErrorAlert(self, error ? error
                                                      : std::make_exception_ptr(TavrineError::unexpectedErrorDuringSignin()));
                           self.federatedProgress(SignUpMethod::apple, false);
                           return;
                         }
                         self.instructionsForFederatedLogin->setText(authText("please_wait_while_we_sign_you_in"));
                         AppleIdCredential apple;
                         // The token is passed on as bytes: the text "abc" becomes 97, 98, 99.
                         // Without a token identityToken isn't assigned.
                         if (credential->idToken)
                           apple.identityToken = std::vector<std::uint8_t>(credential->idToken->begin(),
                                                                           credential->idToken->end());
                         apple.accessToken = credential->accessToken;
                         self.signInAdapter->signIn(apple);
                       }));
}

void SignInViewController::observeSignInNotifications() {
  bool added = false;
  // insert().second is true only for a new name. On the first call the names are new and added
  // becomes true; on a second click none is, and the early return prevents another subscription
  // that would handle each message twice. The |= doesn't short-circuit, so each name is inserted.
  for (const auto& n : SignInNotification::allCases()) added |= notificationObserverTracker_.insert(n.rawValue).second;
  if (!added) return;
  auto weak = weakScreen();
  signInNotificationCenter().asObservable()
      .subscribe([weak](const SignInMessage& message) {
        // As every binding: nothing reaches a screen whose view went.
        auto self = weak.lock();
        if (self && self->isViewLoaded()) self->handleAllNotifications(message);
      })
      .disposed(notifications_);
}

// Both ways end in the same three handlers: an auth window reports by notifications through
// handleAllNotifications, while a flow run here reports through the closure below.
void SignInViewController::startGithubOrMicrosoft(SignUpMethod method) {
  federatedProgress(method, true);
  // Comes before the window is asked for, so that no message it sends is missed.
  observeSignInNotifications();
  UserActivity activity{std::string(toRaw(SceneActivityType::authContainer)),
                        {{"signUpMethod", std::string(toRaw(method))}}};
  // True means the window takes over; starting a flow here as well would run the sign-in twice.
  if (SceneRouter::requestSceneSessionActivation(activity)) return;
  // No auth window in this process: the flow runs from here.
  if (!federatedFlow) return;
  federatedFlow->start(method, std::nullopt,
                       onScreen(weakScreen(), view(), [method](SignInViewController& self,
                                                               std::optional<platform::identity::Credential> credential,
                                                               std::exception_ptr error) {
                         if (error)
                           self.handleSignInError(error, method);
                         else if (credential)
                           self.handleCredential(method, *credential);
                         else
                           self.handleMissingCredentials(method);
                       }));
}

void SignInViewController::handleAllNotifications(const SignInMessage& message) {
  // After viewDidDisappear the tracker is empty, so a message that still gets here is dropped, as
  // is one without a method or, just below, with a method string that fromRaw can't turn into a
  // value.
  if (!notificationObserverTracker_.count(message.name.rawValue) || !message.signUpMethod) return;
  auto method = fromRaw<SignUpMethod>(*message.signUpMethod);
  if (!method) return;
  switch (message.name.event) {
    case SignInEvent::signInError:
      // An error event without an exception is ignored, and so is a success event without a
      // credential.
      if (message.error) handleSignInError(message.error, *method);
      break;
    case SignInEvent::missingCredentials:
      handleMissingCredentials(*method);
      break;
    case SignInEvent::signInSuccess:
      if (message.credential) handleCredential(*method, *message.credential);
      break;
    case SignInEvent::closedSignInWindow:
      // The closing event is turned into a webSignInCancelled error, so that it gets the same
      // reset and alert call as a failure.
      handleSignInError(std::make_exception_ptr(IdentityError(IdentityErrorCode::webSignInCancelled)), *method);
      break;
  }
}

// Shared by GitHub and Microsoft. The method picks the log event: anything but Microsoft is logged
// as GitHub. A cancelled sign-in isn't logged, but the button comes back for it too.
void SignInViewController::handleSignInError(const std::exception_ptr& error, SignUpMethod method) {
  if (!isWebSignInCancelled(error) && tavrineLogger)
    tavrineLogger->logEvent(method == SignUpMethod::microsoft ? LogEvent::failureToSignInWithMicrosoft
                                                              : LogEvent::failureToSignInWithGithub,
                            error, "github oauth provider reported an error to retrieve credentials", __FILE__,
                            "handleSignInError", __LINE__);
  federatedProgress(method, false);
  showErrorAlert(*this, error);
}

// There is no exception to pass on here: the log gets null and the alert call a general error.
void SignInViewController::handleMissingCredentials(SignUpMethod method) {
  if (tavrineLogger)
    tavrineLogger->logEvent(method == SignUpMethod::microsoft ? LogEvent::failureToSignInWithMicrosoft
                                                              : LogEvent::failureToSignInWithGithub,
                            nullptr, "github oauth provider failed to retrieve credentials", __FILE__,
                            "handleMissingCredentials", __LINE__);
  federatedProgress(method, false);
  showErrorAlert(*this, std::make_exception_ptr(TavrineError::unexpectedErrorDuringSignin()));
}

// Ends the provider's part by handing the credential to the matching adapter call. Other methods
// are ignored, as Google and Apple have completions of their own. The waiting state stays on,
// since the outcome is still to come.
void SignInViewController::handleCredential(SignUpMethod method, const platform::identity::Credential& credential) {
  if (instructionsForFederatedLogin) instructionsForFederatedLogin->setText(authText("please_wait_while_we_sign_you_in"));
  if (method == SignUpMethod::microsoft)
    signInAdapter->signInWithMicrosoftCredential(credential);
  else if (method == SignUpMethod::github)
    signInAdapter->signInWithGithubCredential(credential);
}

void SignInViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  // Replacing the bag ends the notification subscription. The tracker has to be cleared with it:
  // left full, it would make observeSignInNotifications return early, and a screen shown again
  // would hear nothing.
  notifications_ = platform::rx::DisposeBag();
  notificationObserverTracker_.clear();
}

}  // namespace tavrine
