/*
 * Takes key changes through a pass of read, decide and commit, one chunk at a time for each write
 * batch. The keys of a chunk are read, paired with the value ids that tasks hold, and compared on
 * the network scheduler with the values asked for; this fills one write batch and one outcome per
 * key. The outcomes are settled before the commit and handed over once it has answered. Each stage
 * works on captured copies and shared pointers, so it does not depend on the writer object staying
 * alive.
 */
#include "Tavrine/modules/batch_translate/adapters/TranslationValueWriter.h"

#include <optional>
#include <utility>

#include "Tavrine/data/StoreFailureText.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/modules/batch_translate/jobs/BatchJobRecords.h"
#include "Tavrine/translations/keys/KeyFieldChanges.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/translations/keys/TranslationKeyDbProvider.h"
#include "Tavrine/translations/keys/TranslationValueDbModel.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/docdb/Status.h"
#include "platform/rx/Single.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;
namespace docdb = platform::docdb;

using Outcomes = std::vector<KeyWriteOutcome>;
using Stored = std::optional<TranslationKeyDbModel>;

namespace {

// Blank takes all four conditions: a stored value with an empty phrase but a task id such as "T1"
// is spoken for, so fillBlanks keeps it.
bool isBlankStored(const TranslationValueDbModel& value) {
  return !value.associatedTaskId && !value.associatedConfirmationCode && !value.localizableContent &&
         isBlank(value.phrase);
}

// The map merged into the key document for one value: the changed fields
// onto a stored value, the whole value where the key stores none.
docdb::Map valueEntry(const TranslationValueViewModel& value, bool stored) {
  // A value new to the key needs its locale, plural form and creation data too, which the short
  // entry below lacks.
  if (!stored) return value.toDbModel().toDictionary();
  // Only what a new text changes is named, so the merge leaves the stored creator and creation
  // date as they are.
  return {{"phrase", value.phrase.string},
          {"providedBy", static_cast<std::int64_t>(toRaw(value.providedBy))},
          {"modifiedDate", value.modifiedDate},
          {"modifiedBy", value.modifiedBy.str()}};
}

}  // namespace

TranslationValueWriterImpl::TranslationValueWriterImpl(std::shared_ptr<TranslationKeyDbProvider> keyReader,
                                                       std::shared_ptr<const TavrineDataReference> reference,
                                                       std::shared_ptr<const BatchWriteProvider> batchWriteProvider,
                                                       rx::SchedulerPtr networkScheduler,
                                                       std::shared_ptr<TavrineLogger> logger,
                                                       TaskHeldValuesReader heldByTasks)
    : keyReader_(std::move(keyReader)),
      reference_(std::move(reference)),
      batches_(std::move(batchWriteProvider)),
      networkScheduler_(std::move(networkScheduler)),
      logger_(std::move(logger)),
      heldByTasks_(std::move(heldByTasks)) {}

// Splits the keys into chunks and joins their outcomes again: 1001 keys make chunks of 500, 500
// and 1. The zip yields its parts in chunk order whichever finishes first, so the joined list
// follows the order of the input.
rx::Single<Outcomes> TranslationValueWriterImpl::write(std::vector<KeyValueChanges> keys, ValueWriteMode mode) {
  std::vector<rx::Single<Outcomes>> chunks;
  for (auto& chunk : splitIntoBatches(keys, static_cast<int>(keysPerWriteBatch))) chunks.push_back(writeChunk(chunk, mode));
  return rx::zip(std::move(chunks)).map([](const std::vector<Outcomes>& parts) {
    Outcomes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  });
}

// Builds the chain for one chunk. Keys, reads and outcomes are matched by position, so the order
// of the reads must stay that of the chunk.
rx::Single<Outcomes> TranslationValueWriterImpl::writeChunk(std::vector<KeyValueChanges> chunk,
                                                            ValueWriteMode mode) const {
  std::vector<rx::Single<Stored>> reads;
  for (const auto& key : chunk) reads.push_back(keyReader_->fetchKey(key.projectId, key.keyId));
  // Copied out of the members so that the lambdas need not capture this.
  auto reference = reference_;
  auto batches = batches_;
  auto logger = logger_;
  auto scheduler = networkScheduler_;
  // What tasks hold as the values are written, not as the job started.
  rx::Single<TaskHeldValueIds> held = rx::Single<TaskHeldValueIds>::just({});
  // Task holds are looked up for the project of the first key, so a fillBlanks call counts on its
  // keys sharing one project. Overwriting does not ask and goes on with the empty map.
  if (heldByTasks_ && mode == ValueWriteMode::fillBlanks && !chunk.empty()) held = heldByTasks_(chunk.front().projectId);
  return rx::zip(std::move(reads))
      .flatMap([held](const std::vector<Stored>& current) {
        // The holds are joined on after the key reads have come in, and both travel on as one
        // pair.
        return held.map([current](const TaskHeldValueIds& ids) { return std::make_pair(current, ids); });
      })
      .observeOn(scheduler)
      .flatMap([chunk, mode, reference, batches, logger](const std::pair<std::vector<Stored>, TaskHeldValueIds>& read) {
        return rx::Single<Outcomes>::create([chunk, mode, reference, batches, logger,
                                             current = read.first,
                                             heldIds = read.second](rx::SingleObserver<Outcomes> observer) {
          auto batch = batches->writeBatch();
          Outcomes outcomes;
          for (std::size_t i = 0; i < chunk.size(); ++i) {
            const auto& change = chunk[i];
            KeyWriteOutcome outcome{change.keyId, true, {}, {}};
            // current[i] belongs to chunk[i], since the reads were queued in chunk order.
            const Stored& stored = current[i];
            // A missing key and a soft-deleted one are treated alike, and nothing is merged, which
            // could otherwise bring a document into being. In fillBlanks mode the values given are
            // reported as kept; in overwrite mode both lists stay empty.
            if (!stored || stored->isDeleted) {
              outcome.keyExists = false;
              if (mode == ValueWriteMode::fillBlanks)
                for (const auto& v : change.values) outcome.kept.push_back(v.id());
              outcomes.push_back(std::move(outcome));
              continue;
            }
            docdb::Map values;
            // Made over the texts as read: a colleague's newer one is asked about, not replaced.
            ValuesMadeOver over;
            const auto heldHere = heldIds.find(change.keyId);
            for (const auto& value : change.values) {
              const auto id = value.id();
              auto it = stored->translations.find(id);
              const bool isStored = it != stored->translations.end();
              // Independent of isStored: a task can hold a value that the key does not store yet.
              const bool taskHolds = heldHere != heldIds.end() && heldHere->second.count(id);
              // A value neither stored nor held passes this test and is written whole.
              if (mode == ValueWriteMode::fillBlanks && ((isStored && !isBlankStored(it->second)) || taskHolds)) {
                outcome.kept.push_back(id);
                continue;
              }
              // Skipped without a trace: the id appears in neither written nor kept.
              if (mode == ValueWriteMode::overwrite && !isStored) continue;
              values.emplace(id, valueEntry(value, isStored));
              // nullopt tells a value the key did not store from one stored with an empty phrase.
              over.add(id, isStored ? std::optional<std::string>(it->second.phrase) : std::nullopt);
              outcome.written.push_back(id);
            }
            // Overwriting dates the key even when no value is left to write. In fillBlanks mode a
            // key whose values were all kept adds nothing to the batch and keeps its old date.
            if (mode == ValueWriteMode::overwrite || !values.empty()) {
              docdb::Map merge{{"modifiedDate", change.modifiedDate}};
              if (!values.empty()) merge.emplace("translations", std::move(values));
              over.merge(batch,
                         reference->subDocument(ProjectSubCollection::translationKeys, change.projectId, change.keyId),
                         std::move(merge));
            }
            outcomes.push_back(std::move(outcome));
          }
          // Nothing to commit, for instance when every value of the chunk was kept, so the
          // outcomes are reported at once.
          if (batch.size() == 0) {
            observer.onSuccess(outcomes);
            return rx::Disposable();
          }
          // Captures copies, since the answer may come after this function has returned.
          batch.commit([observer, outcomes, logger](const docdb::Status& status) {
            // Met a newer text: asked about in the held-changes window, not failed.
            if (status.ok() || status.code() == docdb::ErrorCode::Aborted) {
              observer.onSuccess(outcomes);
              return;
            }
            auto error = std::make_exception_ptr(TavrineError::cannotCreateOrUpdateTranslationKey(storeFailureText(status)));
            if (logger)
              logger->logEvent(LogEvent::batchCommitErrorForKeys, error, "while saving translated values in batches",
                               TAVRINE_HERE);
            observer.onError(error);
          });
          return rx::Disposable();
        });
      });
}

}  // namespace tavrine
