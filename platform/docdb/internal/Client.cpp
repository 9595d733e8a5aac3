#include "platform/docdb/internal/Client.h"

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <exception>
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <unordered_map>
#include <utility>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/RemoteBackend.h"
#include "platform/docdb/StoreRepair.h"
#include "platform/docdb/internal/BackendServer.h"
#include "platform/docdb/internal/Checksum.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/CopyArena.h"
#include "platform/docdb/internal/DocumentStore.h"
#include "platform/docdb/internal/SanitizerSync.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/fs/Folders.h"
#include "docdb.grpc.pb.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

namespace platform::docdb::internal {

struct Client::Rpc {
  std::shared_ptr<grpc::Channel> channel;
  std::unique_ptr<wire::DocumentService::Stub> stub;
  std::unique_ptr<grpc::GenericStub> generic;  // commits and queries: their bytes as they are
};

// A server's answer to a query, its documents pointing into its bytes,
// which `owner` keeps: read in place, not parsed into a message that would
// hold a large collection's documents twice.
struct QueryAnswer {
  std::shared_ptr<const void> owner;
  std::vector<RawDocument> documents;
  int64_t readVersion = 0;
  bool withheld = false;  // the backend left out documents the caller may not read
  // Set once each document's fields were checked before the cache took
  // them (a page handed on ahead of its caching): whether each is laid out
  // as the encoder writes it.
  std::vector<char> laidOut;
  bool checked = false;
  // A page handed on ahead of its caching keeps, until the cache takes it,
  // only its documents' keys, versions and records ready for the cache (the
  // fields packed): its own bytes go with the snapshot handed on.
  struct Ready {
    std::vector<std::string> keys, records;
    std::vector<int64_t> versions;
  };
  std::unique_ptr<Ready> ready;
};

namespace {

grpc::Status runQuery(grpc::GenericStub& stub, grpc::ClientContext& ctx, const QueryPlan& plan, QueryAnswer* out) {
  wire::StructuredQuery req;
  encodeQuery(plan, &req);
  grpc::Slice sent(req.SerializeAsString());
  grpc::ByteBuffer request(&sent, 1);
  grpc::ByteBuffer response;
  std::promise<grpc::Status> done;
  auto answered = done.get_future();
  stub.UnaryCall(&ctx, "/platform.docdb.wire.DocumentService/RunQuery", grpc::StubOptions(), &request, &response,
                 [&done](grpc::Status s) { done.set_value(std::move(s)); });
  grpc::Status st = answered.get();
  if (!st.ok()) return st;
  // The slice goes back to gRPC once every document read from it has.
  std::shared_ptr<grpc::Slice> whole(new grpc::Slice, [](grpc::Slice* s) {
    sanitizerRelease(s->begin());
    delete s;
  });
  if (!response.TrySingleSlice(whole.get()).ok() && !response.DumpToSingleSlice(whole.get()).ok())
    return grpc::Status(grpc::StatusCode::INTERNAL, "unreadable answer to a query");
  response.Clear();
  sanitizerAcquire(whole->begin());
  if (!parseQueryAnswer(std::string_view(reinterpret_cast<const char*>(whole->begin()), whole->size()),
                        &out->documents, &out->readVersion, &out->withheld))
    return grpc::Status(grpc::StatusCode::INTERNAL, "unreadable answer to a query");
  out->owner = std::move(whole);
  return st;
}

Timestamp decodeRawTimestamp(std::string_view bytes) {
  wire::Timestamp t;
  if (!t.ParseFromArray(bytes.data(), int(bytes.size())))
    throw DocdbError(ErrorCode::DataLoss, "unreadable document from the server");
  return decodeTimestamp(t);
}

std::string idKey(char prefix, int64_t id) {
  std::string k(1, prefix);
  for (int i = 7; i >= 0; --i) k += char((uint64_t(id) >> (i * 8)) & 0xff);
  return k;
}
// A batch's record: pending until acknowledged; kept after that while cached
// documents point at its writes' fields, which its marker then says. The
// marker holds the record's checksum when every set in it was laid out as
// the encoder writes it (isLaidOut), else nothing: readers of a record
// whose checksum holds then skip that check of each document.
std::string batchKey(int64_t id) { return idKey('m', id); }
// Writes whose fields a cached document may point at: sets, and merges the
// backend stored as written (onto no document).
bool storesFieldsWhole(int kind) { return kind == wire::Write::SET || kind == wire::Write::MERGE; }
std::string keptKey(int64_t id) { return idKey('a', id); }
// A record's checksum (crc32c, four bytes), written with it and kept as long as it.
std::string sumKey(int64_t id) { return idKey('c', id); }
// The documents' versions a batch held for another account was made
// against (PendingBatch::bases), kept while it is held.
std::string heldBaseKey(int64_t id) { return idKey('h', id); }
// Each document: its version, whether the cache had it, its fields.
std::string encodeBases(const std::vector<Client::HeldBase>& bases) {
  std::string out;
  auto put = [&out](uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += char((v >> (i * 8)) & 0xff);
  };
  for (const auto& b : bases) {
    put(uint64_t(b.version), 8);
    put(b.key.size(), 4);
    out += b.key;
    const std::string fields = b.fields ? encodeFields(*b.fields) : std::string();
    put(b.fields ? 1 : 0, 1);
    put(fields.size(), 4);
    out += fields;
  }
  return out;
}
bool decodeBases(std::string_view in, std::vector<Client::HeldBase>& bases) {
  auto get = [&in](int bytes, uint64_t& v) {
    if (in.size() < size_t(bytes)) return false;
    v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | uint8_t(in[size_t(i)]);
    in.remove_prefix(size_t(bytes));
    return true;
  };
  while (!in.empty()) {
    Client::HeldBase b;
    uint64_t version, size, exists, fieldsSize;
    if (!get(8, version) || !get(4, size) || in.size() < size) return false;
    b.version = int64_t(version);
    b.key = std::string(in.substr(0, size));
    in.remove_prefix(size);
    if (!get(1, exists) || !get(4, fieldsSize) || in.size() < fieldsSize) return false;
    if (exists) {
      Map fields;
      if (!decodeFields(in.substr(0, fieldsSize), fields)) return false;
      b.fields = std::move(fields);
    }
    in.remove_prefix(fieldsSize);
    bases.push_back(std::move(b));
  }
  return true;
}
// The id the backend knows this cache's batches by while nobody is signed
// in, kept across restarts; an account's own is kept under kClientKey + ":" +
// its uid. Caches of before ids per account have only this one.
const char* const kClientKey = "!client";
// The account that took over the batches a cache of before ids per account
// had pending under kClientKey's id.
const char* const kLegacyOwnerKey = "!client-owner";
const char* const kLegacyClientKey = "!client-legacy";
// The highest batch id acknowledged, so ids are never used twice.
const char* const kLastBatchKey = "!batch";
// How far the last read of a query's changes reached for an account:
// kChangesKey + ":" + uid + ":" + the query (a serialised StructuredQuery,
// without its date filters) -> the backend's version as of that read.
const char* const kChangesKey = "!changes";

std::string changesKey(const std::string& account, const QueryPlan& changes) {
  wire::StructuredQuery q;
  encodeQuery(changes, &q);
  return std::string(kChangesKey) + ":" + account + ":" + q.SerializeAsString();
}
// A file beside the store holding the highest batch id stored.
const char* const kMarkFile = "STORED-BATCH";
// The mark a repair found, whose losses its outcome told: no longer news at open.
const char* const kRepairedThroughKey = "!batch-repaired";
// A file beside the store holding each client id record as it is set
// ("<key>\t<id>" lines, the last one of a key holds): a repair that lost
// the table holding them gives the pending writes their sender back.
const char* const kIdsFile = "CLIENT-IDS";

// Appends the records and syncs them before the store holds them.
void noteIdsBeside(const std::filesystem::path& folder, const std::vector<std::pair<std::string, std::string>>& ids) {
  std::string text;
  for (const auto& [key, id] : ids)
    if (key.find_first_of("\t\n") == std::string::npos && id.find_first_of("\t\n") == std::string::npos)
      text += key + "\t" + id + "\n";
  if (text.empty()) return;
  const int fd = platform::fs::openPrivateFile(folder / kIdsFile, O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) return;  // the store still holds them; only a repair misses them
  bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  written = written && ::fdatasync(fd) == 0;
  ::close(fd);
  if (!written) std::cerr << "docdb: cannot keep the client ids beside the cache at " << folder.string() << "\n";
}

std::map<std::string, std::string> idsNotedBeside(const std::filesystem::path& folder) {
  std::map<std::string, std::string> ids;
  std::ifstream in(folder / kIdsFile);
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || tab + 1 >= line.size()) continue;
    ids[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return ids;
}

std::string sumBytes(uint32_t sum) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[size_t(i)] = char((sum >> (8 * i)) & 0xff);
  return b;
}
// Whether `bytes` have the checksum `sum` (as sumBytes writes it). Where they
// lie in a table block the store's file layer has just checked, their
// checksum follows from the block's and those of the few bytes around them:
// no second pass over a record of megabytes. Else, or when that says no, it
// is computed over them.
bool hasSum(std::string_view bytes, const std::string& sum, const DocumentStore::CheckedBlock& block) {
  if (sum.size() == 4 && liesWithin(bytes, block.bytes)) {
    uint32_t stored = 0;
    for (size_t i = 0; i < 4; ++i) stored |= uint32_t(static_cast<unsigned char>(sum[i])) << (8 * i);
    const std::string_view before = block.bytes.substr(0, size_t(bytes.data() - block.bytes.data()));
    const std::string_view after = block.bytes.substr(before.size() + bytes.size());
    if (crc32cCombine(crc32cCombine(crc32c(before), stored, bytes.size()), crc32c(after), after.size()) == block.crc)
      return true;
  }
  return sum == sumBytes(crc32c(bytes));
}
int64_t parseId(const std::string& text) {
  try {
    return std::stoll(text);
  } catch (const std::exception&) {
    return 0;
  }
}
int64_t idOfKey(std::string_view key) {
  uint64_t id = 0;
  for (size_t i = 1; i < key.size() && i <= 8; ++i) id = (id << 8) | uint8_t(key[i]);
  return int64_t(id);
}

// Cached documents kept in memory as records they point at, at most this much.
constexpr size_t kKeptBytes = 32 << 20;
// The most record bytes one store joins: what a send carries at most.
constexpr size_t kMaxStoreGroupBytes = 16 << 20;
// A record this large sets the size hint for the next large batches.
constexpr size_t kLargeRecord = 64 << 10;

bool isTransient(const grpc::Status& s) {
  switch (s.error_code()) {
    case grpc::StatusCode::INVALID_ARGUMENT:
    case grpc::StatusCode::NOT_FOUND:
    case grpc::StatusCode::PERMISSION_DENIED:
    case grpc::StatusCode::FAILED_PRECONDITION:
    case grpc::StatusCode::ALREADY_EXISTS:
    case grpc::StatusCode::OUT_OF_RANGE:
    case grpc::StatusCode::UNIMPLEMENTED:
    case grpc::StatusCode::UNAUTHENTICATED: return false;
    default: return true;
  }
}

Status fromGrpc(const grpc::Status& s) {
  ErrorCode c = ErrorCode::Internal;
  switch (s.error_code()) {
    case grpc::StatusCode::RESOURCE_EXHAUSTED: c = ErrorCode::ResourceExhausted; break;
    case grpc::StatusCode::OK: return {};
    case grpc::StatusCode::INVALID_ARGUMENT: c = ErrorCode::InvalidArgument; break;
    case grpc::StatusCode::NOT_FOUND: c = ErrorCode::NotFound; break;
    case grpc::StatusCode::PERMISSION_DENIED:
    case grpc::StatusCode::UNAUTHENTICATED: c = ErrorCode::PermissionDenied; break;
    case grpc::StatusCode::UNAVAILABLE:
    case grpc::StatusCode::DEADLINE_EXCEEDED: c = ErrorCode::Unavailable; break;
    case grpc::StatusCode::FAILED_PRECONDITION: c = ErrorCode::FailedPrecondition; break;
    case grpc::StatusCode::DATA_LOSS: c = ErrorCode::DataLoss; break;
    case grpc::StatusCode::CANCELLED: c = ErrorCode::Cancelled; break;
    default: break;
  }
  return Status(c, s.error_message());
}

std::string randomId() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  std::string s;
  for (int i = 0; i < 16; ++i) s += kChars[rd() % 36];
  return s;
}

// The bytes of a server answer written into the cache at once.
constexpr size_t kServerAnswerPart = 8 << 20;
// Documents of a server answer one thread prepares, at the least.
constexpr size_t kArrivalsATask = 512;

// Runs `run` over runs of [0, count) that together cover it, on several
// threads at once for a large answer; rethrows the first failure once all
// have ended.
void inArrivalRuns(size_t count, const std::function<void(size_t first, size_t end)>& run) {
  const size_t tasks = std::clamp<size_t>(count / kArrivalsATask, 1, DocumentStore::scanThreads());
  std::vector<std::exception_ptr> failures(tasks);
  auto task = [&](size_t t) {
    try {
      run(count * t / tasks, count * (t + 1) / tasks);
    } catch (...) {
      failures[t] = std::current_exception();
    }
  };
  if (tasks == 1)
    task(0);
  else
    runInParallel(tasks, task);
  for (auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
}
// The pages a read by pages that hands them on before caching them reads
// ahead of its cache: the cache's writes may be slower than the backend's
// reads (a slow disk). Each page waiting holds its records ready for the
// cache, its fields packed (about 5 MB for 4,000 keys of 27 languages),
// once it is handed on; its answer (about 28 MB) until then.
constexpr size_t kPagesAhead = 16;
// Of those, the answers held whole at once (asked for, or read and not yet
// let go of by the hand-on, the packing and the callback): about two for each
// of two ranges, one read while one is handed on. More only wait, under load,
// for the hand-on to catch up, each a whole answer resident.
constexpr size_t kAnswersHeld = 4;
// A read by pages cached behind has the cache write its memory table out
// each time it wrote this much into it: a member's first sync of 250,000
// keys held two memory tables of 128 MB at its end (the size kept for
// imports), and a long run of writes gains nothing from more.
constexpr size_t kPagesInMemory = 32 << 20;

// Reused buffers give back their memory once they held an unusually big batch.
void trim(leveldb::WriteBatch& batch, std::string& buffer) {
  constexpr size_t kKeep = 16 << 20;
  if (batch.ApproximateSize() > kKeep) batch = leveldb::WriteBatch();
  if (buffer.capacity() > kKeep) std::string().swap(buffer);
}
void trim(leveldb::WriteBatch& batch) {
  std::string none;
  trim(batch, none);
}

Status closedStatus() { return Status(ErrorCode::Cancelled, "the database is closed"); }

bool sameDocs(const std::vector<Client::LocalDoc>& a, const ResultList& b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  bool same = true;
  b.forEach([&](const LocalDoc& d) {
    same = same && a[i].path == d.path && a[i].pending == d.pending && a[i].fields->sameAs(*d.fields);
    ++i;
  });
  return same;
}

DocumentSnapshot snapshotOf(const std::shared_ptr<Client>& client, const Client::LocalDoc& d, bool fromCache) {
  return DocumentSnapshot(client, d.path, d.fields, SnapshotMetadata{fromCache, d.pending});
}

// A listener's result as a snapshot's documents, made when first read.
class ResultDocuments : public QueryDocuments::Source {
 public:
  ResultDocuments(std::shared_ptr<Client> client, ResultList& result, bool fromCache)
      : client_(std::move(client)), chunks_(result.share()), size_(result.size()), fromCache_(fromCache) {}
  size_t size() const override { return size_; }
  void make(std::vector<DocumentSnapshot>& out) const override {
    for (auto& chunk : chunks_)
      for (auto& d : *chunk) out.push_back(snapshotOf(client_, d, fromCache_));
  }

 private:
  std::shared_ptr<Client> client_;
  ResultList::Shared chunks_;
  size_t size_;
  bool fromCache_;
};

}  // namespace

std::shared_ptr<Client> Client::create(const std::filesystem::path& cacheFolder,
                                       std::shared_ptr<EmbeddedBackend> backend,
                                       std::shared_ptr<RemoteBackend> remote) {
  std::shared_ptr<Client> c(new Client(cacheFolder, std::move(backend), std::move(remote)));
  c->start();
  return c;
}

Client::Client(const std::filesystem::path& cacheFolder, std::shared_ptr<EmbeddedBackend> backend,
               std::shared_ptr<RemoteBackend> remote)
    : folder_(cacheFolder), backend_(std::move(backend)), remoteBackend_(std::move(remote)), rpc_(std::make_unique<Rpc>()) {
  if (!backend_ && !remoteBackend_) throw DocdbError(ErrorCode::InvalidArgument, "a database needs a backend");
  cache_ = DocumentStore::open(cacheFolder, "cache");
  leveldb::WriteBatch opening;
  // Batches sent again after a restart go under the id they were first sent
  // with, so the backend knows them and applies none twice.
  if (!cache_->get(kClientKey, &clientId_)) {
    clientId_ = randomId();
    opening.Put(kClientKey, clientId_);
  }
  // The ids beside the store too, from a cache that kept none there on.
  {
    std::error_code ec;
    if (!std::filesystem::exists(cacheFolder / kIdsFile, ec)) {
      std::vector<std::pair<std::string, std::string>> ids;
      cache_->scan(kClientKey, [&](std::string_view key, std::string_view v) { ids.emplace_back(key, v); });
      if (std::none_of(ids.begin(), ids.end(), [](const auto& id) { return id.first == kClientKey; }))
        ids.emplace_back(kClientKey, clientId_);
      noteIdsBeside(cacheFolder, ids);
    }
  }
  noAccountId_ = clientId_;
  if (!cache_->get(kLegacyClientKey, &legacyClientId_)) legacyClientId_ = clientId_;
  cache_->get(kLegacyOwnerKey, &legacyOwner_);
  std::string text;
  int64_t highest = cache_->get(kLastBatchKey, &text) ? parseId(text) : 0;
  std::map<int64_t, std::string> sums;
  cache_->scan("c", [&](std::string_view key, std::string_view v) { sums.emplace(idOfKey(key), std::string(v)); });
  // Pending writes of an earlier run are sent again, in order, as stored.
  // Kept records no cached document points at any more are dropped.
  std::set<int64_t> kept;
  cache_->scan("a", [&](std::string_view key, std::string_view) { kept.insert(idOfKey(key)); });
  bool bad = false;
  int64_t damaged = 0;
  // The opening's scans: no other thread sees the client yet.
  cache_->scan("m", [&](std::string_view key, std::string_view v) NO_THREAD_SAFETY_ANALYSIS {
    std::string_view oldClient;
    int64_t id;
    std::vector<RawWrite> raw;
    auto writes = std::make_shared<std::vector<Write>>();
    int64_t keyId = idOfKey(key);
    highest = std::max(highest, keyId);
    if (kept.count(keyId)) {
      if (!parseCommitRecord(v, &oldClient, &id, &raw)) {
        bad = true;
        return;
      }
      if (!pointedAt(id, raw)) {
        opening.Delete(leveldb::Slice(key.data(), key.size()));
        opening.Delete(keptKey(id));
        opening.Delete(sumKey(id));
      }
      return;
    }
    // Records of older caches have no checksum.
    auto sum = sums.find(keyId);
    if (sum != sums.end() && sum->second != sumBytes(crc32c(v))) {
      if (!damaged) damaged = keyId;
      return;
    }
    try {
      if (!parseCommitRecord(v, &oldClient, &id, &raw)) throw DocdbError(ErrorCode::DataLoss, "unreadable");
      for (auto& w : raw) writes->push_back(decodeRawWrite(w));
    } catch (const DocdbError&) {
      bad = true;
      return;
    }
    PendingBatch& batch = pending_.emplace_back();
    batch.id = keyId;
    batch.writes = std::move(writes);
    batch.record = std::make_shared<const std::string>(v);
    batch.clientId = std::string(oldClient);
    // Until an account signs in, only batches made with nobody signed in go out.
    batch.held = batch.clientId != clientId_;
  });
  cache_->scan("h", [&](std::string_view key, std::string_view v) NO_THREAD_SAFETY_ANALYSIS {
    const int64_t id = idOfKey(key);
    auto at = std::find_if(pending_.begin(), pending_.end(), [id](const PendingBatch& b) { return b.id == id; });
    if (at == pending_.end()) {
      opening.Delete(leveldb::Slice(key.data(), key.size()));
      return;
    }
    at->basesKnown = decodeBases(v, at->bases);
    if (!at->basesKnown) at->bases.clear();
  });
  // A repair drops what does not read whole, as it says.
  if (damaged)
    throw DamagedStoreError({cacheFolder, "cache", ""}, "pending write " + std::to_string(damaged) +
                                                           " in the cache at " + cacheFolder.string() +
                                                           " is damaged (its checksum does not match); nothing was "
                                                           "sent and the cache was left as it is");
  if (bad)
    throw DamagedStoreError({cacheFolder, "cache", ""}, "unreadable pending write in the cache at " + cacheFolder.string());
  // leveldb drops a log's torn or missing tail without a word; the mark
  // says what was stored.
  std::filesystem::path markPath = cacheFolder / kMarkFile;
  markFd_ = platform::fs::openPrivateFile(markPath, O_RDWR | O_CREAT);
  if (markFd_ < 0) {
    const int error = errno;
    const bool full = error == ENOSPC || error == EDQUOT;
    throw DocdbError(full ? ErrorCode::ResourceExhausted : ErrorCode::Internal,
                     platform::fs::whyNotOpened(markPath, error));
  }
  char buf[32] = {};
  ssize_t n = ::pread(markFd_, buf, sizeof buf - 1, 0);
  marked_ = n > 0 ? parseId(std::string(buf, size_t(n))) : 0;
  std::string repaired;
  const int64_t repairedThrough = cache_->get(kRepairedThroughKey, &repaired) ? parseId(repaired) : 0;
  if (marked_ > highest && marked_ > repairedThrough) {
    localFailure_ = Status(ErrorCode::DataLoss,
                           "the local cache at " + cacheFolder.string() +
                               " lost pending writes: its log was cut short, and up to " +
                               std::to_string(marked_ - highest) +
                               " batches of writes stored last were never sent and are gone");
    std::cerr << "docdb: " << localFailure_.message() << "\n";
  }
  nextBatchId_ = std::max(highest, marked_) + 1;
  lastAcknowledged_ = highest;
  cache_->write(opening);
  rpc_->channel = remoteBackend_ ? remoteBackend_->channel() : backend_->server().channel();
  rpc_->stub = wire::DocumentService::NewStub(rpc_->channel);
  rpc_->generic = std::make_unique<grpc::GenericStub>(rpc_->channel);
  ackBatch_ = std::make_unique<leveldb::WriteBatch>();
  callbacks_ = std::make_unique<SerialQueue>("docdb.callbacks");
  remote_ = std::make_unique<SerialQueue>("docdb.remote");
  acks_ = std::make_unique<SerialQueue>("docdb.acks");
  releases_ = std::make_unique<SerialQueue>("docdb.release");
}

bool Client::pendingWritesReadWhole(DocumentStore& cache) {
  std::set<int64_t> kept;
  cache.scan("a", [&](std::string_view key, std::string_view) { kept.insert(idOfKey(key)); });
  std::map<int64_t, std::string> sums;
  cache.scan("c", [&](std::string_view key, std::string_view v) { sums.emplace(idOfKey(key), std::string(v)); });
  bool whole = true;
  cache.scan("m", [&](std::string_view key, std::string_view v) {
    std::string_view client;
    int64_t batch = 0;
    std::vector<RawWrite> raw;
    const int64_t id = idOfKey(key);
    const auto sum = sums.find(id);
    if (!kept.count(id) && sum != sums.end() && sum->second != sumBytes(crc32c(v))) whole = false;
    try {
      if (!parseCommitRecord(v, &client, &batch, &raw)) whole = false;
      for (size_t i = 0; whole && !kept.count(id) && i < raw.size(); ++i) decodeRawWrite(raw[i]);
    } catch (const DocdbError&) {
      whole = false;
    }
  });
  return whole;
}

size_t Client::keepPendingWrites(DocumentStore& cache, const std::filesystem::path& folder, DocumentStore* into,
                                 const std::filesystem::path& intoFolder, std::vector<std::string>& lost) {
  std::set<int64_t> kept;
  cache.scan("a", [&](std::string_view key, std::string_view) { kept.insert(idOfKey(key)); });
  std::map<int64_t, std::string> sums;
  cache.scan("c", [&](std::string_view key, std::string_view v) { sums.emplace(idOfKey(key), std::string(v)); });
  leveldb::WriteBatch out, dropped;
  size_t whole = 0;
  // The ids the cache knows its batches by: nobody's, each account's, and
  // one of before ids per account. A batch under an id the damage took away
  // would be held for good, neither sent nor seen.
  std::set<std::string> known;
  std::string legacy;
  // Those the damage took from the store come back from beside it.
  leveldb::WriteBatch restored;
  for (const auto& [key, id] : idsNotedBeside(folder)) {
    std::string there;
    if (key.rfind(kClientKey, 0) != 0 || cache.get(key, &there)) continue;
    restored.Put(key, id);
    if (key == kLegacyOwnerKey) continue;
    known.emplace(id);
    if (key == kLegacyClientKey) legacy = id;
  }
  cache.scan(kClientKey, [&](std::string_view key, std::string_view v) {
    if (key == kLegacyOwnerKey) return;
    known.emplace(v);
    if (key == kLegacyClientKey) legacy = std::string(v);
  });
  std::map<std::string, size_t> unknown;  // senders no id record names, with their batches
  cache.scan("m", [&](std::string_view key, std::string_view v) {
    const int64_t id = idOfKey(key);
    if (kept.count(id)) return;
    auto sum = sums.find(id);
    bool readable = sum == sums.end() || sum->second == sumBytes(crc32c(v));
    std::string_view client;
    int64_t batch = 0;
    std::vector<RawWrite> raw;
    try {
      readable = readable && parseCommitRecord(v, &client, &batch, &raw);
      for (size_t i = 0; readable && i < raw.size(); ++i) decodeRawWrite(raw[i]);
    } catch (const DocdbError&) {
      readable = false;
    }
    if (!readable) {
      lost.push_back("pending write " + std::to_string(id) + " (its record is damaged)");
      dropped.Delete(leveldb::Slice(key.data(), key.size()));
      dropped.Delete(sumKey(id));
      return;
    }
    ++whole;
    if (!known.count(std::string(client))) ++unknown[std::string(client)];
    out.Put(leveldb::Slice(key.data(), key.size()), leveldb::Slice(v.data(), v.size()));
    if (sum != sums.end()) out.Put(sumKey(id), sum->second);
  });
  // Such batches go out with the first account that signs in, as those of a
  // cache of before ids per account do (most likely the one that made them,
  // which stays signed in across restarts).
  if (unknown.size() == 1 && legacy.empty()) {
    (into ? out : dropped).Put(kLegacyClientKey, unknown.begin()->first);
    (into ? out : dropped).Delete(kLegacyOwnerKey);
  } else if (!unknown.empty()) {
    // Held for good: not among the changes kept to be sent.
    size_t held = 0;
    for (const auto& [client, batches] : unknown) held += batches;
    whole -= held;
    lost.push_back(std::to_string(held) + " changes not yet sent, of " + std::to_string(unknown.size()) +
                   " senders whose records could not be saved: they cannot be sent, and stay held (the copy kept "
                   "beside the store has them)");
  }
  // What the mark says was stored and is gone now, the repair's outcome tells.
  {
    char buf[32] = {};
    const int fd = platform::fs::openPrivateFile(folder / kMarkFile, O_RDONLY);
    const ssize_t n = fd >= 0 ? ::pread(fd, buf, sizeof buf - 1, 0) : -1;
    if (fd >= 0) ::close(fd);
    if (n > 0) (into ? out : dropped).Put(kRepairedThroughKey, std::to_string(parseId(std::string(buf, size_t(n)))));
  }
  if (!into) {
    dropped.Append(restored);
    cache.write(dropped, true);
    return whole;
  }
  out.Append(restored);
  std::string value;
  cache.scan(kClientKey, [&](std::string_view key, std::string_view v) {
    out.Put(leveldb::Slice(key.data(), key.size()), leveldb::Slice(v.data(), v.size()));
  });
  if (cache.get(kLastBatchKey, &value)) out.Put(kLastBatchKey, value);
  into->write(out, true);
  // Which writes were stored, so that one lost since is still told of.
  std::error_code ec;
  std::filesystem::copy_file(folder / kMarkFile, intoFolder / kMarkFile,
                             std::filesystem::copy_options::overwrite_existing, ec);
  std::filesystem::copy_file(folder / kIdsFile, intoFolder / kIdsFile, std::filesystem::copy_options::overwrite_existing,
                             ec);
  return whole;
}

void Client::markStored(int64_t id) {
  MutexLock lock(markMu_);
  if (id <= marked_) return;
  marked_ = id;
  // Fixed width, so a shorter number leaves no digits of a longer one.
  char buf[24];
  int n = std::snprintf(buf, sizeof buf, "%020lld\n", static_cast<long long>(id));
  if (markFd_ >= 0 && ::pwrite(markFd_, buf, size_t(n), 0) != n)
    std::cerr << "docdb: cannot note the stored batch in " << (folder_ / kMarkFile).string() << "\n";
}

Client::~Client() {
  close();
  if (markFd_ >= 0) ::close(markFd_);
}

void Client::start() {
  writer_ = std::thread([this] { writerLoop(); });
  watcher_ = std::thread([this] { watchLoop(); });
}

// A server read's context, known to close() while the read is out.
class Client::ReadOut {
 public:
  ReadOut(Client& client, grpc::ClientContext& ctx) : client_(client), ctx_(&ctx) {
    MutexLock lock(client_.ctxMu_);
    if (client_.readsCancelled_)
      ctx.TryCancel();
    else
      client_.readCtxs_.insert(ctx_);
  }
  ~ReadOut() {
    MutexLock lock(client_.ctxMu_);
    client_.readCtxs_.erase(ctx_);
  }
  ReadOut(const ReadOut&) = delete;
  ReadOut& operator=(const ReadOut&) = delete;

 private:
  Client& client_;
  void* ctx_;
};

void Client::close() {
  {
    MutexLock lock(mu_);
    if (closed_ || stopping_) return;
    stopping_ = true;
    // Commits storing their records finish first.
    while (storing_ != 0) cv_.wait(mu_);
  }
  cv_.notifyAll();
  {
    MutexLock lock(ctxMu_);
    if (commitCtx_) static_cast<grpc::ClientContext*>(commitCtx_)->TryCancel();
    if (watchCtx_) static_cast<grpc::ClientContext*>(watchCtx_)->TryCancel();
    // No close waits on a server that does not answer a read.
    readsCancelled_ = true;
    for (void* ctx : readCtxs_) static_cast<grpc::ClientContext*>(ctx)->TryCancel();
  }
  if (writer_.joinable()) writer_.join();
  // Acknowledgements already received are applied, so they are not sent again.
  acks_->stop();
  releases_->stop();
  Outbox out;
  {
    MutexLock lock(mu_);
    closed_ = true;
    closedSeen_ = true;
    for (auto& [id, cb] : completions_) {
      auto c = cb.completion;
      out.emplace_back(cb.executor, [c] { c(closedStatus()); });
    }
    for (auto& [id, cb] : waiters_) {
      auto c = cb.completion;
      out.emplace_back(cb.executor, [c] { c(closedStatus()); });
    }
    completions_.clear();
    waiters_.clear();
    for (auto& [id, l] : listeners_) *l.active = false;
    listeners_.clear();
  }
  cv_.notifyAll();
  if (watcher_.joinable()) watcher_.join();
  remote_->stop();
  flush(out);
  callbacks_->stop();
  MutexLock lock(mu_);
  cache_.reset();
  rpc_->stub.reset();
  rpc_->channel.reset();
  backend_.reset();
  remoteBackend_.reset();
}

Executor Client::resolve(Executor e) {
  if (e) return e;
  SerialQueue* q = callbacks_.get();
  return [q](Task t) { q->post(std::move(t)); };
}

void Client::flush(Outbox& out) {
  for (auto& [exec, task] : out) {
    if (exec)
      exec(std::move(task));
    else
      callbacks_->post(std::move(task));
  }
  out.clear();
}

bool Client::pointedAt(int64_t id, const std::vector<RawWrite>& writes) {
  std::vector<std::string_view> segments;
  std::string entry;
  for (size_t i = 0; i < writes.size(); ++i) {
    if (!storesFieldsWhole(writes[i].kind)) continue;
    try {
      splitRawPath(writes[i].path, &segments);
    } catch (const DocdbError&) {
      continue;
    }
    bool exists;
    std::string_view fields;
    int64_t blob, blobWrite;
    if (cache_->get(DocumentStore::documentKey(segments), &entry) &&
        readCachedFields(entry, &exists, &fields, &blob, &blobWrite) && blob == id && blobWrite == int64_t(i))
      return true;
  }
  return false;
}

std::shared_ptr<const Client::Kept> Client::keptRecord(DocumentStore& store, int64_t id, bool remember) {
  {
    MutexLock lock(keptMu_);
    auto it = kept_.find(id);
    if (it != kept_.end()) return it->second;
  }
  // A record keeps its checksum: checked here in one pass by the processor's
  // instruction, it replaces leveldb's block checksums, which cost several
  // times as much on records of megabytes. Records kept by older caches
  // have none.
  std::string sum;
  bool summed = store.get(sumKey(id), &sum);
  // Read through the store's read, which gives the file's pages back once copied.
  std::string bytes;
  if (!store.read(batchKey(id), [&](std::string_view v) { bytes.assign(v); }, !summed)) return nullptr;
  if (summed && sum != sumBytes(crc32c(bytes))) return nullptr;
  std::string marker;
  const bool laidOut = summed && store.get(keptKey(id), &marker) && marker == sum;
  auto record = std::make_shared<const std::string>(std::move(bytes));
  std::string_view client;
  int64_t batchId;
  std::vector<RawWrite> raw;
  if (!parseCommitRecord(*record, &client, &batchId, &raw)) return nullptr;
  return keep(id, std::move(record), raw, laidOut, remember);
}

std::shared_ptr<const Client::Kept> Client::keptRecordInPlace(const std::shared_ptr<const DocumentStore>& store,
                                                              int64_t id, bool giveBack) {
  {
    MutexLock lock(keptMu_);
    auto it = kept_.find(id);
    if (it != kept_.end()) return it->second;
  }
  std::string sum;
  const bool summed = store->get(sumKey(id), &sum);
  std::shared_ptr<const void> holder;
  std::string_view bytes;
  DocumentStore::CheckedBlock block;
  if (!DocumentStore::pin(store, batchKey(id), &holder, &bytes, !summed, &block)) return nullptr;
  if (summed && !hasSum(bytes, sum, block)) return nullptr;
  std::string marker;
  const bool laidOut = summed && store->get(keptKey(id), &marker) && marker == sum;
  std::string_view client;
  int64_t batchId;
  std::vector<RawWrite> raw;
  if (!parseCommitRecord(bytes, &client, &batchId, &raw)) return nullptr;
  // The check and the parse read every page of it; its documents are read
  // one by one from here on, each faulting in only its own pages again.
  if (giveBack) store->giveBackResidentPages(bytes);
  return keep(id, std::move(holder), bytes.size(), raw, laidOut, false);
}

bool Client::visitKeptFields(DocumentStore& store, int64_t id,
                             const std::function<void(const std::vector<std::string_view>&)>& visit) {
  std::shared_ptr<const Kept> remembered;
  {
    MutexLock lock(keptMu_);
    auto it = kept_.find(id);
    if (it != kept_.end()) remembered = it->second;
  }
  if (remembered) {
    visit(remembered->fields);
    return true;
  }
  std::string sum;
  const bool summed = store.get(sumKey(id), &sum);
  bool readable = false;
  store.read(
      batchKey(id),
      [&](std::string_view bytes) {
        if (summed && sum != sumBytes(crc32c(bytes))) return;
        std::string_view client;
        int64_t batchId;
        std::vector<RawWrite> raw;
        if (!parseCommitRecord(bytes, &client, &batchId, &raw)) return;
        std::vector<std::string_view> fields;
        fields.reserve(raw.size());
        for (auto& w : raw) fields.push_back(w.fields);
        readable = true;
        visit(fields);
      },
      !summed);
  return readable;
}

std::shared_ptr<const Client::Kept> Client::keep(int64_t id, std::shared_ptr<const std::string> record,
                                                 const std::vector<RawWrite>& writes, bool laidOut, bool remember) {
  const size_t size = record->size();
  return keep(id, std::shared_ptr<const void>(std::move(record)), size, writes, laidOut, remember);
}

std::shared_ptr<const Client::Kept> Client::keep(int64_t id, std::shared_ptr<const void> holder, size_t size,
                                                 const std::vector<RawWrite>& writes, bool laidOut, bool remember) {
  auto k = std::make_shared<Kept>();
  k->id = id;
  k->laidOut = laidOut;
  k->record = std::move(holder);
  k->size = size;
  k->fields.reserve(writes.size());
  for (auto& w : writes) k->fields.push_back(w.fields);
  if (!remember) return k;
  MutexLock lock(keptMu_);
  if (kept_.emplace(id, k).second) {
    keptOrder_.push_back(id);
    keptBytes_ += k->size;
    while (keptBytes_ > kKeptBytes && keptOrder_.size() > 1) {
      auto old = kept_.find(keptOrder_.front());
      keptBytes_ -= old->second->size;
      kept_.erase(old);
      keptOrder_.pop_front();
    }
  }
  return k;
}

bool Client::cachedFields(std::string_view entry, bool* exists, std::string_view* fields,
                          std::shared_ptr<const Kept>* pin, std::string* unpacked) {
  int64_t blob, blobWrite;
  if (!readCachedFields(entry, exists, fields, &blob, &blobWrite, nullptr, unpacked)) return false;
  return !*exists || blob == 0 || keptFields(blob, blobWrite, fields, pin);
}

std::optional<Map> Client::cachedMap(const std::string& key) {
  std::string raw;
  if (!cache_->get(key, &raw)) return std::nullopt;
  bool exists;
  std::string_view fields;
  std::shared_ptr<const Kept> pin;
  std::string unpacked;
  Map out;
  if (!cachedFields(raw, &exists, &fields, &pin, &unpacked) || !exists || !decodeFields(fields, out))
    return std::nullopt;
  return out;
}

bool Client::keptFields(int64_t blob, int64_t blobWrite, std::string_view* fields, std::shared_ptr<const Kept>* pin) {
  if (!*pin || (*pin)->id != blob) *pin = keptRecord(blob);
  if (!*pin || blobWrite < 0 || size_t(blobWrite) >= (*pin)->fields.size()) return false;
  *fields = (*pin)->fields[size_t(blobWrite)];
  return true;
}

Settings Client::settings() {
  MutexLock lock(mu_);
  return settings_;
}

void Client::setSettings(const Settings& s) {
  MutexLock lock(mu_);
  if (started_)
    throw DocdbError(ErrorCode::FailedPrecondition, "settings can only be changed before the database is first used");
  settings_ = s;
}

void Client::markStarted() {
  MutexLock lock(mu_);
  started_ = true;
}

void Client::setRejectionHandler(std::function<void(const Status&)> handler) {
  MutexLock lock(mu_);
  rejectionHandler_ = std::move(handler);
}

size_t Client::pendingWriteCount() {
  MutexLock lock(mu_);
  return size_t(std::count_if(pending_.begin(), pending_.end(), [](const PendingBatch& b) { return !b.held; }));
}

size_t Client::heldWriteCount() {
  MutexLock lock(mu_);
  return size_t(std::count_if(pending_.begin(), pending_.end(), [](const PendingBatch& b) { return b.held; }));
}

std::string Client::account() {
  MutexLock lock(accountMu_);
  return accountSeen_;
}

int64_t Client::cachedVersionAt(const std::string& key) {
  std::string raw;
  if (!cache_->get(key, &raw)) return -1;
  int64_t version;
  return readCachedVersion(raw, &version) ? version : -1;
}

bool Client::changedSinceHeld(const PendingBatch& batch) {
  MutexLock c(cacheMu_);
  for (const auto& base : batch.bases) {
    const int64_t now = cachedVersionAt(base.key);
    // Newer than when it was held; a document not cached then counts as changed once it is.
    if (now > base.version && now > 0) return true;
  }
  return false;
}

namespace {

// The value at a field's path in a document, if it is there.
const Value* valueAt(const std::optional<Map>& doc, const std::vector<std::string>& path) {
  if (!doc) return nullptr;
  const Map* map = &*doc;
  for (size_t i = 0; i < path.size(); ++i) {
    auto it = map->find(path[i]);
    if (it == map->end()) return nullptr;
    if (i + 1 == path.size()) return &it->second;
    if (it->second.type() != Value::Type::Map) return nullptr;
    map = &it->second.mapValue();
  }
  return nullptr;
}

bool sameAt(const Value* a, const Value* b) { return (!a && !b) || (a && b && *a == *b); }

}  // namespace

HeldWriteConflict Client::describeConflict(const PendingBatch& batch) {
  HeldWriteConflict conflict;
  for (const auto& base : batch.bases) {
    std::optional<Map> theirs;
    {
      MutexLock c(cacheMu_);
      theirs = cachedMap(base.key);
    }
    std::optional<Map> mine = theirs;
    std::string document;
    for (const auto& w : *batch.writes)
      if (DocumentStore::documentKey(w.path) == base.key) {
        mine = applyWrite(mine, w, std::nullopt);
        document = w.path.canonical();
      }
    // The leaves where the batch would change what is there now, walked
    // without recursion; of those, the ones changed since the batch was held.
    struct Step {
      std::vector<std::string> path;
      const Map* a;
      const Map* b;
    };
    static const Map kEmpty;
    std::vector<Step> walk{{{}, mine ? &*mine : &kEmpty, theirs ? &*theirs : &kEmpty}};
    while (!walk.empty()) {
      Step at = std::move(walk.back());
      walk.pop_back();
      std::vector<std::string> names;
      for (const auto& [name, v] : *at.a) names.push_back(name);
      for (const auto& [name, v] : *at.b)
        if (!at.a->count(name)) names.push_back(name);
      for (const auto& name : names) {
        auto x = at.a->find(name);
        auto y = at.b->find(name);
        std::vector<std::string> path = at.path;
        path.push_back(name);
        if (x != at.a->end() && y != at.b->end() && x->second.type() == Value::Type::Map &&
            y->second.type() == Value::Type::Map) {
          walk.push_back({std::move(path), &x->second.mapValue(), &y->second.mapValue()});
          continue;
        }
        const Value* m = x != at.a->end() ? &x->second : nullptr;
        const Value* t = y != at.b->end() ? &y->second : nullptr;
        if (sameAt(m, t) || sameAt(t, valueAt(base.fields, path))) continue;
        std::string dotted;
        for (const auto& part : path) dotted += (dotted.empty() ? "" : ".") + part;
        conflict.fields.push_back({document, dotted, m ? std::optional<Value>(*m) : std::nullopt,
                                   t ? std::optional<Value>(*t) : std::nullopt});
      }
    }
  }
  return conflict;
}

HeldWriteConflict Client::describeRefusedConflict(const std::vector<Write>& writes, std::vector<Write>* rebased) {
  HeldWriteConflict conflict;
  *rebased = writes;
  MutexLock c(cacheMu_);
  for (auto& w : *rebased) {
    if (w.seen.empty()) continue;
    const std::optional<Map> theirs = cachedMap(DocumentStore::documentKey(w.path));
    const std::optional<Map> mine = applyWrite(theirs, w, std::nullopt);
    std::vector<FieldPath> changed = changedSinceSeen(theirs, w);
    // The backend kept the newer document from this client (or it has not come yet): each field
    // the write was made over is shown, so that the question is never empty and never skipped.
    if (changed.empty())
      for (const auto& [field, seen] : w.seen) changed.push_back(field);
    auto add = [&](const std::vector<std::string>& names) {
      std::string dotted;
      for (const auto& part : names) dotted += (dotted.empty() ? "" : ".") + part;
      for (const auto& f : conflict.fields)
        if (f.document == w.path.canonical() && f.field == dotted) return;
      const Value* m = valueAt(mine, names);
      const Value* t = valueAt(theirs, names);
      conflict.fields.push_back({w.path.canonical(), dotted, m ? std::optional<Value>(*m) : std::nullopt,
                                 t ? std::optional<Value>(*t) : std::nullopt});
    };
    for (const auto& field : changed) {
      add(field.names());
      // Who changed it and when, where the value says so beside it.
      std::vector<std::string> around = field.names();
      around.pop_back();
      for (const char* stamp : {"modifiedBy", "modifiedDate"}) {
        std::vector<std::string> at = around;
        at.push_back(stamp);
        if (!sameAt(valueAt(mine, at), valueAt(theirs, at))) add(at);
      }
    }
    // Keep mine: made over what is there now.
    for (auto& [field, seen] : w.seen) {
      const Value* now = valueAt(theirs, field.names());
      seen = now ? std::optional<Value>(*now) : std::nullopt;
    }
  }
  return conflict;
}

void Client::setHeldConflictHandler(std::function<void(const HeldWriteConflict&)> handler) {
  MutexLock lock(mu_);
  conflictHandler_ = std::move(handler);
}

namespace {

bool isStampName(const std::string& name) { return name == "modifiedBy" || name == "modifiedDate"; }

// Whether two documents differ in more than who changed them when.
bool sameApartFromStamps(const Map& a, const Map& b) {
  auto x = a.begin(), y = b.begin();
  while (x != a.end() || y != b.end()) {
    if (x != a.end() && isStampName(x->first)) { ++x; continue; }
    if (y != b.end() && isStampName(y->first)) { ++y; continue; }
    if (x == a.end() || y == b.end() || x->first != y->first) return false;
    const Map* mx = x->second.ifMap();
    const Map* my = y->second.ifMap();
    if (mx && my ? !sameApartFromStamps(*mx, *my) : !(x->second == y->second)) return false;
    ++x;
    ++y;
  }
  return true;
}

bool startsWith(const std::vector<std::string>& path, const std::vector<std::string>& head) {
  return path.size() >= head.size() && std::equal(head.begin(), head.end(), path.begin());
}

// `writes` without what a conflict asked about: the map around each field
// asked about (a value's text goes with its stamps), the rest as it was. A
// set or a deletion asked about goes whole.
std::vector<Write> withoutAsked(const std::vector<Write>& writes, const HeldWriteConflict& conflict) {
  std::vector<Write> rest;
  for (const auto& w : writes) {
    std::vector<std::vector<std::string>> asked;
    for (const auto& f : conflict.fields) {
      if (f.document != w.path.canonical()) continue;
      std::vector<std::string> names;
      for (size_t from = 0;;) {
        const size_t dot = f.field.find('.', from);
        names.push_back(f.field.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos) break;
        from = dot + 1;
      }
      if (names.size() > 1) names.pop_back();
      asked.push_back(std::move(names));
    }
    if (asked.empty()) {
      rest.push_back(w);
      continue;
    }
    if (w.kind == Write::Kind::Set || w.kind == Write::Kind::Delete) continue;
    Write kept = w;
    if (w.kind == Write::Kind::Merge) {
      if (kept.fieldsEncoded && !decodeFields(kept.encodedFields, kept.fields)) continue;
      kept.fieldsEncoded = false;
      kept.encodedFields.clear();
      for (const auto& path : asked) {
        // Down the maps to the one around it, each copied on the way back up.
        std::function<void(Map&, size_t)> erase = [&](Map& m, size_t at) {
          auto it = m.find(path[at]);
          if (it == m.end()) return;
          if (at + 1 == path.size()) {
            m.erase(it);
            return;
          }
          if (const Map* inner = it->second.ifMap()) {
            Map copy = *inner;
            erase(copy, at + 1);
            it->second = Value(std::move(copy));
          }
        };
        erase(kept.fields, 0);
      }
    }
    std::erase_if(kept.updates, [&](const auto& u) {
      return std::any_of(asked.begin(), asked.end(), [&](const auto& p) { return startsWith(u.first.names(), p); });
    });
    std::erase_if(kept.seen, [&](const auto& f) {
      return std::any_of(asked.begin(), asked.end(), [&](const auto& p) { return startsWith(f.first.names(), p); });
    });
    rest.push_back(std::move(kept));
  }
  return rest;
}

}  // namespace

bool Client::resolveHeldConflict(int64_t id, bool keepMine) {
  std::shared_ptr<const std::vector<Write>> writes;
  std::vector<Write> rest;
  {
    MutexLock lock(mu_);
    auto it = conflicts_.find(id);
    if (it == conflicts_.end()) return false;
    writes = it->second;
    conflicts_.erase(it);
    if (auto r = conflictRests_.find(id); r != conflictRests_.end()) {
      rest = std::move(r->second);
      conflictRests_.erase(r);
    }
  }
  if (keepMine) {
    commit(*writes, nullptr, nullptr, true);
    return true;
  }
  // Theirs taken for what was asked about: what else the change held still goes out,
  // unless it would change nothing but who changed the documents when.
  {
    MutexLock c(cacheMu_);
    std::erase_if(rest, [&](const Write& w) {
      const std::optional<Map> theirs = cachedMap(DocumentStore::documentKey(w.path));
      const std::optional<Map> made = applyWrite(theirs, w, std::nullopt);
      return theirs.has_value() == made.has_value() && (!theirs || sameApartFromStamps(*theirs, *made));
    });
  }
  if (!rest.empty()) commit(std::move(rest), nullptr, nullptr, true);
  return true;
}

Client::AccountSwitch Client::setAccount(const std::string& uid) {
  AccountSwitch result;
  Outbox out;
  {
    MutexLock lock(mu_);
    if (closed_ || stopping_ || uid == account_) return result;
    // A send under way goes out with the token of the account it was made for:
    // the switch waits for it (and no other starts), so calls asking for the
    // account's token meanwhile still get the one it was picked for. One the
    // backend does not answer soon is cancelled and sent again later.
    switchingAccount_ = true;
    const auto cancelAt = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (sending_ && cv_.waitUntil(mu_, cancelAt)) {
    }
    if (sending_) {
      {
        MutexLock c(ctxMu_);
        if (commitCtx_) static_cast<grpc::ClientContext*>(commitCtx_)->TryCancel();
      }
      while (sending_) cv_.wait(mu_);
    }
    switchingAccount_ = false;
    if (closed_ || stopping_ || uid == account_) {
      cv_.notifyAll();
      return result;
    }
    leveldb::WriteBatch b;
    std::string id = noAccountId_;
    if (!uid.empty() && !cache_->get(std::string(kClientKey) + ":" + uid, &id)) {
      id = randomId();
      b.Put(std::string(kClientKey) + ":" + uid, id);
      // A cache of before ids per account: what it had pending under its one
      // id goes out with the first account that signs in (most likely the
      // one that made it, which stays signed in across restarts); nobody's
      // id is a new one from here.
      const bool legacyPending = legacyOwner_.empty() && std::any_of(pending_.begin(), pending_.end(), [&](const PendingBatch& p) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
                                   return p.clientId == legacyClientId_;
                                 });
      if (legacyPending) {
        legacyOwner_ = uid;
        noAccountId_ = randomId();
        b.Put(kLegacyClientKey, legacyClientId_);
        b.Put(kLegacyOwnerKey, legacyOwner_);
        b.Put(kClientKey, noAccountId_);
      }
      noteIdsBeside(folder_, legacyPending ? std::vector<std::pair<std::string, std::string>>{
                                                 {std::string(kClientKey) + ":" + uid, id},
                                                 {kLegacyClientKey, legacyClientId_},
                                                 {kLegacyOwnerKey, legacyOwner_},
                                                 {kClientKey, noAccountId_}}
                                           : std::vector<std::pair<std::string, std::string>>{
                                                 {std::string(kClientKey) + ":" + uid, id}});
      try {
        // Synced before a record carries the id: a restart knows whose it is.
        cache_->write(b, true);
      } catch (const DocdbError& e) {
        // The store takes no writes now anyway (writeStatus says why).
        std::cerr << "docdb: cannot note the client id of an account: " << e.what() << "\n";
      }
    }
    clientId_ = id;
    account_ = uid;
    ++accountSwitches_;
    {
      MutexLock a(accountMu_);
      accountSeen_ = uid;
    }
    // A batch held from now on notes the versions of the documents it was
    // made against; one that resumes goes out only if none changed since.
    leveldb::WriteBatch notes;
    std::vector<HeldWriteConflict> conflicting;
    for (auto& p : pending_) {
      const bool held = !ownedBySignedIn(p.clientId);
      if (held) {
        if (!p.held) ++result.keptForPrevious;
        // Also one held since the start, whose account was not the first set.
        if (!p.basesKnown) {
          MutexLock c(cacheMu_);
          p.bases.clear();
          for (const auto& w : *p.writes) {
            std::string key = DocumentStore::documentKey(w.path);
            if (std::any_of(p.bases.begin(), p.bases.end(), [&](const HeldBase& b) { return b.key == key; })) continue;
            HeldBase base;
            base.version = cachedVersionAt(key);
            base.fields = cachedMap(key);
            base.key = std::move(key);
            p.bases.push_back(std::move(base));
          }
          p.basesKnown = true;
          notes.Put(heldBaseKey(p.id), encodeBases(p.bases));
        }
      }
      if (!held && p.held) {
        HeldWriteConflict conflict;
        if (p.basesKnown && changedSinceHeld(p)) conflict = describeConflict(p);
        if (!conflict.fields.empty()) {
          conflict.id = p.id;
          conflicting.push_back(std::move(conflict));
        } else {
          ++result.resumed;
          if (p.basesKnown) notes.Delete(heldBaseKey(p.id));
          p.bases.clear();
          p.basesKnown = false;
        }
      }
      p.held = held;
    }
    for (const HeldWriteConflict& conflict : conflicting) {
      const int64_t id = conflict.id;
      auto at = std::find_if(pending_.begin(), pending_.end(), [id](const PendingBatch& b) { return b.id == id; });
      // Kept mine, it goes out over what the account was shown as theirs.
      std::vector<Write> rebased;
      describeRefusedConflict(*at->writes, &rebased);
      conflictRests_[id] = withoutAsked(rebased, conflict);
      conflicts_[id] = std::make_shared<const std::vector<Write>>(std::move(rebased));
      // Not sent and not stored: the newer documents stay as they are unless
      // the account keeps its own.
      notes.Delete(batchKey(id));
      notes.Delete(sumKey(id));
      notes.Delete(heldBaseKey(id));
      {
        MutexLock c(cacheMu_);
        // The mark of stored batches says no more than this was stored.
        lastAcknowledged_ = std::max(lastAcknowledged_, id);
        notes.Put(kLastBatchKey, std::to_string(lastAcknowledged_));
      }
      pending_.erase(at);
      if (auto it = completions_.find(id); it != completions_.end()) {
        auto c = it->second.completion;
        out.emplace_back(it->second.executor, [c] {
          c(Status(ErrorCode::FailedPrecondition, "a change held for this account was not sent: the documents it changes "
                                       "changed on the server since it was made"));
        });
        completions_.erase(it);
      }
      if (conflictHandler_) out.emplace_back(immediateExecutor(), [h = conflictHandler_, conflict] { h(conflict); });
    }
    if (notes.ApproximateSize() > leveldb::WriteBatch().ApproximateSize()) {
      try {
        cache_->write(notes, true);
      } catch (const DocdbError& e) {
        std::cerr << "docdb: cannot note the held writes' versions: " << e.what() << "\n";
      }
    }
    result.keptForOthers = size_t(std::count_if(pending_.begin(), pending_.end(), [](const PendingBatch& p) { return p.held; }));
    // What this account sees: the backend's documents and its own writes.
    recomputeAll(out);
    settleWaiters(out);
  }
  cv_.notifyAll();
  {
    // The stream of others' changes starts again under the new id, and the
    // listeners read again as the new account.
    MutexLock c(ctxMu_);
    if (watchCtx_) static_cast<grpc::ClientContext*>(watchCtx_)->TryCancel();
  }
  flush(out);
  return result;
}

Status Client::writeStatus() {
  MutexLock lock(mu_);
  return localFailure_.ok() ? sendFailure_ : localFailure_;
}

// ---- local view ----

std::vector<Client::LocalDoc> Client::overlayAndRun(const QueryPlan& plan, std::vector<Document> base,
                                                   QueryPlan::Known known) {
  known.resize(base.size());
  std::set<ResourcePath> pendingPaths;
  bool any = false;
  for (auto& b : pending_)
    if (!b.held)
      for (auto& w : *b.writes)
        if (w.path.isChildOf(plan.collection)) any = true;
  if (any) {
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < base.size(); ++i) index.emplace(base[i].path.canonical(), i);
    std::vector<bool> gone(base.size(), false);
    for (auto& b : pending_)
      for (auto& w : *b.writes) {
        if (b.held || !w.path.isChildOf(plan.collection)) continue;
        pendingPaths.insert(w.path);
        auto key = w.path.canonical();
        auto it = index.find(key);
        std::optional<Map> cur;
        if (it != index.end() && !gone[it->second]) cur = base[it->second].fields();
        auto next = applyWrite(cur, w, std::nullopt);
        if (it == index.end()) {
          if (!next) continue;
          index.emplace(key, base.size());
          base.push_back(Document{w.path, DocumentData::make(std::move(*next)), {}, 0});
          gone.push_back(false);
          known.resize(base.size());
        } else if (next) {
          base[it->second].data = DocumentData::make(std::move(*next));
          gone[it->second] = false;
          known.forget(it->second);
        } else {
          gone[it->second] = true;
        }
      }
    std::vector<Document> kept;
    QueryPlan::Known keptKnown;
    kept.reserve(base.size());
    for (size_t i = 0; i < base.size(); ++i)
      if (!gone[i]) {
        kept.push_back(std::move(base[i]));
        keptKnown.matched.push_back(known.matched[i]);
        keptKnown.firstKey.push_back(known.firstKey[i]);
      }
    base = std::move(kept);
    known = std::move(keptKnown);
  }
  std::vector<Document> result = plan.run(std::move(base), &known);
  std::vector<LocalDoc> out;
  out.reserve(result.size());
  for (auto& d : result) {
    bool p = !pendingPaths.empty() && pendingPaths.count(d.path);
    out.push_back(LocalDoc{std::move(d.path), std::move(d.data), p});
  }
  return out;
}

std::vector<Client::LocalDoc> Client::localQuery(const QueryPlan& plan) {
  bool bad = false;
  // Keys hold the escaped path, so a document's path comes from its key
  // without parsing the head of its record.
  std::string prefix = DocumentStore::collectionPrefix(plan.collection);
  // Filters are tested on the stored bytes, so a query decodes only what it
  // may return; documents a pending write changes are tested after it.
  bool filtered = plan.looksAtFields();
  std::set<std::string, std::less<>> changed;
  if (filtered)
    for (auto& b : pending_)
      if (!b.held)
        for (auto& w : *b.writes)
          if (w.path.isChildOf(plan.collection)) changed.insert(DocumentStore::documentKey(w.path));
  // Documents that point into kept records get their fields after the scan,
  // from each record once; a document's path is made only once it passed
  // the filters.
  struct Candidate {
    std::string id;  // escaped, as in the key
    std::shared_ptr<const DocumentData> data;
    int64_t blob = 0, blobWrite = 0;
    bool test = false;
    bool matched = false;  // every filter and ordering decided on the bytes
    const FilterTerm* passed = nullptr;  // a filter the index already tested
    const Value* firstKey = nullptr;     // the first ordering's value, from the index
  };
  std::vector<Candidate> found;
  std::vector<size_t> pointers;
  // A filter an index answers: the index is built by the first scan and
  // used until the collection is written again.
  const FilterTerm* indexed = CacheIndex::indexableFilter(plan);
  std::optional<CacheIndex::Builder> building;
  CacheIndex::Entry* filling = nullptr;  // the index entry of the document visited, to keep its fields
  std::string unpacked;
  auto visit = [&](std::string_view key, std::string_view v) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    if (bad) return;
    bool exists;
    std::string_view fields;
    int64_t blob, blobWrite;
    if (!readCachedFields(v, &exists, &fields, &blob, &blobWrite, nullptr, &unpacked)) {
      bad = true;
      return;
    }
    if (!exists) return;
    // Fields in a kept record are indexed once they are read below.
    if (building && !blob) building->add(key.substr(prefix.size()), fields, 0, 0);
    std::shared_ptr<const std::string> shared;
    if (filling && !blob) {
      shared = std::make_shared<const std::string>(fields);
      index_.keepBytes(*filling, shared);
    }
    bool test = filtered && !changed.count(key);
    bool sure = false;
    if (!blob && test && !plan.mayMatchEncoded(fields, nullptr, &sure)) return;
    Candidate& c = found.emplace_back();
    c.matched = sure;
    c.id = key.substr(prefix.size());
    if (blob) {
      c.blob = blob;
      c.blobWrite = blobWrite;
      c.test = test;
      pointers.push_back(found.size() - 1);
    } else {
      c.data = shared ? DocumentData::fromShared(shared, *shared) : DocumentData::fromEncoded(std::string(fields));
    }
  };
  std::vector<std::string> ids;
  if (plan.idLookups(&ids)) {
    // Named documents are looked up, not scanned for.
    std::vector<std::string> keys;
    for (auto& id : ids) {
      std::string key = prefix;
      ResourcePath::appendEscaped(key, id);
      keys.push_back(std::move(key));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::string v;
    for (auto& key : keys)
      if (cache_->get(key, &v)) visit(key, v);
  } else {
    uint64_t generation = cache_->generation(prefix);
    std::vector<CacheIndex::Entry*> hits;
    bool done = false;
    if (indexed && index_.candidates(prefix, *indexed, generation, &hits)) {
      // Candidates in kept records are read from them, and those whose fields
      // the index keeps from there, in the index's order; the others from the
      // store in one ordered pass, with the documents that pending writes
      // change (tested after them, whatever the index says).
      std::vector<std::pair<std::string, CacheIndex::Entry*>> reads;
      std::string key = prefix;
      // The index's values order the results when the query orders by its field first.
      auto orders = plan.effectiveOrders();
      bool ordersByIndexed = orders.front().field == indexed->field;
      for (CacheIndex::Entry* h : hits) {
        if (h->known && !filterMatchesValue(*indexed, &h->value)) continue;
        key.resize(prefix.size());
        key += h->id;
        if (!changed.empty() && changed.count(key)) continue;
        const FilterTerm* passed = h->known ? indexed : nullptr;
        if (h->bytes) {
          bool sure = false;
          if (!plan.mayMatchEncoded(*h->bytes, passed, &sure)) continue;
          Candidate& c = found.emplace_back();
          c.id = h->id;
          c.matched = sure;
          if (ordersByIndexed && h->known) c.firstKey = &h->value;
          c.data = DocumentData::fromShared(h->bytes, *h->bytes);
          continue;
        }
        if (!h->blob) {
          reads.emplace_back(key, h);
          continue;
        }
        Candidate& c = found.emplace_back();
        c.id = h->id;
        c.blob = h->blob;
        c.blobWrite = h->blobWrite;
        c.test = filtered;
        c.passed = passed;
        if (ordersByIndexed && h->known) c.firstKey = &h->value;
        pointers.push_back(found.size() - 1);
      }
      std::sort(reads.begin(), reads.end());
      std::vector<std::string> keys(changed.begin(), changed.end());
      for (auto& r : reads) keys.push_back(r.first);
      std::sort(keys.begin(), keys.end());
      size_t next = 0;
      cache_->getSorted(keys, [&](std::string_view k, std::string_view v) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
        while (next < reads.size() && reads[next].first < k) ++next;
        filling = next < reads.size() && reads[next].first == k ? reads[next].second : nullptr;
        visit(k, v);
        filling = nullptr;
      });
      // A write that ran meanwhile may have moved documents into the range.
      done = cache_->generation(prefix) == generation;
      if (!done) {
        found.clear();
        pointers.clear();
        bad = false;
      }
    }
    if (!done) {
      if (indexed) building.emplace(prefix, indexed->field, generation);
      cache_->scan(prefix, visit);
    }
  }
  // Each record is read once: the results share its bytes, so it stays for the query anyway.
  std::unordered_map<int64_t, std::shared_ptr<const Kept>> records;
  std::shared_ptr<const Kept> pin;
  for (size_t i : pointers) {
    Candidate& c = found[i];
    if (pin && pin->id != c.blob) {
      records.emplace(pin->id, pin);
      auto it = records.find(c.blob);
      if (it != records.end()) pin = it->second;
    }
    std::string_view fields;
    if (bad || !keptFields(c.blob, c.blobWrite, &fields, &pin)) {
      bad = true;
      break;
    }
    if (building) building->add(c.id, fields, c.blob, c.blobWrite);
    // Documents share their record's bytes: no copy each.
    if (!c.test || plan.mayMatchEncoded(fields, c.passed, &c.matched))
      c.data = DocumentData::fromShared(pin, fields, pin->laidOut);
  }
  if (building && !bad && cache_->generation(prefix) == building->generation()) index_.store(std::move(*building));
  if (bad) throw DocdbError(ErrorCode::DataLoss, "unreadable document in the cache at " + folder_.string());
  std::vector<Document> docs;
  QueryPlan::Known known;
  docs.reserve(found.size());
  try {
    for (auto& c : found)
      if (c.data) {
        docs.push_back(Document{plan.collection.appending(ResourcePath::unescapeSegment(c.id)), std::move(c.data), {}, 0});
        known.matched.push_back(c.matched);
        known.firstKey.push_back(c.firstKey);
      }
  } catch (const DocdbError&) {
    throw DocdbError(ErrorCode::DataLoss, "unreadable document in the cache at " + folder_.string());
  }
  return overlayAndRun(plan, std::move(docs), std::move(known));
}

std::optional<Client::LocalDoc> Client::localDocument(const ResourcePath& path, bool* pending) {
  // The cached fields stay encoded unless a pending write changes them.
  std::shared_ptr<const DocumentData> cached;
  std::string raw;
  if (cache_->get(DocumentStore::documentKey(path), &raw)) {
    bool exists;
    std::string_view fields;
    int64_t blob, blobWrite;
    std::string unpacked;
    if (!readCachedFields(raw, &exists, &fields, &blob, &blobWrite, nullptr, &unpacked))
      throw DocdbError(ErrorCode::DataLoss, "unreadable document in the cache");
    if (exists && blob) {
      // One document of a record of megabytes: the record is read where the
      // store holds it and not remembered, and the document copies its own
      // fields. Reads by id over keys written in other batches than their
      // neighbours' would otherwise copy and hold a whole record each.
      auto kept = keptRecordInPlace(cache_, blob);
      if (!kept || blobWrite < 0 || size_t(blobWrite) >= kept->fields.size())
        throw DocdbError(ErrorCode::DataLoss, "unreadable document in the cache");
      auto own = std::make_shared<const std::string>(kept->fields[size_t(blobWrite)]);
      cached = DocumentData::fromShared(own, *own, kept->laidOut);
    } else if (exists) {
      cached = DocumentData::fromEncoded(fields.data() == unpacked.data() ? std::move(unpacked) : std::string(fields));
    }
  }
  *pending = false;
  std::optional<Map> cur;
  for (auto& b : pending_)
    for (auto& w : *b.writes)
      if (!b.held && w.path == path) {
        if (!*pending && cached) cur = cached->map();
        cur = applyWrite(cur, w, std::nullopt);
        *pending = true;
      }
  if (!*pending) {
    if (!cached) return std::nullopt;
    return LocalDoc{path, std::move(cached), false};
  }
  if (!cur) return std::nullopt;
  return LocalDoc{path, DocumentData::make(std::move(*cur)), true};
}

bool Client::shouldReplace(const std::string& key, int64_t version) {
  // Versions only grow: one newer than all the cache holds replaces without a look.
  if (versionsKnown_ && version > maxCachedVersion_) return true;
  std::string raw;
  if (!cache_->get(key, &raw)) return true;
  int64_t cached;
  if (!readCachedVersion(raw, &cached)) return true;
  return cached <= version;
}

bool Client::shouldReplaceWith(const std::string& key, int64_t docVersion, int64_t version) {
  return replacesCached(key, docVersion, version, versionsKnown_, maxCachedVersion_);
}

bool Client::replacesCached(const std::string& key, int64_t docVersion, int64_t version, bool versionsKnown,
                            int64_t maxCachedVersion) const {
  if (versionsKnown && docVersion > maxCachedVersion) return true;
  std::string raw;
  if (!cache_->get(key, &raw)) return true;
  int64_t cached;
  if (!readCachedVersion(raw, &cached)) return true;
  // The cache holds this very version of the document (versions are the
  // backend's commits): writing it again would only cost the store its
  // bytes, a whole collection's on a sync of what the cache already has.
  if (cached == docVersion) {
    bool exists;
    std::string_view fields;
    int64_t blob, blobWrite;
    if (readCachedFields(raw, &exists, &fields, &blob, &blobWrite) && exists) return false;
  }
  return cached <= version;
}

bool Client::putRemote(leveldb::WriteBatch& batch, const ResourcePath& path, const wire::Document* doc,
                       int64_t version, std::string* fieldsOut) {
  if (doc) {
    const std::string pathBytes = doc->path().SerializeAsString();
    const std::string time = doc->update_time().SerializeAsString();
    return putRemote(batch, path, RawDocument{pathBytes, doc->fields(), time, doc->version()}, version, fieldsOut);
  }
  // A known absence.
  std::string key = DocumentStore::documentKey(path);
  bool replace = shouldReplace(key, version);
  noteCachedVersion(version);
  if (replace) {
    std::string record;
    wire::Path p;
    encodePath(path, &p);
    encodeCachedDocument(p, {}, version, nullptr, record);
    batch.Put(key, record);
  }
  if (fieldsOut) fieldsOut->clear();
  return replace;
}

bool Client::putRemote(leveldb::WriteBatch& batch, const ResourcePath& path, const RawDocument& doc, int64_t version,
                       std::string* fieldsOut) {
  std::string key = DocumentStore::documentKey(path);
  // The fields come as the peer stored them: checked before the cache takes them.
  bool plain, laidOut = false;
  if (!checkEncodedMap(doc.fields, &plain, &laidOut))
    throw DocdbError(ErrorCode::DataLoss, "unreadable document from the server");
  bool replace = shouldReplaceWith(key, doc.version, version);
  noteCachedVersion(version);
  if (replace) {
    std::string record;
    encodeCachedDocument(doc.path, decodeRawTimestamp(doc.updateTime), doc.version, &doc.fields, record, laidOut);
    batch.Put(key, record);
  }
  if (fieldsOut) fieldsOut->assign(doc.fields);
  return replace;
}

QuerySnapshot Client::makeQuerySnapshot(std::vector<LocalDoc>&& docs, bool fromCache) {
  QuerySnapshot s;
  auto self = shared_from_this();
  s.documents.reserve(docs.size());
  s.documentChanges.reserve(docs.size());
  for (auto& d : docs) {
    s.metadata.hasPendingWrites = s.metadata.hasPendingWrites || d.pending;
    s.documents.emplace_back(self, std::move(d.path), std::move(d.fields), SnapshotMetadata{fromCache, d.pending});
  }
  s.metadata.fromCache = fromCache;
  for (size_t i = 0; i < s.documents.size(); ++i)
    s.documentChanges.push_back({DocumentChange::Type::Added, s.documents[i], -1, int(i)});
  return s;
}

// ---- listeners ----

void Client::deliver(Listener& l, Task call, Outbox& out) {
  // Outboxes are flushed after mu_ is let go, so two threads may post their
  // tasks out of order: each task calls the oldest snapshot not yet called,
  // and each snapshot's changes follow from the one before.
  {
    MutexLock lock(l.mailbox->mu);
    l.mailbox->calls.push_back(std::move(call));
  }
  out.emplace_back(l.executor, [mailbox = l.mailbox] {
    Task next;
    {
      MutexLock lock(mailbox->mu);
      next = std::move(mailbox->calls.front());
      mailbox->calls.pop_front();
    }
    next();
  });
}

void Client::recomputeListener(Listener& l, Outbox& out) {
  bool fromCache = !(l.synced && connected_);
  auto self = shared_from_this();
  if (l.isDocument) {
    bool pending = false;
    auto doc = localDocument(l.docPath, &pending);
    std::vector<LocalDoc> now;
    if (doc) now.push_back(std::move(*doc));
    SnapshotMetadata meta{fromCache, pending};
    if (l.sentAny && meta == l.lastMeta && sameDocs(now, l.last)) return;
    l.sentAny = true;
    l.lastMeta = meta;
    std::shared_ptr<const DocumentData> data;
    if (!now.empty()) data = now[0].fields;
    l.last = ResultList(std::move(now));
    DocumentSnapshot snap(self, l.docPath, std::move(data), meta);
    auto cb = l.documentCallback;
    auto active = l.active;
    deliver(l, [cb, active, snap] {
      if (*active) cb(snap, Status());
    }, out);
    return;
  }
  std::vector<LocalDoc> now = localQuery(*l.query);
  SnapshotMetadata meta{fromCache, false};
  for (auto& d : now) meta.hasPendingWrites = meta.hasPendingWrites || d.pending;
  if (l.sentAny && meta == l.lastMeta && sameDocs(now, l.last)) return;
  QuerySnapshot snap;
  snap.metadata = meta;
  std::unordered_map<std::string, std::pair<int, const LocalDoc*>> oldIndex;
  {
    int i = 0;
    l.last.forEach([&](const LocalDoc& d) { oldIndex.emplace(d.path.canonical(), std::pair{i++, &d}); });
  }
  std::set<std::string> present;
  for (auto& d : now) present.insert(d.path.canonical());
  {
    int i = 0;
    l.last.forEach([&](const LocalDoc& d) {
      if (!present.count(d.path.canonical()))
        snap.documentChanges.push_back({DocumentChange::Type::Removed, snapshotOf(self, d, fromCache), i, -1});
      ++i;
    });
  }
  for (size_t i = 0; i < now.size(); ++i) {
    auto it = oldIndex.find(now[i].path.canonical());
    if (it == oldIndex.end()) {
      snap.documentChanges.push_back({DocumentChange::Type::Added, snapshotOf(self, now[i], fromCache), -1, int(i)});
    } else {
      const LocalDoc& old = *it->second.second;
      if (!old.fields->sameAs(*now[i].fields) || old.pending != now[i].pending)
        snap.documentChanges.push_back(
            {DocumentChange::Type::Modified, snapshotOf(self, now[i], fromCache), it->second.first, int(i)});
    }
  }
  l.sentAny = true;
  l.lastMeta = meta;
  l.pendingDocs = 0;
  for (auto& d : now) l.pendingDocs += d.pending;
  l.last = ResultList(std::move(now));
  l.byId.clear();
  l.byIdBuilt = false;
  snap.documents = QueryDocuments(std::make_shared<ResultDocuments>(self, l.last, fromCache));
  auto cb = l.queryCallback;
  auto active = l.active;
  deliver(l, [cb, active, snap = std::move(snap)] {
    if (*active) cb(snap, Status());
  }, out);
}

void Client::applyChanges(Listener& l, const std::vector<const ResourcePath*>& paths, Outbox& out) {
  const QueryPlan& plan = *l.query;
  // A limit lets documents outside the last result in when one leaves it.
  if (!l.sentAny || plan.limit > 0) return recomputeListener(l, out);
  bool fromCache = !(l.synced && connected_);
  auto self = shared_from_this();
  bool byIdOnly = l.orders.size() == 1 && l.orders[0].field.isDocumentId();
  if (!byIdOnly && !l.byIdBuilt) {
    l.byId.reserve(l.last.size());
    l.last.forEach([&](const LocalDoc& d) { l.byId.emplace(d.path.lastSegment(), d.fields); });
    l.byIdBuilt = true;
  }
  // Where a document goes in the result by its order.
  auto placeOf = [&](const ResourcePath& path, const DocumentData& data) {
    return l.last.partitionPoint([&](const LocalDoc& d) {
      return QueryPlan::compare(l.orders, d.path, *d.fields, path, data) < 0;
    });
  };
  // Where a document of the result is in it, found by its order.
  auto locate = [&](const ResourcePath& path, const DocumentData& data) -> std::optional<size_t> {
    size_t at = placeOf(path, data);
    if (at == l.last.size() || !(l.last[at].path == path)) return std::nullopt;
    return at;
  };
  std::vector<size_t> removed;  // positions in the last result
  struct Entered {
    LocalDoc doc;
    std::optional<size_t> was;
  };
  std::vector<Entered> entered;
  std::set<std::string_view> done;
  for (const ResourcePath* p : paths) {
    if (!done.insert(p->lastSegment()).second) continue;
    std::optional<size_t> was;
    if (byIdOnly) {
      if (!l.last.empty()) was = locate(*p, *l.last.front().fields);
    } else {
      auto it = l.byId.find(p->lastSegment());
      if (it != l.byId.end()) was = locate(*p, *it->second);
    }
    bool pending = false;
    std::optional<LocalDoc> now = localDocument(*p, &pending);
    if (now && !(plan.matches(Document{now->path, now->fields, {}, 0}) &&
                 plan.withinCursors(l.orders, now->path, *now->fields)))
      now.reset();
    if (was) {
      const LocalDoc& old = l.last[*was];
      if (now && old.pending == now->pending && old.fields->sameAs(*now->fields)) continue;
      removed.push_back(*was);
    }
    if (now) entered.push_back(Entered{std::move(*now), was});
  }
  SnapshotMetadata meta{fromCache, false};
  size_t pendingDocs = l.pendingDocs;
  for (size_t i : removed) pendingDocs -= l.last[i].pending;
  for (auto& e : entered) pendingDocs += e.doc.pending;
  meta.hasPendingWrites = pendingDocs > 0;
  if (removed.empty() && entered.empty() && meta == l.lastMeta) return;

  QuerySnapshot snap;
  snap.metadata = meta;
  std::sort(removed.begin(), removed.end());
  std::set<size_t> stayed;
  for (auto& en : entered)
    if (en.was) stayed.insert(*en.was);
  for (size_t i : removed)
    if (!stayed.count(i))
      snap.documentChanges.push_back({DocumentChange::Type::Removed, snapshotOf(self, l.last[i], fromCache), int(i), -1});
  std::sort(entered.begin(), entered.end(), [&](const Entered& a, const Entered& b) {
    return QueryPlan::compare(l.orders, a.doc.path, *a.doc.fields, b.doc.path, *b.doc.fields) < 0;
  });
  if (!byIdOnly) {
    for (size_t i : removed) l.byId.erase(l.last[i].path.lastSegment());
    for (auto& e : entered) l.byId.insert_or_assign(e.doc.path.lastSegment(), e.doc.fields);
  }
  // The new result: what left or changed taken out, then what entered put
  // in at its place, in order, so each one's place is its place in the end.
  for (auto i = removed.rbegin(); i != removed.rend(); ++i) l.last.erase(*i);
  for (auto& en : entered) {
    size_t at = placeOf(en.doc.path, *en.doc.fields);
    if (en.was)
      snap.documentChanges.push_back(
          {DocumentChange::Type::Modified, snapshotOf(self, en.doc, fromCache), int(*en.was), int(at)});
    else
      snap.documentChanges.push_back({DocumentChange::Type::Added, snapshotOf(self, en.doc, fromCache), -1, int(at)});
    l.last.insert(at, std::move(en.doc));
  }
  snap.documents = QueryDocuments(std::make_shared<ResultDocuments>(self, l.last, fromCache));
  l.pendingDocs = pendingDocs;
  l.lastMeta = meta;
  auto cb = l.queryCallback;
  auto active = l.active;
  deliver(l, [cb, active, snap = std::move(snap)] {
    if (*active) cb(snap, Status());
  }, out);
}

void Client::recompute(const std::vector<ResourcePath>& paths, Outbox& out) {
  std::vector<const ResourcePath*> touched;
  for (auto& [id, l] : listeners_) {
    if (l.isDocument) {
      if (std::find(paths.begin(), paths.end(), l.docPath) != paths.end()) recomputeListener(l, out);
      continue;
    }
    touched.clear();
    for (auto& p : paths)
      if (p.isChildOf(l.query->collection)) touched.push_back(&p);
    if (!touched.empty()) applyChanges(l, touched, out);
  }
}

void Client::recompute(const std::vector<Write>& writes, Outbox& out) {
  std::vector<const ResourcePath*> touched;
  for (auto& [id, l] : listeners_) {
    if (l.isDocument) {
      if (std::any_of(writes.begin(), writes.end(), [&l = l](const Write& w) { return w.path == l.docPath; }))
        recomputeListener(l, out);
      continue;
    }
    touched.clear();
    for (auto& w : writes)
      if (w.path.isChildOf(l.query->collection)) touched.push_back(&w.path);
    if (!touched.empty()) applyChanges(l, touched, out);
  }
}

void Client::recomputeCollection(const ResourcePath& collection, Outbox& out) {
  for (auto& [id, l] : listeners_)
    if (!l.isDocument && l.query->collection == collection) recomputeListener(l, out);
}

void Client::recomputeAll(Outbox& out) {
  for (auto& [id, l] : listeners_) recomputeListener(l, out);
}

uint64_t Client::listenDocument(const ResourcePath& path, DocumentCallback callback, Executor executor) {
  Outbox out;
  uint64_t id;
  {
    MutexLock lock(mu_);
    if (closed_) throw DocdbError(closedStatus());
    id = nextListenerId_++;
    Listener& l = listeners_[id];
    l.id = id;
    l.isDocument = true;
    l.docPath = path;
    l.documentCallback = std::move(callback);
    l.executor = resolve(std::move(executor));
    l.active = std::make_shared<std::atomic<bool>>(true);
    recomputeListener(l, out);
    if (connected_) {
      auto self = shared_from_this();
      remote_->post([self, id] { self->syncListener(id); });
    }
  }
  flush(out);
  return id;
}

namespace {
// The cache keeps no commit versions of pending writes to filter on, and a
// server answer is merged with the cache: only the client's own catch-up read
// (catchUpArrivals) asks the backend for it.
void refuseCommitVersionFilters(const QueryPlan& query) {
  for (auto& f : query.filters)
    if (isCommitVersionField(f.field))
      throw DocdbError(ErrorCode::InvalidArgument, "queries do not filter on the commit version");
}
}  // namespace

uint64_t Client::listenQuery(std::shared_ptr<const QueryPlan> query, QueryCallback callback, Executor executor) {
  query->validate();
  refuseCommitVersionFilters(*query);
  Outbox out;
  uint64_t id;
  {
    MutexLock lock(mu_);
    if (closed_) throw DocdbError(closedStatus());
    id = nextListenerId_++;
    Listener& l = listeners_[id];
    l.id = id;
    l.orders = query->effectiveOrders();
    l.query = std::move(query);
    l.queryCallback = std::move(callback);
    l.executor = resolve(std::move(executor));
    l.active = std::make_shared<std::atomic<bool>>(true);
    recomputeListener(l, out);
    if (connected_) {
      auto self = shared_from_this();
      remote_->post([self, id] { self->syncListener(id); });
    }
  }
  flush(out);
  return id;
}

uint64_t Client::listenArrivals(const ResourcePath& collection, ArrivalCallback callback, Executor executor) {
  if (!collection.isCollection()) throw DocdbError(ErrorCode::InvalidArgument, "not a collection path");
  MutexLock lock(mu_);
  if (closed_) throw DocdbError(closedStatus());
  uint64_t id = nextListenerId_++;
  Arrivals& a = arrivals_[id];
  a.collection = collection;
  a.callback = std::move(callback);
  a.executor = resolve(std::move(executor));
  a.active = std::make_shared<std::atomic<bool>>(true);
  if (connected_) {
    // What commits come next, the stream brings.
    a.after = streamVersion_;
    a.caughtUp = true;
  } else {
    // The backend was at least at the newest version cached when the call
    // came: commits after that are read once the backend answers.
    a.after = std::max(streamVersion_, newestCachedVersion(collection));
  }
  return id;
}

int64_t Client::newestCachedVersion(const ResourcePath& collection) {
  std::vector<int64_t> newest(DocumentStore::scanThreads(), 0);
  try {
    cache_->scanInParts(DocumentStore::collectionPrefix(collection), newest.size(),
                        [&](size_t at, std::string_view, std::string_view v) {
                          int64_t version;
                          if (readCachedVersion(v, &version)) newest[at] = std::max(newest[at], version);
                        });
  } catch (const DocdbError& e) {
    std::cerr << "docdb: " << e.what() << "\n";  // the catch-up then reads more than it must
  }
  return *std::max_element(newest.begin(), newest.end());
}

void Client::deliverArrivals(Arrivals& a, std::vector<std::string> ids, Outbox& out) {
  {
    MutexLock lock(a.mailbox->mu);
    a.mailbox->calls.push_back([callback = a.callback, active = a.active, ids = std::move(ids)] {
      if (*active) callback(ids);
    });
  }
  out.emplace_back(a.executor, [mailbox = a.mailbox] {
    Task next;
    {
      MutexLock lock(mailbox->mu);
      next = std::move(mailbox->calls.front());
      mailbox->calls.pop_front();
    }
    next();
  });
}

void Client::removeListener(uint64_t id) {
  MutexLock lock(mu_);
  if (auto a = arrivals_.find(id); a != arrivals_.end()) {
    *a->second.active = false;
    arrivals_.erase(a);
    return;
  }
  auto it = listeners_.find(id);
  if (it == listeners_.end()) return;
  *it->second.active = false;
  listeners_.erase(it);
}

// ---- writes ----

void Client::commit(std::vector<Write> writes, Completion completion, Executor executor, bool validated,
                    std::string encoded, bool laidOut) {
  if (!validated)
    for (auto& w : writes) validateWrite(w);
  Outbox out;
  int64_t id = 0;
  std::string clientId;  // the signed-in account's, as the batch was made
  auto batch = std::make_shared<const std::vector<Write>>(std::move(writes));
  {
    MutexLock lock(mu_);
    if (closed_ || stopping_) {
      if (completion) out.emplace_back(resolve(std::move(executor)), [completion] { completion(closedStatus()); });
    } else {
      // Queued in id order; stored below, outside the lock.
      id = nextBatchId_++;
      ++storing_;
      PendingBatch& queued = pending_.emplace_back();
      queued.id = id;
      queued.writes = batch;
      queued.clientId = clientId = clientId_;
      if (completion) completions_[id] = Callback{std::move(completion), resolve(std::move(executor))};
      recompute(*batch, out);
    }
  }
  if (id == 0) {
    flush(out);
    return;
  }
  // The record (what is stored and sent, byte for byte) of the writes the
  // batch encoded as they were added, stored before the call returns; leveldb
  // writes the records of concurrent commits together.
  if (encoded.empty()) {
    encoded = encodeCommitRecord(clientId, id, *batch);
    laidOut = false;
  } else {
    finishCommitRecord(encoded, clientId, id);
  }
  if (encoded.size() >= kLargeRecord) recordSizeHint_.store(encoded.size(), std::memory_order_relaxed);
  auto record = std::make_shared<const std::string>(std::move(encoded));
  // Summed here, beside the other committing threads, rather than by the
  // one storing the records of all.
  const uint32_t sum = crc32c(*record);
  Status stored = storeRecord(id, *record, sum);
  std::function<void(const Status&)> handler;
  {
    MutexLock lock(mu_);
    // Still queued: nothing is sent or leaves the queue before it is stored.
    auto at = std::lower_bound(pending_.begin(), pending_.end(), id,
                               [](const PendingBatch& b, int64_t v) { return b.id < v; });
    if (stored.ok()) {
      at->record = std::move(record);
      at->sum = sum;
      at->summed = true;
      at->laidOut = laidOut;
    } else {
      pending_.erase(at);
      auto it = completions_.find(id);
      if (it != completions_.end()) {
        auto c = it->second.completion;
        out.emplace_back(it->second.executor, [c, stored] { c(stored); });
        completions_.erase(it);
      }
      localFailure_ = stored;
      recompute(*batch, out);
      settleWaiters(out);
      handler = rejectionHandler_;
    }
    --storing_;
  }
  cv_.notifyAll();
  if (!stored.ok()) {
    if (handler)
      handler(stored);
    else
      std::cerr << "docdb: a write could not be stored and was rolled back: " << stored.toString() << "\n";
  }
  // Callbacks may write again (an inline executor runs them right here).
  flush(out);
}

void Client::settleWaiters(Outbox& out) {
  // Writes held for another account do not hold those waiting for this one's.
  auto first = std::find_if(pending_.begin(), pending_.end(), [](const PendingBatch& b) { return !b.held; });
  int64_t firstPending = first == pending_.end() ? INT64_MAX : first->id;
  for (auto it = waiters_.begin(); it != waiters_.end();) {
    if (it->first < firstPending) {
      auto c = it->second.completion;
      out.emplace_back(it->second.executor, [c] { c(Status()); });
      it = waiters_.erase(it);
    } else {
      ++it;
    }
  }
}

void Client::waitForPendingWrites(Completion completion, Executor executor) {
  Outbox out;
  {
    MutexLock lock(mu_);
    Executor e = resolve(std::move(executor));
    if (closed_) {
      out.emplace_back(e, [completion] { completion(closedStatus()); });
    } else if (!ackFailure_.ok() && !pending_.empty()) {
      out.emplace_back(e, [completion, failure = ackFailure_] { completion(failure); });
    } else if (sendFailure_.code() == ErrorCode::ResourceExhausted && !remoteBackend_ && !pending_.empty()) {
      out.emplace_back(e, [completion, failure = sendFailure_] { completion(failure); });
    } else {
      waiters_.emplace_back(nextBatchId_ - 1, Callback{std::move(completion), e});
    }
  }
  if (!out.empty()) {
    flush(out);
    return;
  }
  // Settled on the acknowledgements' queue: a batch that has just left the
  // queue may not have handed on its completion yet, and a waiter is told
  // only after the completions of the writes it waits for.
  auto settle = [self = shared_from_this()] {
    Outbox settled;
    {
      MutexLock lock(self->mu_);
      self->settleWaiters(settled);
    }
    self->flush(settled);
  };
  if (!acks_->post(settle)) settle();
}

// Sends stored batches in order, one send at a time. Acknowledgements are
// applied in order on their own queue.
void Client::writerLoop() {
  struct InFlight {
    std::vector<PendingBatch> batches;
    grpc::ClientContext ctx;
    std::shared_ptr<grpc::ByteBuffer> response = std::make_shared<grpc::ByteBuffer>();
    grpc::Status status;
    bool done = false;
    uint64_t as = 0;  // accountSwitches_ when it went out
  };
  // Batches waiting when a send goes out travel together (up to a limit), so
  // the backend works through them without a round trip for each.
  constexpr size_t kMaxBatchesPerSend = 8;
  constexpr size_t kMaxBytesPerSend = 16 << 20;
  // The longest a send waits for batches still storing behind it.
  constexpr auto kJoinWait = std::chrono::milliseconds(20);
  constexpr auto kNoJoin = std::chrono::steady_clock::time_point::max();
  auto joinUntil = kNoJoin;
  std::unique_ptr<InFlight> flight;
  int backoffMs = 5;
  MutexLock lock(mu_);
  // The last batch answered of those the signed-in account sends.
  int64_t lastSent = 0;
  uint64_t sentAs = accountSwitches_;
  // Completions owed once mu_ is let go.
  Outbox told;
  // A failure other than being offline is said, not only retried.
  auto noteSendFailure = [&](const grpc::Status& st) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    if (st.error_code() == grpc::StatusCode::UNAVAILABLE || st.error_code() == grpc::StatusCode::CANCELLED) return;
    Status failure = fromGrpc(st);
    if (sendFailure_.code() != failure.code())
      std::cerr << "docdb: writes stay pending, the backend fails them: " << failure.toString() << "\n";
    sendFailure_ = failure;
    // The local backend's full disk: the writes stay pending and go again,
    // but each caller, and each waiter, hears of it now, as for the cache's.
    if (failure.code() != ErrorCode::ResourceExhausted || remoteBackend_) return;
    for (auto& [id, cb] : completions_) {
      auto c = cb.completion;
      told.emplace_back(cb.executor, [c, failure] { c(failure); });
    }
    completions_.clear();
    for (auto& [id, cb] : waiters_) {
      auto c = cb.completion;
      told.emplace_back(cb.executor, [c, failure] { c(failure); });
    }
    waiters_.clear();
  };
  auto retryAt = std::chrono::steady_clock::time_point::min();
  // The team server refuses a batch over one of its limits for good (a
  // local backend's full disk passes): it is rolled back, said, and the
  // batches behind it go on. A whole send refused so goes again a batch at a
  // time, so that only the batch over the limit is given up.
  const bool limitsAreFinal = remoteBackend_ != nullptr;
  auto retried = [&](const grpc::Status& s) {
    return isTransient(s) && !(limitsAreFinal && s.error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED);
  };
  int64_t singlyThrough = 0;
  while (true) {
    if (flight && flight->done) {
      {
        MutexLock c(ctxMu_);
        commitCtx_ = nullptr;
      }
      grpc::Status st = flight->status;
      std::vector<RawOutcome> outcomes;
      grpc::Slice whole;
      if (st.ok() && (!flight->response->DumpToSingleSlice(&whole).ok() ||
                      !parseCommitOutcomes(std::string_view(reinterpret_cast<const char*>(whole.begin()), whole.size()),
                                           &outcomes) ||
                      outcomes.size() != flight->batches.size()))
        st = grpc::Status(grpc::StatusCode::INTERNAL, "unreadable answer to a commit");
      if (!st.ok() && !retried(st) && isTransient(st) && flight->batches.size() > 1) {
        singlyThrough = flight->batches.back().id;
        flight.reset();
        continue;
      }
      if (!st.ok() && retried(st)) {
        noteSendFailure(st);
        retryAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(backoffMs);
        backoffMs = std::min(backoffMs * 2, 200);
      } else {
        if (st.ok()) sendFailure_ = Status();
        backoffMs = 5;
        // The batches of one answer are acknowledged together: one cache write for all.
        std::vector<Answered> answered;
        for (size_t i = 0; i < flight->batches.size(); ++i) {
          const PendingBatch& batch = flight->batches[i];
          Status result = fromGrpc(st);
          std::string answer;
          if (st.ok()) {
            grpc::Status one(grpc::StatusCode(outcomes[i].code), std::string(outcomes[i].message));
            if (!one.ok() && retried(one)) {
              // Not applied, nor any after it: sent again from here.
              noteSendFailure(one);
              retryAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(backoffMs);
              break;
            }
            result = fromGrpc(one);
            answer = std::string(outcomes[i].response);
          }
          if (flight->as == accountSwitches_) lastSent = batch.id;
          answered.push_back(Answered{std::move(flight->batches[i]), std::move(answer), result});
        }
        if (!answered.empty())
          acks_->post([this, answered = std::move(answered)]() mutable { acknowledge(std::move(answered)); });
      }
      flight.reset();
      if (!told.empty()) {
        Outbox now = std::move(told);
        told.clear();
        lock.unlock();
        flush(now);
        lock.lock();
      }
      continue;
    }
    // Another account's batches wait, whatever came of them so far; this
    // one's held before go first (sent again, one answered but not yet
    // acknowledged is answered again and changes nothing).
    if (sentAs != accountSwitches_) {
      sentAs = accountSwitches_;
      lastSent = 0;
    }
    // The stored batches after the last one sent; a batch still storing
    // holds back those after it.
    auto next = std::upper_bound(pending_.begin(), pending_.end(), lastSent,
                                 [](int64_t v, const PendingBatch& b) { return v < b.id; });
    while (next != pending_.end() && next->held) ++next;
    bool sendable = next != pending_.end() && next->record;
    if (!flight && !stopping_ && !switchingAccount_ && sendable && std::chrono::steady_clock::now() >= retryAt) {
      // A batch storing its record right behind the stored ones is waited
      // for, a little: both go in one send, and the backend syncs its disk
      // once for them instead of once each (commits from several threads
      // store their records at about the same time).
      size_t stored = 0;
      auto after = next;
      for (; after != pending_.end() && after->record && stored < kMaxBatchesPerSend; ++after) stored += !after->held;
      const auto now = std::chrono::steady_clock::now();
      if (stored < kMaxBatchesPerSend && after != pending_.end() && !after->record) {
        if (joinUntil == kNoJoin) joinUntil = now + kJoinWait;
        if (now < joinUntil) {
          cv_.waitUntil(mu_, joinUntil);
          continue;
        }
      }
      joinUntil = kNoJoin;
      flight = std::make_unique<InFlight>();
      flight->as = accountSwitches_;
      size_t bytes = 0;
      std::vector<PendingBatch> unread;
      for (auto it = next; it != pending_.end() && it->record; ++it) {
        if (it->held) continue;
        if (flight->batches.size() == kMaxBatchesPerSend || (!flight->batches.empty() && it->id <= singlyThrough) ||
            (!flight->batches.empty() && bytes + it->record->size() > kMaxBytesPerSend))
          break;
        bytes += it->record->size();
        if (!it->parts) {
          it->parts = std::make_shared<RecordParts>();
          unread.push_back(*it);
        }
        flight->batches.push_back(*it);
      }
      // Read before the answer comes, on the queue its acknowledgement takes
      // (posted ahead of it): after the last store only the answer's own
      // part is left to do.
      if (!unread.empty())
        acks_->post([unread = std::move(unread)] {
          for (const PendingBatch& b : unread) readParts(b, *b.parts);
        });
      {
        MutexLock c(ctxMu_);
        commitCtx_ = &flight->ctx;
      }
      InFlight* f = flight.get();
      sending_ = true;
      lock.unlock();
      sendCommit(f->ctx, f->batches, f->response.get(), [this, f](grpc::Status s) {
        MutexLock l(mu_);
        f->status = std::move(s);
        f->done = true;
        sending_ = false;
        cv_.notifyAll();
      });
      lock.lock();
      continue;
    }
    if (stopping_ && !flight) return;
    if (!flight && !stopping_ && sendable)
      cv_.waitUntil(mu_, retryAt);
    else
      cv_.wait(mu_);
  }
}

Status Client::storeRecord(int64_t id, const std::string& record, uint32_t sum) {
  StoringRecord self{id, &record, sum, Status()};
  std::vector<StoringRecord*> group;
  {
    MutexLock lock(storeMu_);
    storeQueue_.push_back(&self);
    while (!self.done && (self.taken || storeBusy_)) storeCv_.wait(storeMu_);
    if (self.taken) {
      while (!self.done) storeCv_.wait(storeMu_);
      return self.result;
    }
    // In front: this thread stores its own record and what waits, the
    // oldest first, up to a limit.
    storeBusy_ = true;
    auto end = std::find(storeQueue_.begin(), storeQueue_.end(), &self) + 1;
    size_t bytes = 0;
    for (auto it = storeQueue_.begin(); it != end; ++it) bytes += (*it)->record->size();
    for (; end != storeQueue_.end() && bytes + (*end)->record->size() <= kMaxStoreGroupBytes; ++end)
      bytes += (*end)->record->size();
    group.assign(storeQueue_.begin(), end);
    storeQueue_.erase(storeQueue_.begin(), end);
    for (StoringRecord* r : group) r->taken = true;
  }
  // Reused by this thread: a fresh one of a batch's size costs more in page
  // faults than the copying itself.
  thread_local leveldb::WriteBatch b;
  b.Clear();
  int64_t highest = 0;
  uint64_t mark = 0;
  Status result;
  auto attempt = [&](auto&& step) {
    try {
      step();
    } catch (const DocdbError& e) {
      result = e.status();
    } catch (const std::exception& e) {
      result = Status(ErrorCode::Internal, std::string("cannot store a write in the local cache: ") + e.what());
    }
  };
  // On the disk before the commit returns: a power cut keeps what was saved.
  // Whatever fails, the records that wait here are answered.
  attempt([&] {
    for (const StoringRecord* r : group) {
      b.Put(batchKey(r->id), *r->record);
      b.Put(sumKey(r->id), sumBytes(r->sum));
      highest = std::max(highest, r->id);
    }
    mark = cache_->writeToSync(b);
  });
  // Each committing thread keeps one; a big batch's memory goes back.
  if (b.ApproximateSize() > (4 << 20)) b = leveldb::WriteBatch();
  {
    MutexLock lock(storeMu_);
    storeBusy_ = false;
  }
  storeCv_.notifyAll();
  if (result.ok()) attempt([&] { cache_->syncThrough(mark); });
  if (result.ok()) markStored(highest);
  {
    MutexLock lock(storeMu_);
    for (StoringRecord* r : group) {
      r->result = result;
      r->done = true;
    }
  }
  storeCv_.notifyAll();
  return self.result;
}

void Client::sendCommit(grpc::ClientContext& ctx, const std::vector<PendingBatch>& batches,
                        grpc::ByteBuffer* response, std::function<void(grpc::Status)> done) {
  // A wire::CommitBatches whose slices hold the records themselves: no copy
  // on the way to the backend.
  std::vector<grpc::Slice> slices;
  slices.reserve(batches.size() * 2);
  for (auto& b : batches) {
    std::string head(1, char((1 << 3) | 2));  // field 1, length-delimited
    for (uint64_t n = b.record->size(); ; n >>= 7) {
      if (n < 0x80) {
        head += char(n);
        break;
      }
      head += char((n & 0x7f) | 0x80);
    }
    slices.emplace_back(head);
    auto* keep = new std::shared_ptr<const std::string>(b.record);
    slices.emplace_back(
        const_cast<char*>(b.record->data()), b.record->size(),
        [](void* p) {
          auto* record = static_cast<std::shared_ptr<const std::string>*>(p);
          sanitizerAcquire((*record)->data());
          delete record;
        },
        keep);
  }
  // Read only until the call ends.
  auto request = std::make_shared<grpc::ByteBuffer>(slices.data(), slices.size());
  rpc_->generic->UnaryCall(&ctx, "/platform.docdb.wire.DocumentService/Commit", grpc::StubOptions(), request.get(),
                           response, [request, done = std::move(done)](grpc::Status s) { done(std::move(s)); });
}

void Client::readParts(const PendingBatch& batch, RecordParts& parts) {
  std::string_view client;
  int64_t id;
  parts.raw.clear();
  parseCommitRecord(*batch.record, &client, &id, &parts.raw);
  const auto& writes = *batch.writes;
  parts.keys.clear();
  parts.keys.reserve(parts.raw.size());
  for (size_t i = 0; i < parts.raw.size(); ++i) {
    std::string key;
    try {
      if (i < writes.size()) key = DocumentStore::documentKey(writes[i].path);
    } catch (const DocdbError&) {
    }
    parts.keys.push_back(std::move(key));
  }
  parts.read = true;
}

void Client::acknowledge(std::vector<Answered> answered) {
  // Encoded outside the lock; versions are checked under it.
  struct Put {
    std::string key;
    int64_t version;
    std::string value;
    bool pointsAtRecord = false;
  };
  struct Prepared {
    std::vector<Put> puts;
    std::vector<RawWrite> raw;  // the record's writes, pointing into it
    std::string marker;         // what the record's marker holds, should it be kept
    bool laidOut = false;
    bool keepRecord = false;
  };
  std::vector<Prepared> prepared(answered.size());
  // An answer may bring another client's change along with this client's
  // write (a merge over a version it had not seen yet): for the arrival
  // listeners that is an arrival, which no stream event or catch-up read
  // reports once the cache holds the answer's newer version.
  std::vector<ResourcePath> listened;
  {
    MutexLock lock(mu_);
    for (auto& [id, a] : arrivals_) listened.push_back(a.collection);
  }
  std::unordered_map<std::string, Map> answeredFields;  // this answer's documents, for later writes to them in it
  std::vector<ResourcePath> broughtAlong;
  auto listenedTo = [&](const ResourcePath& path) {
    return std::any_of(listened.begin(), listened.end(), [&](const ResourcePath& c) { return path.isChildOf(c); });
  };
  for (size_t n = 0; n < answered.size(); ++n) {
    PendingBatch& batch = answered[n].batch;
    Status& result = answered[n].result;
    Prepared& p = prepared[n];
    auto& puts = p.puts;
    auto& raw = p.raw;
    Timestamp commitTime;
    int64_t commitVersion = 0;
    std::vector<RawResult> results;
    if (result.ok() && !parseCommitAnswer(answered[n].answer, &commitTime, &commitVersion, &results))
      result = Status(ErrorCode::Internal, "unreadable answer to a commit");
    // Refused as made over values changed since: the answer brings them, for the cache.
    answered[n].conflict = result.code() == ErrorCode::FailedPrecondition && !answered[n].answer.empty() &&
                           parseCommitAnswer(answered[n].answer, &commitTime, &commitVersion, &results);
    if (result.ok() || answered[n].conflict) {
      const auto& writes = *batch.writes;
      // Read when it was sent, else now.
      RecordParts own;
      RecordParts* parts = batch.parts && batch.parts->read ? batch.parts.get() : nullptr;
      if (!parts) {
        readParts(batch, own);
        parts = &own;
      }
      raw = parts == &own ? std::move(own.raw) : parts->raw;
      puts.reserve(results.size());
      for (auto& r : results) {
        // The write the answer names, when it is of this document.
        size_t at = raw.size();
        if (r.writeIndex >= 0 && size_t(r.writeIndex) < raw.size() && raw[size_t(r.writeIndex)].path == r.path)
          at = size_t(r.writeIndex);
        for (size_t i = raw.size(); at == raw.size() && i-- > 0;)
          if (raw[i].path == r.path) at = i;
        const RawWrite* written = at < raw.size() ? &raw[at] : nullptr;
        // Each write's key is taken once; made again should a second
        // result name the same write.
        std::string key = written ? std::exchange(parts->keys[at], std::string()) : std::string();
        if (key.empty()) {
          try {
            key = written ? DocumentStore::documentKey(writes[at].path) : DocumentStore::documentKey(decodeRawPath(r.path));
          } catch (const DocdbError&) {
            continue;
          }
        }
        int64_t version = commitVersion;
        std::string record;
        // A document stored as written points at the write in the record,
        // which is kept: its bytes are written once, not again on every ack.
        bool pointsAtRecord = r.exists && r.sameAsWritten && written && storesFieldsWhole(written->kind);
        if (pointsAtRecord) {
          encodeCachedReference(r.path, commitTime, version, batch.id, int64_t(at), record);
        } else if (r.exists && r.sameAsWritten && written) {
          encodeCachedDocument(r.path, commitTime, version, &written->fields, record);
        } else if (r.exists) {
          wire::Document d;
          if (r.document.empty() || !d.ParseFromArray(r.document.data(), int(r.document.size()))) continue;
          version = d.version();
          bool plain, laidOut;
          std::string_view f = d.fields();
          if (!checkEncodedMap(f, &plain, &laidOut)) continue;
          encodeCachedDocument(d.path(), decodeTimestamp(d.update_time()), version, &f, record, laidOut);
          if (written && listenedTo(writes[at].path)) {
            // What this write made of the version this client had, beside what the backend made of its own.
            std::optional<Map> had;
            if (auto it = answeredFields.find(key); it != answeredFields.end()) had = it->second;
            else had = cachedMap(key);
            Map answeredDoc;
            if (decodeFields(f, answeredDoc)) {
              const auto made = applyWrite(had, writes[at], commitTime);
              if (!made || *made != answeredDoc) broughtAlong.push_back(writes[at].path);
              answeredFields[key] = std::move(answeredDoc);
            }
          }
        } else {
          encodeCachedDocument(r.path, {}, version, nullptr, record);
        }
        if (!(r.exists && !r.sameAsWritten)) answeredFields.erase(key);
        puts.push_back(Put{std::move(key), version, std::move(record), pointsAtRecord});
      }
    }
    p.laidOut = std::any_of(puts.begin(), puts.end(), [](const Put& put) { return put.pointsAtRecord; }) &&
                (batch.laidOut ||
                 std::all_of(raw.begin(), raw.end(),
                             [](const RawWrite& w) { return !storesFieldsWhole(w.kind) || isLaidOut(w.fields); }));
    if (p.laidOut) p.marker = sumBytes(batch.summed ? batch.sum : crc32c(*batch.record));
  }
  Outbox out;
  std::function<void(const Status&)> handler;
  {
    // Only the batches still queued, in its order: those of the account that
    // sent them come first among its own, whatever other accounts left
    // before them (held).
    MutexLock lock(mu_);
    size_t front = 0;
    if (!closed_)
      while (front < answered.size()) {
        auto at = std::lower_bound(pending_.begin(), pending_.end(), answered[front].batch.id,
                                   [](const PendingBatch& b, int64_t v) { return b.id < v; });
        if (at == pending_.end() || at->id != answered[front].batch.id) break;
        ++front;
      }
    if (front == 0) return;
    answered.resize(front);
    prepared.resize(front);
  }
  Status stored;
  // Written without the state lock, so sending and reading go on meanwhile;
  // cacheMu_ keeps version checks and writes of backend answers in order.
  // Until a batch leaves the queue below, reads apply its writes over
  // their own results, which changes nothing.
  {
    MutexLock c(cacheMu_);
    leveldb::WriteBatch& b = *ackBatch_;
    b.Clear();
    for (size_t n = 0; n < answered.size(); ++n) {
      const int64_t id = answered[n].batch.id;
      Prepared& p = prepared[n];
      for (auto& put : p.puts)
        if (shouldReplace(put.key, put.version)) {
          b.Put(put.key, put.value);
          p.keepRecord = p.keepRecord || put.pointsAtRecord;
        }
      if (p.keepRecord) {
        b.Put(keptKey(id), p.marker);
      } else {
        b.Delete(batchKey(id));
        b.Delete(sumKey(id));
      }
    }
    // Batches of several accounts are answered out of id order.
    lastAcknowledged_ = std::max(lastAcknowledged_, answered.back().batch.id);
    b.Put(kLastBatchKey, std::to_string(lastAcknowledged_));
    try {
      cache_->write(b);
      for (size_t n = 0; n < answered.size(); ++n) {
        for (auto& put : prepared[n].puts) noteCachedVersion(put.version);
        if (prepared[n].keepRecord)
          keep(answered[n].batch.id, answered[n].batch.record, prepared[n].raw, prepared[n].laidOut);
      }
    } catch (const DocdbError& e) {
      stored = e.status();
    }
    trim(b);
  }
  if (!stored.ok()) {
    // Not half applied: the batches stay pending, and the next open sends
    // them again (the backend knows them and answers as for the first time).
    // The store takes no writes until then, so no write still pending can
    // leave the queue: each one's caller, and each waiter, hears of the
    // failure now rather than at the next start.
    Outbox failed;
    {
      MutexLock lock(mu_);
      localFailure_ = Status(stored.code(), "an acknowledged write could not be stored in the local cache, so it "
                                            "stays pending until the database is opened again: " +
                                                stored.message());
      ackFailure_ = localFailure_;
      std::cerr << "docdb: " << localFailure_.message() << "\n";
      const Status failure = ackFailure_;
      for (auto& [id, cb] : completions_) {
        auto c = cb.completion;
        failed.emplace_back(cb.executor, [c, failure] { c(failure); });
      }
      completions_.clear();
      for (auto& [id, cb] : waiters_) {
        auto c = cb.completion;
        failed.emplace_back(cb.executor, [c, failure] { c(failure); });
      }
      waiters_.clear();
    }
    flush(failed);
    return;
  }
  {
    MutexLock lock(mu_);
    for (auto& a : answered) {
      auto at = std::lower_bound(pending_.begin(), pending_.end(), a.batch.id,
                                 [](const PendingBatch& b, int64_t v) { return b.id < v; });
      if (at != pending_.end() && at->id == a.batch.id) pending_.erase(at);
      if (a.conflict) {
        // Kept aside, not sent again: the account is asked, as for a held change.
        std::vector<Write> rebased;
        HeldWriteConflict conflict = describeRefusedConflict(*a.batch.writes, &rebased);
        conflict.id = a.batch.id;
        conflictRests_[a.batch.id] = withoutAsked(rebased, conflict);
        conflicts_[a.batch.id] = std::make_shared<const std::vector<Write>>(std::move(rebased));
        if (conflictHandler_) out.emplace_back(immediateExecutor(), [h = conflictHandler_, conflict] { h(conflict); });
      }
      auto it = completions_.find(a.batch.id);
      if (it != completions_.end()) {
        auto c = it->second.completion;
        out.emplace_back(it->second.executor, [c, result = a.result] { c(result); });
        completions_.erase(it);
      }
      recompute(*a.batch.writes, out);
    }
    for (auto& [id, a] : arrivals_) {
      std::vector<std::string> ids;
      for (const auto& path : broughtAlong)
        if (path.isChildOf(a.collection)) ids.push_back(path.lastSegment());
      if (!ids.empty()) deliverArrivals(a, std::move(ids), out);
    }
    settleWaiters(out);
    handler = rejectionHandler_;
  }
  // The batches' documents are freed on a thread of their own: a large one
  // takes milliseconds, which neither the next acknowledgement nor the
  // completions after it wait for.
  std::vector<std::shared_ptr<const std::vector<Write>>> freed;
  freed.reserve(answered.size());
  for (auto& a : answered) freed.push_back(std::move(a.batch.writes));
  releases_->post([freed = std::move(freed)] {});
  // A refusal is on record before anyone hears of it.
  for (const auto& a : answered) {
    if (a.result.ok() || a.conflict) continue;
    if (handler)
      handler(a.result);
    else
      std::cerr << "docdb: a write was refused by the backend and rolled back: " << a.result.toString() << "\n";
  }
  flush(out);
}

// ---- remote changes ----

void Client::watchLoop() {
  int backoffMs = 5;
  while (true) {
    grpc::ClientContext ctx;
    {
      MutexLock c(ctxMu_);
      if (stopping_) return;
      watchCtx_ = &ctx;
    }
    wire::WatchRequest req;
    {
      MutexLock lock(mu_);
      req.set_client_id(clientId_);
    }
    auto reader = rpc_->stub->Watch(&ctx, req);
    wire::WatchEvent ev;
    bool first = true;
    while (reader->Read(&ev)) {
      if (first) {
        first = false;
        backoffMs = 5;
        MutexLock lock(mu_);
        if (closed_) break;
        connected_ = true;
        // The cache holds nothing newer than the backend's version now.
        MutexLock c(cacheMu_);
        if (!versionsKnown_) {
          noteCachedVersion(ev.version());
          versionsKnown_ = true;
        }
        streamVersion_ = std::max(streamVersion_, ev.version());
        auto self = shared_from_this();
        for (auto& [id, l] : listeners_) {
          uint64_t lid = id;
          remote_->post([self, lid] { self->syncListener(lid); });
        }
        for (auto& [id, a] : arrivals_) {
          uint64_t aid = id;
          remote_->post([self, aid] { self->catchUpArrivals(aid); });
        }
        continue;
      }
      onRemoteEvent(&ev);
    }
    // Ended by the server when its sign-in ended (an expired token, a new
    // password): opened again with the token the program has by then,
    // which a refused one waits a little longer for.
    const bool signInEnded = reader->Finish().error_code() == grpc::StatusCode::UNAUTHENTICATED;
    {
      MutexLock c(ctxMu_);
      watchCtx_ = nullptr;
    }
    Outbox out;
    {
      MutexLock lock(mu_);
      if (closed_) return;
      if (connected_) {
        connected_ = false;
        for (auto& [id, l] : listeners_) l.synced = false;
        for (auto& [id, a] : arrivals_) a.caughtUp = false;
        recomputeAll(out);
      }
    }
    flush(out);
    MutexLock lock(mu_);
    const auto retryAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(backoffMs);
    while (!closed_ && cv_.waitUntil(mu_, retryAt)) {
    }
    if (closed_) return;
    backoffMs = std::min(backoffMs * 2, signInEnded ? 2'000 : 200);
  }
}

void Client::onRemoteEvent(const void* raw) {
  const auto& ev = *static_cast<const wire::WatchEvent*>(raw);
  Outbox out;
  {
    MutexLock lock(mu_);
    if (closed_) return;
    MutexLock c(cacheMu_);
    leveldb::WriteBatch b;
    std::vector<ResourcePath> paths;
    std::map<uint64_t, std::vector<std::string>> arrived;
    try {
      for (auto& ch : ev.changes()) {
        ResourcePath path = decodePath(ch.path());
        bool relevant = false;
        for (auto& [id, l] : listeners_)
          relevant = relevant || (l.isDocument ? l.docPath == path : path.isChildOf(l.query->collection));
        std::vector<uint64_t> arrivals;
        for (auto& [id, a] : arrivals_)
          if (path.isChildOf(a.collection)) arrivals.push_back(id);
        std::string existing;
        const bool cached = cache_->get(DocumentStore::documentKey(path), &existing);
        if (!relevant && arrivals.empty() && !cached) continue;
        // Arrived: newer than the cache's (a stream event may bring what a catch-up read did).
        int64_t cachedVersion = -1;
        if (!arrivals.empty() && cached && !readCachedVersion(existing, &cachedVersion)) cachedVersion = -1;
        if (cachedVersion < ev.version())
          for (uint64_t id : arrivals) arrived[id].push_back(path.lastSegment());
        putRemote(b, path, ch.exists() ? &ch.document() : nullptr, ev.version());
        paths.push_back(std::move(path));
      }
      cache_->write(b);
    } catch (const DocdbError& e) {
      // Listeners see the change once a server read brings it (an unreadable
      // change is left out whole).
      std::cerr << "docdb: " << e.what() << "\n";
      return;
    }
    streamVersion_ = std::max(streamVersion_, ev.version());
    recompute(paths, out);
    for (auto& [id, a] : arrivals_) {
      if (a.caughtUp) a.after = std::max(a.after, ev.version());
      if (auto it = arrived.find(id); it != arrived.end()) deliverArrivals(a, std::move(it->second), out);
    }
  }
  flush(out);
}

// A page of a read by pages made ready for the cache, on several threads:
// each document's key, version and record, its fields packed. The
// answer's documents and bytes are let go.
static void makeReady(QueryAnswer& answer) {
  auto ready = std::make_unique<QueryAnswer::Ready>();
  const size_t count = answer.documents.size();
  ready->keys.resize(count);
  ready->records.resize(count);
  ready->versions.resize(count);
  inArrivalRuns(count, [&](size_t first, size_t end) {
    std::string scratch;
    for (size_t i = first; i < end; ++i) {
      const RawDocument& d = answer.documents[i];
      ready->keys[i] = DocumentStore::documentKey(decodeRawPath(d.path));
      ready->versions[i] = d.version;
      encodePackedCachedDocument(d.path, decodeRawTimestamp(d.updateTime), d.version, d.fields, ready->records[i],
                                 answer.checked && answer.laidOut[i] != 0, scratch);
    }
  });
  answer.ready = std::move(ready);
  answer.documents = {};
  answer.laidOut = {};
  answer.owner.reset();
}

// A page of a read by pages into the cache: each of its documents stands
// alone (the page is limited, so nothing is taken for gone), and each was
// checked before it was handed on.
size_t Client::writeServerPage(QueryAnswer& resp) {
  if (!resp.ready) makeReady(resp);
  const QueryAnswer::Ready& ready = *resp.ready;
  const size_t count = ready.keys.size();
  std::vector<char> replace(count, 0);
  const bool versionsKnown = versionsKnown_;
  const int64_t maxCached = maxCachedVersion_;
  inArrivalRuns(count, [&](size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
      const int64_t version = ready.versions[i];
      replace[i] =
          replacesCached(ready.keys[i], version, std::max(version, resp.readVersion), versionsKnown, maxCached);
    }
  });
  leveldb::WriteBatch b;
  int64_t newest = resp.readVersion;
  size_t bytes = 0;
  for (size_t i = 0; i < count; ++i) {
    newest = std::max(newest, ready.versions[i]);
    if (!replace[i]) continue;
    b.Put(ready.keys[i], ready.records[i]);
    if (b.ApproximateSize() > kServerAnswerPart) {
      bytes += b.ApproximateSize();
      cache_->write(b);
      b.Clear();
    }
  }
  bytes += b.ApproximateSize();
  cache_->write(b);
  noteCachedVersion(newest);
  return bytes;
}

// Writes a server answer into the cache. For an unlimited query, cached
// documents that match it but were not returned are known to be gone.
void Client::applyServerDocuments(const QueryPlan* plan, const ResourcePath* docPath, const void* response,
                                  std::vector<Document>* decoded, std::shared_ptr<const void> owner) {
  MutexLock c(cacheMu_);
  leveldb::WriteBatch b;
  if (plan) {
    const auto& resp = *static_cast<const QueryAnswer*>(response);
    // Every write to the cache's documents holds cacheMu_, so between here
    // and the end only this answer's writes move the collection's count.
    const std::string prefix = DocumentStore::collectionPrefix(plan->collection);
    const uint64_t before = cache_->generation(prefix);
    const bool complete = plan->limit == 0 && !plan->start && !plan->end;
    // The cached documents the answer may have left out are those an index
    // of a filtered field names, as the cache stood before the answer.
    const FilterTerm* indexed = complete ? CacheIndex::indexableFilter(*plan) : nullptr;
    std::vector<CacheIndex::Entry*> hits;
    const bool fromIndex = indexed && index_.candidates(prefix, *indexed, before, &hits);
    std::vector<CacheIndex::Change> written;
    std::set<std::string, std::less<>> seen;
    if (decoded) decoded->reserve(decoded->size() + resp.documents.size());
    // The answer holds as of the read, so it replaces whatever the cache
    // guessed before it (a document taken for gone below). A large answer
    // goes into the cache in parts: each document stands alone, and one
    // batch of a whole collection would hold it twice more in memory.
    // What each document needs before the cache takes it, on several
    // threads at once for a large answer: its path and key, the check of
    // its fields (as the peer stored them) and whether the cache holds it
    // already. The cache changes only under cacheMu_, held here. A document
    // that fails its check fails the answer before anything is written.
    struct Arrival {
      ResourcePath path;
      std::string key;
      bool laidOut = false;
      bool replace = false;
    };
    const size_t count = resp.documents.size();
    std::vector<Arrival> arrivals(count);
    const bool versionsKnown = versionsKnown_;
    const int64_t maxCached = maxCachedVersion_;
    inArrivalRuns(count, [&](size_t first, size_t end) {
      for (size_t i = first; i < end; ++i) {
        const RawDocument& d = resp.documents[i];
        Arrival& a = arrivals[i];
        a.path = decodeRawPath(d.path);
        a.key = DocumentStore::documentKey(a.path);
        bool plain;
        if (resp.checked)
          a.laidOut = resp.laidOut[i] != 0;
        else if (!checkEncodedMap(d.fields, &plain, &a.laidOut))
          throw DocdbError(ErrorCode::DataLoss, "unreadable document from the server");
        a.replace = replacesCached(a.key, d.version, std::max(d.version, resp.readVersion), versionsKnown, maxCached);
      }
    });
    std::string record;
    for (size_t i = 0; i < count; ++i) {
      const RawDocument& d = resp.documents[i];
      Arrival& a = arrivals[i];
      noteCachedVersion(std::max(d.version, resp.readVersion));
      if (a.replace) {
        encodeCachedDocument(d.path, decodeRawTimestamp(d.updateTime), d.version, &d.fields, record, a.laidOut);
        b.Put(a.key, record);
        if (a.key.compare(0, prefix.size(), prefix) == 0 && a.key.find('/', prefix.size()) == std::string::npos)
          written.push_back({a.key.substr(prefix.size()), d.fields});
      }
      std::string fields;
      if (!owner) fields.assign(d.fields);
      ResourcePath path = std::move(a.path);
      seen.insert(std::move(a.key));
      if (decoded) {
        decoded->push_back(Document{std::move(path),
                                    owner ? DocumentData::fromShared(owner, d.fields)
                                          : DocumentData::fromEncoded(std::move(fields)),
                                    decodeRawTimestamp(d.updateTime), d.version});
      }
      if (b.ApproximateSize() > kServerAnswerPart) {
        cache_->write(b);
        b.Clear();
      }
    }
    // The scan below indexes the cache with the whole answer in it.
    if (complete && !fromIndex && !written.empty()) {
      cache_->write(b);
      b.Clear();
    }
    const uint64_t answered = cache_->generation(prefix);
    std::vector<std::string> gone;  // ids taken for gone
    std::optional<CacheIndex::Builder> building;
    if (complete) {
      // A document with a pending write may have left the results by that
      // write, applied at the backend and not yet acknowledged: its
      // acknowledgement settles it, and a guess here would outrank it.
      for (auto& batch : pending_)
        for (auto& w : *batch.writes)
          if (w.path.parent() == plan->collection) seen.insert(DocumentStore::documentKey(w.path));
      // A cached document older than the answer that matches the query is
      // gone. The tests run on several threads, each into a batch of its own.
      struct Gone {
        leveldb::WriteBatch batch;
        std::vector<std::string> ids;
      };
      auto testGone = [&](Gone& into, std::string_view key, std::string_view fields, int64_t version) {
        if (!plan->mayMatchEncoded(fields)) return;
        ResourcePath path;
        try {
          path = plan->collection.appending(ResourcePath::unescapeSegment(key.substr(prefix.size())));
        } catch (const DocdbError&) {
          return;
        }
        Document doc{path, DocumentData::fromEncoded(std::string(fields)), {}, version};
        if (!plan->matches(doc)) return;
        wire::Path p;
        encodePath(path, &p);
        std::string record;
        encodeCachedDocument(p, {}, resp.readVersion, nullptr, record);
        into.batch.Put(std::string(key), record);
        into.ids.emplace_back(key.substr(prefix.size()));
      };
      // Documents whose fields are in kept records are tested record by
      // record, each read once and not remembered: a collection's documents
      // in id order point into records all over, and remembering them would
      // churn the recent records a cache read relies on.
      struct InRecord {
        int64_t blob, blobWrite, version;
        size_t part, keyAt, keySize;  // in the part's `keys`
        bool test;                    // for gone; else only indexed
      };
      struct Part {
        Gone gone;
        std::vector<InRecord> inRecords;
        std::string keys;
        std::optional<CacheIndex::Builder> index;
        std::string unpacked;
      };
      const size_t threads = fromIndex ? 1 : DocumentStore::scanThreads();
      std::vector<Part> parts(threads);
      // Without an index the scan passes every document and builds one.
      if (indexed && !fromIndex)
        for (auto& part : parts) part.index.emplace(prefix, indexed->field, answered);
      std::atomic<bool> unindexable{false};
      auto visit = [&](size_t at, std::string_view key, std::string_view v) {
        Part& part = parts[at];
        bool test = seen.empty() || !seen.count(key);
        bool exists;
        std::string_view fields;
        int64_t blob, blobWrite, version = 0;
        if (part.index) {
          if (!readCachedFields(v, &exists, &fields, &blob, &blobWrite, nullptr, &part.unpacked)) {
            unindexable = true;
            return;
          }
          if (!exists) return;
          test = test && readCachedVersion(v, &version) && version < resp.readVersion;
          if (!blob) part.index->add(key.substr(prefix.size()), fields, 0, 0);
        } else {
          if (!test) return;
          // The version first: a document the answer is not newer than stays.
          if (!readCachedVersion(v, &version) || version >= resp.readVersion) return;
          if (!readCachedFields(v, &exists, &fields, &blob, &blobWrite, nullptr, &part.unpacked) || !exists) return;
        }
        if (!blob) {
          if (test) testGone(part.gone, key, fields, version);
          return;
        }
        part.inRecords.push_back({blob, blobWrite, version, at, part.keys.size(), key.size(), test});
        part.keys += key;
      };
      if (fromIndex) {
        // Each candidate's entry is read: its version decides as a scan's does.
        std::vector<std::string> keys;
        std::string key = prefix;
        for (CacheIndex::Entry* h : hits) {
          if (h->known && !filterMatchesValue(*indexed, &h->value)) continue;
          key.resize(prefix.size());
          key += h->id;
          if (!seen.count(key)) keys.push_back(key);
        }
        std::sort(keys.begin(), keys.end());
        cache_->getSorted(keys, [&](std::string_view k, std::string_view v) { visit(0, k, v); });
      } else {
        cache_->scanInParts(prefix, parts.size(), visit);
      }
      std::vector<InRecord> inRecords;
      for (auto& part : parts) inRecords.insert(inRecords.end(), part.inRecords.begin(), part.inRecords.end());
      std::stable_sort(inRecords.begin(), inRecords.end(),
                       [](const InRecord& x, const InRecord& y) { return x.blob < y.blob; });
      // Where each record's documents begin, and which records each thread takes.
      std::vector<size_t> runs;
      for (size_t i = 0; i < inRecords.size(); ++i)
        if (i == 0 || inRecords[i].blob != inRecords[i - 1].blob) runs.push_back(i);
      runs.push_back(inRecords.size());
      const size_t records = runs.size() - 1;
      struct InRecords {
        Gone gone;
        std::optional<CacheIndex::Builder> index;
      };
      std::vector<InRecords> goneInRecords(std::min(DocumentStore::scanThreads(), records));
      if (indexed && !fromIndex)
        for (auto& t : goneInRecords) t.index.emplace(prefix, indexed->field, answered);
      runInParallel(goneInRecords.size(), [&](size_t t) {
        // Each record is seen in place, without a copy of its megabytes.
        for (size_t r = records * t / goneInRecords.size(); r < records * (t + 1) / goneInRecords.size(); ++r) {
          const size_t from = runs[r], to = runs[r + 1];
          bool read = visitKeptFields(*cache_, inRecords[from].blob, [&](const std::vector<std::string_view>& fields) {
            for (size_t i = from; i < to; ++i) {
              const auto& e = inRecords[i];
              // An unreadable record's documents stay as they are, as cache reads fail on them.
              if (e.blobWrite < 0 || size_t(e.blobWrite) >= fields.size()) {
                unindexable = true;
                continue;
              }
              std::string_view key = std::string_view(parts[e.part].keys).substr(e.keyAt, e.keySize);
              if (goneInRecords[t].index)
                goneInRecords[t].index->add(key.substr(prefix.size()), fields[size_t(e.blobWrite)], e.blob,
                                            e.blobWrite);
              if (e.test) testGone(goneInRecords[t].gone, key, fields[size_t(e.blobWrite)], e.version);
            }
          });
          if (!read) unindexable = true;
        }
      });
      auto take = [&](Gone& g, std::optional<CacheIndex::Builder>& index) {
        b.Append(g.batch);
        std::move(g.ids.begin(), g.ids.end(), std::back_inserter(gone));
        if (!index) return;
        if (building)
          building->take(std::move(*index));
        else
          building = std::move(index);
      };
      for (auto& part : parts) take(part.gone, part.index);
      for (auto& t : goneInRecords) take(t.gone, t.index);
      if (unindexable) building.reset();
      noteCachedVersion(resp.readVersion);
    }
    cache_->write(b);
    // The indexes follow what this answer wrote, so the next answer's
    // reconciliation reads only its candidates too.
    index_.apply(prefix, before, answered, written);
    if (building) index_.store(std::move(*building));
    std::vector<CacheIndex::Change> removed;
    removed.reserve(gone.size());
    for (auto& id : gone) removed.push_back({std::move(id), std::nullopt});
    index_.apply(prefix, answered, cache_->generation(prefix), removed);
    return;
  } else {
    const auto& resp = *static_cast<const wire::GetResponse*>(response);
    const auto& r = resp.result();
    if (r.exists()) {
      putRemote(b, *docPath, &r.document(), std::max(r.document().version(), resp.read_version()));
      if (decoded) decoded->push_back(decodeDocument(r.document()));
    } else {
      putRemote(b, *docPath, nullptr, resp.read_version());
    }
  }
  cache_->write(b);
}

void Client::syncListener(uint64_t id) {
  bool isDocument;
  ResourcePath docPath;
  std::shared_ptr<const QueryPlan> query;
  {
    MutexLock lock(mu_);
    if (closed_) return;
    auto it = listeners_.find(id);
    if (it == listeners_.end() || !connected_) return;
    isDocument = it->second.isDocument;
    docPath = it->second.docPath;
    query = it->second.query;
  }
  grpc::ClientContext ctx;
  ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
  ReadOut readOut(*this, ctx);
  wire::GetResponse getResp;
  QueryAnswer queryResp;
  grpc::Status st;
  if (isDocument) {
    wire::GetRequest req;
    encodePath(docPath, req.mutable_path());
    st = rpc_->stub->GetDocument(&ctx, req, &getResp);
  } else {
    st = runQuery(*rpc_->generic, ctx, *query, &queryResp);
  }
  if (!st.ok()) return;  // stays from-cache; the next connection syncs again
  Outbox out;
  {
    MutexLock lock(mu_);
    if (closed_) return;
    try {
      if (isDocument)
        applyServerDocuments(nullptr, &docPath, &getResp, nullptr);
      else
        applyServerDocuments(query.get(), nullptr, &queryResp, nullptr);
    } catch (const DocdbError& e) {
      std::cerr << "docdb: " << e.what() << "\n";
      return;
    }
    auto it = listeners_.find(id);
    if (it != listeners_.end() && connected_) it->second.synced = true;
    ResourcePath coll = isDocument ? docPath.parent() : query->collection;
    for (auto& [lid, l] : listeners_) {
      bool same = l.isDocument ? l.docPath.isChildOf(coll) : l.query->collection == coll;
      if (same || lid == id) recomputeListener(l, out);
    }
  }
  flush(out);
}

void Client::catchUpArrivals(uint64_t id) {
  auto plan = std::make_shared<QueryPlan>();
  {
    MutexLock lock(mu_);
    if (closed_ || !connected_) return;
    auto it = arrivals_.find(id);
    if (it == arrivals_.end()) return;
    plan->collection = it->second.collection;
    plan->filters.push_back({commitVersionField(), FilterOp::Greater, Value(it->second.after)});
  }
  grpc::ClientContext ctx;
  ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
  ReadOut readOut(*this, ctx);
  QueryAnswer resp;
  grpc::Status st = runQuery(*rpc_->generic, ctx, *plan, &resp);
  if (!st.ok()) {
    // Tried again at the next connection; until then the stream's events are not the whole story.
    if (st.error_code() != grpc::StatusCode::UNAVAILABLE && st.error_code() != grpc::StatusCode::CANCELLED)
      std::cerr << "docdb: cannot read what arrived while away: " << st.error_message() << "\n";
    return;
  }
  Outbox out;
  {
    MutexLock lock(mu_);
    if (closed_) return;
    std::vector<std::string> arrived;
    // The read may return this client's own writes before their answers come:
    // a document just as its pending writes make it of the cached version is
    // no arrival (what another client changed beside them, the answer reports).
    auto madeByOwnPendingWrites = [this](const ResourcePath& path, const std::string& key, std::string_view fields)
                                      EXCLUSIVE_LOCKS_REQUIRED(mu_) {
      std::optional<Map> made;
      bool pending = false;
      for (const auto& batch : pending_)
        for (const auto& write : *batch.writes)
          if (!batch.held && write.path == path) {
            if (!pending) made = cachedMap(key);
            pending = true;
            made = applyWrite(made, write, std::nullopt);
          }
      Map server;
      return pending && made && decodeFields(fields, server) && server == *made;
    };
    try {
      {
        MutexLock c(cacheMu_);
        for (auto& d : resp.documents) {
          ResourcePath path = decodeRawPath(d.path);
          const std::string key = DocumentStore::documentKey(path);
          std::string raw;
          int64_t cachedVersion = -1;
          if (cache_->get(key, &raw) && !readCachedVersion(raw, &cachedVersion)) cachedVersion = -1;
          if (cachedVersion < d.version && !madeByOwnPendingWrites(path, key, d.fields))
            arrived.push_back(path.lastSegment());
        }
      }
      applyServerDocuments(plan.get(), nullptr, &resp, nullptr);
    } catch (const DocdbError& e) {
      std::cerr << "docdb: " << e.what() << "\n";
      return;
    }
    recomputeCollection(plan->collection, out);
    auto it = arrivals_.find(id);
    if (it != arrivals_.end()) {
      it->second.after = std::max(it->second.after, resp.readVersion);
      if (connected_) it->second.caughtUp = true;
      if (!arrived.empty()) deliverArrivals(it->second, std::move(arrived), out);
    }
  }
  flush(out);
}

// ---- reads ----

void Client::getDocuments(std::shared_ptr<const QueryPlan> query, Source source, QueryCallback callback,
                          Executor executor) {
  query->validate();
  refuseCommitVersionFilters(*query);
  Executor exec = resolve(std::move(executor));
  if (source == Source::Cache) {
    QuerySnapshot snap;
    Status status;
    {
      MutexLock lock(mu_);
      if (closed_) {
        status = closedStatus();
      } else {
        try {
          auto docs = localQuery(*query);
          snap = makeQuerySnapshot(std::move(docs), true);
        } catch (const DocdbError& e) {
          status = e.status();
        }
      }
    }
    exec([callback, snap = std::move(snap), status] { callback(snap, status); });
    return;
  }
  auto self = shared_from_this();
  remote_->post([self, query, source, callback, exec] {
    QuerySnapshot snap;
    Status status;
    grpc::Status st;
    QueryAnswer resp;
    {
      MutexLock lock(self->mu_);
      if (self->closed_) status = closedStatus();
    }
    if (status.ok()) {
      grpc::ClientContext ctx;
      ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
      ReadOut readOut(*self, ctx);
      st = runQuery(*self->rpc_->generic, ctx, *query, &resp);
      Outbox out;
      MutexLock lock(self->mu_);
      try {
        if (self->closed_) {
          status = closedStatus();
        } else if (st.ok()) {
          std::vector<Document> docs;
          self->applyServerDocuments(query.get(), nullptr, &resp, &docs, resp.owner);
          bool newerInCache;
          {
            MutexLock c(self->cacheMu_);
            newerInCache = self->maxCachedVersion_ > resp.readVersion;
          }
          // A write acknowledged after the backend read is neither in the
          // answer nor pending any more; the cache holds the newest of both.
          snap = self->makeQuerySnapshot(newerInCache ? self->localQuery(*query)
                                                      : self->overlayAndRun(*query, std::move(docs)),
                                         false);
          self->recomputeCollection(query->collection, out);
        } else if (source == Source::Default && isTransient(st)) {
          snap = self->makeQuerySnapshot(self->localQuery(*query), true);
        } else {
          status = fromGrpc(st);
        }
      } catch (const DocdbError& e) {
        status = e.status();
      }
      lock.unlock();
      self->flush(out);
    }
    exec([callback, snap = std::move(snap), status] { callback(snap, status); });
  });
}

ChangesMark Client::changesReadMark(std::shared_ptr<const QueryPlan> query, const FieldPath& datedBy) {
  QueryPlan changes(*query);
  std::erase_if(changes.filters, [&](const auto& f) { return f.field == datedBy; });
  ChangesMark mark;
  MutexLock lock(mu_);
  if (closed_) return mark;
  mark.account = account_;
  std::string note;
  if (cache_->get(changesKey(account_, changes), &note)) mark.version = parseId(note);
  return mark;
}

void Client::getChangesSinceLastRead(std::shared_ptr<const QueryPlan> query, const FieldPath& datedBy,
                                     QueryCallback callback, Executor executor, std::optional<ChangesMark> from) {
  query->validate();
  refuseCommitVersionFilters(*query);
  auto changes = std::make_shared<QueryPlan>(*query);
  std::erase_if(changes->filters, [&](const auto& f) { return f.field == datedBy; });
  Executor exec = resolve(std::move(executor));
  auto self = shared_from_this();
  remote_->post([self, changes, callback, exec, from] {
    QuerySnapshot snap;
    Status status;
    // None noted yet: the whole query, not by its dates. Those are the
    // writers' clocks, and a date kept elsewhere (one per program, say) says
    // nothing of what this account's cache holds.
    std::shared_ptr<const QueryPlan> plan = changes;
    bool first = true;
    std::string noteKey;
    {
      MutexLock lock(self->mu_);
      if (self->closed_) {
        status = closedStatus();
      } else {
        // Per account: what the backend lets one read, another may not.
        noteKey = changesKey(self->account_, *changes);
        std::string note;
        if (self->cache_->get(noteKey, &note)) {
          int64_t since = parseId(note);
          const bool markOfNone = from && (from->account != self->account_ || from->version < 0);
          if (from && !markOfNone) since = std::min(since, from->version);
          if (!markOfNone) {
            changes->filters.push_back({commitVersionField(), FilterOp::Greater, Value(since)});
            first = false;
          }
        }
      }
    }
    if (status.ok()) {
      grpc::ClientContext ctx;
      ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
      ReadOut readOut(*self, ctx);
      QueryAnswer resp;
      grpc::Status st = runQuery(*self->rpc_->generic, ctx, *plan, &resp);
      Outbox out;
      MutexLock lock(self->mu_);
      try {
        if (self->closed_) {
          status = closedStatus();
        } else if (st.ok()) {
          const bool cut = resp.withheld || (plan->limit > 0 && resp.documents.size() >= size_t(plan->limit));
          std::vector<Document> docs;
          self->applyServerDocuments(plan.get(), nullptr, &resp, &docs, resp.owner);
          snap = self->makeQuerySnapshot(self->overlayAndRun(*plan, std::move(docs)), false);
          // Noted after the documents it covers, in the same log: a crash
          // between the two reads them again rather than missing them. An
          // answer the caller's rights cut (before they joined, or a call
          // made between accounts) or by its limit moves nothing on, and a
          // first one notes the beginning: once they may read what was left
          // out, the next read still covers it, however old.
          if (resp.readVersion > 0 && !(cut && !first)) {
            leveldb::WriteBatch note;
            note.Put(noteKey, std::to_string(cut ? 0 : resp.readVersion));
            MutexLock c(self->cacheMu_);
            self->cache_->write(note);
          }
          self->recomputeCollection(plan->collection, out);
        } else {
          status = fromGrpc(st);
        }
      } catch (const DocdbError& e) {
        status = e.status();
      }
      lock.unlock();
      self->flush(out);
    }
    exec([callback, snap = std::move(snap), status] { callback(snap, status); });
  });
}

// The state of one read by pages. Pages are read on the client's thread for
// server reads (a read in several ranges: each range on a queue of its own)
// and cached, in order, on a thread of the read's own.
struct Client::PagedRead {
  std::shared_ptr<const QueryPlan> query;
  size_t firstPageSize = 1, pageSize = 1;
  RangePageCallback callback;
  Executor exec;
  std::unique_ptr<SerialQueue> cacher = std::make_unique<SerialQueue>("docdb.pages");
  // Where each range after the first begins: its ids from bounds[range - 1] on.
  std::vector<std::string> bounds;
  std::vector<std::unique_ptr<SerialQueue>> readers;  // one a range, with more than one
  Mutex mu;
  size_t waiting GUARDED_BY(mu) = 0;  // pages read and not yet cached
  // Reads asked for whose answers are not let go of yet.
  size_t answering GUARDED_BY(mu) = 0;
  // The ranges' next cursors (none: a range's first page) while `ahead`
  // pages wait or `answersHeld` answers are held, in the order they came.
  std::deque<std::pair<size_t, std::optional<std::string>>> held GUARDED_BY(mu);
  size_t rangesLeft GUARDED_BY(mu) = 1;  // ranges whose last page is not read yet
  std::atomic<bool> ended{false};
  // The backend's version as of the first page read, the oldest of the
  // pages' (each range's come in order), on the cacher's queue.
  std::optional<int64_t> firstVersion;
  bool withheld = false;     // a page left out documents the caller may not read, on the cacher's queue
  // Set: each page is handed on once read and checked, on the hander's
  // queue, and cached behind it; this comes once the last one is cached.
  Completion cached;
  std::unique_ptr<SerialQueue> hander;
  // Pages read and not yet cached before the next one waits.
  size_t ahead = 2;
  size_t answersHeld = std::numeric_limits<size_t>::max();
  bool viaCacher = false;  // on the hander's queue: the pages from here on are handed on once cached
  Status handFailure;      // on the hander's queue: the page that ended the read
  Status cacheFailure;     // on the cacher's queue: the first write the cache refused
  bool cachedSent = false; // on the cacher's queue
  size_t inMemory = 0;      // on the cacher's queue: bytes cached since the cache last wrote its memory out
  std::unique_ptr<SerialQueue> writerOut;  // writes it out, made on the cacher's queue
  std::atomic<bool> writingOut{false};

  // Hands a page over once: none after the last.
  void deliver(size_t range, QuerySnapshot snap, bool last, Status status) {
    if (ended) return;
    if (last) ended = true;
    exec([callback = callback, range, snap = std::move(snap), last, status] { callback(range, snap, last, status); });
  }
  // Whether another page may be asked for now; counts it if so.
  bool mayAsk() EXCLUSIVE_LOCKS_REQUIRED(mu) {
    if (waiting >= ahead || answering >= answersHeld) return false;
    ++answering;
    return true;
  }
  // On the cacher's queue, for each page cached.
  void noteVersion(int64_t readVersion) {
    firstVersion = firstVersion ? std::min(*firstVersion, readVersion) : readVersion;
  }
};

void Client::readServerPages(std::shared_ptr<const QueryPlan> query, size_t firstPageSize, size_t pageSize,
                             RangePageCallback callback, Executor executor, Completion cached, size_t ranges) {
  query->validate();
  refuseCommitVersionFilters(*query);
  if (!query->orders.empty() || query->limit || query->start || query->end)
    throw DocdbError(ErrorCode::InvalidArgument, "a read by pages orders and cuts its pages itself");
  auto read = std::make_shared<PagedRead>();
  read->query = std::move(query);
  read->firstPageSize = std::max<size_t>(1, firstPageSize);
  read->pageSize = std::max<size_t>(1, pageSize);
  read->callback = std::move(callback);
  read->exec = resolve(std::move(executor));
  if (cached) {
    read->cached = std::move(cached);
    read->hander = std::make_unique<SerialQueue>("docdb.handon");
    read->ahead = kPagesAhead;
    read->answersHeld = kAnswersHeld;
  }
  // The ids the client makes (autoDocumentID) are of these characters, in
  // their order as ids sort, each as likely: ranges split on them are alike.
  static constexpr std::string_view kIdCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  ranges = std::clamp<size_t>(ranges, 1, kIdCharacters.size());
  for (size_t r = 1; r < ranges; ++r) read->bounds.emplace_back(1, kIdCharacters[kIdCharacters.size() * r / ranges]);
  if (ranges > 1)
    for (size_t r = 0; r < ranges; ++r) read->readers.push_back(std::make_unique<SerialQueue>("docdb.pagesread"));
  {
    MutexLock lock(read->mu);
    read->rangesLeft = ranges;
    read->mayAsk();
  }
  readPage(read, 0, std::nullopt);
}

namespace {
// A page's answer as its documents hold it: once every one of them is let
// go, so are its bytes, and its read may ask for another.
struct HeldAnswer {
  std::shared_ptr<const void> bytes;
  std::function<void()> letGo;
  ~HeldAnswer() {
    bytes.reset();
    if (letGo) letGo();
  }
};
}  // namespace

void Client::answerLetGo(const std::shared_ptr<PagedRead>& read) {
  {
    MutexLock lock(read->mu);
    --read->answering;
  }
  askHeldPages(read);
}

void Client::askHeldPages(const std::shared_ptr<PagedRead>& read) {
  std::vector<std::pair<size_t, std::optional<std::string>>> asked;
  {
    MutexLock lock(read->mu);
    while (!read->held.empty() && !read->ended && read->mayAsk()) {
      asked.push_back(std::move(read->held.front()));
      read->held.pop_front();
    }
  }
  for (auto& [range, after] : asked) readPage(read, range, std::move(after));
}

void Client::syncCache() {
  std::shared_ptr<DocumentStore> cache;
  {
    MutexLock lock(mu_);
    if (closed_ || !cache_) throw DocdbError(closedStatus());
    cache = cache_;  // close() lets go of its own under mu_
  }
  cache->sync();
}

void Client::readPage(const std::shared_ptr<PagedRead>& read, size_t range, std::optional<std::string> after) {
  auto self = shared_from_this();
  auto task = [self, read, range, after] {
    auto plan = std::make_shared<QueryPlan>(*read->query);
    plan->orders = {{FieldPath::documentId(), false}};
    const bool first = range == 0 && !after;
    plan->limit = int64_t(first ? read->firstPageSize : read->pageSize);
    if (after)
      plan->start = CursorBound{{Value(*after)}, false};
    else if (range > 0)
      plan->start = CursorBound{{Value(read->bounds[range - 1])}, true};
    if (range < read->bounds.size()) plan->end = CursorBound{{Value(read->bounds[range])}, false};
    auto answer = std::make_shared<QueryAnswer>();
    grpc::Status st;
    bool closed;
    {
      MutexLock lock(self->mu_);
      closed = self->closed_;
    }
    if (!closed && !read->ended) {
      grpc::ClientContext ctx;
      ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
      ReadOut readOut(*self, ctx);
      st = runQuery(*self->rpc_->generic, ctx, *plan, answer.get());
    }
    if (answer->owner) {
      auto held = std::make_shared<HeldAnswer>();
      held->bytes = std::move(answer->owner);
      // The read itself, not only its tasks: a read held back has none left
      // once its pages so far are handed on and cached.
      held->letGo = [client = std::weak_ptr<Client>(self), read] {
        if (auto c = client.lock()) c->answerLetGo(read);
      };
      answer->owner = std::move(held);
    } else {
      self->answerLetGo(read);
    }
    const size_t count = answer->documents.size();
    bool rangeEnd = closed || !st.ok() || count < size_t(plan->limit);
    bool unreadable = false;
    std::optional<std::string> next;
    if (!rangeEnd) {
      try {
        next = decodeRawPath(answer->documents.back().path).lastSegment();
      } catch (const DocdbError&) {
        unreadable = rangeEnd = true;
      }
    }
    const Status status = closed        ? closedStatus()
                          : !st.ok()    ? fromGrpc(st)
                          : unreadable ? Status(ErrorCode::DataLoss, "unreadable document from the server")
                                        : Status();
    // The page shows the ids its answer covers with this client's pending
    // writes over them, none cut by the limit: a pending document there
    // would push one of the answer's out, which the next page, asked after
    // the answer's last id, would not bring back.
    auto shown = std::make_shared<QueryPlan>(*plan);
    shown->limit = 0;
    if (next) shown->end = CursorBound{{Value(*next)}, true};
    bool readOn = false;
    {
      MutexLock lock(read->mu);
      ++read->waiting;
      if (rangeEnd && status.ok()) --read->rangesLeft;
      const bool last = !status.ok() || read->rangesLeft == 0;
      if (next) {
        if (read->mayAsk())
          readOn = true;
        else
          read->held.emplace_back(range, *next);
      }
      // Passed on under the read's lock, in the order read: the page that
      // ends the read comes after every other.
      if (read->cached) {
        read->hander->post([self, read, range, plan, shown, answer, status, last] {
          self->handOnPage(read, range, plan, shown, answer, status, last);
        });
      } else {
        read->cacher->post([self, read, range, plan, shown, answer, status, last] {
          self->cacheAnswerPage(read, range, *plan, *shown, *answer, status, last);
        });
      }
    }
    // The other ranges once the first page is in, which the first rows come from.
    if (first && status.ok()) {
      {
        MutexLock lock(read->mu);
        for (size_t r = 1; r <= read->bounds.size(); ++r) read->held.emplace_back(r, std::nullopt);
      }
      self->askHeldPages(read);
    }
    if (readOn) self->readPage(read, range, std::move(next));
  };
  const bool posted = read->readers.empty() ? remote_->post(std::move(task)) : read->readers[range]->post(std::move(task));
  if (!posted) {
    read->deliver(range, {}, true, closedStatus());
    if (read->cached) read->exec([cached = read->cached] { cached(closedStatus()); });
  }
}

// A page of a read by pages that is handed on once cached.
void Client::cacheAnswerPage(const std::shared_ptr<PagedRead>& read, size_t range, const QueryPlan& plan,
                             const QueryPlan& shown, QueryAnswer& answer, Status status, bool last) {
  QuerySnapshot snap;
  if (status.ok() && !read->ended) {
    Outbox out;
    MutexLock lock(mu_);
    try {
      if (closed_) {
        status = closedStatus();
      } else {
        std::vector<Document> docs;
        applyServerDocuments(&plan, nullptr, &answer, &docs, answer.owner);
        read->noteVersion(answer.readVersion);
        read->withheld = read->withheld || answer.withheld;
        bool newerInCache;
        {
          MutexLock c(cacheMu_);
          newerInCache = maxCachedVersion_ > answer.readVersion;
          if (last) noteWholeRead(*read);
        }
        snap = makeQuerySnapshot(newerInCache ? localQuery(shown) : overlayAndRun(shown, std::move(docs)), false);
        recomputeCollection(plan.collection, out);
      }
    } catch (const DocdbError& e) {
      status = e.status();
    }
    lock.unlock();
    flush(out);
  }
  answer = QueryAnswer();
  read->deliver(range, std::move(snap), last || !status.ok(), status);
  pageCached(read);
}

// A whole collection read to its end: its changes since are those after its
// first page read (see getChangesSinceLastRead in QueryParts.h). One the
// caller's rights cut covers nothing: the next read of changes is the whole
// collection's, or from an earlier note.
void Client::noteWholeRead(const PagedRead& read) {
  if (!read.query->filters.empty() || !read.firstVersion || *read.firstVersion <= 0) return;
  const std::string key = changesKey(account_, *read.query);
  std::string noted;
  if (!read.withheld || !cache_->get(key, &noted)) {
    leveldb::WriteBatch note;
    note.Put(key, read.withheld ? std::string("0") : std::to_string(*read.firstVersion));
    cache_->write(note);
  }
}

// One page fewer waits for the cache: a range held back reads on.
void Client::pageCached(const std::shared_ptr<PagedRead>& read) {
  {
    MutexLock lock(read->mu);
    --read->waiting;
  }
  askHeldPages(read);
}

// The documents of a server answer checked as the cache would check them,
// on several threads at once for a large one, and decoded for a snapshot.
// Throws DocdbError(DataLoss) for one that fails.
static void checkServerAnswer(QueryAnswer& answer, std::vector<Document>* docs) {
  const size_t count = answer.documents.size();
  answer.laidOut.assign(count, 0);
  docs->resize(count);
  inArrivalRuns(count, [&](size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
      const RawDocument& d = answer.documents[i];
      bool plain, laidOut;
      if (!checkEncodedMap(d.fields, &plain, &laidOut))
        throw DocdbError(ErrorCode::DataLoss, "unreadable document from the server");
      answer.laidOut[i] = laidOut ? 1 : 0;
      (*docs)[i] = Document{decodeRawPath(d.path), DocumentData::fromShared(answer.owner, d.fields),
                            decodeRawTimestamp(d.updateTime), d.version};
    }
  });
  answer.checked = true;
}

void Client::handOnPage(const std::shared_ptr<PagedRead>& read, size_t range, std::shared_ptr<const QueryPlan> plan,
                        std::shared_ptr<const QueryPlan> shown, std::shared_ptr<QueryAnswer> answer, Status status,
                        bool last) {
  QuerySnapshot snap;
  bool handedOn = false;
  // After a failed page, those read meanwhile only count down.
  if (!read->handFailure.ok()) status = read->handFailure;
  else if (status.ok() && !read->viaCacher) {
    try {
      std::vector<Document> docs;
      checkServerAnswer(*answer, &docs);
      MutexLock lock(mu_);
      if (closed_) {
        status = closedStatus();
      } else {
        // The cache holds something newer than the answer (a change that
        // came meanwhile): this page and those after it are shown as the
        // cache has them, once cached, in order. Read without the cache's
        // lock, which the page before holds while the cache writes it.
        if (cachedVersionSeen_.load(std::memory_order_acquire) > answer->readVersion) {
          read->viaCacher = true;
        } else {
          snap = makeQuerySnapshot(overlayAndRun(*shown, std::move(docs)), false);
          handedOn = true;
        }
      }
    } catch (const DocdbError& e) {
      status = e.status();
    }
  }
  if (!status.ok() && read->handFailure.ok()) {
    read->handFailure = status;
    read->deliver(range, {}, true, status);
  } else if (handedOn) {
    read->deliver(range, std::move(snap), last, status);
    // Until the cache takes it the page holds its records ready, packed,
    // rather than the answer: several pages wait while the cache's writes
    // are slower than the reads.
    try {
      makeReady(*answer);
    } catch (const DocdbError&) {
      // Made ready again by the cache's write, which says what failed.
    }
  }
  auto self = shared_from_this();
  read->cacher->post([self, read, range, plan, shown, answer, status, last, handedOn] {
    self->cachePage(read, range, *plan, *shown, *answer, status, last, handedOn);
  });
}

void Client::cachePage(const std::shared_ptr<PagedRead>& read, size_t range, const QueryPlan& plan,
                       const QueryPlan& shown, QueryAnswer& answer, Status status, bool last, bool handedOn) {
  // Once, when the read is over: whether every page it handed on is cached and on the disk.
  auto over = [&read](Status done) {
    if (read->cachedSent) return;
    read->cachedSent = true;
    read->exec([cached = read->cached, done] { cached(done); });
  };
  if (!status.ok()) {
    over(status);
  } else if (!read->cachedSent) {
    QuerySnapshot snap;
    Status written = read->cacheFailure;
    if (written.ok()) {
      Outbox out;
      MutexLock lock(mu_);
      try {
        if (closed_) {
          written = closedStatus();
        } else {
          std::vector<Document> docs;
          if (handedOn) {
            // Written outside the client's lock, which the next page's hand-on
            // takes meanwhile; close() waits for it as for a commit's record.
            ++storing_;
            lock.unlock();
            size_t bytes;
            try {
              MutexLock c(cacheMu_);
              bytes = writeServerPage(answer);
            } catch (...) {
              lock.lock();
              --storing_;
              cv_.notifyAll();
              throw;
            }
            lock.lock();
            --storing_;
            cv_.notifyAll();
            // Written out behind the pages, on a thread of its own (the
            // cache's writes go on meanwhile); close() waits for it.
            read->inMemory += bytes;
            if (read->inMemory >= kPagesInMemory && !read->writingOut.exchange(true)) {
              read->inMemory = 0;
              if (!read->writerOut) read->writerOut = std::make_unique<SerialQueue>("docdb.writeout");
              ++storing_;
              auto self = shared_from_this();
              if (!read->writerOut->post([self, read, cache = cache_] {
                    cache->writeOutMemory();
                    read->writingOut = false;
                    MutexLock done(self->mu_);
                    --self->storing_;
                    self->cv_.notifyAll();
                  }))
                --storing_;
            }
            // An index of the collection stands for the count before the
            // page (its fields were let go with the answer): the next query
            // that needs one builds it again.
          } else {
            applyServerDocuments(&plan, nullptr, &answer, &docs, answer.owner);
          }
          read->noteVersion(answer.readVersion);
          read->withheld = read->withheld || answer.withheld;
          if (last) {
            MutexLock c(cacheMu_);
            noteWholeRead(*read);
          }
          if (!handedOn) {
            bool newerInCache;
            {
              MutexLock c(cacheMu_);
              newerInCache = maxCachedVersion_ > answer.readVersion;
            }
            snap = makeQuerySnapshot(newerInCache ? localQuery(shown) : overlayAndRun(shown, std::move(docs)), false);
          }
          recomputeCollection(plan.collection, out);
        }
      } catch (const DocdbError& e) {
        written = e.status();
      }
      lock.unlock();
      flush(out);
      // The pages handed on stand: the ones after this are not cached.
      if (!written.ok()) read->cacheFailure = written;
    }
    if (!handedOn) {
      // Shown only as the cache has it: a page it refused ends the read.
      read->deliver(range, std::move(snap), last || !written.ok(), written);
      if (!written.ok()) over(written);
    }
    if (last) {
      Status done = read->cacheFailure;
      if (done.ok()) {
        try {
          syncCache();
        } catch (const DocdbError& e) {
          done = e.status();
        }
      }
      over(done);
    }
  }
  answer = QueryAnswer();
  pageCached(read);
}

namespace {
// Whether a query streams its documents in parts: a cache query of a whole collection.
bool streamsInParts(const QueryPlan& query, Source source) {
  return source == Source::Cache && query.filters.empty() && query.orders.empty() && !query.limit && !query.start &&
         !query.end;
}
}  // namespace

// One key range of a collection's scan.
struct Client::ScanPart {
  std::vector<CollectionEntry> entries;
  std::unordered_map<int64_t, size_t> uses;
  bool escaped = false;
  std::optional<CopyArena> arena;
  DocumentStore::MappedKeeper mapped;
  // Packed fields, unpacked for keep() to copy.
  std::string unpacked;
  // The fields of a document stored whole, copied in one allocation
  // with their owner. A read that hands them on keeps them where a
  // mapped table file holds them, else copies them into the arena:
  // a copy of every document was most of a large collection's scan.
  std::shared_ptr<const void> keep(const DocumentStore& store, std::string_view fields, std::string_view* kept) {
    if (!arena) return CopyArena::copyAlone(fields, kept);
    auto file = mapped.keep(store, fields);
    if (!file) return arena->copy(fields, kept);
    *kept = fields;
    return file;
  }
  // The entry of a scanned key; false for a deleted document. Throws on an unreadable one.
  bool scan(const DocumentStore& store, std::string_view prefix, std::string_view key, std::string_view v,
            CollectionEntry* e) {
    bool exists, laidOut;
    std::string_view fields;
    int64_t blob, blobWrite;
    if (!readCachedFields(v, &exists, &fields, &blob, &blobWrite, &laidOut, &unpacked))
      throw DocdbError(ErrorCode::DataLoss, "");
    if (!exists) return false;
    std::string_view id = key.substr(prefix.size());
    escaped = escaped || id.find('%') != std::string_view::npos;
    e->id = ResourcePath::unescapeSegment(id);
    if (blob) {
      e->blob = blob;
      e->blobWrite = blobWrite;
    } else {
      std::string_view kept;
      const bool wasPacked = !fields.empty() && fields.data() == unpacked.data();
      auto owner = !wasPacked ? keep(store, fields, &kept)
                   : arena    ? arena->copy(fields, &kept)
                              : CopyArena::copyAlone(fields, &kept);
      e->data = DocumentData::fromShared(std::move(owner), kept, laidOut);
    }
    return true;
  }
};

std::shared_ptr<const DocumentStore> Client::storeToScan(const QueryPlan& query, bool* pendingHere, Status* status) {
  MutexLock lock(mu_);
  *pendingHere = false;
  for (auto& b : pending_)
    if (!b.held)
      for (auto& w : *b.writes) *pendingHere = *pendingHere || w.path.isChildOf(query.collection);
  if (closed_) {
    *status = closedStatus();
    return nullptr;
  }
  return cache_;
}

// Two ranges at most: each thread more steps the same entries at more
// CPU (at 100,000 keys eight ranges cost a load 7-10% more CPU than
// two, and took about 50 ms off the key list's open of 280-340 ms).
size_t Client::scanRanges() { return std::min<size_t>(DocumentStore::scanThreads(), 2); }

bool Client::scanCollectionEntries(const QueryPlan& query, std::vector<CollectionEntry>* entries,
                                   std::unordered_map<int64_t, size_t>* uses, Status* status, bool handedOn,
                                   std::shared_ptr<const DocumentStore>* scanned) {
  bool escaped = false, pendingHere = false;
  std::shared_ptr<const DocumentStore> store = storeToScan(query, &pendingHere, status);
  // Not under the client's lock, so that the server's answers and the
  // listeners go on meanwhile: the scan reads the store as it stood at one
  // moment, and a write made after the check above is in it only once it is
  // acknowledged.
  {
    std::string prefix = DocumentStore::collectionPrefix(query.collection);
    if (store && !pendingHere) {
      // Read in key ranges at once, each into a part of its own.
      std::vector<ScanPart> parts(scanRanges());
      if (handedOn)
        for (auto& part : parts) part.arena.emplace();
      try {
        // Unverified by leveldb: the store's file layer checks every block read from a
        // table against the same checksum; leveldb's check of it is a second pass.
        store->scanInParts(
            prefix, parts.size(),
            [&](size_t at, std::string_view key, std::string_view v) {
              ScanPart& part = parts[at];
              CollectionEntry e;
              if (!part.scan(*store, prefix, key, v, &e)) return;
              if (e.blob) ++part.uses[e.blob];
              part.entries.push_back(std::move(e));
            },
            false);
        size_t total = entries->size();
        for (auto& part : parts) total += part.entries.size();
        entries->reserve(total);
        for (auto& part : parts) {
          std::move(part.entries.begin(), part.entries.end(), std::back_inserter(*entries));
          for (auto& [blob, count] : part.uses) (*uses)[blob] += count;
          escaped = escaped || part.escaped;
        }
      } catch (const DocdbError& e) {
        *status = unreadableCacheStatus();
      }
    }
  }
  if (scanned) *scanned = store;
  // Keys hold escaped ids, whose order differs from the ids' where "%" or "/" is in one.
  if (escaped && status->ok())
    std::sort(entries->begin(), entries->end(),
              [](const CollectionEntry& a, const CollectionEntry& b) { return a.id < b.id; });
  return !pendingHere;
}

Status Client::unreadableCacheStatus() const {
  return Status(ErrorCode::DataLoss, "unreadable document in the cache at " + folder_.string());
}

void Client::getDocumentsInParts(std::shared_ptr<const QueryPlan> query, Source source, size_t partSize,
                                 PartCallback callback, Executor executor) {
  query->validate();
  refuseCommitVersionFilters(*query);
  partSize = std::max<size_t>(partSize, 1);
  auto whole = [&] {
    getDocuments(
        query, source,
        [callback](const QuerySnapshot& s, const Status& status) {
          callback(status.ok() ? s.documents.all() : std::vector<DocumentSnapshot>{}, true, status);
        },
        std::move(executor));
  };
  if (!streamsInParts(*query, source)) return whole();
  Executor exec = resolve(executor);
  auto deliver = [&](std::vector<DocumentSnapshot> part, bool last, Status status) {
    exec([callback, part = std::move(part), last, status]() mutable { callback(std::move(part), last, status); });
  };
  // The scan passes the small entries that say where each document's fields
  // are; the kept records, most of the bytes, are read part by part after it.
  std::vector<CollectionEntry> entries;
  std::unordered_map<int64_t, size_t> uses;  // entries in each kept record
  Status status;
  // Rare when a collection is loaded: its pending writes are applied over the whole result.
  if (!scanCollectionEntries(*query, &entries, &uses, &status)) {
    executor = exec;
    return whole();
  }
  if (!status.ok()) return deliver({}, true, status);
  auto self = shared_from_this();
  // Each record is read once; the documents share its bytes, and it is let
  // go after its last one, so the reader's work on the parts frees it.
  std::unordered_map<int64_t, std::shared_ptr<const Kept>> records;
  size_t next = 0;
  do {
    std::vector<DocumentSnapshot> part;
    part.reserve(std::min(partSize, entries.size() - next));
    {
      MutexLock lock(mu_);
      if (closed_) status = closedStatus();
      try {
        for (; status.ok() && next < entries.size() && part.size() < partSize; ++next) {
          CollectionEntry& e = entries[next];
          if (e.blob) {
            auto& pin = records[e.blob];
            std::string_view fields;
            if (!keptFields(e.blob, e.blobWrite, &fields, &pin)) throw DocdbError(ErrorCode::DataLoss, "");
            e.data = DocumentData::fromShared(pin, fields, pin->laidOut);
            if (--uses[e.blob] == 0) records.erase(e.blob);
          }
          part.emplace_back(self, query->collection.appending(std::move(e.id)), std::move(e.data),
                            SnapshotMetadata{true, false});
        }
      } catch (const DocdbError&) {
        status = unreadableCacheStatus();
      }
    }
    if (!status.ok()) return deliver({}, true, status);
    deliver(std::move(part), next == entries.size(), Status());
  } while (next < entries.size());
}

// A read in parallel parts: the scanned entries, each kept record read once
// by whichever part needs it first and let go after its last document, and
// the parts still to end.
struct Client::ParallelRead {
  struct Record {
    std::once_flag read;
    std::shared_ptr<const Kept> kept;
    std::atomic<size_t> uses{0};
  };
  std::shared_ptr<const DocumentStore> store;
  ResourcePath collection;
  size_t partSize = 1;
  ParallelParts callbacks;
  std::vector<CollectionEntry> entries;
  std::unordered_map<int64_t, std::unique_ptr<Record>> records;
  size_t partCount = 0;
  std::atomic<size_t> nextPart{0};
  std::atomic<size_t> readersLeft{0};
  std::atomic<bool> failed{false};
  std::atomic<size_t> handedOn{0};  // document bytes, for giveBackReadPages
  Mutex mu;
  Status status GUARDED_BY(mu);

  void fail(Status s) {
    MutexLock lock(mu);
    if (status.ok()) status = std::move(s);
    failed = true;
  }
};

// Entries first..end of a parallel read, each handed to `visit` with the
// kept record it points into (null for an entry of its own). The part's
// documents in one record come one after another: the record is taken and
// counted down once for each such run rather than per document, since the
// readers of neighbouring parts share its counts; `enter` gets each record as
// its run begins. An unreadable record fails the read.
// Inline in its two callers: it steps every document of a load.
template <class Enter, class Visit>
void Client::walkPart(ParallelRead& read, size_t first, size_t end, Enter&& enter, Visit&& visit) {
  static const std::shared_ptr<const Kept> none;
  ParallelRead::Record* record = nullptr;
  std::shared_ptr<const Kept> kept;
  size_t taken = 0;
  // Every reader's copy is taken before its count goes down: the last lets go.
  auto letGo = [&] {
    kept.reset();
    if (record && record->uses.fetch_sub(taken) == taken) record->kept.reset();
    record = nullptr;
    taken = 0;
  };
  try {
    for (size_t i = first; i < end; ++i) {
      CollectionEntry& e = read.entries[i];
      if (!e.blob) {
        visit(e, none);
        continue;
      }
      auto& r = *read.records.at(e.blob);
      if (&r != record) {
        letGo();
        // Not remembered: the read lets each go after its last document,
        // where the recent records would keep a load's last ones resident.
        std::call_once(r.read, [&] { r.kept = keptRecordInPlace(read.store, e.blob); });
        record = &r;
        kept = r.kept;
        if (kept) enter(kept);
      }
      if (!kept || e.blobWrite < 0 || size_t(e.blobWrite) >= kept->fields.size())
        throw DocdbError(ErrorCode::DataLoss, "");
      visit(e, kept);
      ++taken;
    }
    letGo();
  } catch (const DocdbError&) {
    letGo();
    read.fail(unreadableCacheStatus());
  }
}

// Part `p` of a parallel read, handed over unless the read failed.
void Client::readPart(ParallelRead& read, size_t p) {
  const size_t first = p * read.partSize;
  const size_t end = std::min(read.entries.size(), first + read.partSize);
  if (read.callbacks.storedPart) return readStoredPart(read, first, end);
  std::vector<DocumentSnapshot> part;
  part.reserve(end - first);
  // The client's own count: a count of the part's (an aliasing pointer)
  // would leave the listeners added through these snapshots' references
  // with a weak pointer that expires with the part while the client lives.
  auto self = shared_from_this();
  walkPart(
      read, first, end, [](const std::shared_ptr<const Kept>&) {},
      [&](CollectionEntry& e, const std::shared_ptr<const Kept>& kept) {
        if (kept) e.data = DocumentData::fromShared(kept, kept->fields[size_t(e.blobWrite)], kept->laidOut);
        part.emplace_back(self, read.collection.appending(std::move(e.id)), std::move(e.data),
                          SnapshotMetadata{true, false});
      });
  if (!read.failed) read.callbacks.part(first, std::move(part));
}

// The same as its stored documents: the part's records are held until the
// callback returns.
namespace {
// A read of a whole collection hands its documents on part by part, from the
// store's mapped files: every so many bytes handed on, the files' pages are
// given back, so that what the read has passed does not stay resident (the
// records a load keeps to the end would hold the whole collection). A
// document still to be read faults its pages in again from the page cache.
void giveBackReadPages(const DocumentStore& store, std::atomic<size_t>& handedOn, size_t bytes) {
  constexpr size_t kEvery = 32 << 20;
  const size_t before = handedOn.fetch_add(bytes);
  if (before / kEvery != (before + bytes) / kEvery) store.giveBackResidentPages();
}
}  // namespace

void Client::readStoredPart(ParallelRead& read, size_t first, size_t end) {
  std::vector<StoredDocument> part;
  part.reserve(end - first);
  std::vector<std::shared_ptr<const Kept>> held;
  size_t bytes = 0;
  walkPart(
      read, first, end, [&](const std::shared_ptr<const Kept>& kept) { held.push_back(kept); },
      [&](CollectionEntry& e, const std::shared_ptr<const Kept>& kept) {
        if (kept) {
          bytes += kept->fields[size_t(e.blobWrite)].size();
          part.push_back({e.id, fieldCursorOf(kept->fields[size_t(e.blobWrite)], kept->laidOut)});
        } else {
          if (e.data) bytes += e.data->encoded().size();
          part.push_back({e.id, e.data ? fieldCursorOf(e.data->encoded(), e.data->laidOut()) : FieldCursor()});
        }
      });
  if (!read.failed) read.callbacks.storedPart(first, part);
  giveBackReadPages(*read.store, read.handedOn, bytes);
  part.clear();
  held.clear();
  for (size_t i = first; i < end; ++i) read.entries[i].data.reset();
}

void Client::readDocumentsInParallelParts(std::shared_ptr<const QueryPlan> query, Source source, size_t partSize,
                                          ParallelParts parts, Executor executor) {
  query->validate();
  refuseCommitVersionFilters(*query);
  Executor exec = resolve(executor);
  auto whole = [&] {
    getDocuments(
        query, source,
        [parts](const QuerySnapshot& s, const Status& status) {
          if (!parts.streamedPart) parts.begin(status.ok() ? s.documents.size() : 0);
          if (status.ok() && !s.documents.empty()) {
            if (parts.storedPart || parts.streamedPart) {
              std::vector<StoredDocument> stored;
              stored.reserve(s.documents.size());
              for (const auto& d : s.documents) stored.push_back({d.documentID(), d.storedFields()});
              if (parts.streamedPart)
                parts.streamedPart(0, 0, stored);
              else
                parts.storedPart(0, stored);
            } else {
              parts.part(0, s.documents);
            }
          }
          parts.end(status);
        },
        exec);
  };
  if (!streamsInParts(*query, source)) return whole();
  if (parts.streamedPart) {
    if (!streamStoredParts(query, partSize, parts, exec)) whole();
    return;
  }
  auto read = std::make_shared<ParallelRead>();
  std::unordered_map<int64_t, size_t> uses;
  Status status;
  // Stored parts let their documents go as each is handed on. The kept
  // records are read from the store scanned, not the client's under its
  // lock, which a server answer may hold for as long as the scan took.
  if (!scanCollectionEntries(*query, &read->entries, &uses, &status, bool(parts.storedPart), &read->store))
    return whole();
  if (!status.ok()) {
    exec([parts, status] {
      parts.begin(0);
      parts.end(status);
    });
    return;
  }
  if (!read->store) read->fail(closedStatus());
  for (auto& [blob, count] : uses) {
    auto& r = read->records[blob];
    r = std::make_unique<ParallelRead::Record>();
    r->uses = count;
  }
  read->collection = query->collection;
  read->partSize = std::max<size_t>(partSize, 1);
  read->callbacks = std::move(parts);
  const size_t count = read->entries.size();
  read->callbacks.begin(count);
  const size_t partCount = (count + read->partSize - 1) / read->partSize;
  if (partCount == 0) {
    exec([read] {
      Status s;
      {
        MutexLock lock(read->mu);
        s = read->status;
      }
      read->callbacks.end(s);
    });
    return;
  }
  read->partCount = partCount;
  auto self = shared_from_this();
  const size_t readers = std::clamp<size_t>(read->callbacks.readers, 1, partCount);
  read->readersLeft = readers;
  for (size_t t = 0; t < readers; ++t) {
    exec([self, read] {
      for (size_t p; !read->failed && (p = read->nextPart++) < read->partCount;) {
        if (self->closedSeen_) {
          read->fail(closedStatus());
        } else {
          self->readPart(*read, p);
        }
      }
      if (--read->readersLeft == 0) {
        Status s;
        {
          MutexLock lock(read->mu);
          s = read->status;
        }
        read->callbacks.end(s);
      }
    });
  }
}

// A streamed read: the parts the scan has read and no reader has taken yet,
// and the readers at work. The kept records its documents point into are
// read once each and held until the read ends, as the scan may still meet
// documents of a record whose others are handed on already.
struct Client::StreamedRead {
  struct Part {
    size_t range = 0, first = 0;
    std::vector<CollectionEntry> entries;
  };
  std::shared_ptr<const DocumentStore> store;
  ParallelParts callbacks;
  Executor exec;
  Mutex mu;
  std::deque<Part> waiting GUARDED_BY(mu);
  size_t readersAtWork GUARDED_BY(mu) = 0;
  bool scanEnded GUARDED_BY(mu) = false;
  bool ended GUARDED_BY(mu) = false;
  std::atomic<bool> failed{false};
  Status status GUARDED_BY(mu);
  Mutex recordsMu;
  std::unordered_map<int64_t, std::shared_ptr<const Kept>> records GUARDED_BY(recordsMu);
  std::atomic<size_t> handedOn{0};  // document bytes, for giveBackReadPages
  // The documents in kept records, read once the scan has ended, record by
  // record: `order` groups them by record, the records in their stored
  // order and each one's documents in the order it wrote them; each unit
  // (whole records, a part's worth at least) is read by one task and handed
  // on as range `firstDeferredRange` plus its number. Set before those
  // tasks start.
  std::vector<CollectionEntry> deferred;
  std::vector<uint32_t> order;
  std::vector<std::pair<size_t, size_t>> units;
  size_t firstDeferredRange = 0, partSize = 1;
  std::atomic<size_t> nextUnit{0};

  void fail(Status s) {
    MutexLock lock(mu);
    if (status.ok()) status = std::move(s);
    failed = true;
  }
  // True once, when the scan has ended and no reader is at work; `out`: the
  // status the read ends with.
  bool takeEnd(Status* out) EXCLUSIVE_LOCKS_REQUIRED(mu) {
    if (!scanEnded || readersAtWork > 0 || ended) return false;
    ended = true;
    *out = status;
    return true;
  }
};

namespace {
// Thrown into the scan to stop it once the read has failed.
struct StopScan {};
}  // namespace

bool Client::streamStoredParts(const std::shared_ptr<const QueryPlan>& query, size_t partSize,
                               const ParallelParts& parts, const Executor& exec) {
  bool pendingHere = false;
  Status status;
  auto store = storeToScan(*query, &pendingHere, &status);
  if (pendingHere) return false;
  auto read = std::make_shared<StreamedRead>();
  read->store = store;
  read->callbacks = parts;
  read->callbacks.readers = std::max<size_t>(parts.readers, 1);
  read->exec = exec;
  if (!status.ok()) read->fail(status);
  partSize = std::max<size_t>(partSize, 1);
  if (store && status.ok()) {
    std::string prefix = DocumentStore::collectionPrefix(query->collection);
    struct Range {
      ScanPart scan;
      size_t handedOn = 0;  // documents of the range in parts pushed
      std::vector<CollectionEntry> deferred;
    };
    std::vector<Range> ranges(scanRanges());
    for (auto& range : ranges) range.scan.arena.emplace();
    auto push = [&](size_t at) {
      auto& range = ranges[at];
      const size_t first = range.handedOn;
      range.handedOn += range.scan.entries.size();
      pushStreamed(read, at, first, std::move(range.scan.entries));
      range.scan.entries = {};
    };
    try {
      store->scanInParts(
          prefix, ranges.size(),
          [&](size_t at, std::string_view key, std::string_view v) {
            if (read->failed) throw StopScan();
            auto& range = ranges[at];
            if (range.scan.entries.empty()) range.scan.entries.reserve(partSize);
            CollectionEntry e;
            if (!range.scan.scan(*store, prefix, key, v, &e)) return;
            // Read after the scan, record by record: a batch's documents
            // read in id order would come from every batch at once where
            // they were written in another order (an import's keys, whose
            // ids are made at random), each faulting its pages in alone.
            if (e.blob) {
              range.deferred.push_back(std::move(e));
              return;
            }
            range.scan.entries.push_back(std::move(e));
            if (range.scan.entries.size() == partSize) push(at);
          },
          false);
      for (size_t at = 0; at < ranges.size(); ++at)
        if (!ranges[at].scan.entries.empty()) push(at);
      size_t deferred = 0;
      for (const auto& range : ranges) deferred += range.deferred.size();
      read->deferred.reserve(deferred);
      for (auto& range : ranges) {
        std::move(range.deferred.begin(), range.deferred.end(), std::back_inserter(read->deferred));
        range.deferred = {};
      }
      read->firstDeferredRange = ranges.size();
      read->partSize = partSize;
      groupByRecord(*read);
    } catch (const DocdbError&) {
      read->fail(unreadableCacheStatus());
    } catch (const StopScan&) {
    }
  }
  Status ended;
  bool end = false;
  size_t deferredReaders = 0;
  {
    MutexLock lock(read->mu);
    if (!read->failed) deferredReaders = std::min(read->callbacks.readers, read->units.size());
    read->readersAtWork += deferredReaders;
    read->scanEnded = true;
    end = read->takeEnd(&ended);
  }
  auto self = shared_from_this();
  for (size_t t = 0; t < deferredReaders; ++t) read->exec([self, read] { self->readDeferred(read); });
  if (end) endStreamed(*read, ended);
  return true;
}

void Client::groupByRecord(StreamedRead& read) {
  std::unordered_map<int64_t, size_t> next;
  for (const auto& e : read.deferred) ++next[e.blob];
  // Records by id, the order of their keys in the store.
  std::vector<std::pair<int64_t, size_t>> records(next.begin(), next.end());
  std::sort(records.begin(), records.end());
  std::vector<std::pair<size_t, size_t>> runs;  // each record's, in `order`
  runs.reserve(records.size());
  size_t at = 0;
  for (const auto& [blob, count] : records) {
    // Small records (a key saved alone) go together, so that a part is not a document or two.
    if (read.units.empty() || read.units.back().second - read.units.back().first >= read.partSize)
      read.units.emplace_back(at, at);
    read.units.back().second = at + count;
    runs.emplace_back(at, at + count);
    next[blob] = at;
    at += count;
  }
  read.order.resize(read.deferred.size());
  for (uint32_t i = 0; i < read.deferred.size(); ++i) read.order[next[read.deferred[i].blob]++] = i;
  for (const auto& [from, to] : runs)
    std::sort(read.order.begin() + std::ptrdiff_t(from), read.order.begin() + std::ptrdiff_t(to),
              [&](uint32_t a, uint32_t b) { return read.deferred[a].blobWrite < read.deferred[b].blobWrite; });
}

void Client::readDeferred(const std::shared_ptr<StreamedRead>& read) {
  for (size_t u; !read->failed && (u = read->nextUnit++) < read->units.size();) {
    if (closedSeen_) {
      read->fail(closedStatus());
      break;
    }
    readDeferredUnit(*read, u);
  }
  Status status;
  {
    MutexLock lock(read->mu);
    --read->readersAtWork;
    if (!read->takeEnd(&status)) return;
  }
  endStreamed(*read, status);
}

void Client::readDeferredUnit(StreamedRead& read, size_t u) {
  const auto [first, last] = read.units[u];
  // The records of the part at hand: each one's pages stay while its
  // documents are read, right after its check read them all, and go back
  // with it.
  std::vector<std::shared_ptr<const Kept>> held;
  std::shared_ptr<const Kept> kept;
  std::vector<StoredDocument> part;
  for (size_t from = first; from < last && !read.failed; from += read.partSize) {
    const size_t end = std::min(last, from + read.partSize);
    part.clear();
    for (size_t k = from; k < end; ++k) {
      const CollectionEntry& e = read.deferred[read.order[k]];
      if (!kept || kept->id != e.blob) {
        if (!(kept = keptRecordInPlace(read.store, e.blob, false))) return read.fail(unreadableCacheStatus());
        held.push_back(kept);
      }
      if (e.blobWrite < 0 || size_t(e.blobWrite) >= kept->fields.size()) return read.fail(unreadableCacheStatus());
      part.push_back({e.id, fieldCursorOf(kept->fields[size_t(e.blobWrite)], kept->laidOut)});
    }
    if (!read.failed) read.callbacks.streamedPart(read.firstDeferredRange + u, from - first, part);
    part.clear();
    // The record the next part goes on in stays.
    held.clear();
    held.push_back(kept);
  }
}

void Client::pushStreamed(const std::shared_ptr<StreamedRead>& read, size_t range, size_t first,
                          std::vector<CollectionEntry> entries) {
  bool startReader = false, readHere = false;
  {
    MutexLock lock(read->mu);
    if (read->failed) return;
    // A bounded wait: with every reader busy (or none able to start, as on a
    // queue whose threads are all taken) the scanning thread reads the part.
    if (read->waiting.size() >= read->callbacks.readers) {
      readHere = true;
    } else {
      read->waiting.push_back({range, first, std::move(entries)});
      if (read->readersAtWork < read->callbacks.readers) {
        ++read->readersAtWork;
        startReader = true;
      }
    }
  }
  if (readHere) readStreamedPart(*read, range, first, entries);
  auto self = shared_from_this();
  if (startReader) read->exec([self, read] { self->drainStreamed(read); });
}

void Client::drainStreamed(const std::shared_ptr<StreamedRead>& read) {
  for (;;) {
    StreamedRead::Part part;
    {
      MutexLock lock(read->mu);
      if (read->waiting.empty() || read->failed) {
        read->waiting.clear();
        --read->readersAtWork;
        Status status;
        if (!read->takeEnd(&status)) return;
        lock.unlock();
        endStreamed(*read, status);
        return;
      }
      part = std::move(read->waiting.front());
      read->waiting.pop_front();
    }
    readStreamedPart(*read, part.range, part.first, part.entries);
  }
}

void Client::readStreamedPart(StreamedRead& read, size_t range, size_t first, std::vector<CollectionEntry>& entries) {
  if (read.failed) return;
  if (closedSeen_) return read.fail(closedStatus());
  std::vector<StoredDocument> part;
  part.reserve(entries.size());
  std::shared_ptr<const Kept> kept;
  size_t bytes = 0;
  for (auto& e : entries) {
    if (!e.blob) {
      if (e.data) bytes += e.data->encoded().size();
      part.push_back({e.id, e.data ? fieldCursorOf(e.data->encoded(), e.data->laidOut()) : FieldCursor()});
      continue;
    }
    if (!kept || kept->id != e.blob) {
      MutexLock lock(read.recordsMu);
      auto& held = read.records[e.blob];
      if (!held) held = keptRecordInPlace(read.store, e.blob);
      kept = held;
    }
    if (!kept || e.blobWrite < 0 || size_t(e.blobWrite) >= kept->fields.size())
      return read.fail(unreadableCacheStatus());
    bytes += kept->fields[size_t(e.blobWrite)].size();
    part.push_back({e.id, fieldCursorOf(kept->fields[size_t(e.blobWrite)], kept->laidOut)});
  }
  if (!read.failed) read.callbacks.streamedPart(range, first, part);
  part.clear();
  entries.clear();
  giveBackReadPages(*read.store, read.handedOn, bytes);
}

void Client::endStreamed(StreamedRead& read, const Status& status) {
  {
    MutexLock records(read.recordsMu);
    read.records.clear();
  }
  read.callbacks.end(status);
}

void Client::getDocument(const ResourcePath& path, Source source, DocumentCallback callback, Executor executor) {
  Executor exec = resolve(std::move(executor));
  auto self = shared_from_this();
  auto fromCache = [self, path](DocumentSnapshot& snap, bool fromCacheFlag) EXCLUSIVE_LOCKS_REQUIRED(self->mu_) {
    bool pending = false;
    auto d = self->localDocument(path, &pending);
    std::shared_ptr<const DocumentData> data;
    if (d) data = d->fields;
    snap = DocumentSnapshot(self, path, std::move(data), SnapshotMetadata{fromCacheFlag, pending});
  };
  if (source == Source::Cache) {
    DocumentSnapshot snap;
    Status status;
    {
      MutexLock lock(self->mu_);
      try {
        if (self->closed_)
          status = closedStatus();
        else
          fromCache(snap, true);
      } catch (const DocdbError& e) {
        status = e.status();
      }
    }
    exec([callback, snap, status] { callback(snap, status); });
    return;
  }
  remote_->post([self, path, source, callback, exec, fromCache] {
    DocumentSnapshot snap;
    Status status;
    {
      MutexLock lock(self->mu_);
      if (self->closed_) status = closedStatus();
    }
    if (status.ok()) {
      grpc::ClientContext ctx;
      ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
      ReadOut readOut(*self, ctx);
      wire::GetRequest req;
      encodePath(path, req.mutable_path());
      wire::GetResponse resp;
      grpc::Status st = self->rpc_->stub->GetDocument(&ctx, req, &resp);
      Outbox out;
      MutexLock lock(self->mu_);
      try {
        if (self->closed_) {
          status = closedStatus();
        } else if (st.ok()) {
          self->applyServerDocuments(nullptr, &path, &resp, nullptr);
          fromCache(snap, false);
          self->recompute({path}, out);
        } else if (source == Source::Default && isTransient(st)) {
          fromCache(snap, true);
        } else {
          status = fromGrpc(st);
        }
      } catch (const DocdbError& e) {
        status = e.status();
      }
      lock.unlock();
      self->flush(out);
    }
    exec([callback, snap, status] { callback(snap, status); });
  });
}

}  // namespace platform::docdb::internal
