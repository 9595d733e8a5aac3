/*
 * Exports a project's translation keys as a zip archive and imports a file of them, working
 * directly on the backend's store. Both directions resolve the format name, load the project
 * record and turn stored keys into view models for the program's own exporter or importer. The
 * importer reaches session and keys through small adapters over that data, and its stream is
 * turned into a blocking wait. After an accepted import the project's stored counts are refreshed.
 * Unknown names and rejected files raise invalid_argument, a failed or overlong run runtime_error.
 */
#include "Tavrine/backend/keys/ProgramKeyTransfer.h"

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>

#include "Tavrine/batch_translate/rules/CountryAssociation.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/export/model/ExportFileOptions.h"
#include "Tavrine/import/importers/ImportFormatTable.h"
#include "Tavrine/import/importers/MasterFileImporter.h"
#include "Tavrine/import/model/ImportFormats.h"
#include "Tavrine/translations/keys/KeyConversionContext.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/translations/statistics/KeyStatistics.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "platform/backend/BackendStore.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"

namespace tavrine {

namespace {

namespace rx = platform::rx;

// "a, b, c": the backend names of the rows that have one.
template <class Rows>
std::string apiNamesOf(const Rows& rows) {
  std::string out;
  for (const auto& row : rows) {
    // Testing the output, not the row's position, keeps skipped rows from leaving a stray comma:
    // "a", "" and "b" give "a, b".
    if (!row.apiName.empty()) out += (out.empty() ? "" : ", ") + std::string(row.apiName);
  }
  return out;
}

SupportedExportFile formatNamed(const std::string& name) {
  if (const auto* row = exportFormatRowNamed(name)) return row->format;
  throw std::invalid_argument("there is no export format \"" + name + "\" (" + apiNamesOf(exportFormatRows()) + ")");
}

ProjectViewModel projectOf(platform::backend::BackendStore& store, const std::string& projectId) {
  const auto record = store.get("projects/" + projectId);
  if (!record) throw std::invalid_argument("there is no project " + projectId);
  ProjectViewModel project = ProjectDbModel::initFromDictionary(*record).toViewModel(
      LanguageProviderImpl::shared(), nullptr, LegacyCountryProviderImpl::shared());
  // The id is the one asked for, whatever the record's own fields hold.
  project.id = projectId;
  return project;
}

// Export and recount leave out keys marked deleted; the import asks for them too, so that the
// importer also knows those.
std::vector<TranslationKeyViewModel> keysOf(platform::backend::BackendStore& store, const std::string& projectId,
                                            bool withDeleted) {
  KeyConversionContext context;
  context.languageProvider = &LanguageProviderImpl::shared();
  std::vector<TranslationKeyViewModel> keys;
  for (auto& doc : store.where("projects/" + projectId + "/translationKeys", "projectId", projectId)) {
    auto key = TranslationKeyDbModel::initFromDictionary(std::move(doc.data));
    if (key.isDeleted && !withDeleted) continue;
    // The id later forms the write path in keyPath, so a record without one takes its document's.
    // Only doc.data was moved from above; doc.id is still whole.
    if (key.id.empty()) key.id = doc.id;
    keys.push_back(key.toViewModel(context));
  }
  return keys;
}

std::string keyPath(const std::string& projectId, const std::string& keyId) {
  return "projects/" + projectId + "/translationKeys/" + keyId;
}

// `from` written over `into` as a merge write does: maps field by field, the
// rest replaced.
void mergeInto(platform::docdb::Map& into, const platform::docdb::Map& from) {
  using platform::docdb::Value;
  // Fields missing from `from` stay as they are. For example {a: {x: 1, y: 2}, b: 3} merged with
  // {a: {y: 5}, b: {z: 1}} gives {a: {x: 1, y: 5}, b: {z: 1}}: a is a map on both sides and is
  // merged, b is not and is replaced.
  for (const auto& [field, value] : from) {
    auto it = into.find(field);
    if (it != into.end() && it->second.type() == Value::Type::Map && value.type() == Value::Type::Map) {
      auto merged = it->second.mapValue();
      mergeInto(merged, value.mapValue());
      it->second = Value(std::move(merged));
    } else {
      into.insert_or_assign(field, value);
    }
  }
}

// The project's keys as the importer asks for them, over the backend's records.
class RecordsImportStore final : public ImportKeyStore {
 public:
  RecordsImportStore(platform::backend::BackendStore& store, std::string projectId,
                     std::vector<TranslationKeyViewModel> existing)
      : store_(store), projectId_(std::move(projectId)), existing_(std::move(existing)) {}

  rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(const std::string&, const std::string&) override {
    // Ignores both arguments, since the list was loaded for this one project. It is a snapshot
    // from before the import and does not show what batchImport or deleteKey write.
    return rx::Observable<std::vector<TranslationKeyViewModel>>::just(existing_);
  }
  rx::Single<TranslationKeyViewModel> deleteKey(const TranslationKeyViewModel& key) override {
    try {
      // A write without fields removes the document. A failed commit becomes the Single's error,
      // so the importer meets it in its stream and not as an exception out of this call.
      store_.commit({{keyPath(projectId_, key.id), std::nullopt}});
    } catch (...) {
      return rx::Single<TranslationKeyViewModel>::error(std::current_exception());
    }
    return rx::Single<TranslationKeyViewModel>::just(key);
  }
  // Merged here, in the backend's own commit: nothing to be made over.
  rx::Single<BatchImportResult> batchImport(std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys,
                                            bool replace, std::shared_ptr<const KeysMadeOver>, bool) override {
    std::exception_ptr failed;
    constexpr std::size_t kChunk = 500;
    // Commits in chunks: 1,200 keys go out as 500, 500 and 200. Each chunk stands alone, so a
    // failed one does not stop those after it, and an error result can still mean that other
    // chunks were stored.
    for (std::size_t start = 0; start < keys->size(); start += kChunk) {
      std::vector<platform::backend::BackendStore::Write> writes;
      for (std::size_t i = start; i < std::min(keys->size(), start + kChunk); ++i) {
        // A copy, because the list is shared and const; the project id is then forced to the
        // project being imported into.
        auto key = (*keys)[i];
        key.projectId = projectId_;
        // The importer hands over what changes; merged here, whole, so that
        // no store's merge can drop a value the file does not hold.
        auto fields = key.toDbModel().toDictionary();
        // With replace the file's fields become the whole record. Otherwise they are laid over the
        // stored one, and a key not stored yet is written as it is.
        if (!replace) {
          if (auto stored = store_.get(keyPath(projectId_, key.id))) {
            mergeInto(*stored, fields);
            fields = std::move(*stored);
          }
        }
        // The false asks for a whole write, as the merging has already been done above.
        writes.push_back({keyPath(projectId_, key.id), std::move(fields), false});
      }
      try {
        store_.commit(std::move(writes));
      } catch (...) {
        // The first error is kept and reported; later ones are dropped.
        if (!failed) failed = std::current_exception();
      }
    }
    if (failed) return rx::Single<BatchImportResult>::error(failed);
    return rx::Single<BatchImportResult>::just(BatchImportResult{keys, {}});
  }

 private:
  // Held by reference, so the caller's store must outlive this object.
  platform::backend::BackendStore& store_;
  std::string projectId_;
  std::vector<TranslationKeyViewModel> existing_;
};

class FixedSession final : public ImportSession {
 public:
  explicit FixedSession(ImportContext context) : context_(std::move(context)) {}
  rx::Observable<ImportContext> currentContext() const override { return rx::Observable<ImportContext>::just(context_); }

 private:
  ImportContext context_;
};

// The first value of `stream`, waited for at most `limit`; its error is rethrown.
template <class T>
T firstOf(const rx::Observable<T>& stream, std::chrono::seconds limit, const std::string& what) {
  // Promise and flag are shared with the callbacks, which may still be running when this function
  // has given up waiting and returned.
  auto done = std::make_shared<std::promise<T>>();
  // A promise takes one result and throws on a second, so the flag lets only the first value or
  // error through. Completion alone sets nothing: the stream has to deliver one of the two before
  // the limit.
  auto once = std::make_shared<std::once_flag>();
  auto subscription = stream.subscribe(
      [done, once](const T& value) { std::call_once(*once, [&] { done->set_value(value); }); },
      [done, once](std::exception_ptr e) { std::call_once(*once, [&] { done->set_exception(e); }); });
  auto future = done->get_future();
  const bool ready = future.wait_for(limit) == std::future_status::ready;
  // Disposed before the outcome is looked at, so the subscription ends on the time-out path as
  // well.
  subscription.dispose();
  if (!ready) throw std::runtime_error(what + " did not finish in time");
  return future.get();
}

// The project's counts of keys and of blank keys, as the program counts them
// (its home card shows them): written whenever they change.
void recount(platform::backend::BackendStore& store, const std::string& projectId) {
  // Read afresh, so the comparison below is with the counts stored now.
  const ProjectViewModel project = projectOf(store, projectId);
  auto translatability = std::make_shared<TranslatabilityImpl>(
      LegacyCountryProviderImpl::shared(), LanguageProviderImpl::shared(), std::make_shared<CountryAssociationImpl>());
  auto counter = std::make_shared<KeyStatisticsCalculatorImpl>(
      translatability, rx::ConcurrentScheduler::make(rx::DispatchQueue::concurrent("io.tavrine.queue.backend-count", 4)));
  // Loads the keys from the store at this point, so recount must run after the import's commits to
  // include them.
  const auto counted = firstOf(counter->calculate(keysOf(store, projectId, false), project), std::chrono::seconds(60),
                               "counting the project's keys");
  // Skips the commit when both counts already match.
  if (counted.numberOfTotalKeys == project.keysCount && counted.numberOfBlankKeys == project.blankCount) return;
  using platform::docdb::Value;
  // The true makes this a merge. As a whole write it would leave the project record with nothing
  // but these two counts.
  store.commit({{"projects/" + projectId,
                 platform::docdb::Map{{"keysCount", Value(counted.numberOfTotalKeys)},
                                      {"blankCount", Value(counted.numberOfBlankKeys)}},
                 true}});
}

SupportedImportFile importFormatNamed(const std::string& name) {
  if (const auto* row = importFormatRowNamed(name)) return row->format;
  throw std::invalid_argument("there is no import format \"" + name + "\" (" + apiNamesOf(importFormatRows()) + ")");
}

}  // namespace

platform::backend::ExportedKeys ProgramKeyTransfer::exportKeys(platform::backend::BackendStore& store,
                                                                const std::string& projectId, const std::string& format,
                                                                const std::vector<std::string>& languages) const {
  // Resolved before any record is read, so an unknown format fails first.
  const SupportedExportFile fileFormat = formatNamed(format);
  const auto& table = LanguageProviderImpl::shared();
  ProjectViewModel project = projectOf(store, projectId);
  std::vector<TranslationKeyViewModel> keys = keysOf(store, projectId, false);

  std::vector<KnownLanguage> targets;
  // No languages named means all of the project's: the base language first, then the additional
  // ones.
  if (languages.empty()) {
    targets.push_back(project.baseLanguage);
    targets.insert(targets.end(), project.additionalLanguages.begin(), project.additionalLanguages.end());
  }
  // Works on a copy of each id, since the caller's list is const: "pt-BR" is looked up as "pt_BR".
  // One unknown id ends the whole export.
  for (auto id : languages) {
    for (auto& c : id)
      if (c == '-') c = '_';
    auto language = table.knownLanguage(id);
    if (!language) throw std::invalid_argument("there is no language \"" + id + "\"");
    targets.push_back(*language);
  }

  MasterFileExporterImpl exporter;
  exporter.configure(project, std::move(keys), std::move(targets), fileFormat, defaultExportOptions(fileFormat), {});
  auto archive = exporter.loadData("public.zip-archive", nullptr);
  // By now the arguments have been accepted, so a missing archive is reported as a failed run and
  // not as a bad argument.
  if (!archive) throw std::runtime_error("the export made no archive");
  // Project "p1" and format "f" give the file name "p1-f.zip".
  return {projectId + "-" + format + ".zip", "application/zip", std::move(*archive)};
}

}  // namespace tavrine

namespace tavrine {

platform::backend::ImportedKeys ProgramKeyTransfer::importKeys(platform::backend::BackendStore& store,
                                                                const std::string& projectId, const std::string& format,
                                                                const std::string& language, const std::string& content,
                                                                const std::string& userId) const {
  // Format, project, kind and language are all checked before the importer is built, so a refusal
  // for one of these leaves the store untouched.
  const SupportedImportFile fileFormat = importFormatNamed(format);
  const ProjectViewModel project = projectOf(store, projectId);
  // What the project's import card asks of its kind: a project of documents takes no file of text keys.
  if (project.keyType != ProjectKeyType::editableText) throw std::invalid_argument(ImportIntoDocumentsRefused().what());
  ImportFileViewModel file;
  file.id = "api-import";
  file.fileName = "api-import." + format;
  file.fileContents = content;
  file.supportedImportFile = fileFormat;
  file.fileSpecs = defaultFileSpecs(fileFormat);
  // The language is optional; when it is empty, selectedLanguage is left alone.
  if (!language.empty()) {
    // Converted on a copy, so that the error below can quote the language as the caller wrote it.
    std::string id = language;
    for (auto& c : id)
      if (c == '-') c = '_';
    auto known = LanguageProviderImpl::shared().knownLanguage(id);
    if (!known) throw std::invalid_argument("there is no language \"" + language + "\"");
    file.selectedLanguage = *known;
  }
  ImportContext context{projectId, project.organizationId, project.baseLanguage, userId, project.additionalLanguages, true};

  // The calling thread blocks in firstOf further down, so the importer gets queues of its own to
  // work on.
  auto network = rx::DispatchQueue::serial("io.tavrine.queue.backend-import");
  auto scheduler = rx::SerialDispatchQueueScheduler::make(network);
  auto importer = std::make_shared<MasterFileImporterImpl>(MasterFileImporterImpl::withStandardImporters(
      scheduler, scheduler, rx::ConcurrentScheduler::make(rx::DispatchQueue::concurrent("io.tavrine.queue.backend-import-read", 2)),
      std::make_shared<FixedSession>(context),
      std::make_shared<RecordsImportStore>(store, projectId, keysOf(store, projectId, true))));
  auto road = importer->importFiles({file}, KeyMergingStrategy::mergeWithExistingKeys);
  // No stream means the importer did not take the file at all; there is nothing to wait for.
  if (!road) throw std::invalid_argument("the file cannot be imported as " + format);

  ImportOutcome outcome;
  try {
    outcome = firstOf(*road, std::chrono::minutes(2), "the import");
  } catch (const std::exception& e) {
    // Any standard exception from the run, a time-out included, leaves as a runtime_error with
    // this prefix; its original type is not kept.
    throw std::runtime_error(std::string("the import failed: ") + e.what());
  }
  // A rejected file arrives as a normal outcome and not as a stream error, so it has to be looked
  // for here. Throwing now also skips the recount.
  for (const auto& f : outcome.importedFiles)
    if (f.status.kind == ImportFileStatus::Kind::rejected)
      throw std::invalid_argument("the file cannot be imported as " + format + ": " +
                                  std::string(localizationKey(f.status.reason)));
  recount(store, projectId);
  platform::backend::ImportedKeys out;
  out.inserted = outcome.statistics.numberOfKeysThatWillBeInserted;
  out.updated = outcome.statistics.numberOfKeysThatWillBeUpdated;
  // Each skipped key becomes one line of id and reason, such as "k1: reason".
  for (const auto& skipped : outcome.skippedKeys) out.skipped.push_back(skipped.keyId + ": " + skipped.reason);
  return out;
}

}  // namespace tavrine
