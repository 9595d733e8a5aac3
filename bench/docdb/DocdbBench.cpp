// 10,000 documents of about 1 KB (a translation key) written in batches of 500
// and read back by a cache query and a server query, against raw leveldb puts
// and gets of the same bytes.
#include <benchmark/benchmark.h>
#include "bench/Smoke.h"
#include <leveldb/db.h>
#include <leveldb/write_batch.h>

#include <ctime>
#include <filesystem>
#include <future>
#include <string>

#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/QueryParts.h"

using namespace platform::docdb;

namespace {

constexpr int kDocs = 10'000;
constexpr int kBatch = 500;

// The process's stores, removed when it ends (they take some 150 MB a run).
const std::filesystem::path& benchRoot() {
  static const struct Root {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("docdb-bench-" + std::to_string(getpid()));
    ~Root() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } root;
  return root.path;
}

std::filesystem::path freshDir(const std::string& name) {
  auto dir = benchRoot() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// About 1 KB, shaped like a translation key with a few translations.
Map keyDocument(int i) {
  Map translations;
  for (const char* lang : {"de", "fr", "es", "it", "ja", "pt"})
    translations[lang] = Map{{"text", std::string(110, 'a' + (i % 26))}, {"status", "translated"},
                             {"modifiedDate", Timestamp(1'700'000'000 + i, 0)}};
  return Map{{"name", "screen.title." + std::to_string(i)},
             {"comment", std::string(120, 'c')},
             {"bucket", i % 40},
             {"isDeleted", false},
             {"modifiedDate", Timestamp(1'700'000'000 + i, 0)},
             {"translations", std::move(translations)}};
}

// The documents and the raw bytes are built once, outside the timings.
const std::vector<Map>& documents() {
  static const std::vector<Map> docs = [] {
    std::vector<Map> v;
    for (int i = 0; i < kDocs; ++i) v.push_back(keyDocument(i));
    return v;
  }();
  return docs;
}

// The stored size of each document, as bytes for raw leveldb.
const std::vector<std::pair<std::string, std::string>>& rawEntries() {
  static const std::vector<std::pair<std::string, std::string>> entries = [] {
    std::vector<std::pair<std::string, std::string>> v;
    for (int i = 0; i < kDocs; ++i)
      v.emplace_back("projects/p1/translationKeys/key " + std::to_string(i), std::string(1100, char('a' + i % 26)));
    return v;
  }();
  return entries;
}

std::unique_ptr<leveldb::DB> openRaw(const std::string& name) {
  leveldb::Options o;
  o.create_if_missing = true;
  // The options of docdb's stores that bear on writing.
  o.write_buffer_size = 128 << 20;
  o.compression = leveldb::kNoCompression;
  leveldb::DB* db;
  leveldb::DB::Open(o, freshDir(name).string(), &db);
  return std::unique_ptr<leveldb::DB>(db);
}

// With `sync`, each batch is on the disk before the next, as docdb stores a
// commit's record before the commit returns.
void rawBatchedPuts(leveldb::DB& db, bool sync = false) {
  const auto& entries = rawEntries();
  leveldb::WriteOptions options;
  options.sync = sync;
  for (int b = 0; b < kDocs; b += kBatch) {
    leveldb::WriteBatch batch;
    for (int i = b; i < b + kBatch; ++i) batch.Put(entries[size_t(i)].first, entries[size_t(i)].second);
    db.Write(options, &batch);
  }
}

// Both write benchmarks run once untimed first: a process's first write pays
// once for starting its threads and growing its heap.
void BM_RawLevelDbBatchedPuts(benchmark::State& state) {
  rawBatchedPuts(*openRaw("raw-warm-up"));
  for (auto _ : state) {
    state.PauseTiming();
    auto db = openRaw("raw-put");
    state.ResumeTiming();
    rawBatchedPuts(*db);
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kDocs);
}
BENCHMARK(BM_RawLevelDbBatchedPuts)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

void BM_RawLevelDbBatchedPutsSynced(benchmark::State& state) {
  rawBatchedPuts(*openRaw("raw-warm-up"), true);
  for (auto _ : state) {
    state.PauseTiming();
    auto db = openRaw("raw-put");
    state.ResumeTiming();
    rawBatchedPuts(*db, true);
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kDocs);
}
BENCHMARK(BM_RawLevelDbBatchedPutsSynced)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

void BM_RawLevelDbReadAll(benchmark::State& state) {
  auto dir = freshDir("raw-get");
  leveldb::Options o;
  o.create_if_missing = true;
  o.compression = leveldb::kNoCompression;
  leveldb::DB* db;
  leveldb::DB::Open(o, dir.string(), &db);
  leveldb::WriteBatch batch;
  for (auto& [k, v] : rawEntries()) batch.Put(k, v);
  db->Write(leveldb::WriteOptions(), &batch);
  for (auto _ : state) {
    std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
    size_t n = 0;  // reads every value

    for (it->Seek("projects/p1/translationKeys/"); it->Valid() && it->key().starts_with("projects/p1/translationKeys/");
         it->Next())
      n += it->value().size();
    benchmark::DoNotOptimize(n);
  }
  delete db;
  state.SetItemsProcessed(state.iterations() * kDocs);
}
BENCHMARK(BM_RawLevelDbReadAll)->Unit(benchmark::kMillisecond)->Iterations(bench::times(10));

struct Fixture {
  std::filesystem::path dir;
  std::shared_ptr<EmbeddedBackend> backend;
  std::shared_ptr<Database> db;
  explicit Fixture(const std::string& name) {
    dir = freshDir(name);
    backend = EmbeddedBackend::open(dir / "backend");
    db = Database::open({dir / "cache", backend});
  }
  // As after a restart: the cache is read from its stored tables, not from
  // what the writes left in memory.
  void reopen() { reopen("cache"); }
  // Writes the documents in batches of 500; returns when the backend accepted
  // them. They are moved in, as a caller hands over documents it built.
  void writeAll(std::vector<Map> docs = documents()) {
    auto coll = db->collection("projects/p1/translationKeys");
    std::vector<std::future<void>> done;
    for (int b = 0; b < kDocs; b += kBatch) {
      auto batch = db->batch();
      for (int i = b; i < b + kBatch; ++i) batch.setData(coll.document("key " + std::to_string(i)), std::move(docs[size_t(i)]));
      auto p = std::make_shared<std::promise<void>>();
      done.push_back(p->get_future());
      batch.commit([p](const Status&) { p->set_value(); });
    }
    for (auto& f : done) f.wait();
  }
  // A second client's cache filled by a server query: documents cached
  // whole, as a member's cache holds what others wrote. The first client's
  // cache keeps its own writes as pointers into their batches' records.
  void cacheFromServer() {
    db->close();
    db.reset();
    db = Database::open({dir / "reader", backend});
    query(Source::Server);
    reopen("reader");
  }
  void reopen(const std::string& cache) {
    db->close();
    db.reset();
    db = Database::open({dir / cache, backend});
  }
  // The callback runs on the reading thread, as a caller on its own queue would have it.
  size_t query(Source source) { return query(db->collection("projects/p1/translationKeys"), source); }
  size_t query(const Query& q, Source source) {
    std::promise<size_t> p;
    auto f = p.get_future();
    q.getDocuments(source, [&](const QuerySnapshot& s, const Status&) { p.set_value(s.count()); },
                   source == Source::Cache ? immediateExecutor() : Executor());
    return f.get();
  }
};

void BM_DocdbBatchedWrites(benchmark::State& state) {
  Fixture("writes-warm-up").writeAll();
  for (auto _ : state) {
    state.PauseTiming();
    auto f = std::make_unique<Fixture>("writes");
    std::vector<Map> docs = documents();
    state.ResumeTiming();
    f->writeAll(std::move(docs));
    state.PauseTiming();
    f.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kDocs);
}
BENCHMARK(BM_DocdbBatchedWrites)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

// A query of the whole collection or of a tenth of it by a filter on a field
// (4 of 40 buckets), 20 in a row after a reopen and one untimed query, over
// the writer's own cache (documents pointing into their batch records) or
// over documents cached whole (see cacheFromServer).
void cacheQuery(benchmark::State& state, const std::string& name, bool cachedWhole, bool tenth) {
  Fixture f(name);
  f.writeAll();
  if (cachedWhole)
    f.cacheFromServer();
  else
    f.reopen();
  auto coll = f.db->collection("projects/p1/translationKeys");
  Query q = tenth ? coll.whereField("bucket", FilterOp::Less, 4) : Query(coll);
  size_t expected = tenth ? kDocs / 10 : kDocs;
  // The first query after the reopen reads the kept records and builds the
  // index (BM_DocdbCacheQueryTenthFirst): untimed, so the rows compare the
  // queries that follow it.
  if (f.query(q, Source::Cache) != expected) state.SkipWithError("wrong count");
  for (auto _ : state) {
    if (f.query(q, Source::Cache) != expected) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * int64_t(expected));
}
void BM_DocdbCacheQuery(benchmark::State& state) { cacheQuery(state, "cache-query", false, false); }
BENCHMARK(BM_DocdbCacheQuery)->Unit(benchmark::kMillisecond)->Iterations(bench::times(20));
void BM_DocdbCacheQueryWhole(benchmark::State& state) { cacheQuery(state, "cache-query-whole", true, false); }
BENCHMARK(BM_DocdbCacheQueryWhole)->Unit(benchmark::kMillisecond)->Iterations(bench::times(20));
void BM_DocdbCacheQueryTenth(benchmark::State& state) { cacheQuery(state, "cache-query-tenth", false, true); }
BENCHMARK(BM_DocdbCacheQueryTenth)->Unit(benchmark::kMillisecond)->Iterations(bench::times(20));
void BM_DocdbCacheQueryTenthWhole(benchmark::State& state) { cacheQuery(state, "cache-query-tenth-whole", true, true); }
BENCHMARK(BM_DocdbCacheQueryTenthWhole)->Unit(benchmark::kMillisecond)->Iterations(bench::times(20));

// The same query as the first of a process, which passes the whole
// collection and keeps the filtered field's values for the queries after it.
void BM_DocdbCacheQueryTenthFirst(benchmark::State& state) {
  Fixture f("cache-query-tenth-first");
  f.writeAll();
  for (auto _ : state) {
    state.PauseTiming();
    f.reopen();
    auto q = f.db->collection("projects/p1/translationKeys").whereField("bucket", FilterOp::Less, 4);
    state.ResumeTiming();
    if (f.query(q, Source::Cache) != size_t(kDocs / 10)) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * kDocs / 10);
}
BENCHMARK(BM_DocdbCacheQueryTenthFirst)->Unit(benchmark::kMillisecond)->Iterations(bench::times(10));

void BM_DocdbCacheQueryTenIds(benchmark::State& state) {
  Fixture f("cache-query-ids");
  f.writeAll();
  f.reopen();
  Array named;
  for (int i = 0; i < 10; ++i) named.push_back(Value("key " + std::to_string(i * 997)));
  auto q = f.db->collection("projects/p1/translationKeys").whereField(FieldPath::documentId(), FilterOp::In, named);
  for (auto _ : state) {
    if (f.query(q, Source::Cache) != 10u) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_DocdbCacheQueryTenIds)->Unit(benchmark::kMicrosecond)->Iterations(bench::times(100));

// Documents in key order that point at more batch records than the cache
// keeps in memory: 2,000 documents of 20 KB, neighbours written by different
// batches of 50. Read whole, or in parts of 200 (see getDocumentsInParts),
// with the CPU time to the first part.
void writeInterleaved(Fixture& f) {
  constexpr int kBatches = 40, kPerBatch = 50;
  std::string payload(20000, 'x');
  auto coll = f.db->collection("projects/p1/translationKeys");
  for (int b = 0; b < kBatches; ++b) {
    auto batch = f.db->batch();
    for (int i = 0; i < kPerBatch; ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "key %05d", i * kBatches + b);
      batch.setData(coll.document(id), {{"n", i * kBatches + b}, {"p", payload}});
    }
    batch.commit();
  }
  std::promise<void> written;
  f.db->waitForPendingWrites([&](const Status&) { written.set_value(); });
  written.get_future().wait();
  f.reopen();
}
constexpr size_t kInterleaved = 2000;

void BM_DocdbCacheQueryInterleaved(benchmark::State& state) {
  Fixture f("cache-query-interleaved");
  writeInterleaved(f);
  for (auto _ : state) {
    if (f.query(Source::Cache) != kInterleaved) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kInterleaved));
}
BENCHMARK(BM_DocdbCacheQueryInterleaved)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

// This thread's CPU time: the parts are read and handed over on it, and on a
// loaded machine the wall time mostly waits for a core.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The whole collection in parts, on this thread; the CPU time to the first part is added to `first`.
size_t readInParts(Fixture& f, size_t partSize, double* first) {
  size_t n = 0;
  const double start = threadCpuMs();
  getDocumentsInParts(
      f.db->collection("projects/p1/translationKeys"), Source::Cache, partSize,
      [&](std::vector<DocumentSnapshot> part, bool, const Status&) {
        if (!n) *first += threadCpuMs() - start;
        n += part.size();
      },
      immediateExecutor());
  return n;
}

void BM_DocdbCacheQueryInterleavedInParts(benchmark::State& state) {
  Fixture f("cache-query-interleaved-parts");
  writeInterleaved(f);
  double first = 0;
  for (auto _ : state) {
    if (readInParts(f, 200, &first) != kInterleaved) state.SkipWithError("wrong count");
  }
  state.counters["first_part_cpu_ms"] = first / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * int64_t(kInterleaved));
}
BENCHMARK(BM_DocdbCacheQueryInterleavedInParts)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

// A project's keys as its key load reads them: 20,000 documents of 27
// translations written in batches of 500, more kept records than the cache
// keeps in memory, so each read reads them again. Ids without padding, so
// their order is not the order they were written in. Read whole, or in parts
// of 1,000 with the CPU time to the first part.
void writeLarge(Fixture& f) {
  auto coll = f.db->collection("projects/p1/translationKeys");
  Map translations;
  for (int l = 0; l < 27; ++l)
    translations["lang" + std::to_string(l)] =
        Map{{"phrase", std::string(40, 'a' + l % 26)}, {"modifiedDate", Timestamp(1'700'000'000, 0)}};
  for (int b = 0; b < 20'000; b += kBatch) {
    auto batch = f.db->batch();
    for (int i = b; i < b + kBatch; ++i)
      batch.setData(coll.document("key." + std::to_string(i)), {{"bucket", i % 24}, {"translations", translations}});
    batch.commit();
  }
  std::promise<void> written;
  f.db->waitForPendingWrites([&](const Status&) { written.set_value(); });
  written.get_future().wait();
  f.reopen();
}

void BM_DocdbCacheQueryLarge(benchmark::State& state) {
  Fixture f("cache-query-large");
  writeLarge(f);
  for (auto _ : state) {
    if (f.query(Source::Cache) != 20'000u) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * 20'000);
}
BENCHMARK(BM_DocdbCacheQueryLarge)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

void BM_DocdbCacheQueryLargeInParts(benchmark::State& state) {
  Fixture f("cache-query-large-parts");
  writeLarge(f);
  double first = 0;
  for (auto _ : state) {
    if (readInParts(f, 1000, &first) != 20'000u) state.SkipWithError("wrong count");
  }
  state.counters["first_part_cpu_ms"] = first / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * 20'000);
}
BENCHMARK(BM_DocdbCacheQueryLargeInParts)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

void BM_DocdbServerQuery(benchmark::State& state) {
  Fixture f("server-query");
  f.writeAll();
  for (auto _ : state) {
    if (f.query(Source::Server) != size_t(kDocs)) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * kDocs);
}
BENCHMARK(BM_DocdbServerQuery)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

}  // namespace

BENCHMARK_MAIN();
