#pragma once
// Lets an import be cancelled until it starts writing. The key store the
// master importer writes through asks the gate before its first write; once
// writing began a cancel is refused, so a cancelled import never leaves the
// project half written. Thread-safe.

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "Tavrine/import/importers/MasterFileImporter.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

// The error of a write refused because the import was cancelled.
class ImportCancelled : public std::runtime_error {
 public:
  ImportCancelled() : std::runtime_error("the import was cancelled") {}
};

class ImportWriteGate {
 public:
  // For the next import: open, not writing.
  void reset();
  // False when the import was cancelled; otherwise writing has begun.
  bool beginWriting();
  // False when writing has already begun.
  bool cancel();
  bool isWriting() const;
  // Told once per import, on the writer's thread, when writing begins.
  void setWritingObserver(std::function<void()> observer);

 private:
  mutable platform::Mutex mutex_;
  bool cancelled_ GUARDED_BY(mutex_) = false;
  bool writing_ GUARDED_BY(mutex_) = false;
  std::function<void()> observer_ GUARDED_BY(mutex_);
};

// A key store whose writes wait for the gate.
class GatedImportKeyStore : public ImportKeyStore {
 public:
  GatedImportKeyStore(std::shared_ptr<ImportKeyStore> store, std::shared_ptr<ImportWriteGate> gate)
      : store_(std::move(store)), gate_(std::move(gate)) {}
  platform::rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(
      const std::string& projectId, const std::string& organizationId) override;
  platform::rx::Single<TranslationKeyViewModel> deleteKey(const TranslationKeyViewModel& key) override;
  platform::rx::Single<BatchImportResult> batchImport(std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys,
                                                      bool replace, std::shared_ptr<const KeysMadeOver> madeOver,
                                                      bool waitForServer) override;
  platform::rx::Single<BatchImportResult> batchImportMadeOver(
      std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys,
      std::shared_ptr<const std::vector<TranslationKeyViewModel>> existing,
      std::shared_ptr<const std::unordered_map<std::string, std::map<std::string, std::string>>> serverTexts,
      bool waitForServer) override;
  // Reads, not writes: as the store has them.
  std::optional<platform::docdb::Timestamp> lastKeysSync(const std::string& projectId) const override {
    return store_->lastKeysSync(projectId);
  }
  platform::rx::Single<KeysOverwritten> overwrittenBy(std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys,
                                                      const std::string& importer) override {
    return store_->overwrittenBy(std::move(keys), importer);
  }
  platform::rx::Single<KeysOverwritten> overwrittenByArriving(std::shared_ptr<IncomingKeys> keys,
                                                              const std::string& projectId,
                                                              const std::string& importer) override {
    return store_->overwrittenByArriving(std::move(keys), projectId, importer);
  }
  platform::rx::Single<BatchImportResult> batchImportArriving(
      std::shared_ptr<IncomingKeys> keys, std::shared_ptr<const std::vector<TranslationKeyViewModel>> existing,
      std::shared_ptr<const std::unordered_map<std::string, std::map<std::string, std::string>>> serverTexts,
      bool waitForServer) override;

 private:
  std::shared_ptr<ImportKeyStore> store_;
  std::shared_ptr<ImportWriteGate> gate_;
};

}  // namespace tavrine
