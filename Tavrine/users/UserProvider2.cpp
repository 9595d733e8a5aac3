/*
 * Serves user records on top of BaseProvider2, which is given the query, the record conversion and
 * the collection through overrides here. Lists of ids are cut into sorted batches, each batch runs
 * as its own stream, and the streams are joined into one list on networkScheduler. Look-ups of a
 * single user bypass those streams: they query the collection once for records that are not
 * deleted and return the first that matches. Own writes go straight to the document and then
 * signal didModifyCollectionRelay.
 */
#include "Tavrine/users/UserProvider2.h"

#include <algorithm>

#include "Tavrine/data/StoreFailureText.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/users/ContactMatching.h"
#include "Tavrine/users/UserProvider.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

// Instantiates the base class for this pair of types here, where the definitions header is
// included.
template class BaseProvider2<UserDbModel, UserViewModel>;

namespace rx = platform::rx;
namespace docdb = platform::docdb;

// Inside the initialiser the name means the parameter, not the member. A null creator is replaced
// by one made with 10.
UserProvider2::UserProvider2(std::shared_ptr<rx::DispatchQueue> networkQueue, std::shared_ptr<rx::Scheduler> networkScheduler,
                             std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                             std::shared_ptr<BatchCreator> arrayOfArraysCreator)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync)),
      arrayOfArraysCreator(arrayOfArraysCreator ? std::move(arrayOfArraysCreator) : std::make_shared<BatchCreator>(10)) {}

DataEntityType UserProvider2::dataEntityType() const {
  return DataEntityType::user;
}

// Ids come first: when a batch of ids is set, firebaseAuthId is ignored. With neither there is no
// query to run. The ids are compared with the stored "id" field and not with the document's name,
// unlike in UserProvider, so a record is found only if it carries that field.
auto UserProvider2::queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  if (!params.batchOfUserIds.empty()) {
    docdb::Array ids(params.batchOfUserIds.begin(), params.batchOfUserIds.end());
    return withModifiedAfter(reference->mainCollection().whereField("id", docdb::FilterOp::In, ids), modifiedAfter);
  }
  if (params.firebaseAuthId) {
    return withModifiedAfter(reference->mainCollection().whereFieldIsEqualTo("firebaseUserId", *params.firebaseAuthId),
                             modifiedAfter);
  }
  return std::nullopt;
}

auto UserProvider2::dbModel(const docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  (void)params;
  auto data = documentDataWithIds(document, {});
  if (!data) return std::nullopt;
  return UserDbModel::initFromDictionary(*data);
}

auto UserProvider2::convert(const DbModels& dbModels) const -> rx::Observable<ViewModels> {
  ViewModels users;
  users.reserve(dbModels.size());
  for (const auto& record : dbModels) users.push_back(record.toViewModel());
  // Oldest first; records with equal dates keep the order they came in.
  std::stable_sort(users.begin(), users.end(),
                   [](const UserViewModel& a, const UserViewModel& b) { return a.creationDate < b.creationDate; });
  // from() emits one value per element, so the list is wrapped in a vector of one to go out as a
  // single list.
  std::vector<ViewModels> one(1);
  one.front() = std::move(users);
  return rx::Observable<ViewModels>::from(std::move(one));
}

docdb::CollectionReference UserProvider2::collectionReference(const UserViewModel& viewModel) const {
  (void)viewModel;
  return reference->mainCollection();
}

// Only the ids are carried over; other settings in `params` do not reach the batches. Sorting
// makes the same ids in another order yield the same batches. With batches of ten, 23 ids give
// three sets of params, with 10, 10 and 3 ids.
std::vector<DbQueryParams> UserProvider2::batchParams(const DbQueryParams& params) const {
  std::vector<std::string> ids;
  std::copy_if(params.batchOfUserIds.begin(), params.batchOfUserIds.end(), std::back_inserter(ids),
               [](const std::string& id) { return !id.empty(); });
  std::sort(ids.begin(), ids.end());
  std::vector<DbQueryParams> out;
  for (auto& batch : arrayOfArraysCreator->makeBatches(ids)) {
    DbQueryParams one;
    one.batchOfUserIds = std::move(batch);
    out.push_back(std::move(one));
  }
  return out;
}

// Emits first when each batch has delivered a list, then again on a change in one of them. The
// streams hold the creator itself but the provider only weakly; once it is gone, the joined list
// is empty.
rx::Observable<UserProvider2::ViewModels> UserProvider2::joined(std::vector<rx::Observable<ViewModels>> batches) {
  std::weak_ptr<BaseProvider2> weak = this->weak_from_this();
  auto creator = arrayOfArraysCreator;
  return rx::combineLatest(std::move(batches))
      .observeOn(networkScheduler)
      .map([weak, creator](const std::vector<ViewModels>& perBatch) {
        if (!weak.lock()) return ViewModels{};
        return creator->joinBatches(perBatch);
      });
}

// Empty params give a stream that neither emits nor ends. Params without a usable id, such as a
// list of empty texts, give one that completes without a value. UserProvider::observeUsers emits
// an empty list in that case, so callers must not wait for a first list here.
rx::Observable<UserProvider2::ViewModels> UserProvider2::observeUsers(const DbQueryParams& params, bool forceRefresh) {
  if (params.isEmpty()) return rx::Observable<ViewModels>::never();
  const auto batches = batchParams(params);
  if (batches.empty()) return rx::Observable<ViewModels>::empty();
  std::vector<rx::Observable<ViewModels>> streams;
  for (const auto& batch : batches) streams.push_back(fetchEntities(batch, forceRefresh).observeOn(networkScheduler));
  return joined(std::move(streams));
}

rx::Observable<UserProvider2::ViewModels> UserProvider2::entityStreamByParams(const DbQueryParams& params) {
  if (params.isEmpty()) return rx::Observable<ViewModels>::never();
  const auto batches = batchParams(params);
  if (batches.empty()) return rx::Observable<ViewModels>::empty();
  std::vector<rx::Observable<ViewModels>> streams;
  // A batch that repeats its last list is dropped before the join; otherwise each repeat would
  // emit the whole joined list again.
  for (const auto& batch : batches) streams.push_back(entityStream(batch).distinctUntilChanged().observeOn(networkScheduler));
  return joined(std::move(streams));
}

namespace {

using Match = std::function<bool(const UserViewModel&)>;

// The query runs on subscription, and deleted records are excluded by the query itself. The first
// hit that `matches` takes, in the snapshot's order, is the result; a null `matches` takes the
// first hit. No hit is a success with none. `failure` turns the store's message into the error the
// calling method reports.
rx::Single<std::optional<UserViewModel>> firstLiveUser(docdb::Query query, Match matches,
                                                       std::function<TavrineError(std::string)> failure) {
  return rx::Single<std::optional<UserViewModel>>::create(
      [query, matches, failure](rx::SingleObserver<std::optional<UserViewModel>> observer) {
        query.whereFieldIsEqualTo("isDeleted", false)
            .getDocuments(docdb::Source::Default, [observer, matches, failure](const docdb::QuerySnapshot& snapshot,
                                                                               const docdb::Status& status) {
              if (!status.ok()) {
                observer.onError(std::make_exception_ptr(failure(storeFailureText(status))));
                return;
              }
              for (const auto& document : snapshot.documents) {
                auto user = userFromDocument(document.documentID(), document.dataCopy());
                if (!matches || matches(user)) {
                  observer.onSuccess(user);
                  return;
                }
              }
              observer.onSuccess(std::nullopt);
            });
        return rx::Disposable();
      });
}

}  // namespace

// There is nothing to compare after the query, so no match function is passed.
rx::Single<std::optional<UserViewModel>> UserProvider2::fetchUser(const std::string& firebaseUserId) {
  return firstLiveUser(reference->mainCollection().whereFieldIsEqualTo("firebaseUserId", firebaseUserId), {},
                       [](std::string message) { return TavrineError::cannotReadUser(std::move(message)); });
}

namespace {

// The first live record found by address (else number) that `also` takes (any, when null).
rx::Single<std::optional<UserViewModel>> firstUserByAddress(const docdb::CollectionReference& users,
                                                            const std::string& email, const std::string& phoneNumber,
                                                            Match also) {
  // Answers without a query when there is nothing to search for.
  if (email.empty() && phoneNumber.empty()) return rx::Single<std::optional<UserViewModel>>::just(std::nullopt);
  const bool byEmail = !email.empty();
  const auto wanted = byEmail ? emailQueryValues(email) : phoneQueryValues(phoneNumber);
  auto query = users.whereField(byEmail ? "email" : "phoneNumber", docdb::FilterOp::In,
                                docdb::Array(wanted.begin(), wanted.end()));
  // The query takes several values, so each hit is compared again with what was asked for, and
  // then put to `also`. With an address given, the number is not looked at: a record with the
  // right number and another address does not match.
  Match matches = [byEmail, email, phoneNumber, also](const UserViewModel& user) {
    const bool same = byEmail ? sameEmail(user.email, email) : samePhoneNumber(user.phoneNumber, phoneNumber);
    return same && (!also || also(user));
  };
  return firstLiveUser(std::move(query), std::move(matches), [](std::string message) {
    return TavrineError::errorWhileDownloadingData(std::move(message));
  });
}

}  // namespace

rx::Single<std::optional<UserViewModel>> UserProvider2::findUser(const std::string& email, const std::string& phoneNumber) {
  // No extra condition: an account's record and a placeholder count alike, and the first hit is
  // returned.
  return firstUserByAddress(reference->mainCollection(), email, phoneNumber, {});
}

rx::Single<std::optional<UserViewModel>> UserProvider2::findInvitedPlaceholder(const std::string& email,
                                                                               const std::string& phoneNumber) {
  return firstUserByAddress(reference->mainCollection(), email, phoneNumber,
                            [](const UserViewModel& user) { return isInvitedPlaceholder(user); });
}

rx::Single<UserViewModel> UserProvider2::saveOwnRecord(const UserViewModel& user) {
  std::weak_ptr<BaseProvider2> weak = this->weak_from_this();
  // The map step runs only after the write has succeeded, so a failed save does not signal a
  // change. If the provider has gone meanwhile, the saved user is still passed on.
  return writeOwnUserRecord(reference, user).map([weak](const UserViewModel& saved) {
    if (auto self = weak.lock()) self->didModifyCollectionRelay.accept(true);
    return saved;
  });
}

rx::Single<UserViewModel> UserProvider2::deleteUser(const UserViewModel& user) {
  std::weak_ptr<BaseProvider2> weak = this->weak_from_this();
  auto ref = reference;
  return rx::Single<UserViewModel>::create([weak, ref, user](rx::SingleObserver<UserViewModel> observer) {
    auto self = weak.lock();
    if (!self || user.id.empty()) return rx::Disposable();
    // A merge, as in UserProvider::deleteRecord: fields that anonymisedUserFields does not name
    // keep their stored values.
    ref->document(user.id).setData(anonymisedUserFields(user.id), true);
    observer.onSuccess(user);
    self->didModifyCollectionRelay.accept(true);
    return rx::Disposable();
  });
}

}  // namespace tavrine
