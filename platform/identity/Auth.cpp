/*
 * Runs the identity session of one client: service calls go through the Auth's serial queue (the
 * revocation at sign-out uses a worker), and a TokenGrant that comes back becomes a User's state
 * and the keychain item. Auth holds its User strongly and the User points back weakly, so a User
 * may outlive its client. User calls pass through runWithToken, which takes a token from
 * validIdToken, calls the service and feeds any new account or grant to apply. Each class has its
 * own mutex_, released before the service, the keychain or a listener is called.
 */
#include "platform/identity/Auth.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <nlohmann/json.hpp>

#include "platform/identity/IdentityError.h"
#include "platform/prefs/Keychain.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/json/ParseJson.h"

namespace platform::identity {

namespace {

// A token counts as spent this long before its end, so one handed out has time to reach the
// service. A token ending at 3,600,000 ms is reused while the clock is below 3,300,000.
constexpr std::int64_t kRefreshMarginMs = 5 * 60'000;

// Just these two codes mean that the refresh token will not work again. Other failures, such as an
// unreachable service, must leave the account signed in, so validIdToken and restore both ask here
// before they forget anything.
bool endsSession(const IdentityError& e) {
  return e.code() == IdentityErrorCode::invalidRefreshToken || e.code() == IdentityErrorCode::userNotFound;
}

// The account as the keychain item keeps it, for a start without the service.
nlohmann::json optionalText(const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); }
// A missing key, a null and a value that is not a string all read as no value. The writer above
// stores an empty optional as null, so it comes back empty.
std::optional<std::string> optionalText(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
}
nlohmann::json storedAccount(const AccountInfo& a) {
  // Begun as an array so that an account without providers is written as an empty list and not as
  // null.
  nlohmann::json providers = nlohmann::json::array();
  for (const auto& p : a.providers)
    providers.push_back({{"providerId", p.providerId}, {"uid", p.uid}, {"displayName", optionalText(p.displayName)},
                         {"email", optionalText(p.email)}, {"phoneNumber", optionalText(p.phoneNumber)}});
  return {{"uid", a.uid},
          {"isAnonymous", a.isAnonymous},
          {"emailVerified", a.emailVerified},
          {"email", optionalText(a.email)},
          {"phoneNumber", optionalText(a.phoneNumber)},
          {"displayName", optionalText(a.displayName)},
          {"providers", providers},
          {"createdAtMs", a.createdAtMs},
          {"lastSignInAtMs", a.lastSignInAtMs}};
}
std::optional<AccountInfo> storedAccount(const nlohmann::json& j) {
  // The uid is the one field an account cannot do without. The others fall back to false, 0, an
  // empty list or no value when their key is absent.
  if (!j.is_object() || !j.contains("uid") || !j["uid"].is_string()) return std::nullopt;
  AccountInfo a;
  a.uid = j["uid"].get<std::string>();
  a.isAnonymous = j.value("isAnonymous", false);
  a.emailVerified = j.value("emailVerified", false);
  a.email = optionalText(j, "email");
  a.phoneNumber = optionalText(j, "phoneNumber");
  a.displayName = optionalText(j, "displayName");
  if (auto it = j.find("providers"); it != j.end() && it->is_array())
    for (const auto& p : *it)
      if (p.is_object())
        a.providers.push_back({p.value("providerId", ""), p.value("uid", ""), optionalText(p, "displayName"),
                               optionalText(p, "email"), optionalText(p, "phoneNumber")});
  a.createdAtMs = j.value("createdAtMs", std::int64_t{0});
  a.lastSignInAtMs = j.value("lastSignInAtMs", std::int64_t{0});
  return a;
}

}  // namespace

// ---- User ----

User::User(std::weak_ptr<Auth> auth, const TokenGrant& grant) : auth_(std::move(auth)) {
  // The braces need auth_ in place already, because expiryOnOurClock reads the client's clock
  // through it. No lock is taken, as no other thread can know the object yet.
  state_ = {grant.account, grant.idToken, expiryOnOurClock(grant), grant.refreshToken};
}

// The token's lifetime counted from its arrival: a clock behind the issuer's
// would otherwise send it for minutes after it ended (and the server refuses
// those writes for good), one ahead would drop it early.
std::int64_t User::expiryOnOurClock(const TokenGrant& grant) const {
  // Both times come from the issuer, so their difference holds whatever our clock says. Issued at
  // 1,000,000 and ending at 4,600,000 gives 3,600,000; if our clock reads 400,000 on arrival, the
  // token ends at 4,000,000 here.
  const std::int64_t lifetime = grant.idTokenExpiresAtMs - grant.idTokenIssuedAtMs;
  auto auth = auth_.lock();
  // Without a client clock, an issue time or a positive lifetime there is nothing to count from,
  // and the issuer's end time is taken as it is.
  if (!auth || grant.idTokenIssuedAtMs <= 0 || lifetime <= 0) return grant.idTokenExpiresAtMs;
  return auth->now() + lifetime;
}

// Hands out a copy made under the lock. Code that needs fields which belong together, such as a
// token and its end, must take one copy; two getter calls may fall on either side of an apply.
User::State User::state() const {
  MutexLock lock(mutex_);
  return state_;
}

std::string User::uid() const { return state().account.uid; }
bool User::isAnonymous() const { return state().account.isAnonymous; }
bool User::isEmailVerified() const { return state().account.emailVerified; }
std::optional<std::string> User::email() const { return state().account.email; }
std::optional<std::string> User::phoneNumber() const { return state().account.phoneNumber; }
std::optional<std::string> User::displayName() const { return state().account.displayName; }
std::vector<ProviderInfo> User::providerData() const { return state().account.providers; }
std::string User::refreshToken() const { return state().refreshToken; }

std::optional<std::int64_t> User::creationDateMs() const {
  const auto ms = state().account.createdAtMs;
  // Zero stands for an unknown time, which is also what storedAccount fills in when the key is
  // absent.
  return ms ? std::optional(ms) : std::nullopt;
}
std::optional<std::int64_t> User::lastSignInDateMs() const {
  const auto ms = state().account.lastSignInAtMs;
  return ms ? std::optional(ms) : std::nullopt;
}

void User::apply(const TokenGrant& grant) {
  // Worked out before the lock is taken, since it reaches into the Auth and may call the clock
  // function supplied in the options.
  const std::int64_t expires = expiryOnOurClock(grant);
  {
    MutexLock lock(mutex_);
    state_.account = grant.account;
    state_.idToken = grant.idToken;
    state_.idTokenExpiresAtMs = expires;
    // A grant without a refresh token leaves the old one in place; overwriting it with nothing
    // would leave the next refresh without a token to send.
    if (!grant.refreshToken.empty()) state_.refreshToken = grant.refreshToken;
  }
  // Must stay outside the block above: persist reads this user back through state(), which takes
  // mutex_ again.
  keepIfSignedIn();
}

void User::apply(const AccountInfo& account) {
  {
    MutexLock lock(mutex_);
    // Replaces the account alone. The tokens and their end time stay, because a lookup or a
    // profile change that returns an AccountInfo brings no new ones.
    state_.account = account;
  }
  keepIfSignedIn();
}

// The keychain keeps the signed-in account's newest refresh token and the
// account as last seen (what a start without the service signs in with).
void User::keepIfSignedIn() {
  auto auth = auth_.lock();
  // Compared by object and not by uid: a User that is signed out but still held somewhere must not
  // write itself over the item of the account that followed it.
  if (auth && auth->currentUser().get() == this) auth->persist(*this);
}

std::string User::validIdToken(bool forceRefresh) {
  auto auth = auth_.lock();
  if (!auth) fail(IdentityErrorCode::noSignedInUser);
  // Runs on the client's queue in this file's uses, so refreshes happen one after another: a
  // second caller finds the token the first one fetched instead of spending the refresh token
  // again. The service call below blocks the queue while it lasts.
  const State s = state();
  if (!forceRefresh && auth->now() < s.idTokenExpiresAtMs - kRefreshMarginMs) return s.idToken;
  try {
    const TokenGrant grant = auth->service_->refresh(s.refreshToken);
    apply(grant);  // each refresh replaces the refresh token: the keychain keeps the new one
    return grant.idToken;
  } catch (const IdentityError& e) {
    // The client is signed out before the error travels on, so by the time a completion sees the
    // error, currentUser() no longer returns this user.
    if (endsSession(e)) auth->forget(*this);
    throw;
  }
}

// Never refreshes and never waits for the queue, so it can be called from any thread. No value
// means that the caller has to go through getIDToken.
std::optional<std::string> User::currentIdToken() const {
  auto auth = auth_.lock();
  if (!auth) return std::nullopt;
  const State s = state();
  // A user made by restoreUnchecked has no token until its first refresh, hence the test for an
  // empty one.
  if (s.idToken.empty() || auth->now() >= s.idTokenExpiresAtMs - kRefreshMarginMs) return std::nullopt;
  return s.idToken;
}

void User::run(std::function<void()> work, Completion done) {
  // The client is gone: nobody is left to answer.
  if (auto auth = auth_.lock()) auth->runPlain(std::move(work), std::move(done));
}

namespace {

// Calls `call` with a valid token, once more with a fresh one when the
// service finds the token expired (its clock ran ahead of ours).
template <class F>
auto withToken(const std::function<std::string(bool)>& token, F&& call) {
  try {
    return call(token(false));
  } catch (const IdentityError& e) {
    // Only an expired token is worth a second try. Any other error goes straight to the caller, as
    // does whatever the second call throws, so the service sees the call twice at most.
    if (e.code() != IdentityErrorCode::tokenExpired) throw;
  }
  return call(token(true));
}

}  // namespace

void User::runWithToken(std::function<void(IdentityService&, const std::string&)> call, Completion done) {
  // The queued work owns the user, so the call finishes even if the caller drops its last pointer.
  // This needs a User that is held by a shared_ptr, as those made here are.
  auto self = shared_from_this();
  run(
      [self, call = std::move(call)] {
        // Not null here: runPlain holds the Auth for as long as the work runs, which makes it
        // right to use auth without a test below.
        auto auth = self->auth_.lock();
        withToken([self](bool force) { return self->validIdToken(force); }, [&](const std::string& token) {
          call(*auth->service_, token);
          return 0;
        });
      },
      std::move(done));
}

namespace {

// Turns the plain completion of a queued job into one that carries an AuthResult. The new-user
// flag is always false, because link and reauthenticate act on an account that exists already.
Completion answeringWithUser(std::shared_ptr<User> user, std::string provider, AuthResultCompletion done) {
  return [user = std::move(user), provider = std::move(provider), done = std::move(done)](std::exception_ptr e) {
    if (!done) return;
    if (e) return done(std::nullopt, e);
    done(AuthResult{user, AdditionalUserInfo{provider, false}}, nullptr);
  };
}

}  // namespace

void User::getIDToken(bool forceRefresh, TokenCompletion done) {
  auto self = shared_from_this();
  // Carries the token from the work to its completion. Both run on the queue, one after the other,
  // so it needs no lock; after an error it is still empty and is not read.
  auto token = std::make_shared<std::optional<std::string>>();
  run([self, forceRefresh, token] { *token = self->validIdToken(forceRefresh); },
      [done = std::move(done), token](std::exception_ptr e) {
        if (done) done(e ? std::nullopt : *token, e);
      });
}

void User::reload(Completion done) {
  auto self = shared_from_this();
  runWithToken([self](IdentityService& service, const std::string& t) { self->apply(service.lookup(t)); }, std::move(done));
}

void User::sendEmailVerification(Completion done) {
  runWithToken([](IdentityService& service, const std::string& t) { service.sendEmailVerification(t); }, std::move(done));
}

void User::sendEmailVerificationBeforeUpdatingEmail(std::string newEmail, Completion done) {
  runWithToken([newEmail](IdentityService& service, const std::string& t) { service.sendVerifyBeforeUpdateEmail(t, newEmail); },
               std::move(done));
}

void User::updatePassword(std::string password, Completion done) {
  auto self = shared_from_this();
  runWithToken(
      [self, password](IdentityService& service, const std::string& t) {
        self->apply(service.updatePassword(t, password));  // a new refresh token: every older one has ended
      },
      std::move(done));
}

void User::updateDisplayName(std::string displayName, Completion done) {
  auto self = shared_from_this();
  runWithToken([self, displayName](IdentityService& service,
                                   const std::string& t) { self->apply(service.updateDisplayName(t, displayName)); },
               std::move(done));
}

void User::ProfileChangeRequest::commitChanges(Completion done) {
  // With no name set there is nothing to send, yet the completion still goes through the queue, so
  // it arrives in order and never from inside this call.
  if (!displayName) {
    user_->run([] {}, std::move(done));
    return;
  }
  user_->updateDisplayName(*displayName, std::move(done));
}

void User::link(Credential credential, AuthResultCompletion done) {
  auto self = shared_from_this();
  const std::string provider = credential.credentialProviderId();
  // The grant lands in this same User, so pointers held elsewhere see the new provider at once.
  // Since current_ does not change, no auth-state listener is called.
  runWithToken([self, credential](IdentityService& service,
                                  const std::string& t) { self->apply(service.linkCredential(t, credential)); },
               answeringWithUser(self, provider, std::move(done)));
}

void User::unlink(std::string providerId, Completion done) {
  auto self = shared_from_this();
  runWithToken([self, providerId](IdentityService& service,
                                  const std::string& t) { self->apply(service.unlinkProvider(t, providerId)); },
               std::move(done));
}

void User::reauthenticate(Credential credential, AuthResultCompletion done) {
  auto self = shared_from_this();
  const std::string provider = credential.credentialProviderId();
  runWithToken([self, credential](IdentityService& service,
                                  const std::string& t) { self->apply(service.reauthenticate(t, credential)); },
               answeringWithUser(self, provider, std::move(done)));
}

void User::deleteAccount(Completion done) {
  auto self = shared_from_this();
  runWithToken(
      [self](IdentityService& service, const std::string& t) {
        // Deletion comes first: if the service refuses, the exception skips forget and the account
        // stays signed in.
        service.deleteAccount(t);
        if (auto auth = self->auth_.lock()) auth->forget(*self);
      },
      std::move(done));
}

// ---- Auth ----

std::shared_ptr<Auth> Auth::make(std::shared_ptr<IdentityService> service, std::shared_ptr<prefs::Keychain> keychain,
                                 AuthOptions options) {
  // The constructor is private, which rules out make_shared. Restoring waits until a shared_ptr
  // owns the object, because restore hands weak_from_this() to the User it makes.
  std::shared_ptr<Auth> auth(new Auth(std::move(service), std::move(keychain), std::move(options)));
  std::weak_ptr<Auth> weak = auth;
  // Queued before anyone else can hold the Auth, so it is the first job. The weak pointer keeps a
  // waiting job from holding a dropped client alive.
  auth->async([weak] {
    if (auto self = weak.lock()) self->restore();
  });
  return auth;
}

// The queue's label is read from options_, the member, since the parameter has been moved from by
// then. options_ must therefore stay declared before queue_.
Auth::Auth(std::shared_ptr<IdentityService> service, std::shared_ptr<prefs::Keychain> keychain, AuthOptions options)
    : service_(std::move(service)),
      keychain_(std::move(keychain)),
      options_(std::move(options)),
      queue_(rx::DispatchQueue::serial(options_.queueLabel)) {}

Auth::~Auth() = default;

std::int64_t Auth::now() const {
  if (options_.clockMs) return options_.clockMs();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void Auth::async(std::function<void()> work) { queue_->async(std::move(work)); }

void Auth::waitUntilIdle() {
  // On the queue itself, sync would wait for the very job that is calling it.
  if (queue_->isCurrent()) return;
  queue_->sync([] {});
}

std::shared_ptr<User> Auth::currentUser() const {
  MutexLock lock(mutex_);
  return current_;
}

void Auth::restore() {
  const auto item = keychain_->read(options_.keychainKey);
  // With no item, or one that cannot be read, the client starts with nobody signed in and the
  // keychain is left as it was.
  if (item.status != prefs::Keychain::Status::ok) return;
  const auto json = platform::parseJsonOrDiscarded(item.secret);
  // An item that is not a JSON object gives an empty token, which the handler below treats as an
  // item to be removed.
  const std::string refreshToken = json.is_object() ? json.value("refreshToken", "") : "";
  try {
    const TokenGrant grant = service_->refresh(refreshToken);
    auto user = std::make_shared<User>(weak_from_this(), grant);
    // No listener is called from here: each one is primed by a later job and gets this user as its
    // first value.
    setCurrentUser(user);
    persist(*user);  // the refresh replaced the stored token
  } catch (const IdentityError& e) {
    // A session that ended elsewhere is forgotten; one that could not be
    // checked now (the service out of reach) stays signed in with the
    // account as last seen: its calls get a token once the service answers.
    if (endsSession(e) || refreshToken.empty()) {
      // An item without a refresh token goes at any IdentityError, since nothing in it could get a
      // token later.
      keychain_->remove(options_.keychainKey);
      return;
    }
    restoreUnchecked(item.secret, refreshToken);
  } catch (const std::exception&) {
    restoreUnchecked(item.secret, refreshToken);
  }
}

void Auth::restoreUnchecked(const std::string& secret, const std::string& refreshToken) {
  const auto item = platform::parseJsonOrDiscarded(secret);
  // An item that is not an object yields no account, and the next line then stops before
  // item.value, which would throw on it.
  auto account = storedAccount(item.is_object() ? item.value("account", nlohmann::json()) : nlohmann::json());
  if (!account || account->uid != item.value("uid", "")) return;  // stored before accounts were kept
  // The grant has no ID token, so currentIdToken gives nothing until a refresh through the queue
  // has succeeded.
  TokenGrant grant;
  grant.refreshToken = refreshToken;
  grant.account = std::move(*account);
  setCurrentUser(std::make_shared<User>(weak_from_this(), grant));
}

void Auth::persist(const User& user) {
  const nlohmann::json item = {
      {"uid", user.uid()}, {"refreshToken", user.refreshToken()}, {"account", storedAccount(user.state().account)}};
  // Without a working keychain the sign-in lasts for this run only.
  keychain_->store(options_.keychainKey, item.dump());
}

void Auth::forget(const User& user) {
  {
    MutexLock lock(mutex_);
    // A former user whose refresh fails late must not sign out the one who came after. The lock
    // ends with this block because setCurrentUser takes it again.
    if (current_.get() != &user) return;
  }
  keychain_->remove(options_.keychainKey);
  setCurrentUser(nullptr);
}

void Auth::setCurrentUser(std::shared_ptr<User> user) {
  std::vector<std::shared_ptr<AuthStateListener>> listeners;
  {
    MutexLock lock(mutex_);
    // The same object again is no change: a repeated sign-in to the current account, which
    // signedIn answers with the same User, tells the listeners nothing.
    if (current_ == user) return;
    current_ = user;
    for (const auto& entry : listeners_) {
      // A listener still waiting for its first call is left out; that call reads current_ when it
      // runs and so already includes this change.
      if (entry.primed) listeners.push_back(entry.listener);
    }
  }
  // Called on the queue: listeners see changes in order.
  auto notify = [listeners, user] {
    for (const auto& listener : listeners) (*listener)(user);
  };
  // On the queue the listeners run before this returns, so a sign-in's listeners hear of it before
  // its completion does. From another thread, as in signOut, they are queued and may run after the
  // caller has moved on. Either way mutex_ is free, and a listener may call back into the Auth.
  if (queue_->isCurrent()) {
    notify();
  } else {
    async(notify);
  }
}

std::shared_ptr<User> Auth::signedIn(const TokenGrant& grant) {
  std::shared_ptr<User> current = currentUser();
  // The same account keeps its User object, so code that holds it sees the new tokens. Another uid
  // gets a new object and the old one is left unchanged.
  if (current && current->uid() == grant.account.uid) {
    current->apply(grant);
  } else {
    current = std::make_shared<User>(weak_from_this(), grant);
  }
  // A new User is not current yet, so its own keepIfSignedIn would store nothing. Storing before
  // the switch means that listeners find the item in place.
  persist(*current);
  setCurrentUser(current);
  return current;
}

Auth::ListenerHandle Auth::addAuthStateDidChangeListener(AuthStateListener listener) {
  auto shared = std::make_shared<AuthStateListener>(std::move(listener));
  ListenerHandle handle;
  {
    MutexLock lock(mutex_);
    handle = nextHandle_++;
    listeners_.push_back({handle, shared, false});
  }
  std::weak_ptr<Auth> weak = weak_from_this();
  async([weak, shared, handle] {
    auto self = weak.lock();
    if (!self) return;
    std::shared_ptr<User> user;
    {
      MutexLock lock(self->mutex_);
      auto it = std::find_if(self->listeners_.begin(), self->listeners_.end(),
                             [&](const ListenerEntry& entry) { return entry.handle == handle; });
      // Removed before its first call came up, so it gets none.
      if (it == self->listeners_.end()) return;
      // Set under the same lock that reads current_. A change before this point is in the value
      // read, and one after it finds the entry primed, so none is missed or told twice.
      it->primed = true;
      user = self->current_;
    }
    (*shared)(user);
  });
  return handle;
}

void Auth::removeAuthStateDidChangeListener(ListenerHandle handle) {
  MutexLock lock(mutex_);
  std::erase_if(listeners_, [&](const ListenerEntry& entry) { return entry.handle == handle; });
}

void Auth::runSignIn(std::function<TokenGrant()> call, AuthResultCompletion done) {
  std::weak_ptr<Auth> weak = weak_from_this();
  async([weak, call = std::move(call), done = std::move(done)] {
    auto self = weak.lock();
    if (!self) return;
    std::optional<AuthResult> result;
    std::exception_ptr error;
    try {
      const TokenGrant grant = call();
      // Inside the try, so a failure while the account is being made current or stored also
      // reaches the completion.
      result = AuthResult{self->signedIn(grant), AdditionalUserInfo{grant.signInProvider, grant.isNewUser}};
    } catch (...) {
      error = std::current_exception();
    }
    // Outside the try, so an exception thrown by the completion itself cannot lead to a second
    // call of it.
    if (done) done(std::move(result), error);
  });
}

void Auth::signInAnonymously(AuthResultCompletion done) {
  auto service = service_;
  runSignIn([service] { return service->signInAnonymously(); }, std::move(done));
}

void Auth::signIn(std::string email, std::string password, AuthResultCompletion done) {
  signIn(Credential::emailPassword(std::move(email), std::move(password)), std::move(done));
}

void Auth::createUser(std::string email, std::string password, AuthResultCompletion done) {
  auto service = service_;
  runSignIn([service, email, password] { return service->createAccount(email, password); }, std::move(done));
}

void Auth::signIn(Credential credential, AuthResultCompletion done) {
  auto service = service_;
  runSignIn([service, credential] { return service->signInWithCredential(credential); }, std::move(done));
}

void Auth::signOut() {
  std::shared_ptr<User> user = currentUser();
  if (!user) return;
  // The keychain goes first because it can refuse: the exception then leaves current_ as it was.
  // An item that was already missing does not count as a refusal.
  const auto status = keychain_->remove(options_.keychainKey);
  if (status == prefs::Keychain::Status::failed) fail(IdentityErrorCode::keychain);
  setCurrentUser(nullptr);
  // Signed out here at once: the server is told on a worker, so a sign-out
  // never waits on the network. Failing that (the server away), the token
  // ends with the account's next password change.
  rx::DispatchQueue::global()->async([service = service_, token = user->refreshToken()] {
    // The job holds its own service pointer and a copy of the token, so it can finish after the
    // Auth is gone. An exception has no one to go to here and is dropped.
    try {
      service->revokeRefreshToken(token);
    } catch (const std::exception&) {
    }
  });
}

void Auth::runPlain(std::function<void()> work, Completion done) {
  std::weak_ptr<Auth> weak = weak_from_this();
  async([weak, work = std::move(work), done = std::move(done)] {
    // Held until the completion has returned; runWithToken relies on this while it uses the
    // service.
    auto alive = weak.lock();
    if (!alive) return;
    std::exception_ptr error;
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    if (done) done(error);
  });
}

void Auth::sendPasswordReset(std::string email, Completion done) {
  auto service = service_;
  runPlain([service, email] { service->sendPasswordReset(email); }, std::move(done));
}

void Auth::confirmPasswordReset(std::string code, std::string newPassword, Completion done) {
  auto service = service_;
  runPlain([service, code, newPassword] { service->confirmPasswordReset(code, newPassword); }, std::move(done));
}

void Auth::applyActionCode(std::string code, Completion done) {
  std::weak_ptr<Auth> weak = weak_from_this();
  async([weak, code, done = std::move(done)] {
    auto self = weak.lock();
    if (!self) return;
    std::exception_ptr error;
    try {
      self->service_->applyActionCode(code);
    } catch (...) {
      error = std::current_exception();
    }
    // The outcome of the code is settled by now. The reload runs before the completion, so a
    // caller told of success normally finds the new address or verified flag on the user already.
    if (auto user = self->currentUser(); user && !error) {
      try {
        user->apply(withToken([user](bool force) { return user->validIdToken(force); },
                              [&](const std::string& t) { return self->service_->lookup(t); }));
      } catch (const std::exception&) {
        // The code is applied; the user sees it at the next reload.
      }
    }
    if (done) done(error);
  });
}

void Auth::verifyPhoneNumber(std::string phoneNumber,
                             std::function<void(std::optional<std::string>, std::exception_ptr)> done) {
  std::weak_ptr<Auth> weak = weak_from_this();
  auto service = service_;
  async([weak, service, phoneNumber, done = std::move(done)] {
    auto alive = weak.lock();
    if (!alive) return;
    std::optional<std::string> verificationId;
    std::exception_ptr error;
    try {
      verificationId = service->sendPhoneVerificationCode(phoneNumber);
    } catch (...) {
      error = std::current_exception();
    }
    if (done) done(verificationId, error);
  });
}

}  // namespace platform::identity
