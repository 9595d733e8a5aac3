/*
 * Signs a person in and sees to it that the account has a user record. The sign-in methods hand
 * the authenticator's result and a record builder to findOrCreateRecord, which looks for a record
 * by account id and otherwise writes a new one or adopts an invitation. The outcome goes out on
 * signInResultRelay, or on a relay of its own for guests. Actions read the form relays when
 * called, so these must be filled first. Callbacks hold the adapter weakly, and an answer that
 * comes after it is gone is dropped.
 */
#include "Tavrine/modules/auth/adapters/SignInAdapter.h"

#include "Tavrine/modules/auth/AccountRecords.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/FormRules.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/users/ContactMatching.h"
#include "Tavrine/users/UserProvider.h"
#include "platform/identity/User.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::docdb::Timestamp;

namespace {

// Stored like a real name when Apple or Google leaves a name part out.
constexpr const char* kNotProvided = "not_provided";

// The error for an account without a record whose builder could not make one either.
std::exception_ptr missingProfile() {
  return std::make_exception_ptr(TavrineError::basicProfileInformationNeededToSignUp());
}

}  // namespace

SignInAdapter::SignInAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                             std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                             std::shared_ptr<AppAuthenticator> authenticator, std::shared_ptr<UserProvider2> userProvider,
                             std::shared_ptr<PersonNameParser> personNameParser)
    : BaseCreateEntityAdapter(std::move(genericScheduler), std::move(networkScheduler), nullptr, nullptr,
                              std::move(entityIdGenerator)),
      authenticator(std::move(authenticator)),
      userProvider(std::move(userProvider)),
      personNameParser(std::move(personNameParser)) {}

// The cast is needed because shared_from_this comes from a base class. The adapter must already be
// owned by a shared_ptr, so this cannot be called from the constructor.
std::weak_ptr<SignInAdapter> SignInAdapter::weakSelf() {
  return std::static_pointer_cast<SignInAdapter>(shared_from_this());
}

void SignInAdapter::setUnhashedNonce(std::string nonce) {
  platform::MutexLock lock(nonceMutex_);
  unhashedNonce_ = std::move(nonce);
}

// Returns a copy made under the lock, so the caller can go on using it while another thread sets a
// new one.
std::string SignInAdapter::unhashedNonce() const {
  platform::MutexLock lock(nonceMutex_);
  return unhashedNonce_;
}

void SignInAdapter::bindForm() {
  setCanUserEditEntity(true);
  auto weak = weakSelf();
  // `this` is used only while bindForm runs, to reach the scheduler and the disposeBag. The
  // lasting subscription gets the weak pointer.
  auto revalidate = [this, weak](const auto& relay) {
    relay.asObservable()
        .observeOn(genericScheduler)
        .subscribe([weak](const auto&) {
          if (auto self = weak.lock()) self->validateForm();
        })
        .disposed(disposeBag);
  };
  revalidate(emailAddressRelay);
  revalidate(passwordRelay);
  revalidate(dialingCodeWithPrefixRelay);
  revalidate(phoneNumberRelay);
  revalidate(signinMethodRelay);
  revalidate(tosAcceptanceRelay);
  // Sent last, when all the subscriptions that validate the form are in place.
  formReadySubject.onNext(rx::Unit{});
}

void SignInAdapter::validateForm() {
  bool valid = true;
  switch (signinMethodRelay.value()) {
    case SignUpMethod::email:
      valid = !isBlank(emailAddressRelay.value()) && !isBlank(passwordRelay.value());
      break;
    case SignUpMethod::phone:
      valid = !isBlank(dialingCodeWithPrefixRelay.value()) && !isBlank(phoneNumberRelay.value());
      break;
    case SignUpMethod::anonymous:
      valid = tosAcceptanceRelay.value();
      break;
    // The other methods have no fields to check here, so the form counts as valid.
    default:
      break;
  }
  publishValidity(valid);
}

// Copies just the fields of the chosen method. A password typed before switching to phone stays
// out of the result.
SignInOrUpViewModel SignInAdapter::signInInfo() const {
  SignInOrUpViewModel info;
  info.signupMethod = signinMethodRelay.value();
  if (info.signupMethod == SignUpMethod::email) {
    info.emailAddress = emailAddressRelay.value();
    info.password = passwordRelay.value();
  }
  if (info.signupMethod == SignUpMethod::phone) {
    info.dialingCodeWithPrefix = dialingCodeWithPrefixRelay.value();
    info.phoneNumber = phoneNumberRelay.value();
  }
  return info;
}

UserViewModel SignInAdapter::makeGuestUser(const std::string& firebaseUserId) {
  UserViewModel user = newAccountRecord(entityIdGenerator->newDocumentId(), firebaseUserId, Timestamp::now());
  user.isAnonymous = true;
  return user;
}

UserViewModel SignInAdapter::makeAppleUser(const std::string& firebaseUserId, const AppleIdCredential& credential) {
  UserViewModel user = newAccountRecord(entityIdGenerator->newDocumentId(), firebaseUserId, Timestamp::now());
  const auto& name = credential.fullName;
  // Only a missing part gets the placeholder: " Ann " becomes "Ann", and a part of blanks becomes
  // empty.
  user.firstName = name && name->givenName ? trimmed(*name->givenName) : kNotProvided;
  user.lastName = name && name->familyName ? trimmed(*name->familyName) : kNotProvided;
  user.email = credential.email.value_or("");
  return user;
}

UserViewModel SignInAdapter::makeGoogleUser(const std::string& firebaseUserId, const GoogleProfile& profile) {
  UserViewModel user = newAccountRecord(entityIdGenerator->newDocumentId(), firebaseUserId, Timestamp::now());
  // Without a given name the full name is used whole, so "Grace Hopper" ends up in firstName.
  user.firstName = profile.givenName.value_or(profile.name);
  user.lastName = profile.familyName.value_or(kNotProvided);
  user.email = profile.email;
  return user;
}

UserViewModel SignInAdapter::makeGithubUser(const std::string& firebaseUserId,
                                            const platform::identity::ProviderInfo& entry) {
  UserViewModel user = newAccountRecord(entityIdGenerator->newDocumentId(), firebaseUserId, Timestamp::now());
  std::tie(user.firstName, user.lastName) = personNameParser->parse(entry.displayName);
  user.email = entry.email.value_or("");
  return user;
}

// The builder runs only if the account has no record. Its empty result ends the chain with an
// error, though the identity sign-in has already succeeded by then. awaitWrite chooses how a new
// record is saved.
rx::Single<UserSession> SignInAdapter::findOrCreateRecord(rx::Single<FirebaseUser> signIn, RecordBuilder build,
                                                          bool awaitWrite) {
  auto weak = weakSelf();
  auto network = networkScheduler;
  return signIn.observeOn(network).flatMap([weak, network, build, awaitWrite](const FirebaseUser& firebaseUser) {
    auto self = weak.lock();
    // With the adapter gone nobody is left to tell, so the chain stays silent instead of failing.
    if (!self) return rx::Single<UserSession>::never();
    return self->userProvider->fetchUser(firebaseUser->uid())
        .observeOn(network)
        .flatMap([weak, network, build, awaitWrite, firebaseUser](const std::optional<UserViewModel>& found) {
          // A record that exists is returned as it is; nothing in it is refreshed from the
          // provider's profile.
          if (found) return rx::Single<UserSession>::just(UserSession{*found, firebaseUser});
          auto self = weak.lock();
          if (!self) return rx::Single<UserSession>::never();
          auto record = build(firebaseUser);
          if (!record) return rx::Single<UserSession>::error(missingProfile());
          auto provider = self->userProvider;
          auto write = [provider, awaitWrite](const UserViewModel& user) {
            return awaitWrite ? provider->saveOwnRecord(user) : provider->save(user);
          };
          auto session = [firebaseUser](const UserViewModel& saved) { return UserSession{saved, firebaseUser}; };
          // Only an address the identity service verified may claim an invited person's record.
          const auto verifiedEmail = firebaseUser->isEmailVerified() ? firebaseUser->email() : std::nullopt;
          // The invitation search needs a verified address that also matches the one in the built
          // record. Guests, whose record has no address, skip it and get their new record at once.
          if (!verifiedEmail || record->email.empty() || !sameEmail(*verifiedEmail, record->email)) {
            return write(*record).observeOn(network).map(session);
          }
          const UserViewModel built = *record;
          return provider->findInvitedPlaceholder(built.email, "")
              .observeOn(network)
              .flatMap([provider, write, built, firebaseUser](const std::optional<UserViewModel>& existing) {
                // The found record must still pass as an open invitation before it is taken over.
                // If it does not, or none was found, the built record is written.
                if (existing && isInvitedPlaceholder(*existing)) {
                  // Adoption uses saveOwnRecord whatever awaitWrite says.
                  return provider->saveOwnRecord(
                      adoptedPlaceholder(*existing, firebaseUser->uid(), built, Timestamp::now()));
                }
                return write(built);
              })
              .observeOn(network)
              .map(session);
        });
  });
}

// Turns both endings into a value on the relay. A failure is thus an ordinary item, and the relay
// can serve the next attempt.
void SignInAdapter::report(rx::Single<UserSession> chain) {
  auto weak = weakSelf();
  chain
      .subscribe(
          [weak](const UserSession& session) {
            if (auto self = weak.lock()) self->signInResultRelay.accept(Outcome<FirebaseUser>::success(session.firebaseUser));
          },
          [weak](std::exception_ptr error) {
            if (auto self = weak.lock()) self->signInResultRelay.accept(Outcome<FirebaseUser>::failure(error));
          })
      .disposed(disposeBag);
}

// The write is awaited here, so success means the record has been saved. An account that has its
// record already passes straight through.
void SignInAdapter::signInWithEmailAndPassword() {
  auto weak = weakSelf();
  // A sign-up whose record write failed gets its record now.
  report(findOrCreateRecord(
      authenticator->signInWithEmail(emailAddressRelay.value(), passwordRelay.value()),
      [weak](const FirebaseUser& user) -> std::optional<UserViewModel> {
        auto self = weak.lock();
        if (!self) return std::nullopt;
        UserViewModel record = newAccountRecord(self->entityIdGenerator->newDocumentId(), user->uid(), Timestamp::now());
        const auto displayName = user->displayName();
        // An account without a display name gets the localized word for unknown in both parts; the
        // parser would give "--" for it.
        if (displayName && !isBlank(*displayName)) {
          std::tie(record.firstName, record.lastName) = self->personNameParser->parse(displayName);
        } else {
          record.firstName = record.lastName = platform::strings::localized("common_unknown");
        }
        record.email = user->email().value_or("");
        return record;
      },
      true));
}

// Does not go through report, because the guest screen is given the whole user record and not just
// the identity user.
void SignInAdapter::signInAnonymously() {
  auto weak = weakSelf();
  findOrCreateRecord(authenticator->signInAnonymously(),
                     [weak](const FirebaseUser& user) -> std::optional<UserViewModel> {
                       auto self = weak.lock();
                       if (!self) return std::nullopt;
                       return self->makeGuestUser(user->uid());
                     },
                     false)
      .subscribe(
          [weak](const UserSession& session) {
            if (auto self = weak.lock()) self->signInAnonymouslyResultRelay.accept({session.signedInUser, nullptr});
          },
          [weak](std::exception_ptr error) {
            if (auto self = weak.lock()) self->signInAnonymouslyResultRelay.accept({std::nullopt, error});
          })
      .disposed(disposeBag);
}

void SignInAdapter::signIn(const AppleIdCredential& credential) {
  auto weak = weakSelf();
  report(findOrCreateRecord(authenticator->signIn(credential, unhashedNonce()),
                            [weak, credential](const FirebaseUser& user) -> std::optional<UserViewModel> {
                              auto self = weak.lock();
                              // Without an address no new record can be built. This matters at a
                              // first sign-in only: when a record exists the builder is not run,
                              // so a returning user gets in without one.
                              if (!self || !credential.email) return std::nullopt;
                              return self->makeAppleUser(user->uid(), credential);
                            },
                            false));
}

void SignInAdapter::signIn(const GoogleUser& googleUser) {
  auto weak = weakSelf();
  // googleUser is copied into the builder, which runs after this call has returned, when the
  // caller's object may be gone.
  report(findOrCreateRecord(authenticator->signIn(googleUser),
                            [weak, googleUser](const FirebaseUser& user) -> std::optional<UserViewModel> {
                              auto self = weak.lock();
                              if (!self || !googleUser.profile) return std::nullopt;
                              return self->makeGoogleUser(user->uid(), *googleUser.profile);
                            },
                            false));
}

namespace {

// The identity user of a credential sign-in, with the provider entry kept
// for the record builder.
rx::Single<FirebaseUser> keepingEntry(rx::Single<FirebaseUserWithProvider> signIn,
                                      std::shared_ptr<std::optional<platform::identity::ProviderInfo>> entry) {
  // The map step fills the entry before the user moves on to findOrCreateRecord, so the builder
  // finds it set. Both sides share the pointer because they run at different times.
  return signIn.map([entry](const FirebaseUserWithProvider& result) {
    *entry = result.providerInfo;
    return result.user;
  });
}

}  // namespace

void SignInAdapter::signInWithGithubCredential(const platform::identity::Credential& credential) {
  auto weak = weakSelf();
  // Made anew for each call, so two sign-ins under way at once cannot read each other's entry.
  auto entry = std::make_shared<std::optional<platform::identity::ProviderInfo>>();
  report(findOrCreateRecord(keepingEntry(authenticator->signInWithGithubCredential(credential), entry),
                            [weak, entry](const FirebaseUser& user) -> std::optional<UserViewModel> {
                              auto self = weak.lock();
                              // The order counts: the entry must be known to exist before its
                              // address is looked at.
                              if (!self || !*entry || !(*entry)->email) return std::nullopt;
                              return self->makeGithubUser(user->uid(), **entry);
                            },
                            false));
}

// Takes the same path as GitHub, with an entry of its own and a different builder, and also needs
// an address to make a new record.
void SignInAdapter::signInWithMicrosoftCredential(const platform::identity::Credential& credential) {
  auto weak = weakSelf();
  auto entry = std::make_shared<std::optional<platform::identity::ProviderInfo>>();
  report(findOrCreateRecord(keepingEntry(authenticator->signInWithMicrosoftCredential(credential), entry),
                            [weak, entry](const FirebaseUser& user) -> std::optional<UserViewModel> {
                              auto self = weak.lock();
                              if (!self || !*entry || !(*entry)->email) return std::nullopt;
                              return self->makeMicrosoftUser(user->uid(), **entry);
                            },
                            false));
}

SignInAdapter::~SignInAdapter() = default;

}  // namespace tavrine
