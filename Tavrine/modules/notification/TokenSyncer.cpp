/*
 * Chains the settings streams, the provider's read, a pure merge step and the provider's write
 * into one observable. The merge sets requiresRemoteSync, and that flag alone decides whether the
 * write happens. Removal at sign-out is a separate path that starts from the cached record and
 * takes out one token. An instance must be owned by a shared_ptr, since both paths take a pointer
 * to it from enable_shared_from_this.
 */
#include "Tavrine/modules/notification/TokenSyncer.h"

#include "Tavrine/modules/notification/NotificationTokenProvider.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/Single.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

using platform::docdb::Timestamp;
using platform::rx::Observable;
using platform::rx::Single;

TokenSyncerImpl::TokenSyncerImpl(std::shared_ptr<const NotificationUserSettings> userSettingsProvider,
                                 std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                                 std::shared_ptr<const NotificationTokenProvider> notificationTokenProvider)
    : userSettingsProvider_(std::move(userSettingsProvider)),
      networkScheduler_(std::move(networkScheduler)),
      notificationTokenProvider_(std::move(notificationTokenProvider)) {}

// Builds the result from an empty record, so a stored token survives only if a branch copies it.
// Every branch that departs from the stored record sets the flag. The time comes in as an
// argument, so the result depends on the input alone.
NotificationTokenViewModel TokenSyncerImpl::merge(const TokenAndSignedInUser& input, Timestamp now) {
  NotificationTokenViewModel merged{input.signedInUser.id, {}, false};
  const std::string& token = input.newlyReceivedToken;
  if (!input.currentlySavedTokens) {
    merged.tokens[token] = now;
    merged.requiresRemoteSync = true;
    return merged;
  }
  const auto& stored = input.currentlySavedTokens->tokens;
  if (!stored.count(token)) {
    merged.tokens[token] = now;
    merged.requiresRemoteSync = true;
  }
  for (const auto& [storedToken, date] : stored) {
    // Whole seconds only. A date ahead of now gives a negative age and is kept as it is. An entry
    // read without a date carries the 2001 default, so it counts as very old.
    const std::int64_t age = now.seconds() - date.seconds();
    // This test comes before the expiry test, so this installation's own token is never dropped:
    // at 400 days it is renewed, while another's is left out.
    if (storedToken == token) {
      // At an age of 7,948,799 seconds the date stays and nothing needs writing; at 7,948,800,
      // exactly 92 days, it becomes now.
      if (age > renewalAge) {
        merged.tokens[storedToken] = now;
        merged.requiresRemoteSync = true;
      } else {
        merged.tokens[storedToken] = date;
      }
    } else if (age > expiryAge) {
      merged.requiresRemoteSync = true;
    } else {
      merged.tokens[storedToken] = date;
    }
  }
  return merged;
}

Observable<NotificationTokenViewModel> TokenSyncerImpl::syncTokens() {
  // The stages hold the syncer weakly, so a running stream does not keep it alive; once it is gone
  // they yield empty streams.
  std::weak_ptr<TokenSyncerImpl> weak = weak_from_this();
  const auto scheduler = networkScheduler_;
  using Pair = std::tuple<UserViewModel, std::string>;
  // Nothing is emitted until both sources have a value; after that a change of either gives a new
  // pair. Pairs with an empty user id or token are filtered out, and a newer pair replaces a read
  // still under way.
  return platform::rx::combineLatest(userSettingsProvider_->observableSignedInUser(),
                                     userSettingsProvider_->observableCloudMessagingToken())
      .observeOn(scheduler)
      .filter([](const Pair& pair) { return !std::get<0>(pair).id.empty() && !std::get<1>(pair).empty(); })
      .flatMapLatest([weak, scheduler](const Pair& pair) -> Observable<TokenAndSignedInUser> {
        const auto self = weak.lock();
        if (!self) return Observable<TokenAndSignedInUser>::empty();
        const auto& user = std::get<0>(pair);
        const auto& token = std::get<1>(pair);
        // The provider answers on the database's callback thread, so the result is moved back to
        // the scheduler before it is merged.
        return self->notificationTokenProvider_->getEntity(user.id)
            .asObservable()
            .observeOn(scheduler)
            .map([user, token](const std::optional<NotificationTokenViewModel>& saved) {
              return TokenAndSignedInUser{user, token, saved};
            });
      })
      .map([](const TokenAndSignedInUser& input) { return merge(input, Timestamp::now()); })
      .flatMapLatest([weak, scheduler](const NotificationTokenViewModel& merged) -> Observable<NotificationTokenViewModel> {
        const auto self = weak.lock();
        if (!self) return Observable<NotificationTokenViewModel>::empty();
        // An unchanged record is still emitted, without a database call.
        if (!merged.requiresRemoteSync) return Observable<NotificationTokenViewModel>::just(merged);
        return self->notificationTokenProvider_->createOrUpdate(merged).asObservable().observeOn(scheduler);
      });
}

Single<std::optional<NotificationTokenViewModel>> TokenSyncerImpl::removeCurrentToken(
    const std::optional<NotificationTokenViewModel>& record) {
  using Result = std::optional<NotificationTokenViewModel>;
  if (!record) return Single<Result>::just(std::nullopt);
  const auto token = userSettingsProvider_->cloudMessagingToken();
  if (!token) return Single<Result>::just(std::nullopt);
  NotificationTokenViewModel updated = *record;
  // With t1 as the current token, {t1, t2} is written as {t2}, and {t1} as an empty list. If the
  // token is not in the record, erase does nothing and the record is written all the same.
  updated.tokens.erase(*token);
  updated.requiresRemoteSync = true;
  return notificationTokenProvider_->createOrUpdate(updated)
      .observeOn(networkScheduler_)
      .map([](const NotificationTokenViewModel& written) { return Result(written); });
}

Single<bool> TokenSyncerImpl::removeCurrentTokenOfUser(const std::string& userId) {
  if (userId.empty()) return Single<bool>::just(true);  // no user applied yet: no record
  // A strong pointer, unlike in syncTokens: the syncer has to live until the cached read has
  // answered and the removal has started.
  auto self = shared_from_this();
  return notificationTokenProvider_->getCachedEntity(userId)
      .catchAndReturn(std::nullopt)
      .map([self](const std::optional<NotificationTokenViewModel>& record) {
        // Subscribing writes the removal here at once; its answer ends the kept bag.
        auto keep = std::make_shared<platform::rx::DisposeBag>();
        // A failed cache read arrives here as no record, for which nothing is written. The
        // handlers ignore the outcome, as the provider has already logged a failed write. They
        // hold the bag because it would otherwise be destroyed on return and dispose the
        // subscription.
        self->removeCurrentToken(record)
            .subscribe([keep](const std::optional<NotificationTokenViewModel>&) {}, [keep](std::exception_ptr) {})
            .disposed(*keep);
        return true;
      });
}

}  // namespace tavrine
