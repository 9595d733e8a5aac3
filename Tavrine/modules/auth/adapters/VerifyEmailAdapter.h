#pragma once
// The logic of the e-mail verification screen: the label naming the user,
// the verification e-mail (sent two seconds after loading, and again on
// request), and the re-check of the verified flag on every reload request.
// Once the address is verified, an invited person's placeholder record with
// that address takes the place of the account's own record before the
// verified flag is reported, so the pending invitations reach the user.
// Threads: the pipelines run on the network scheduler.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Tavrine/modules/auth/provider/AuthTypes.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "Tavrine/users/UserProvider.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class VerifyEmailAdapter : public BaseNonSpecializedAdapter, public std::enable_shared_from_this<VerifyEmailAdapter> {
 public:
  VerifyEmailAdapter(std::shared_ptr<AppAuthenticator> authenticator, platform::rx::SchedulerPtr networkScheduler,
                     platform::rx::Observable<UserViewModel> signedInUser,
                     std::shared_ptr<PhoneNumberPresenter> phoneNumberPresenter, std::shared_ptr<UserProvider> userProvider);

  const std::shared_ptr<AppAuthenticator> authenticator;
  const platform::rx::SchedulerPtr networkScheduler;
  // The signed-in user kept in the user settings.
  const platform::rx::Observable<UserViewModel> signedInUser;
  const std::shared_ptr<PhoneNumberPresenter> phoneNumberPresenter;
  const std::shared_ptr<UserProvider> userProvider;
  const platform::rx::PublishRelay<std::string> signedInUserNameRelay;
  const platform::rx::PublishRelay<Outcome<FirebaseUser>> emailVerificationLinkSentResultRelay;
  const platform::rx::PublishRelay<bool> didUserVerifiedEmailRelay;
  const platform::rx::PublishRelay<platform::rx::Unit> requestToReloadUserSessionRelay;

  void load();
  void sendVerificationEmail();
  std::optional<UserSession> userSession() const;

 private:
  platform::rx::Single<bool> adoptPlaceholderOnce(const UserSession& session);
  mutable platform::Mutex mutex_;
  std::optional<UserSession> userSession_ GUARDED_BY(mutex_);
  bool forwarding_ GUARDED_BY(mutex_) = false;
  // The hand-over to an invitation, once started: it runs to its end even
  // when a newer reload replaces the one waiting for it.
  std::optional<platform::rx::ReplaySubject<bool>> adoption_;
};

}  // namespace tavrine
