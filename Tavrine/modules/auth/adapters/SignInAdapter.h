#pragma once
// The logic of the sign-in form: the typed values, its validity per method,
// the credentials handed to phone verification and password reset, and the
// sign-ins. Guest and federated sign-ins find the account's record or make
// one (adopting an invited placeholder found by a verified address); an
// e-mail sign-in writes the record when it is missing (a sign-up whose write
// failed). Each sign-in reports once on its relay; a sign-in whose adapter is
// gone reports nothing.
// Threads: validation on the generic scheduler, the chains on the network
// scheduler; closures hold the adapter weakly.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Tavrine/modules/auth/PersonNameParser.h"
#include "Tavrine/modules/auth/SignInOrUpViewModel.h"
#include "Tavrine/modules/auth/provider/AuthTypes.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/users/UserProvider2.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class SignInAdapter : public BaseCreateEntityAdapter<UserViewModel, SignInUserSection> {
 public:
  SignInAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                std::shared_ptr<EntityIdGenerator> entityIdGenerator, std::shared_ptr<AppAuthenticator> authenticator,
                std::shared_ptr<UserProvider2> userProvider,
                std::shared_ptr<PersonNameParser> personNameParser = std::make_shared<PersonNameParserImpl>());
  ~SignInAdapter() override;

  const std::shared_ptr<AppAuthenticator> authenticator;
  const std::shared_ptr<UserProvider2> userProvider;
  const std::shared_ptr<PersonNameParser> personNameParser;
  const platform::rx::PublishRelay<Outcome<FirebaseUser>> signInResultRelay;
  const platform::rx::PublishRelay<std::pair<std::optional<UserViewModel>, std::exception_ptr>> signInAnonymouslyResultRelay;
  const platform::rx::BehaviorRelay<std::string> emailAddressRelay{std::string()};
  const platform::rx::BehaviorRelay<std::string> passwordRelay{std::string()};
  const platform::rx::BehaviorRelay<std::string> dialingCodeWithPrefixRelay{std::string()};
  const platform::rx::BehaviorRelay<std::string> phoneNumberRelay{std::string()};
  const platform::rx::BehaviorRelay<SignUpMethod> signinMethodRelay{SignUpMethod::email};
  const platform::rx::BehaviorRelay<bool> tosAcceptanceRelay{false};

  // Written by the screen; the adapter only passes the nonce on.
  void setUnhashedNonce(std::string nonce);
  std::string unhashedNonce() const;
  std::atomic<SignUpMethod> requestedSignInMethod{SignUpMethod::email};

  void bindForm() override;
  void validateForm() override;
  SignInOrUpViewModel signInInfo() const;

  void signInWithEmailAndPassword();
  void signInAnonymously();
  void signIn(const AppleIdCredential& credential);
  void signIn(const GoogleUser& googleUser);
  void signInWithGithubCredential(const platform::identity::Credential& credential);
  void signInWithMicrosoftCredential(const platform::identity::Credential& credential);

  // New records of a first sign-in.
  UserViewModel makeGuestUser(const std::string& firebaseUserId);
  UserViewModel makeAppleUser(const std::string& firebaseUserId, const AppleIdCredential& credential);
  UserViewModel makeGoogleUser(const std::string& firebaseUserId, const GoogleProfile& profile);
  UserViewModel makeGithubUser(const std::string& firebaseUserId, const platform::identity::ProviderInfo& entry);
  UserViewModel makeMicrosoftUser(const std::string& firebaseUserId, const platform::identity::ProviderInfo& entry) {
    return makeGithubUser(firebaseUserId, entry);
  }

  std::vector<platform::ui::AnyHashable> items(SignInUserSection) override { return {}; }
  std::string reuseIdentifier(platform::ui::IndexPath) const override { return {}; }

 private:
  // The record of a new account, none when the provider shared too little.
  using RecordBuilder = std::function<std::optional<UserViewModel>(const FirebaseUser&)>;
  platform::rx::Single<UserSession> findOrCreateRecord(platform::rx::Single<FirebaseUser> signIn, RecordBuilder build,
                                                       bool awaitWrite);
  void report(platform::rx::Single<UserSession> chain);
  std::weak_ptr<SignInAdapter> weakSelf();

  mutable platform::Mutex nonceMutex_;
  std::string unhashedNonce_ GUARDED_BY(nonceMutex_);
};

}  // namespace tavrine
