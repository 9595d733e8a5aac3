/*
 * Gathers the typed sign-up values, publishes whether they may be submitted, and turns an e-mail
 * request into an identity account plus a user record. bindForm must run first: it routes edits to
 * validateForm and button taps to signUpWithEmail. Both signUpInfo and makeNewUser read the relays
 * at the moment of the call, so the record takes its names from the form as it stands once the
 * account exists.
 */
#include "Tavrine/modules/auth/adapters/SignUpAdapter.h"

#include "Tavrine/modules/auth/AccountRecords.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/FormRules.h"
#include "Tavrine/users/ContactMatching.h"
#include "platform/identity/User.h"

namespace tavrine {

namespace rx = platform::rx;
using SignUpOutcome = std::pair<std::optional<UserViewModel>, std::exception_ptr>;

// The two nulls sit where UpdateUserAdapter hands the base its permission resolver and settings
// provider. Parameters share names with members and are moved from, so a constructor body would
// see the emptied parameters.
SignUpAdapter::SignUpAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                             std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                             std::shared_ptr<AppAuthenticator> authenticator, std::shared_ptr<UserProvider> userProvider,
                             std::shared_ptr<PasswordValidator> passwordValidator)
    : BaseCreateEntityAdapter(std::move(genericScheduler), std::move(networkScheduler), nullptr, nullptr,
                              std::move(entityIdGenerator)),
      authenticator(std::move(authenticator)),
      userProvider(std::move(userProvider)),
      passwordValidator(std::move(passwordValidator)) {}

// Needs the adapter to be owned by a shared_ptr already, since shared_from_this throws otherwise;
// it cannot be called from the constructor.
void SignUpAdapter::bindForm() {
  setCanUserEditEntity(true);
  std::weak_ptr<SignUpAdapter> weak = std::static_pointer_cast<SignUpAdapter>(shared_from_this());
  didClickonSignUpByEmail.asObservable()
      .observeOn(networkScheduler)
      .subscribe([weak](rx::Unit) {
        if (auto self = weak.lock()) self->signUpWithEmail();
      })
      .disposed(disposeBag);
  // Capturing `this` is fine here because the lambda runs only inside bindForm; the subscription
  // it creates keeps just the weak pointer. A BehaviorRelay replays its value on subscribing, so
  // the eight bindings below also trigger the first validations without any typing.
  auto revalidate = [this, weak](const auto& relay) {
    relay.asObservable()
        .observeOn(genericScheduler)
        .subscribe([weak](const auto&) {
          if (auto self = weak.lock()) self->validateForm();
        })
        .disposed(disposeBag);
  };
  revalidate(firstNameRelay);
  revalidate(lastNameRelay);
  revalidate(emailAddressRelay);
  revalidate(passwordRelay);
  revalidate(dialingCodeWithPrefixRelay);
  revalidate(phoneNumberRelay);
  revalidate(signupMethodRelay);
  revalidate(tosAcceptanceRelay);
}

// Names and accepted terms are required for every method, the anonymous one included. After that
// only the chosen method's fields count: a phone sign-up with a code and number is valid even if
// the e-mail is blank. For e-mail, seven password characters fail and eight pass.
void SignUpAdapter::validateForm() {
  auto valid = [&] {
    if (isBlank(firstNameRelay.value()) || isBlank(lastNameRelay.value()) || !tosAcceptanceRelay.value()) return false;
    switch (signupMethodRelay.value()) {
      case SignUpMethod::phone:
        return !isBlank(dialingCodeWithPrefixRelay.value()) && !isBlank(phoneNumberRelay.value());
      case SignUpMethod::anonymous:
        return true;
      default: {
        const std::string email = emailAddressRelay.value();
        const std::string password = passwordRelay.value();
        return !isBlank(email) && containsEmailAddress(email) && !isBlank(password) && characterCount(password) >= 8;
      }
    }
  };
  publishValidity(valid());
}

SignInOrUpViewModel SignUpAdapter::signUpInfo() const {
  SignInOrUpViewModel info;
  info.firstName = trimmed(firstNameRelay.value());
  info.lastName = trimmed(lastNameRelay.value());
  info.signupMethod = signupMethodRelay.value();
  info.isNewUser = true;
  // Only the chosen method's fields are filled, so an address typed before switching to phone
  // stays out of the result.
  switch (info.signupMethod) {
    case SignUpMethod::phone:
      info.dialingCodeWithPrefix = trimmed(dialingCodeWithPrefixRelay.value());
      info.phoneNumber = trimmed(phoneNumberRelay.value());
      break;
    case SignUpMethod::anonymous:
      break;
    default:
      info.emailAddress = lowercasedEmail(trimmed(emailAddressRelay.value()));
      info.password = trimmed(passwordRelay.value());
  }
  return info;
}

UserViewModel SignUpAdapter::makeNewUser(const std::string& firebaseUserId, const std::optional<UserViewModel>& existing) {
  const auto now = platform::docdb::Timestamp::now();
  const auto info = signUpInfo();
  UserViewModel user = newAccountRecord(existing ? existing->id : entityIdGenerator->newDocumentId(), firebaseUserId, now);
  // These two must follow newAccountRecord, which was given the current time; they put back the
  // original creation data. Nothing else but the id is carried over from the existing record.
  if (existing) {
    user.creationDate = existing->creationDate;
    user.createdBy = existing->createdBy;
  }
  user.firstName = info.firstName;
  user.lastName = info.lastName;
  user.email = info.emailAddress;
  return user;
}

void SignUpAdapter::signUpWithEmail() {
  std::weak_ptr<SignUpAdapter> weak = std::static_pointer_cast<SignUpAdapter>(shared_from_this());
  // Address and password are copied now, so typing during the request cannot change what is
  // checked and what is submitted.
  const std::string email = lowercasedEmail(emailAddressRelay.value());
  const std::string password = passwordRelay.value();
  auto network = networkScheduler;
  // The password check precedes createUser, so a rejected password leaves no account behind. The
  // record comes last because it needs the new uid. An error in any step skips the rest and
  // reaches the single error handler.
  passwordValidator->rejectCommonPassword(password)
      .observeOn(network)
      .flatMap([weak, email, password, network](bool) {
        auto self = weak.lock();
        // never() neither emits nor fails, so the chain simply stops once the adapter is gone.
        if (!self) return rx::Single<FirebaseUser>::never();
        return self->authenticator->createUser(email, password).observeOn(network);
      })
      .flatMap([weak, network](const FirebaseUser& firebaseUser) {
        auto self = weak.lock();
        if (!self) return rx::Single<UserSession>::never();
        // Not yet verified: the record is the account's own, never a placeholder found by address.
        const UserViewModel record = self->makeNewUser(firebaseUser->uid(), std::nullopt);
        return self->userProvider->saveOwnRecord(record).observeOn(network).map(
            [firebaseUser](const UserViewModel& saved) { return UserSession{saved, firebaseUser}; });
      })
      .subscribe(
          [weak](const UserSession& session) {
            if (auto self = weak.lock()) self->signupResultRelay.accept(SignUpOutcome{session.signedInUser, nullptr});
          },
          [weak](std::exception_ptr error) {
            if (auto self = weak.lock()) self->signupResultRelay.accept(SignUpOutcome{std::nullopt, error});
          })
      .disposed(disposeBag);
}

SignUpAdapter::~SignUpAdapter() = default;

}  // namespace tavrine
