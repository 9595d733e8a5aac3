#include "Tavrine/modules/import/adapters/ImportWriteGate.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;

void ImportWriteGate::reset() {
  platform::MutexLock lock(mutex_);
  cancelled_ = writing_ = false;
}

bool ImportWriteGate::beginWriting() {
  std::function<void()> observer;
  {
    platform::MutexLock lock(mutex_);
    if (cancelled_) return false;
    if (writing_) return true;
    writing_ = true;
    observer = observer_;
  }
  if (observer) observer();
  return true;
}

bool ImportWriteGate::cancel() {
  platform::MutexLock lock(mutex_);
  if (writing_) return false;
  cancelled_ = true;
  return true;
}

bool ImportWriteGate::isWriting() const {
  platform::MutexLock lock(mutex_);
  return writing_;
}

void ImportWriteGate::setWritingObserver(std::function<void()> observer) {
  platform::MutexLock lock(mutex_);
  observer_ = std::move(observer);
}

rx::Observable<std::vector<TranslationKeyViewModel>> GatedImportKeyStore::keysWithAttributes(
    const std::string& projectId, const std::string& organizationId) {
  return store_->keysWithAttributes(projectId, organizationId);
}

rx::Single<TranslationKeyViewModel> GatedImportKeyStore::deleteKey(const TranslationKeyViewModel& key) {
  auto store = store_;
  auto gate = gate_;
  return rx::Single<TranslationKeyViewModel>::deferred([store, gate, key] {
    if (!gate->beginWriting())
      return rx::Single<TranslationKeyViewModel>::error(std::make_exception_ptr(ImportCancelled()));
    return store->deleteKey(key);
  });
}

rx::Single<BatchImportResult> GatedImportKeyStore::batchImport(
    std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys, bool replace,
    std::shared_ptr<const KeysMadeOver> madeOver, bool waitForServer) {
  auto store = store_;
  auto gate = gate_;
  return rx::Single<BatchImportResult>::deferred([store, gate, keys, replace, madeOver, waitForServer] {
    if (!gate->beginWriting())
      return rx::Single<BatchImportResult>::error(std::make_exception_ptr(ImportCancelled()));
    return store->batchImport(keys, replace, madeOver, waitForServer);
  });
}

rx::Single<BatchImportResult> GatedImportKeyStore::batchImportMadeOver(
    std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys,
    std::shared_ptr<const std::vector<TranslationKeyViewModel>> existing,
    std::shared_ptr<const std::unordered_map<std::string, std::map<std::string, std::string>>> serverTexts,
    bool waitForServer) {
  auto store = store_;
  auto gate = gate_;
  return rx::Single<BatchImportResult>::deferred([store, gate, keys, existing, serverTexts, waitForServer] {
    if (!gate->beginWriting())
      return rx::Single<BatchImportResult>::error(std::make_exception_ptr(ImportCancelled()));
    return store->batchImportMadeOver(keys, existing, serverTexts, waitForServer);
  });
}

rx::Single<BatchImportResult> GatedImportKeyStore::batchImportArriving(
    std::shared_ptr<IncomingKeys> keys, std::shared_ptr<const std::vector<TranslationKeyViewModel>> existing,
    std::shared_ptr<const std::unordered_map<std::string, std::map<std::string, std::string>>> serverTexts,
    bool waitForServer) {
  auto store = store_;
  auto gate = gate_;
  return rx::Single<BatchImportResult>::deferred([store, gate, keys, existing, serverTexts, waitForServer] {
    if (!gate->beginWriting())
      return rx::Single<BatchImportResult>::error(std::make_exception_ptr(ImportCancelled()));
    return store->batchImportArriving(keys, existing, serverTexts, waitForServer);
  });
}

}  // namespace tavrine
