/*
 * Turns identity callbacks into a session stream and into results of single operations. An
 * auth-state event leads to a token request, then to saved user details and the user's record, and
 * ends as a session in a replay that nothing else writes. An operation starts an identity request,
 * whose completion goes through onQueue and ends a single or fills an Answer and its relay.
 * Sign-ins do not set the session themselves: it follows from the auth-state event, and signOut is
 * the operation that waits for it. Construction has two steps, because the binding needs an object
 * that a shared pointer already owns.
 */
#pragma once
// The authenticator over the identity client (platform/identity). Every
// identity completion is moved onto the network queue before it feeds a
// single or relay; singles and the session binding run on the network
// scheduler. Completions hold the authenticator weakly: one that arrives
// after it is gone is dropped. Heavy (rx operators): include it only where
// the authenticator is built. Create with AuthenticatorImpl::make.

#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Tavrine/modules/auth/provider/AuthenticatedUserDetailsFactory.h"
#include "Tavrine/modules/auth/provider/Authenticator.h"
#include "Tavrine/shared/SignedInResponder.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/cloud/Analytics.h"
#include "platform/identity/Auth.h"
#include "platform/identity/User.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace authenticator_detail {
// True when `bytes` are well-formed UTF-8.
bool isValidUtf8(const std::vector<std::uint8_t>& bytes);
// "given family" of the parts that are present; none when neither is.
std::optional<std::string> displayName(const PersonNameComponents& name);
// The safe description of a sign-in's additional information (no profile data).
std::string describe(const std::optional<platform::identity::AdditionalUserInfo>& info);
}  // namespace authenticator_detail

// Types supplies the app's own types and the signed-out event. UserSession must be buildable from
// a record and a FirebaseUser, expose signedInUser.id, and compare with ==, since
// distinctUntilChanged compares whole sessions.
template <class Types>
class AuthenticatorImpl : public Authenticator<Types>, public std::enable_shared_from_this<AuthenticatorImpl<Types>> {
 public:
  using UserSession = typename Types::UserSession;
  using UserViewModel = typename Types::UserViewModel;
  using UserProvider = typename Types::UserProvider;
  using OnboardingState = typename Types::OnboardingState;
  using UserSettingsProvider = typename Types::UserSettingsProvider;
  using Session = std::optional<UserSession>;
  template <class T>
  using Single = platform::rx::Single<T>;
  template <class T>
  using Observable = platform::rx::Observable<T>;

  // Builds the authenticator and binds the session stream.
  static std::shared_ptr<AuthenticatorImpl> make(
      std::shared_ptr<platform::identity::Auth> firebaseAuth,
      std::shared_ptr<platform::identity::PhoneAuthProvider> phoneAuthProvider, std::shared_ptr<UserProvider> userProvider,
      platform::rx::SchedulerPtr networkScheduler, std::shared_ptr<TavrineLogger> tavrineLogger,
      std::shared_ptr<OnboardingState> onboardingState, std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
      std::shared_ptr<UserSettingsProvider> userSettingsProvider,
      std::shared_ptr<SignedInResponder> signedInResponder = nullptr,
      std::shared_ptr<platform::cloud::Analytics> analytics = platform::cloud::sharedAnalytics()) {
    // The constructor is private, so std::make_shared could not reach it; the new object goes
    // straight into its owner.
    std::shared_ptr<AuthenticatorImpl> self(new AuthenticatorImpl(
        std::move(firebaseAuth), std::move(phoneAuthProvider), std::move(userProvider), std::move(networkScheduler),
        std::move(tavrineLogger), std::move(onboardingState), std::move(networkQueue), std::move(userSettingsProvider),
        std::move(analytics)));
    self->signedInResponder = std::move(signedInResponder);
    // This must come after the shared pointer exists. Called from the constructor, weak_from_this
    // would give an empty pointer and the callbacks would drop each event.
    self->bindAuthStateToSession();
    return self;
  }

  // Disposing an auth-state stream leaves its listener registered, so the handles are collected
  // and removed here. Each subscription to observeAuthState adds one, so there may be several.
  ~AuthenticatorImpl() override {
    platform::MutexLock lock(listenerMutex_);
    for (auto handle : authStateChangeListeners_) firebaseAuth->removeAuthStateDidChangeListener(handle);
  }

  // A new subscriber gets the newest session at once, or nothing while the first auth state is
  // still being resolved. An empty optional is a real value meaning no session, which differs from
  // no value yet.
  const platform::rx::ReplaySubject<Session>& currentUserSession() const override { return currentUserSession_; }

  // The delegate is held weakly, so its owner must keep it alive; one that has ended is skipped at
  // sign-out. A later call replaces the earlier delegate.
  void setDelegate(std::weak_ptr<UserSignOutDelegate> delegate) override {
    platform::MutexLock lock(listenerMutex_);
    delegate_ = std::move(delegate);
  }

  const std::shared_ptr<platform::identity::Auth> firebaseAuth;
  const std::shared_ptr<platform::identity::PhoneAuthProvider> phoneAuthProvider;
  const platform::rx::SchedulerPtr networkScheduler;
  const std::shared_ptr<UserProvider> userProvider;
  const std::shared_ptr<OnboardingState> onboardingState;
  // Completions are moved here with async, while the rx steps run on networkScheduler. The
  // concurrency test builds that scheduler on this same serial queue, which gives both kinds of
  // work one order.
  const std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
  const std::shared_ptr<UserSettingsProvider> userSettingsProvider;
  const std::shared_ptr<TavrineLogger> tavrineLogger;
  const std::shared_ptr<platform::cloud::Analytics> analytics;
  // The launch-phase publisher the factory shares with the main and sign-up
  // adapters; held, no operation uses it.
  std::shared_ptr<SignedInResponder> signedInResponder;
  // The relays are shared by all requests of their kind, so a listener also gets the results of
  // later requests. A failure travels as an Outcome value and not as a stream error, so one failed
  // request does not end the relay for its listeners.
  const platform::rx::PublishRelay<Outcome<std::string>> textMessageVerificationRelay;
  const platform::rx::PublishRelay<Outcome<bool>> passwordResetRelay;
  const platform::rx::PublishRelay<Outcome<FirebaseUser>> emailVerificationRelay;

  // ---- Session ----

  void bindAuthStateToSession() override {
    // The subscription lives in disposeBag_, which this object owns. A strong capture would form a
    // cycle and the destructor would not run.
    std::weak_ptr<AuthenticatorImpl> weak = this->weak_from_this();
    // flatMapLatest drops the previous user's token request and record stream when a new auth
    // state arrives. For example, after user A signs out, the empty user yields no session, and a
    // later change to A's record cannot bring the old session back.
    observeAuthState(firebaseAuth)
        .observeOn(networkScheduler)
        .flatMapLatest([weak](const FirebaseUser& user) {
          auto self = weak.lock();
          if (!self) return Observable<Session>::empty();
          return self->sessionForFirebaseUser(user).observeOn(self->networkScheduler);
        })
        .doOnNext([weak](const Session& session) {
          // This step stands before distinctUntilChanged, so it also runs for sessions equal to
          // the previous one. It sets the analytics id before subscribers hear of the session.
          auto self = weak.lock();
          if (!self) return;
          // The uid is not printed: it identifies the person.
          if (!session) {
            std::cout << "we received a null user session" << std::endl;
            self->analytics->setUserId(std::nullopt);
          } else {
            std::cout << "we received a valid user session" << std::endl;
            self->analytics->setUserId(session->signedInUser.id);
          }
        })
        .distinctUntilChanged()
        .subscribe([weak](const Session& session) {
          // Only a session that differs from the last one gets here: two equal record updates in a
          // row give subscribers one value.
          if (auto self = weak.lock()) self->currentUserSession_.onNext(session);
        })
        .disposed(disposeBag_);
  }

  Observable<FirebaseUser> observeAuthState(std::shared_ptr<platform::identity::Auth> auth) override {
    std::weak_ptr<AuthenticatorImpl> weak = this->weak_from_this();
    // The listener gets its own copy of the queue, so it can forward events without reaching into
    // the authenticator.
    auto queue = networkQueue;
    return Observable<FirebaseUser>::create([weak, auth, queue](platform::rx::AnyObserver<FirebaseUser> observer) {
             const auto handle = auth->addAuthStateDidChangeListener([observer, queue](FirebaseUser user) {
               queue->async([observer, user] { observer.onNext(user); });
             });
             // The list keeps every handle for the destructor, while the single field is
             // overwritten by each new subscription. The lock is needed because this runs on the
             // network scheduler, and the destructor on whichever thread drops the last reference.
             if (auto self = weak.lock()) {
               platform::MutexLock lock(self->listenerMutex_);
               self->authStateChangeListener = handle;
               self->authStateChangeListeners_.push_back(handle);
             }
             // Disposing keeps the listener: only the authenticator's end removes it.
             return platform::rx::Disposable();
           })
        .subscribeOn(networkScheduler);
  }

  Observable<Session> sessionForFirebaseUser(FirebaseUser user) override {
    std::weak_ptr<AuthenticatorImpl> weak = this->weak_from_this();
    // An empty user means signed out. The work is deferred so that the stored details are cleared
    // on subscription, not when the stream is merely built.
    if (!user) {
      return Observable<Session>::deferred([weak] {
        if (auto self = weak.lock()) self->userSettingsProvider->saveAuthenticatedUserDetails(std::nullopt);
        return Observable<Session>::just(std::nullopt);
      });
    }
    auto queue = networkQueue;
    using UserAndToken = std::tuple<FirebaseUser, std::optional<std::string>>;
    return Single<UserAndToken>::create([user, queue](platform::rx::SingleObserver<UserAndToken> observer) {
             user->getIDToken(false, [user, queue, observer](std::optional<std::string> token, std::exception_ptr error) {
               // A token error leaves the token out; the session goes on.
               queue->async([user, observer, token = error ? std::nullopt : token] {
                 observer.onSuccess(UserAndToken{user, token});
               });
             });
             return platform::rx::Disposable();
           })
        .subscribeOn(networkScheduler)
        .observeOn(networkScheduler)
        .asObservable()
        .flatMapLatest([weak](const UserAndToken& userAndToken) {
          auto self = weak.lock();
          if (!self) return Observable<Session>::empty();
          // Lambdas in C++17 cannot capture a structured binding by name, hence the firebaseUser =
          // firebaseUser capture further down.
          const auto& [firebaseUser, token] = userAndToken;
          // The details are saved before the record is observed, so they are handed over by the
          // time a session for this user appears. The user is not empty here, as that case
          // returned above.
          self->userSettingsProvider->saveAuthenticatedUserDetails(makeAuthenticatedUserDetails(token, *firebaseUser));
          // The record stream stays open, so each change to the record gives a new session with
          // the same user: names "name 0" and "name 1" give two sessions. Without a record the
          // session is empty although the user is signed in, so a new account has no session until
          // its record exists.
          return self->userProvider->observeUserByFirebaseUserId(firebaseUser->uid())
              .observeOn(self->networkScheduler)
              .map([firebaseUser = firebaseUser](const std::optional<UserViewModel>& record) -> Session {
                if (!record) return std::nullopt;
                return UserSession{*record, firebaseUser};
              });
        });
  }

  // ---- Sign-out ----

  Single<bool> signOut() override {
    // The replay answers at once if the session is already empty, for instance for a user without
    // a record. Then only the sign-out itself is waited for.
    auto absent = currentUserSession_.asObservable().filter([](const Session& s) { return !s; }).take(1);
    // combineLatest emits once both sides have a value, so the caller gets true only after the
    // sign-out succeeded and an empty session was seen. A failed sign-out ends the single with its
    // error without waiting for the session.
    return platform::rx::combineLatest(signOutStream().asObservable(), absent)
        .observeOn(networkScheduler)
        .take(1)
        .asSingle()
        .map([](const std::tuple<bool, Session>& both) { return std::get<0>(both); });
  }

  // ---- Account operations ----

  Observable<Outcome<FirebaseUser>> sendEmailVerification(FirebaseUser user) override {
    // Unlike the singles below, the request goes out when the method is called, not on
    // subscription, and subscribing again sends nothing more. The user must not be empty, as it is
    // dereferenced at once.
    std::weak_ptr<AuthenticatorImpl> weak = this->weak_from_this();
    auto answer = std::make_shared<Answer<Outcome<FirebaseUser>>>();
    user->sendEmailVerification([weak, user, answer](std::exception_ptr error) {
      onQueue(weak, [user, error, answer](AuthenticatorImpl& self) {
        answer->accept(self.emailVerificationRelay,
                       error ? Outcome<FirebaseUser>::failure(error) : Outcome<FirebaseUser>::success(user));
      });
    });
    return answerThenRelay(answer, emailVerificationRelay);
  }

  Observable<Outcome<bool>> sendPasswordReset(const std::string& email) override {
    std::weak_ptr<AuthenticatorImpl> weak = this->weak_from_this();
    auto answer = std::make_shared<Answer<Outcome<bool>>>();
    // The completion may come before the caller has subscribed to the returned stream; the Answer
    // keeps the result for that case.
    firebaseAuth->sendPasswordReset(email, [weak, answer](std::exception_ptr error) {
      onQueue(weak, [error, answer](AuthenticatorImpl& self) {
        answer->accept(self.passwordResetRelay, error ? Outcome<bool>::failure(error) : Outcome<bool>::success(true));
      });
    });
    return answerThenRelay(answer, passwordResetRelay);
  }

  Single<FirebaseUser> reauthenticate(FirebaseUser user, const std::string& email, const std::string& password) override {
    // The credential is built right away, but the request starts on subscription and is repeated
    // for each new subscription.
    auto credential = platform::identity::Credential::emailPassword(email, password);
    return userResult([user, credential](platform::identity::AuthResultCompletion done) { user->reauthenticate(credential, done); },
                      TavrineError::unexpectedReauthenticationError());
  }

  Single<std::string> updateDisplayName(FirebaseUser user, const std::string& displayName) override {
    return completion<std::string>(
        [user, displayName](platform::identity::Completion done) {
          // The change request is created inside the start function, so each subscription commits
          // a new one.
          auto change = user->createProfileChangeRequest();
          change.displayName = displayName;
          change.commitChanges(done);
        },
        displayName);
  }

  // The emitted address is the one passed in, repeated when the request succeeds; it is not read
  // back from the user.
  Single<std::string> updateEmail(FirebaseUser user, const std::string& email) override {
    return completion<std::string>(
        [user, email](platform::identity::Completion done) { user->sendEmailVerificationBeforeUpdatingEmail(email, done); },
        email);
  }

  // A failure arrives as an error, so false is never emitted.
  Single<bool> updatePassword(FirebaseUser user, const std::string& password) override {
    return completion<bool>([user, password](platform::identity::Completion done) { user->updatePassword(password, done); },
                            true);
  }

  // ---- Sign-in methods ----

  Single<FirebaseUser> signInAnonymously() override {
    // The start function holds the identity client itself and not this object, so a pending single
    // does not keep the authenticator alive.
    auto auth = firebaseAuth;
    return userResult([auth](platform::identity::AuthResultCompletion done) { auth->signInAnonymously(done); },
                      TavrineError::unexpectedErrorDuringSignin());
  }

  Single<FirebaseUser> signInWithEmail(const std::string& email, const std::string& password) override {
    auto auth = firebaseAuth;
    return userResult([auth, email, password](platform::identity::AuthResultCompletion done) { auth->signIn(email, password, done); },
                      TavrineError::unexpectedErrorDuringSignin());
  }

  Single<FirebaseUser> signIn(const AppleIdCredential& credential, const std::string& unhashedNonce) override {
    auto logger = tavrineLogger;
    // Refused when subscribed, without asking the identity service.
    const auto refuse = [logger](std::string why) {
      return Single<FirebaseUser>::deferred([logger, why] {
        auto error = std::make_exception_ptr(TavrineError::appleIdSignInError(why));
        logger->logEvent(LogEvent::failureToSignInWithApple, error, why, __FILE__,
                         "signIn(withAppleCredential:unhashedNonce:)", __LINE__);
        return Single<FirebaseUser>::error(error);
      });
    };
    // The missing token is ruled out first, because the next check dereferences it.
    if (!credential.identityToken) return refuse("apple id credentials did not include identity token.");
    if (!authenticator_detail::isValidUtf8(*credential.identityToken)) {
      return refuse("tavrine couldn't parse the provided token from apple.");
    }
    // The bytes are passed on as text, which is why they were checked as UTF-8 before this copy.
    const std::string token(credential.identityToken->begin(), credential.identityToken->end());
    // The name stays empty both when no full name was given and when neither of its parts is
    // present.
    std::optional<std::string> name;
    if (credential.fullName) name = authenticator_detail::displayName(*credential.fullName);
    auto federated = platform::identity::Credential::federated(platform::identity::provider_id::apple, token,
                                                              credential.accessToken, unhashedNonce, name);
    auto auth = firebaseAuth;
    return userResult([auth, federated](platform::identity::AuthResultCompletion done) { auth->signIn(federated, done); },
                      TavrineError::unexpectedErrorDuringSignin());
  }

  Single<FirebaseUser> signIn(const GoogleUser& googleUser) override {
    auto logger = tavrineLogger;
    // Without an ID token no request is made; the log entry and the error wait for a subscription.
    if (!googleUser.idToken) {
      return Single<FirebaseUser>::deferred([logger] {
        logger->logEvent(LogEvent::failureToSignInWithGoogle, nullptr, "the Google user object carries no ID token",
                         __FILE__, "signIn(withGoogleUser:)", __LINE__);
        return Single<FirebaseUser>::error(std::make_exception_ptr(TavrineError::googleAccessTokenNotAvailable()));
      });
    }
    auto federated = platform::identity::Credential::federated(platform::identity::provider_id::google,
                                                              googleUser.idToken, googleUser.accessToken);
    auto auth = firebaseAuth;
    // This does not use userResult because each failure must also be logged here. Whatever finish
    // throws, signInSingle turns into the single's error.
    return signInSingle<FirebaseUser>(
        [auth, federated](platform::identity::AuthResultCompletion done) { auth->signIn(federated, done); },
        [logger](const std::optional<platform::identity::AuthResult>& result,
                 const std::exception_ptr& error) -> FirebaseUser {
          if (error) {
            logger->logEvent(LogEvent::failureToSignInWithGoogle, error, "firebaseAuth attempt failed", __FILE__,
                             "signIn(withGoogleUser:)", __LINE__);
            // The identity error goes on unchanged after logging, so callers can still tell its
            // causes apart.
            std::rethrow_exception(error);
          }
          if (result && result->user) return result->user;
          logger->logEvent(LogEvent::failureToSignInWithGoogle, nullptr,
                           "firebaseAuth response didn't include user information", __FILE__, "signIn(withGoogleUser:)",
                           __LINE__);
          throw TavrineError::unexpectedErrorDuringSignin();
        });
  }

  // This differs from the Microsoft variant only in the provider id whose entry is looked for in
  // the signed-in user's provider data.
  Single<FirebaseUserWithProvider> signInWithGithubCredential(const platform::identity::Credential& credential) override {
    return federatedSignIn(credential, platform::identity::provider_id::github);
  }

  Single<FirebaseUserWithProvider> signInWithMicrosoftCredential(const platform::identity::Credential& credential) override {
    return federatedSignIn(credential, platform::identity::provider_id::microsoft);
  }

  Single<FirebaseUser> createUser(const std::string& email, const std::string& password) override {
    auto auth = firebaseAuth;
    // userAfterSignUp is static, so its address is a plain function pointer and can serve as
    // finish without an object.
    return signInSingle<FirebaseUser>(
        [auth, email, password](platform::identity::AuthResultCompletion done) { auth->createUser(email, password, done); },
        &AuthenticatorImpl::userAfterSignUp);
  }

  Single<FirebaseUser> linkEmailCredential(FirebaseUser user, const std::string& email,
                                           const std::string& password) override {
    auto credential = platform::identity::Credential::emailPassword(email, password);
    // Linking shares the sign-up rule: a completion with neither an error nor a user ends in the
    // sign-up error, not the sign-in one.
    return signInSingle<FirebaseUser>(
        [user, credential](platform::identity::AuthResultCompletion done) { user->link(credential, done); },
        &AuthenticatorImpl::userAfterSignUp);
  }

  Observable<Outcome<std::string>> verifyPhoneNumber(const std::string& fullPhoneNumber) override {
    std::weak_ptr<AuthenticatorImpl> weak = this->weak_from_this();
    auto answer = std::make_shared<Answer<Outcome<std::string>>>();
    phoneAuthProvider->verifyPhoneNumber(
        fullPhoneNumber, [weak, answer](std::optional<std::string> verificationId, std::exception_ptr error) {
          onQueue(weak, [verificationId, error, answer](AuthenticatorImpl& self) {
            // An error wins over an id. With neither, the listener gets a failure made here, so
            // each completion that is handled yields exactly one outcome.
            answer->accept(self.textMessageVerificationRelay,
                           error            ? Outcome<std::string>::failure(error)
                           : verificationId ? Outcome<std::string>::success(*verificationId)
                                            : Outcome<std::string>::failure(std::make_exception_ptr(
                                                  TavrineError::couldNotSendVerificationCodeToPhoneNumber())));
          });
        });
    return answerThenRelay(answer, textMessageVerificationRelay);
  }

  Single<PhoneAuthResult> signInWithPhoneCredential(const PhoneNumberVerificationViewModel& verification) override {
    // The code and its verification id are combined when the method is called; nothing is sent
    // until someone subscribes.
    auto credential = phoneAuthProvider->credential(verification.verificationId, verification.verificationCode);
    auto auth = firebaseAuth;
    return signInSingle<PhoneAuthResult>(
               [auth, credential](platform::identity::AuthResultCompletion done) { auth->signIn(credential, done); },
               [](const std::optional<platform::identity::AuthResult>& result,
                  const std::exception_ptr& error) -> PhoneAuthResult {
                 if (error) std::rethrow_exception(error);
                 if (!result || !result->user) throw TavrineError::couldNotSignUpWithPhoneNumber();
                 // Missing additional information counts as not a new user: the && stops before
                 // the dereference and gives false.
                 return PhoneAuthResult{result->user,
                                        result->additionalUserInfo && result->additionalUserInfo->isNewUser};
               })
        .observeOn(networkScheduler);
  }

  // The handle of the newest auth-state listener.
  std::optional<platform::identity::Auth::ListenerHandle> authStateChangeListener;

 private:
  // The parameters have the same names as the members. In the initializers the inner name is the
  // parameter, which has been moved from afterwards, so code added to the body would have to use
  // this-> to reach the member.
  AuthenticatorImpl(std::shared_ptr<platform::identity::Auth> firebaseAuth,
                    std::shared_ptr<platform::identity::PhoneAuthProvider> phoneAuthProvider,
                    std::shared_ptr<UserProvider> userProvider, platform::rx::SchedulerPtr networkScheduler,
                    std::shared_ptr<TavrineLogger> tavrineLogger, std::shared_ptr<OnboardingState> onboardingState,
                    std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                    std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                    std::shared_ptr<platform::cloud::Analytics> analytics)
      : firebaseAuth(std::move(firebaseAuth)),
        phoneAuthProvider(std::move(phoneAuthProvider)),
        networkScheduler(std::move(networkScheduler)),
        userProvider(std::move(userProvider)),
        onboardingState(std::move(onboardingState)),
        networkQueue(std::move(networkQueue)),
        userSettingsProvider(std::move(userSettingsProvider)),
        tavrineLogger(std::move(tavrineLogger)),
        analytics(std::move(analytics)) {}

  // The result of one relayed request. The caller subscribes to the relay
  // after the request has started, and a quick answer could come first: it
  // would be gone. So the request's own result is kept and given to a
  // subscriber that comes after it; the relay's later results follow.
  template <class T>
  struct Answer {
    // Covers both the stored result and its delivery to the relay, so that a subscriber sees the
    // two as one step.
    platform::Mutex mutex;
    std::optional<T> result GUARDED_BY(mutex);

    void accept(const platform::rx::PublishRelay<T>& relay, const T& value) {
      // If the lock were released between storing and relaying, a subscriber arriving in the gap
      // would get the value twice: once from result and once from the relay.
      platform::MutexLock lock(mutex);
      result = value;
      relay.accept(value);
    }
  };
  template <class T>
  static Observable<T> answerThenRelay(const std::shared_ptr<Answer<T>>& answer,
                                       const platform::rx::PublishRelay<T>& relay) {
    return Observable<T>::create([answer, relay](platform::rx::AnyObserver<T> observer) {
      // Under the lock the result is either still to come through the relay
      // or was accepted before this subscriber was on it.
      platform::MutexLock lock(answer->mutex);
      auto later = relay.subscribe([observer](const T& value) { observer.onNext(value); });
      // The result is not cleared, so every later subscriber gets it too. If the request answered
      // A before two subscribers came, both receive A first, and then B when a later request of
      // the same kind is answered.
      if (answer->result) observer.onNext(*answer->result);
      return later;
    });
  }

  // Runs `work` on the network queue while the authenticator lives.
  template <class F>
  static void onQueue(const std::weak_ptr<AuthenticatorImpl>& weak, F work) {
    // A strong reference is needed for a moment to reach the queue; it is released once the work
    // is queued.
    auto self = weak.lock();
    if (!self) return;
    // The queued work holds only a weak pointer and checks again, because the authenticator may
    // end while the work waits. While it runs, alive keeps the object from being destroyed under
    // it.
    self->networkQueue->async([weak, work = std::move(work)] {
      if (auto alive = weak.lock()) work(*alive);
    });
  }

  // A single over one identity request: `finish` turns its completion into
  // the value (or throws), on the network queue.
  template <class T, class Finish>
  Single<T> signInSingle(std::function<void(platform::identity::AuthResultCompletion)> start, Finish finish) {
    // start and finish are copied into the single, so each subscription runs start again and sends
    // its own request.
    std::weak_ptr<AuthenticatorImpl> weak = this->weak_from_this();
    return Single<T>::create([weak, start, finish](platform::rx::SingleObserver<T> observer) {
             start([weak, finish, observer](std::optional<platform::identity::AuthResult> result, std::exception_ptr error) {
               onQueue(weak, [finish, observer, result = std::move(result), error](AuthenticatorImpl&) {
                 // An optional is used so that T needs no default constructor. finish either
                 // returns a value or throws, so it is filled whenever the last line is reached.
                 std::optional<T> value;
                 try {
                   value = finish(result, error);
                 } catch (...) {
                   return observer.onError(std::current_exception());
                 }
                 // This stands outside the try block, so an exception thrown while the success is
                 // delivered is not reported as a second, failing end of the same single.
                 observer.onSuccess(*value);
               });
             });
             return platform::rx::Disposable();
           })
        .subscribeOn(networkScheduler);
  }

  // The common rule: the identity error unchanged, else the user, else `fallback`.
  Single<FirebaseUser> userResult(std::function<void(platform::identity::AuthResultCompletion)> start,
                                  TavrineError fallback) {
    // The error is tested before the user, so a completion carrying both counts as failed. The
    // fallback is thrown only when there is neither.
    return signInSingle<FirebaseUser>(
        std::move(start),
        [fallback](const std::optional<platform::identity::AuthResult>& result, const std::exception_ptr& error) {
          if (error) std::rethrow_exception(error);
          if (result && result->user) return result->user;
          throw fallback;
        });
  }

  static FirebaseUser userAfterSignUp(const std::optional<platform::identity::AuthResult>& result,
                                      const std::exception_ptr& error) {
    // The checks come before the print, which dereferences the result.
    if (error) std::rethrow_exception(error);
    if (!result || !result->user) throw TavrineError::unexpectedErrorDuringSignup();
    std::cout << "additional user info: " << authenticator_detail::describe(result->additionalUserInfo) << std::endl;
    return result->user;
  }

  template <class T>
  Single<T> completion(std::function<void(platform::identity::Completion)> start, T value) {
    std::weak_ptr<AuthenticatorImpl> weak = this->weak_from_this();
    // The identity completion carries no value, so the one to emit is fixed in advance and sent
    // only if there is no error.
    return Single<T>::create([weak, start, value](platform::rx::SingleObserver<T> observer) {
             start([weak, observer, value](std::exception_ptr error) {
               onQueue(weak, [observer, value, error](AuthenticatorImpl&) {
                 if (error) return observer.onError(error);
                 observer.onSuccess(value);
               });
             });
             return platform::rx::Disposable();
           })
        .subscribeOn(networkScheduler);
  }

  Single<FirebaseUserWithProvider> federatedSignIn(const platform::identity::Credential& credential,
                                                   std::string providerId) {
    // The client, credential and provider id are all copied, because the request starts later than
    // this call.
    auto auth = firebaseAuth;
    return signInSingle<FirebaseUserWithProvider>(
        [auth, credential](platform::identity::AuthResultCompletion done) { auth->signIn(credential, done); },
        [providerId](const std::optional<platform::identity::AuthResult>& result,
                     const std::exception_ptr& error) -> FirebaseUserWithProvider {
          if (error) std::rethrow_exception(error);
          if (result && result->user) {
            // A user may have entries for several providers, and the first with a matching id is
            // returned. With a password entry followed by a GitHub one, a GitHub sign-in skips the
            // first and returns the second. If none matches, the single fails just as it does
            // without a user.
            for (const auto& entry : result->user->providerData()) {
              if (entry.providerId == providerId) return {result->user, entry};
            }
          }
          throw TavrineError::unexpectedErrorDuringSignin();
        });
  }

  Single<bool> signOutStream() {
    std::weak_ptr<AuthenticatorImpl> weak = this->weak_from_this();
    // The sign-out runs on subscription, on the network scheduler; self keeps the authenticator
    // alive until it has finished.
    return Single<bool>::create([weak](platform::rx::SingleObserver<bool> observer) {
             if (auto self = weak.lock()) self->signOutFromFirebase(observer);
             return platform::rx::Disposable();
           })
        .subscribeOn(networkScheduler);
  }

  void signOutFromFirebase(const platform::rx::SingleObserver<bool>& observer) {
    std::shared_ptr<UserSignOutDelegate> delegate;
    {
      platform::MutexLock lock(listenerMutex_);
      // The delegate is taken under the lock but called after it is released, so its cleanup may
      // call setDelegate without blocking on the same mutex.
      delegate = delegate_.lock();
    }
    // The cleanup comes first, while the user is still signed in. It is not undone if the sign-out
    // below then fails.
    if (delegate) delegate->cleanUpAfterSignOut();
    try {
      firebaseAuth->signOut();
    } catch (...) {
      auto error = std::current_exception();
      tavrineLogger->logEvent(LogEvent::failureToSignout, error, "", __FILE__, "_signoutFromFirebase()", __LINE__);
      // Returning here keeps the signed-out event from the onboarding, as the user was not signed
      // out.
      return observer.onError(error);
    }
    // The onboarding is told before the single succeeds, so the event has already been sent when
    // the caller hears of the sign-out.
    onboardingState->eventStream.onNext(Types::userSignedOutEvent());
    observer.onSuccess(true);
  }

  // Holds just the newest session, which is all that a late subscriber needs.
  const platform::rx::ReplaySubject<Session> currentUserSession_{1};
  // Guards the delegate and the listener handles, which are reached from callers' threads as well
  // as the network scheduler.
  platform::Mutex listenerMutex_;
  std::weak_ptr<UserSignOutDelegate> delegate_ GUARDED_BY(listenerMutex_);
  std::vector<platform::identity::Auth::ListenerHandle> authStateChangeListeners_ GUARDED_BY(listenerMutex_);
  // Declared last and therefore destroyed first, so the session binding is disposed while the
  // members above still exist.
  platform::rx::DisposeBag disposeBag_;
};

}  // namespace tavrine
