/*
 * Takes a phone number from the sign-up form to a saved account record in two steps.
 * sendVerificationCode requests the text message and keeps the resulting verification data;
 * verifyCode joins that data with the typed code, signs in, and looks up or writes the user
 * record. The form info must therefore be set before a code is sent, and a code sent before one is
 * checked. Both kept values are read and written under mutex_, since callers and the network
 * scheduler share them.
 */
#include "Tavrine/modules/auth/adapters/VerifyPhoneAdapter.h"

#include <chrono>

#include "Tavrine/modules/auth/AccountRecords.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/Constants.h"
#include "platform/identity/User.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
using Result = std::pair<std::optional<UserViewModel>, std::exception_ptr>;

VerifyPhoneAdapter::VerifyPhoneAdapter(std::shared_ptr<AppAuthenticator> authenticator, rx::SchedulerPtr networkScheduler,
                                       std::shared_ptr<UserProvider> userProvider,
                                       std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                                       std::shared_ptr<PhoneNumberPresenter> phoneNumberPresenter)
    : authenticator(std::move(authenticator)),
      networkScheduler(std::move(networkScheduler)),
      userProvider(std::move(userProvider)),
      entityIdGenerator(std::move(entityIdGenerator)),
      phoneNumberPresenter(std::move(phoneNumberPresenter)) {
  // Assigned in the body because an initializer list cannot name a member inherited from a base
  // class.
  workflow_ = ViewWorkflow::accountSetup;
}

void VerifyPhoneAdapter::setFormSignUpInfo(SignInOrUpViewModel info) {
  platform::MutexLock lock(mutex_);
  formSignUpInfo_ = std::move(info);
}

SignInOrUpViewModel VerifyPhoneAdapter::formSignUpInfo() const {
  platform::MutexLock lock(mutex_);
  return formSignUpInfo_;
}

PhoneNumberVerificationViewModel VerifyPhoneAdapter::formVerificationViewModel() const {
  platform::MutexLock lock(mutex_);
  return formVerificationViewModel_;
}

void VerifyPhoneAdapter::load() {
  std::weak_ptr<VerifyPhoneAdapter> weak = weak_from_this();
  // A single value, delayed, serves as a one-shot timer. The form info is read when the timer
  // fires, so a setFormSignUpInfo made during the two seconds still counts.
  rx::Observable<rx::Unit>::just(rx::Unit{})
      .observeOn(networkScheduler)
      .delay(std::chrono::seconds(2), networkScheduler)
      .subscribe([weak](rx::Unit) {
        if (auto self = weak.lock()) self->sendVerificationCode();
      })
      .disposed(disposeBag);
}

void VerifyPhoneAdapter::sendVerificationCode() {
  std::weak_ptr<VerifyPhoneAdapter> weak = weak_from_this();
  // One copy of the form serves both the request and its callback, so the stored verification
  // names the number that was texted even if the form changes meanwhile. A failed request leaves
  // any earlier verification in place.
  const auto info = formSignUpInfo();
  authenticator->verifyPhoneNumber(info.dialingCodeWithPrefix + info.phoneNumber)
      .take(1)
      .observeOn(networkScheduler)
      .subscribe([weak, info](const Outcome<std::string>& outcome) {
        auto self = weak.lock();
        if (!self) return;
        if (!outcome.isSuccess()) {
          self->verificationCodeInfoRelay.accept(Outcome<PhoneNumberVerificationViewModel>::failure(outcome.error()));
          return;
        }
        PhoneNumberVerificationViewModel verification{
            info.dialingCodeWithPrefix, info.phoneNumber, outcome.value(), "",
            self->phoneNumberPresenter->presentablePhoneNumber(info.dialingCodeWithPrefix, info.phoneNumber)};
        {
          // Stored before the relay announces it, so a subscriber that reacts by calling
          // verifyCode finds the new data. The lock ends with this block, leaving subscribers free
          // to call the getters that take it.
          platform::MutexLock lock(self->mutex_);
          self->formVerificationViewModel_ = verification;
        }
        self->verificationCodeInfoRelay.accept(Outcome<PhoneNumberVerificationViewModel>::success(verification));
      })
      .disposed(disposeBag);
}

// Builds the record to save for this account. With an existing record, its id is reused, so the
// save targets the same record, and its creation date and creator are kept; without one, a new id
// is generated. Apart from the names and number set below, the remaining fields come from
// newAccountRecord and not from the existing record.
UserViewModel VerifyPhoneAdapter::makeNewUser(const std::string& firebaseUserId, const std::optional<UserViewModel>& existing) {
  const auto now = platform::docdb::Timestamp::now();
  const auto info = formSignUpInfo();
  UserViewModel user = newAccountRecord(existing ? existing->id : entityIdGenerator->newDocumentId(), firebaseUserId, now);
  if (existing) {
    user.creationDate = existing->creationDate;
    user.createdBy = existing->createdBy;
  }
  const std::string unknown = platform::strings::localized("common_unknown");
  // A filled-in form name wins, then the existing record's name, then the localized unknown text.
  // With a blank form field and an existing "Ana" the result is "Ana"; with no existing record it
  // is the unknown text.
  user.firstName = !isBlank(info.firstName) ? info.firstName : existing ? existing->firstName : unknown;
  user.lastName = !isBlank(info.lastName) ? info.lastName : existing ? existing->lastName : unknown;
  user.phoneNumber = info.dialingCodeWithPrefix + std::string(compositeIdSeparator) + info.phoneNumber;
  return user;
}

void VerifyPhoneAdapter::verifyCode(const std::string& code) {
  std::weak_ptr<VerifyPhoneAdapter> weak = weak_from_this();
  auto verification = formVerificationViewModel();
  verification.verificationCode = code;
  verification.presentablePhoneNumber =
      phoneNumberPresenter->presentablePhoneNumber(verification.dialingCodeWithPrefix, verification.phoneNumber);
  // Must have the same shape as the number makeNewUser writes, or the lookup would miss saved
  // records. For "+44" and "123" the separator stands between the two parts, while the text
  // message request uses plain "+44123".
  const std::string storedNumber =
      verification.dialingCodeWithPrefix + std::string(compositeIdSeparator) + verification.phoneNumber;
  auto network = networkScheduler;
  authenticator->signInWithPhoneCredential(verification)
      .observeOn(network)
      .flatMap([weak, network, storedNumber](const PhoneAuthResult& signIn) {
        auto self = weak.lock();
        // never() ends the chain silently: with the adapter gone, neither handler below has anyone
        // to report to.
        if (!self) return rx::Single<UserSession>::never();
        return self->userProvider->findOwnOrInvitedRecord("", storedNumber, signIn.user->uid())
            .observeOn(network)
            .flatMap([weak, signIn](const std::optional<UserViewModel>& found) {
              auto self = weak.lock();
              if (!self) return rx::Single<UserSession>::never();
              const std::string uid = signIn.user->uid();
              auto session = [user = signIn.user](const UserViewModel& record) { return UserSession{record, user}; };
              // A returning user's own record is used without a write. If the sign-in reports a
              // new user, even a record already carrying this uid is rebuilt and saved under its
              // old id. When nothing adoptable is found, makeNewUser gets nullopt and a fresh id
              // is used.
              if (found && found->firebaseUserId == uid && !signIn.isNewUser) {
                return rx::Single<UserSession>::just(session(*found));
              }
              // Another account's record is never rewritten; a placeholder is adopted.
              const bool adoptable = found && (found->firebaseUserId == uid || isInvitedPlaceholder(*found));
              const UserViewModel record = self->makeNewUser(uid, adoptable ? found : std::nullopt);
              return self->userProvider->saveOwnRecord(record).map(session);
            });
      })
      .subscribe(
          [weak](const UserSession& session) {
            if (auto self = weak.lock()) self->signupResultRelay.accept(Result{session.signedInUser, nullptr});
          },
          [weak](std::exception_ptr error) {
            if (auto self = weak.lock()) self->signupResultRelay.accept(Result{std::nullopt, error});
          })
      .disposed(disposeBag);
}

}  // namespace tavrine
