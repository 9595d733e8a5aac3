#pragma once
// A project's translation keys, joined with its statuses, platforms, tags,
// features, milestones and the organisation's glossary terms. A load reads
// the local cache in four bucket groups in parallel plus one server delta
// (keys the server committed since the last read of them) and merges them by id.
// Writes: one key (save), soft deletion, batch import in chunks of 500.
// Writes do not wait for the server. Lives for the process; create with
// std::make_shared (closures hold it weakly).
// Threads: what it holds is fixed at construction; loads decode on the keys queue and
// deliver on networkScheduler, so it may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Tavrine/translations/keys/SortAndOrder.h"
#include "Tavrine/translations/keys/OrderLockFields.h"
#include "Tavrine/key/metadata/TermViewModel.h"
#include "Tavrine/translations/keys/KeyConversionContext.h"
#include "Tavrine/translations/keys/IncomingKeys.h"
#include "Tavrine/translations/keys/KeyFieldChanges.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "platform/docdb/Timestamp.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishSubject.h"
#include "Tavrine/translations/keys/RefusedKeySave.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"
#include "platform/sync/Mutex.h"

namespace platform::docdb {
class DocumentSnapshot;
}
namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

class BatchWriteProvider;
struct FirstRowIds;
class FileCacher;
class LanguageProvider;
class RemoteFileStorageImpl;
class RemoteSync;
class ScreenshotProvider2;
class TavrineDataReference;
class TavrineLogger;
class TranslationKeyDbProvider;

// The entity streams of the six record kinds a key load joins.
class KeyForeignRecordStreams {
 public:
  virtual ~KeyForeignRecordStreams() = default;
  virtual platform::rx::Observable<std::vector<StatusViewModel>> statuses(const std::string& projectId) = 0;
  virtual platform::rx::Observable<std::vector<PlatformViewModel>> platforms(const std::string& projectId) = 0;
  virtual platform::rx::Observable<std::vector<TagViewModel>> tags(const std::string& projectId) = 0;
  virtual platform::rx::Observable<std::vector<FeatureViewModel>> features(const std::string& projectId) = 0;
  virtual platform::rx::Observable<std::vector<MilestoneViewModel>> milestones(const std::string& projectId) = 0;
  virtual platform::rx::Observable<std::vector<TermViewModel>> terms(const std::string& orgId) = 0;
};

// A key the batch import could not write, and why.
struct SkippedKey {
  std::string keyId;
  std::string reason;
  friend bool operator==(const SkippedKey&, const SkippedKey&) = default;
};

// What an import writes over of other members' work: the texts it replaces
// whose last writer is another member, and the deleted keys it brings back.
struct KeysOverwritten {
  struct Value {
    std::string keyId, valueId;  // "de|~|other"
    std::string theirs;          // the text replaced
    std::string by;              // who saved it (a user id)
    std::optional<platform::docdb::Timestamp> at;  // when
    friend bool operator==(const Value&, const Value&) = default;
  };
  std::vector<Value> replaced;
  std::vector<std::string> broughtBack;  // key ids
  // The texts of the keys' values as the server had them, by key and value id;
  // null when the server could not be read.
  std::shared_ptr<const std::unordered_map<std::string, std::map<std::string, std::string>>> serverTexts;
  // The server could not be reached (offline): nothing of it was read.
  bool serverUnreachable = false;
  friend bool operator==(const KeysOverwritten& a, const KeysOverwritten& b) {
    return a.replaced == b.replaced && a.broughtBack == b.broughtBack;
  }
};

// What an import writes over the keys it found stored, by key id: the values
// it changes, each over the text it saw of it (the server's, read just
// before, else the one its merge started from); the values it leaves as they
// were are not written. A key new to the import is named made over no key
// (ValuesMadeOver::overNoKey); a key not named is written whole.
using KeysMadeOver = std::unordered_map<std::string, ValuesMadeOver>;
// What one key is made over, asked as its chunk is written: the values it
// names (filled into `room`, or one held elsewhere), or null for a key
// written whole. Called on several threads at once.
using KeyMadeOver = std::function<const ValuesMadeOver*(const TranslationKeyViewModel& key, ValuesMadeOver& room)>;

struct BatchImportResult {
  // Handed to the database, in input order; the caller's own list when none
  // was skipped. Null only where nothing was handed over.
  std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys;
  std::vector<SkippedKey> skipped;
  // Stored here without waiting for the server, which could not be reached.
  bool waitingForServer = false;
  // Of the writes the server answered, those that met texts changed since:
  // they wait for an answer in the held-changes window.
  size_t askedWrites = 0;
  // Stored without waiting: the same count as the server, once back, answers
  // each batch, after the import has ended.
  std::shared_ptr<const platform::rx::BehaviorRelay<size_t>> askedLater = nullptr;
};

class TranslationKeyProvider2 : public std::enable_shared_from_this<TranslationKeyProvider2> {
 public:
  struct Dependencies {
    std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
    platform::rx::SchedulerPtr networkScheduler;
    std::shared_ptr<const TavrineDataReference> reference;  // the projects collection
    std::shared_ptr<RemoteSync> remoteSync;
    std::shared_ptr<const LanguageProvider> languageProvider;
    std::shared_ptr<KeyForeignRecordStreams> foreignRecords;
    std::shared_ptr<TranslationKeyDbProvider> translationKeyDbProvider;
    std::shared_ptr<const BatchWriteProvider> batchWriteProvider;
    std::shared_ptr<platform::rx::DispatchQueue> keysIoQueue;  // concurrent "io.tavrine.queue.keys_io"
    platform::rx::SchedulerPtr keysIoScheduler;
    std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage;  // may be null: no file transfers
    std::shared_ptr<FileCacher> fileCacher;
    std::shared_ptr<ScreenshotProvider2> screenshotProvider;  // may be null: keys without screenshots
    std::shared_ptr<TavrineLogger> logger;
    // Told the project of each batch import (see keysImported); providers of the same store
    // share one. Null: one of its own.
    std::shared_ptr<const platform::rx::PublishSubject<std::string>> keysImported;
    // Told each key saved or soft-deleted one at a time (see keysSaved); shared as keysImported is.
    std::shared_ptr<const platform::rx::PublishSubject<TranslationKeyViewModel>> keysSaved;
    // Told each save the team server refused (see savesRefused); shared as keysImported is.
    std::shared_ptr<const platform::rx::PublishSubject<RefusedKeySave>> savesRefused;
    // Where the first rows of each project's key list are kept (see FirstRowIds.h), beside
    // the local cache; empty: none are kept or shown.
    std::filesystem::path firstRowsFolder;
  };

  static constexpr int bucketCount = 24;
  static constexpr int cacheGroupCount = 4;
  static constexpr std::int64_t deltaOverlapSeconds = 5400;
  static constexpr std::size_t importBatchSize = 500;
  // Chunks of an import made and committed at once.
  static constexpr std::size_t importLanes = 4;
  static constexpr std::chrono::milliseconds quietTime{250};
  // More readers shorten a load little: the scan before them, the array of
  // keys and its ordering after them take as long as four readers' parts,
  // and each reader's work costs more CPU the more run at once (ten readers
  // cost a load a fifth to a third more CPU than four, for a few ms less).
  static constexpr std::size_t defaultCachedReaders = 4;

  // What tells the two generations of key providers apart.
  struct Behaviour {
    std::optional<std::chrono::milliseconds> quietTime = std::chrono::milliseconds(250);
    std::int64_t deltaOverlapSeconds = 5400;
    // Store the newest "modifiedDate" a delta delivered instead of the load's start time.
    bool syncDateFromNewestModification = false;
    // Write the import map form and wait for each commit.
    bool importMapForm = false;
    // Documents per part of a load's cache read: small enough that the
    // parts share out evenly over the readers, large enough that a part
    // outweighs its hop.
    std::size_t cachedPartSize = 250;
    // Parts read and converted at once on the keys queue; 0: defaultCachedReaders,
    // or one per heap arena where there are fewer (limitHeapArenas), since
    // more would wait on the arenas' locks.
    std::size_t cachedReaders = 0;
    // Keys per page of a first sync's read from the server, the first page
    // smaller so that its keys come soon. Each page's answer is held whole
    // while its keys are converted and packed for the cache (about 14 MB for
    // 2,000 keys of 27 languages); pages of 4,000 peaked some 40 MB higher
    // for no shorter sync.
    std::size_t serverPageSize = 2000;
    std::size_t firstServerPageSize = 1000;
    // Id ranges a first sync reads at once, each page after page: a page
    // waits on the backend's read of the one before it.
    std::size_t serverReadRanges = 2;
  };

  explicit TranslationKeyProvider2(Dependencies dependencies);
  TranslationKeyProvider2(Dependencies dependencies, Behaviour behaviour);
  virtual ~TranslationKeyProvider2() = default;

  // The project's keys, again after every change of the joined records that
  // survives the quiet time. Ends with cannotDownloadTranslationKeys when a
  // cache read fails.
  platform::rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(const std::string& projectId,
                                                                                    const std::string& organizationId);
  // The first rows of the key list in `sorting`, as the last whole load of the project
  // left them (see firstRowsFolder): read from the local cache by id and joined as
  // keysWithAttributes joins them, once, in the list's order. A key deleted since is left
  // out; none at all when nothing usable is stored. Never fails. Each whole load of
  // keysWithAttributes keeps the first rows it had for the next open. Then, while the
  // project's first sync reads its pages, those of firstSyncedKeys.
  platform::rx::Observable<std::vector<TranslationKeyViewModel>> firstKeys(const std::string& projectId,
                                                                           const std::string& organizationId,
                                                                           SortAndOrder sorting);
  // One load: the server keys first, then one array per cache group.
  platform::rx::Observable<std::vector<std::vector<TranslationKeyViewModel>>> syncKeys(
      const std::string& projectId, std::shared_ptr<const KeyConversionContext> foreign, int groupCount);
  platform::rx::Single<std::vector<TranslationKeyViewModel>> readCachedKeys(
      const std::string& projectId, int fromBucket, int toBucket, std::shared_ptr<const KeyConversionContext> foreign);
  // The keys committed since the account's last read of them, all of them the
  // first time whatever `since` says (see getChangesSinceLastRead).
  platform::rx::Single<std::vector<TranslationKeyViewModel>> readModifiedKeys(
      const std::string& projectId, platform::docdb::Timestamp since, std::shared_ptr<const KeyConversionContext> foreign);

  static std::vector<TranslationKeyViewModel> mergeKeyGroups(const std::vector<std::vector<TranslationKeyViewModel>>& groups,
                                                             int groupCount);
  static std::vector<TranslationKeyViewModel> mergeKeyGroups(std::vector<std::vector<TranslationKeyViewModel>>&& groups,
                                                             int groupCount);
  // A cached document's key as a load builds it, in `into`, a key as
  // default-made (a load has left the deleted ones out before). Throws
  // DocdbError(DataLoss) when its bytes do not decode.
  static void cachedKeyViewModel(const platform::docdb::DocumentSnapshot& document, const std::string& projectId,
                                 const KeyConversionContext& foreign, StoredValueLanguages* languages,
                                 TranslationKeyViewModel& into);
  // Replaces the first element with the same id, or appends; the element's index.
  static std::size_t upsert(std::vector<TranslationKeyViewModel>& keys, const TranslationKeyViewModel& key);

  // Stores a new key's screenshots, uploads new value files and deletes the
  // files they replace only after, then writes the whole document. The key
  // comes back without files still to upload or delete.
  platform::rx::Single<TranslationKeyViewModel> save(const TranslationKeyViewModel& key);
  // The next save of exactly `edited` writes only the fields it changed from
  // `baseline` (the stored version its edit started from), so that another
  // member's concurrent change of another field of the key survives it. A save
  // of anything else, or a renamed key, still writes the whole document.
  void expectEdit(const TranslationKeyViewModel& edited, const TranslationKeyViewModel& baseline);
  // At sign-out: the edits expected and the first rows known go with the
  // account; the next one starts from what is stored.
  void signOutCleanUp();
  // The soft delete: the screenshots' files (read from the server; a read
  // failure fails the deletion) and the values' files go, the document gets
  // isDeleted, modifiedDate and modifiedBy merged.
  platform::rx::Single<TranslationKeyViewModel> update(const TranslationKeyViewModel& key);
  // Deletes the files of the key's screenshots; deletions that still fail
  // after five attempts are logged and the key goes on.
  platform::rx::Single<TranslationKeyViewModel> _deleteScreenshotsIfNecessary(const TranslationKeyViewModel& originalKey);
  // Marks the values the order's jobs ask for with its confirmation code, in
  // one batch; true once committed, else translationKeysAreNotLocked.
  platform::rx::Single<bool> lockKeys(const OrderKeyLock& order);
  // Merge writes in batches of 500; keys whose names cannot be document ids
  // are skipped with the reason, never failing the batch. With `replace`
  // each document is written whole, so nothing of an earlier key of the same
  // id survives. A failed commit ends the stream with its error once every
  // chunk has been tried.
  // With `madeOver`, the keys it names are merged made over the texts it
  // gives (ValuesMadeOver): a batch meeting a newer text is asked about, and
  // the import's commit of it counts as done.
  platform::rx::Single<BatchImportResult> batchImport(const std::vector<TranslationKeyViewModel>& keys,
                                                      bool replace = false);
  // The same over a shared list, which the writes read in place.
  // Without `waitForServer` (the server cannot be reached) it ends once every
  // commit is stored here, with waitingForServer set.
  platform::rx::Single<BatchImportResult> batchImport(std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys,
                                                      bool replace = false,
                                                      std::shared_ptr<const KeysMadeOver> madeOver = nullptr,
                                                      bool waitForServer = true);
  // A merge of `keys` with each key's part of the table asked of `madeOver`
  // as its chunk is made, so the first chunk need not wait for the whole table.
  platform::rx::Single<BatchImportResult> batchImport(std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys,
                                                      KeyMadeOver madeOver, bool waitForServer);
  // The same over keys that arrive while they are written: each chunk of 500
  // goes once its keys are in. Where a name must be skipped, once all are.
  // A failed read of the keys ends it as a failed commit does.
  platform::rx::Single<BatchImportResult> batchImport(std::shared_ptr<IncomingKeys> keys, KeyMadeOver madeOver,
                                                      bool waitForServer);
  // What writing `keys` would change of other members' work (KeysOverwritten),
  // as the server has the keys now, whenever this program last synced them;
  // `importer` is the importing user. Nothing when the server cannot be read.
  platform::rx::Single<KeysOverwritten> overwrittenBy(std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys,
                                                      std::string importer);
  // The same for keys of `projectId` that arrive while they are written: at
  // once where the server holds none of the project's keys, else once all are in.
  platform::rx::Single<KeysOverwritten> overwrittenBy(std::shared_ptr<IncomingKeys> keys, const std::string& projectId,
                                                      std::string importer);
  // The project's last sync of its keys, as stored now.
  std::optional<platform::docdb::Timestamp> lastKeysSync(const std::string& projectId) const;
  // The project of each batch import once its writes are handed to the database (failed
  // chunks or not): this client's own writes, which no arrival from the server announces.
  platform::rx::Observable<std::string> keysImported() const { return d_.keysImported->asObservable(); }
  // Each key this client saved, or soft-deleted (isDeleted set), one at a time, once its write is
  // handed to the database: what a view kept from an earlier load takes in without loading again.
  platform::rx::Observable<TranslationKeyViewModel> keysSaved() const { return d_.keysSaved->asObservable(); }
  // Each save the team server refused, once the store has rolled it back: the views of the
  // key still show what was refused, and no arrival from the server says otherwise soon.
  platform::rx::Observable<RefusedKeySave> savesRefused() const { return d_.savesRefused->asObservable(); }

  // While the project's first sync reads its pages (the keys of a project
  // never synced): the first `rows` keys stored so far in `sorting`, again as
  // more pages are in, the first at once and then every few hundred
  // milliseconds; completes once the sync ends, and at once when the project
  // was synced before or no load of keysWithAttributes is on its way.
  platform::rx::Observable<std::vector<TranslationKeyViewModel>> firstSyncedKeys(const std::string& projectId,
                                                                                 SortAndOrder sorting,
                                                                                 std::size_t rows = 200);
  struct SyncPreviews;

  // A first sync's read of every key from the server, page by page.
  struct PagedServerRead {
    bool succeeded = false;
    // The live keys of no group's bucket, then the groups as a cache read gives them.
    std::shared_ptr<std::vector<TranslationKeyViewModel>> outside;
    std::shared_ptr<std::vector<std::vector<TranslationKeyViewModel>>> groups;
    std::size_t answered = 0;
  };

 private:
  // Both batch imports: `madeOver` empty, every key written whole (or merged).
  platform::rx::Single<BatchImportResult> importChunks(std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys,
                                                       bool replace, KeyMadeOver madeOver, bool waitForServer);
  // Where the lanes take their keys: waitFor(end) gives the keys final so far
  // once `end` are (or no more come), `most` bounds their count.
  struct ChunkSource {
    std::function<IncomingKeys::Ready(std::size_t)> waitFor;
    std::size_t most = 0;
    std::function<std::shared_ptr<const std::vector<TranslationKeyViewModel>>()> whole;
  };
  platform::rx::Single<BatchImportResult> writeChunks(ChunkSource source, std::vector<SkippedKey> skipped, bool replace,
                                                      KeyMadeOver madeOver, bool waitForServer);
  struct ServerRead {
    std::shared_ptr<std::vector<TranslationKeyViewModel>> keys = std::make_shared<std::vector<TranslationKeyViewModel>>();
    bool succeeded = false;
    std::optional<platform::docdb::Timestamp> newestModification;
  };
  platform::rx::Single<ServerRead> readServerDelta(const std::string& projectId, platform::docdb::Timestamp since,
                                                   std::shared_ptr<const KeyConversionContext> foreign);
  // A load's arrays travel between its stages by pointer and are moved out
  // by the one stage that consumes them.
  using KeyGroups = std::shared_ptr<std::vector<std::vector<TranslationKeyViewModel>>>;
  // Every key from the server, page by page in id order: each page is
  // converted as it comes, while the next one is asked for and the cache
  // takes it behind; succeeds once every page is converted, and
  // `whenCached` comes once after (true: every page is in the cache and on
  // the disk, and every one was converted). Fails (succeeded false) once
  // the pages before the failed one are cached.
  platform::rx::Single<PagedServerRead> readServerPages(const std::string& projectId,
                                                        std::shared_ptr<const KeyConversionContext> foreign,
                                                        int groupCount, bool joined,
                                                        std::function<void(bool cached, std::size_t answered)> whenCached);
  // The server keys, then the cached groups: `joined`, one after another in one array.
  platform::rx::Observable<KeyGroups> loadKeyGroups(const std::string& projectId,
                                                    std::shared_ptr<const KeyConversionContext> foreign, int groupCount,
                                                    bool joined);
  // The cached keys of every bucket group from one read of the collection,
  // decoded and converted on the keys queue in `groupCount` slices at once;
  // `joined`, the groups one after another in one array.
  platform::rx::Single<KeyGroups> readCachedGroups(const std::string& projectId, int groupCount, bool joined,
                                                   std::shared_ptr<const KeyConversionContext> foreign);

  // The joined records of a load, again after each change of them.
  platform::rx::Observable<std::shared_ptr<const KeyConversionContext>> conversionContexts(
      const std::string& projectId, const std::string& organizationId);
  // Keeps the whole load's first rows for the next open, written off the caller's thread.
  void keepFirstRows(const std::string& projectId, const std::vector<TranslationKeyViewModel>& keys);

  // The baseline registered for exactly this key, taken out.
  std::optional<TranslationKeyViewModel> takeEditBaseline(const TranslationKeyViewModel& key);

  Dependencies d_;
  Behaviour behaviour_;
  std::shared_ptr<SyncPreviews> previews_;
  platform::Mutex editsMutex_;
  // Per project and key id: the edited key expected next and its baseline.
  std::map<std::pair<std::string, std::string>, std::pair<TranslationKeyViewModel, TranslationKeyViewModel>> edits_
      GUARDED_BY(editsMutex_);
  platform::Mutex firstRowsMutex_;
  // One write of the first rows' file at a time.
  platform::Mutex firstRowsWriteMutex_;
  // Per project, what its file holds as far as this provider knows: an unchanged list is
  // not written again.
  std::map<std::string, std::shared_ptr<const FirstRowIds>> firstRowsKept_ GUARDED_BY(firstRowsMutex_);

 protected:
  const Dependencies& dependencies() const { return d_; }
};

}  // namespace tavrine
