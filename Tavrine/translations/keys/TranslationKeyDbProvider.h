#pragma once
// Single-key access to a project's key documents at the record level: read
// one key (default source), write one record whole, delete one document.
// Writes do not wait for the server. Lives for the process.
// Threads: what it holds is fixed at construction; database callbacks continue on
// networkQueue, so it may be called from any thread.

#include <memory>
#include <optional>
#include <string>

#include "Tavrine/data/BaseProvider.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"

namespace tavrine {

class TavrineDataReference;
class BatchWriteProvider;
class RemoteSync;

class TranslationKeyDbProvider : public BaseProvider<TranslationKeyDbModel>,
                                 public std::enable_shared_from_this<TranslationKeyDbProvider> {
 public:
  TranslationKeyDbProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                           std::shared_ptr<const TavrineDataReference> reference,
                           std::shared_ptr<const BatchWriteProvider> batchWriteProvider,
                           std::shared_ptr<RemoteSync> remoteSync);

  // The record, none when there is no such document, or cannotReadTranslationKey.
  platform::rx::Single<std::optional<TranslationKeyDbModel>> fetchKey(const std::string& projectId,
                                                                      const std::string& keyId);
  // A name the database cannot take as an id fails with cannotCreateOrUpdateTranslationKey.
  platform::rx::Single<TranslationKeyDbModel> save(const TranslationKeyDbModel& record) override;
  platform::rx::Single<TranslationKeyDbModel> deleteRecord(const TranslationKeyDbModel& record) override;

  const std::shared_ptr<const TavrineDataReference> reference;
  const std::shared_ptr<const BatchWriteProvider> batchWriteProvider;
  const std::shared_ptr<RemoteSync> remoteSync;
};

}  // namespace tavrine
