// Loading a project of 20,000 keys with 27 languages: from the local cache
// (nothing changed on the server), and incrementally after 100 changed keys.
#include <benchmark/benchmark.h>
#include "bench/Smoke.h"
#include <leveldb/db.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "bench/keys/LocalKeyCache.h"
#include "Tavrine/shared/HeapArenas.h"
#include "bench/ResidentMemory.h"
#include "platform/docdb/Executor.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/rx/ops/Transform.h"

namespace {

using namespace tavrine;
namespace docdb = platform::docdb;
namespace rx = platform::rx;

using bench_keys::kKeys;
using bench_keys::kLanguages;
using bench_keys::World;

using bench::peakResidentMegabytes;
using bench::residentMegabytes;
using bench::resetPeakResident;

World& world() {
  static World w;
  return w;
}

// Loads, each timed up to its keys; the keys of one are freed before the
// next, untimed (`free_ms`, per load): the key list frees the keys it
// replaces on its own thread.
void timedLoads(benchmark::State& state, World& w) {
  std::chrono::duration<double, std::milli> freeing{0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(w.load());
    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    std::vector<TranslationKeyViewModel>().swap(w.loaded);
    freeing += std::chrono::steady_clock::now() - start;
    state.ResumeTiming();
  }
  state.counters["free_ms"] = freeing.count() / static_cast<double>(state.iterations());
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
BENCHMARK(BM_DocdbCacheQuery)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

void BM_DocdbFourBucketQueries(benchmark::State& state) {
  auto& w = world();
  auto keys = w.ref->projectReference.subCollection(ProjectSubCollection::translationKeys, "P");
  for (auto _ : state) {
    std::size_t n = 0;
    for (int g = 0; g < 4; ++g) n += docdbCacheRead(keys.orderBy("bucket").startAt({g * 6}).endAt({g * 6 + 5}));
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_DocdbFourBucketQueries)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

// What one converting slice of a load does, for every cached document on the
// benchmark's own thread: the CPU column is the conversion's cost, which other
// processes on the machine change little.
void BM_KeysFromCachedDocuments(benchmark::State& state) {
  auto& w = world();
  std::vector<docdb::DocumentSnapshot> documents;
  std::promise<void> read;
  w.ref->projectReference.subCollection(ProjectSubCollection::translationKeys, "P")
      .getDocuments(
          docdb::Source::Cache,
          [&](const docdb::QuerySnapshot& snapshot, const docdb::Status&) {
            documents = snapshot.documents;
            read.set_value();
          },
          docdb::immediateExecutor());
  read.get_future().wait();
  KeyConversionContext context;
  context.languageProvider = &LanguageProviderImpl::shared();
  std::size_t values = 0;
  for (auto _ : state) {
    StoredValueLanguages languages(*context.languageProvider);
    std::vector<TranslationKeyViewModel> keys;
    keys.reserve(documents.size());
    for (const auto& document : documents) {
      TranslationKeyProvider2::cachedKeyViewModel(document, "P", context, &languages, keys.emplace_back());
    }
    values = 0;
    for (const auto& key : keys) values += key.translationValues.size();
    state.PauseTiming();
    keys = {};
    state.ResumeTiming();
  }
  state.counters["ns_per_value"] =
      benchmark::Counter(static_cast<double>(values) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KeysFromCachedDocuments)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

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
BENCHMARK(BM_DocdbEmptyServerDelta)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

// A copy of the cache opened in the store's own layout. With leveldb's
// defaults, the open writes the copy's log into compressed tables, and a
// scan then decompresses every block, which a load from the cache does not:
// that made the bare scan two to four times as dear as over the cache's own
// uncompressed tables.
// The open cache's folder copied for a bare scan. A compaction may remove a
// table while the copy walks the folder: the copy is then taken again.
void copyLiveCache(const std::filesystem::path& from, const std::filesystem::path& copy) {
  for (int attempt = 0;; ++attempt) {
    std::filesystem::remove_all(copy);
    std::error_code error;
    std::filesystem::copy(from, copy, std::filesystem::copy_options::recursive, error);
    if (!error || attempt == 20) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::filesystem::remove(copy / "LOCK");
}

leveldb::Status openCopyOfCache(const std::filesystem::path& copy, leveldb::DB** db) {
  leveldb::Options options;
  options.compression = leveldb::kNoCompression;
  options.write_buffer_size = 128 << 20;
  return leveldb::DB::Open(options, copy.string(), db);
}

// The limit of a load from the cache: a bare pass over every stored record
// of a copy of the cache folder (the open database holds the folder's lock).
void BM_RawLevelDbScanOfCache(benchmark::State& state) {
  auto& w = world();
  const auto copy = w.dir / "cache-copy";
  copyLiveCache(w.dir / "cache", copy);
  leveldb::DB* raw = nullptr;
  if (!openCopyOfCache(copy, &raw).ok()) {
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
BENCHMARK(BM_RawLevelDbScanOfCache)->Unit(benchmark::kMillisecond)->Iterations(bench::times(10));

void BM_SyncFromCache(benchmark::State& state) {
  auto& w = world();
  w.sync->date = docdb::Timestamp::now();
  resetPeakResident();
  timedLoads(state, w);
  state.counters["keys"] = static_cast<double>(w.load());
  std::vector<TranslationKeyViewModel>().swap(w.loaded);
  // The peak while loading: the open project and the cache as well as the keys.
  state.counters["peak_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_SyncFromCache)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

// The load the key list opens with, as the program builds the provider (the
// quiet time on, the joined records live), beside the load alone of the
// same run (`load_alone_ms`, the quiet time off and the records complete).
// Goal: under 300 ms to the keys.
void BM_OpenAsTheProgramDoes(benchmark::State& state) {
  auto& w = world();
  w.sync->date = docdb::Timestamp::now();
  std::vector<double> program, alone;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(w.load(*w.programProvider));
    program.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    std::vector<TranslationKeyViewModel>().swap(w.loaded);
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(w.load());
    alone.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    std::vector<TranslationKeyViewModel>().swap(w.loaded);
    state.SetIterationTime(program.back() / 1000);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["program_ms"] = median(program);
  state.counters["load_alone_ms"] = median(alone);
  state.counters["ratio"] = median(program) / 300;
  state.counters["goal"] = 1;
}
BENCHMARK(BM_OpenAsTheProgramDoes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

// The same load offline: the delta fails at once, the cached keys are shown.
void BM_SyncFromCacheOffline(benchmark::State& state) {
  auto& w = world();
  w.backend->setOffline(true);
  resetPeakResident();
  state.counters["before_MB"] = peakResidentMegabytes();
  timedLoads(state, w);
  state.counters["peak_MB"] = peakResidentMegabytes();
  w.backend->setOffline(false);
}
BENCHMARK(BM_SyncFromCacheOffline)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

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
  timedLoads(state, w);
}
BENCHMARK(BM_IncrementalSyncAfter100Changes)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

// What a load of a project costs beyond its time, at 20,000 and 100,000 keys of
// 27 languages, offline (the cache path alone), each figure the median of
// three loads: the heap its keys hold once it is done (the key list keeps
// them), the resident peak while loading over the resident size before it,
// and the CPU time of every thread beside a bare leveldb scan of a copy of
// the same cache (one thread: its own CPU time).
struct LoadCost {
  double heldBytesPerKey = 0;
  double peakOverHeld = 0;
  double loadCpuMs = 0, scanCpuMs = 0;
  // The first load alone: it checks each large block of the records, which
  // the store's file layer then knows checked for the loads after it.
  double firstLoadCpuMs = 0;
  // The scan reading every byte of each record too, which the bare scan
  // leaves where the file is: what reading the load's input costs at least.
  double readingScanCpuMs = 0;
  // The median of each load's CPU over the scan run right after it.
  double ratio = 0;
};

// CPU clocks of the scheduler's own accounting: getrusage counts a thread's
// time in ticks of several milliseconds, a scan's whole length.
double cpuMs(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
double processCpuMs() { return cpuMs(CLOCK_PROCESS_CPUTIME_ID); }
// The scan's own: leveldb's background thread may still be compacting the
// copy it has just opened.
double threadCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }
double heapInUseBytes() {
  const auto info = ::mallinfo2();
  return double(info.uordblks) + double(info.hblkhd);
}
double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The seeding leaves leveldb compacting what it wrote for seconds (many at
// 100,000 keys): that CPU time is no load's, so the loads wait for it to end
// (under 5% of a core over 100 ms, and `settled` if given, or 20 s at most).
void waitUntilQuiet(const std::function<bool()>& settled = {}) {
  for (int i = 0; i < 200; ++i) {
    const double before = processCpuMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if ((!settled || settled()) && processCpuMs() - before < 5) return;
  }
}

// Opening a copy of the cache turns its log into level-0 tables, which
// leveldb merges in the background: a scan meanwhile walks more files than
// the load's store holds and takes about twice as long. Waited for, not
// forced: a full compaction would leave the copy tidier than the load's store.
void waitForCompactions(leveldb::DB& db) {
  waitUntilQuiet([&db] {
    std::string level0;
    return db.GetProperty("leveldb.num-files-at-level0", &level0) && std::stoi(level0) < 4;
  });
}

const LoadCost& loadCost(int keys) {
  static std::map<int, LoadCost> measured;
  auto found = measured.find(keys);
  if (found != measured.end()) return found->second;
  World w("keys_bench_cost", keys);
  w.backend->setOffline(true);
  waitUntilQuiet();
  // A copy for the bare scans: the open database holds the folder's lock.
  // An offline load only reads the cache, so the copy is taken before.
  const auto copy = w.dir / "cache-copy";
  copyLiveCache(w.dir / "cache", copy);
  leveldb::DB* raw = nullptr;
  std::unique_ptr<leveldb::DB> db;
  if (openCopyOfCache(copy, &raw).ok()) {
    db.reset(raw);
    waitForCompactions(*db);
  }
  // Reads and checks every record, as the load must: each block's checksum
  // verified and every byte of each value read.
  auto readingScan = [&] {
    const double before = threadCpuMs();
    leveldb::ReadOptions options;
    options.verify_checksums = true;
    std::unique_ptr<leveldb::Iterator> it(db->NewIterator(options));
    std::uint64_t sum = 0;
    for (it->SeekToFirst(); it->Valid(); it->Next()) {
      const leveldb::Slice v = it->value();
      std::size_t at = 0;
      for (; at + 8 <= v.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, v.data() + at, 8);
        sum += word;
      }
      for (; at < v.size(); ++at) sum += static_cast<unsigned char>(v[at]);
    }
    benchmark::DoNotOptimize(sum);
    return threadCpuMs() - before;
  };
  // Each load is followed at once by a scan, and the ratio is taken pair by
  // pair: this machine's pace changes by up to twice between seconds, so a
  // scan timed apart from its load may run at another pace.
  std::vector<double> held, peak, cpu, scans, ratios;
  for (int i = 0; i < 3; ++i) {
    std::vector<TranslationKeyViewModel>().swap(w.loaded);
    resetPeakResident();
    const double heapBefore = heapInUseBytes(), residentBefore = residentMegabytes(), cpuBefore = processCpuMs();
    w.load();
    cpu.push_back(processCpuMs() - cpuBefore);
    const double heldBytes = heapInUseBytes() - heapBefore;
    held.push_back(heldBytes / keys);
    peak.push_back((peakResidentMegabytes() - residentBefore) * 1024 * 1024 / heldBytes);
    if (db) {
      scans.push_back(readingScan());
      if (scans.back() > 0) ratios.push_back(cpu.back() / scans.back());
      // A scan's read samples can start a compaction of the copy, which
      // the next load's process clock would be charged with.
      waitForCompactions(*db);
    }
  }
  std::vector<TranslationKeyViewModel>().swap(w.loaded);
  LoadCost cost;
  cost.heldBytesPerKey = medianOf(held);
  cost.peakOverHeld = medianOf(peak);
  cost.loadCpuMs = medianOf(cpu);
  cost.firstLoadCpuMs = cpu.front();
  if (db) {
    cost.scanCpuMs = medianOf(scans);
    cost.ratio = ratios.empty() ? 0 : medianOf(ratios);
    cost.readingScanCpuMs = cost.scanCpuMs;
  }
  return measured[keys] = cost;
}

// Goal: at most 1.2 KB a key held after the load.
void BM_HeapHeldPerKeyAfterALoad(benchmark::State& state) {
  const auto& cost = loadCost(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(cost.heldBytesPerKey);
  state.counters["held_bytes_per_key"] = cost.heldBytesPerKey;
  state.counters["ratio"] = cost.heldBytesPerKey / 1228.8;
  state.counters["goal"] = 1;
}
BENCHMARK(BM_HeapHeldPerKeyAfterALoad)->Arg(20000)->Arg(100000)->Iterations(bench::times(1));

// Goal: a peak within 1.5 times what the load leaves held.
void BM_ResidentPeakOfALoadOverWhatItHolds(benchmark::State& state) {
  const auto& cost = loadCost(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(cost.peakOverHeld);
  state.counters["ratio"] = cost.peakOverHeld;
  state.counters["goal"] = 1.5;
}
BENCHMARK(BM_ResidentPeakOfALoadOverWhatItHolds)->Arg(20000)->Arg(100000)->Iterations(bench::times(1));

// Goal: the load's CPU time at most six times that of a scan reading and
// checking every record of the same cache.
void BM_LoadCpuAgainstReadingScan(benchmark::State& state) {
  const auto& cost = loadCost(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(cost.loadCpuMs);
  state.counters["load_cpu_ms"] = cost.loadCpuMs;
  state.counters["first_load_cpu_ms"] = cost.firstLoadCpuMs;
  state.counters["reading_scan_cpu_ms"] = cost.readingScanCpuMs;
  state.counters["ratio"] = cost.ratio;
  state.counters["goal"] = 6;
}
BENCHMARK(BM_LoadCpuAgainstReadingScan)->Arg(20000)->Arg(100000)->Iterations(bench::times(1));

// The offline load in a member's client: the process holds the seeded cache
// alone (the in-process backend, the server's copy, is dropped with what the
// seeding left behind), so its peak is the client's and the load's own.
// Last: the rows above need the backend.
void BM_ClientOnlyLoadFromCache(benchmark::State& state) {
  auto& w = world();
  w.reopenWithoutServer();
  resetPeakResident();
  state.counters["before_MB"] = peakResidentMegabytes();
  timedLoads(state, w);
  state.counters["peak_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_ClientOnlyLoadFromCache)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

}  // namespace

int main(int argc, char** argv) {
  tavrine::limitHeapArenas();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
