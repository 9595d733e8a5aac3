/*
 * Fetches a GitHub or Microsoft credential through the browser and turns the outcome into a
 * sign-in notification. Opening the scene builds a window around a container, which starts its
 * flow on a later turn of the event loop. The flow's callback posts the result back to the view's
 * thread, where it is published and the window is told to close. Window destruction takes a second
 * path, which cancels the flow and reports a closed window. One flag, shared by both paths, lets
 * just the first of them publish.
 */
#include "Tavrine/modules/auth/screens/FederatedSignIn.h"

#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>
#include <cmath>

#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/modules/auth/provider/IdentitySetup.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "platform/desktop/PortalOpenUri.h"
#include "platform/identity/IdentityError.h"
#include "platform/identity/OAuthFlow.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// The sign-in address carries the flow's state and code challenge: through
// the desktop portal it stays on the user's own bus. Without a portal it
// goes to xdg-open, on whose command line other users can read it.
class PortalBrowser : public platform::identity::BrowserLauncher {
 public:
  bool open(const std::string& url) override {
    // The fallback is tried only when the portal call returns false, so one sign-in does not open
    // two browser pages.
    return platform::desktop::openUriThroughPortal(url) || fallback_->open(url);
  }

 private:
  std::shared_ptr<platform::identity::BrowserLauncher> fallback_ = platform::identity::systemBrowser();
};

}  // namespace

BrowserCredentialFlow::BrowserCredentialFlow(std::shared_ptr<platform::http::HttpClient> http) : http_(std::move(http)) {}

BrowserCredentialFlow::~BrowserCredentialFlow() {
  // Dropping the map's share would not end a provider that something else still holds, so each one
  // is cancelled explicitly.
  for (auto& [method, provider] : running_) provider->cancel();
}

void BrowserCredentialFlow::start(SignUpMethod method, std::optional<std::string> nonce, Done done) {
  auto settings = federatedProviderSettings(method);
  // On this path done runs inside start itself, before it returns, so a caller must be ready for
  // its callback at once. The error carries the display name, or the method's raw value when there
  // are no settings at all.
  if (!settings || !settings->isConfigured()) {
    const std::string name = settings ? settings->displayName : std::string(toRaw(method));
    done(std::nullopt, std::make_exception_ptr(platform::identity::IdentityError(
                           platform::identity::IdentityErrorCode::providerUnavailable, name)));
    return;
  }
  // A new start replaces the flow of the same provider; the old one ends cancelled.
  auto provider =
      std::make_shared<platform::identity::OAuthProvider>(*settings, http_, std::make_shared<PortalBrowser>());
  // Stored before the request begins, so that cancel can find the provider from the first moment.
  // Entries are not removed when a flow ends; they stay until the next start of the same method or
  // the destruction of this object.
  running_[method] = provider;
  provider->getCredential(
      [done = std::move(done)](std::optional<platform::identity::Credential> credential, std::exception_ptr error) {
        done(std::move(credential), error);
      },
      std::move(nonce));
}

void BrowserCredentialFlow::cancel(SignUpMethod method) {
  if (auto it = running_.find(method); it != running_.end()) it->second->cancel();
}

FederatedSignInContainer::FederatedSignInContainer(platform::rx::SchedulerPtr genericScheduler,
                                                   std::shared_ptr<FederatedCredentialFlow> flow)
    : BaseViewController(std::move(genericScheduler), "FederatedSignInContainer"), flow(std::move(flow)) {}

FederatedSignInContainer::~FederatedSignInContainer() = default;

void FederatedSignInContainer::loadView() {
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("federatedSignInContainer"));
  auto* lay = new QVBoxLayout(root);
  // Hidden at first and shown by report. A hidden widget takes no room in the layout, so until
  // then the two stretches centre the instructions alone.
  mainMessageStack = new QWidget(root);
  auto* stack = new QVBoxLayout(mainMessageStack);
  mainMessageLabel = new QLabel(mainMessageStack);
  mainMessageLabel->setObjectName(QStringLiteral("mainMessageLabel"));
  mainMessageLabel->setWordWrap(true);
  mainMessageLabel->setAlignment(Qt::AlignCenter);
  stack->addWidget(mainMessageLabel);
  instructions_ = new QLabel(root);
  instructions_->setObjectName(QStringLiteral("federatedInstructions"));
  instructions_->setWordWrap(true);
  instructions_->setAlignment(Qt::AlignCenter);
  lay->addStretch(1);
  lay->addWidget(instructions_);
  lay->addWidget(mainMessageStack);
  lay->addStretch(1);
  setView(root);
}

void FederatedSignInContainer::setupViews() {
  mainMessageLabel->setText(authText("close_window_to_continue_sign_in"));
  mainMessageStack->hide();
  // Any other method, including the default anonymous, gets no instructions and starts no flow.
  if (signUpMethod != SignUpMethod::github && signUpMethod != SignUpMethod::microsoft) return;
  // The sign-in itself happens in the browser; the window says so meanwhile.
  instructions_->setText(authText(signUpMethod == SignUpMethod::github ? "federated_github_login_instructions"
                                                                       : "federated_login_instructions"));
  // Started on a later turn of the loop, once the window is up.
  QPointer<QWidget> view = this->view();
  // Weak, so that a pending start or a slow browser sign-in does not keep the container alive. The
  // container must be owned by a shared_ptr for this to work.
  auto weak = std::weak_ptr<FederatedSignInContainer>(
      std::static_pointer_cast<FederatedSignInContainer>(weakSelf().lock()));
  QMetaObject::invokeMethod(view, [weak, view] {
    auto self = weak.lock();
    if (!self || !self->flow) return;
    // The flow may call back on any thread, while report touches widgets. The inner queued call
    // moves the result to the view's thread, and also defers a failure that start reports
    // immediately.
    self->flow->start(self->signUpMethod, std::nullopt,
                      [weak, view](std::optional<platform::identity::Credential> credential, std::exception_ptr error) {
                        if (!view) return;
                        QMetaObject::invokeMethod(view, [weak, credential, error] {
                          if (auto self = weak.lock()) self->report(credential, error);
                        }, Qt::QueuedConnection);
                      });
  }, Qt::QueuedConnection);
}

void FederatedSignInContainer::report(std::optional<platform::identity::Credential> credential,
                                      std::exception_ptr error) {
  // The flag is set before anything is published. After a success, for example, the window closes,
  // its destruction calls sceneDisconnecting, and that finds the flag true and sends no second
  // message.
  if (didReportSignInResultToMainScene) return;
  didReportSignInResultToMainScene = true;
  if (mainMessageStack) mainMessageStack->show();
  if (instructions_) instructions_->hide();
  SignInMessage message;
  message.signUpMethod = std::string(toRaw(signUpMethod));
  message.sender = this;
  // An error takes precedence over a credential; having neither is reported as missingCredentials.
  if (error) {
    message.name = SignInNotification::make(SignInEvent::signInError, signUpMethod);
    message.error = error;
  } else if (credential) {
    message.name = SignInNotification::make(SignInEvent::signInSuccess, signUpMethod);
    message.credential = std::move(credential);
  } else {
    message.name = SignInNotification::make(SignInEvent::missingCredentials, signUpMethod);
  }
  signInNotificationCenter().onNext(message);
  // Comes after publishing, so the outcome is out before the window starts to go.
  if (closeOwnWindow) closeOwnWindow();
}

void FederatedSignInContainer::sceneDisconnecting() {
  // Runs even after an outcome was reported. If cancelling makes the flow deliver a late result,
  // the flag set below makes report ignore it.
  if (flow) flow->cancel(signUpMethod);
  if (didReportSignInResultToMainScene) return;
  didReportSignInResultToMainScene = true;
  SignInMessage message;
  message.name = SignInNotification::make(SignInEvent::closedSignInWindow, signUpMethod);
  message.signUpMethod = std::string(toRaw(signUpMethod));
  message.sender = this;
  signInNotificationCenter().onNext(message);
}

AuxiliaryWindow* openAuthContainerWindow(const UserActivity& activity, platform::rx::SchedulerPtr genericScheduler,
                                         std::shared_ptr<FederatedCredentialFlow> flow) {
  // Rounds to the nearest pixel where a plain cast would cut the fraction off: 599.6 gives 600,
  // not 599.
  const QSize minimum(int(std::lround(macIdiomScale(800))), int(std::lround(macIdiomScale(600))));
  auto* window = new AuxiliaryWindow("AuthSceneDelegate", minimum, "tavrine-auth");
  auto container = std::make_shared<FederatedSignInContainer>(std::move(genericScheduler), std::move(flow));
  std::optional<SignUpMethod> method;
  if (auto it = activity.userInfo.find("signUpMethod"); it != activity.userInfo.end())
    if (const auto* raw = std::get_if<std::string>(&it->second)) method = fromRaw<SignUpMethod>(*raw);
  // An empty optional equals neither value, so a missing key, a value that is not a string and an
  // unrecognised name all end up unusable.
  const bool usable = method == SignUpMethod::github || method == SignUpMethod::microsoft;
  if (usable) {
    // Must be set before the container is handed to the window, because setupViews reads it to
    // choose the text and to decide whether to start.
    container->signUpMethod = *method;
    window->setTitle(platform::strings::localizedFormat(
        "title_sign_in_with_provider", {std::string(*method == SignUpMethod::github ? "Github" : "Microsoft")}));
  }
  QPointer<AuxiliaryWindow> guard(window);
  container->closeOwnWindow = [guard] {
    // The close is queued, so report can finish before the window goes. The guard is tested again
    // on that later turn, since the window may have gone in between.
    if (guard) QMetaObject::invokeMethod(guard, [guard] { if (guard) guard->close(); }, Qt::QueuedConnection);
  };
  // The connection keeps the container until the window has gone.
  QObject::connect(window, &QObject::destroyed, [container] { container->sceneDisconnecting(); });
  window->setRootViewController(container);
  window->resize(window->minimumSize());
  window->makeKeyAndVisible();
  // The caller still receives a live window, as the close waits for the event loop. The container
  // keeps the method anonymous, so no flow starts, and the closing is reported under that method.
  if (!usable) container->closeOwnWindow();
  return window;
}

void registerAuthContainerScene(platform::rx::SchedulerPtr genericScheduler,
                                std::function<std::shared_ptr<FederatedCredentialFlow>()> makeFlow) {
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::authContainer),
                             [genericScheduler, makeFlow](const UserActivity& activity) {
                               // makeFlow runs anew for each opening. Without it the flow is null:
                               // the window still opens, but no sign-in starts.
                               openAuthContainerWindow(activity, genericScheduler, makeFlow ? makeFlow() : nullptr);
                             });
}

}  // namespace tavrine
