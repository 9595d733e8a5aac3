#pragma once
// What the parts of the client (Client.cpp and the Client*.cpp beside it)
// share: the connection, a server's query answer, the keys of the cache's
// own records, and the helpers the parts use alike. Included by those files only.

#include "platform/docdb/internal/Client.h"

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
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
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/RemoteBackend.h"
#include "platform/docdb/StoreRepairTypes.h"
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
  std::shared_ptr<grpc::Channel> watchChannel;  // the channel's own, or one of its own
  std::unique_ptr<wire::DocumentService::Stub> watchStub;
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

// Throws for a query that filters on the commit version: the cache keeps no
// commit versions of pending writes to filter on, and a server answer is
// merged with the cache; only the client's own catch-up read
// (catchUpArrivals) asks the backend for it. (ClientListeners.cpp)
void refuseCommitVersionFilters(const QueryPlan& query);

namespace {

inline grpc::Status runQuery(grpc::GenericStub& stub, grpc::ClientContext& ctx, const QueryPlan& plan, QueryAnswer* out) {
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

inline Timestamp decodeRawTimestamp(std::string_view bytes) {
  wire::Timestamp t;
  if (!t.ParseFromArray(bytes.data(), int(bytes.size())))
    throw DocdbError(ErrorCode::DataLoss, "unreadable document from the server");
  return decodeTimestamp(t);
}

inline std::string idKey(char prefix, int64_t id) {
  std::string k(1, prefix);
  for (int i = 7; i >= 0; --i) k += char((uint64_t(id) >> (i * 8)) & 0xff);
  return k;
}
// A batch's record: pending until acknowledged; kept after that while cached
// documents point at its writes' fields, which its marker then says. The
// marker holds the record's checksum when every set in it was laid out as
// the encoder writes it (isLaidOut), else nothing: readers of a record
// whose checksum holds then skip that check of each document.
inline std::string batchKey(int64_t id) { return idKey('m', id); }
// Writes whose fields a cached document may point at: sets, and merges the
// backend stored as written (onto no document).
inline bool storesFieldsWhole(int kind) { return kind == wire::Write::SET || kind == wire::Write::MERGE; }
inline std::string keptKey(int64_t id) { return idKey('a', id); }
// A record's checksum (crc32c, four bytes), written with it and kept as long as it.
inline std::string sumKey(int64_t id) { return idKey('c', id); }
// The documents' versions a batch held for another account was made
// against (PendingBatch::bases), kept while it is held.
inline std::string heldBaseKey(int64_t id) { return idKey('h', id); }
// Each document: its version, whether the cache had it, its fields.
inline std::string encodeBases(const std::vector<Client::HeldBase>& bases) {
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
inline bool decodeBases(std::string_view in, std::vector<Client::HeldBase>& bases) {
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
// A change asked about (Client::HeldConflict), kept until its account
// answers: the account's client id, what it was asked, its writes made over
// theirs and what goes out when theirs is taken.
inline std::string conflictKey(int64_t id) { return idKey('q', id); }
inline std::string encodeConflict(int64_t id, const Client::HeldConflict& c) {
  Array fields;
  for (const auto& f : c.asked.fields) {
    Map field{{"d", f.document}, {"n", f.field}};
    if (f.mine) field["m"] = *f.mine;
    if (f.theirs) field["t"] = *f.theirs;
    fields.emplace_back(std::move(field));
  }
  std::string out;
  auto put = [&out](const std::string& part) {
    for (int i = 3; i >= 0; --i) out += char((uint64_t(part.size()) >> (i * 8)) & 0xff);
    out += part;
  };
  put(c.clientId);
  put(encodeFields(Map{{"f", std::move(fields)}}));
  put(encodeCommitRecord(c.clientId, id, *c.mine));
  put(encodeCommitRecord(c.clientId, id, c.rest));
  return out;
}
inline bool decodeConflict(std::string_view in, int64_t id, Client::HeldConflict& c) {
  auto get = [&in](std::string_view& part) {
    if (in.size() < 4) return false;
    uint64_t size = 0;
    for (int i = 0; i < 4; ++i) size = (size << 8) | uint8_t(in[size_t(i)]);
    in.remove_prefix(4);
    if (in.size() < size) return false;
    part = in.substr(0, size);
    in.remove_prefix(size);
    return true;
  };
  auto writes = [](std::string_view record, std::vector<Write>& out) {
    std::string_view client;
    int64_t batch = 0;
    std::vector<RawWrite> raw;
    if (!parseCommitRecord(record, &client, &batch, &raw)) return false;
    for (const auto& w : raw) out.push_back(decodeRawWrite(w));
    return true;
  };
  std::string_view client, asked, mine, rest;
  if (!get(client) || !get(asked) || !get(mine) || !get(rest)) return false;
  c.clientId = std::string(client);
  Map described;
  if (!decodeFields(asked, described)) return false;
  c.asked.id = id;
  if (auto f = described.find("f"); f != described.end() && f->second.type() == Value::Type::Array)
    for (const auto& v : f->second.arrayValue()) {
      const Map* m = v.ifMap();
      if (!m || !m->count("d") || !m->count("n") || !m->at("d").ifString() || !m->at("n").ifString()) return false;
      HeldWriteConflict::Field field{m->at("d").stringValue(), m->at("n").stringValue(), std::nullopt, std::nullopt};
      if (auto x = m->find("m"); x != m->end()) field.mine = x->second;
      if (auto x = m->find("t"); x != m->end()) field.theirs = x->second;
      c.asked.fields.push_back(std::move(field));
    }
  auto kept = std::make_shared<std::vector<Write>>();
  try {
    if (!writes(mine, *kept) || !writes(rest, c.rest)) return false;
  } catch (const DocdbError&) {
    return false;
  }
  c.mine = std::move(kept);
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

inline std::string changesKey(const std::string& account, const QueryPlan& changes) {
  wire::StructuredQuery q;
  encodeQuery(changes, &q);
  return std::string(kChangesKey) + ":" + account + ":" + q.SerializeAsString();
}
// A file beside the store holding the highest batch id stored.
const char* const kMarkFile = "STORED-BATCH";
// The mark a repair found, whose losses its outcome told: no longer news at open.
const char* const kRepairedThroughKey = "!batch-repaired";
// A file beside the store holding each client id record as it is set
// ("<key>\t<id>\t<checksum>" lines, the last one of a key holds; the
// checksum is the CRC-32C of "<key>\t<id>" in hex, lines of before it have
// none): a repair that lost the table holding them gives the pending writes
// their sender back.
const char* const kIdsFile = "CLIENT-IDS";

inline std::string idLine(const std::string& key, const std::string& id) {
  char sum[9];
  std::snprintf(sum, sizeof sum, "%08x", crc32c(key + "\t" + id));
  return key + "\t" + id + "\t" + sum + "\n";
}

inline std::string idLines(const std::vector<std::pair<std::string, std::string>>& ids) {
  std::string text;
  for (const auto& [key, id] : ids)
    if (key.find_first_of("\t\n") == std::string::npos && id.find_first_of("\t\n") == std::string::npos)
      text += idLine(key, id);
  return text;
}

// Appends the records and syncs them before the store holds them.
inline void noteIdsBeside(const std::filesystem::path& folder, const std::vector<std::pair<std::string, std::string>>& ids) {
  const std::string text = idLines(ids);
  if (text.empty()) return;
  const int fd = platform::fs::openPrivateFile(folder / kIdsFile, O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) return;  // the store still holds them; only a repair misses them
  bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  written = written && ::fdatasync(fd) == 0;
  ::close(fd);
  if (!written) std::cerr << "docdb: cannot keep the client ids beside the cache at " << folder.string() << "\n";
}

// The file made anew with these records alone: written beside it, synced and
// renamed into place (a damaged one is replaced whole).
inline void rewriteIdsBeside(const std::filesystem::path& folder, const std::vector<std::pair<std::string, std::string>>& ids) {
  const std::string text = idLines(ids);
  const auto path = folder / kIdsFile, written = folder / (std::string(kIdsFile) + ".new");
  const int fd = platform::fs::openPrivateFile(written, O_WRONLY | O_CREAT | O_TRUNC);
  bool done = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  done = done && ::fdatasync(fd) == 0;
  if (fd >= 0) ::close(fd);
  done = done && ::rename(written.c_str(), path.c_str()) == 0;
  if (!done) {
    ::unlink(written.c_str());
    std::cerr << "docdb: cannot keep the client ids beside the cache at " << folder.string() << "\n";
  }
}

// What the file holds, its lines checked; `damage` says why a line or the
// file could not be read (then empty ids are no sign that there were none).
// `there`: a file of ours was read, though it may hold no line.
struct NotedIds {
  std::map<std::string, std::string> ids;
  std::string damage;
  bool there = false;
};

inline bool isClientIdLine(std::string_view key, std::string_view id) {
  if (!key.starts_with(kClientKey) || id.empty()) return false;
  if (key == kLegacyOwnerKey) return true;  // an account's uid
  return id.size() == 16 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

// Read without following a link or waiting on a pipe; a missing file is no damage.
inline NotedIds idsNotedBeside(const std::filesystem::path& folder) {
  NotedIds noted;
  const auto path = folder / kIdsFile;
  const int fd = platform::fs::openPrivateFile(path, O_RDONLY);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP) noted.damage = std::string(kIdsFile) + " is a symbolic link, which Tavrine does not follow";
    else if (error == EPERM) noted.damage = std::string(kIdsFile) + " is no plain file of this user's own";
    else if (error != ENOENT) noted.damage = std::string(kIdsFile) + " cannot be opened: " + std::strerror(error);
    return noted;
  }
  noted.there = true;
  std::string text;
  char buffer[8192];
  ssize_t n = 0;
  while (text.size() < (8u << 20) && (n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, size_t(n));
  }
  ::close(fd);
  if (n < 0) noted.damage = std::string(kIdsFile) + " cannot be read: " + std::strerror(errno);
  size_t damaged = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      ++damaged;  // cut short
      break;
    }
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t tab = line.find('\t');
    const size_t second = tab == std::string::npos ? std::string::npos : line.find('\t', tab + 1);
    const std::string key = line.substr(0, tab);
    const std::string id = tab == std::string::npos ? std::string() : line.substr(tab + 1, second - tab - 1);
    const bool sound = second == std::string::npos ? isClientIdLine(key, id) : idLine(key, id) == line + "\n";
    if (!sound || key.empty()) {
      ++damaged;
      continue;
    }
    noted.ids[key] = id;
  }
  if (damaged && noted.damage.empty())
    noted.damage = std::string(kIdsFile) + " is damaged (" + std::to_string(damaged) + (damaged == 1 ? " line" : " lines") +
                   " of it cannot be read)";
  return noted;
}

inline std::string sumBytes(uint32_t sum) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[size_t(i)] = char((sum >> (8 * i)) & 0xff);
  return b;
}
// Whether `bytes` have the checksum `sum` (as sumBytes writes it). Where they
// lie in a table block the store's file layer has just checked, their
// checksum follows from the block's and those of the few bytes around them:
// no second pass over a record of megabytes. Else, or when that says no, it
// is computed over them.
inline bool hasSum(std::string_view bytes, const std::string& sum, const DocumentStore::CheckedBlock& block) {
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
inline int64_t parseId(const std::string& text) {
  try {
    return std::stoll(text);
  } catch (const std::exception&) {
    return 0;
  }
}
inline int64_t idOfKey(std::string_view key) {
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

inline bool isTransient(const grpc::Status& s) {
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

inline Status fromGrpc(const grpc::Status& s) {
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

inline std::string randomId() {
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
inline void inArrivalRuns(size_t count, const std::function<void(size_t first, size_t end)>& run) {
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
inline void trim(leveldb::WriteBatch& batch, std::string& buffer) {
  constexpr size_t kKeep = 16 << 20;
  if (batch.ApproximateSize() > kKeep) batch = leveldb::WriteBatch();
  if (buffer.capacity() > kKeep) std::string().swap(buffer);
}
inline void trim(leveldb::WriteBatch& batch) {
  std::string none;
  trim(batch, none);
}

inline Status closedStatus() { return Status(ErrorCode::Cancelled, "the database is closed"); }
// What the completion of a change that met a newer one hears: not applied
// while its writer is asked about `writes` of its writes, which no refusal
// notice needs to tell.
inline Status askedStatus(size_t writes) {
  return Status(ErrorCode::Aborted, "someone changed the same text since; you are asked which to keep")
      .withAskedWrites(writes);
}

inline bool sameDocs(const std::vector<Client::LocalDoc>& a, const ResultList& b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  bool same = true;
  b.forEach([&](const LocalDoc& d) {
    same = same && a[i].path == d.path && a[i].pending == d.pending && a[i].fields->sameAs(*d.fields);
    ++i;
  });
  return same;
}

inline DocumentSnapshot snapshotOf(const std::shared_ptr<Client>& client, const Client::LocalDoc& d, bool fromCache) {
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

// A page of a read by pages made ready for the cache, on several threads:
// each document's key, version and record, its fields packed. The
// answer's documents and bytes are let go.
inline void makeReady(QueryAnswer& answer) {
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

}  // namespace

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

}  // namespace platform::docdb::internal
