#include <gtest/gtest.h>
#include <map>
#include <unordered_map>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/RemoteSync.h"
#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/MasterFileImporter.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/DocumentSnapshot.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"

namespace tavrine {
namespace master_file_importer_tests {

using namespace tavrine::test;
namespace rx = platform::rx;
namespace docdb = platform::docdb;
using Keys = std::vector<TranslationKeyViewModel>;

class FixedSession : public ImportSession {
 public:
  bool documents = false;  // the project holds documents
  rx::Observable<ImportContext> currentContext() const override {
    auto context = importContext("en");
    context.projectId = "P1";
    context.organizationId = "O1";
    context.takesTextKeys = !documents;
    return rx::Observable<ImportContext>::just(context);
  }
};

// Records every write and deletion in the order they were asked for.
class FakeStore : public ImportKeyStore {
 public:
  std::vector<Keys> deliveries{{}};
  std::exception_ptr writeError;
  bool refuseAllNames = false;
  std::shared_ptr<const KeysMadeOver> lastMadeOver;
  bool lastWaitedForServer = true;
  bool serverUnreachable = false;
  size_t askedWrites = 0;  // answered online: those that met texts changed since

  rx::Observable<Keys> keysWithAttributes(const std::string&, const std::string&) override {
    return rx::Observable<Keys>::from(deliveries);
  }
  rx::Single<TranslationKeyViewModel> deleteKey(const TranslationKeyViewModel& key) override {
    record("delete " + key.id);
    return rx::Single<TranslationKeyViewModel>::just(key);
  }
  rx::Single<BatchImportResult> batchImport(std::shared_ptr<const Keys> list, bool replace,
                                            std::shared_ptr<const KeysMadeOver> madeOver, bool waitForServer) override {
    lastMadeOver = madeOver;
    lastWaitedForServer = waitForServer;
    const Keys& keys = *list;
    std::vector<std::string> ids;
    for (const auto& key : keys) ids.push_back(key.id);
    std::sort(ids.begin(), ids.end());
    std::string line = replace ? "replace" : "merge";
    for (const auto& id : ids) line += " " + id;
    record(line);
    if (writeError) return rx::Single<BatchImportResult>::error(writeError);
    BatchImportResult result;
    result.waitingForServer = !waitForServer;
    if (waitForServer) result.askedWrites = askedWrites;
    if (refuseAllNames) {
      for (const auto& key : keys) result.skipped.push_back({key.id, "refused"});
      result.keys = std::make_shared<const Keys>();
    } else {
      result.keys = list;
    }
    return rx::Single<BatchImportResult>::just(result);
  }

  rx::Single<KeysOverwritten> overwrittenBy(std::shared_ptr<const Keys>, const std::string&) override {
    KeysOverwritten found;
    found.serverUnreachable = serverUnreachable;
    return rx::Single<KeysOverwritten>::just(found);
  }

  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

TranslationKeyViewModel existingKey(const std::string& id) {
  auto key = TranslationKeyViewModel::makeEmpty();
  key.id = id;
  key.projectId = "P1";
  key.key = AttributedText(id);
  return key;
}

ImportFileViewModel stringsFile(const std::string& contents, const std::string& localeId = "de") {
  return importFile(contents, SupportedImportFile::appleStrings, localeId);
}

ImportOutcome await(const rx::Observable<ImportOutcome>& stream) {
  auto done = std::make_shared<std::promise<ImportOutcome>>();
  auto once = std::make_shared<std::once_flag>();
  auto subscription = stream.subscribe(
      [done, once](const ImportOutcome& outcome) { std::call_once(*once, [&] { done->set_value(outcome); }); },
      [done, once](std::exception_ptr e) { std::call_once(*once, [&] { done->set_exception(e); }); });
  auto future = done->get_future();
  if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    subscription.dispose();
    throw std::runtime_error("the import delivered nothing");
  }
  return future.get();
}

class MasterImport : public ::testing::Test {
 protected:
  std::shared_ptr<MasterFileImporterImpl> importer(std::shared_ptr<ImportKeyStore> keys) {
    auto network = rx::DispatchQueue::serial("io.tavrine.queue.network");
    auto computation = rx::DispatchQueue::concurrent("io.tavrine.queue.computation", 3);
    return std::make_shared<MasterFileImporterImpl>(MasterFileImporterImpl::withStandardImporters(
        rx::SerialDispatchQueueScheduler::make(network), rx::SerialDispatchQueueScheduler::make(network),
        rx::ConcurrentScheduler::make(computation), session, std::move(keys)));
  }

  // The stream holds the importer weakly: keep it alive while it runs.
  ImportOutcome run(KeyMergingStrategy strategy, std::vector<ImportFileViewModel> files) {
    auto master = importer(store);
    auto stream = master->importFiles(files, strategy);
    if (!stream) throw std::runtime_error("no stream");
    return await(*stream);
  }

  std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
  std::shared_ptr<FixedSession> session = std::make_shared<FixedSession>();
};

// Whoever started it (the screen, the menu, a shortcut, an API key), an import into a
// project of documents writes nothing and says why.
TEST_F(MasterImport, AProjectOfDocumentsTakesNoFileOfTextKeys) {
  session->documents = true;
  EXPECT_THROW(run(KeyMergingStrategy::mergeWithExistingKeys, {stringsFile("\"a\" = \"A\";")}), ImportIntoDocumentsRefused);
  EXPECT_TRUE(store->calls().empty());
}

TEST_F(MasterImport, GroupsFilesByFormatInDispatchOrder) {
  const SupportedImportFile dropped[] = {
      SupportedImportFile::poFile,         SupportedImportFile::json,          SupportedImportFile::unsupported,
      SupportedImportFile::excel,          SupportedImportFile::csv,           SupportedImportFile::resourcesFile,
      SupportedImportFile::androidXmlStrings, SupportedImportFile::xcodeStringCatalog, SupportedImportFile::xliff,
      SupportedImportFile::appleStringsDict,  SupportedImportFile::appleStrings,       SupportedImportFile::poFile,
  };
  std::vector<ImportFileViewModel> files;
  for (const auto format : dropped) {
    files.push_back(importFile("", format));
    files.back().id = std::to_string(files.size());
  }
  auto master = importer(store);
  const auto groups = master->importByFormat(files);
  std::vector<SupportedImportFile> order;
  for (const auto& group : groups) order.push_back(group.format);
  EXPECT_EQ(order, (std::vector<SupportedImportFile>{
                       SupportedImportFile::appleStrings, SupportedImportFile::appleStringsDict, SupportedImportFile::xliff,
                       SupportedImportFile::xcodeStringCatalog, SupportedImportFile::androidXmlStrings,
                       SupportedImportFile::resourcesFile, SupportedImportFile::csv, SupportedImportFile::excel,
                       SupportedImportFile::json, SupportedImportFile::poFile}));
  // One importer serves the three tabular groups, each called on its own.
  EXPECT_EQ(groups[6].importer, groups[8].importer);
  ASSERT_EQ(groups.back().files.size(), 2u);
  EXPECT_EQ(groups.back().files[0].id, "1");
  EXPECT_EQ(groups.back().files[1].id, "12");

  EXPECT_FALSE(master->importFiles({}, KeyMergingStrategy::mergeWithExistingKeys));
  EXPECT_FALSE(master->importFiles({importFile("", SupportedImportFile::unsupported)},
                                   KeyMergingStrategy::mergeWithExistingKeys));
}

TEST_F(MasterImport, MergesWritesAndReportsFiles) {
  store->deliveries = {{existingKey("a")}};
  auto noLanguage = stringsFile("\"c\" = \"C\";");
  noLanguage.selectedLanguage.reset();
  const auto outcome = run(KeyMergingStrategy::mergeWithExistingKeys,
                           {importFile("{\"b\":\"B\"}", SupportedImportFile::json, "de"), noLanguage,
                            stringsFile("\"a\" = \"A\";\n\"b\" = \"B2\";")});
  EXPECT_EQ(store->calls(), (std::vector<std::string>{"merge a b"}));
  EXPECT_EQ(outcome.statistics.numberOfKeysBeforeImport, 1);
  EXPECT_EQ(outcome.statistics.numberOfKeysThatWillBeUpdated, 1);
  EXPECT_EQ(outcome.statistics.numberOfKeysThatWillBeInserted, 1);
  // Files come back grouped by format: .strings before JSON, not in drop order.
  ASSERT_EQ(outcome.importedFiles.size(), 3u);
  EXPECT_EQ(outcome.importedFiles[0].status, ImportFileStatus::rejected(ImportFailReason::notAssociatedWithALanguage));
  EXPECT_EQ(outcome.importedFiles[2].supportedImportFile, SupportedImportFile::json);
  // The .strings file is read first, so the JSON value of b comes later and wins.
  for (const auto& key : outcome.statistics.mergedKeys) {
    if (key.id == "b") {
      EXPECT_EQ(textOf(key, "de", "one"), "B");
    }
  }
}

// Where the server cannot be reached (offline), a merge writes over what it
// read here and does not wait for the server: its outcome says its writes
// wait for it (online, how many were asked about instead). A replace is refused, saying why, and writes and deletes
// nothing: it would undo what others changed since, unasked.
TEST_F(MasterImport, AnImportThatCannotReachTheServerMergesWithoutWaitingAndReplacesNothing) {
  for (const bool reachable : {false, true}) {
    SCOPED_TRACE(reachable ? "server read" : "server unreachable");
    store = std::make_shared<FakeStore>();
    store->deliveries = {{existingKey("a"), existingKey("old")}};
    store->serverUnreachable = !reachable;
    store->askedWrites = 1;
    const auto outcome = run(KeyMergingStrategy::mergeWithExistingKeys, {stringsFile("\"a\" = \"A\";")});
    EXPECT_EQ(store->lastWaitedForServer, reachable);
    EXPECT_EQ(outcome.waitsForServer, !reachable);
    // Online the writes asked about are known at the end, offline only once the server answers.
    EXPECT_EQ(outcome.askedWrites, reachable ? 1u : 0u);
    store = std::make_shared<FakeStore>();
    store->deliveries = {{existingKey("a"), existingKey("old")}};
    store->serverUnreachable = !reachable;
    if (reachable) {
      run(KeyMergingStrategy::removeExistingKeys, {stringsFile("\"a\" = \"A\";")});
      EXPECT_EQ(store->calls(), (std::vector<std::string>{"replace a", "delete old"}));
      continue;
    }
    try {
      run(KeyMergingStrategy::removeExistingKeys, {stringsFile("\"a\" = \"A\";")});
      ADD_FAILURE() << "replaced offline";
    } catch (const TavrineError& e) {
      EXPECT_EQ(e.errorCase(), TavrineError::Case::errorWhileSavingImportedData);
      ASSERT_TRUE(e.first());
      EXPECT_NE(e.first()->find("cannot be reached"), std::string::npos) << *e.first();
    }
    EXPECT_TRUE(store->calls().empty()) << "nothing written or deleted";
  }
}

// A key the import's project did not hold is written as new (its creator
// seen as absent), unless the server's read just before has it: then it is
// made over the texts read there, as a stored key is.
TEST(ImportMadeOver, AKeyNewToTheImportIsWrittenAsNewUnlessTheServerHasIt) {
  auto key = existingKey("k");
  auto value = TranslationValueViewModel::blank();
  value.localeId = "de";
  value = value.withPlainPhrase("Mein", TranslationProvidedBy::human, "u1");
  key.translationValues.insert_or_assign(InternedText(value.id()), value);
  const std::vector<TranslationKeyViewModel> merged{key};
  auto seenOf = [](const KeysMadeOver& over) {
    std::map<std::string, std::optional<platform::docdb::Value>> seen;
    for (const auto& f : over.at("k").fields()) seen[f.field.names().back()] = f.value;
    return seen;
  };
  const auto offline = seenOf(importMadeOver(merged, {}, nullptr));
  EXPECT_TRUE(offline.count("createdBy") && !offline.at("createdBy")) << "made over no key";
  ASSERT_EQ(offline.size(), 2u);
  const std::unordered_map<std::string, std::map<std::string, std::string>> server{{"k", {{value.id(), "Ihrs"}}}};
  const auto read = seenOf(importMadeOver(merged, {}, &server));
  EXPECT_FALSE(read.count("createdBy")) << "the server has it";
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read.begin()->second, std::optional<platform::docdb::Value>(platform::docdb::Value("Ihrs")));
}

TEST_F(MasterImport, UpdateOnlyWritesOnlyKnownNames) {
  store->deliveries = {{existingKey("a")}};
  const auto outcome = run(KeyMergingStrategy::updateExistingKeysOnly, {stringsFile("\"a\" = \"A\";\n\"new\" = \"N\";")});
  EXPECT_EQ(store->calls(), (std::vector<std::string>{"merge a"}));
  EXPECT_EQ(outcome.statistics.numberOfKeysThatWillBeInserted, 0);
}

// Removing existing keys: the new keys go in first, whole, and only then the
// old keys the import does not hold are deleted. The outcome counts what went
// in every language: the keys deleted with their texts, and the texts of a
// key written whole that the files do not bring (the French of "a").
TEST_F(MasterImport, RemoveExistingWritesFirstThenDeletesTheRest) {
  auto withTexts = [](TranslationKeyViewModel key, std::vector<std::pair<std::string, std::string>> texts) {
    for (const auto& [locale, text] : texts) {
      auto value = TranslationValueViewModel::blank();
      value.localeId = locale;
      // As a strings file's text is kept: a key that is no plural has its one form.
      value = value.withPlainPhrase(text, TranslationProvidedBy::human, "u1").withPluralForm(PluralForm::one, false);
      key.translationValues.insert_or_assign(InternedText(value.id()), value);
    }
    return key;
  };
  store->deliveries = {{withTexts(existingKey("a"), {{"de", "Alt"}, {"fr", "Ancien"}}),
                        withTexts(existingKey("old1"), {{"de", "Eins"}, {"fr", "Un"}, {"it", ""}}), existingKey("old2")}};
  const auto outcome = run(KeyMergingStrategy::removeExistingKeys, {stringsFile("\"a\" = \"A\";\n\"b\" = \"B\";")});
  EXPECT_EQ(outcome.deletedKeys, 2u);
  EXPECT_EQ(outcome.deletedTexts, 3u) << "old1's two and a's French";
  const auto calls = store->calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "replace a b");
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.end()),
            (std::vector<std::string>{"delete old1", "delete old2"}));
  EXPECT_EQ(outcome.statistics.numberOfKeysThatWillBeInserted, 2);
  EXPECT_EQ(outcome.statistics.allKeysAfterImport.size(), 2u);
}

TEST_F(MasterImport, RemoveExistingNeverLeavesTheProjectWithoutKeys) {
  store->deliveries = {{existingKey("a"), existingKey("b")}};
  // Files that yield no keys: nothing written, nothing deleted.
  auto outcome = run(KeyMergingStrategy::removeExistingKeys, {stringsFile("/* only a comment */")});
  EXPECT_TRUE(store->calls().empty());
  EXPECT_EQ(outcome.statistics.allKeysAfterImport.size(), 2u);
  EXPECT_EQ(outcome.statistics.numberOfKeysBeforeImport, 2);

  // A failed write ends the import with its error and deletes nothing.
  store->writeError = std::make_exception_ptr(std::runtime_error("commit refused"));
  EXPECT_THROW(run(KeyMergingStrategy::removeExistingKeys, {stringsFile("\"c\" = \"C\";")}), std::runtime_error);
  EXPECT_EQ(store->calls(), (std::vector<std::string>{"replace c"}));

  // Every name refused by the database: the old keys stay.
  store = std::make_shared<FakeStore>();
  store->deliveries = {{existingKey("a")}};
  store->refuseAllNames = true;
  outcome = run(KeyMergingStrategy::removeExistingKeys, {stringsFile("\"c\" = \"C\";")});
  EXPECT_EQ(store->calls(), (std::vector<std::string>{"replace c"}));
  EXPECT_EQ(outcome.skippedKeys.size(), 1u);
}

// A later delivery of the project's keys does not run the import again.
TEST_F(MasterImport, RunsOncePerImportWhateverTheKeyStreamRedelivers) {
  for (const auto strategy : {KeyMergingStrategy::removeExistingKeys, KeyMergingStrategy::mergeWithExistingKeys}) {
    store = std::make_shared<FakeStore>();
    store->deliveries = {{existingKey("old")}, {existingKey("old"), existingKey("x")}, {existingKey("y")}};
    std::vector<ImportOutcome> outcomes;
    auto master = importer(store);
    auto stream = *master->importFiles({stringsFile("\"a\" = \"A\";")}, strategy);
    std::promise<void> completed;
    stream.subscribe([&](const ImportOutcome& outcome) { outcomes.push_back(outcome); }, {},
                     [&] { completed.set_value(); });
    ASSERT_EQ(completed.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(outcomes.size(), 1u);
    const auto calls = store->calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.rfind("delete", 0) != 0; }), 1);
    if (strategy == KeyMergingStrategy::removeExistingKeys) {
      EXPECT_EQ(calls, (std::vector<std::string>{"replace a", "delete old"}));
    }
  }
}

class FakeRemoteSync : public RemoteSync {
 public:
  void saveLastSyncDate(DataEntityType, docdb::Timestamp, const std::string&) override {}
  std::optional<docdb::Timestamp> lastSyncDate(DataEntityType, const std::string&) const override { return {}; }
  std::optional<docdb::Timestamp> lastTranslationKeysSyncDate(const std::string&) const override { return {}; }
  void saveTypeSyncDate(const std::string&, docdb::Timestamp, DataEntityType) override {}
};

class NoForeignRecords : public KeyForeignRecordStreams {
 public:
  template <class T>
  static rx::Observable<std::vector<T>> none() {
    return rx::Observable<std::vector<T>>::just({});
  }
  rx::Observable<std::vector<StatusViewModel>> statuses(const std::string&) override { return none<StatusViewModel>(); }
  rx::Observable<std::vector<PlatformViewModel>> platforms(const std::string&) override {
    return none<PlatformViewModel>();
  }
  rx::Observable<std::vector<TagViewModel>> tags(const std::string&) override { return none<TagViewModel>(); }
  rx::Observable<std::vector<FeatureViewModel>> features(const std::string&) override { return none<FeatureViewModel>(); }
  rx::Observable<std::vector<MilestoneViewModel>> milestones(const std::string&) override {
    return none<MilestoneViewModel>();
  }
  rx::Observable<std::vector<TermViewModel>> terms(const std::string&) override { return none<TermViewModel>(); }
};

// The key provider of the import on an embedded database.
struct KeyDatabase {
  KeyDatabase() {
    const auto dir = makeTempDir("db");
    backend = docdb::EmbeddedBackend::open(dir / "backend");
    ref = std::make_shared<FirestoreReference>(docdb::Database::open({dir / "cache", backend}));
    auto network = rx::DispatchQueue::serial("io.tavrine.queue.network");
    auto keysIo = rx::DispatchQueue::concurrent("io.tavrine.queue.keys_io", 4);
    d.networkQueue = network;
    d.networkScheduler = rx::SerialDispatchQueueScheduler::make(network);
    d.reference = std::shared_ptr<const TavrineDataReference>(ref, &ref->projectReference);
    d.remoteSync = std::make_shared<FakeRemoteSync>();
    d.languageProvider = std::shared_ptr<const LanguageProvider>(&LanguageProviderImpl::shared(), [](auto*) {});
    d.foreignRecords = std::make_shared<NoForeignRecords>();
    d.batchWriteProvider = ref->batchWriteProvider;
    d.keysIoQueue = keysIo;
    d.keysIoScheduler = rx::ConcurrentScheduler::make(keysIo);
    provider = std::make_shared<TranslationKeyProvider>(d);
  }
  docdb::DocumentReference doc(const std::string& id) const {
    return ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", id);
  }
  docdb::DocumentSnapshot read(const std::string& id) const {
    std::promise<docdb::DocumentSnapshot> done;
    doc(id).getDocument(docdb::Source::Cache, [&](const docdb::DocumentSnapshot& s, const docdb::Status&) {
      done.set_value(s);
    });
    return done.get_future().get();
  }

  std::shared_ptr<docdb::EmbeddedBackend> backend;
  std::shared_ptr<FirestoreReference> ref;
  TranslationKeyProvider::Dependencies d;
  std::shared_ptr<TranslationKeyProvider> provider;
};

// The whole road against the key provider on a real database.
TEST_F(MasterImport, RemoveExistingReplacesDocumentsOnTheDatabase) {
  KeyDatabase db;
  const auto& d = db.d;
  auto doc = [&](const std::string& id) { return db.doc(id); };
  auto provider = db.provider;
  for (const char* id : {"kept", "gone"}) {
    doc(id).setData({{"basePhrase", "old"},
                     {"charLimit", 40},
                     {"bucket", 3},
                     {"isDeleted", false},
                     {"modifiedDate", docdb::Timestamp::now()},
                     {"translations", docdb::Map{{"fr|~|one", docdb::Map{{"phrase", "vieux"}}}}}});
  }
  auto master = std::make_shared<MasterFileImporterImpl>(MasterFileImporterImpl::withStandardImporters(
      d.networkScheduler, d.networkScheduler, rx::ConcurrentScheduler::make(rx::DispatchQueue::global()),
      std::make_shared<FixedSession>(), std::make_shared<TranslationKeyProviderImportStore>(provider)));
  std::string contents;
  for (int i = 0; i < 501; ++i) contents += "\"k" + std::to_string(i) + "\" = \"v\";\n";
  contents += "\"kept\" = \"neu\";\n";
  const auto outcome =
      await(*master->importFiles({stringsFile(contents)}, KeyMergingStrategy::removeExistingKeys));
  EXPECT_EQ(outcome.statistics.numberOfKeysThatWillBeInserted, 502);

  auto read = [&](const std::string& id) { return db.read(id); };
  EXPECT_FALSE(read("gone").exists());
  const auto kept = read("kept");
  ASSERT_TRUE(kept.exists());
  const auto data = kept.data();
  EXPECT_FALSE(data.count("charLimit"));  // written whole: nothing of the old key survives
  const auto* values = data.at("translations").ifMap();
  ASSERT_NE(values, nullptr);
  EXPECT_FALSE(values->count("fr|~|one"));
  EXPECT_TRUE(values->count("de|~|one"));
  EXPECT_TRUE(read("k500").exists());
}

// An import over stored texts writes its own over them, made over what the server had; it names none
// as replaced, the texts being its importer's own.
TEST_F(MasterImport, AnImportOverStoredTextsReplacesThem) {
  KeyDatabase db;
  auto master = std::make_shared<MasterFileImporterImpl>(MasterFileImporterImpl::withStandardImporters(
      db.d.networkScheduler, db.d.networkScheduler, rx::ConcurrentScheduler::make(rx::DispatchQueue::global()),
      std::make_shared<FixedSession>(), std::make_shared<TranslationKeyProviderImportStore>(db.provider)));
  auto android = [](const std::string& text) {
    return importFile("<resources><string name=\"k1\">" + text + "</string><string name=\"k2\">" + text +
                          " 2</string></resources>",
                      SupportedImportFile::androidXmlStrings, "de");
  };
  await(*master->importFiles({android("Vorher")}, KeyMergingStrategy::mergeWithExistingKeys));
  auto german = [&](const std::string& id) {
    const auto data = db.read(id).data();
    const auto* values = data.count("translations") ? data.at("translations").ifMap() : nullptr;
    // A text without plural forms is the value of form one.
    if (!values || !values->count("de|~|one")) return std::string("(none)");
    return values->at("de|~|one").mapValue().at("phrase").stringValue();
  };
  ASSERT_EQ(german("k1"), "Vorher");
  const auto outcome = await(*master->importFiles({android("Chefin")}, KeyMergingStrategy::mergeWithExistingKeys));
  EXPECT_EQ(german("k1"), "Chefin");
  EXPECT_EQ(german("k2"), "Chefin 2");
  EXPECT_TRUE(outcome.overwritten.replaced.empty());
}

// A chunk the database refuses fails alone: the chunks before and after it
// are committed, and the write ends with the refusal.
TEST_F(MasterImport, AFailedChunkFailsAloneAndEndsTheWriteWithItsError) {
  KeyDatabase db;
  Keys keys;
  for (int i = 0; i < 1001; ++i) keys.push_back(existingKey("k" + std::to_string(i)));
  keys[700].projectId = "";  // no such collection path
  std::promise<BatchImportResult> done;
  db.provider->batchImport(keys, false).subscribe([&](const BatchImportResult& r) { done.set_value(r); },
                                                  [&](std::exception_ptr e) { done.set_exception(e); });
  EXPECT_THROW(done.get_future().get(), docdb::DocdbError);
  EXPECT_TRUE(db.read("k0").exists());
  EXPECT_FALSE(db.read("k600").exists());
  EXPECT_TRUE(db.read("k1000").exists());
}

// What two imports of the same file into two databases share: the random
// and the dated fields aside.
Keys comparable(Keys keys) {
  for (auto& key : keys) {
    key.secondaryId.clear(), key.bucket = 0, key.creationDate = key.modifiedDate = {};
    for (auto& [id, value] : key.translationValues) value.creationDate = value.modifiedDate = {};
  }
  return keys;
}

std::string androidStrings(std::size_t count, const std::map<std::size_t, std::string>& names,
                           const std::string& longName = {}) {
  std::string xml = "<resources>\n";
  for (std::size_t i = 0; i < count; ++i) {
    const auto named = names.find(i);
    const std::string name = named != names.end() ? named->second : "key" + std::to_string(i);
    if (!longName.empty() && i == count - 10)
      xml += "<plurals name=\"" + longName + "\"><item quantity=\"one\">eins</item></plurals>\n"
             "<string name=\"" + longName + "\">beside</string>\n";
    xml += "<string name=\"" + name + "\">text " + std::to_string(i) + "</string>\n";
  }
  return xml + "</resources>\n";
}

std::string xliffUnits(std::size_t count, const std::map<std::size_t, std::string>& names) {
  std::string xml = "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\"><file original=\"a\" source-language=\"en\" "
                    "target-language=\"de\"><body>\n";
  for (std::size_t i = 0; i < count; ++i) {
    const auto named = names.find(i);
    const std::string name = named != names.end() ? named->second : "key" + std::to_string(i);
    xml += "<trans-unit id=\"" + name + "\"><source>s " + std::to_string(i) + "</source><target>t " +
           std::to_string(i) + "</target></trans-unit>\n";
  }
  return xml + "</body></file></xliff>\n";
}

// One XLIFF or Android file is written while its keys are still being built;
// beside a file of another format it is read whole first. Both give the same
// outcome and the same stored keys: names repeated far apart and across a
// run's end folded, the project's own keys met, a name the store cannot take
// (late in the file) skipped and named.
TEST_F(MasterImport, AFileWrittenAsItsKeysAreBuiltEndsAsOneReadWholeFirst) {
  const std::map<std::size_t, std::string> repeats{{2900, "key0"}, {512, "key511"}, {1800, "key5"}};
  struct Case {
    const char* name;
    ImportFileViewModel file;
  };
  auto xliff = importFile(xliffUnits(3000, repeats), SupportedImportFile::xliff, "de");
  xliff.fileSpecs.fileVersion = SupportedFileVersion::version1_2;
  const Case cases[] = {
      {"android", importFile(androidStrings(3000, repeats), SupportedImportFile::androidXmlStrings, "de")},
      {"android, a name too long to store late in the file",
       importFile(androidStrings(3000, repeats, std::string(1495, 'n')), SupportedImportFile::androidXmlStrings, "de")},
      {"xliff", xliff},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ImportOutcome> outcomes;
    std::vector<std::size_t> stored;
    for (const bool alone : {true, false}) {
      KeyDatabase db;
      auto master = std::make_shared<MasterFileImporterImpl>(MasterFileImporterImpl::withStandardImporters(
          db.d.networkScheduler, db.d.networkScheduler, rx::ConcurrentScheduler::make(rx::DispatchQueue::global()),
          std::make_shared<FixedSession>(), std::make_shared<TranslationKeyProviderImportStore>(db.provider)));
      // The project holds two of the names already.
      await(*master->importFiles({importFile("<resources><string name=\"key5\">alt</string><string name=\"key2000\">alt"
                                             "</string></resources>",
                                             SupportedImportFile::androidXmlStrings, "en")},
                                 KeyMergingStrategy::mergeWithExistingKeys));
      std::vector<ImportFileViewModel> files{c.file};
      if (!alone) files.push_back(stringsFile(""));  // holds no keys
      outcomes.push_back(await(*master->importFiles(files, KeyMergingStrategy::mergeWithExistingKeys)));
      std::promise<std::size_t> count;
      auto read = db.provider->keysWithAttributes("P1", "O1").take(1).subscribe(
          [&](const Keys& keys) { count.set_value(keys.size()); });
      stored.push_back(count.get_future().get());
    }
    const auto& streamed = outcomes[0];
    const auto& whole = outcomes[1];
    EXPECT_EQ(stored[0], stored[1]);
    EXPECT_EQ(streamed.statistics.numberOfKeysBeforeImport, 2);
    EXPECT_EQ(streamed.statistics.numberOfKeysThatWillBeUpdated, whole.statistics.numberOfKeysThatWillBeUpdated);
    EXPECT_EQ(streamed.statistics.numberOfKeysThatWillBeInserted, whole.statistics.numberOfKeysThatWillBeInserted);
    EXPECT_TRUE(comparable(streamed.statistics.mergedKeys) == comparable(whole.statistics.mergedKeys));
    // The project's own keys come in the order of their random buckets: by name here.
    const auto byName = [](Keys keys) {
      std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
      return comparable(std::move(keys));
    };
    EXPECT_TRUE(byName(streamed.statistics.allKeysAfterImport) == byName(whole.statistics.allKeysAfterImport));
    EXPECT_TRUE(streamed.skippedKeys == whole.skippedKeys);
    EXPECT_EQ(streamed.skippedKeys.size(), std::string_view(c.name).find("too long") == std::string_view::npos ? 0u : 1u);
    ASSERT_EQ(streamed.importedFiles.size(), 1u);
    EXPECT_TRUE(streamed.importedFiles[0].status == whole.importedFiles.at(1).status ||
                streamed.importedFiles[0].status == whole.importedFiles.at(0).status);
    EXPECT_EQ(streamed.waitsForServer, whole.waitsForServer);
  }
}

// A malformed file is refused whole before any key is made: nothing is written.
TEST_F(MasterImport, AMalformedFileOfAReaderThatHandsItsKeysOnWritesNothing) {
  const auto outcome =
      run(KeyMergingStrategy::mergeWithExistingKeys,
          {importFile(androidStrings(3000, {}).substr(0, 20000), SupportedImportFile::androidXmlStrings, "de")});
  ASSERT_EQ(outcome.importedFiles.size(), 1u);
  EXPECT_EQ(outcome.importedFiles[0].status.kind, ImportFileStatus::Kind::rejected);
  EXPECT_TRUE(outcome.statistics.mergedKeys.empty());
  EXPECT_TRUE(store->calls().empty());
}

}  // namespace master_file_importer_tests
}  // namespace tavrine
