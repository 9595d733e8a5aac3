/*
 * Loads a project's keys by joining the local cache with a delta from the server, and writes keys
 * back through saves, deletions and batch imports. A load waits for the attribute lists, makes one
 * conversion context of them, reads cache and delta side by side in syncKeys, and folds the lists
 * together in mergeKeyGroups. Saves and soft deletions deal with the files in remote storage first
 * and write the record last. Streams hold the provider weakly, so its owner must keep it in a
 * shared_ptr until the work is done.
 */
#include "Tavrine/modules/translations/keys/TranslationKeyProvider2.h"

#include "platform/docdb/DocdbError.h"

#include <cstdio>
#include <tuple>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/RecordFields.h"
#include "Tavrine/data/RemoteSync.h"
#include "Tavrine/modules/storage/FileCacher.h"
#include "Tavrine/modules/storage/RemoteFileStorage.h"
#include "Tavrine/modules/translations/keys/KeyIdRules.h"
#include "Tavrine/modules/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/TextUtils.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/docdb/WriteBatch.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;
namespace docdb = platform::docdb;
using Keys = std::vector<TranslationKeyViewModel>;

namespace {

void printProgress(const std::string& text) {
  const double now = static_cast<double>(docdb::Timestamp::now().seconds()) +
                     docdb::Timestamp::now().nanoseconds() / 1e9;
  std::printf("%s%s\n", formattedInCurrentTimeZone(now, DateFormat::logStamp).c_str(), text.c_str());
  // Flushed on each line, so that progress shows while a load runs even when stdout is buffered.
  std::fflush(stdout);
}

template <class T>
std::map<std::string, T> byId(const std::vector<T>& records) {
  std::map<std::string, T> out;
  // emplace keeps the first record when two share an id.
  for (const auto& r : records) out.emplace(r.id, r);
  return out;
}

// Documents to keys in snapshot order; deleted keys of a cache read give none.
Keys keyViewModels(const docdb::QuerySnapshot& snapshot, const std::string& projectId, bool fromCache,
                   const KeyConversionContext& foreign) {
  Keys keys;
  keys.reserve(snapshot.documents.size());
  for (const auto& document : snapshot.documents) {
    // The ids come from the document's place and overwrite fields of the same name, so a key
    // cannot disagree with where it is stored.
    docdb::Map data = document.data();
    data["projectId"] = projectId;
    data["id"] = document.documentID();
    auto record = TranslationKeyDbModel::initFromDictionary(data);
    // Deleted keys of a server read are kept on purpose: mergeKeyGroups needs them to take the
    // cached copy out of the list.
    if (fromCache && record.isDeleted) continue;
    keys.push_back(record.toViewModel(foreign));
  }
  return keys;
}

std::string contentType(SupportedFileUti uti) {
  switch (uti) {
    case SupportedFileUti::png: return "image/png";
    case SupportedFileUti::jpeg: return "image/jpeg";
    case SupportedFileUti::svg: return "image/svg+xml";
    case SupportedFileUti::pdf: return "application/pdf";
    case SupportedFileUti::json: return "application/json";
    default: return "application/octet-stream";
  }
}

// Every single, each once; the values in order. An empty list succeeds at once.
template <class T>
rx::Single<std::vector<T>> all(std::vector<rx::Single<T>> singles) {
  // The empty case is settled here, so that a save without files, a soft deletion without storage
  // or an import without storable keys goes straight on to its next step.
  if (singles.empty()) return rx::Single<std::vector<T>>::just({});
  std::vector<rx::Observable<T>> sources;
  for (auto& s : singles) sources.push_back(s.asObservable());
  // Each single gives one value, so the first combination is already the complete one, ordered as
  // the sources are and not as they finish. An error in one of them fails the whole, which is why
  // callers that must go on turn errors into values.
  return rx::combineLatest(std::move(sources)).take(1).asSingle();
}

}  // namespace

TranslationKeyProvider2::TranslationKeyProvider2(Dependencies dependencies)
    : TranslationKeyProvider2(std::move(dependencies), Behaviour()) {}

TranslationKeyProvider2::TranslationKeyProvider2(Dependencies dependencies, Behaviour behaviour)
    : d_(std::move(dependencies)), behaviour_(behaviour) {}

// This variant does not debounce the attribute lists, adds no overlap to the delta, takes the sync
// date from the newest key read, and imports with toImportDictionary, waiting for the commit to be
// answered.
TranslationKeyProvider::TranslationKeyProvider(Dependencies dependencies)
    : TranslationKeyProvider2(std::move(dependencies), Behaviour{std::nullopt, 0, true, true}) {}

// A deletion that is not permanent goes to update, which only marks the document; a permanent one
// removes it.
rx::Single<TranslationKeyViewModel> TranslationKeyProvider::deleteKey(const TranslationKeyViewModel& key, bool permanently) {
  if (!permanently) return update(key);
  if (auto reason = unstorableKeyNameReason(key.id)) {
    return rx::Single<TranslationKeyViewModel>::error(
        std::make_exception_ptr(TavrineError::cannotDeleteTranslationKey(*reason)));
  }
  auto reference = dependencies().reference;
  // The document is deleted on subscription, not on the call, and again for each further
  // subscription. Success means the deletion was handed to the database, not that the server
  // confirmed it.
  return rx::Single<TranslationKeyViewModel>::create([reference, key](rx::SingleObserver<TranslationKeyViewModel> observer) {
    reference->subDocument(ProjectSubCollection::translationKeys, key.projectId, key.id).deleteDocument();
    observer.onSuccess(key);
    return rx::Disposable();
  });
}

rx::Observable<Keys> TranslationKeyProvider2::keysWithAttributes(const std::string& projectId,
                                                                 const std::string& organizationId) {
  // Six lists, joined in two groups of three. No load starts until each has given a value, and
  // distinctUntilChanged keeps a list that repeats itself from causing another load.
  auto& f = *d_.foreignRecords;
  auto first = rx::combineLatest(f.statuses(projectId).distinctUntilChanged(), f.platforms(projectId).distinctUntilChanged(),
                                 f.tags(projectId).distinctUntilChanged());
  auto second = rx::combineLatest(f.features(projectId).distinctUntilChanged(),
                                  f.milestones(projectId).distinctUntilChanged(), f.terms(organizationId).distinctUntilChanged());
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  auto languages = d_.languageProvider;
  auto files = d_.fileCacher;
  auto contexts = rx::combineLatest(first, second)
      .observeOn(d_.networkScheduler)
      .map([languages, files](const auto& tuple) {
        const auto& [a, b] = tuple;
        // Filled here and then shared as const: the cache reads and the delta convert keys with
        // the same context on different queues, so it must not change after this.
        auto context = std::make_shared<KeyConversionContext>();
        context->languageProvider = languages.get();
        context->fileCacher = files.get();
        context->statuses = byId(std::get<0>(a));
        context->platforms = byId(std::get<1>(a));
        context->tags = byId(std::get<2>(a));
        context->features = byId(std::get<0>(b));
        context->milestones = byId(std::get<1>(b));
        context->terms = std::get<2>(b);
        // Keep the language table alive as long as the context.
        context->languageOwner = languages;
        context->fileCacherOwner = files;
        return std::shared_ptr<const KeyConversionContext>(std::move(context));
      });
  // With a quiet time, lists that change shortly after one another cause one load instead of one
  // each; without it every new combination starts a load.
  if (behaviour_.quietTime) contexts = contexts.debounce(*behaviour_.quietTime, d_.networkScheduler);
  // A new context abandons the load still running, whose keys would carry outdated attributes. A
  // provider that is gone ends the inner stream without keys.
  return contexts
      .flatMapLatest([weak, projectId](const std::shared_ptr<const KeyConversionContext>& context) {
        auto self = weak.lock();
        if (!self) return rx::Observable<std::vector<Keys>>::empty();
        return self->syncKeys(projectId, context, cacheGroupCount);
      })
      .map([](const std::vector<Keys>& groups) { return mergeKeyGroups(groups, cacheGroupCount); });
}

// Gives one list of groupCount + 1 groups: the server delta at index 0, then the cache groups in
// bucket order. mergeKeyGroups relies on these positions.
rx::Observable<std::vector<Keys>> TranslationKeyProvider2::syncKeys(const std::string& projectId,
                                                                    std::shared_ptr<const KeyConversionContext> foreign,
                                                                    int groupCount) {
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  // Deferred so that the clock and the last sync date are read on each subscription, not when the
  // stream is built.
  return rx::Observable<std::vector<Keys>>::deferred([weak, projectId, foreign, groupCount]() {
    auto self = weak.lock();
    if (!self) return rx::Observable<std::vector<Keys>>::empty();
    // Taken before the read: a key modified while the delta is under way is later than this date
    // and so comes with the next delta.
    const auto now = docdb::Timestamp::now();
    auto last = self->d_.remoteSync ? self->d_.remoteSync->lastTranslationKeysSyncDate(projectId) : std::nullopt;
    if (last) {
      std::printf("last time we synced the keys was on: %s\n",
                  formattedInCurrentTimeZone(static_cast<double>(last->seconds()), DateFormat::logStamp).c_str());
    } else {
      std::printf("we never synced the keys for this project %s\n", projectId.c_str());
    }
    // The overlap asks again for keys just before the last sync. With a last sync at 1000 s and an
    // overlap of 60 s, keys modified after 940 s are read; one read twice simply replaces itself
    // in the merge. A project never synced starts from referenceDate().
    const auto bound = last ? last->addingSeconds(-self->behaviour_.deltaOverlapSeconds) : referenceDate();
    const bool fromNewest = self->behaviour_.syncDateFromNewestModification;

    std::vector<rx::Observable<Keys>> reads;
    // The new date is stored only once the delta it covers has been read, so
    // that a failed delta is asked for again next time.
    auto remoteSync = self->d_.remoteSync;
    reads.push_back(self->readServerDelta(projectId, bound, foreign)
                        .map([remoteSync, projectId, now, fromNewest](const ServerRead& read) {
                          if (read.succeeded && remoteSync) {
                            if (!fromNewest) {
                              remoteSync->saveTypeSyncDate(projectId, now, DataEntityType::translationKey);
                            } else if (read.newestModification) {
                              remoteSync->saveTypeSyncDate(projectId, *read.newestModification, DataEntityType::translationKey);
                            }
                          }
                          return read.keys;
                        })
                        .asObservable()
                        .observeOn(self->d_.networkScheduler));
    // Integer division, so groupCount must divide bucketCount for the ranges to cover all buckets.
    // With 100 buckets in 5 groups the span is 20, and group 1 reads buckets 20 to 39.
    const int span = bucketCount / groupCount;
    for (int g = 0; g < groupCount; ++g) {
      reads.push_back(self->readCachedKeys(projectId, g * span, g * span + span - 1, foreign)
                          .asObservable()
                          .observeOn(self->d_.keysIoScheduler));
    }
    // Each read gives one value, so the list goes out once, when the slowest read is in. A cache
    // read that fails ends the load with its error, whereas a failed delta counts as an empty
    // group.
    return rx::combineLatest(std::move(reads)).take(1).observeOn(self->d_.networkScheduler);
  });
}

// Both bucket bounds are included, so neighbouring ranges must not share a bucket or its keys
// would appear twice after the merge.
rx::Single<Keys> TranslationKeyProvider2::readCachedKeys(const std::string& projectId, int fromBucket, int toBucket,
                                                         std::shared_ptr<const KeyConversionContext> foreign) {
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  return rx::Single<Keys>::create([weak, projectId, fromBucket, toBucket, foreign](rx::SingleObserver<Keys> observer) {
    auto self = weak.lock();
    if (!self) return rx::Disposable();  // stays silent
    // Captured on its own, so the callback can still be queued if the provider goes away during
    // the read. Converting the keys then happens on this queue.
    auto queue = self->d_.keysIoQueue;
    self->d_.reference->subCollection(ProjectSubCollection::translationKeys, projectId)
        .orderBy("bucket")
        .startAt({fromBucket})
        .endAt({toBucket})
        .getDocuments(
            docdb::Source::Cache,
            [observer, projectId, foreign, fromBucket](const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
              if (!status.ok()) {
                observer.onError(std::make_exception_ptr(TavrineError::cannotDownloadTranslationKeys(status.message())));
                return;
              }
              auto keys = keyViewModels(snapshot, projectId, true, *foreign);
              printProgress(" - downloading of data from firestore db is finished for bucket: " + std::to_string(fromBucket));
              observer.onSuccess(keys);
            },
            [queue](docdb::Task task) { queue->async(std::move(task)); });
    return rx::Disposable();
  });
}

// Reports failure as a value with succeeded unset. An empty delta and a failed one both carry no
// keys, and syncKeys needs the difference to decide whether the sync date may move.
rx::Single<TranslationKeyProvider2::ServerRead> TranslationKeyProvider2::readServerDelta(
    const std::string& projectId, docdb::Timestamp since, std::shared_ptr<const KeyConversionContext> foreign) {
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  return rx::Single<ServerRead>::create([weak, projectId, since, foreign](rx::SingleObserver<ServerRead> observer) {
    auto self = weak.lock();
    if (!self) return rx::Disposable();
    printProgress(" - download from the remote started");
    auto queue = self->d_.networkQueue;
    self->d_.reference->subCollection(ProjectSubCollection::translationKeys, projectId)
        .whereField("modifiedDate", docdb::FilterOp::Greater, since)
        .getDocuments(
            docdb::Source::Server,
            [observer, projectId, foreign](const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
              // A failed delta still lets the cached keys through.
              if (!status.ok()) return observer.onSuccess(ServerRead{});
              auto keys = keyViewModels(snapshot, projectId, false, *foreign);
              std::optional<docdb::Timestamp> newest;
              // Deleted keys count too, so a deletion moves the date forward like any other
              // change. Keys modified at 10, 30 and 20 give 30; no keys give no date.
              for (const auto& k : keys) {
                if (!newest || k.modifiedDate > *newest) newest = k.modifiedDate;
              }
              printProgress(" - downloading of data from remote firestore db is finished");
              observer.onSuccess(ServerRead{std::move(keys), true, newest});
            },
            [queue](docdb::Task task) { queue->async(std::move(task)); });
    return rx::Disposable();
  });
}

// A failed read arrives here as an empty list, not as an error.
rx::Single<Keys> TranslationKeyProvider2::readModifiedKeys(const std::string& projectId, docdb::Timestamp since,
                                                           std::shared_ptr<const KeyConversionContext> foreign) {
  return readServerDelta(projectId, since, std::move(foreign)).map([](const ServerRead& read) { return read.keys; });
}

// Replaces the key with the same id where it stands, so the list keeps its order, or appends a new
// one. Returns the key's index in either case; the search is linear.
std::size_t TranslationKeyProvider2::upsert(Keys& keys, const TranslationKeyViewModel& key) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].id == key.id) {
      keys[i] = key;
      return i;
    }
  }
  keys.push_back(key);
  return keys.size() - 1;
}

// Cached groups are joined first and the delta is applied on top, so the server's version of a key
// wins. Cached a, b and c with a delta of a changed b, a deleted c and a new d give a, b, d.
Keys TranslationKeyProvider2::mergeKeyGroups(const std::vector<Keys>& groups, int groupCount) {
  Keys result;
  // Fewer groups than the delta plus groupCount cache groups give an empty result, and the
  // indexing below depends on this check.
  if (groups.size() < static_cast<std::size_t>(groupCount) + 1) return result;
  for (int g = 1; g <= groupCount; ++g) result.insert(result.end(), groups[g].begin(), groups[g].end());
  for (const auto& key : groups[0]) {
    if (key.isDeleted) {
      // A deleted key that was not in the cache has nothing to remove and is passed over.
      auto it = std::find_if(result.begin(), result.end(), [&](const auto& k) { return k.id == key.id; });
      if (it != result.end()) result.erase(it);
    } else {
      upsert(result, key);
    }
  }
  return result;
}

rx::Single<TranslationKeyViewModel> TranslationKeyProvider2::save(const TranslationKeyViewModel& key) {
  // Checked before any upload, so a key whose id cannot name a document leaves no files behind.
  if (auto reason = unstorableKeyNameReason(key.id)) {
    return rx::Single<TranslationKeyViewModel>::error(
        std::make_exception_ptr(TavrineError::cannotCreateOrUpdateTranslationKey(*reason)));
  }
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  auto storage = d_.remoteFileStorage;
  auto scheduler = d_.networkScheduler;

  std::vector<rx::Single<FileBytes>> uploads;
  std::vector<std::string> replaced;
  for (const auto& [id, value] : key.translationValues) {
    if (!value.localizableContent) continue;
    const auto& content = *value.localizableContent;
    // Only noted here; the old file is deleted further down, after the uploads have succeeded.
    if (content.previousRelativePath) replaced.push_back(*content.previousRelativePath);
    if (content.tempFileReference && storage) {
      const auto& file = *content.tempFileReference;
      FileBytes bytes(file.dataContents.begin(), file.dataContents.end());
      uploads.push_back(storage->uploadData(storage->rootReference().child(content.relativePath), bytes,
                                            contentType(file.fileUti))
                            .observeOn(scheduler)
                            .retry(5));
    }
  }
  // Upload first, delete what they replace only after: a failed upload leaves
  // the record pointing at a file that still exists.
  return all(std::move(uploads))
      .flatMap([storage, replaced, scheduler](const std::vector<FileBytes>&) {
        std::vector<rx::Single<bool>> deletions;
        if (storage) {
          for (const auto& path : replaced) {
            // A blank path names no file to delete.
            if (isBlank(path)) continue;
            deletions.push_back(storage->makeDeleteSingleFailingSilently(storage->rootReference().child(path))
                                    .observeOn(scheduler)
                                    .retry(5));
          }
        }
        return all(std::move(deletions));
      })
      .flatMap([weak, key](const std::vector<bool>&) {
        // If the provider is gone by now, the record is not written and the caller gets neither a
        // value nor an error.
        auto self = weak.lock();
        if (!self) return rx::Single<TranslationKeyViewModel>::never();
        auto record = key.toDbModel();
        self->d_.reference->subCollection(ProjectSubCollection::translationKeys, key.projectId)
            .document(key.id)
            .setData(record.toDictionary());
        // The key handed back has lost its temporary file and previous path, so saving it again
        // neither uploads the file nor deletes the old one a second time.
        std::map<std::string, TranslationValueViewModel> values;
        for (const auto& [id, value] : key.translationValues) {
          auto copy = value;
          if (copy.localizableContent) {
            copy.localizableContent->tempFileReference.reset();
            copy.localizableContent->previousRelativePath.reset();
          }
          values.emplace(id, std::move(copy));
        }
        return rx::Single<TranslationKeyViewModel>::just(key.withTranslationValues(std::move(values), key.modifiedDate));
      });
}

// A soft deletion whatever the key holds: it removes the files of the key's values and marks the
// document as deleted. Other edits in the key are not stored.
rx::Single<TranslationKeyViewModel> TranslationKeyProvider2::update(const TranslationKeyViewModel& key) {
  if (auto reason = unstorableKeyNameReason(key.id)) {
    return rx::Single<TranslationKeyViewModel>::error(
        std::make_exception_ptr(TavrineError::cannotDeleteTranslationKey(*reason)));
  }
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  auto storage = d_.remoteFileStorage;
  std::vector<rx::Single<bool>> deletions;
  if (storage) {
    for (const auto& [id, value] : key.translationValues) {
      if (!value.localizableContent || isBlank(value.localizableContent->relativePath)) continue;
      deletions.push_back(
          storage->makeDeleteSingleFailingSilently(storage->rootReference().child(value.localizableContent->relativePath))
              .observeOn(d_.networkScheduler)
              .retry(5));
    }
  }
  return all(std::move(deletions)).flatMap([weak, key](const std::vector<bool>&) {
    auto self = weak.lock();
    if (!self) return rx::Single<TranslationKeyViewModel>::never();
    auto record = key.toDbModel();
    // Merged into the document, so its other fields stay. The new modifiedDate is what brings the
    // deletion into other clients' deltas.
    self->d_.reference->subDocument(ProjectSubCollection::translationKeys, key.projectId, key.id)
        .setData({{"isDeleted", true}, {"modifiedDate", record.modifiedDate}, {"modifiedBy", record.modifiedBy}}, true);
    return rx::Single<TranslationKeyViewModel>::just(key);
  });
}

// Keys with an unstorable id are left out and returned in skipped with the reason, instead of
// failing the import. If none is storable, the import succeeds with no keys written.
rx::Single<BatchImportResult> TranslationKeyProvider2::batchImport(const Keys& keys, bool replace) {
  BatchImportResult result;
  Keys storable;
  for (const auto& key : keys) {
    if (auto reason = unstorableKeyNameReason(key.id)) {
      result.skipped.push_back({key.id, *reason});
    } else {
      storable.push_back(key);
    }
  }
  std::weak_ptr<TranslationKeyProvider2> weak = weak_from_this();
  // A failed chunk does not stop the others: each job reports its error as a
  // value, and the first one ends the import once every chunk has run.
  using ChunkOutcome = std::pair<Keys, std::exception_ptr>;
  std::vector<rx::Single<ChunkOutcome>> jobs;
  // The last chunk takes what is left: 1200 keys at a batch size of 500 would make chunks of 500,
  // 500 and 200.
  for (std::size_t start = 0; start < storable.size(); start += importBatchSize) {
    Keys chunk(storable.begin() + static_cast<std::ptrdiff_t>(start),
               storable.begin() + static_cast<std::ptrdiff_t>(std::min(storable.size(), start + importBatchSize)));
    const bool importMap = behaviour_.importMapForm;
    jobs.push_back(rx::Single<ChunkOutcome>::create([weak, chunk, importMap, replace](rx::SingleObserver<ChunkOutcome> observer) {
                     auto self = weak.lock();
                     if (!self) return rx::Disposable();
                     auto batch = self->d_.batchWriteProvider->writeBatch();
                     for (const auto& key : chunk) {
                       auto record = key.toDbModel();
                       // Without replace the record is merged into an existing document, so fields
                       // it does not carry survive; with replace it takes the document's place.
                       batch.setData(
                           self->d_.reference->subCollection(ProjectSubCollection::translationKeys, key.projectId).document(key.id),
                           importMap ? record.toImportDictionary() : record.toDictionary(), !replace);
                     }
                     // This form does not wait for the commit, so the chunk counts as done once
                     // the batch is handed over and the import can finish offline.
                     if (!importMap) {
                       batch.commit();
                       observer.onSuccess({chunk, nullptr});
                       return rx::Disposable();
                     }
                     // The older import waits for the server; offline it finishes when the connection returns.
                     auto logger = self->d_.logger;
                     batch.commit([observer, chunk, logger](const docdb::Status& status) {
                       if (status.ok()) {
                         observer.onSuccess({chunk, nullptr});
                         return;
                       }
                       if (logger) {
                         logger->logEvent(LogEvent::batchCommitErrorForKeys, nullptr, "while saving keys to db in batches",
                                          __FILE__, "batchImport(keys:)", __LINE__);
                       }
                       observer.onSuccess({chunk, std::make_exception_ptr(docdb::DocdbError(status))});
                     });
                     return rx::Disposable();
                   }).subscribeOn(d_.networkScheduler));
  }
  return all(std::move(jobs)).map([result](const std::vector<ChunkOutcome>& chunks) mutable {
    // The first error in chunk order is thrown, not the first in time. The import then returns no
    // keys, though other chunks may have been written.
    for (const auto& [chunk, error] : chunks) {
      if (error) std::rethrow_exception(error);
    }
    // Chunks come back in the order they were cut, so the returned keys keep the order of the
    // input without the skipped ones.
    for (const auto& [chunk, error] : chunks) result.keys.insert(result.keys.end(), chunk.begin(), chunk.end());
    return result;
  });
}

}  // namespace tavrine
