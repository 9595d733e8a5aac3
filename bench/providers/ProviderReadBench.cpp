// A provider read of 10,000 cached records the size of a translation key:
// from the cache alone, and from the cache followed by an empty server delta,
// beside the database's own cache read of the same documents.

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/RemoteSync.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/RecordViewModel.h"
#include "Tavrine/data/providers/StoredRecord.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using BenchRecord = StoredRecord<struct BenchKind>;
using BenchViewModel = RecordViewModel<BenchRecord>;

constexpr int kRecords = 10'000;

// A key document: texts, ids and six translation values.
Map keySizedDocument(int i) {
  Map translations;
  for (const char* locale : {"en", "de", "fr", "es", "it", "ja"}) {
    translations[std::string(locale) + "|~|other"] =
        Map{{"isBase", std::string(locale) == "en"}, {"localeId", locale}, {"pluralForm", "other"},
            {"phrase", "The quick brown fox jumps over the lazy dog, number " + std::to_string(i)},
            {"providedBy", "human"}, {"createdBy", "PKfZ1wXAcPYfdh5IAkiX"}, {"modifiedBy", "PKfZ1wXAcPYfdh5IAkiX"},
            {"creationDate", Timestamp(1'700'000'000, 0)}, {"modifiedDate", Timestamp(1'700'000'000, 0)},
            {"isDeleted", false}};
  }
  return Map{{"secondaryId", "S" + std::to_string(i)},
             {"basePhrase", "The quick brown fox jumps over the lazy dog"},
             {"description", "Shown on the welcome screen under the title"},
             {"translations", translations},
             {"isPlural", false},
             {"bucket", int64_t(i % 24)},
             {"charLimit", int64_t(0)},
             {"modifiedDate", Timestamp(1'700'000'000, 0)},
             {"creationDate", Timestamp(1'700'000'000, 0)},
             {"createdBy", "PKfZ1wXAcPYfdh5IAkiX"},
             {"modifiedBy", "PKfZ1wXAcPYfdh5IAkiX"},
             {"isDeleted", false}};
}

class NoSync : public RemoteSync {
 public:
  void saveLastSyncDate(DataEntityType, Timestamp, const std::string&) override {}
  std::optional<Timestamp> lastSyncDate(DataEntityType, const std::string&) const override {
    return Timestamp::now().addingSeconds(3600);  // the delta asks for nothing older than now
  }
  std::optional<Timestamp> lastTranslationKeysSyncDate(const std::string&) const override { return {}; }
  void saveTypeSyncDate(const std::string&, Timestamp, DataEntityType) override {}
};

class BenchProvider : public BaseProvider2<BenchRecord, BenchViewModel> {
 public:
  using BaseProvider2::BaseProvider2;
  using BaseProvider2::convert;
  bool withServerDelta = false;
  std::function<void()> onDeltaDone;

  DataEntityType dataEntityType() const override { return DataEntityType::translationKey; }
  OptionalQuery queryProjectId(const std::string& projectId, const ModifiedAfter& after) const override {
    if (after && !withServerDelta) return std::nullopt;
    auto keys = reference->subCollection(ProjectSubCollection::translationKeys, projectId);
    if (after) return keys.whereField("modifiedDate", platform::docdb::FilterOp::Greater, *after);
    return keys;
  }
  std::optional<BenchRecord> dbModel(const platform::docdb::DocumentSnapshot& document,
                                     const DbQueryParams&) const override {
    return BenchRecord::fromDocument(document);
  }
  platform::rx::Observable<ViewModels> convert(const DbModels& records) const override {
    return viewModelStreamOf<BenchViewModel>(records);
  }
  platform::docdb::QueryCallback makeServerCompletion(RecordsObserver observer, SharedDbModels cached,
                                                      const DbQueryParams& params, bool forceRefresh,
                                                      ModifiedAfter syncStartedAt) override {
    auto base = BaseProvider2::makeServerCompletion(observer, std::move(cached), params, forceRefresh, syncStartedAt);
    auto done = onDeltaDone;
    auto queue = networkQueue;
    // Done once the delta's work on the network queue is: its handling (and
    // the cache read it may make there) was queued by `base`, and what that
    // queues in turn comes before the second hop.
    return [base, done, queue](const platform::docdb::QuerySnapshot& s, const platform::docdb::Status& st) {
      base(s, st);
      if (done) queue->async([queue, done] { queue->async(done); });
    };
  }
};

struct Fixture {
  Fixture() {
    tavrine::test::setUpTestEnvironment();
    auto root = tavrine::test::makeTempDir("providers-bench");
    backend = platform::docdb::EmbeddedBackend::open(root / "backend");
    db = platform::docdb::Database::open({root / "cache", backend});
    auto projects = std::make_shared<const ProjectReference>(*db, "projects");
    auto keys = projects->subCollection(ProjectSubCollection::translationKeys, "p1");
    for (int start = 0; start < kRecords; start += 500) {
      auto batch = db->batch();
      for (int i = start; i < start + 500; ++i) batch.setData(keys.document("k" + std::to_string(i)), keySizedDocument(i));
      batch.commit();
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    db->waitForPendingWrites([&](const platform::docdb::Status&) {
      std::lock_guard l(m);
      done = true;
      cv.notify_all();
    });
    std::unique_lock l(m);
    cv.wait(l, [&] { return done; });
    auto queue = platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
    provider = std::make_shared<BenchProvider>(queue, platform::rx::SerialDispatchQueueScheduler::make(queue),
                                               projects, std::make_shared<NoSync>());
  }
  std::shared_ptr<platform::docdb::EmbeddedBackend> backend;
  std::shared_ptr<platform::docdb::Database> db;
  std::shared_ptr<BenchProvider> provider;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Waits until `count` signals have arrived.
struct Latch {
  std::mutex m;
  std::condition_variable cv;
  int remaining;
  explicit Latch(int n) : remaining(n) {}
  void signal() {
    std::lock_guard l(m);
    --remaining;
    cv.notify_all();
  }
  void wait() {
    std::unique_lock l(m);
    cv.wait(l, [&] { return remaining <= 0; });
  }
};

void DocdbCacheRead(benchmark::State& state) {
  auto& f = fixture();
  auto keys = ProjectReference(*f.db, "projects").subCollection(ProjectSubCollection::translationKeys, "p1");
  for (auto _ : state) {
    Latch latch(1);
    size_t count = 0;
    keys.getDocuments(platform::docdb::Source::Cache, [&](const platform::docdb::QuerySnapshot& s,
                                                          const platform::docdb::Status&) {
      count = s.count();
      latch.signal();
    }, platform::docdb::immediateExecutor());
    latch.wait();
    if (count != kRecords) state.SkipWithError("wrong count");
  }
}

// The same query with every document's fields decoded, and then copied once
// (what a record that keeps its whole stored map costs at the least).
void DocdbCacheReadDecoded(benchmark::State& state, bool copied) {
  auto& f = fixture();
  auto keys = ProjectReference(*f.db, "projects").subCollection(ProjectSubCollection::translationKeys, "p1");
  for (auto _ : state) {
    Latch latch(1);
    size_t fields = 0;
    keys.getDocuments(platform::docdb::Source::Cache, [&](const platform::docdb::QuerySnapshot& s,
                                                          const platform::docdb::Status&) {
      for (const auto& document : s.documents) {
        if (copied) {
          Map copy = document.data();
          fields += copy.size();
        } else {
          fields += document.data().size();
        }
      }
      latch.signal();
    }, platform::docdb::immediateExecutor());
    latch.wait();
    benchmark::DoNotOptimize(fields);
  }
}
void DocdbCacheReadAndDecode(benchmark::State& state) { DocdbCacheReadDecoded(state, false); }
void DocdbCacheReadDecodeAndCopy(benchmark::State& state) { DocdbCacheReadDecoded(state, true); }

void ProviderRead(benchmark::State& state, bool withServerDelta) {
  auto& f = fixture();
  f.provider->withServerDelta = withServerDelta;
  DbQueryParams params;
  params.projectId = "p1";
  std::chrono::duration<double, std::milli> freeing{0};
  for (auto _ : state) {
    auto latch = std::make_shared<Latch>(withServerDelta ? 2 : 1);
    f.provider->onDeltaDone = [latch] { latch->signal(); };
    size_t count = 0;
    auto subscription = f.provider->fetchEntities(params, false).subscribe([&](const std::vector<BenchViewModel>& v) {
      count = v.size();
      latch->signal();
    });
    latch->wait();
    // Timed up to the records' delivery, as the database's read above is up
    // to its snapshot's: letting go of the stream frees the records and
    // their view models, which free_ms shows apart.
    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    subscription.dispose();
    freeing += std::chrono::steady_clock::now() - start;
    state.ResumeTiming();
    if (count != kRecords) state.SkipWithError("wrong count");
  }
  state.counters["free_ms"] = freeing.count() / static_cast<double>(state.iterations());
  f.provider->onDeltaDone = nullptr;
}

void ProviderCacheOnly(benchmark::State& state) { ProviderRead(state, false); }
void ProviderCacheAndEmptyDelta(benchmark::State& state) { ProviderRead(state, true); }

BENCHMARK(DocdbCacheRead)->Unit(benchmark::kMillisecond);
BENCHMARK(DocdbCacheReadAndDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(DocdbCacheReadDecodeAndCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(ProviderCacheOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ProviderCacheAndEmptyDelta)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrine

BENCHMARK_MAIN();
