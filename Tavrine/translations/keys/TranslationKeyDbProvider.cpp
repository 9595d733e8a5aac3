/*
 * Reads, writes and deletes single key documents, each operation wrapped in a Single. All three
 * first check the key name, which is also the document id, and end with an error before touching
 * the store if it cannot be stored. A read waits for the store's answer and delivers it on
 * networkQueue. Save and delete report success right after issuing their call, without looking at
 * its outcome.
 */
#include "Tavrine/translations/keys/TranslationKeyDbProvider.h"

#include "Tavrine/data/StoreFailureText.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/RemoteSync.h"
#include "Tavrine/translations/keys/KeyIdRules.h"
#include "Tavrine/shared/TavrineError.h"

namespace tavrine {

namespace rx = platform::rx;
namespace docdb = platform::docdb;

TranslationKeyDbProvider::TranslationKeyDbProvider(std::shared_ptr<rx::DispatchQueue> networkQueue,
                                                   std::shared_ptr<const TavrineDataReference> reference,
                                                   std::shared_ptr<const BatchWriteProvider> batchWriteProvider,
                                                   std::shared_ptr<RemoteSync> remoteSync)
    : BaseProvider(std::move(networkQueue)),
      reference(std::move(reference)),
      batchWriteProvider(std::move(batchWriteProvider)),
      remoteSync(std::move(remoteSync)) {}

rx::Single<std::optional<TranslationKeyDbModel>> TranslationKeyDbProvider::fetchKey(const std::string& projectId,
                                                                                    const std::string& keyId) {
  // Held weakly, so a pending read does not keep the provider alive; once the provider is gone,
  // the observer gets neither a value nor an error.
  std::weak_ptr<TranslationKeyDbProvider> weak = weak_from_this();
  return rx::Single<std::optional<TranslationKeyDbModel>>::create(
      [weak, projectId, keyId](rx::SingleObserver<std::optional<TranslationKeyDbModel>> observer) {
        auto self = weak.lock();
        if (!self) return rx::Disposable();
        if (auto reason = unstorableKeyNameReason(keyId)) {
          observer.onError(std::make_exception_ptr(TavrineError::cannotReadTranslationKey(*reason)));
          return rx::Disposable();
        }
        auto document = self->reference->subDocument(ProjectSubCollection::translationKeys, projectId, keyId);
        document.getDocument(docdb::Source::Default, [weak, observer, projectId, keyId](
                                                         const docdb::DocumentSnapshot& snapshot, const docdb::Status& status) {
          auto self = weak.lock();
          if (!self) return;
          // The snapshot is only lent to this callback, so its map is copied before the work moves
          // to the queue.
          auto data = status.ok() && snapshot.exists() ? std::optional<docdb::Map>(snapshot.dataCopy()) : std::nullopt;
          self->networkQueue->async([observer, status, data, projectId, keyId]() mutable {
            // Tested before the data, which is empty after a failure too: the other way round, a
            // failed read would pass for a missing key.
            if (!status.ok()) {
              observer.onError(std::make_exception_ptr(TavrineError::cannotReadTranslationKey(storeFailureText(status))));
              return;
            }
            // A missing document is a success with nullopt, not an error.
            if (!data) {
              observer.onSuccess(std::nullopt);
              return;
            }
            (*data)["projectId"] = projectId;
            (*data)["id"] = keyId;
            // The ids requested have just replaced any stored in the map, so the reader's fallback
            // ids never apply here.
            observer.onSuccess(TranslationKeyDbModel::initFromDictionary(*data));
          });
        });
        return rx::Disposable();
      });
}

rx::Single<TranslationKeyDbModel> TranslationKeyDbProvider::save(const TranslationKeyDbModel& record) {
  // Capturing the reference rather than the provider lets the write go ahead even if the provider
  // is gone by then.
  auto ref = reference;
  return rx::Single<TranslationKeyDbModel>::create([ref, record](rx::SingleObserver<TranslationKeyDbModel> observer) {
    if (auto reason = unstorableKeyNameReason(record.id)) {
      observer.onError(std::make_exception_ptr(TavrineError::cannotCreateOrUpdateTranslationKey(*reason)));
      return rx::Disposable();
    }
    ref->subCollection(ProjectSubCollection::translationKeys, record.projectId)
        .document(record.id)
        .setData(record.toDictionary());
    // This is the record as passed in: with a blank secondaryId it stays blank here, while
    // toDictionary has put a random one in the document.
    observer.onSuccess(record);
    return rx::Disposable();
  });
}

rx::Single<TranslationKeyDbModel> TranslationKeyDbProvider::deleteRecord(const TranslationKeyDbModel& record) {
  auto ref = reference;
  return rx::Single<TranslationKeyDbModel>::create([ref, record](rx::SingleObserver<TranslationKeyDbModel> observer) {
    if (auto reason = unstorableKeyNameReason(record.id)) {
      observer.onError(std::make_exception_ptr(TavrineError::cannotDeleteTranslationKey(*reason)));
      return rx::Disposable();
    }
    // Only projectId and id pick the document; the record's other fields play no part.
    ref->subDocument(ProjectSubCollection::translationKeys, record.projectId, record.id).deleteDocument();
    observer.onSuccess(record);
    return rx::Disposable();
  });
}

}  // namespace tavrine
