/*
 * Carries an import from the chosen files to saved keys. The files are grouped by format, the
 * groups are parsed in parallel and joined, and the result is merged with the project's keys and
 * written to the key store. importFiles builds this as a stream, with parsing on the computation
 * scheduler and store work on the network scheduler, and hands the parsed keys to mergeAndSave.
 * The stream holds the importer only weakly and completes without an outcome if the importer is
 * gone when a stage needs it.
 */
#include "Tavrine/modules/import/importers/MasterFileImporter.h"

#include <set>
#include <tuple>

#include "Tavrine/modules/import/importers/AndroidXmlFileImporter.h"
#include "Tavrine/modules/import/importers/CsvAndJsonFileImporter.h"
#include "Tavrine/modules/import/importers/PoFileImporter.h"
#include "Tavrine/modules/import/importers/ResourcesFileImporter.h"
#include "Tavrine/modules/import/importers/StringCatalogImporter.h"
#include "Tavrine/modules/import/importers/StringsDictFileImporter.h"
#include "Tavrine/modules/import/importers/StringsFileImporter.h"
#include "Tavrine/modules/import/importers/XliffFileImporter.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;
using Keys = std::vector<TranslationKeyViewModel>;
using Files = std::vector<ImportFileViewModel>;

// This store is a thin adapter: each call goes straight to the provider, so the import depends on
// ImportKeyStore and not on the provider's full interface.
rx::Observable<Keys> TranslationKeyProviderImportStore::keysWithAttributes(const std::string& projectId,
                                                                          const std::string& organizationId) {
  return provider_->keysWithAttributes(projectId, organizationId);
}

rx::Single<TranslationKeyViewModel> TranslationKeyProviderImportStore::deleteKey(const TranslationKeyViewModel& key) {
  return provider_->deleteKey(key, true);
}

rx::Single<BatchImportResult> TranslationKeyProviderImportStore::batchImport(const Keys& keys, bool replace) {
  return provider_->batchImport(keys, replace);
}

// The importers are created here, while the schedulers, session and key store come from the
// caller. CSV, Excel and JSON share the one instance in csvFileImporter.
MasterFileImporterImpl::Dependencies MasterFileImporterImpl::withStandardImporters(
    rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler, rx::SchedulerPtr computationScheduler,
    std::shared_ptr<const ImportSession> session, std::shared_ptr<ImportKeyStore> keys) {
  Dependencies d;
  d.stringsFileImporter = std::make_shared<StringsFileImporter>();
  d.stringsDictFileImporter = std::make_shared<StringsDictFileImporter>();
  d.androidXmlFileImporter = std::make_shared<AndroidXmlFileImporter>();
  d.csvFileImporter = std::make_shared<CsvAndJsonFileImporter>();
  d.xliffFileImporter = std::make_shared<XliffFileImporter>();
  d.resourcesFileImporter = std::make_shared<ResourcesFileImporter>();
  d.poFileImporter = std::make_shared<PoFileImporter>();
  d.stringCatalogImporter = std::make_shared<StringCatalogImporter>();
  d.genericScheduler = std::move(genericScheduler);
  d.networkScheduler = std::move(networkScheduler);
  d.computationScheduler = std::move(computationScheduler);
  d.userSettingsProvider = std::move(session);
  d.keyImportingMerger = std::make_shared<KeyImportingMergerImpl>();
  d.translationKeyProvider = std::move(keys);
  return d;
}

// Groups come out in the order of the table below, not in the order the files were picked; files
// of one format keep their relative order. Picking a.json, b.strings, c.json gives the group
// {b.strings}, then {a.json, c.json}. A file whose format is not in the table lands in no group
// and is not imported.
std::vector<ImportGroup> MasterFileImporterImpl::importByFormat(const Files& files) const {
  const std::pair<SupportedImportFile, std::shared_ptr<const FormatImporter>> order[] = {
      {SupportedImportFile::appleStrings, d_.stringsFileImporter},
      {SupportedImportFile::appleStringsDict, d_.stringsDictFileImporter},
      {SupportedImportFile::xliff, d_.xliffFileImporter},
      {SupportedImportFile::xcodeStringCatalog, d_.stringCatalogImporter},
      {SupportedImportFile::androidXmlStrings, d_.androidXmlFileImporter},
      {SupportedImportFile::resourcesFile, d_.resourcesFileImporter},
      {SupportedImportFile::csv, d_.csvFileImporter},
      {SupportedImportFile::excel, d_.csvFileImporter},
      {SupportedImportFile::json, d_.csvFileImporter},
      {SupportedImportFile::poFile, d_.poFileImporter},
  };
  std::vector<ImportGroup> groups;
  for (const auto& [format, importer] : order) {
    ImportGroup group{format, importer, {}};
    for (const auto& file : files) {
      if (file.supportedImportFile == format) group.files.push_back(file);
    }
    // A format without files, or without an importer, yields no group, so importFiles can call
    // group.importer without a null check.
    if (!group.files.empty() && importer) groups.push_back(std::move(group));
  }
  return groups;
}

std::optional<rx::Observable<ImportOutcome>> MasterFileImporterImpl::importFiles(const Files& files,
                                                                                 KeyMergingStrategy strategy) {
  auto groups = importByFormat(files);
  // No usable file means no stream at all, which a caller can tell apart from a stream that ends
  // empty.
  if (groups.empty()) return std::nullopt;
  // The importer must be owned by a shared_ptr; otherwise this pointer is already expired and the
  // stream ends without an outcome.
  std::weak_ptr<const MasterFileImporterImpl> weak = weak_from_this();
  const auto network = d_.networkScheduler;
  const auto computation = d_.computationScheduler;
  // Only the first context is taken, so a change of project or language during the import neither
  // restarts it nor mixes two contexts.
  return d_.userSettingsProvider->currentContext()
      .take(1)
      .observeOn(network)
      .flatMap([weak, groups = std::move(groups), strategy, network, computation](const ImportContext& context) {
        auto self = weak.lock();
        if (!self) return rx::Observable<ImportOutcome>::empty();
        // Each format group on its own task, so different formats read in parallel.
        std::vector<rx::Single<FileImportResult>> reads;
        for (const auto& group : groups) {
          // The task copies its group and context, so it needs nothing from the importer while it
          // runs on another thread.
          reads.push_back(rx::Single<FileImportResult>::create([group, context](rx::SingleObserver<FileImportResult> o) {
                            o.onSuccess(group.importer->importFiles(group.files, context));
                            return rx::Disposable();
                          }).subscribeOn(computation));
        }
        // The zip waits for every group and keeps the order of the reads, so the joined keys
        // follow the format table whichever group finishes first.
        auto parsed = rx::zip(std::move(reads)).observeOn(computation).map([](const std::vector<FileImportResult>& results) {
          FileImportResult joined;
          for (const auto& result : results) {
            joined.importedFiles.insert(joined.importedFiles.end(), result.importedFiles.begin(),
                                        result.importedFiles.end());
            joined.convertedKeys.insert(joined.convertedKeys.end(), result.convertedKeys.begin(),
                                        result.convertedKeys.end());
          }
          return joined;
        });
        // The key stream may go on emitting; its first value is taken as the snapshot to merge
        // with, which also lets it be zipped as a single.
        auto existing = self->d_.translationKeyProvider->keysWithAttributes(context.projectId, context.organizationId)
                            .take(1)
                            .asSingle()
                            .observeOn(network);
        return rx::zip(parsed, existing)
            .asObservable()
            .observeOn(network)
            .flatMap([weak, strategy](const std::tuple<FileImportResult, Keys>& both) {
              auto self = weak.lock();
              if (!self) return rx::Observable<ImportOutcome>::empty();
              // The tuple arrives const, so this makes a copy; the moves below empty the copy and
              // not the shared value.
              auto [result, existingKeys] = both;
              return self
                  ->mergeAndSave(std::move(result.convertedKeys), std::move(existingKeys),
                                 std::move(result.importedFiles), strategy)
                  .asObservable();
            })
            .observeOn(network);
      });
}

rx::Single<ImportOutcome> MasterFileImporterImpl::mergeAndSave(Keys imported, Keys existing, Files files,
                                                               KeyMergingStrategy strategy) const {
  // An import without keys leaves the store untouched under each strategy, removeExistingKeys
  // included. The project's keys are reported as both the state before and the state after. Their
  // count must be read before the vector is moved away.
  if (imported.empty()) {
    ImportOutcome outcome;
    outcome.statistics.numberOfKeysBeforeImport = static_cast<int>(existing.size());
    outcome.statistics.allKeysAfterImport = std::move(existing);
    outcome.importedFiles = std::move(files);
    return rx::Single<ImportOutcome>::just(std::move(outcome));
  }
  auto store = d_.translationKeyProvider;
  const auto network = d_.networkScheduler;
  if (strategy != KeyMergingStrategy::removeExistingKeys) {
    auto statistics = d_.keyImportingMerger->merge(imported, existing, strategy);
    // The keys to write are copied out first, because statistics itself is moved into the closure
    // that builds the outcome.
    auto keys = statistics.mergedKeys;
    return rx::Single<BatchImportResult>::deferred([store, keys] { return store->batchImport(keys, false); })
        .subscribeOn(network)
        .map([statistics = std::move(statistics), files = std::move(files)](const BatchImportResult& written) {
          return ImportOutcome{statistics, files, written.skipped};
        });
  }
  // Every imported key is new to the project, written whole over any old
  // document of its name; the old keys outside the import go afterwards.
  auto statistics = d_.keyImportingMerger->merge(imported, {}, strategy);
  auto keys = statistics.mergedKeys;
  // The write comes before the deletions: if it fails, the step below does not run and the old
  // keys are still there.
  return rx::Single<BatchImportResult>::deferred([store, keys] { return store->batchImport(keys, true); })
      .subscribeOn(network)
      .flatMap([store, network, existing = std::move(existing), statistics = std::move(statistics),
                files = std::move(files)](const BatchImportResult& written) {
        std::vector<rx::Single<TranslationKeyViewModel>> deletions;
        // When the store reports no written keys, nothing is deleted, so a write that saved
        // nothing cannot empty the project.
        if (!written.keys.empty()) {
          std::set<std::string> kept;
          for (const auto& key : written.keys) kept.insert(key.id);
          for (const auto& key : existing) {
            // Ids decide what goes. With existing ids a, b, c and written ids a, d, the keys b and
            // c are deleted, while a stays because it now holds the imported key.
            if (!kept.count(key.id)) deletions.push_back(store->deleteKey(key).subscribeOn(network));
          }
        }
        return rx::zip(std::move(deletions)).map([statistics, files, skipped = written.skipped](const Keys&) {
          return ImportOutcome{statistics, files, skipped};
        });
      });
}

}  // namespace tavrine
