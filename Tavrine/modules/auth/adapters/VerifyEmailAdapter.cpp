/*
 * Runs e-mail verification as three pipelines started by load: one publishes the user's label, one
 * stores the session and requests the first mail, and one reloads the session on request and
 * publishes whether the address is verified. A verified result passes through adoptPlaceholderOnce
 * before it reaches the relay. The stored session and the two run-once markers are shared between
 * threads under mutex_. A shared_ptr must own the adapter when load runs, because the callbacks
 * reach it through weak_from_this and do nothing once that has expired.
 */
#include "Tavrine/modules/auth/adapters/VerifyEmailAdapter.h"

#include <chrono>

#include "Tavrine/modules/auth/AccountRecords.h"
#include "Tavrine/users/ContactMatching.h"
#include "platform/identity/User.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::docdb::Timestamp;

VerifyEmailAdapter::VerifyEmailAdapter(std::shared_ptr<AppAuthenticator> authenticator, rx::SchedulerPtr networkScheduler,
                                       rx::Observable<UserViewModel> signedInUser,
                                       std::shared_ptr<PhoneNumberPresenter> phoneNumberPresenter,
                                       std::shared_ptr<UserProvider> userProvider)
    : authenticator(std::move(authenticator)),
      networkScheduler(std::move(networkScheduler)),
      signedInUser(std::move(signedInUser)),
      phoneNumberPresenter(std::move(phoneNumberPresenter)),
      userProvider(std::move(userProvider)) {}

std::optional<UserSession> VerifyEmailAdapter::userSession() const {
  platform::MutexLock lock(mutex_);
  return userSession_;
}

void VerifyEmailAdapter::load() {
  // The subscriptions live in the adapter's own disposeBag, so a strong capture would make a cycle
  // that keeps the adapter alive.
  std::weak_ptr<VerifyEmailAdapter> weak = weak_from_this();
  auto presenter = phoneNumberPresenter;
  signedInUser.observeOn(networkScheduler)
      .map([presenter](const UserViewModel& user) { return user.contactLabel(*presenter); })
      .subscribe([weak](const std::string& label) {
        if (auto self = weak.lock()) self->signedInUserNameRelay.accept(label);
      })
      .disposed(disposeBag);

  auto network = networkScheduler;
  // The session is stored before the delay, so it is in place when the mail falls due. take(1)
  // keeps later session changes from sending more mails; if the first value is empty,
  // sendVerificationEmail returns without a request.
  authenticator->currentUserSession()
      .asObservable()
      .take(1)
      .observeOn(network)
      .doOnNext([weak](const std::optional<UserSession>& session) {
        if (auto self = weak.lock()) {
          platform::MutexLock lock(self->mutex_);
          self->userSession_ = session;
        }
      })
      .delay(std::chrono::seconds(2), network)
      .subscribe([weak](const std::optional<UserSession>&) {
        if (auto self = weak.lock()) self->sendVerificationEmail();
      })
      .disposed(disposeBag);

  // combineLatest needs a value from both sides, so nothing is checked before the first reload
  // request; after that a new session value triggers a check too. The catchError sits on the inner
  // stream: a failed reload publishes nothing, and the outer pipeline stays alive for the next
  // request.
  rx::combineLatest(authenticator->currentUserSession().asObservable(), requestToReloadUserSessionRelay.asObservable())
      .compactMap([](const std::tuple<std::optional<UserSession>, rx::Unit>& latest) { return std::get<0>(latest); })
      .flatMapLatest([weak](const UserSession& session) -> rx::Observable<bool> {
        auto self = weak.lock();
        if (!self) return rx::Observable<bool>::empty();
        return session.reload()
            .flatMap([weak](const UserSession& reloaded) -> rx::Single<bool> {
              const bool verified = reloaded.firebaseUser && reloaded.firebaseUser->isEmailVerified();
              auto self = weak.lock();
              if (!verified || !self) return rx::Single<bool>::just(verified);
              return self->adoptPlaceholderOnce(reloaded);
            })
            .asObservable()
            .catchError([](std::exception_ptr) { return rx::Observable<bool>::empty(); });
      })
      .observeOn(network)
      .subscribe([weak](bool verified) {
        if (auto self = weak.lock()) self->didUserVerifiedEmailRelay.accept(verified);
      })
      .disposed(disposeBag);
}

// The first caller starts the hand-over and leaves a one-value replay subject in adoption_; later
// callers wait on it or get its stored answer. The session must have a non-null firebaseUser,
// which the verified check in load ensures.
rx::Single<bool> VerifyEmailAdapter::adoptPlaceholderOnce(const UserSession& session) {
  if (!userProvider) return rx::Single<bool>::just(true);
  std::optional<rx::ReplaySubject<bool>> done;
  {
    platform::MutexLock lock(mutex_);
    if (adoption_) return adoption_->asObservable().take(1).asSingle();
    adoption_.emplace(1);
    done = adoption_;
  }
  const auto email = session.firebaseUser->email();
  const UserViewModel own = session.signedInUser;
  if (!email || email->empty() || !sameEmail(*email, own.email)) {
    done->onNext(true);
    return rx::Single<bool>::just(true);
  }
  auto provider = userProvider;
  const std::string uid = session.firebaseUser->uid();
  // The adopted record is written first and the own record retired only after that write succeeds,
  // so a failed first write leaves the own record as it was.
  provider->findInvitedPlaceholder(*email, "")
      .flatMap([provider, own, uid](const std::optional<UserViewModel>& found) -> rx::Single<bool> {
        if (!found || !isInvitedPlaceholder(*found) || found->id == own.id) return rx::Single<bool>::just(true);
        const auto now = Timestamp::now();
        return provider->saveOwnRecord(adoptedPlaceholder(*found, uid, own, now))
            .flatMap([provider, own, now](const UserViewModel&) { return provider->saveOwnRecord(retiredRecord(own, now)); })
            .map([](const UserViewModel&) { return true; });
      })
      // The verification stands even when the hand-over could not be written.
      .subscribe([subject = *done](bool) { subject.onNext(true); },
                 [subject = *done](std::exception_ptr) { subject.onNext(true); })
      .disposed(disposeBag);
  return done->asObservable().take(1).asSingle();
}

void VerifyEmailAdapter::sendVerificationEmail() {
  const auto session = userSession();
  if (!session || !session->firebaseUser) return;
  auto results = authenticator->sendEmailVerification(session->firebaseUser);
  platform::MutexLock lock(mutex_);
  // Later calls still go to the authenticator but stop here, so the relay never has more than one
  // subscription feeding it.
  if (forwarding_) return;
  forwarding_ = true;
  std::weak_ptr<VerifyEmailAdapter> weak = weak_from_this();
  results.observeOn(networkScheduler)
      .subscribe([weak](const Outcome<FirebaseUser>& outcome) {
        if (auto self = weak.lock()) self->emailVerificationLinkSentResultRelay.accept(outcome);
      })
      .disposed(disposeBag);
}

}  // namespace tavrine
