#pragma once
// The one entry of an import: the files are grouped by format in a fixed
// order, each group is read by its importer on the computation scheduler,
// and the keys are merged with the project's and written in chunks of 500.
//
// The road runs once per import: the project's keys are read once, so a
// later delivery of the key stream (a colleague's edit, a new tag) never
// writes the imported texts again over what changed since. Removing the
// existing keys writes the new keys first, each document whole, and only
// then deletes the old keys the import does not hold; a failed write
// deletes nothing, so the project is never left without its keys.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Tavrine/import/importers/FormatImporter.h"
#include "Tavrine/import/importers/ImportContext.h"
#include "Tavrine/import/importers/KeyImportingMerger.h"
#include "Tavrine/import/model/SupportedImportFile.h"
#include "Tavrine/translations/keys/TranslationKeyProvider.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"
#include "platform/docdb/Timestamp.h"
#include "platform/rx/Single.h"

namespace tavrine {

// What an import delivers: the statistics as merged (not read back), the
// files as the importers returned them, and the keys whose names the
// database refused.
struct ImportOutcome {
  ImportKeyStatistics statistics;
  std::vector<ImportFileViewModel> importedFiles;
  std::vector<SkippedKey> skippedKeys;
  // What it wrote over of other members' work since the importer's last sync.
  KeysOverwritten overwritten;
  // The server could not be reached: its writes are stored here and wait for it.
  bool waitsForServer = false;
  // Its writes that met texts changed since, which wait for an answer in the held-changes window;
  // waiting for the server, that count as it answers (BatchImportResult::askedLater).
  size_t askedWrites = 0;
  std::shared_ptr<const platform::rx::BehaviorRelay<size_t>> askedLater = nullptr;
  // Replacing the keys: the project's keys it deleted, and the texts gone with
  // them or from keys written whole without them, in every language.
  size_t deletedKeys = 0, deletedTexts = 0;
  friend bool operator==(const ImportOutcome&, const ImportOutcome&) = default;
};

// The selected project and the signed-in user, as the importers need them.
class ImportSession {
 public:
  virtual ~ImportSession() = default;
  // Replays the latest pair to a new subscriber, then every change.
  virtual platform::rx::Observable<ImportContext> currentContext() const = 0;
};

// What an import asks of the key provider.
class ImportKeyStore {
 public:
  virtual ~ImportKeyStore() = default;
  virtual platform::rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(
      const std::string& projectId, const std::string& organizationId) = 0;
  // Removes the key's document for good.
  virtual platform::rx::Single<TranslationKeyViewModel> deleteKey(const TranslationKeyViewModel& key) = 0;
  // Merge writes in chunks of 500, or whole documents with `replace`; ends
  // with the first failed commit's error once every chunk has been tried.
  // The list is shared, not copied: an import's keys weigh as much as its
  // file takes to read. The stored keys are merged made over `madeOver`.
  // Without `waitForServer` (the server cannot be reached) it ends once the
  // writes are stored here, and says they wait for the server.
  virtual platform::rx::Single<BatchImportResult> batchImport(
      std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys, bool replace,
      std::shared_ptr<const KeysMadeOver> madeOver, bool waitForServer) = 0;
  // The project's last sync of its keys, read before the import reads them.
  virtual std::optional<platform::docdb::Timestamp> lastKeysSync(const std::string& projectId) const {
    (void)projectId;
    return std::nullopt;
  }
  // batchImport of the merged `keys` made over importMadeOver(keys, existing,
  // serverTexts), each key's part worked out as its chunk is written rather
  // than the whole table before the first write.
  virtual platform::rx::Single<BatchImportResult> batchImportMadeOver(
      std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys,
      std::shared_ptr<const std::vector<TranslationKeyViewModel>> existing,
      std::shared_ptr<const std::unordered_map<std::string, std::map<std::string, std::string>>> serverTexts,
      bool waitForServer);
  // What writing `keys` changes of other members' work (KeysOverwritten).
  virtual platform::rx::Single<KeysOverwritten> overwrittenBy(
      std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys, const std::string& importer) {
    (void)keys, (void)importer;
    return platform::rx::Single<KeysOverwritten>::just({});
  }
  // overwrittenBy of merged keys of `projectId` that arrive while they are
  // written (IncomingKeys); here, once all are in.
  virtual platform::rx::Single<KeysOverwritten> overwrittenByArriving(std::shared_ptr<IncomingKeys> keys,
                                                                      const std::string& projectId,
                                                                      const std::string& importer);
  // batchImportMadeOver of merged keys that arrive while they are written,
  // each chunk written once its keys are in; here, once all are.
  virtual platform::rx::Single<BatchImportResult> batchImportArriving(
      std::shared_ptr<IncomingKeys> keys, std::shared_ptr<const std::vector<TranslationKeyViewModel>> existing,
      std::shared_ptr<const std::unordered_map<std::string, std::map<std::string, std::string>>> serverTexts,
      bool waitForServer);
};

// What an import of `merged` writes over the `existing` keys it merged with
// (KeysMadeOver): each value it changes, over the server's text where
// `serverTexts` (read just before) has the key, else over the existing text.
KeysMadeOver importMadeOver(const std::vector<TranslationKeyViewModel>& merged,
                            const std::vector<TranslationKeyViewModel>& existing,
                            const std::unordered_map<std::string, std::map<std::string, std::string>>* serverTexts);
// `overwritten` without the texts of values the import leaves as they were.
KeysOverwritten withoutUnwritten(KeysOverwritten overwritten, const KeysMadeOver& over);

// importMadeOver one key at a time, as the writes ask for it: the existing
// keys are indexed once. Holds what it is given by reference.
class MadeOverByKey {
 public:
  MadeOverByKey(const std::vector<TranslationKeyViewModel>& existing,
                const std::unordered_map<std::string, std::map<std::string, std::string>>* serverTexts);
  // What importMadeOver gives `key`, filled into `room`.
  const ValuesMadeOver* of(const TranslationKeyViewModel& key, ValuesMadeOver& room) const;

 private:
  std::unordered_map<std::string_view, const TranslationKeyViewModel*> stored_;
  const std::unordered_map<std::string, std::map<std::string, std::string>>* serverTexts_;
};

// The key provider itself as the import's store.
class TranslationKeyProviderImportStore : public ImportKeyStore {
 public:
  explicit TranslationKeyProviderImportStore(std::shared_ptr<TranslationKeyProvider> provider)
      : provider_(std::move(provider)) {}
  platform::rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(
      const std::string& projectId, const std::string& organizationId) override;
  platform::rx::Single<TranslationKeyViewModel> deleteKey(const TranslationKeyViewModel& key) override;
  platform::rx::Single<BatchImportResult> batchImport(std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys,
                                                      bool replace, std::shared_ptr<const KeysMadeOver> madeOver,
                                                      bool waitForServer) override;
  std::optional<platform::docdb::Timestamp> lastKeysSync(const std::string& projectId) const override;
  platform::rx::Single<BatchImportResult> batchImportMadeOver(
      std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys,
      std::shared_ptr<const std::vector<TranslationKeyViewModel>> existing,
      std::shared_ptr<const std::unordered_map<std::string, std::map<std::string, std::string>>> serverTexts,
      bool waitForServer) override;
  platform::rx::Single<KeysOverwritten> overwrittenBy(std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys,
                                                      const std::string& importer) override;
  platform::rx::Single<KeysOverwritten> overwrittenByArriving(std::shared_ptr<IncomingKeys> keys,
                                                              const std::string& projectId,
                                                              const std::string& importer) override;
  platform::rx::Single<BatchImportResult> batchImportArriving(
      std::shared_ptr<IncomingKeys> keys, std::shared_ptr<const std::vector<TranslationKeyViewModel>> existing,
      std::shared_ptr<const std::unordered_map<std::string, std::map<std::string, std::string>>> serverTexts,
      bool waitForServer) override;

 private:
  std::shared_ptr<TranslationKeyProvider> provider_;
};

// One format's files and the importer that reads them.
struct ImportGroup {
  SupportedImportFile format = SupportedImportFile::unsupported;
  std::shared_ptr<const FormatImporter> importer;
  std::vector<ImportFileViewModel> files;
};

class MasterFileImporter {
 public:
  virtual ~MasterFileImporter() = default;
  // None when not one file can go to an importer (no files, or only
  // unsupported ones). Otherwise one outcome, or the error of a failed write
  // or deletion; nothing runs until it is subscribed.
  virtual std::optional<platform::rx::Observable<ImportOutcome>> importFiles(
      const std::vector<ImportFileViewModel>& files, KeyMergingStrategy strategy) = 0;
  // The same, the languages just added to the project counted among its own
  // whether or not the project read already holds them.
  virtual std::optional<platform::rx::Observable<ImportOutcome>> importFiles(
      const std::vector<ImportFileViewModel>& files, KeyMergingStrategy strategy,
      const std::vector<KnownLanguage>& addedLanguages) {
    (void)addedLanguages;
    return importFiles(files, strategy);
  }
};

class MasterFileImporterImpl : public MasterFileImporter,
                               public std::enable_shared_from_this<MasterFileImporterImpl> {
 public:
  // A format and the importer of its files.
  struct Reader {
    SupportedImportFile format = SupportedImportFile::unsupported;
    std::shared_ptr<const FormatImporter> importer;
  };
  struct Dependencies {
    // In the order an import reads its groups.
    std::vector<Reader> readers;
    platform::rx::SchedulerPtr genericScheduler;
    platform::rx::SchedulerPtr networkScheduler;
    platform::rx::SchedulerPtr computationScheduler;
    std::shared_ptr<const ImportSession> userSettingsProvider;
    std::shared_ptr<const KeyImportingMerger> keyImportingMerger;
    std::shared_ptr<ImportKeyStore> translationKeyProvider;
  };

  // The reader of every row of the import format table and the merger of
  // this module, the rest as given.
  static Dependencies withStandardImporters(platform::rx::SchedulerPtr genericScheduler,
                                            platform::rx::SchedulerPtr networkScheduler,
                                            platform::rx::SchedulerPtr computationScheduler,
                                            std::shared_ptr<const ImportSession> session,
                                            std::shared_ptr<ImportKeyStore> keys);

  // Create with std::make_shared: the stream's closures hold it weakly.
  explicit MasterFileImporterImpl(Dependencies dependencies) : d_(std::move(dependencies)) {}

  std::optional<platform::rx::Observable<ImportOutcome>> importFiles(const std::vector<ImportFileViewModel>& files,
                                                                     KeyMergingStrategy strategy) override;
  std::optional<platform::rx::Observable<ImportOutcome>> importFiles(const std::vector<ImportFileViewModel>& files,
                                                                     KeyMergingStrategy strategy,
                                                                     const std::vector<KnownLanguage>& addedLanguages) override;

  // The non-empty format groups in dispatch order, each keeping the files' order.
  std::vector<ImportGroup> importByFormat(const std::vector<ImportFileViewModel>& files) const;

  // The importer of each format's files, by its role; the CSV one also reads
  // Excel workbooks and JSON. None where no reader was given for the format.
  std::shared_ptr<const FormatImporter> importerOf(SupportedImportFile format) const;
  std::shared_ptr<const FormatImporter> stringsFileImporter() const { return importerOf(SupportedImportFile::appleStrings); }
  std::shared_ptr<const FormatImporter> stringsDictFileImporter() const {
    return importerOf(SupportedImportFile::appleStringsDict);
  }
  std::shared_ptr<const FormatImporter> androidXmlFileImporter() const {
    return importerOf(SupportedImportFile::androidXmlStrings);
  }
  std::shared_ptr<const FormatImporter> csvFileImporter() const { return importerOf(SupportedImportFile::csv); }
  std::shared_ptr<const FormatImporter> xliffFileImporter() const { return importerOf(SupportedImportFile::xliff); }
  std::shared_ptr<const FormatImporter> resourcesFileImporter() const {
    return importerOf(SupportedImportFile::resourcesFile);
  }
  std::shared_ptr<const FormatImporter> poFileImporter() const { return importerOf(SupportedImportFile::poFile); }
  std::shared_ptr<const FormatImporter> stringCatalogImporter() const {
    return importerOf(SupportedImportFile::xcodeStringCatalog);
  }

  // The importing user.
  struct Importer {
    std::string userId;
  };
  // Deletes (after writing, for removeExistingKeys), merges and writes;
  // the outcome says what of others' work the merged keys wrote over.
  platform::rx::Single<ImportOutcome> mergeAndSave(std::vector<TranslationKeyViewModel> imported,
                                                   std::shared_ptr<const std::vector<TranslationKeyViewModel>> existing,
                                                   std::vector<ImportFileViewModel> files, KeyMergingStrategy strategy,
                                                   Importer importer = {}) const;

 private:
  // One file of a format whose reader hands on its keys as it builds them:
  // read, merged and written at once, the first chunk going before the last
  // key is built. The file is parsed whole first, so a malformed one is
  // still refused with nothing written.
  platform::rx::Single<ImportOutcome> readMergeAndSave(std::shared_ptr<const std::vector<ImportGroup>> groups,
                                                      ImportContext context, KeyMergingStrategy strategy) const;
  Dependencies d_;
};

}  // namespace tavrine
