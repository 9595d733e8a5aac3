// Loading a project of 20,000 keys with 27 languages: from the local cache
// (nothing changed on the server), and incrementally after 100 changed keys.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <future>
#include <mutex>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/RemoteSync.h"
#include "Tavrine/modules/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/WriteBatch.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/ops/Transform.h"

namespace {

using namespace tavrine;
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

struct World {
  std::shared_ptr<docdb::EmbeddedBackend> backend;
  std::shared_ptr<FirestoreReference> ref;
  std::shared_ptr<FixedSync> sync = std::make_shared<FixedSync>();
  std::shared_ptr<TranslationKeyProvider2> provider;
  std::shared_ptr<const KeyConversionContext> context;

  World() {
    auto dir = std::filesystem::temp_directory_path() / ("keys_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    backend = docdb::EmbeddedBackend::open(dir / "backend");
    ref = std::make_shared<FirestoreReference>(docdb::Database::open({dir / "cache", backend}));
    auto network = rx::DispatchQueue::serial("io.tavrine.queue.network");
    auto keysIo = rx::DispatchQueue::concurrent("io.tavrine.queue.keys_io", 4);
    TranslationKeyProvider2::Dependencies d;
    d.networkQueue = network;
    d.networkScheduler = rx::SerialDispatchQueueScheduler::make(network);
    d.reference = std::shared_ptr<const TavrineDataReference>(ref, &ref->projectReference);
    d.remoteSync = sync;
    d.languageProvider = std::shared_ptr<const LanguageProvider>(&LanguageProviderImpl::shared(), [](auto*) {});
    d.batchWriteProvider = ref->batchWriteProvider;
    d.keysIoQueue = keysIo;
    d.keysIoScheduler = rx::ConcurrentScheduler::make(keysIo);
    provider = std::make_shared<TranslationKeyProvider2>(d);
    auto c = std::make_shared<KeyConversionContext>();
    c->languageProvider = &LanguageProviderImpl::shared();
    context = c;

    std::vector<std::string> locales;
    for (const auto& [id, language] : LanguageProviderImpl::shared().supportedLanguages()) {
      if (locales.size() == kLanguages) break;
      locales.push_back(id);
    }
    const docdb::Timestamp old(1600000000, 0);
    for (int start = 0; start < kKeys; start += 500) {
      auto batch = ref->batchWriteProvider->writeBatch();
      for (int i = start; i < std::min(kKeys, start + 500); ++i) {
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

  void settle() {
    std::promise<void> done;
    ref->firestoreDb->waitForPendingWrites([&](const docdb::Status&) { done.set_value(); });
    done.get_future().wait();
  }

  std::size_t load() {
    std::promise<std::size_t> done;
    provider->syncKeys("P", context, TranslationKeyProvider2::cacheGroupCount)
        .map([](const std::vector<std::vector<TranslationKeyViewModel>>& groups) {
          return TranslationKeyProvider2::mergeKeyGroups(groups, TranslationKeyProvider2::cacheGroupCount).size();
        })
        .subscribe([&](std::size_t n) { done.set_value(n); });
    return done.get_future().get();
  }
};

World& world() {
  static World w;
  return w;
}

void BM_SyncFromCache(benchmark::State& state) {
  auto& w = world();
  w.sync->date = docdb::Timestamp::now();
  for (auto _ : state) benchmark::DoNotOptimize(w.load());
  state.counters["keys"] = static_cast<double>(w.load());
}
BENCHMARK(BM_SyncFromCache)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IncrementalSyncAfter100Changes(benchmark::State& state) {
  auto& w = world();
  static std::once_flag changed;
  std::call_once(changed, [&] {
    w.sync->date = docdb::Timestamp::now();
    auto batch = w.ref->batchWriteProvider->writeBatch();
    for (int i = 0; i < 100; ++i) {
      batch.setData(w.ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "P", "key." + std::to_string(i * 7)),
                    {{"basePhrase", "Changed"}, {"modifiedDate", docdb::Timestamp::now()}}, true);
    }
    batch.commit();
    w.settle();
  });
  for (auto _ : state) benchmark::DoNotOptimize(w.load());
}
BENCHMARK(BM_IncrementalSyncAfter100Changes)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
