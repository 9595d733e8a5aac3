/*
 * Reads the chosen files into keys, merges them with the project's keys and writes the result
 * through a store, ending in one ImportOutcome. importFiles groups the files by format and picks
 * one of two ways: a lone XLIFF or Android XML file is merged and written while it is still being
 * read, and anything else is read whole, format by format in parallel, then merged and saved.
 * Before a write the store is asked what it would overwrite, and outside a replace the server
 * texts that come back decide which text each value is written over. The steps of an import share
 * one outcome behind a pointer and move it out at the end, so each chain delivers once.
 */
#include "Tavrine/import/importers/MasterFileImporter.h"

#include <algorithm>

#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "Tavrine/import/importers/ImportFormatTable.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using Keys = std::vector<TranslationKeyViewModel>;
using Files = std::vector<ImportFileViewModel>;

namespace {

// The texts of `before` that a replace leaves without one: all of a key
// deleted, else those the key written whole over it has no text for.
size_t textsGone(const TranslationKeyViewModel& before, const TranslationKeyViewModel* written) {
  // With a before of en "Hi", de "Hallo" and an empty fr, a written key that has only en "Hey"
  // gives 1, for de; with no written key the result is 2.
  size_t gone = 0;
  for (const auto& [id, value] : before.translationValues) {
    // An empty text is no loss, whatever becomes of it.
    if (value.phrase.string.empty()) continue;
    if (written) {
      // A value written with an empty phrase counts as gone, just like one that is absent.
      const auto now = written->translationValues.find(id.str());
      if (now != written->translationValues.end() && !now->second.phrase.string.empty()) continue;
    }
    ++gone;
  }
  return gone;
}

using ServerTexts = std::unordered_map<std::string, std::map<std::string, std::string>>;

// What each key is made over, from the project's keys as read and the
// server's texts: the index holds both by reference, so they go along with it.
KeyMadeOver madeOverFrom(std::shared_ptr<const Keys> existing, std::shared_ptr<const ServerTexts> serverTexts) {
  struct Held {
    std::shared_ptr<const Keys> existing;
    std::shared_ptr<const ServerTexts> serverTexts;
    MadeOverByKey byKey;
  };
  // Taken before the moves below: the initializers of Held run left to right, so both pointers are
  // already moved from when the index is built. Moving a shared pointer leaves the object it
  // points to in place, so these stay good.
  const Keys& stored = *existing;
  const auto* texts = serverTexts.get();
  auto held = std::make_shared<const Held>(Held{std::move(existing), std::move(serverTexts), MadeOverByKey(stored, texts)});
  // The function shares Held, so it can be copied and called after this returns. Its result points
  // into the caller's `room` and lasts only until that room is filled again or goes away.
  return [held](const TranslationKeyViewModel& key, ValuesMadeOver& room) { return held->byKey.of(key, room); };
}

}  // namespace

rx::Observable<Keys> TranslationKeyProviderImportStore::keysWithAttributes(const std::string& projectId,
                                                                          const std::string& organizationId) {
  return provider_->keysWithAttributes(projectId, organizationId);
}

rx::Single<TranslationKeyViewModel> TranslationKeyProviderImportStore::deleteKey(const TranslationKeyViewModel& key) {
  return provider_->deleteKey(key, true);
}

rx::Single<BatchImportResult> TranslationKeyProviderImportStore::batchImport(std::shared_ptr<const Keys> keys,
                                                                           bool replace,
                                                                           std::shared_ptr<const KeysMadeOver> madeOver,
                                                                           bool waitForServer) {
  return provider_->batchImport(std::move(keys), replace, std::move(madeOver), waitForServer);
}

rx::Single<BatchImportResult> TranslationKeyProviderImportStore::batchImportMadeOver(
    std::shared_ptr<const Keys> keys, std::shared_ptr<const Keys> existing,
    std::shared_ptr<const std::unordered_map<std::string, std::map<std::string, std::string>>> serverTexts,
    bool waitForServer) {
  // Hands over a function that works out a key's made-over values when asked, where the base class
  // builds the table for all keys beforehand.
  return provider_->batchImport(std::move(keys), madeOverFrom(std::move(existing), std::move(serverTexts)),
                                waitForServer);
}

std::optional<platform::docdb::Timestamp> TranslationKeyProviderImportStore::lastKeysSync(const std::string& projectId) const {
  return provider_->lastKeysSync(projectId);
}

rx::Single<KeysOverwritten> TranslationKeyProviderImportStore::overwrittenBy(std::shared_ptr<const Keys> keys,
                                                                            const std::string& importer) {
  return provider_->overwrittenBy(std::move(keys), importer);
}

namespace {

// Passes the one result or the error of `source` on to an observer, for steps that can start a
// Single only from inside a callback.
template <class T>
void forward(const rx::Single<T>& source, rx::SingleObserver<T> observer) {
  source.subscribe([observer](const T& value) { observer.onSuccess(value); },
                   [observer](std::exception_ptr error) { observer.onError(error); });
}

}  // namespace

// The store outlives the import that calls it: the import's steps hold it.
rx::Single<KeysOverwritten> ImportKeyStore::overwrittenByArriving(std::shared_ptr<IncomingKeys> keys, const std::string&,
                                                                  const std::string& importer) {
  // The fallback for a store that cannot take keys as they arrive: it waits for the last key, then
  // makes the ordinary call on the whole list. That call takes no project id, so the parameter
  // stays unnamed.
  return rx::Single<KeysOverwritten>::create([this, keys, importer](rx::SingleObserver<KeysOverwritten> observer) {
    keys->whenComplete([this, keys, importer, observer] {
      // Completion covers a read that failed as well, so the failure is looked at before the whole
      // list is asked for.
      if (auto failure = keys->now().failure) return observer.onError(failure);
      forward(overwrittenBy(keys->whole(), importer), observer);
    });
    return rx::Disposable();
  });
}

rx::Single<BatchImportResult> ImportKeyStore::batchImportArriving(std::shared_ptr<IncomingKeys> keys,
                                                                  std::shared_ptr<const Keys> existing,
                                                                  std::shared_ptr<const ServerTexts> serverTexts,
                                                                  bool waitForServer) {
  // Waits for every key in the same way as overwrittenByArriving, then writes them in one go
  // through batchImportMadeOver.
  return rx::Single<BatchImportResult>::create(
      [this, keys, existing, serverTexts, waitForServer](rx::SingleObserver<BatchImportResult> observer) {
        keys->whenComplete([this, keys, existing, serverTexts, waitForServer, observer] {
          if (auto failure = keys->now().failure) return observer.onError(failure);
          forward(batchImportMadeOver(keys->whole(), existing, serverTexts, waitForServer), observer);
        });
        return rx::Disposable();
      });
}

rx::Single<KeysOverwritten> TranslationKeyProviderImportStore::overwrittenByArriving(std::shared_ptr<IncomingKeys> keys,
                                                                                    const std::string& projectId,
                                                                                    const std::string& importer) {
  // The provider takes the arriving keys themselves, so it need not wait for the read to end as
  // the base class does.
  return provider_->overwrittenBy(std::move(keys), projectId, importer);
}

rx::Single<BatchImportResult> TranslationKeyProviderImportStore::batchImportArriving(
    std::shared_ptr<IncomingKeys> keys, std::shared_ptr<const Keys> existing, std::shared_ptr<const ServerTexts> serverTexts,
    bool waitForServer) {
  return provider_->batchImport(std::move(keys), madeOverFrom(std::move(existing), std::move(serverTexts)),
                                waitForServer);
}

MasterFileImporterImpl::Dependencies MasterFileImporterImpl::withStandardImporters(
    rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler, rx::SchedulerPtr computationScheduler,
    std::shared_ptr<const ImportSession> session, std::shared_ptr<ImportKeyStore> keys) {
  Dependencies d;
  // Rows of one reader (CSV, Excel and JSON) share one importer.
  std::vector<std::pair<decltype(ImportFormatRow::makeReader), std::shared_ptr<const FormatImporter>>> made;
  for (const auto& row : importFormatRows()) {
    // A format without a reader gets no entry, so importerOf gives null for it and importByFormat
    // passes over its files.
    if (!row.makeReader) continue;
    // Rows are matched by their maker function: the first row of a maker creates the importer,
    // later ones find it here, so three such rows make three readers over one importer.
    auto it = std::find_if(made.begin(), made.end(), [&](const auto& m) { return m.first == row.makeReader; });
    if (it == made.end()) it = made.insert(made.end(), {row.makeReader, row.makeReader()});
    d.readers.push_back({row.format, it->second});
  }
  d.genericScheduler = std::move(genericScheduler);
  d.networkScheduler = std::move(networkScheduler);
  d.computationScheduler = std::move(computationScheduler);
  d.userSettingsProvider = std::move(session);
  d.keyImportingMerger = std::make_shared<KeyImportingMergerImpl>();
  d.translationKeyProvider = std::move(keys);
  return d;
}

// Null when no reader is registered for the format, so callers have to check.
std::shared_ptr<const FormatImporter> MasterFileImporterImpl::importerOf(SupportedImportFile format) const {
  for (const auto& reader : d_.readers) {
    if (reader.format == format) return reader.importer;
  }
  return nullptr;
}

std::vector<ImportGroup> MasterFileImporterImpl::importByFormat(const Files& files) const {
  std::vector<ImportGroup> groups;
  // Groups come in the order of the readers, files within a group in the order given. With readers
  // xliff, json and files a.json, b.xliff, c.json the groups are {b} and {a, c}. The group order
  // later decides which of two equal names counts as the later one.
  for (const auto& [format, importer] : d_.readers) {
    ImportGroup group{format, importer, {}};
    for (const auto& file : files) {
      if (file.supportedImportFile == format) group.files.push_back(file);
    }
    // A format nobody chose, or one whose reader is null, leaves no group; so each group handed on
    // has at least one file and an importer to call.
    if (!group.files.empty() && importer) groups.push_back(std::move(group));
  }
  return groups;
}

std::optional<rx::Observable<ImportOutcome>> MasterFileImporterImpl::importFiles(const Files& files,
                                                                                 KeyMergingStrategy strategy) {
  return importFiles(files, strategy, {});
}

std::optional<rx::Observable<ImportOutcome>> MasterFileImporterImpl::importFiles(
    const Files& files, KeyMergingStrategy strategy, const std::vector<KnownLanguage>& addedLanguages) {
  auto byFormat = importByFormat(files);
  // Told at once, before anything is subscribed to: no file has a reader. Past this point there is
  // at least one group, which front() below depends on.
  if (byFormat.empty()) return std::nullopt;
  // Shared, not captured by value: each step's copy of a large file's
  // contents costs milliseconds.
  auto groups = std::make_shared<const std::vector<ImportGroup>>(std::move(byFormat));
  // The chain does not keep the importer alive. Each step that needs it locks the pointer again,
  // and if it is gone the import ends without an outcome or an error.
  std::weak_ptr<const MasterFileImporterImpl> weak = weak_from_this();
  const auto network = d_.networkScheduler;
  const auto computation = d_.computationScheduler;
  // The keys travel between the steps behind shared pointers and are moved
  // out at the merge: a copy of a large import costs as much as reading it.
  using Parsed = std::shared_ptr<FileImportResult>;
  using Existing = std::shared_ptr<const Keys>;
  // One context serves the whole import: a later change of project or user does not start it over.
  return d_.userSettingsProvider->currentContext()
      .take(1)
      .observeOn(network)
      .flatMap([weak, groups, strategy, network, computation, addedLanguages](ImportContext context) {
        auto self = weak.lock();
        if (!self) return rx::Observable<ImportOutcome>::empty();
        // Whoever asked (a screen, a shortcut, an API key), nothing is written into a project of documents.
        if (!context.takesTextKeys)
          return rx::Observable<ImportOutcome>::error(std::make_exception_ptr(ImportIntoDocumentsRefused()));
        // Extends this import's own copy of the context. A language that is the base language or
        // already listed is passed over, and because the list grows as it goes, one repeated in
        // addedLanguages is added once.
        for (const auto& language : addedLanguages) {
          if (std::find(context.additionalLanguages.begin(), context.additionalLanguages.end(), language) ==
                  context.additionalLanguages.end() &&
              context.baseLanguage != language) {
            context.additionalLanguages.push_back(language);
          }
        }
        const auto& only = groups->front();
        // The streaming way takes one file of one of two formats. A replace stays out of it: it
        // merges against no existing keys and deletes the old ones afterwards, which
        // readMergeAndSave does not do.
        if (groups->size() == 1 && only.files.size() == 1 && strategy != KeyMergingStrategy::removeExistingKeys &&
            (only.format == SupportedImportFile::xliff || only.format == SupportedImportFile::androidXmlStrings))
          return self->readMergeAndSave(groups, context, strategy).asObservable().observeOn(network);
        // Each format group on its own task, so different formats read in parallel.
        std::vector<rx::Single<Parsed>> reads;
        // Each read captures the shared groups and an index, not its group, so the file contents
        // are not copied into the task.
        for (std::size_t i = 0; i < groups->size(); ++i) {
          reads.push_back(rx::Single<Parsed>::create([groups, i, context](rx::SingleObserver<Parsed> o) {
                            const auto& group = (*groups)[i];
                            o.onSuccess(std::make_shared<FileImportResult>(group.importer->importFiles(group.files, context)));
                            return rx::Disposable();
                          }).subscribeOn(computation));
        }
        // zip keeps the order of `reads`, whichever finished first, so the joined keys follow the
        // group order and the result does not depend on timing.
        auto parsed = rx::zip(std::move(reads)).observeOn(computation).map([](const std::vector<Parsed>& results) {
          if (results.size() == 1) return results.front();
          auto joined = std::make_shared<FileImportResult>();
          // Appended group by group: where two formats hold the same name and language, the text
          // of the later group comes second, and the merge lets the later one win.
          for (const auto& result : results) {
            std::move(result->importedFiles.begin(), result->importedFiles.end(), std::back_inserter(joined->importedFiles));
            std::move(result->convertedKeys.begin(), result->convertedKeys.end(), std::back_inserter(joined->convertedKeys));
          }
          return joined;
        });
        // Read before the import's own read of the keys moves it on.
        const Importer importer{context.userId};
        // Read alongside the files, not after them. take(1) makes it a snapshot, so the import's
        // own writes do not feed back into the merge.
        auto existing = self->d_.translationKeyProvider->keysWithAttributes(context.projectId, context.organizationId)
                            .take(1)
                            .map([](const Keys& keys) { return std::make_shared<const Keys>(keys); })
                            .asSingle()
                            .observeOn(network);
        return rx::zip(parsed, existing)
            .asObservable()
            .observeOn(network)
            .flatMap([weak, strategy, importer](const std::tuple<Parsed, Existing>& both) {
              auto self = weak.lock();
              if (!self) return rx::Observable<ImportOutcome>::empty();
              const auto& [result, existingKeys] = both;
              // The tuple is const but what its pointer leads to is not, so keys and files can be
              // moved out; nothing reads the parsed result after this.
              return self
                  ->mergeAndSave(std::move(result->convertedKeys), existingKeys, std::move(result->importedFiles),
                                 strategy, importer)
                  .asObservable();
            })
            .observeOn(network);
      });
}

MadeOverByKey::MadeOverByKey(const Keys& existing,
                             const std::unordered_map<std::string, std::map<std::string, std::string>>* serverTexts)
    : serverTexts_(serverTexts) {
  stored_.reserve(existing.size());
  // Holds pointers into `existing`, so that list must outlive the index and stay unchanged. Of two
  // keys with one id the first is kept.
  for (const auto& key : existing) stored_.emplace(key.id, &key);
}

// Fills `room` with one entry for each value to be written, saying which text it is written over,
// and returns its address. Three cases: a key the project has, a key only the server has, and a
// key new to both. In the first case unchanged values get no entry, and withoutUnwritten relies on
// that gap.
const ValuesMadeOver* MadeOverByKey::of(const TranslationKeyViewModel& key, ValuesMadeOver& room) const {
  // Callers may reuse one room for many keys, so the values of the last key must go first.
  room = ValuesMadeOver();
  const std::map<std::string, std::string>* server = nullptr;
  // `server` stays null both when no server texts were read and when they lack this key;
  // serverTexts_ itself tells the two apart further down.
  if (serverTexts_ && !serverTexts_->empty())
    if (auto it = serverTexts_->find(key.id); it != serverTexts_->end()) server = &it->second;
  auto found = stored_.empty() ? stored_.end() : stored_.find(key.id);
  if (found == stored_.end()) {
    // The server has it (deleted here, or made a moment ago): made over its texts, as read.
    if (server) {
      // If the server holds en "Hi" and the key brings en and de, en is made over "Hi" and de over
      // no text.
      for (const auto& [id, value] : key.translationValues) {
        auto t = server->find(id.str());
        room.add(id.str(), t == server->end() ? std::nullopt : std::optional<std::string>(t->second));
      }
      return &room;
    }
    // New to the project as the import saw it: written as new, so that a
    // colleague's key of the same name made meanwhile is asked about, not replaced.
    room.overNoKey();
    for (const auto& [id, value] : key.translationValues) room.add(id.str(), std::nullopt);
    return &room;
  }
  const auto& before = found->second->translationValues;
  for (const auto& [id, value] : key.translationValues) {
    auto was = before.find(id);
    // Compared as a whole value, not by text alone, and with the project's own value, not the
    // server's.
    if (was != before.end() && was->second == value) continue;  // left as it was: not written
    std::optional<std::string> text;
    // Once server texts were read, they alone count: with "A" stored here, "B" on the server and
    // "C" imported, the value is made over "B", and one the server lacks is made over nothing.
    // Without them the stored "A" is used.
    if (serverTexts_) {
      if (server)
        if (auto t = server->find(id.str()); t != server->end()) text = t->second;
    } else if (was != before.end()) {
      text = was->second.phrase.string;
    }
    // Entered even without a text: an entry means the value is written, and an empty optional that
    // there was nothing under it.
    room.add(id.str(), std::move(text));
  }
  return &room;
}

KeysMadeOver importMadeOver(const Keys& merged, const Keys& existing,
                            const std::unordered_map<std::string, std::map<std::string, std::string>>* serverTexts) {
  const MadeOverByKey byKey(existing, serverTexts);
  KeysMadeOver over;
  // One entry a key: grown as it fills, a large import's table was rehashed
  // a dozen times over.
  over.reserve(merged.size());
  for (const auto& key : merged) {
    // Makes an entry even for a key with no changed value. Its empty table tells withoutUnwritten
    // that nothing of the key is written, while a missing key tells it nothing.
    ValuesMadeOver& values = over[key.id];
    byKey.of(key, values);
  }
  return over;
}

rx::Single<BatchImportResult> ImportKeyStore::batchImportMadeOver(
    std::shared_ptr<const Keys> keys, std::shared_ptr<const Keys> existing,
    std::shared_ptr<const std::unordered_map<std::string, std::map<std::string, std::string>>> serverTexts,
    bool waitForServer) {
  // `existing` must not be null here, while serverTexts may be. The table is complete before
  // `keys` is moved on in the next line.
  auto over = std::make_shared<const KeysMadeOver>(importMadeOver(*keys, *existing, serverTexts.get()));
  return batchImport(std::move(keys), false, std::move(over), waitForServer);
}

// Drops the reported texts that the import leaves as they are. If k/en and k/de are reported and
// the table has only en under k, k/de goes. A key the table does not know keeps its reports.
KeysOverwritten withoutUnwritten(KeysOverwritten overwritten, const KeysMadeOver& over) {
  std::erase_if(overwritten.replaced, [&](const KeysOverwritten::Value& v) {
    auto key = over.find(v.keyId);
    return key != over.end() && !key->second.texts().count(v.valueId);
  });
  return overwritten;
}

namespace {

// withoutUnwritten, the made-over table worked out for the keys it names alone.
KeysOverwritten withoutUnwritten(KeysOverwritten overwritten, const Keys& merged, const Keys& existing,
                                 const std::unordered_map<std::string, std::map<std::string, std::string>>* serverTexts) {
  if (overwritten.replaced.empty()) return overwritten;
  // Only the keys whose texts it replaces are weighed.
  std::unordered_map<std::string_view, const TranslationKeyViewModel*> named;
  // Several values of one key make one entry. The views point into `overwritten`, which is
  // therefore moved on only after the last look-up.
  for (const auto& v : overwritten.replaced) named.emplace(v.keyId, nullptr);
  // Fills in the merged key of each reported id, the first one if an id came twice.
  for (const auto& key : merged)
    if (auto it = named.find(key.id); it != named.end() && !it->second) it->second = &key;
  const MadeOverByKey byKey(existing, serverTexts);
  KeysMadeOver over;
  // A reported key that is not among the merged ones stays null and out of the table, so its
  // reports are kept.
  for (const auto& [id, key] : named)
    if (key) byKey.of(*key, over[key->id]);
  return withoutUnwritten(std::move(overwritten), over);
}

}  // namespace

rx::Single<ImportOutcome> MasterFileImporterImpl::readMergeAndSave(std::shared_ptr<const std::vector<ImportGroup>> groups,
                                                                   ImportContext context, KeyMergingStrategy strategy) const {
  // The steps capture the store, schedulers and context by value and never the importer, so once
  // begun this import runs on even if the importer goes away.
  auto store = d_.translationKeyProvider;
  const auto network = d_.networkScheduler;
  const auto computation = d_.computationScheduler ? d_.computationScheduler : network;
  const Importer importer{context.userId};
  using Parsed = std::shared_ptr<FileImportResult>;
  using Written = std::shared_ptr<const BatchImportResult>;  // none: nothing to write
  using After = std::shared_ptr<Keys>;
  // The project's keys first: the merge meets each key with them as it arrives.
  return store->keysWithAttributes(context.projectId, context.organizationId)
      .take(1)
      .map([](const Keys& keys) { return std::make_shared<const Keys>(keys); })
      .asSingle()
      .observeOn(network)
      .flatMap([store, network, computation, groups, context, strategy, importer](const std::shared_ptr<const Keys>& existing) {
        // Shared by the three strands below: the read publishes keys into it, the writes take them
        // from it, and the key list for the statistics waits for its end.
        auto incoming = std::make_shared<IncomingKeys>();
        auto merge = std::make_shared<ArrivingMerge>(incoming, existing, strategy);
        // Reads and merges in one task: the reader is given the merge as its sink, and finish()
        // then takes whatever keys it returned in a list instead.
        auto read = rx::Single<Parsed>::create([groups, context, merge](rx::SingleObserver<Parsed> o) {
                      Parsed result;
                      try {
                        const auto& group = groups->front();
                        result = std::make_shared<FileImportResult>(group.importer->importFiles(group.files, context, merge.get()));
                        merge->finish(result->convertedKeys);
                      } catch (...) {
                        // The other two strands wait on the arriving keys, not on this Single, so
                        // they have to hear of the failure through the merge; otherwise they would
                        // go on waiting for keys.
                        merge->abandon(std::current_exception());
                        o.onError(std::current_exception());
                        return rx::Disposable();
                      }
                      o.onSuccess(result);
                      return rx::Disposable();
                    }).subscribeOn(computation);
        // The server's texts are read, and the writes begin, once the first chunk's keys are in.
        auto firstChunk = rx::Single<bool>::create([incoming](rx::SingleObserver<bool> o) {
                            // A file with fewer keys than one batch gets past here when its read
                            // ends, which is why the next step looks at `complete` as well as the
                            // count.
                            incoming->whenReady(TranslationKeyProvider2::importBatchSize, [o] { o.onSuccess(true); });
                            return rx::Disposable();
                          }).observeOn(network);
        auto outcome = std::make_shared<ImportOutcome>();
        auto written = firstChunk.flatMap([store, incoming, merge, existing, outcome, importer,
                                           projectId = context.projectId](bool) {
          // One snapshot for the whole decision, as the read may still be adding keys. An
          // update-only file whose names were all unknown has imported() above 0, so it still
          // takes the ordinary way, with no keys to write.
          const auto ready = incoming->now();
          // Nothing came of the file (refused, without keys, or failed before a key went):
          // nothing is written, as for any import without keys.
          if (ready.complete && (merge->imported() == 0 || (ready.failure && ready.count == 0)))
            return rx::Single<Written>::just(nullptr);
          // Asked while keys may still be arriving. The answer has to come before the write
          // begins, since the write is made over the server texts it carries.
          return store->overwrittenByArriving(incoming, projectId, importer.userId)
              .flatMap([store, incoming, existing, outcome](const KeysOverwritten& overwritten) {
                // Texts it replaces are only named once every key is in.
                outcome->overwritten = overwritten.replaced.empty()
                                           ? overwritten
                                           : withoutUnwritten(overwritten, *incoming->whole(), *existing,
                                                              overwritten.serverTexts.get());
                // With the server unreachable the write is told not to wait for it, so the import
                // can end offline.
                return store->batchImportArriving(incoming, existing, overwritten.serverTexts,
                                                  !overwritten.serverUnreachable);
              })
              .map([](const BatchImportResult& result) { return std::make_shared<const BatchImportResult>(result); });
        });
        // The project's keys after the import, for its statistics, once every key is in.
        auto after = rx::Single<bool>::create([incoming](rx::SingleObserver<bool> o) {
                       // This strand must give a value after a failed read too, or the zip would
                       // lack one; the empty list it then gives is not used, since the read
                       // reports the error.
                       incoming->whenComplete([o] { o.onSuccess(true); });
                       return rx::Disposable();
                     })
                         .observeOn(computation)
                         .map([incoming, existing](bool) {
                           if (incoming->now().failure) return std::make_shared<Keys>();
                           return std::make_shared<Keys>(KeyImportingMerger::keysAfterImport(*existing, *incoming->whole()));
                         });
        // All three strands must be done before the keys are taken out: until then the writes and
        // the copy for the statistics still read them.
        return rx::zip(std::move(read), std::move(written), std::move(after))
            .map([outcome, incoming, merge, existing](const std::tuple<Parsed, Written, After>& all) {
              const auto& [parsed, result, keysAfter] = all;
              outcome->importedFiles = std::move(parsed->importedFiles);
              // Nothing was written: the outcome lists the files read and the project's keys as
              // they were, with both counts left at 0.
              if (!result) {
                outcome->statistics.numberOfKeysBeforeImport = static_cast<int>(existing->size());
                outcome->statistics.allKeysAfterImport = *existing;
                return std::move(*outcome);
              }
              // Assigned as a whole first, because it would wipe the two lists; the merged and the
              // resulting keys are put in after it.
              outcome->statistics = merge->statistics();
              outcome->statistics.mergedKeys = incoming->takeAll();
              outcome->statistics.allKeysAfterImport = std::move(*keysAfter);
              outcome->skippedKeys = result->skipped;
              outcome->waitsForServer = result->waitingForServer;
              outcome->askedWrites = result->askedWrites;
              outcome->askedLater = result->askedLater;
              return std::move(*outcome);
            });
      });
}

// Merges keys already read in full and saves them. Merging and update-only write over what is
// there, value by value; a replace writes whole keys and then deletes the old ones the import does
// not name.
rx::Single<ImportOutcome> MasterFileImporterImpl::mergeAndSave(Keys imported, std::shared_ptr<const Keys> existing, Files files,
                                                               KeyMergingStrategy strategy, Importer importer) const {
  // An import without keys writes and deletes nothing, whatever the strategy, so even a replace
  // from an empty file leaves the project's keys in place.
  if (imported.empty()) {
    ImportOutcome outcome;
    outcome.statistics.numberOfKeysBeforeImport = static_cast<int>(existing->size());
    outcome.statistics.allKeysAfterImport = *existing;
    outcome.importedFiles = std::move(files);
    return rx::Single<ImportOutcome>::just(std::move(outcome));
  }
  auto store = d_.translationKeyProvider;
  const auto network = d_.networkScheduler;
  // The outcome is built once, in place; the writes read its merged keys.
  auto outcome = std::make_shared<ImportOutcome>();
  outcome->importedFiles = std::move(files);
  // The writes read the merged keys where the outcome holds them, until its
  // single delivery moves it on.
  const auto mergedOf = [](const std::shared_ptr<ImportOutcome>& built) {
    // Points at the merged keys but shares ownership of the whole outcome, so the writes need no
    // copy and the list lives as long as they hold it.
    return std::shared_ptr<const Keys>(built, &built->statistics.mergedKeys);
  };
  // The project's keys after the import, for its statistics, are copied
  // while the merged keys are written.
  using After = std::shared_ptr<Keys>;
  const auto computation = d_.computationScheduler ? d_.computationScheduler : network;
  // Reads the merged keys while the writes read them too, so neither side may change that list
  // until both are done; the writing strand sets other fields of the outcome only.
  const auto keysAfter = [computation](std::shared_ptr<const Keys> before, std::shared_ptr<const ImportOutcome> built) {
    return rx::Single<After>::create([before = std::move(before), built = std::move(built)](rx::SingleObserver<After> o) {
             o.onSuccess(std::make_shared<Keys>(KeyImportingMerger::keysAfterImport(*before, built->statistics.mergedKeys)));
             return rx::Disposable();
           })
        .subscribeOn(computation);
  };
  // Runs when both halves of a zip are in. It empties `after` and the outcome, so it must run once
  // for each import.
  const auto deliver = [](const std::shared_ptr<ImportOutcome>& built, const BatchImportResult& written,
                          const After& after) {
    built->skippedKeys = written.skipped;
    built->waitsForServer = written.waitingForServer;
    built->askedWrites = written.askedWrites;
    built->askedLater = written.askedLater;
    built->statistics.allKeysAfterImport = std::move(*after);
    return std::move(*built);
  };
  if (strategy != KeyMergingStrategy::removeExistingKeys) {
    // Merged before anything is subscribed to, so both strands find the merged keys in place.
    // allKeysAfterImport stays empty until deliver fills it.
    outcome->statistics = d_.keyImportingMerger->mergeKeys(std::move(imported), *existing, strategy);
    // What the merged keys write over of others' work is read from the server first; they are
    // written made over what was read, so a text saved since is asked about, not replaced.
    // Offline, over what the program last read: the import ends once they are stored here.
    auto written = rx::Single<BatchImportResult>::deferred([store, outcome, mergedOf, importer, existing] {
                     return store->overwrittenBy(mergedOf(outcome), importer.userId)
                         .flatMap([store, outcome, mergedOf, existing](const KeysOverwritten& overwritten) {
                           // Weighed against the same server texts that the write below gets, so
                           // the texts named as overwritten match the ones written over.
                           outcome->overwritten = withoutUnwritten(overwritten, outcome->statistics.mergedKeys,
                                                                   *existing, overwritten.serverTexts.get());
                           return store->batchImportMadeOver(mergedOf(outcome), existing, overwritten.serverTexts,
                                                             !overwritten.serverUnreachable);
                         });
                   }).subscribeOn(network);
    // The outcome is handed out only when the write has ended and the list of resulting keys is
    // built; deliver moves both out.
    return rx::zip(std::move(written), keysAfter(existing, outcome))
        .map([outcome, deliver](const std::tuple<BatchImportResult, After>& both) {
          return deliver(outcome, std::get<0>(both), std::get<1>(both));
        });
  }
  // Every imported key is new to the project, written whole over any old
  // document of its name; the old keys outside the import go afterwards.
  outcome->statistics = d_.keyImportingMerger->mergeKeys(std::move(imported), {}, strategy);
  using Skipped = std::shared_ptr<const BatchImportResult>;
  // Made offline, it would delete and write over what others did since the
  // program last read the project, unasked: it needs the server.
  auto written =
      rx::Single<BatchImportResult>::deferred([store, outcome, mergedOf, importer] {
        // A replace uses this answer to learn whether the server can be reached; the texts it
        // names are not put into the outcome.
        return store->overwrittenBy(mergedOf(outcome), importer.userId)
            .flatMap([store, outcome, mergedOf](const KeysOverwritten& overwritten) {
              // Fails before the first write, so an offline replace leaves both the stored keys
              // and the server as they were.
              if (overwritten.serverUnreachable)
                return rx::Single<BatchImportResult>::error(std::make_exception_ptr(
                    TavrineError::errorWhileSavingImportedData(platform::strings::localized("import_replace_needs_server"))));
              // Written as a replace, with no made-over table, and always waiting for the server.
              return store->batchImport(mergedOf(outcome), true, nullptr, true);
            });
      })
          .subscribeOn(network)
          .flatMap([store, network, outcome, old = std::move(existing)](const BatchImportResult& result) {
            std::vector<rx::Single<TranslationKeyViewModel>> deletions;
            // Deletions rest on the keys the write reports back: if it reports none, no old key is
            // deleted.
            if (result.keys && !result.keys->empty()) {
              std::map<std::string, const TranslationKeyViewModel*> kept;
              for (const auto& key : *result.keys) kept.emplace(key.id, &key);
              for (const auto& key : *old) {
                const auto written = kept.find(key.id);
                // Counted before the kept keys are skipped, because those can lose texts too. With
                // old keys a (en, de) and b (en) and a written a with only en, deletedTexts is 2,
                // for a/de and b/en, while deletedKeys is 1.
                outcome->deletedTexts += textsGone(key, written == kept.end() ? nullptr : written->second);
                if (written != kept.end()) continue;
                ++outcome->deletedKeys;
                // Collected here and run together, after the write has succeeded; a failed write
                // never gets this far.
                deletions.push_back(store->deleteKey(key).subscribeOn(network));
              }
            }
            // Only the skipped keys travel on. The other fields keep their defaults, so deliver
            // reports no waiting or asked writes for a replace.
            Skipped skipped = std::make_shared<const BatchImportResult>(BatchImportResult{{}, result.skipped});
            return rx::zip(std::move(deletions)).map([skipped](const Keys&) { return skipped; });
          });
  // The list before the import is given as empty, so the resulting keys are the merged ones alone.
  return rx::zip(std::move(written), keysAfter(std::make_shared<const Keys>(), outcome))
      .map([outcome, deliver](const std::tuple<Skipped, After>& both) {
        return deliver(outcome, *std::get<0>(both), std::get<1>(both));
      });
}

}  // namespace tavrine
