// Every path of the program that writes a key's values, against a colleague's
// newer text: the member's program read a German text, was cut off, and the
// colleague saved another meanwhile. A path that writes the text carries the
// one it was made over and is asked about when it comes back (the colleague's
// text stands until answered); one that writes no text goes through.

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/coded/KeySubCollection.h"
#include "Tavrine/import/importers/MasterFileImporter.h"
#include "Tavrine/modules/batch_translate/adapters/TranslationValueWriter.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/testing/TestRemoteStorage.h"
#include "Tavrine/screenshots/records/ScreenshotProvider2.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/translations/keys/KeyConversionContext.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/translations/keys/TranslationKeyDbProvider.h"
#include "Tavrine/translations/keys/TranslationKeyProvider.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/HeldWriteConflict.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/AwaitSingle.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace value_write_paths {

namespace docdb = platform::docdb;
namespace rx = platform::rx;

const std::string kGerman = "de|~|other";

// The member's program (its key provider, value writer) and the colleague's client, on one backend.
struct Team {
  Team() {
    const auto dir = test::makeTempDir("value-write-paths");
    backend = docdb::EmbeddedBackend::open(dir / "backend");
    ref = std::make_shared<FirestoreReference>(docdb::Database::open({dir / "mine", backend}));
    theirs = docdb::Database::open({dir / "theirs", backend});
    network = rx::DispatchQueue::serial("io.tavrine.queue.network");
    scheduler = rx::SerialDispatchQueueScheduler::make(network);
    projects = std::shared_ptr<const TavrineDataReference>(ref, &ref->projectReference);
    screenshots = std::make_shared<ScreenshotProvider2>(network, scheduler, projects, nullptr, storage.remote, storage.cacher);
    auto keysIo = rx::DispatchQueue::concurrent("io.tavrine.queue.keys_io", 4);
    TranslationKeyProvider2::Dependencies d;
    d.networkQueue = network;
    d.networkScheduler = scheduler;
    d.reference = projects;
    d.languageProvider = std::shared_ptr<const LanguageProvider>(&LanguageProviderImpl::shared(), [](auto*) {});
    d.batchWriteProvider = ref->batchWriteProvider;
    d.keysIoQueue = keysIo;
    d.keysIoScheduler = rx::ConcurrentScheduler::make(keysIo);
    d.remoteFileStorage = storage.remote;
    d.fileCacher = storage.cacher;
    d.screenshotProvider = screenshots;
    d.logger = std::make_shared<TavrineLogger>(std::make_shared<platform::cloud::CrashReporterRecorder>());
    keys = std::make_shared<TranslationKeyProvider2>(d);
    importer = std::make_shared<TranslationKeyProvider>(d);
    records = std::make_shared<TranslationKeyDbProvider>(network, projects, ref->batchWriteProvider, nullptr);
    values = std::make_shared<TranslationValueWriterImpl>(records, projects, ref->batchWriteProvider, scheduler, d.logger);
    ref->firestoreDb->setHeldWriteConflictHandler([this](const docdb::HeldWriteConflict& c) {
      std::lock_guard lock(mutex);
      asked.push_back(c);
    });
  }

  static std::string path(const std::string& id) { return "projects/P1/translationKeys/" + id; }
  docdb::Map read(docdb::Database& db, const std::string& id, docdb::Source source) {
    std::promise<docdb::Map> done;
    db.document(path(id)).getDocument(source, [&](const docdb::DocumentSnapshot& s, const docdb::Status&) {
      done.set_value(s.exists() ? s.data() : docdb::Map{});
    });
    return done.get_future().get();
  }
  static std::string german(const docdb::Map& key) {
    auto values = key.find("translations");
    if (values == key.end() || !values->second.ifMap()) return "(none)";
    auto value = values->second.mapValue().find(kGerman);
    if (value == values->second.mapValue().end() || !value->second.ifMap()) return "(none)";
    auto phrase = value->second.mapValue().find("phrase");
    return phrase == value->second.mapValue().end() ? "(none)" : phrase->second.stringValue();
  }
  void write(docdb::Database& db, const std::string& id, docdb::Map fields, bool merge) {
    std::promise<docdb::Status> done;
    db.document(path(id)).setData(std::move(fields), merge, [&](const docdb::Status& s) { done.set_value(s); });
    ASSERT_TRUE(done.get_future().get().ok());
  }
  void settle(docdb::Database& db) {
    std::promise<docdb::Status> done;
    db.waitForPendingWrites([&](const docdb::Status& s) { done.set_value(s); });
    done.get_future().get();
  }
  // The key as the member's program loads it.
  TranslationKeyViewModel loaded(const std::string& id) {
    KeyConversionContext context;
    context.languageProvider = &LanguageProviderImpl::shared();
    auto key = TranslationKeyDbModel::initFromDictionary(read(*ref->firestoreDb, id, docdb::Source::Cache)).toViewModel(context);
    key.id = id;
    key.projectId = "P1";
    return key;
  }
  std::vector<docdb::HeldWriteConflict> questions() {
    std::lock_guard lock(mutex);
    return asked;
  }

  tavrine::testing::TestRemoteStorage storage;
  std::shared_ptr<docdb::EmbeddedBackend> backend;
  std::shared_ptr<FirestoreReference> ref;
  std::shared_ptr<docdb::Database> theirs;
  std::shared_ptr<rx::DispatchQueue> network;
  rx::SchedulerPtr scheduler;
  std::shared_ptr<const TavrineDataReference> projects;
  std::shared_ptr<ScreenshotProvider2> screenshots;
  std::shared_ptr<TranslationKeyProvider2> keys;
  std::shared_ptr<TranslationKeyProvider> importer;  // the provider the import screens write through
  std::shared_ptr<TranslationKeyDbProvider> records;
  std::shared_ptr<TranslationValueWriterImpl> values;
  std::mutex mutex;
  std::vector<docdb::HeldWriteConflict> asked;
};

// A key of project P1 with the owner's German text "Alt".
TranslationKeyViewModel ownersKey(const std::string& id) {
  auto key = TranslationKeyViewModel::makeEmpty();
  key.id = id;
  key.projectId = "P1";
  auto value = TranslationValueViewModel::blank();
  value.localeId = "de";
  value.isBaseValue = false;
  value = value.withPlainPhrase("Alt", TranslationProvidedBy::human, "owner");
  key.translationValues.insert_or_assign(InternedText(value.id()), value);
  return key;
}

// The key with the member's German text.
TranslationKeyViewModel withMine(TranslationKeyViewModel key) {
  auto& value = key.translationValues.at(InternedText(kGerman));
  value = value.withPlainPhrase("Mein", TranslationProvidedBy::human, "member");
  return key;
}

TEST(ValueWritePaths, EachPathCarriesTheTextItWasMadeOverAndIsAskedAboutAColleaguesNewerOne) {
  struct Path {
    const char* name;
    // Writes "Mein" (or, for a lock, no text) over the key as the member's program has it.
    std::function<void(Team&, const std::string& id)> write;
    bool carriesText;  // false: it writes no text, and goes through
  };
  const std::vector<Path> paths = {
      {"the key editor's save",
       [](Team& t, const std::string& id) {
         auto before = t.loaded(id);
         auto edited = withMine(before);
         t.keys->expectEdit(edited, before);
         test::await(t.keys->save(edited));
       },
       true},
      {"an import",
       [](Team& t, const std::string& id) {
         auto before = t.loaded(id);
         auto imported = withMine(before);
         auto merged = std::make_shared<const std::vector<TranslationKeyViewModel>>(1, imported);
         // Offline: the server cannot be read, the import is made over what its merge started from.
         auto over = std::make_shared<const KeysMadeOver>(importMadeOver(*merged, {before}, nullptr));
         t.keys->batchImport(merged, false, over).subscribe([](const BatchImportResult&) {}, [](std::exception_ptr) {});
       },
       true},
      {"batch machine translation",
       [](Team& t, const std::string& id) {
         auto value = t.loaded(id).translationValues.at(InternedText(kGerman));
         value = value.withPlainPhrase("Mein", TranslationProvidedBy::deeplBot, "member");
         t.values->write({KeyValueChanges{"P1", id, {value}, docdb::Timestamp::now()}}, ValueWriteMode::overwrite)
             .subscribe([](const std::vector<KeyWriteOutcome>&) {}, [](std::exception_ptr) {});
       },
       true},
      {"an order's lock of its values",
       [](Team& t, const std::string& id) {
         KeySnapshot snapshot;
         snapshot.id = snapshot.key = id;
         snapshot.secondaryId = "s-" + id;
         OrderKeyLock lock{"P1", "code-1", "member", {snapshot}, {OrderKeyLockJob{id, "de", PluralForm::other}}};
         t.keys->lockKeys(lock).subscribe([](bool) {}, [](std::exception_ptr) {});
       },
       false},
  };
  Team team;
  for (const auto& p : paths) {
    SCOPED_TRACE(p.name);
    const std::string id = "k" + std::to_string(&p - paths.data());
    const auto key = ownersKey(id);
    ASSERT_TRUE(key.translationValues.count(InternedText(kGerman)));
    team.write(*team.theirs, id, key.toDbModel().toDictionary(), false);
    ASSERT_EQ(Team::german(team.read(*team.ref->firestoreDb, id, docdb::Source::Server)), "Alt");
    // The colleague's newer text, which the member's program has not heard of; then it is cut off.
    team.backend->setHoldWatchEvents(true);
    team.write(*team.theirs, id, {{"translations", docdb::Map{{kGerman, docdb::Map{{"phrase", "Neu"}}}}}}, true);
    const size_t askedBefore = team.questions().size();
    team.backend->setOffline(true);
    ASSERT_EQ(Team::german(team.read(*team.ref->firestoreDb, id, docdb::Source::Cache)), "Alt");
    p.write(team, id);
    // Written while cut off: in the member's cache, waiting to go out.
    for (int i = 0; i < 2000 && team.ref->firestoreDb->pendingWriteCount() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(team.ref->firestoreDb->pendingWriteCount(), 0u);
    team.backend->setOffline(false);
    team.settle(*team.ref->firestoreDb);
    team.backend->setHoldWatchEvents(false);
    EXPECT_EQ(Team::german(team.read(*team.theirs, id, docdb::Source::Server)), "Neu") << "the colleague's text stands";
    const auto asked = team.questions();
    if (!p.carriesText) {
      EXPECT_EQ(asked.size(), askedBefore) << "no text written, nothing to ask";
      continue;
    }
    ASSERT_EQ(asked.size(), askedBefore + 1) << "asked about, in the held-changes window";
    bool named = false;
    for (const auto& f : asked.back().fields)
      if (f.document == Team::path(id) && f.field == "translations." + kGerman + ".phrase") {
        named = true;
        EXPECT_EQ(f.mine, docdb::Value("Mein"));
        EXPECT_EQ(f.theirs, docdb::Value("Neu"));
      }
    EXPECT_TRUE(named);
  }
}

// A key new to an import made offline, which a colleague made meanwhile
// under the same name with another text: the import writes it as new, so it
// is asked about like a changed text, and the colleague's key stands (its
// creator included) until answered.
TEST(ValueWritePaths, AKeyNewToAnImportThatAColleagueMadeMeanwhileIsAskedAboutNotReplaced) {
  Team team;
  const std::string id = "fresh";
  auto keyBy = [&](const std::string& by, const std::string& phrase) {
    auto key = TranslationKeyViewModel::makeEmpty();
    key.id = id;
    key.projectId = "P1";
    key.createdBy = by;
    auto value = TranslationValueViewModel::blank();
    value.localeId = "de";
    value.isBaseValue = false;
    value = value.withPlainPhrase(phrase, TranslationProvidedBy::human, by);
    key.translationValues.insert_or_assign(InternedText(value.id()), value);
    return key;
  };
  // The colleague makes it, unheard of by the member's program, which is then cut off and imports it as new.
  team.backend->setHoldWatchEvents(true);
  team.write(*team.theirs, id, keyBy("owner", "Ihrs").toDbModel().toDictionary(), false);
  team.backend->setOffline(true);
  auto merged = std::make_shared<const std::vector<TranslationKeyViewModel>>(1, keyBy("member", "Mein"));
  auto over = std::make_shared<const KeysMadeOver>(importMadeOver(*merged, {}, nullptr));
  ASSERT_TRUE(over->count(id)) << "written as new, not whole over whatever is there";
  EXPECT_TRUE(test::await(team.keys->batchImport(merged, false, over, false)).waitingForServer);
  team.backend->setOffline(false);
  team.settle(*team.ref->firestoreDb);
  team.backend->setHoldWatchEvents(false);
  const auto stored = team.read(*team.theirs, id, docdb::Source::Server);
  EXPECT_EQ(Team::german(stored), "Ihrs") << "the colleague's text stands";
  ASSERT_TRUE(stored.count("createdBy"));
  EXPECT_EQ(stored.at("createdBy"), docdb::Value("owner"));
  const auto asked = team.questions();
  ASSERT_EQ(asked.size(), 1u) << "asked about, in the held-changes window";
  bool named = false;
  for (const auto& f : asked[0].fields)
    if (f.field == "translations." + kGerman + ".phrase") {
      named = true;
      EXPECT_EQ(f.mine, docdb::Value("Mein"));
      EXPECT_EQ(f.theirs, docdb::Value("Ihrs"));
    }
  EXPECT_TRUE(named);
  // Where no colleague made it, it is stored as written.
  const std::string other = "fresh2";
  auto alone = keyBy("member", "Allein");
  alone.id = other;
  auto mergedAlone = std::make_shared<const std::vector<TranslationKeyViewModel>>(1, alone);
  test::await(team.keys->batchImport(mergedAlone, false,
                                     std::make_shared<const KeysMadeOver>(importMadeOver(*mergedAlone, {}, nullptr)), true));
  team.settle(*team.ref->firestoreDb);
  EXPECT_EQ(Team::german(team.read(*team.theirs, other, docdb::Source::Server)), "Allein");
  EXPECT_EQ(team.questions().size(), 1u);
}

// An import over four keys, two of whose texts a colleague changed after the
// member's program read them: its result counts the two writes that wait for
// an answer in the held-changes window, the other two are stored. Made
// offline, it ends before the server answers, and counts them as it does.
TEST(ValueWritePaths, AnImportsResultCountsItsWritesAskedAbout) {
  Team team;
  for (const bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "offline" : "online");
    const std::string prefix = offline ? "off" : "on";
    std::vector<TranslationKeyViewModel> before;
    for (int i = 0; i < 4; ++i) {
      const auto key = ownersKey(prefix + std::to_string(i));
      team.write(*team.theirs, key.id, key.toDbModel().toDictionary(), false);
      team.read(*team.ref->firestoreDb, key.id, docdb::Source::Server);
      before.push_back(team.loaded(key.id));
    }
    team.backend->setHoldWatchEvents(true);
    for (int i : {1, 3})
      team.write(*team.theirs, prefix + std::to_string(i),
                 {{"translations", docdb::Map{{kGerman, docdb::Map{{"phrase", "Neu"}}}}}}, true);
    if (offline) team.backend->setOffline(true);
    auto merged = std::make_shared<std::vector<TranslationKeyViewModel>>();
    for (const auto& key : before) merged->push_back(withMine(key));
    auto over = std::make_shared<const KeysMadeOver>(importMadeOver(*merged, before, nullptr));
    const auto result = test::await(team.importer->batchImport(merged, false, over, !offline));
    EXPECT_EQ(result.waitingForServer, offline);
    if (offline) {
      ASSERT_TRUE(result.askedLater);
      EXPECT_EQ(result.askedWrites + result.askedLater->value(), 0u) << "nothing answered yet";
      team.backend->setOffline(false);
      team.settle(*team.ref->firestoreDb);
      // Heard on the database's callback thread, by the time its writes have settled.
      for (int i = 0; i < 2000 && result.askedLater->value() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_EQ(result.askedLater->value(), 2u);
    } else {
      EXPECT_EQ(result.askedWrites, 2u);
    }
    team.backend->setHoldWatchEvents(false);
    team.settle(*team.ref->firestoreDb);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(Team::german(team.read(*team.theirs, prefix + std::to_string(i), docdb::Source::Server)),
                i % 2 ? "Neu" : "Mein");
  }
}

}  // namespace value_write_paths
}  // namespace tavrine
