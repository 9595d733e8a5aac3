#pragma once
// A project of 20,000 keys with 27 languages in a local cache of its own (a
// folder under the temporary directory, seeded once), with the key provider
// over it: what the key benchmarks load from.
#include <unistd.h>

#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/RemoteSync.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/WriteBatch.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine::bench_keys {

namespace docdb = platform::docdb;
namespace rx = platform::rx;

constexpr int kKeys = 20000;
constexpr int kLanguages = 27;

class FixedSync : public RemoteSync {
 public:
  void saveLastSyncDate(DataEntityType, docdb::Timestamp, const std::string&) override {}
  std::optional<docdb::Timestamp> lastSyncDate(DataEntityType, const std::string&) const override { return {}; }
  std::optional<docdb::Timestamp> lastTranslationKeysSyncDate(const std::string&) const override { return date; }
  void saveTypeSyncDate(const std::string&, docdb::Timestamp, DataEntityType) override {}
  docdb::Timestamp date = docdb::Timestamp::now();
};

// A project without statuses, platforms, tags, features, milestones or terms.
class NoForeignRecords : public KeyForeignRecordStreams {
  template <class T>
  static rx::Observable<std::vector<T>> none() {
    return rx::Observable<std::vector<T>>::just({});
  }
  rx::Observable<std::vector<StatusViewModel>> statuses(const std::string&) override { return none<StatusViewModel>(); }
  rx::Observable<std::vector<PlatformViewModel>> platforms(const std::string&) override {
    return none<PlatformViewModel>();
  }
  rx::Observable<std::vector<TagViewModel>> tags(const std::string&) override { return none<TagViewModel>(); }
  rx::Observable<std::vector<FeatureViewModel>> features(const std::string&) override {
    return none<FeatureViewModel>();
  }
  rx::Observable<std::vector<MilestoneViewModel>> milestones(const std::string&) override {
    return none<MilestoneViewModel>();
  }
  rx::Observable<std::vector<TermViewModel>> terms(const std::string&) override { return none<TermViewModel>(); }
};

// The joined records as the program's listeners give them: an answer each,
// and the streams stay open.
class LiveForeignRecords : public KeyForeignRecordStreams {
  template <class T>
  static rx::Observable<std::vector<T>> live() {
    return rx::Observable<std::vector<T>>::never().startWith({});
  }
  rx::Observable<std::vector<StatusViewModel>> statuses(const std::string&) override { return live<StatusViewModel>(); }
  rx::Observable<std::vector<PlatformViewModel>> platforms(const std::string&) override {
    return live<PlatformViewModel>();
  }
  rx::Observable<std::vector<TagViewModel>> tags(const std::string&) override { return live<TagViewModel>(); }
  rx::Observable<std::vector<FeatureViewModel>> features(const std::string&) override {
    return live<FeatureViewModel>();
  }
  rx::Observable<std::vector<MilestoneViewModel>> milestones(const std::string&) override {
    return live<MilestoneViewModel>();
  }
  rx::Observable<std::vector<TermViewModel>> terms(const std::string&) override { return live<TermViewModel>(); }
};

struct World {
  int keyCount;
  std::filesystem::path dir;
  std::shared_ptr<docdb::EmbeddedBackend> backend;
  std::shared_ptr<FirestoreReference> ref;
  std::shared_ptr<FixedSync> sync = std::make_shared<FixedSync>();
  std::shared_ptr<TranslationKeyProvider2> provider;
  std::shared_ptr<TranslationKeyProvider2> programProvider;  // as the program has it

  // `keys` keys of kLanguages languages each.
  explicit World(const std::string& name = "keys_bench", int keys = kKeys) : keyCount(keys) {
    dir = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    open(dir / "backend");

    // The program has looked up the project's and its members' languages
    // before it loads the keys: the language table and its index exist by then.
    LanguageProviderImpl::shared().languageForStoredLocaleId("en");
    std::vector<std::string> locales;
    for (const auto& [id, language] : LanguageProviderImpl::shared().supportedLanguages()) {
      if (locales.size() == kLanguages) break;
      locales.push_back(id);
    }
    const docdb::Timestamp old(1600000000, 0);
    for (int start = 0; start < keys; start += 500) {
      auto batch = ref->batchWriteProvider->writeBatch();
      for (int i = start; i < std::min(keys, start + 500); ++i) {
        docdb::Map values;
        for (const auto& locale : locales) {
          values.emplace(locale + "|~|other", docdb::Map{{"localeId", locale}, {"pluralForm", "other"},
                                                         {"phrase", "Translated text of key " + std::to_string(i)},
                                                         {"modifiedDate", old}, {"creationDate", old}});
        }
        batch.setData(ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "P", "key." + std::to_string(i)),
                      {{"basePhrase", "Text " + std::to_string(i)}, {"bucket", i % 24}, {"modifiedDate", old},
                       {"creationDate", old}, {"translations", std::move(values)}});
      }
      batch.commit();
    }
    settle();
  }

  // The seeded folders are a few hundred MB: gone with the run.
  ~World() {
    provider.reset();
    programProvider.reset();
    ref.reset();
    backend.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The client over the cache folder, in front of the backend in `backendFolder`.
  void open(const std::filesystem::path& backendFolder) {
    backend = docdb::EmbeddedBackend::open(backendFolder);
    ref = std::make_shared<FirestoreReference>(docdb::Database::open({dir / "cache", backend}));
    auto network = rx::DispatchQueue::serial("io.tavrine.queue.network");
    auto keysIo = rx::DispatchQueue::concurrent("io.tavrine.queue.keys_io");
    TranslationKeyProvider2::Dependencies d;
    d.networkQueue = network;
    d.networkScheduler = rx::SerialDispatchQueueScheduler::make(network);
    d.reference = std::shared_ptr<const TavrineDataReference>(ref, &ref->projectReference);
    d.remoteSync = sync;
    d.languageProvider = std::shared_ptr<const LanguageProvider>(&LanguageProviderImpl::shared(), [](auto*) {});
    d.batchWriteProvider = ref->batchWriteProvider;
    d.keysIoQueue = keysIo;
    d.keysIoScheduler = rx::ConcurrentScheduler::make(keysIo);
    d.foreignRecords = std::make_shared<NoForeignRecords>();
    // Without the quiet time, so that a load is measured on its own.
    TranslationKeyProvider2::Behaviour behaviour;
    behaviour.quietTime = std::nullopt;
    provider = std::make_shared<TranslationKeyProvider2>(d, behaviour);
    // As the program builds it: the quiet time on, the joined records live.
    d.foreignRecords = std::make_shared<LiveForeignRecords>();
    programProvider = std::make_shared<TranslationKeyProvider2>(d);
  }

  // What a member's client holds: the seeded cache alone, the server's copy
  // and everything the seeding left behind gone, the backend unreachable.
  void reopenWithoutServer() {
    provider.reset();
    programProvider.reset();
    ref.reset();
    backend.reset();
    open(dir / "unreachable-backend");
    backend->setOffline(true);
  }

  void settle() {
    std::promise<void> done;
    ref->firestoreDb->waitForPendingWrites([&](const docdb::Status&) { done.set_value(); });
    done.get_future().wait();
  }

  // One load through the keys stream, as the key list gets it: the joined
  // records arrive once, so exactly one load runs, and its keys are taken
  // over into `loaded` (the list frees them where it replaces them, not on
  // the queue that loads the next ones).
  std::size_t load() { return load(*provider); }
  std::size_t load(TranslationKeyProvider2& from) {
    std::promise<std::size_t> done;
    auto once = std::make_shared<std::once_flag>();
    auto subscription = from.keysWithAttributes("P", "O")
                            .map([this](std::vector<TranslationKeyViewModel> keys) {
                              loaded = std::move(keys);
                              return loaded.size();
                            })
                            .take(1)
                            .subscribe([&, once](std::size_t n) { std::call_once(*once, [&] { done.set_value(n); }); });
    auto n = done.get_future().get();
    subscription.dispose();
    return n;
  }
  std::vector<TranslationKeyViewModel> loaded;
};

}  // namespace tavrine::bench_keys
