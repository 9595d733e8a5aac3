#pragma once
// The generic record provider: reads the records of one query first from the
// database's local cache, then asks the server only for the documents it
// committed since the last such read for the account (the first time, the
// whole query, whatever the dates say) and merges them in
// by id; writes one record at a time and then signals that its collection
// changed, which makes its entity streams read again.
//
// A record provider derives from BaseProvider2<DbModel, ViewModel> and gives
// its data-entity type, the query builders of the parameter shapes its
// callers use, its document decoder and its conversion to view models.
// Providers live in std::shared_ptr (every stream holds them weakly).
//
// This header only declares; the definitions are in BaseProvider2Definitions.h,
// which the .cpp of each provider includes once together with an explicit
// instantiation: `template class tavrine::BaseProvider2<TagDbModel, TagViewModel>;`.
// Threads: its only mutable state is the change relay, which is thread-safe; database
// callbacks continue on networkQueue and every stream is subscribed and observed on
// networkScheduler, so it may be called from any thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/data/DbQueryParams.h"
#include "Tavrine/data/providers/RecordProtocols.h"
#include "Tavrine/shared/coded/DataEntityType.h"
#include "platform/docdb/CollectionReference.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/docdb/Timestamp.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Single.h"

namespace platform::rx {
class DispatchQueue;
class Scheduler;
}  // namespace platform::rx
namespace platform::docdb {
struct ChangesMark;
}

namespace tavrine {

class RemoteSync;
class TavrineDataReference;

template <ProviderRecord DbModelT, ViewModel3 ViewModelT>
class BaseProvider2 : public std::enable_shared_from_this<BaseProvider2<DbModelT, ViewModelT>> {
 public:
  using DbModel = DbModelT;
  using ViewModel = ViewModelT;
  using DbModels = std::vector<DbModel>;
  using ViewModels = std::vector<ViewModel>;
  using Timestamp = platform::docdb::Timestamp;
  using Query = platform::docdb::Query;
  using OptionalQuery = std::optional<Query>;
  using ModifiedAfter = std::optional<Timestamp>;
  // Record lists travel between the stages of a read shared, never copied.
  using SharedDbModels = std::shared_ptr<const DbModels>;
  using RecordsObserver = platform::rx::AnyObserver<SharedDbModels>;
  using Clock = std::function<Timestamp()>;

  // The date handed to the query builders for a delta: up to this long before
  // the last synchronisation. The delta drops it (it reads by commits).
  static constexpr int64_t kSyncOverlapSeconds = 5400;

  BaseProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                Clock clock = {});
  virtual ~BaseProvider2() = default;
  BaseProvider2(const BaseProvider2&) = delete;
  BaseProvider2& operator=(const BaseProvider2&) = delete;

  // --- what a record provider gives ---
  // True: the delta starts from the newest cached modification instead of
  // the stored last-sync date, which is then neither read nor written.
  virtual bool tracksLatestModification() const { return false; }
  virtual DataEntityType dataEntityType() const = 0;
  // The date field the query builders filter on: a delta reads the
  // server's commits since the last one instead (getChangesSinceLastRead).
  virtual const char* datedByField() const { return "modifiedDate"; }
  // The merge flag of save(); update() always merges.
  virtual bool mergesOnSave() const { return false; }

  // The query builders, one per parameter shape. Given a modification date
  // they must keep only documents whose "modifiedDate" is greater. A shape
  // the provider does not build ends the read with a TavrineError
  // (unexpectedError carrying the message) and a log line.
  virtual OptionalQuery queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const;
  virtual OptionalQuery queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const;
  virtual OptionalQuery queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const;
  virtual OptionalQuery queryOrgIdProjectId(const std::string& orgId, const std::string& projectId,
                                            const ModifiedAfter& modifiedAfter) const;
  virtual OptionalQuery queryUserId(const std::string& userId, const ModifiedAfter& modifiedAfter) const;
  virtual OptionalQuery queryUserIdOrgId(const std::string& userId, const std::string& orgId,
                                         const ModifiedAfter& modifiedAfter) const;

  // The record of one document, or none to leave the document out.
  virtual std::optional<DbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                         const DbQueryParams& params) const = 0;
  virtual platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const = 0;
  virtual platform::rx::Single<std::optional<ViewModel>> convert(const std::optional<DbModel>& dbModel) const;
  // The collection that holds the view model's document; needed by writes.
  virtual platform::docdb::CollectionReference collectionReference(const ViewModel& viewModel) const;
  // Post-filter of the view models by the parameters; unchanged by default.
  virtual ViewModels applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const;

  // --- streams: none completes; a blank id or empty parameters never emit ---
  // Read at subscription and again after every write through this provider.
  virtual platform::rx::Observable<ViewModels> entityStream(const DbQueryParams& params);
  virtual platform::rx::Observable<ViewModels> entityStreamUserId(const std::string& userId);
  platform::rx::Observable<ViewModels> entityStreamOrgId(const std::string& orgId);
  platform::rx::Observable<ViewModels> entityStreamProjectId(const std::string& projectId);

  // One read: cached records, then the merged records when the server has
  // newer ones; with forceRefresh the server's records only, or its error.
  virtual platform::rx::Observable<ViewModels> fetchEntities(const DbQueryParams& params, bool forceRefresh);
  virtual platform::rx::Observable<ViewModels> fetchEntitiesIfValid(const DbQueryParams& params, bool forceRefresh);
  virtual platform::rx::Observable<ViewModels> fetchEntitiesUserId(const std::string& userId, bool forceRefresh);

  // The query of the parameters' shape (the first matching rule), or none.
  virtual OptionalQuery queryFor(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const;

  // One document read once (default source): its value; none when the document
  // is missing, has no data or is deleted; a failed read ends with the record
  // type's read error (recordReadError). The record's id is the map's "id".
  platform::rx::Single<std::optional<ViewModel>> fetchEntity(platform::docdb::DocumentReference document);

  // --- writes: succeed with the view model once handed to the database ---
  virtual platform::rx::Single<ViewModel> save(const ViewModel& viewModel);
  virtual platform::rx::Single<ViewModel> update(const ViewModel& viewModel);

  // --- stages of a read ---
  // changesRead: how far the server's changes of the query were read, taken
  // just before the cache read; the delta reaches back to it.
  virtual platform::docdb::QueryCallback makeCacheCompletion(RecordsObserver observer, const DbQueryParams& params,
                                                             const platform::docdb::ChangesMark& changesRead);
  // syncStartedAt: the time to store as the last-sync date once this delta
  // read has succeeded (none for forced reads and date-tracking providers).
  virtual platform::docdb::QueryCallback makeServerCompletion(RecordsObserver observer, SharedDbModels cachedEntities,
                                                              const DbQueryParams& params, bool forceRefresh,
                                                              ModifiedAfter syncStartedAt = std::nullopt);
  virtual DbModels dbModels(const platform::docdb::QuerySnapshot* snapshot, const DbQueryParams& params) const;
  virtual DbModels dbModels(const platform::docdb::QuerySnapshot* snapshot, const DbQueryParams& params,
                            ModifiedAfter& latestModifiedDate) const;
  DbModels removeDeletedEntities(const DbModels& dbModels) const;

  // --- fields ---
  const std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
  const std::shared_ptr<platform::rx::Scheduler> networkScheduler;
  const std::shared_ptr<const TavrineDataReference> reference;
  const std::shared_ptr<RemoteSync> remoteSync;
  // The change signal: starts true, every save and update sends true.
  const platform::rx::BehaviorRelay<bool> didModifyCollectionRelay{true};
  // When set before a stream starts: sends each time other clients' writes to
  // the records arrive, and the stream reads again as after a save of its own.
  std::function<platform::rx::Observable<bool>()> otherClientsWrites;

 protected:
  // The records of a cache read (and the newest modification among them,
  // for a provider that tracks it), then the server delta.
  void handleCachedRecords(const RecordsObserver& observer, const DbQueryParams& params, DbModels records,
                           const ModifiedAfter& latestModifiedDate, const platform::docdb::Status& status,
                           const platform::docdb::ChangesMark& changesRead);
  void handleServerSnapshot(const RecordsObserver& observer, const DbModels& cachedEntities,
                            const DbQueryParams& params, bool forceRefresh, const ModifiedAfter& syncStartedAt,
                            const platform::docdb::QuerySnapshot& snapshot, const platform::docdb::Status& status);
  Timestamp now() const;
  // Writes some fields of one record (dotted paths reach into maps); succeeds
  // with `result` once handed to the database, a refusal is logged.
  platform::rx::Single<ViewModel> updateFields(platform::docdb::DocumentReference document,
                                               platform::docdb::Map fields, ViewModel result);

 private:
  void startRead(const RecordsObserver& observer, const DbQueryParams& params, bool forceRefresh);
  platform::rx::Observable<ViewModels> reloading(
      std::function<platform::rx::Observable<ViewModels>(BaseProvider2&)> fetch);
  platform::rx::Single<ViewModel> write(const ViewModel& viewModel, bool merge);

  Clock clock_;
};

}  // namespace tavrine
