/*
 * Serves user records from live listeners, one-time queries and single writes. Lists of ids are
 * split into sorted batches, each with a shared listener that feeds a replaying stream, and the
 * streams are combined into one list. Snapshots become view models and hop to networkQueue before
 * they reach a stream. The batch caches and the account feed are shared state under mutex_. The
 * look-ups go through one matching routine, and the look-ups and writes capture the reference
 * rather than the provider, so they do not need it to stay alive.
 */
#include "Tavrine/users/UserProvider.h"

#include <algorithm>

#include "Tavrine/data/StoreFailureText.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/users/ContactMatching.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
namespace docdb = platform::docdb;
using Users = std::vector<UserViewModel>;

// The document's own id overwrites an "id" field in the data, so a record with a stale or absent
// "id" still gets the right one. `data` is taken by value, and the caller's map is not changed.
UserViewModel userFromDocument(const std::string& documentId, docdb::Map data) {
  data["id"] = documentId;
  return UserDbModel::initFromDictionary(data).toViewModel();
}

namespace {

// When several records carry the same account id, the first in the snapshot's order is taken.
std::optional<UserViewModel> firstUser(const docdb::QuerySnapshot& snapshot) {
  if (snapshot.documents.empty()) return std::nullopt;
  const auto& document = snapshot.documents.front();
  return userFromDocument(document.documentID(), document.dataCopy());
}

// The key follows the order of the ids: {"a", "b"} gives "a", the separator, then "b", while {"b",
// "a"} gives another key. observeUsers sorts before batching for this reason.
std::string batchKey(const std::vector<std::string>& batch) {
  std::string key;
  for (const auto& id : batch) {
    if (!key.empty()) key += compositeIdSeparator;
    key += id;
  }
  return key;
}

}  // namespace

// The one listener on the signed-in account's record and the stream it
// feeds; replaced whole at the sign-out clean-up, so a late snapshot of the
// old listener cannot reach the next account's stream.
struct UserProvider::AccountFeed {
  docdb::ListenerRegistration userByFirebaseIdListener;
  // Keeps the last record, so a later subscriber does not wait for the next snapshot.
  rx::ReplaySubject<std::optional<UserViewModel>> userByFirebaseAuthIdRelay{1};
};

UserProvider::UserProvider(std::shared_ptr<const TavrineDataReference> reference,
                           std::shared_ptr<rx::DispatchQueue> networkQueue, rx::SchedulerPtr networkScheduler,
                           std::shared_ptr<UserBatchCreator> arrayOfArraysCreator)
    : BaseProvider(std::move(networkQueue)),
      reference(std::move(reference)),
      networkScheduler(std::move(networkScheduler)),
      arrayOfArraysCreator(std::move(arrayOfArraysCreator)) {}

// Empty ids are dropped and the rest sorted, so {"c", "", "a"} and {"a", "c"} lead to the same
// batches and share their listeners. Repeated ids are kept. The list is ordered within a batch
// only: with one batch created in 2020 and 2024 and the next in 2021, the 2021 user comes last.
rx::Observable<Users> UserProvider::observeUsers(const std::vector<std::string>& ids) {
  std::vector<std::string> sorted;
  std::copy_if(ids.begin(), ids.end(), std::back_inserter(sorted), [](const std::string& id) { return !id.empty(); });
  std::sort(sorted.begin(), sorted.end());
  const auto batches = arrayOfArraysCreator->makeBatches(sorted);
  if (batches.empty()) return rx::Observable<Users>::just(Users{});

  std::vector<rx::Observable<Users>> streams;
  streams.reserve(batches.size());
  for (const auto& batch : batches) streams.push_back(batchObservable(batch));
  std::weak_ptr<UserProvider> weak = weak_from_this();
  // combineLatest emits only once each batch has delivered its first list; after that, a change in
  // one batch emits the whole joined list again. An error in one batch ends the combined stream.
  return rx::combineLatest(std::move(streams))
      .observeOn(networkScheduler)
      .map([weak](const std::vector<Users>& perBatch) {
        auto self = weak.lock();
        // Once the provider is gone there is no creator to join with, so the subscriber gets an
        // empty list.
        if (!self) return Users{};
        Users joined = self->arrayOfArraysCreator->joinBatches(perBatch);
        // Deleted users are removed here and not in the batch stream, so the cached streams still
        // carry them.
        std::erase_if(joined, [](const UserViewModel& u) { return u.isDeleted; });
        return joined;
      });
}

// Returns the cached stream of the batch or attaches a new listener. The key must come from sorted
// ids, or the same users would get a second listener.
rx::Observable<Users> UserProvider::batchObservable(const std::vector<std::string>& batch) {
  const std::string key = batchKey(batch);
  // Held from the look-up to the emplace below, so two callers with the same batch cannot both
  // attach a listener.
  platform::MutexLock lock(mutex_);
  if (auto it = identifiableCollectionObservables.find(key); it != identifiableCollectionObservables.end()) {
    return it->second;
  }
  // The callback holds its own handle to this subject and only a weak pointer to the provider, so
  // a listener does not keep the provider alive. The buffer of one gives a later subscriber the
  // latest list at once.
  rx::ReplaySubject<Users> subject(1);
  std::weak_ptr<UserProvider> weak = weak_from_this();
  docdb::Array values(batch.begin(), batch.end());
  auto registration =
      reference->mainCollection()
          .whereField(docdb::FieldPath::documentId(), docdb::FilterOp::In, std::move(values))
          .addSnapshotListener([weak, subject, key](const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
            auto self = weak.lock();
            if (!self) return;
            if (!status.ok()) {
              const std::string message = storeFailureText(status);
              self->networkQueue->async([weak, subject, key, message] {
                // A failed batch is forgotten, so that observing it again listens anew.
                if (auto provider = weak.lock()) {
                  // The registration is taken out of the map under the lock, but remove() is
                  // called after the lock is released.
                  std::optional<docdb::ListenerRegistration> failed;
                  {
                    platform::MutexLock lock(provider->mutex_);
                    if (auto it = provider->identifiableFirestoreListeners.find(key);
                        it != provider->identifiableFirestoreListeners.end()) {
                      failed = it->second;
                      provider->identifiableFirestoreListeners.erase(it);
                    }
                    // Both entries go before the error is sent. A subject that has failed would
                    // replay its error to new subscribers, so a subscriber that retries on the
                    // error must no longer find it in the cache.
                    provider->identifiableCollectionObservables.erase(key);
                  }
                  if (failed) failed->remove();
                }
                subject.onError(std::make_exception_ptr(TavrineError::cannotDownloadUsers(message)));
              });
              return;
            }
            Users users;
            users.reserve(snapshot.documents.size());
            for (const auto& document : snapshot.documents) {
              users.push_back(userFromDocument(document.documentID(), document.dataCopy()));
            }
            self->networkQueue->async([subject, users = std::move(users)]() mutable {
              // Oldest first; users with equal creation dates keep the order of the snapshot.
              std::stable_sort(users.begin(), users.end(), [](const UserViewModel& a, const UserViewModel& b) {
                return a.creationDate < b.creationDate;
              });
              subject.onNext(users);
            });
          });
  // A registration still stored under this key is detached before it is overwritten, as its handle
  // would otherwise be lost.
  if (auto old = identifiableFirestoreListeners.find(key); old != identifiableFirestoreListeners.end()) {
    old->second.remove();
  }
  identifiableFirestoreListeners[key] = registration;
  auto stream = subject.asObservable();
  identifiableCollectionObservables.emplace(key, stream);
  return stream;
}

// Only the call that creates the feed uses `firebaseUserId`. With the feed in place, a call with
// another id gets the first account's stream, until cleanUpAfterSignOut() drops the feed.
rx::Observable<std::optional<UserViewModel>> UserProvider::observeUserByFirebaseUserId(const std::string& firebaseUserId) {
  std::shared_ptr<AccountFeed> feed;
  {
    platform::MutexLock lock(mutex_);
    if (!accountFeed_) {
      feed = std::make_shared<AccountFeed>();
      accountFeed_ = feed;
      std::weak_ptr<UserProvider> weak = weak_from_this();
      // Weak, because the feed owns the registration of this listener. It also lets a snapshot
      // that is still queued after the sign-out find no feed and be dropped.
      std::weak_ptr<AccountFeed> weakFeed = feed;
      feed->userByFirebaseIdListener =
          reference->mainCollection()
              .whereFieldIsEqualTo("firebaseUserId", firebaseUserId)
              .addSnapshotListener([weak, weakFeed](const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
                auto self = weak.lock();
                if (!self) return;
                // A listener error is passed on as "no record", not as an error, so this stream
                // does not tell a failed read from a missing account.
                std::optional<UserViewModel> user = status.ok() ? firstUser(snapshot) : std::nullopt;
                self->networkQueue->async([weakFeed, user] {
                  if (auto f = weakFeed.lock()) f->userByFirebaseAuthIdRelay.onNext(user);
                });
              });
    } else {
      feed = accountFeed_;
    }
  }
  return feed->userByFirebaseAuthIdRelay.asObservable().map(
      [](const std::optional<UserViewModel>& user) -> std::optional<UserViewModel> {
        // Anonymising leaves firebaseUserId in place, so the listener's query can still find a
        // deleted record; it is turned into none here.
        if (user && user->isDeleted) return std::nullopt;
        return user;
      });
}

rx::Single<std::optional<UserViewModel>> UserProvider::findUser(const std::string& email, const std::string& phoneNumber) {
  // An account's record before a record made for an invitation to the same address: both may be
  // there, and the account is who the invitation is for.
  return findMatchingUser(email, phoneNumber, nullptr, [](const UserViewModel& user) { return !user.firebaseUserId.empty(); });
}

rx::Single<std::optional<UserViewModel>> UserProvider::findInvitedPlaceholder(const std::string& email,
                                                                              const std::string& phoneNumber) {
  // No preference is given, so the first placeholder in the snapshot's order is returned.
  return findMatchingUser(email, phoneNumber, [](const UserViewModel& user) { return isInvitedPlaceholder(user); });
}

rx::Single<std::optional<UserViewModel>> UserProvider::findOwnOrInvitedRecord(const std::string& email,
                                                                              const std::string& phoneNumber,
                                                                              const std::string& firebaseUserId) {
  // The check for an empty id matters: a placeholder has an empty firebaseUserId too and would
  // otherwise count as the caller's own record. Records of other accounts fail both this test and
  // isInvitedPlaceholder, so they are never returned.
  auto own = [firebaseUserId](const UserViewModel& user) {
    return !firebaseUserId.empty() && user.firebaseUserId == firebaseUserId && !user.isDeleted;
  };
  return findMatchingUser(
      email, phoneNumber, [own](const UserViewModel& user) { return own(user) || isInvitedPlaceholder(user); }, own);
}

// Walks the hits once. One that passes `accept` and `prefer` is returned at once; one that passes
// only `accept` is remembered as a fallback. For findUser, the hits [placeholder, account] give
// the account, and [placeholder] alone gives the placeholder. With no `prefer`, the first accepted
// hit wins. The query runs on each subscription.
rx::Single<std::optional<UserViewModel>> UserProvider::findMatchingUser(
    const std::string& email, const std::string& phoneNumber, std::function<bool(const UserViewModel&)> accept,
    std::function<bool(const UserViewModel&)> prefer) {
  auto ref = reference;
  return rx::Single<std::optional<UserViewModel>>::create(
      [ref, email, phoneNumber, accept, prefer](rx::SingleObserver<std::optional<UserViewModel>> observer) {
        if (email.empty() && phoneNumber.empty()) {
          observer.onSuccess(std::nullopt);
          return rx::Disposable();
        }
        // The address decides alone when both are given: an address without a match is not
        // followed by a search for the number.
        const bool byEmail = !email.empty();
        const auto wanted = byEmail ? emailQueryValues(email) : phoneQueryValues(phoneNumber);
        ref->mainCollection()
            .whereField(byEmail ? "email" : "phoneNumber", docdb::FilterOp::In, docdb::Array(wanted.begin(), wanted.end()))
            .getDocuments(docdb::Source::Default, [observer, byEmail, email, phoneNumber, accept, prefer](
                                                      const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
              if (!status.ok()) {
                observer.onError(std::make_exception_ptr(TavrineError::errorWhileDownloadingData(storeFailureText(status))));
                return;
              }
              std::optional<UserViewModel> first;
              for (const auto& document : snapshot.documents) {
                auto user = userFromDocument(document.documentID(), document.dataCopy());
                // The query takes records with one of the wanted values; this comparison then
                // decides on each hit.
                const bool matches = byEmail ? sameEmail(user.email, email) : samePhoneNumber(user.phoneNumber, phoneNumber);
                // A deleted record (one an account gave up) keeps its address: the live one is looked for on.
                if (!matches || user.isDeleted || (accept && !accept(user))) continue;
                if (!prefer || prefer(user)) {
                  observer.onSuccess(std::optional<UserViewModel>(user));
                  return;
                }
                if (!first) first = std::move(user);
              }
              observer.onSuccess(first);
            });
        return rx::Disposable();
      });
}

// Written without the merge flag: stored fields that toDictionary() does not yield are lost. Use
// saveOwnRecord to keep them.
rx::Single<UserViewModel> UserProvider::writeNewUser(const UserViewModel& user) {
  auto ref = reference;
  return rx::Single<UserViewModel>::create([ref, user](rx::SingleObserver<UserViewModel> observer) {
    if (user.id.empty()) {
      observer.onError(std::make_exception_ptr(TavrineError::cannotCreateOrUpdateUser("the user has no id")));
      return rx::Disposable();
    }
    ref->document(user.id).setData(user.toDbModel().toDictionary(), [observer, user](const docdb::Status& status) {
      if (status.ok()) {
        observer.onSuccess(user);
      } else {
        observer.onError(std::make_exception_ptr(TavrineError::cannotCreateOrUpdateUser(storeFailureText(status))));
      }
    });
    return rx::Disposable();
  });
}

rx::Single<UserViewModel> writeOwnUserRecord(std::shared_ptr<const TavrineDataReference> reference,
                                             const UserViewModel& user) {
  return rx::Single<UserViewModel>::create([reference, user](rx::SingleObserver<UserViewModel> observer) {
    if (user.id.empty()) {
      observer.onError(std::make_exception_ptr(TavrineError::cannotCreateOrUpdateUser("the user has no id")));
      return rx::Disposable();
    }
    docdb::Map fields = user.toDbModel().toDictionary();
    // With the merge below, a field left out keeps its stored value; without the merge, leaving
    // these two out would delete them. The observer still gets `user` as passed in, whose flags
    // may differ from the stored ones.
    fields.erase("isKelm");
    fields.erase("isTestUser");
    reference->document(user.id).setData(std::move(fields), true, [observer, user](const docdb::Status& status) {
      if (status.ok()) {
        observer.onSuccess(user);
      } else {
        observer.onError(std::make_exception_ptr(TavrineError::cannotCreateOrUpdateUser(storeFailureText(status))));
      }
    });
    return rx::Disposable();
  });
}

// The fields must be merged, since the map is not a full record: firebaseUserId, for one, is not
// in it and stays as stored. The empty address and number take the record out of later look-ups by
// the old ones.
docdb::Map anonymisedUserFields(const std::string& userId) {
  return {{"firstName", "deleted"}, {"lastName", "user"},    {"email", ""},
          {"phoneNumber", ""},      {"isDeleted", true},     {"modifiedBy", userId},
          {"modifiedDate", docdb::Timestamp::now()}};
}

rx::Single<UserViewModel> UserProvider::saveOwnRecord(const UserViewModel& user) {
  return writeOwnUserRecord(reference, user);
}

rx::Single<UserViewModel> UserProvider::deleteRecord(const UserViewModel& user) {
  auto ref = reference;
  return rx::Single<UserViewModel>::create([ref, user](rx::SingleObserver<UserViewModel> observer) {
    if (user.id.empty()) {
      observer.onError(std::make_exception_ptr(TavrineError::cannotDeleteUser("the user has no id")));
      return rx::Disposable();
    }
    // The `true` merges. The caller gets back the user as it was before the anonymising, not the
    // stored state.
    ref->document(user.id).setData(anonymisedUserFields(user.id), true, [observer, user](const docdb::Status& status) {
      if (status.ok()) {
        observer.onSuccess(user);
      } else {
        observer.onError(std::make_exception_ptr(TavrineError::cannotDeleteUser(storeFailureText(status))));
      }
    });
    return rx::Disposable();
  });
}

void UserProvider::cleanUpAfterSignOut() {
  std::shared_ptr<AccountFeed> feed;
  {
    platform::MutexLock lock(mutex_);
    // Detaching the feed under the lock means that an observeUserByFirebaseUserId call from here
    // on builds a new one, with its own id. The old listener is removed outside the lock.
    feed.swap(accountFeed_);
  }
  if (feed) feed->userByFirebaseIdListener.remove();
  signOutCleanUp();
}

}  // namespace tavrine
