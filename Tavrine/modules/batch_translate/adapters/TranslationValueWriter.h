#pragma once
// Writes chosen translation values into keys as the keys stand at write
// time: each key is read afresh and only the given values (and the key's
// modification date) are merged into its document, so edits that others
// made to the key meanwhile survive. Writes go in write batches of at most
// 500 keys, all started together; each batch waits for the database's
// answer, and the first failing batch fails the write (batches committed
// before it stay).
// Threads: the writer holds only what it was built with and runs its writes on
// networkScheduler, so it may be called from any thread.

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "platform/docdb/Timestamp.h"
#include "platform/rx/Fwd.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

class BatchWriteProvider;
class TavrineDataReference;
class TavrineLogger;
class TranslationKeyDbProvider;

enum class ValueWriteMode {
  // Machine translation: a value that is no longer blank at write time (its
  // text filled in, or held by a task or an order, as the tasks say then) is
  // kept as it is; a key none of whose values is written is not touched.
  fillBlanks,
  // Erasing: every stored value given is overwritten; values the key does
  // not store are skipped; every key that still exists gets the new date.
  overwrite,
};

struct KeyValueChanges {
  std::string projectId;
  std::string keyId;
  std::vector<TranslationValueViewModel> values;
  platform::docdb::Timestamp modifiedDate;
};

struct KeyWriteOutcome {
  std::string keyId;
  bool keyExists = true;            // false: gone or deleted meanwhile, nothing written
  std::vector<std::string> written; // ids of the values written
  std::vector<std::string> kept;    // ids left as found because they changed meanwhile
  friend bool operator==(const KeyWriteOutcome&, const KeyWriteOutcome&) = default;
};

class TranslationValueWriter {
 public:
  virtual ~TranslationValueWriter() = default;
  // One outcome per key, in the order given.
  virtual platform::rx::Single<std::vector<KeyWriteOutcome>> write(std::vector<KeyValueChanges> keys,
                                                                   ValueWriteMode mode) = 0;
};

// The values that tasks hold in a project now, by key id and value id; a
// value held so is no blank to fill.
using TaskHeldValueIds = std::map<std::string, std::set<std::string>>;
using TaskHeldValuesReader = std::function<platform::rx::Single<TaskHeldValueIds>(const std::string& projectId)>;

class TranslationValueWriterImpl : public TranslationValueWriter {
 public:
  static constexpr std::size_t keysPerWriteBatch = 500;

  // `reference` is the projects collection; `logger` and `heldByTasks` may be null.
  TranslationValueWriterImpl(std::shared_ptr<TranslationKeyDbProvider> keyReader,
                             std::shared_ptr<const TavrineDataReference> reference,
                             std::shared_ptr<const BatchWriteProvider> batchWriteProvider,
                             platform::rx::SchedulerPtr networkScheduler, std::shared_ptr<TavrineLogger> logger,
                             TaskHeldValuesReader heldByTasks = nullptr);

  platform::rx::Single<std::vector<KeyWriteOutcome>> write(std::vector<KeyValueChanges> keys,
                                                           ValueWriteMode mode) override;

 private:
  platform::rx::Single<std::vector<KeyWriteOutcome>> writeChunk(std::vector<KeyValueChanges> chunk,
                                                                ValueWriteMode mode) const;

  std::shared_ptr<TranslationKeyDbProvider> keyReader_;
  std::shared_ptr<const TavrineDataReference> reference_;
  std::shared_ptr<const BatchWriteProvider> batches_;
  platform::rx::SchedulerPtr networkScheduler_;
  std::shared_ptr<TavrineLogger> logger_;
  TaskHeldValuesReader heldByTasks_;
};

}  // namespace tavrine
