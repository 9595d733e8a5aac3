/*
 * Reads record lists in two steps and writes records one at a time. For an ordinary read,
 * startRead asks the cache, handleCachedRecords emits what it found and requests the server's
 * changes, and handleServerSnapshot emits the merged list. fetchEntities wraps this in a stream
 * that drops deleted records, skips equal lists and converts the rest. Writes signal
 * didModifyCollectionRelay, which makes the streams built by reloading fetch again. Where a
 * callback finds its weakly held provider gone, the work stops without an error.
 */
#pragma once
// Definitions of BaseProvider2. Include only from the one .cpp of a provider
// that instantiates it explicitly: this pulls in the stream operators.

#include <algorithm>
#include <iterator>
#include <vector>

#include "Tavrine/data/RemoteSync.h"
#include "platform/docdb/QueryParts.h"
#include "Tavrine/data/StoreFailureText.h"
#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/data/providers/ProviderErrors.h"
#include "Tavrine/data/providers/RecordMerge.h"
#include "Tavrine/data/providers/Slices.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

// Shorthand for the head and class name of the member definitions below; both are undefined at the
// end so that they do not leak into the including .cpp.
#define TAVRINE_BP2 template <ProviderRecord D, ViewModel3 V>
#define TAVRINE_BP2_T BaseProvider2<D, V>

// An empty clock is replaced here, so now() can call clock_ without checking it, and a caller can
// pass a clock of its own to control the sync dates.
TAVRINE_BP2
TAVRINE_BP2_T::BaseProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue_,
                             std::shared_ptr<platform::rx::Scheduler> networkScheduler_,
                             std::shared_ptr<const TavrineDataReference> reference_,
                             std::shared_ptr<RemoteSync> remoteSync_, Clock clock)
    : networkQueue(std::move(networkQueue_)),
      networkScheduler(std::move(networkScheduler_)),
      reference(std::move(reference_)),
      remoteSync(std::move(remoteSync_)),
      clock_(clock ? std::move(clock) : Clock([] { return platform::docdb::Timestamp::now(); })) {}

// --- query builders the base does not know ---

TAVRINE_BP2
auto TAVRINE_BP2_T::queryParams(const DbQueryParams& params, const ModifiedAfter&) const -> OptionalQuery {
  // The default builders throw instead of returning none, because none ends a read without any
  // event. startRead and handleCachedRecords catch the exception and hand it to the observer as
  // the stream's error.
  throw missingProviderHook("you must provide how to fetch data for the provided db query params: " +
                            describeQueryParams(params));
}

TAVRINE_BP2
auto TAVRINE_BP2_T::queryOrgId(const std::string& orgId, const ModifiedAfter&) const -> OptionalQuery {
  throw missingProviderHook("you must provide how to fetch data for the provided organization: " + orgId);
}

TAVRINE_BP2
auto TAVRINE_BP2_T::queryProjectId(const std::string& projectId, const ModifiedAfter&) const -> OptionalQuery {
  throw missingProviderHook("you must provide how to fetch data for the provided project: " + projectId);
}

TAVRINE_BP2
auto TAVRINE_BP2_T::queryOrgIdProjectId(const std::string& orgId, const std::string& projectId,
                                        const ModifiedAfter&) const -> OptionalQuery {
  throw missingProviderHook("you must provide how to fetch data for the provided organization: " + orgId +
                            " and project: " + projectId);
}

TAVRINE_BP2
auto TAVRINE_BP2_T::queryUserId(const std::string& userId, const ModifiedAfter&) const -> OptionalQuery {
  throw missingProviderHook("you must provide how to fetch data for the provided user: " + userId);
}

TAVRINE_BP2
auto TAVRINE_BP2_T::queryUserIdOrgId(const std::string& userId, const std::string& orgId,
                                     const ModifiedAfter&) const -> OptionalQuery {
  throw missingProviderHook("you must provide how to fetch data for the provided user: " + userId +
                            " and org:" + orgId);
}

// The first match wins, so the order of the rules matters. With orgId, userId and projectId all
// set, the user-and-organisation query is chosen and projectId is not passed on. Batches come
// first because queryParams is the builder that receives the whole parameter set. Parameters that
// match no rule, such as a keyId alone, give none.
TAVRINE_BP2
auto TAVRINE_BP2_T::queryFor(const DbQueryParams& p, const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  if (!p.batchOfOrgIds.empty() || !p.batchOfUserIds.empty()) return queryParams(p, modifiedAfter);
  if (p.orgId && p.userId) return queryUserIdOrgId(*p.userId, *p.orgId, modifiedAfter);
  if (p.orgId && p.projectId) return queryOrgIdProjectId(*p.orgId, *p.projectId, modifiedAfter);
  if (p.orgId) return queryOrgId(*p.orgId, modifiedAfter);
  // No orgId can be set from here on. A project with a key or a user must be tested before the
  // plain project, whose rule would otherwise take it and read the whole project.
  if (p.projectId && (p.keyId || p.userId)) return queryParams(p, modifiedAfter);
  if (p.projectId) return queryProjectId(*p.projectId, modifiedAfter);
  if (p.userId) return queryUserId(*p.userId, modifiedAfter);
  return std::nullopt;
}

// --- other hooks with a base behaviour ---

TAVRINE_BP2
platform::rx::Single<std::optional<V>> TAVRINE_BP2_T::convert(const std::optional<D>&) const {
  // Delivered through the Single rather than thrown; fetchEntity ends with this error for a
  // provider that has no converter for a single record.
  return platform::rx::Single<std::optional<V>>::error(
      std::make_exception_ptr(missingProviderHook("sub classes must provide a converter")));
}

TAVRINE_BP2
platform::docdb::CollectionReference TAVRINE_BP2_T::collectionReference(const V&) const {
  // write() catches this and returns a failed Single, so a provider that is only read can leave
  // the hook alone.
  throw missingProviderHook("sub classes must provide a valid CollectionReference when modifying a single entity");
}

TAVRINE_BP2
auto TAVRINE_BP2_T::applyResultsModification(const ViewModels& viewModels, const DbQueryParams&) const
    -> ViewModels {
  return viewModels;
}

// --- streams ---

TAVRINE_BP2
auto TAVRINE_BP2_T::reloading(std::function<platform::rx::Observable<ViewModels>(BaseProvider2&)> fetch)
    -> platform::rx::Observable<ViewModels> {
  std::weak_ptr<BaseProvider2> weak = this->weak_from_this();
  auto changes = didModifyCollectionRelay.asObservable();
  // Looked up once, while the stream is being built: setting the function later does not reach
  // streams that already exist.
  if (otherClientsWrites) changes = platform::rx::merge(changes, otherClientsWrites());
  // The relay replays its current value on subscription, which starts the first read; later values
  // start the next ones. flatMapLatest drops the read in progress when a new signal comes, so an
  // older read cannot deliver after a newer one, and a reload that yields an equal list is not
  // passed on.
  return changes
      .observeOn(networkScheduler)
      .flatMapLatest([weak, fetch](const bool&) {
        if (auto self = weak.lock()) return fetch(*self);
        return platform::rx::Observable<ViewModels>::never();
      })
      .distinctUntilChanged();
}

TAVRINE_BP2
auto TAVRINE_BP2_T::entityStream(const DbQueryParams& params) -> platform::rx::Observable<ViewModels> {
  if (params.isEmpty()) return platform::rx::Observable<ViewModels>::never();
  return reloading([params](BaseProvider2& self) { return self.fetchEntities(params, false); });
}

TAVRINE_BP2
auto TAVRINE_BP2_T::entityStreamUserId(const std::string& userId) -> platform::rx::Observable<ViewModels> {
  // Checked here as well as in fetchEntitiesUserId, so that a blank id does not even subscribe to
  // the change signal.
  if (isBlank(userId)) return platform::rx::Observable<ViewModels>::never();
  return reloading([userId](BaseProvider2& self) { return self.fetchEntitiesUserId(userId, false); });
}

TAVRINE_BP2
auto TAVRINE_BP2_T::entityStreamOrgId(const std::string& orgId) -> platform::rx::Observable<ViewModels> {
  if (isBlank(orgId)) return platform::rx::Observable<ViewModels>::never();
  DbQueryParams params;
  params.orgId = orgId;
  return reloading([params](BaseProvider2& self) { return self.fetchEntities(params, false); });
}

TAVRINE_BP2
auto TAVRINE_BP2_T::entityStreamProjectId(const std::string& projectId) -> platform::rx::Observable<ViewModels> {
  if (isBlank(projectId)) return platform::rx::Observable<ViewModels>::never();
  DbQueryParams params;
  params.projectId = projectId;
  return reloading([params](BaseProvider2& self) { return self.fetchEntities(params, false); });
}

TAVRINE_BP2
auto TAVRINE_BP2_T::fetchEntitiesIfValid(const DbQueryParams& params, bool forceRefresh)
    -> platform::rx::Observable<ViewModels> {
  if (params.isEmpty()) return platform::rx::Observable<ViewModels>::never();
  return fetchEntities(params, forceRefresh);
}

TAVRINE_BP2
auto TAVRINE_BP2_T::fetchEntitiesUserId(const std::string& userId, bool forceRefresh)
    -> platform::rx::Observable<ViewModels> {
  if (isBlank(userId)) return platform::rx::Observable<ViewModels>::never();
  DbQueryParams params;
  params.userId = userId;
  return fetchEntities(params, forceRefresh);
}

TAVRINE_BP2
auto TAVRINE_BP2_T::fetchEntities(const DbQueryParams& params, bool forceRefresh)
    -> platform::rx::Observable<ViewModels> {
  using platform::rx::Observable;
  std::weak_ptr<BaseProvider2> weak = this->weak_from_this();
  // The deleted-record stage keeps the provider alive while the stream exists.
  std::shared_ptr<BaseProvider2> strong = this->shared_from_this();
  auto scheduler = networkScheduler;
  // The body runs once per subscription, so two subscribers cause two reads. The empty Disposable
  // cancels nothing: a database request already made runs on after the subscriber has left.
  // Nothing on this path completes the observer, so the stream stays open after its last list.
  auto read = Observable<SharedDbModels>::create([weak, params, forceRefresh](RecordsObserver o) {
    if (auto self = weak.lock()) self->startRead(o, params, forceRefresh);
    return platform::rx::Disposable();
  });
  return read.subscribeOn(scheduler)
      .observeOn(scheduler)
      .map([strong](const SharedDbModels& records) -> SharedDbModels {
        // Deleted records are dropped only here, after the merge, so that a record the server
        // reports as deleted still reaches the merge and can replace its cached form. The list is
        // const and shared with that later merge, which is why a filtered copy is made instead of
        // erasing in place.
        if (std::none_of(records->begin(), records->end(), [](const D& r) { return bool(r.isDeleted); })) {
          return records;
        }
        return std::make_shared<const DbModels>(strong->removeDeletedEntities(*records));
      })
      .distinctUntilChanged([](const SharedDbModels& a, const SharedDbModels& b) { return a == b || *a == *b; })
      // The results are narrowed where the conversion delivers them, so that
      // the list crosses to the scheduler once, moved rather than copied.
      .flatMapLatest([weak, scheduler, params](const SharedDbModels& records) {
        // If the merged list arrives while the cached one is still being converted, flatMapLatest
        // abandons the older conversion.
        auto self = weak.lock();
        if (!self) return Observable<ViewModels>::never();
        return self->convert(*records)
            .map([weak, params](const ViewModels& viewModels) {
              if (auto self = weak.lock()) return self->applyResultsModification(viewModels, params);
              return ViewModels{};
            })
            .observeOn(scheduler);
      });
}

// --- the read ---

TAVRINE_BP2
auto TAVRINE_BP2_T::now() const -> Timestamp {
  return clock_();
}

TAVRINE_BP2
void TAVRINE_BP2_T::startRead(const RecordsObserver& observer, const DbQueryParams& params, bool forceRefresh) {
  OptionalQuery query;
  try {
    // No date is given, so both the cache read and a forced server read cover the whole query.
    query = queryFor(params, std::nullopt);
  } catch (...) {
    observer.onError(std::current_exception());
    return;
  }
  if (!query) return;
  if (forceRefresh) {
    // The empty list only fills the parameter: a forced read emits the server's records without
    // merging. No sync date is passed either, so a forced read leaves the stored one as it was.
    query->getDocuments(platform::docdb::Source::Server,
                        makeServerCompletion(observer, std::make_shared<const DbModels>(), params, true),
                        platform::docdb::immediateExecutor());
  } else {
    // Taken before the cache read: another read of the query may move the
    // note on before this one's delta, past what this cache read holds.
    const auto changesRead = platform::docdb::changesReadMark(*query, datedByField());
    query->getDocuments(platform::docdb::Source::Cache, makeCacheCompletion(observer, params, changesRead),
                        platform::docdb::immediateExecutor());
  }
}

TAVRINE_BP2
platform::docdb::QueryCallback TAVRINE_BP2_T::makeCacheCompletion(RecordsObserver observer,
                                                                  const DbQueryParams& params,
                                                                  const platform::docdb::ChangesMark& changesRead) {
  std::weak_ptr<BaseProvider2> weak = this->weak_from_this();
  // Runs where the read was asked for (the network queue, as cache reads
  // answer at once): the records are read from the snapshot here, so that
  // only they, not the documents, are handed on to the queued work, which
  // keeps the provider alive until it has run.
  return [weak, observer = std::move(observer), params, changesRead](const platform::docdb::QuerySnapshot& snapshot,
                                                                    const platform::docdb::Status& status) {
    auto self = weak.lock();
    if (!self) return;
    ModifiedAfter latest;
    // A failed read carries an empty list together with its status, which handleCachedRecords
    // turns into the error.
    auto records = std::make_shared<DbModels>(status.ok() ? self->dbModels(&snapshot, params, latest) : DbModels());
    self->networkQueue->async([self, observer, params, records, latest, status, changesRead] {
      // The list sits behind a shared pointer so that the closure can move it out instead of
      // copying it; the closure may therefore run only once.
      self->handleCachedRecords(observer, params, std::move(*records), latest, status, changesRead);
    });
  };
}

TAVRINE_BP2
void TAVRINE_BP2_T::handleCachedRecords(const RecordsObserver& observer, const DbQueryParams& params,
                                        DbModels records, const ModifiedAfter& latestModifiedDate,
                                        const platform::docdb::Status& status,
                                        const platform::docdb::ChangesMark& changesRead) {
  if (!status.ok()) {
    observer.onError(std::make_exception_ptr(cacheReadError(dataEntityType(), storeFailureText(status))));
    return;
  }
  // A provider that tracks the latest modification asks from the newest record's.
  ModifiedAfter since = latestModifiedDate;
  // Stays empty for a provider that tracks the latest modification, so that nothing is stored for
  // it. Otherwise it is taken before the request goes out, so that changes made while the delta
  // runs lie after the stored date.
  ModifiedAfter syncStartedAt;
  if (!tracksLatestModification()) {
    // The date moves on only once the delta below has succeeded, so a failed
    // delta is read again next time instead of being skipped for good.
    syncStartedAt = now();
    if (auto last = remoteSync->lastSyncDate(dataEntityType(), params.identifier())) {
      // 5,400 seconds are 90 minutes: a last sync at 12:00 gives 10:30. With no stored date, since
      // stays empty and the builders get no date.
      since = last->addingSeconds(-kSyncOverlapSeconds);
    }
  }
  SharedDbModels cached = std::make_shared<const DbModels>(std::move(records));
  // Sent even when the list is empty, so the subscriber has an answer before the server replies.
  // If the delta then fails or brings nothing, this remains the last list.
  observer.onNext(cached);
  OptionalQuery query;
  try {
    query = queryFor(params, since);
  } catch (...) {
    observer.onError(std::current_exception());
    return;
  }
  if (!query) return;
  // By the server's commits since the account's last such read, which no
  // member's clock moves; the date filter goes, and a query the account never
  // read so is read whole. The changes are noted per account and query, not
  // per reader: the delta reaches back to the note as this cache read found
  // it, so what another read of the query took meanwhile comes here too.
  platform::docdb::getChangesSinceLastRead(*query, datedByField(),
                                           makeServerCompletion(observer, std::move(cached), params, false, syncStartedAt),
                                           platform::docdb::immediateExecutor(), changesRead);
}

TAVRINE_BP2
platform::docdb::QueryCallback TAVRINE_BP2_T::makeServerCompletion(RecordsObserver observer,
                                                                   SharedDbModels cachedEntities,
                                                                   const DbQueryParams& params, bool forceRefresh,
                                                                   ModifiedAfter syncStartedAt) {
  // The provider is locked twice, first to reach its queue and again when the queued work runs,
  // since it may be gone in between. Unlike the cache completion, the queued work does not keep it
  // alive: the answer is then dropped and no sync date is stored.
  std::weak_ptr<BaseProvider2> weak = this->weak_from_this();
  auto cached = std::move(cachedEntities);
  return [weak, observer = std::move(observer), cached, params, forceRefresh, syncStartedAt](
             const platform::docdb::QuerySnapshot& snapshot, const platform::docdb::Status& status) {
    auto self = weak.lock();
    if (!self) return;
    self->networkQueue->async([weak, observer, cached, params, forceRefresh, syncStartedAt, snapshot, status] {
      if (auto self = weak.lock()) {
        self->handleServerSnapshot(observer, *cached, params, forceRefresh, syncStartedAt, snapshot, status);
      }
    });
  };
}

TAVRINE_BP2
void TAVRINE_BP2_T::handleServerSnapshot(const RecordsObserver& observer, const DbModels& cachedEntities,
                                         const DbQueryParams& params, bool forceRefresh,
                                         const ModifiedAfter& syncStartedAt,
                                         const platform::docdb::QuerySnapshot& snapshot,
                                         const platform::docdb::Status& status) {
  if (!status.ok()) {
    // A failed delta is kept quiet because the subscriber already has the cached list, and
    // returning here leaves the sync date unmoved. A forced read has emitted nothing yet, so it
    // must report the error.
    if (forceRefresh) observer.onError(std::make_exception_ptr(platform::docdb::DocdbError(status)));
    return;
  }
  // Stored for an empty delta too, which is also a successful sync. The type and identifier must
  // match those handleCachedRecords looks up, or the date would not be found again.
  if (syncStartedAt) remoteSync->saveLastSyncDate(dataEntityType(), *syncStartedAt, params.identifier());
  DbModels fresh = dbModels(&snapshot, params);
  if (forceRefresh) {
    observer.onNext(std::make_shared<const DbModels>(std::move(fresh)));
    return;
  }
  // An empty delta means that nothing changed, so the cached list stands. A forced read, handled
  // above, does emit an empty list, since there it means that the server has no records.
  if (fresh.empty()) return;
  observer.onNext(std::make_shared<const DbModels>(mergeRecordsById(cachedEntities, fresh)));
}

TAVRINE_BP2
auto TAVRINE_BP2_T::dbModels(const platform::docdb::QuerySnapshot* snapshot, const DbQueryParams& params) const
    -> DbModels {
  DbModels out;
  if (!snapshot || snapshot->documents.empty()) return out;
  const auto& documents = snapshot->documents;
  // A large read (a project's keys) is read in slices at once, each into its
  // own list, which are then joined in order. The documents' bytes lie all
  // over the cache's records: each is fetched a few documents ahead, so that
  // waiting for memory overlaps the work.
  const std::size_t slices = slicesFor(documents.size());
  // One list per slice, created before any slice starts, so that slices never write to the same
  // vector and need no lock. The work captures these locals by reference and the lists are joined
  // right afterwards, so runSlices must not return before every slice is done.
  std::vector<DbModels> parts(slices);
  runSlices(slices, [&](std::size_t slice) {
    // Integer bounds leave no gap and no overlap: 10 documents in 4 slices give 0–2, 2–5, 5–7 and
    // 7–10, each end excluded.
    const std::size_t from = documents.size() * slice / slices;
    const std::size_t to = documents.size() * (slice + 1) / slices;
    auto& part = parts[slice];
    part.reserve(to - from);
    constexpr std::size_t ahead = 4;
    // Warms the first four documents; the main loop then asks for one more per step, document 4
    // while it decodes document 0, and stops asking at the slice's own end.
    for (std::size_t i = from; i < to && i < from + ahead; ++i) documents[i].prefetch();
    for (std::size_t i = from; i < to; ++i) {
      if (i + ahead < to) documents[i + ahead].prefetch();
      // Several slices may call dbModel at the same time, so an override must not change shared
      // state without a lock. A document that gives none is skipped, which is why the parts are
      // counted again before joining.
      if (auto record = dbModel(documents[i], params)) part.push_back(std::move(*record));
    }
  });
  if (slices == 1) return std::move(parts.front());
  std::size_t total = 0;
  for (const auto& part : parts) total += part.size();
  out.reserve(total);
  for (auto& part : parts) std::move(part.begin(), part.end(), std::back_inserter(out));
  return out;
}

TAVRINE_BP2
auto TAVRINE_BP2_T::dbModels(const platform::docdb::QuerySnapshot* snapshot, const DbQueryParams& params,
                             ModifiedAfter& latestModifiedDate) const -> DbModels {
  DbModels out = dbModels(snapshot, params);
  if (tracksLatestModification()) {
    for (const auto& record : out) {
      // Deleted records count too, since they are still in the list at this point, so a deletion
      // also moves the date forward.
      if (!latestModifiedDate || *latestModifiedDate < record.modifiedDate) latestModifiedDate = record.modifiedDate;
    }
  }
  return out;
}

TAVRINE_BP2
auto TAVRINE_BP2_T::removeDeletedEntities(const DbModels& records) const -> DbModels {
  DbModels out;
  if (records.empty()) return out;
  for (const auto& record : records) {
    if (!record.isDeleted) out.push_back(record);
  }
  return out;
}

// --- writes ---

TAVRINE_BP2
platform::rx::Single<V> TAVRINE_BP2_T::save(const V& viewModel) {
  return write(viewModel, mergesOnSave());
}

TAVRINE_BP2
platform::rx::Single<V> TAVRINE_BP2_T::update(const V& viewModel) {
  return write(viewModel, true);
}

TAVRINE_BP2
platform::rx::Single<V> TAVRINE_BP2_T::write(const V& viewModel, bool merge) {
  // Optional only so that it can be assigned inside the try block; past the catch it always holds
  // a value.
  std::optional<platform::docdb::CollectionReference> collection;
  try {
    collection = collectionReference(viewModel);
  } catch (...) {
    return platform::rx::Single<V>::error(std::current_exception());
  }
  std::weak_ptr<BaseProvider2> weak = this->weak_from_this();
  // The write happens on subscription: without a subscriber nothing is stored, and a second
  // subscription writes again.
  return platform::rx::Single<V>::create(
      [weak, viewModel, collection = *collection, merge](platform::rx::SingleObserver<V> observer) {
        auto self = weak.lock();
        if (!self) return platform::rx::Disposable();
        try {
          // Covers only what is thrown while the record is converted and handed over. A later
          // refusal goes to logRefusedWrite, when the observer has already been told of success.
          collection.document(viewModel.id).setData(viewModel.toDbModel().toDictionary(), merge, logRefusedWrite);
        } catch (...) {
          observer.onError(std::current_exception());
          return platform::rx::Disposable();
        }
        observer.onSuccess(viewModel);
        // Must come after setData, or the streams could read the cache before it was given the new
        // record.
        self->didModifyCollectionRelay.accept(true);
        return platform::rx::Disposable();
      });
}

TAVRINE_BP2
platform::rx::Single<V> TAVRINE_BP2_T::updateFields(platform::docdb::DocumentReference document,
                                                    platform::docdb::Map fields, V result) {
  std::weak_ptr<BaseProvider2> weak = this->weak_from_this();
  // Like write(), this runs once per subscription. The result is passed back as given and not
  // compared with the fields, so the caller must already have applied the same change to it.
  return platform::rx::Single<V>::create(
      [weak, document, fields = std::move(fields), result = std::move(result)](platform::rx::SingleObserver<V> observer) {
        auto self = weak.lock();
        if (!self) return platform::rx::Disposable();
        try {
          document.updateData(fields, logRefusedWrite);
        } catch (...) {
          observer.onError(std::current_exception());
          return platform::rx::Disposable();
        }
        observer.onSuccess(result);
        self->didModifyCollectionRelay.accept(true);
        return platform::rx::Disposable();
      });
}

// --- one record ---

TAVRINE_BP2
platform::rx::Single<std::optional<V>> TAVRINE_BP2_T::fetchEntity(platform::docdb::DocumentReference document) {
  using Record = std::optional<D>;
  std::weak_ptr<BaseProvider2> weak = this->weak_from_this();
  auto read = platform::rx::Single<Record>::create([weak, document](platform::rx::SingleObserver<Record> observer) {
    auto self = weak.lock();
    if (!self) return platform::rx::Disposable();
    document.getDocument(
        platform::docdb::Source::Default,
        [self, observer](const platform::docdb::DocumentSnapshot& snapshot, const platform::docdb::Status& status) {
          // Callback and queued work hold the provider strongly, so a read that has begun is still
          // answered if its other owners let go.
          self->networkQueue->async([self, observer, snapshot, status] {
            if (!status.ok()) {
              observer.onError(std::make_exception_ptr(recordReadError(self->dataEntityType(), storeFailureText(status))));
              return;
            }
            // A missing document is a success with none, kept apart from a failed read. The chain
            // below turns a deleted record into none as well, so convert must accept an empty
            // record.
            if (!snapshot.exists()) {
              observer.onSuccess(std::nullopt);
              return;
            }
            // Decodes with the record type itself, not the provider's dbModel, which needs query
            // parameters; anything an override of dbModel adds does not apply here.
            observer.onSuccess(D::initFromDictionary(snapshot.dataCopy()));
          });
        },
        platform::docdb::immediateExecutor());
    return platform::rx::Disposable();
  });
  return read.subscribeOn(networkScheduler)
      .observeOn(networkScheduler)
      .map([](const Record& record) { return record && record->isDeleted ? Record() : record; })
      .flatMap([weak](const Record& record) {
        auto self = weak.lock();
        if (!self) return platform::rx::Single<std::optional<V>>::never();
        return self->convert(record);
      });
}

#undef TAVRINE_BP2
#undef TAVRINE_BP2_T

}  // namespace tavrine
