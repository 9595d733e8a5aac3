// Loading a project of 20,000 keys with 27 languages: from the local cache
// (nothing changed on the server), and incrementally after 100 changed keys.
#include <benchmark/benchmark.h>
#include <leveldb/db.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/RemoteSync.h"
#include "Tavrine/modules/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/Executor.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/QuerySnapshot.h"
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

struct World {
  std::filesystem::path dir;
  std::shared_ptr<docdb::EmbeddedBackend> backend;
  std::shared_ptr<FirestoreReference> ref;
  std::shared_ptr<FixedSync> sync = std::make_shared<FixedSync>();
  std::shared_ptr<TranslationKeyProvider2> provider;

  World() {
    dir = std::filesystem::temp_directory_path() / ("keys_bench_" + std::to_string(::getpid()));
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
    d.foreignRecords = std::make_shared<NoForeignRecords>();
    // Without the quiet time, so that a load is measured on its own.
    TranslationKeyProvider2::Behaviour behaviour;
    behaviour.quietTime = std::nullopt;
    provider = std::make_shared<TranslationKeyProvider2>(d, behaviour);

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

  // One load through the keys stream, as the key list gets it: the joined
  // records arrive once, so exactly one load runs.
  std::size_t load() {
    std::promise<std::size_t> done;
    auto once = std::make_shared<std::once_flag>();
    auto subscription = provider->keysWithAttributes("P", "O").subscribe(
        [&, once](const std::vector<TranslationKeyViewModel>& keys) {
          std::call_once(*once, [&] { done.set_value(keys.size()); });
        });
    auto n = done.get_future().get();
    subscription.dispose();
    return n;
  }
};

// The process's resident high-water mark in MB, and its reset (Linux).
double peakResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}
// Freed heap the allocator still holds is given back first, so that the mark
// starts from what is in use.
void resetPeakResident() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

World& world() {
  static World w;
  return w;
}

// The database alone: the collection read from the cache in one query, and in
// the four bucket-range queries of a load, each document's fields decoded.
std::size_t docdbRead(const docdb::Query& query, docdb::Source source) {
  std::promise<std::size_t> done;
  query.getDocuments(
      source,
      [&](const docdb::QuerySnapshot& snapshot, const docdb::Status&) {
        std::size_t fields = 0;
        for (const auto& document : snapshot.documents) fields += document.data().size();
        benchmark::DoNotOptimize(fields);
        done.set_value(snapshot.documents.size());
      },
      docdb::immediateExecutor());
  return done.get_future().get();
}
std::size_t docdbCacheRead(const docdb::Query& query) { return docdbRead(query, docdb::Source::Cache); }

void BM_DocdbCacheQuery(benchmark::State& state) {
  auto& w = world();
  auto keys = w.ref->projectReference.subCollection(ProjectSubCollection::translationKeys, "P");
  for (auto _ : state) benchmark::DoNotOptimize(docdbCacheRead(keys));
}
BENCHMARK(BM_DocdbCacheQuery)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DocdbFourBucketQueries(benchmark::State& state) {
  auto& w = world();
  auto keys = w.ref->projectReference.subCollection(ProjectSubCollection::translationKeys, "P");
  for (auto _ : state) {
    std::size_t n = 0;
    for (int g = 0; g < 4; ++g) n += docdbCacheRead(keys.orderBy("bucket").startAt({g * 6}).endAt({g * 6 + 5}));
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_DocdbFourBucketQueries)->Unit(benchmark::kMillisecond)->Iterations(5);

// The server delta of a load when nothing changed: the embedded backend
// answers it by reading every key of the project.
void BM_DocdbEmptyServerDelta(benchmark::State& state) {
  auto& w = world();
  auto keys = w.ref->projectReference.subCollection(ProjectSubCollection::translationKeys, "P");
  for (auto _ : state) {
    benchmark::DoNotOptimize(docdbRead(
        keys.whereField("modifiedDate", docdb::FilterOp::Greater, docdb::Timestamp::now().addingSeconds(-5400)),
        docdb::Source::Server));
  }
}
BENCHMARK(BM_DocdbEmptyServerDelta)->Unit(benchmark::kMillisecond)->Iterations(5);

// The limit of a load from the cache: a bare pass over every stored record
// of a copy of the cache folder (the open database holds the folder's lock).
void BM_RawLevelDbScanOfCache(benchmark::State& state) {
  auto& w = world();
  const auto copy = w.dir / "cache-copy";
  std::filesystem::remove_all(copy);
  std::filesystem::copy(w.dir / "cache", copy, std::filesystem::copy_options::recursive);
  std::filesystem::remove(copy / "LOCK");
  leveldb::Options options;
  leveldb::DB* raw = nullptr;
  if (!leveldb::DB::Open(options, copy.string(), &raw).ok()) {
    state.SkipWithError("cannot open the copy of the cache");
    return;
  }
  std::unique_ptr<leveldb::DB> db(raw);
  std::size_t records = 0;
  for (auto _ : state) {
    std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
    std::size_t bytes = 0;
    records = 0;
    for (it->SeekToFirst(); it->Valid(); it->Next()) {
      bytes += it->value().size();
      ++records;
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_RawLevelDbScanOfCache)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SyncFromCache(benchmark::State& state) {
  auto& w = world();
  w.sync->date = docdb::Timestamp::now();
  resetPeakResident();
  for (auto _ : state) benchmark::DoNotOptimize(w.load());
  state.counters["keys"] = static_cast<double>(w.load());
  // The peak while loading: the open project and the cache as well as the keys.
  state.counters["peak_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_SyncFromCache)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same load offline: the delta fails at once, the cached keys are shown.
void BM_SyncFromCacheOffline(benchmark::State& state) {
  auto& w = world();
  w.backend->setOffline(true);
  resetPeakResident();
  state.counters["before_MB"] = peakResidentMegabytes();
  for (auto _ : state) benchmark::DoNotOptimize(w.load());
  state.counters["peak_MB"] = peakResidentMegabytes();
  w.backend->setOffline(false);
}
BENCHMARK(BM_SyncFromCacheOffline)->Unit(benchmark::kMillisecond)->Iterations(5);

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
