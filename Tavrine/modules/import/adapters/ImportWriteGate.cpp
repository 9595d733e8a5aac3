/*
 * Decides under one mutex which comes first, a cancel or the first write of an import; the one
 * that sets its flag first wins and the other is refused. The store wrapper hands key reads
 * straight to the wrapped store and puts its writes behind the gate. A refused write ends in an
 * ImportCancelled error and the wrapped store is not called. The flags last until reset, so a gate
 * used again must be reset before the next import.
 */
#include "Tavrine/modules/import/adapters/ImportWriteGate.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;

// Clears both flags under one lock but keeps the observer, so one registration serves later
// imports too.
void ImportWriteGate::reset() {
  platform::MutexLock lock(mutex_);
  cancelled_ = writing_ = false;
}

// An import may write many times: the first call sets writing_, and later calls return true
// without telling the observer again.
bool ImportWriteGate::beginWriting() {
  std::function<void()> observer;
  {
    platform::MutexLock lock(mutex_);
    if (cancelled_) return false;
    if (writing_) return true;
    writing_ = true;
    observer = observer_;
  }
  // Runs on a copy after the lock is released, so the observer can call back into the gate without
  // waiting for a mutex its own thread holds.
  if (observer) observer();
  return true;
}

// A second cancel before any write also returns true; the flag stays set until reset.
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

namespace {
// The store's write, begun only if the import is not cancelled by then.
template <typename T, typename Write>
rx::Single<T> gated(std::shared_ptr<ImportWriteGate> gate, Write write) {
  // The gate is asked on subscription, not when the method is called, so a cancel that comes
  // between the two still stops the write.
  return rx::Single<T>::deferred([gate = std::move(gate), write = std::move(write)] {
    if (!gate->beginWriting()) return rx::Single<T>::error(std::make_exception_ptr(ImportCancelled()));
    return write();
  });
}
}  // namespace

rx::Single<TranslationKeyViewModel> GatedImportKeyStore::deleteKey(const TranslationKeyViewModel& key) {
  // Captures the store pointer and a copy of the key instead of this, as the write may run after
  // this call has returned.
  return gated<TranslationKeyViewModel>(gate_, [store = store_, key] { return store->deleteKey(key); });
}

rx::Single<BatchImportResult> GatedImportKeyStore::batchImport(
    std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys, bool replace,
    std::shared_ptr<const KeysMadeOver> madeOver, bool waitForServer) {
  return gated<BatchImportResult>(gate_, [store = store_, keys, replace, madeOver, waitForServer] {
    return store->batchImport(keys, replace, madeOver, waitForServer);
  });
}

rx::Single<BatchImportResult> GatedImportKeyStore::batchImportMadeOver(
    std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys,
    std::shared_ptr<const std::vector<TranslationKeyViewModel>> existing,
    std::shared_ptr<const std::unordered_map<std::string, std::map<std::string, std::string>>> serverTexts,
    bool waitForServer) {
  return gated<BatchImportResult>(gate_, [store = store_, keys, existing, serverTexts, waitForServer] {
    return store->batchImportMadeOver(keys, existing, serverTexts, waitForServer);
  });
}

rx::Single<BatchImportResult> GatedImportKeyStore::batchImportArriving(
    std::shared_ptr<IncomingKeys> keys, std::shared_ptr<const std::vector<TranslationKeyViewModel>> existing,
    std::shared_ptr<const std::unordered_map<std::string, std::map<std::string, std::string>>> serverTexts,
    bool waitForServer) {
  return gated<BatchImportResult>(gate_, [store = store_, keys, existing, serverTexts, waitForServer] {
    return store->batchImportArriving(keys, existing, serverTexts, waitForServer);
  });
}

}  // namespace tavrine
