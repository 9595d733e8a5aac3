#pragma once
// Federated sign-in: getting a provider's credential through the system
// browser, and the window of its own ("Auth Container Scene") in which the
// GitHub and Microsoft flows run. The window reports its one outcome to the
// sign-in screen through the in-process sign-in notifications, then closes;
// closing it first reports that instead. GUI thread only, except where said.

#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Tavrine/shared/coded/SignUpMethod.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "platform/identity/Account.h"

class QLabel;

namespace platform::http {
class HttpClient;
}
namespace platform::identity {
class OAuthProvider;
}

namespace tavrine {

class AuxiliaryWindow;
struct UserActivity;

class FederatedCredentialFlow {
 public:
  using Done = std::function<void(std::optional<platform::identity::Credential>, std::exception_ptr)>;
  virtual ~FederatedCredentialFlow() = default;
  // `done` runs once, on any thread. A provider without settings fails at
  // once with the identity error providerUnavailable.
  virtual void start(SignUpMethod method, std::optional<std::string> nonce, Done done) = 0;
  virtual void cancel(SignUpMethod method) = 0;
};

// Authorization code with PKCE through the system browser, from the
// provider's settings ("identity.<method>.client_id" and so on).
class BrowserCredentialFlow final : public FederatedCredentialFlow {
 public:
  explicit BrowserCredentialFlow(std::shared_ptr<platform::http::HttpClient> http);
  ~BrowserCredentialFlow() override;
  void start(SignUpMethod method, std::optional<std::string> nonce, Done done) override;
  void cancel(SignUpMethod method) override;

 private:
  std::shared_ptr<platform::http::HttpClient> http_;
  std::map<SignUpMethod, std::shared_ptr<platform::identity::OAuthProvider>> running_;
};

// The root screen of the auth window: runs one GitHub or Microsoft flow and
// reports it once.
class FederatedSignInContainer : public BaseViewController {
  Q_OBJECT
 public:
  FederatedSignInContainer(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<FederatedCredentialFlow> flow);
  ~FederatedSignInContainer() override;

  QPointer<QWidget> mainMessageStack;
  QPointer<QLabel> mainMessageLabel;
  SignUpMethod signUpMethod = SignUpMethod::anonymous;
  const std::shared_ptr<FederatedCredentialFlow> flow;
  bool didReportSignInResultToMainScene = false;
  // Closes the window after an outcome; set by the scene.
  std::function<void()> closeOwnWindow;

  // The scene went away (the user closed the window).
  void sceneDisconnecting();

 protected:
  void loadView() override;
  void setupViews() override;

 private:
  QPointer<QLabel> instructions_;
  void report(std::optional<platform::identity::Credential> credential, std::exception_ptr error);
};

// Opens the window for an activity of type "authContainer"; an activity
// that names no GitHub or Microsoft method closes it at once. Returns the
// window (it deletes itself when closed).
AuxiliaryWindow* openAuthContainerWindow(const UserActivity& activity, platform::rx::SchedulerPtr genericScheduler,
                                         std::shared_ptr<FederatedCredentialFlow> flow);
// Routes "Auth Container Scene" to it.
void registerAuthContainerScene(platform::rx::SchedulerPtr genericScheduler,
                                std::function<std::shared_ptr<FederatedCredentialFlow>()> makeFlow);

}  // namespace tavrine
