#include "server/DocumentStorage.h"

#include <grpcpp/support/status_code_enum.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/WireFormat.h"
#include "docdb.pb.h"
#include "server/Log.h"

namespace tavrine::server {

using namespace platform::docdb;
using namespace platform::docdb::internal;

namespace {

constexpr int kInvalid = grpc::StatusCode::INVALID_ARGUMENT;
constexpr int kDenied = grpc::StatusCode::PERMISSION_DENIED;
// The bytes of a text, bytes or reference value the index keeps (a btree
// row holds at most 2,704): migrations/005_long_texts.sql.
constexpr size_t kTextKeyBytes = 1024;
constexpr const char* kTextKey = "substring(f.txt from 1 for 1024)";
// Serialization failures and deadlocks: the batch runs again, this often.
constexpr int kCommitAttempts = 5;

Outcome dataLoss() { return {grpc::StatusCode::DATA_LOSS, "unreadable document in the server's database", {}}; }

// The ordering's type classes, as the index keeps them.
enum Kind : int { kNull, kBool, kNumber, kTime, kText, kBytes, kReference, kGeo, kArray, kMap };

struct FieldRow {
  std::string field;
  bool element = false;
  int kind = 0;
  std::optional<double> num;
  std::optional<std::string> txt;
};

double timeNumber(const Timestamp& t) { return double(t.seconds()) + double(t.nanoseconds()) * 1e-9; }

// The kind and indexed value of one value; arrays and maps keep only their kind.
FieldRow rowOf(const Value& v) {
  FieldRow r;
  switch (v.type()) {
    case Value::Type::Null: r.kind = kNull; r.num = 0; break;
    case Value::Type::Boolean: r.kind = kBool; r.num = v.booleanValue() ? 1 : 0; break;
    case Value::Type::Integer: r.kind = kNumber; r.num = double(v.integerValue()); break;
    case Value::Type::Double: r.kind = kNumber; r.num = v.doubleValue(); break;
    case Value::Type::Timestamp: r.kind = kTime; r.num = timeNumber(v.timestampValue()); break;
    case Value::Type::String: r.kind = kText; r.txt = v.stringValue(); break;
    case Value::Type::Bytes: r.kind = kBytes; r.txt = v.bytesValue(); break;
    case Value::Type::Reference: r.kind = kReference; r.txt = v.referenceValue().canonical(); break;
    case Value::Type::GeoPoint: r.kind = kGeo; r.num = v.geoPointValue().latitude(); break;
    case Value::Type::Array: r.kind = kArray; break;
    case Value::Type::Map: r.kind = kMap; break;
    default: r.kind = kNull; break;
  }
  return r;
}

void indexValue(std::vector<FieldRow>& rows, const std::string& field, const Value& v, int depth) {
  FieldRow r = rowOf(v);
  r.field = field;
  rows.push_back(r);
  if (v.type() == Value::Type::Array) {
    for (const Value& e : v.arrayValue()) {
      FieldRow er = rowOf(e);
      er.field = field;
      er.element = true;
      rows.push_back(std::move(er));
    }
  } else if (v.type() == Value::Type::Map && depth < 16) {
    for (const auto& [k, sub] : v.mapValue()) indexValue(rows, field + '\0' + k, sub, depth + 1);
  }
}

std::vector<FieldRow> indexFields(const Map& fields) {
  std::vector<FieldRow> rows;
  for (const auto& [k, v] : fields) indexValue(rows, k, v, 0);
  return rows;
}

std::string fieldKey(const FieldPath& f) {
  std::string key;
  for (const auto& n : f.names()) {
    if (!key.empty()) key += '\0';
    key += n;
  }
  return key;
}

bool decodeBody(std::string_view body, wire::Document* d, Map* fields) {
  if (!d->ParseFromArray(body.data(), int(body.size()))) return false;
  if (fields && !decodeFields(d->fields(), *fields)) return false;
  return true;
}

// The SQL condition on index rows `f` for a value equal to `v`, or for one
// in the range; always a superset (numbers and times compare as doubles),
// the exact test is the query plan's.
std::string valueCondition(const Value& v, FilterOp op, std::vector<PgParam>& params) {
  FieldRow r = rowOf(v);
  std::string cond = "f.kind = " + std::to_string(r.kind);
  const char* cmp = nullptr;
  switch (op) {
    case FilterOp::Less:
    case FilterOp::LessEqual: cmp = "<="; break;
    case FilterOp::Greater:
    case FilterOp::GreaterEqual: cmp = ">="; break;
    default: cmp = "="; break;
  }
  if (r.num) {
    params.push_back(PgParam::number(*r.num));
    std::string p = "$" + std::to_string(params.size());
    cond += std::string(" AND (f.num ") + cmp + " " + p;
    // NaN orders first here and last in PostgreSQL.
    if (r.kind == kNumber && std::string(cmp) == "<=") cond += " OR f.num = 'NaN'";
    if (r.kind == kNumber && std::isnan(*r.num)) cond += " OR true";
    cond += ")";
  } else if (r.txt) {
    params.push_back(PgParam::bytes(*r.txt));
    const std::string p = "$" + std::to_string(params.size());
    // The index's prefix finds the rows (a prefix orders as the whole
    // value), the whole value narrows them.
    cond += std::string(" AND ") + kTextKey + " " + cmp + " substring(" + p + "::bytea from 1 for " +
            std::to_string(kTextKeyBytes) + ") AND f.txt " + cmp + " " + p;
  }
  return cond;
}

}  // namespace

DocumentStorage::DocumentStorage(std::shared_ptr<PgPool> pool, std::shared_ptr<const AccessRules> rules,
                                 std::shared_ptr<PgClock> clock, ByteLimits limits)
    : pool_(std::move(pool)),
      rules_(std::move(rules)),
      clock_(clock ? std::move(clock) : std::make_shared<PgClock>(pool_)),
      limits_(limits) {}

namespace {
Timestamp timestampOfNs(int64_t ns) {
  int64_t seconds = ns / 1'000'000'000, nanos = ns % 1'000'000'000;
  if (nanos < 0) {
    nanos += 1'000'000'000;
    --seconds;
  }
  return Timestamp(seconds, int32_t(nanos));
}
}  // namespace

namespace {

struct Touched {
  ResourcePath path;
  std::string key;
  std::string wirePath;  // serialised wire::Path
  std::optional<Map> before, after;
  // Stored nested deeper than a reader reads (by a version that let such a
  // write by): `before` holds what decodes of it, and only a write that
  // replaces it whole (a set, a deletion) may touch it.
  bool unreadable = false;
  int lastWrite = 0;
  // Set when the last write was a set with no sentinel: the document is
  // these fields as the client encoded them, stored and acknowledged as such.
  std::optional<std::string_view> written;
  std::string body;  // as stored before the batch, a serialised wire::Document
  // What it held before the batch, and whose bytes those were.
  int64_t bytesBefore = 0;
  std::string ownerBefore, orgBefore;
};

// Shared advisory locks on documents' keys, as documentLocks takes them
// exclusively for a batch that writes them.
PgStatement sharedLocks(const std::vector<std::string>& keys) {
  return {"SELECT count(pg_advisory_xact_lock_shared(h)) FROM (SELECT DISTINCT hashtextextended(encode(k, 'hex'), 7443) h "
          "FROM unnest($1::bytea[]) k ORDER BY h OFFSET 0) s",
          {PgParam::byteaArray(keys)}};
}

PgStatement documentRead(const std::string& key) {
  return {"SELECT body FROM documents WHERE path = $1", {PgParam::bytes(key)}};
}

// The document a read of documentRead found, or none; nullopt when its
// body cannot be read.
std::optional<std::optional<Map>> documentFound(const PgResult& r) {
  std::optional<Map> fields;
  if (r.rows()) {
    wire::Document d;
    fields.emplace();
    if (!decodeBody(r.bytes(0, 0), &d, &*fields)) return std::nullopt;
  }
  return fields;
}

// The documents of `collection` whose text `field` is `value`: their lock
// (shared, in the order of their hashes, as sharedLocks) and their read
// (path, body).
std::pair<PgStatement, PgStatement> lookupStatements(const std::string& collection, const std::string& field,
                                                     const std::string& value) {
  std::string coll = ResourcePath::parse(collection).canonical();
  const std::string where =
      " FROM documents d WHERE d.collection = $1 AND d.path IN (SELECT f.path FROM "
      "document_fields f WHERE f.collection = $1 AND f.field = $2 AND NOT f.element AND f.kind = 4 AND "
      "substring(f.txt from 1 for 1024) = substring($3::bytea from 1 for 1024) AND f.txt = $3)";
  const std::vector<PgParam> params{PgParam::bytes(coll), PgParam::bytes(field), PgParam::bytes(value)};
  return {{"SELECT count(pg_advisory_xact_lock_shared(h)) FROM (SELECT DISTINCT "
           "hashtextextended(encode(d.path, 'hex'), 7443) h" + where + " ORDER BY h OFFSET 0) s",
           params},
          {"SELECT d.path, d.body" + where, params}};
}

// The reads the rules asked for, each after its shared lock as the rules'
// own reads would come: two statements a document, two a lookup.
void appendRulesReads(std::vector<PgStatement>& to, const std::vector<std::string>& documents,
                      const std::vector<std::array<std::string, 3>>& lookups) {
  for (const std::string& key : documents) {
    to.push_back(sharedLocks({key}));
    to.push_back(documentRead(key));
  }
  for (const auto& [collection, field, value] : lookups) {
    auto [lock, find] = lookupStatements(collection, field, value);
    to.push_back(std::move(lock));
    to.push_back(std::move(find));
  }
}

// What a lookup's read found; nullopt when a body cannot be read.
std::optional<std::vector<Map>> lookupFound(const PgResult& r) {
  std::vector<Map> out;
  for (int i = 0; i < r.rows(); ++i) {
    wire::Document d;
    Map fields;
    if (!decodeBody(r.bytes(i, 1), &d, &fields)) return std::nullopt;
    out.push_back(std::move(fields));
  }
  return out;
}

std::string lookupKey(const std::string& collection, const std::string& field, const std::string& value) {
  return collection + '\0' + field + '\0' + value;
}

// What the rules of a transaction's calls read, locked and read once for
// all of them (documents by key, lookups by lookupKey).
struct ReadCache {
  std::map<std::string, std::optional<Map>> seen;
  std::map<std::string, std::vector<Map>> found;
};

// Thrown by a Reader that reads later: the check that asked is given up.
struct ReadLater {};

// Reads documents on the commit's connection, each once.
struct Reader {
  std::function<PgConnection&()> c;  // asked for only when a document is read
  std::map<std::string, std::optional<Map>> seen;
  std::optional<Map> get(const ResourcePath& path) {
    std::string key = path.canonical();
    if (lockWhatRulesRead) {
      asked.push_back(key);
      if (std::find(lookedUp.documents.begin(), lookedUp.documents.end(), key) == lookedUp.documents.end())
        lookedUp.documents.push_back(key);
    }
    auto it = seen.find(key);
    if (it != seen.end()) return it->second;
    if (ahead) {
      const auto read = ahead->seen.find(key);
      if (read != ahead->seen.end()) return seen.emplace(key, read->second).first->second;
    }
    if (readLater) {
      laterDocuments.push_back(key);
      throw ReadLater{};
    }
    PgStatement read = documentRead(key);
    // Locked, then read as committed before the lock, in one round trip.
    PgResult r = lockWhatRulesRead ? std::move(c().execAll({sharedLocks({key}), read}).at(1)) : c().exec(read.sql, read.params);
    auto fields = documentFound(r);
    if (!fields) throw DocdbError(ErrorCode::DataLoss, "unreadable document");
    seen.emplace(key, *fields);
    return *fields;
  }
  // Asked again and again by the rules of one call (who the caller is):
  // read once. In a commit these are as before the batch anyway.
  std::map<std::string, std::vector<Map>> found;
  // In a commit: what the rules read (the caller's records and
  // memberships) is locked until the commit, and read after the lock, so
  // that no change to it commits in between (a role taken away is not
  // overtaken by a write its old role allowed).
  bool lockWhatRulesRead = false;
  // In a commit: what the rules asked for, read or not, since these were
  // last cleared (documents; collections looked up by a field).
  std::vector<std::string> asked{};
  std::set<std::string> looked{};
  // In a commit: every document and lookup the rules asked for in it, each once.
  DocumentStorage::LookedUp lookedUp{};
  // Read before, for all the calls of a transaction: asked first.
  const ReadCache* ahead = nullptr;
  // What is not at hand is not read, but noted, and the check that asked
  // for it given up (ReadLater), to be made again once it is read.
  bool readLater = false;
  std::vector<std::string> laterDocuments{};
  std::vector<std::array<std::string, 3>> laterLookups{};
  std::vector<Map> where(const std::string& collection, const std::string& field, const std::string& value) {
    if (lockWhatRulesRead) {
      looked.insert(ResourcePath::parse(collection).canonical());
      const std::array<std::string, 3> lookup{collection, field, value};
      if (std::find(lookedUp.lookups.begin(), lookedUp.lookups.end(), lookup) == lookedUp.lookups.end())
        lookedUp.lookups.push_back(lookup);
    }
    std::string key = lookupKey(collection, field, value);
    auto it = found.find(key);
    if (it != found.end()) return it->second;
    if (ahead) {
      const auto read = ahead->found.find(key);
      if (read != ahead->found.end()) return found[key] = read->second;
    }
    if (readLater) {
      laterLookups.push_back({collection, field, value});
      throw ReadLater{};
    }
    return found[key] = whereNow(collection, field, value);
  }
  std::vector<Map> whereNow(const std::string& collection, const std::string& field, const std::string& value) {
    // Locked as found, then read again as committed once locked, in one
    // round trip: a change waiting for the locks comes after this batch.
    const auto [lock, find] = lookupStatements(collection, field, value);
    const PgResult r = lockWhatRulesRead ? std::move(c().execAll({lock, find}).at(1)) : c().exec(find.sql, find.params);
    auto out = lookupFound(r);
    if (!out) throw DocdbError(ErrorCode::DataLoss, "unreadable document");
    return std::move(*out);
  }
  // The documents whose text field is each of `values`, in one read; each
  // is also kept as a document read.
  void whereMany(const std::string& collection, const std::string& field, const std::vector<std::string>& values) {
    std::vector<std::string> wanted, prefixes;
    for (const auto& v : values)
      if (!found.count(collection + '\0' + field + '\0' + v)) {
        wanted.push_back(v);
        prefixes.push_back(v.substr(0, 1024));
      }
    if (wanted.empty()) return;
    std::string coll = ResourcePath::parse(collection).canonical();
    PgResult r = c().exec(
        "SELECT f.txt, d.path, d.body FROM document_fields f JOIN documents d ON d.path = f.path WHERE d.collection = $1 "
        "AND f.collection = $1 AND f.field = $2 AND NOT f.element AND f.kind = 4 AND "
        "substring(f.txt from 1 for 1024) = ANY($3::bytea[]) AND f.txt = ANY($4::bytea[])",
        {PgParam::bytes(coll), PgParam::bytes(field), PgParam::byteaArray(prefixes), PgParam::byteaArray(wanted)});
    for (const auto& v : wanted) found[collection + '\0' + field + '\0' + v];
    for (int i = 0; i < r.rows(); ++i) {
      wire::Document d;
      Map fields;
      if (!decodeBody(r.bytes(i, 2), &d, &fields)) throw DocdbError(ErrorCode::DataLoss, "unreadable document");
      seen.emplace(std::string(r.bytes(i, 1)), fields);
      found[collection + '\0' + field + '\0' + std::string(r.bytes(i, 0))].push_back(std::move(fields));
    }
  }
  DocumentLookup lookup() {
    return DocumentLookup{[this](const ResourcePath& p) { return get(p); },
                          [this](const std::string& c, const std::string& f, const std::string& v) { return where(c, f, v); }};
  }
};

Outcome answerAgain(PgConnection& c, const std::string& clientId, int64_t batchId, int64_t version,
                    const std::vector<RawWrite>& raw, const Timestamp& now) {
  PgResult refusal = c.exec("SELECT code, message FROM docdb_refusals WHERE client_id = $1 AND batch_id = $2",
                            {PgParam::text(clientId), PgParam::integer(batchId)});
  if (refusal.rows()) return {int(refusal.integer(0, 0)), std::string(refusal.bytes(0, 1)), {}};
  wire::CommitResponse answer;
  encodeTimestamp(now, answer.mutable_commit_time());
  answer.set_version(version);
  std::map<std::string, size_t> last;
  std::vector<ResourcePath> paths;
  for (size_t n = 0; n < raw.size(); ++n) {
    paths.push_back(decodeRawPath(raw[n].path));
    last[paths.back().canonical()] = n;
  }
  for (size_t n = 0; n < raw.size(); ++n) {
    std::string key = paths[n].canonical();
    if (last[key] != n) continue;
    auto* result = answer.add_results();
    result->mutable_path()->ParseFromArray(raw[n].path.data(), int(raw[n].path.size()));
    PgResult r = c.exec("SELECT body FROM documents WHERE path = $1", {PgParam::bytes(key)});
    if (r.rows()) {
      result->set_exists(true);
      if (!result->mutable_document()->ParseFromArray(r.bytes(0, 0).data(), int(r.bytes(0, 0).size())))
        return dataLoss();
    }
    result->set_write_index(int(n));
  }
  return {0, {}, answer.SerializeAsString()};
}

// Advisory locks on the documents' keys, taken in the order of their hashes,
// all in one statement so that every batch takes them in one order.
PgStatement documentLocks(const std::vector<std::string>& keys) {
  return {"SELECT count(pg_advisory_xact_lock(h)) FROM (SELECT DISTINCT hashtextextended(encode(k, 'hex'), 7443) h "
          "FROM unnest($1::bytea[]) k ORDER BY h OFFSET 0) s",
          {PgParam::byteaArray(keys)}};
}

// The client's last batch, applied or refused.
PgStatement clientsLastBatch(const std::string& clientId, int64_t batchId, const std::string& owner) {
  return {"INSERT INTO docdb_clients (client_id, batch_id, owner) VALUES ($1, $2, $3) ON CONFLICT (client_id) DO UPDATE "
          "SET batch_id = excluded.batch_id, owner = excluded.owner",
          {PgParam::text(clientId), PgParam::integer(batchId), PgParam::text(owner)}};
}

// A refusal kept under its batch's id, and the batch as its client's last.
std::vector<PgStatement> refusalKept(const std::string& clientId, const std::string& owner, int64_t batchId,
                                     const Outcome& refusal) {
  return {{"INSERT INTO docdb_refusals VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING",
           {PgParam::text(clientId), PgParam::integer(batchId), PgParam::integer(refusal.code),
            PgParam::text(refusal.message)}},
          clientsLastBatch(clientId, batchId, owner)};
}

void storeRefusal(PgConnection& c, const std::string& clientId, const std::string& owner, int64_t batchId,
                  const Outcome& refusal) {
  for (const PgStatement& s : refusalKept(clientId, owner, batchId, refusal)) c.exec(s.sql, s.params);
}

}  // namespace

namespace {
// A batch that cannot be stored, named by what it changes, so that its
// writer can say which change was lost.
Outcome namingTheChange(Outcome o, std::string_view record) {
  switch (o.code) {
    case grpc::StatusCode::INVALID_ARGUMENT:
    case grpc::StatusCode::FAILED_PRECONDITION:
    case grpc::StatusCode::RESOURCE_EXHAUSTED: break;
    default: return o;
  }
  std::string_view clientId;
  int64_t batchId = 0;
  std::vector<RawWrite> raw;
  if (!parseCommitRecord(record, &clientId, &batchId, &raw) || raw.empty()) return o;
  std::string what;
  try {
    what = shortened(decodeRawPath(raw.front().path).canonical());
  } catch (const DocdbError&) {
    return o;
  }
  if (raw.size() > 1) what += " and " + std::to_string(raw.size() - 1) + " more";
  o.message = "the change to " + what + " cannot be stored: " + o.message;
  return o;
}
}  // namespace

Outcome DocumentStorage::commit(const Caller& caller, std::string_view record) {
  return commitBatches(caller, {record}, 0).front();
}

std::vector<Outcome> DocumentStorage::commitAlone(const Caller& caller, const std::vector<std::string_view>& records,
                                                  size_t from, PgPool::Lease* lease) {
  std::optional<PgPool::Lease> own;
  size_t taken = 1;
  for (int attempt = 1;; ++attempt) {
    try {
      if (!lease && !own) own.emplace(pool_->acquireForWrites());
      return commitGroup(caller, records, from, lease ? *lease : *own, &taken);
    } catch (const PgError& e) {
      if (taken > 1) break;
      if (!e.isRetryable() || attempt == kCommitAttempts)
        return {namingTheChange(databaseFailure(e, "commit"), records.at(from))};
      std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
    } catch (const DocdbError&) {
      break;
    }
  }
  // Undone whole: its batches go again one by one, up to the first that is not applied.
  std::vector<Outcome> out;
  for (size_t n = from; n < from + taken; ++n) {
    out.push_back(commitAlone(caller, {records.at(n)}, 0, lease ? lease : own ? &*own : nullptr).front());
    if (!out.back().ok()) break;
  }
  return out;
}

// Adds each holder's change to what it holds; the statement fails with
// kOverLimitState when one that grows goes over its limit.
PgStatement DocumentStorage::chargeBytes(const std::vector<std::pair<std::string, int64_t>>& changed) const {
  std::vector<std::string> holders, deltas;
  for (const auto& [holder, bytes] : changed) {
    holders.push_back(holder);
    deltas.push_back(std::to_string(bytes));
  }
  return {"SELECT docdb_charge_bytes($1::bytea[], $2::bytea[], $3::bigint, $4::bigint)",
          {PgParam::byteaArray(holders), PgParam::byteaArray(deltas), PgParam::integer(limits_.perAccount),
           PgParam::integer(limits_.perOrganization)}};
}

std::string DocumentStorage::overLimit(const PgError& e) const {
  // The detail is "<bytes> <holder>".
  const std::string& detail = e.detail();
  const size_t space = detail.find(' ');
  const std::string holder = space == std::string::npos ? std::string() : detail.substr(space + 1);
  const std::string now = detail.substr(0, space);
  const bool account = holder.rfind("a:", 0) == 0;
  const int64_t limit = account ? limits_.perAccount : limits_.perOrganization;
  return std::string("the documents ") + (account ? "made by the account " : "of the organisation ") +
         (holder.size() > 2 ? holder.substr(2) : holder) + " would hold " + now +
         " bytes, more than the server keeps for one " + (account ? "account" : "organisation") + " (" +
         std::to_string(limit) + " bytes, the setting \"" +
         (account ? "maxDocumentBytesPerAccount" : "maxDocumentBytesPerOrganization") + "\")";
}

void DocumentStorage::refusedRead(const Caller& caller, const std::string& what, const std::string& why) {
  // The first of a period in full, with its rule; the rest counted by account.
  const std::string who = caller.uid.empty() ? std::string("a caller without a sign-in") : caller.uid;
  if (refusedReads_.count(who)) logLine("refused " + what + " by " + who + ": " + why);
}

void DocumentStorage::flushLog() {
  refusedReads_.flush();
  pool_->flushLog();
}

namespace {

// One batch of a commit on its way: read, checked, then written.
struct Batch {
  std::string_view record;
  std::string clientId;
  int64_t batchId = 0;
  std::vector<RawWrite> raw;
  std::vector<Write> writes;
  Outcome refusal;  // kept under its batch id
  Timestamp commitTime;
  std::vector<Touched> touched;  // each document once, in the order first written
  std::unordered_map<std::string, size_t> index;  // into touched, by key
  std::vector<std::string> keys;
  std::vector<std::string> fieldsOf, ownerOf, orgOf;
  std::vector<std::pair<std::string, int64_t>> bytesChanged;
  size_t versionAt = 0;  // its version's place among the results of the last statements
};

// False for an unreadable record; it and a write that is not valid refuse the batch.
bool parseBatch(std::string_view record, Batch& b) {
  b.record = record;
  std::string_view clientView;
  if (!parseCommitRecord(record, &clientView, &b.batchId, &b.raw)) {
    b.refusal = {kInvalid, "unreadable commit", {}};
    return false;
  }
  b.clientId = std::string(clientView);
  try {
    for (const auto& w : b.raw) {
      Write x = decodeRawWrite(w);
      if (!x.path.isDocument()) throw DocdbError(ErrorCode::InvalidArgument, "not a document path");
      validateWrite(x);
      b.writes.push_back(std::move(x));
    }
  } catch (const DocdbError& e) {
    b.refusal = {kInvalid, e.status().message(), {}};
    return true;
  }
  for (size_t n = 0; n < b.writes.size(); ++n) {
    std::string key = b.writes[n].path.canonical();
    auto [it, added] = b.index.emplace(key, b.touched.size());
    if (!added) continue;
    Touched& t = b.touched.emplace_back();
    t.path = b.writes[n].path;
    t.key = key;
    t.wirePath = std::string(b.raw[n].path);
    b.keys.push_back(std::move(key));
  }
  return true;
}

// The documents of a group's batches as they were, read once they were locked.
struct Stored {
  std::optional<PgResult> rows;  // path, body, bytes, owner, org
  std::unordered_map<std::string, int> rowOf;  // by key
  void take(PgResult r) {
    for (int i = 0; i < r.rows(); ++i) rowOf.emplace(std::string(r.bytes(i, 0)), i);
    rows.emplace(std::move(r));
  }
};

// Takes the batch's documents as they were (`stored`), applies its writes, checks
// them against the rules (what they read through `reader`, which those
// before it in its transaction used) and counts its bytes. Gives an outcome to answer
// with at once (a conflict, an unreadable document); a refusal to keep goes
// in b.refusal. `plainOnly`: a batch that shares the transaction of those
// before it gives up, logging nothing, at anything that is not simply
// applied (any outcome, or b.refusal), to be committed on its own.
std::optional<Outcome> stageBatch(const AccessRules& rules, const Caller& caller, const std::string& owner,
                                  const Stored& stored, Reader& reader, Batch& b, bool plainOnly) {
  const Outcome notPlain{grpc::StatusCode::ABORTED, {}, {}};
  std::vector<Touched>& touched = b.touched;
  std::vector<const Touched*> conflicts;  // made over values changed since, each once
  const bool anySeen = std::any_of(b.writes.begin(), b.writes.end(), [](const Write& w) { return !w.seen.empty(); });
  if (b.refusal.ok()) {
    try {
      for (const std::string& key : b.keys) {
        const auto found = stored.rowOf.find(key);
        if (found == stored.rowOf.end()) continue;
        const PgResult& r = *stored.rows;
        const int i = found->second;
        {
          wire::Document d;
          Map fields;
          Touched& t = touched[b.index.at(key)];
          if (!decodeBody(r.bytes(i, 1), &d, &fields)) {
            d.Clear();
            const std::string_view body = r.bytes(i, 1);
            if (!d.ParseFromArray(body.data(), int(body.size())) || !decodeReadableFields(d.fields(), fields))
              throw DocdbError(ErrorCode::DataLoss, "unreadable document");
            t.unreadable = true;
          }
          t.before = std::move(fields);
          if (anySeen) t.body = std::string(r.bytes(i, 1));
          t.bytesBefore = r.integer(i, 2);
          if (!r.isNull(i, 3)) t.ownerBefore = std::string(r.bytes(i, 3));
          if (!r.isNull(i, 4)) t.orgBefore = std::string(r.bytes(i, 4));
        }
      }
      for (auto& t : touched) {
        t.after = t.before;
        reader.seen.emplace(t.key, t.before);
      }
      for (size_t n = 0; n < b.writes.size() && b.refusal.ok(); ++n) {
        const Write& w = b.writes[n];
        Touched& t = touched[b.index.at(w.path.canonical())];
        const bool whole = w.kind == Write::Kind::Set || w.kind == Write::Kind::Delete;
        if (t.unreadable && plainOnly) return notPlain;
        if (t.unreadable && !whole) {
          // Refused for good, not failed: sent again, it would fail again.
          b.refusal = {grpc::StatusCode::FAILED_PRECONDITION,
                       t.key + " cannot be read in the server's database; it can only be replaced or deleted", {}};
          continue;
        }
        if (t.unreadable) {
          logLine((w.kind == Write::Kind::Delete ? "deleting " : "replacing ") + shortened(t.key) + " for " +
                  caller.uid + ": its stored form was unreadable");
          t.unreadable = false;
        }
        // Made over a value that changed since: weighed only once the rules let the batch by.
        // Every one is weighed, so that the refusal brings all the newer documents at once.
        if (!changedSinceSeen(t.after, w).empty() &&
            std::find(conflicts.begin(), conflicts.end(), &t) == conflicts.end())
          conflicts.push_back(&t);
        if (w.kind == Write::Kind::Update && !t.after)
          b.refusal = {grpc::StatusCode::NOT_FOUND, "no document to update: " + shortened(t.path.canonical()), {}};
        else
          t.after = applyWrite(t.after, w, b.commitTime);
        t.lastWrite = int(n);
        bool plain = false;
        t.written.reset();
        if (w.kind == Write::Kind::Set && b.raw[n].kind == wire::Write::SET && !b.raw[n].hasUpdates &&
            checkEncodedMap(b.raw[n].fields, &plain) && plain)
          t.written = b.raw[n].fields;
      }
      // The rules see the batch's result: a document it writes as it leaves it.
      for (auto& t : touched) reader.seen[t.key] = t.after;
      DocumentLookup lookup = reader.lookup();
      for (size_t i = 0; i < touched.size() && b.refusal.ok(); ++i) {
        std::string why = rules.checkWrite(caller, touched[i].path, touched[i].before, touched[i].after, lookup);
        if (!why.empty()) {
          if (plainOnly) return notPlain;
          logLine("refused a write of " + shortened(touched[i].key) + " by " + caller.uid + ": " + why);
          b.refusal = {kDenied, why, {}};
        }
      }
      // Stored under the caller's name, whatever other account the client named (where
      // the rules let the write by; those that judge authors refused it already).
      for (auto& t : touched)
        if (b.refusal.ok() && t.after && rules.stampAuthors(caller, t.path, t.before, *t.after, lookup)) {
          if (plainOnly) return notPlain;
          logLine("stamped " + shortened(t.key) + " as written by " + caller.uid + ": it named another account");
          t.written.reset();
          reader.seen[t.key] = t.after;
        }
      if (b.refusal.ok() && !conflicts.empty()) {
        // Refused with the documents as they are, for the writer to show beside its own; nothing is
        // kept of the refusal, so a batch sent again is weighed again.
        std::string answer, scratch;
        appendCommitResponseHead(answer, b.commitTime, 0);
        for (const Touched* conflict : conflicts) {
          const bool readable = conflict->before && !conflict->unreadable &&
                                rules.checkRead(caller, conflict->path, *conflict->before, lookup).empty();
          if (readable)
            appendDocumentResult(answer, 3, conflict->wirePath, true, std::string_view(conflict->body), false, 0,
                                 scratch);
          else if (!conflict->before)
            appendDocumentResult(answer, 3, conflict->wirePath, false, std::nullopt, false, 0, scratch);
        }
        return Outcome{grpc::StatusCode::FAILED_PRECONDITION,
                       std::string(kChangedSinceSeen) + ": " + shortened(conflicts.front()->key), std::move(answer)};
      }
      if (b.refusal.ok()) {
        // The bytes the batch leaves with the accounts that made its documents
        // and with their organisations: a batch that would take one over its
        // limit is refused whole.
        b.fieldsOf.resize(touched.size());
        b.ownerOf.resize(touched.size());
        b.orgOf.resize(touched.size());
        std::map<std::string, int64_t> delta;
        for (size_t i = 0; i < touched.size(); ++i) {
          const Touched& t = touched[i];
          if (t.before) {
            if (!t.ownerBefore.empty()) delta["a:" + t.ownerBefore] -= t.bytesBefore;
            if (!t.orgBefore.empty()) delta["o:" + t.orgBefore] -= t.bytesBefore;
          }
          if (!t.after) continue;
          b.fieldsOf[i] = t.written ? std::string(*t.written) : encodeFields(*t.after);
          b.ownerOf[i] = t.before ? t.ownerBefore : owner;
          b.orgOf[i] = rules.organisationOf(t.path, *t.after, lookup);
          const int64_t bytes = int64_t(b.fieldsOf[i].size() + t.key.size());
          if (!b.ownerOf[i].empty()) delta["a:" + b.ownerOf[i]] += bytes;
          if (!b.orgOf[i].empty()) delta["o:" + b.orgOf[i]] += bytes;
        }
        for (auto& [holder, bytes] : delta)
          if (bytes != 0) b.bytesChanged.emplace_back(holder, bytes);
      }
    } catch (const DocdbError& e) {
      if (e.code() == ErrorCode::DataLoss) return dataLoss();
      b.refusal = {kInvalid, e.status().message(), {}};
    }
  }
  return std::nullopt;
}

// Up to this many index rows go with the commit's last statements, in one
// round trip with them; more go by COPY, two round trips of their own but
// the fastest way in for the rows of large batches.
constexpr size_t kIndexRowsWithTheCommit = 2'000;

std::string bigEndian(uint64_t v, int bytes) {
  std::string out(size_t(bytes), '\0');
  for (int i = 0; i < bytes; ++i) out[size_t(i)] = char((v >> (8 * (bytes - 1 - i))) & 0xff);
  return out;
}

// The batches' index rows and deletions (each document one batch's): what
// needs no version (the documents are locked, and nobody sees any of it
// before the commit). They go on the end of `last`, the statements sent
// with the commit, ahead of the version; those of many rows go now, after
// what `last` holds so far.
void writeIndexRows(PgConnection& c, const std::vector<const Batch*>& group, std::vector<PgStatement>& last) {
  std::vector<const Touched*> touched;
  for (const Batch* b : group)
    for (const Touched& t : b->touched) touched.push_back(&t);
  std::vector<std::string> all, gone;
  // The old index rows go before the new ones come; a document that did
  // not exist has none (and, locked, gets none meanwhile).
  for (const Touched* t : touched)
    if (t->before) all.push_back(t->key);
  if (!all.empty())
    last.push_back({"DELETE FROM document_fields WHERE path = ANY($1::bytea[])", {PgParam::byteaArray(all)}});
  std::vector<std::pair<const Touched*, std::vector<FieldRow>>> rows;
  size_t count = 0;
  for (const Touched* t : touched) {
    if (!t->after) {
      gone.push_back(t->key);
      continue;
    }
    rows.emplace_back(t, indexFields(*t->after));
    count += rows.back().second.size();
  }
  if (count > kIndexRowsWithTheCommit) {
    PgCopyRows fieldRows(7);
    for (const auto& [t, fields] : rows) {
      const std::string collection = t->path.parent().canonical();
      for (const FieldRow& row : fields) {
        fieldRows.beginRow();
        fieldRows.bytes(t->key);
        fieldRows.bytes(collection);
        fieldRows.bytes(row.field);
        fieldRows.boolean(row.element);
        fieldRows.smallint(int16_t(row.kind));
        if (row.num)
          fieldRows.float8(*row.num);
        else
          fieldRows.null();
        if (row.txt)
          fieldRows.bytes(*row.txt);
        else
          fieldRows.null();
      }
    }
    if (!last.empty()) c.execAll(last);
    last.clear();
    c.copyIn("document_fields", fieldRows);
  } else if (count) {
    std::vector<std::optional<std::string>> column[7];
    for (const auto& [t, fields] : rows) {
      const std::string collection = t->path.parent().canonical();
      for (const FieldRow& row : fields) {
        column[0].emplace_back(t->key);
        column[1].emplace_back(collection);
        column[2].emplace_back(row.field);
        column[3].emplace_back(std::string(1, row.element ? '\1' : '\0'));
        column[4].emplace_back(bigEndian(uint16_t(int16_t(row.kind)), 2));
        if (row.num) {
          uint64_t bits;
          std::memcpy(&bits, &*row.num, sizeof bits);
          column[5].emplace_back(bigEndian(bits, 8));
        } else {
          column[5].emplace_back(std::nullopt);
        }
        column[6].emplace_back(row.txt);
      }
    }
    constexpr uint32_t kBytea = 17, kBool = 16, kSmallint = 21, kFloat8 = 701;
    last.push_back({"INSERT INTO document_fields (path, collection, field, element, kind, num, txt) SELECT * FROM "
                    "unnest($1::bytea[], $2::bytea[], $3::bytea[], $4::bool[], $5::int2[], $6::float8[], $7::bytea[])",
                    {PgParam::binaryArray(kBytea, column[0]), PgParam::binaryArray(kBytea, column[1]),
                     PgParam::binaryArray(kBytea, column[2]), PgParam::binaryArray(kBool, column[3]),
                     PgParam::binaryArray(kSmallint, column[4]), PgParam::binaryArray(kFloat8, column[5]),
                     PgParam::binaryArray(kBytea, column[6])}});
  }
  if (!gone.empty())
    last.push_back({"DELETE FROM documents WHERE path = ANY($1::bytea[])", {PgParam::byteaArray(gone)}});
}

// The batch's version, its bytes (`charge`), its documents and its change,
// for the round trip that ends with the commit. The version's row's lock
// orders the commits of every replica: everything from it to the commit is
// sent at once and what needs the version is worked out by the database, so
// the lock is held only while the database runs them, never across a round
// trip to this process. The bytes are counted under it too: their rows (one
// an organisation, which all its writers share) are never waited for, and
// held no longer than the version. The documents and the change are encoded
// without a version; the database adds it to the one, the change feed to
// the other.
void appendWrites(Batch& b, std::optional<PgStatement> charge, std::vector<PgStatement>& last) {
  std::vector<std::string> added[4], replaced[4];  // paths, collections, ids, bodies
  std::vector<std::string> addedBy[3], replacedBy[3];  // bytes, owners, organisations
  std::string event, scratch, stored;
  if (!b.clientId.empty()) appendLengthField(event, 1, b.clientId);
  for (size_t i = 0; i < b.touched.size(); ++i) {
    const Touched& t = b.touched[i];
    const bool exists = t.after.has_value();
    stored.clear();
    if (exists) {
      encodeStoredDocument(t.wirePath, b.fieldsOf[i], b.commitTime, 0, stored);
    } else if (t.before) {
      // The document as it was, so that only those who could read it
      // learn of its deletion (the watch streams send no body with it).
      encodeStoredDocument(t.wirePath, encodeFields(*t.before), b.commitTime, 0, stored);
    }
    appendDocumentResult(event, 3, t.wirePath, exists,
                         exists || t.before ? std::optional<std::string_view>(stored) : std::nullopt, false, 0,
                         scratch);
    if (!exists) continue;
    auto& into = t.before ? replaced : added;
    into[0].push_back(t.key);
    into[1].push_back(t.path.parent().canonical());
    into[2].push_back(t.path.lastSegment());
    into[3].push_back(stored);
    auto& by = t.before ? replacedBy : addedBy;
    by[0].push_back(std::to_string(b.fieldsOf[i].size() + t.key.size()));
    by[1].push_back(b.ownerOf[i]);
    by[2].push_back(b.orgOf[i]);
  }
  b.versionAt = last.size();
  last.push_back({"UPDATE docdb_state SET version = version + 1 WHERE id = 1 RETURNING version", {}});
  if (charge) last.push_back(std::move(*charge));
  auto documents = [&](std::vector<std::string>* rows, std::vector<std::string>* by, const char* conflict) {
    if (rows[0].empty()) return;
    last.push_back({std::string("INSERT INTO documents (path, collection, doc_id, body, version, bytes, owner, org) "
                                "SELECT p, c, i, b || (SELECT docdb_with_version(''::bytea, version) FROM docdb_state WHERE id = 1), "
                                "s.version, convert_from(n, 'UTF8')::bigint, "
                                "nullif(convert_from(o, 'UTF8'), ''), nullif(convert_from(g, 'UTF8'), '') FROM "
                                "unnest($1::bytea[], $2::bytea[], $3::bytea[], $4::bytea[], $5::bytea[], $6::bytea[], "
                                "$7::bytea[]) u(p, c, i, b, n, o, g), docdb_state s WHERE s.id = 1") + conflict,
                    {PgParam::byteaArray(rows[0]), PgParam::byteaArray(rows[1]), PgParam::byteaArray(rows[2]),
                     PgParam::byteaArray(rows[3]), PgParam::byteaArray(by[0]), PgParam::byteaArray(by[1]),
                     PgParam::byteaArray(by[2])}});
  };
  documents(replaced, replacedBy,
            " ON CONFLICT (path) DO UPDATE SET body = excluded.body, version = excluded.version, bytes = "
            "excluded.bytes, org = excluded.org");
  documents(added, addedBy, "");
  // The change and its notification in one statement.
  last.push_back({"WITH logged AS (INSERT INTO docdb_changes (version, origin, event) SELECT version, $1, $2 FROM "
                  "docdb_state WHERE id = 1 RETURNING version) SELECT pg_notify('docdb_changes', version::text) FROM logged",
                  {PgParam::text(b.clientId), PgParam::bytes(event)}});
}

// The answer, written as protobuf would from the bytes at hand: a result
// per document, in the order first written.
Outcome answerOf(const Batch& b, int64_t version) {
  std::string answer, versioned, scratch;
  answer.reserve(32 + b.touched.size() * 64);
  appendCommitResponseHead(answer, b.commitTime, version);
  for (size_t i = 0; i < b.touched.size(); ++i) {
    const Touched& t = b.touched[i];
    const bool exists = t.after.has_value();
    // The writer holds what it wrote: the answer says so instead of sending it back.
    const bool sameAsWritten = exists && t.written;
    if (exists && !sameAsWritten) encodeStoredDocument(t.wirePath, b.fieldsOf[i], b.commitTime, version, versioned);
    appendDocumentResult(answer, 3, t.wirePath, exists,
                         exists && !sameAsWritten ? std::optional<std::string_view>(versioned) : std::nullopt,
                         sameAsWritten, t.lastWrite, scratch);
  }
  return {0, {}, std::move(answer)};
}

// The batches of one call that share a transaction: the first, and the next
// ones of its client until one that cannot join them.
struct Group {
  std::vector<Batch> batches;
  int64_t lastId = 0;  // the client's last batch: applied before, or the group's last
  std::set<std::string> documents;  // what the batches taken write, locked for all of them
  // What the batches staged so far write, and the collections they write in.
  std::set<std::string> written, collections;

  void take(Batch b) {
    documents.insert(b.keys.begin(), b.keys.end());
    lastId = std::max(lastId, b.batchId);
    batches.push_back(std::move(b));
  }
  void staged(const Batch& b) {
    written.insert(b.keys.begin(), b.keys.end());
    for (const auto& t : b.touched) collections.insert(t.path.parent().canonical());
  }
  // The client's row read (its last batch `clientsLast`): the group ends
  // before the first batch after the head that is not the client's next.
  void after(int64_t clientsLast);
};

// Why the call's next batch does not join its group: it goes in a
// transaction of its own, as it would alone, and the batches after it make
// a group of their own. One function a reason; the group ends before the
// first batch that one of them holds for. (A group the database refuses as a
// whole, one of its batches over a byte limit, is undone and goes again one
// batch at a time: commitBatches.)
// REQUIRES: the group's first batch is readable, valid, new to its client's
// row and the caller's to send.

// Asked as the batch is read, before the group's documents are locked:

// Unreadable, or a write that is not valid: refused as it stands, and such
// a refusal is kept under the batch's own id.
bool refusedAsRead(const Batch& b) { return !b.refusal.ok(); }
// Another client's: only its own client's row says whether it is new.
bool ofAnotherClient(const Group& g, const Batch& b) { return b.clientId != g.batches.front().clientId; }
// Unnamed (id 0), sent before or out of order: answered again, or applied as alone.
bool notTheClientsNext(const Group& g, const Batch& b) { return b.batchId <= g.lastId; }
// It writes a document a batch taken writes: applied over that, it would need that batch's version.
bool writesWhatTheGroupWrites(const Group& g, const Batch& b) {
  return std::any_of(b.keys.begin(), b.keys.end(), [&](const std::string& k) { return g.documents.count(k) > 0; });
}

bool joins(const Group& g, const Batch& b) {
  return !refusedAsRead(b) && !ofAnotherClient(g, b) && !notTheClientsNext(g, b) && !writesWhatTheGroupWrites(g, b);
}

void Group::after(int64_t clientsLast) {
  lastId = std::max(clientsLast, batches.front().batchId);
  size_t n = 1;
  for (; n < batches.size() && !notTheClientsNext(*this, batches[n]); ++n) lastId = std::max(lastId, batches[n].batchId);
  batches.resize(n);
}

// Asked once the batch is staged over the documents as those before it leave
// them, what its rules asked for in `r`:

// Not simply applied (refused, made over values changed since, over a stored
// form that does not read, an author stamped): it is staged again alone,
// which logs, keeps or answers it.
bool notPlain(const std::optional<Outcome>& staged, const Batch& b) { return staged || !b.refusal.ok(); }
// Its rules read a document a batch before it writes: they would read it as it was.
bool rulesReadWhatTheGroupWrites(const Group& g, const Reader& r) {
  return std::any_of(r.asked.begin(), r.asked.end(), [&](const std::string& k) { return g.written.count(k) > 0; });
}
// Its rules looked through a collection a batch before it writes in: they would see it as it was.
bool rulesLookInWhatTheGroupWrites(const Group& g, const Reader& r) {
  return std::any_of(r.looked.begin(), r.looked.end(), [&](const std::string& k) { return g.collections.count(k) > 0; });
}

bool stays(const Group& g, const Batch& b, const std::optional<Outcome>& staged, const Reader& r) {
  return !notPlain(staged, b) && !rulesReadWhatTheGroupWrites(g, r) && !rulesLookInWhatTheGroupWrites(g, r);
}

// What the client's row answers at once, before anything is staged: a client
// id is the account's that first used it, so nobody else's batches are taken
// (or answered) under it; a batch sent again (its answer lost) is answered,
// not applied twice. A client id new to the database is taken for the caller.
std::optional<Outcome> ofAnotherAccount(std::optional<std::string_view> clientsOwner, const std::string& owner) {
  if (!clientsOwner || *clientsOwner == owner) return std::nullopt;
  logLine("refused a batch of " + (owner.empty() ? std::string("the server") : owner) +
          ": its client id belongs to another account");
  return Outcome{kDenied, "this client id belongs to another account", {}};
}

std::optional<Outcome> answeredByClientRow(PgConnection& c, const PgResult& applied, const Batch& b,
                                           const std::string& owner, PgClock& clock) {
  if (auto refused = ofAnotherAccount(applied.rows() && !applied.isNull(0, 1)
                                          ? std::optional<std::string_view>(applied.bytes(0, 1))
                                          : std::nullopt,
                                      owner))
    return refused;
  if (!applied.rows() && b.batchId <= 0)
    c.exec("INSERT INTO docdb_clients (client_id, batch_id, owner) VALUES ($1, 0, $2) ON CONFLICT DO NOTHING",
           {PgParam::text(b.clientId), PgParam::text(owner)});
  if (b.batchId > 0 && applied.rows() && b.batchId <= applied.integer(0, 0)) {
    int64_t version = c.exec("SELECT version FROM docdb_state WHERE id = 1").integer(0, 0);
    return answerAgain(c, b.clientId, b.batchId, version, b.raw, timestampOfNs(clock.nowNs(&c)));
  }
  return std::nullopt;
}

// The batch's refusal, kept under its id (the transaction committed for it)
// so that the batch sent again is answered the same.
Outcome keptRefusal(PgConnection& c, PgTransaction& tx, const Batch& b, const std::string& owner) {
  if (b.batchId > 0) {
    storeRefusal(c, b.clientId, owner, b.batchId, b.refusal);
    tx.commit();
  }
  return b.refusal;
}

}  // namespace

DocumentStorage::LookedUp DocumentStorage::lookedUpBefore(const std::string& account) {
  platform::MutexLock lock(lookupsMu_);
  const auto it = lookedUp_.find(account);
  return it == lookedUp_.end() ? LookedUp{} : it->second;
}

void DocumentStorage::rememberLookups(const std::string& account, LookedUp lookedUp) {
  // A commit's first round trip stays one of a few statements.
  constexpr size_t kMostEach = 16, kMostAccounts = 20'000;
  if (lookedUp.documents.size() > kMostEach) lookedUp.documents.resize(kMostEach);
  if (lookedUp.lookups.size() > kMostEach) lookedUp.lookups.resize(kMostEach);
  platform::MutexLock lock(lookupsMu_);
  if (lookedUp_.size() >= kMostAccounts && !lookedUp_.count(account)) lookedUp_.clear();
  lookedUp_[account] = std::move(lookedUp);
}

std::vector<Outcome> DocumentStorage::commitGroup(const Caller& caller, const std::vector<std::string_view>& records,
                                                  size_t from, PgPool::Lease& c, size_t* taken) {
  Batch head;
  if (!parseBatch(records.at(from), head)) return {head.refusal};
  const std::string owner = caller.service ? std::string() : caller.uid;
  try {
    // The batches that may join the head as they read; the client's row,
    // read below, may end the group sooner (it locks and reads them all the
    // same, which costs nothing).
    Group g;
    g.take(std::move(head));
    for (size_t n = from + 1; n < records.size() && !refusedAsRead(g.batches.front()); ++n) {
      Batch b;
      parseBatch(records[n], b);
      if (!joins(g, b)) break;
      g.take(std::move(b));
    }
    // Lock, in the transaction's first round trip: the client's row until
    // the commit, so that a batch sent twice at once is applied once; then
    // the batches' documents, in one order, so two transactions never wait
    // for each other (the commits of other documents go on meanwhile), and
    // the documents read as they are once locked.
    const std::vector<std::string> keys(g.documents.begin(), g.documents.end());
    std::vector<PgStatement> begin{{"SELECT batch_id, owner FROM docdb_clients WHERE client_id = $1 FOR UPDATE",
                                    {PgParam::text(g.batches.front().clientId)}}};
    if (!keys.empty()) {
      begin.push_back(documentLocks(keys));
      begin.push_back({"SELECT path, body, bytes, owner, org FROM documents WHERE path = ANY($1::bytea[])",
                       {PgParam::byteaArray(keys)}});
    }
    // What the rules asked for in the account's last commit, after the
    // documents' locks as the rules' own reads would come: locked and read
    // now, they cost the rules no round trip of their own. Asked for
    // nothing now, they were locked for nothing, which costs nothing more.
    const LookedUp ahead = owner.empty() ? LookedUp{} : lookedUpBefore(owner);
    const size_t aheadFrom = begin.size();
    std::vector<std::string> aheadDocuments;
    for (const std::string& key : ahead.documents)
      if (!g.documents.count(key)) aheadDocuments.push_back(key);
    appendRulesReads(begin, aheadDocuments, ahead.lookups);
    std::vector<PgResult> begun;
    PgTransaction tx(*c, begin, &begun);
    const PgResult& client = begun.front();
    if (auto answer = answeredByClientRow(*c, client, g.batches.front(), owner, *clock_)) return {std::move(*answer)};
    g.after(client.rows() ? client.integer(0, 0) : 0);
    *taken = g.batches.size();
    Stored stored;
    if (!keys.empty()) stored.take(std::move(begun.at(aheadFrom - 1)));

    // Stage: the first as it would go alone, the rest while each stays.
    Batch& first = g.batches.front();
    // The database's time, whichever replica's clock is off.
    first.commitTime = timestampOfNs(clock_->nowNs(&*c));
    // What the rules read stays locked until the commit: read once for all.
    Reader reader{[&]() -> PgConnection& { return *c; }, {}, {}};
    reader.lockWhatRulesRead = true;
    // A body that cannot be read is left for the rules' own read to find.
    size_t at = aheadFrom + 1;
    for (const std::string& key : aheadDocuments) {
      if (auto fields = documentFound(begun.at(at))) reader.seen.emplace(key, std::move(*fields));
      at += 2;
    }
    for (const auto& [collection, field, value] : ahead.lookups) {
      if (auto found = lookupFound(begun.at(at))) reader.found.emplace(lookupKey(collection, field, value), std::move(*found));
      at += 2;
    }
    std::optional<Outcome> answer = stageBatch(*rules_, caller, owner, stored, reader, first, false);
    if (!owner.empty()) {
      // The batch's own documents are locked and read with it anyway.
      auto& documents = reader.lookedUp.documents;
      documents.erase(std::remove_if(documents.begin(), documents.end(),
                                     [&](const std::string& key) { return g.documents.count(key) > 0; }),
                      documents.end());
      rememberLookups(owner, std::move(reader.lookedUp));
    }
    if (answer) return {std::move(*answer)};
    if (!first.refusal.ok()) return {keptRefusal(*c, tx, first, owner)};
    g.staged(first);
    size_t size = 1;
    for (; size < g.batches.size(); ++size) {
      Batch& b = g.batches[size];
      b.commitTime = timestampOfNs(clock_->nowNs(&*c));
      reader.asked.clear();
      reader.looked.clear();
      const std::optional<Outcome> staged = stageBatch(*rules_, caller, owner, stored, reader, b, true);
      if (!stays(g, b, staged, reader)) break;
      g.staged(b);
    }
    g.batches.resize(size);
    *taken = size;

    // Write. A lone batch that takes its bytes over a limit is undone to
    // here, with its client's row still locked, and its refusal kept; a
    // group is undone whole and its batches go again one by one.
    const bool grows = size == 1 && std::any_of(first.bytesChanged.begin(), first.bytesChanged.end(),
                                                [](const auto& h) { return h.second > 0; });
    std::vector<PgStatement> last;
    if (grows) last.push_back({"SAVEPOINT before_writes", {}});
    std::vector<const Batch*> batches;
    for (const Batch& b : g.batches) batches.push_back(&b);
    writeIndexRows(*c, batches, last);
    // The client's last batch first, before the version is waited for.
    if (g.batches.back().batchId > 0) last.push_back(clientsLastBatch(first.clientId, g.batches.back().batchId, owner));
    for (Batch& b : g.batches)
      appendWrites(b, b.bytesChanged.empty() ? std::nullopt : std::optional<PgStatement>(chargeBytes(b.bytesChanged)),
                   last);
    std::vector<PgResult> results;
    try {
      results = tx.commitAfter(std::move(last));
    } catch (const PgError& e) {
      if (e.sqlState() != kOverLimitState || !grows) throw;
      c->exec("ROLLBACK TO SAVEPOINT before_writes");
      // Logged by the service, as its other refusals.
      first.refusal = namingTheChange({grpc::StatusCode::RESOURCE_EXHAUSTED, overLimit(e), {}}, first.record);
      return {keptRefusal(*c, tx, first, owner)};
    }

    // Answer: each batch with its own version.
    std::vector<Outcome> out;
    for (const Batch& b : g.batches) out.push_back(answerOf(b, results.at(b.versionAt).integer(0, 0)));
    return out;
  } catch (const DocdbError& e) {
    if (*taken > 1) throw;
    return {{kInvalid, e.status().message(), {}}};
  }
}

// Calls waiting for a writers' connection. With the database far away a
// transaction is its round trips: the calls waiting when a connection comes
// free share one, each keeping its own answers, versions and changes.

namespace {

// A transaction of several calls takes no more: its index rows (some seven
// a document of the team's keys) stay within those sent with the commit,
// and no call waits behind a crowd taken ahead of it.
constexpr size_t kMostCallsTogether = 32;
constexpr size_t kMostDocumentsTogether = 250;
// The rules of a team's documents read some five things in turn.
constexpr int kMostReadAheadRounds = 8;

using WaitClock = std::chrono::steady_clock;

// The call's batches from `from` that may share its head's transaction, as
// they read; none when the head goes as it would alone whatever waits beside
// it (unreadable, not valid, unnamed: their answers take round trips of
// their own, or none).
std::optional<Group> groupOf(const std::vector<std::string_view>& records, size_t from) {
  Batch head;
  if (!parseBatch(records.at(from), head) || refusedAsRead(head) || head.batchId <= 0 || head.clientId.empty())
    return std::nullopt;
  Group g;
  g.take(std::move(head));
  for (size_t n = from + 1; n < records.size(); ++n) {
    Batch b;
    parseBatch(records[n], b);
    if (!joins(g, b)) break;
    g.take(std::move(b));
  }
  return g;
}

}  // namespace

struct DocumentStorage::Waiting {
  Waiting(const Caller& caller, const std::vector<std::string_view>& records, size_t from, Group group)
      : caller(caller),
        records(records),
        from(from),
        owner(caller.service ? std::string() : caller.uid),
        clientId(group.batches.front().clientId),
        group(std::move(group)) {}
  const Caller& caller;
  const std::vector<std::string_view>& records;
  const size_t from;
  const std::string owner, clientId;
  Group group;  // a writers' thread's while taken
  std::vector<Outcome> outcomes;  // set before it is answered
  // Under writersMu_:
  enum class State { Queued, Taken, Answered, Alone } state = State::Queued;
  WaitClock::time_point deadline;  // for a writers' thread to take it
  platform::CondVar done;
};

DocumentStorage::~DocumentStorage() {
  std::vector<std::thread> writers;
  {
    platform::MutexLock lock(writersMu_);
    writersStop_ = true;
    writers.swap(writers_);
    writersCv_.notifyAll();
  }
  for (auto& t : writers) t.join();
}

size_t DocumentStorage::callsWaitingToWrite() {
  platform::MutexLock lock(writersMu_);
  return waiting_.size();
}

std::vector<Outcome> DocumentStorage::commitBatches(const Caller& caller, const std::vector<std::string_view>& records,
                                                    size_t from) {
  std::optional<Group> group = groupOf(records, from);
  if (!group) return commitAlone(caller, records, from, nullptr);
  Waiting w(caller, records, from, std::move(*group));
  platform::MutexLock lock(writersMu_);
  if (writers_.empty())
    for (size_t i = 0; i < std::max<size_t>(1, pool_->writersShare()); ++i)
      writers_.emplace_back([this] { writeWaiting(); });
  // As long as a connection of the pool's own is waited for.
  w.deadline = WaitClock::now() + pool_->wait();
  waiting_.push_back(&w);
  writersCv_.notifyAll();
  for (;;) {
    if (w.state == Waiting::State::Answered) return std::move(w.outcomes);
    if (w.state == Waiting::State::Alone) {
      lock.unlock();
      return commitAlone(caller, records, from, nullptr);
    }
    if (w.state == Waiting::State::Taken) {
      w.done.wait(writersMu_);
    } else if (!w.done.waitUntil(writersMu_, w.deadline) && w.state == Waiting::State::Queued &&
               WaitClock::now() >= w.deadline) {
      waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &w));
      lock.unlock();
      return {namingTheChange(databaseFailure(pool_->waitedOutFor(true), "commit"), records.at(from))};
    }
  }
}

bool DocumentStorage::anyTakeable() {
  for (const Waiting* w : waiting_)
    if (!clientsWriting_.count(w->clientId)) return true;
  return false;
}

std::vector<DocumentStorage::Waiting*> DocumentStorage::takeWaiting() {
  // In their order, passing over those that cannot join the ones taken:
  // another call of a client taken (its batches come in order), a document
  // a call taken writes (it would be made over a version not yet known).
  std::vector<Waiting*> taken;
  std::set<std::string> clients, documents;
  for (auto it = waiting_.begin(); it != waiting_.end() && taken.size() < kMostCallsTogether;) {
    Waiting* w = *it;
    const std::set<std::string>& its = w->group.documents;
    const bool fits =
        !clientsWriting_.count(w->clientId) && !clients.count(w->clientId) &&
        (taken.empty() ||
         (documents.size() + its.size() <= kMostDocumentsTogether &&
          std::none_of(its.begin(), its.end(), [&](const std::string& k) { return documents.count(k) > 0; })));
    if (!fits) {
      ++it;
      continue;
    }
    clients.insert(w->clientId);
    documents.insert(its.begin(), its.end());
    clientsWriting_.insert(w->clientId);
    w->state = Waiting::State::Taken;
    taken.push_back(w);
    it = waiting_.erase(it);
  }
  return taken;
}

void DocumentStorage::writeWaiting() {
  platform::MutexLock lock(writersMu_);
  for (;;) {
    // One thread at a time waits for a connection: it takes what waits
    // once it has one, and the next waits for another.
    while (!writersStop_ && (acquiring_ || !anyTakeable())) writersCv_.wait(writersMu_);
    if (writersStop_) return;
    acquiring_ = true;
    lock.unlock();
    std::optional<PgPool::Lease> lease;
    std::optional<PgError> failed;
    try {
      lease.emplace(pool_->acquireForWrites());
    } catch (const PgError& e) {
      failed = e;
    }
    lock.lock();
    acquiring_ = false;
    writersCv_.notifyAll();
    if (failed && !failed->isPoolWait()) {
      // No connection can be made: what waits fails as its own try would
      // have. (A wait that ran out ends each call at its own deadline.)
      for (Waiting* w : waiting_) {
        w->outcomes = {namingTheChange(databaseFailure(*failed, "commit"), w->records.at(w->from))};
        w->state = Waiting::State::Answered;
        w->done.notifyAll();
      }
      waiting_.clear();
    }
    std::vector<Waiting*> taken;
    if (lease) taken = takeWaiting();
    lock.unlock();
    std::vector<Written> written(taken.size(), Written::Alone);
    if (taken.size() == 1) {
      Waiting& w = *taken.front();
      w.outcomes = commitAlone(w.caller, w.records, w.from, &*lease);
      written.front() = Written::Answered;
    } else if (!taken.empty()) {
      try {
        written = commitTogether(**lease, taken);
      } catch (const PgError& e) {
        // Undone whole (a deadlock, a byte limit, the database gone): each
        // call goes again in a transaction of its own, which answers it.
        logLine("the batches of " + std::to_string(taken.size()) + " calls go again one call at a time: database error " +
                (e.sqlState().empty() ? "" : e.sqlState() + " ") + e.what());
      } catch (const DocdbError& e) {
        logLine("the batches of " + std::to_string(taken.size()) + " calls go again one call at a time: " +
                e.status().message());
      }
      // Those that wait again are as they read.
      for (size_t i = 0; i < taken.size(); ++i)
        if (written[i] == Written::Again) taken[i]->group = *groupOf(taken[i]->records, taken[i]->from);
    }
    lease.reset();
    lock.lock();
    // Those that wait again go ahead of the calls that came since, in their order.
    for (size_t i = taken.size(); i-- > 0;) {
      Waiting& w = *taken[i];
      clientsWriting_.erase(w.clientId);
      switch (written[i]) {
        case Written::Answered: w.state = Waiting::State::Answered; break;
        case Written::Alone: w.state = Waiting::State::Alone; break;
        case Written::Again:
          w.state = Waiting::State::Queued;
          w.deadline = WaitClock::now() + pool_->wait();
          waiting_.push_front(&w);
          break;
      }
      w.done.notifyAll();
    }
    if (!taken.empty()) writersCv_.notifyAll();
  }
}

std::vector<DocumentStorage::Written> DocumentStorage::commitTogether(PgConnection& c,
                                                                      const std::vector<Waiting*>& calls) {
  // Lock and read in the first round trip, as a call alone does: the
  // clients' rows (in one order), every call's documents (in one order),
  // and what the rules asked for in each account's last commit.
  std::set<std::string> allDocuments;
  std::vector<std::string> clients;
  for (const Waiting* w : calls) {
    allDocuments.insert(w->group.documents.begin(), w->group.documents.end());
    clients.push_back(w->clientId);
  }
  const std::vector<std::string> keys(allDocuments.begin(), allDocuments.end());
  std::vector<PgStatement> begin{
      {"SELECT client_id, batch_id, owner FROM docdb_clients WHERE client_id IN (SELECT convert_from(k, 'UTF8') FROM "
       "unnest($1::bytea[]) k) ORDER BY client_id FOR UPDATE",
       {PgParam::byteaArray(clients)}}};
  if (!keys.empty()) {
    begin.push_back(documentLocks(keys));
    begin.push_back({"SELECT path, body, bytes, owner, org FROM documents WHERE path = ANY($1::bytea[])",
                     {PgParam::byteaArray(keys)}});
  }
  std::vector<std::string> aheadDocuments;
  std::vector<std::array<std::string, 3>> aheadLookups;
  std::vector<bool> known(calls.size(), true);  // what the rules of the call's account read
  for (size_t i = 0; i < calls.size(); ++i) {
    const Waiting* w = calls[i];
    if (w->owner.empty()) continue;
    const LookedUp ahead = lookedUpBefore(w->owner);
    known[i] = !ahead.documents.empty() || !ahead.lookups.empty();
    for (const std::string& key : ahead.documents)
      if (!allDocuments.count(key) &&
          std::find(aheadDocuments.begin(), aheadDocuments.end(), key) == aheadDocuments.end())
        aheadDocuments.push_back(key);
    for (const auto& lookup : ahead.lookups)
      if (std::find(aheadLookups.begin(), aheadLookups.end(), lookup) == aheadLookups.end())
        aheadLookups.push_back(lookup);
  }
  const size_t aheadFrom = begin.size();
  appendRulesReads(begin, aheadDocuments, aheadLookups);
  std::vector<PgResult> begun;
  PgTransaction tx(c, begin, &begun);
  struct ClientRow {
    int64_t batchId = 0;
    std::optional<std::string> owner;
  };
  std::map<std::string, ClientRow> rows;
  for (int i = 0; i < begun.front().rows(); ++i) {
    const PgResult& r = begun.front();
    ClientRow& row = rows[std::string(r.bytes(i, 0))];
    row.batchId = r.integer(i, 1);
    if (!r.isNull(i, 2)) row.owner = std::string(r.bytes(i, 2));
  }
  Stored stored;
  if (!keys.empty()) stored.take(std::move(begun.at(aheadFrom - 1)));
  // A body that cannot be read is left for the rules' own read to find.
  ReadCache cache;
  auto keep = [&cache](const std::vector<std::string>& documents,
                       const std::vector<std::array<std::string, 3>>& lookups, std::vector<PgResult>& results,
                       size_t at) {
    for (const std::string& key : documents) {
      if (auto fields = documentFound(results.at(at))) cache.seen.emplace(key, std::move(*fields));
      at += 2;
    }
    for (const auto& [collection, field, value] : lookups) {
      if (auto found = lookupFound(results.at(at))) cache.found.emplace(lookupKey(collection, field, value), std::move(*found));
      at += 2;
    }
  };
  keep(aheadDocuments, aheadLookups, begun, aheadFrom + 1);

  // What the client's row answers: another account's client id, a batch
  // sent again (answered from what is stored, in round trips of its own).
  std::vector<Written> written(calls.size(), Written::Answered);
  std::vector<bool> staging(calls.size(), false);
  for (size_t i = 0; i < calls.size(); ++i) {
    Waiting& w = *calls[i];
    const auto row = rows.find(w.clientId);
    if (row != rows.end()) {
      if (auto refused = ofAnotherAccount(row->second.owner, w.owner)) {
        w.outcomes = {std::move(*refused)};
        continue;
      }
      if (w.group.batches.front().batchId <= row->second.batchId) {
        written[i] = Written::Alone;
        continue;
      }
    }
    w.group.after(row != rows.end() ? row->second.batchId : 0);
    staging[i] = true;
  }

  // The reads of the rules that the accounts' last commits did not tell
  // (an account's first commit since the replica started), for all the
  // calls together: each call's first batch checked on a copy, given up at
  // the first read not at hand; what they all asked for is read in one
  // round trip, and the checks go again, until they need nothing more. A
  // round trip for each read a check makes in turn, not for each read of
  // each call.
  std::vector<size_t> unknown;
  for (size_t i = 0; i < calls.size(); ++i)
    if (staging[i] && !known[i]) unknown.push_back(i);
  for (int round = 0; round < kMostReadAheadRounds && !unknown.empty(); ++round) {
    std::vector<std::string> documents;
    std::vector<std::array<std::string, 3>> lookups;
    std::vector<size_t> still;
    for (const size_t i : unknown) {
      const Waiting& w = *calls[i];
      Batch copy = w.group.batches.front();
      Reader dry{[&]() -> PgConnection& { return c; }, {}, {}};
      dry.lockWhatRulesRead = true;
      dry.ahead = &cache;
      dry.readLater = true;
      try {
        // The plain way, which logs nothing: all it does is ask.
        stageBatch(*rules_, w.caller, w.owner, stored, dry, copy, true);
        continue;
      } catch (const ReadLater&) {
      }
      still.push_back(i);
      for (const std::string& key : dry.laterDocuments)
        if (!allDocuments.count(key) && std::find(documents.begin(), documents.end(), key) == documents.end())
          documents.push_back(key);
      for (const auto& lookup : dry.laterLookups)
        if (std::find(lookups.begin(), lookups.end(), lookup) == lookups.end()) lookups.push_back(lookup);
    }
    if (documents.empty() && lookups.empty()) break;
    std::vector<PgStatement> reads;
    appendRulesReads(reads, documents, lookups);
    std::vector<PgResult> read = c.execAll(reads);
    keep(documents, lookups, read, 1);
    unknown = std::move(still);
  }

  // Stage each call as it would go alone, over the documents as they were:
  // a call whose rules read what a call before it writes, or look in a
  // collection it writes in, would judge by what was, and waits for the
  // next transaction.
  Group together;  // what the calls staged so far write
  std::vector<PgStatement> kept;  // the refusals kept, with their clients' rows
  std::vector<Waiting*> writing;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (!staging[i]) continue;
    Waiting& w = *calls[i];
    Group& g = w.group;
    Batch& first = g.batches.front();
    Reader reader{[&]() -> PgConnection& { return c; }, {}, {}};
    reader.lockWhatRulesRead = true;
    reader.ahead = &cache;
    first.commitTime = timestampOfNs(clock_->nowNs(&c));
    std::optional<Outcome> answer = stageBatch(*rules_, w.caller, w.owner, stored, reader, first, false);
    if (rulesReadWhatTheGroupWrites(together, reader) || rulesLookInWhatTheGroupWrites(together, reader)) {
      written[i] = Written::Again;
      continue;
    }
    if (!w.owner.empty()) {
      auto& documents = reader.lookedUp.documents;
      documents.erase(std::remove_if(documents.begin(), documents.end(),
                                     [&](const std::string& key) { return g.documents.count(key) > 0; }),
                      documents.end());
      rememberLookups(w.owner, std::move(reader.lookedUp));
    }
    if (answer) {
      w.outcomes = {std::move(*answer)};
      continue;
    }
    if (!first.refusal.ok()) {
      // Kept with the others' writes, and answered once they are committed.
      for (PgStatement& s : refusalKept(first.clientId, w.owner, first.batchId, first.refusal))
        kept.push_back(std::move(s));
      w.outcomes = {first.refusal};
      continue;
    }
    together.staged(first);
    size_t size = 1;
    for (; size < g.batches.size(); ++size) {
      Batch& b = g.batches[size];
      b.commitTime = timestampOfNs(clock_->nowNs(&c));
      reader.asked.clear();
      reader.looked.clear();
      const std::optional<Outcome> staged = stageBatch(*rules_, w.caller, w.owner, stored, reader, b, true);
      if (!stays(together, b, staged, reader)) break;
      together.staged(b);
    }
    g.batches.resize(size);
    writing.push_back(&w);
  }
  if (writing.empty() && kept.empty()) return written;

  // Write, in the last round trip with the commit: the index rows, each
  // client's last batch, the refusals kept, then each batch's version,
  // bytes, documents and change, in the calls' order.
  std::vector<const Batch*> batches;
  for (const Waiting* w : writing)
    for (const Batch& b : w->group.batches) batches.push_back(&b);
  std::vector<PgStatement> last;
  writeIndexRows(c, batches, last);
  for (const Waiting* w : writing)
    last.push_back(clientsLastBatch(w->clientId, w->group.batches.back().batchId, w->owner));
  for (PgStatement& s : kept) last.push_back(std::move(s));
  for (Waiting* w : writing)
    for (Batch& b : w->group.batches)
      appendWrites(b, b.bytesChanged.empty() ? std::nullopt : std::optional<PgStatement>(chargeBytes(b.bytesChanged)),
                   last);
  const std::vector<PgResult> results = tx.commitAfter(std::move(last));
  for (Waiting* w : writing) {
    w->outcomes.clear();
    for (const Batch& b : w->group.batches) w->outcomes.push_back(answerOf(b, results.at(b.versionAt).integer(0, 0)));
  }
  return written;
}

Outcome DocumentStorage::get(const Caller& caller, const wire::GetRequest& request, wire::GetResponse* response) {
  try {
    ResourcePath path = decodePath(request.path());
    if (!path.isDocument()) return {kInvalid, "not a document path", {}};
    auto c = pool_->acquire();
    // The version first: an absence is known as of then, and a change after
    // it still wins in the client's cache.
    response->set_read_version(c->exec("SELECT version FROM docdb_state WHERE id = 1").integer(0, 0));
    PgResult r = c->exec("SELECT body FROM documents WHERE path = $1", {PgParam::bytes(path.canonical())});
    auto* result = response->mutable_result();
    *result->mutable_path() = request.path();
    Map fields;
    bool exists = r.rows() > 0;
    if (exists && !decodeBody(r.bytes(0, 0), result->mutable_document(), &fields)) return dataLoss();
    // A missing document is checked as an empty one, so that the answer for
    // what the caller may not read is the same whether or not it exists.
    Reader reader{[&]() -> PgConnection& { return *c; }, {}, {}};
    std::string why = rules_->checkRead(caller, path, fields, reader.lookup());
    if (!why.empty()) {
      refusedRead(caller, "a read of " + shortened(path.canonical()), why);
      response->Clear();
      return {kDenied, "no access to " + shortened(path.canonical()), {}};
    }
    result->set_exists(exists);
    return {};
  } catch (const PgError& e) {
    return databaseFailure(e, "read");
  } catch (const DocdbError& e) {
    return {kInvalid, e.status().message(), {}};
  }
}

namespace {
// The documents of a query's rows (their bodies first), and each one's body
// by path. One that does not decode is left out with a line of the log: the
// rest of its collection stays readable, and it can still be deleted.
bool decodeRows(const PgResult& r, std::vector<Document>* candidates, std::map<ResourcePath, std::string_view>* bodies) {
  candidates->reserve(size_t(r.rows()));
  for (int i = 0; i < r.rows(); ++i) {
    wire::Document d;
    bool readable = decodeBody(r.bytes(i, 0), &d, nullptr);
    if (readable) {
      try {
        candidates->push_back(decodeDocument(d));
      } catch (const DocdbError&) {
        readable = false;
      }
    }
    if (!readable) {
      std::string path;
      try {
        path = decodePath(d.path()).canonical();
      } catch (const DocdbError&) {
        path = "a document";
      }
      logLine("left " + shortened(path) + " out of a query: its stored form is unreadable");
      continue;
    }
    bodies->emplace(candidates->back().path, r.bytes(i, 0));
  }
  return true;
}
}  // namespace

namespace {
// The bytes of a result's first column (the documents' bodies).
int64_t bodyBytes(const PgResult& r) {
  int64_t n = 0;
  for (int row = 0; row < r.rows(); ++row) n += int64_t(r.bytes(row, 0).size());
  return n;
}
}  // namespace

Outcome DocumentStorage::query(const Caller& caller, const wire::StructuredQuery& request,
                               wire::QueryResponse* response, const Admit& admit) {
  try {
    QueryPlan plan = decodeQuery(request);
    plan.validate();
    if (!plan.collection.isCollection()) return {kInvalid, "not a collection path", {}};
    std::vector<PgParam> params{PgParam::bytes(plan.collection.canonical())};
    std::string sql = "SELECT d.body FROM documents d WHERE d.collection = $1";
    for (const auto& f : plan.filters) {
      if (isCommitVersionField(f.field)) {
        // The commit's own number, in the documents' column (validate() let only comparisons of integers by).
        const char* op = f.op == FilterOp::Equal  ? " = "
                         : f.op == FilterOp::Less ? " < "
                         : f.op == FilterOp::LessEqual ? " <= "
                         : f.op == FilterOp::Greater   ? " > "
                                                       : " >= ";
        params.push_back(PgParam::integer(*f.value.ifInteger()));
        sql += std::string(" AND d.version") + op + "$" + std::to_string(params.size());
        continue;
      }
      if (f.field.isDocumentId()) {
        // Ids named by == or in are looked up; other id filters are left to the plan.
        std::vector<const Value*> ids;
        if (f.op == FilterOp::Equal) ids.push_back(&f.value);
        if (f.op == FilterOp::In)
          for (const auto& v : f.value.arrayValue()) ids.push_back(&v);
        bool texts = !ids.empty();
        for (auto* v : ids) texts = texts && v->type() == Value::Type::String;
        if (!texts) continue;
        std::string in;
        for (auto* v : ids) {
          params.push_back(PgParam::bytes(v->stringValue()));
          in += (in.empty() ? "$" : ",$") + std::to_string(params.size());
        }
        sql += " AND d.doc_id IN (" + in + ")";
        continue;
      }
      params.push_back(PgParam::bytes(fieldKey(f.field)));
      std::string head = " AND d.path IN (SELECT f.path FROM document_fields f WHERE f.collection = $1 AND f.field = $" +
                         std::to_string(params.size());
      if (f.op == FilterOp::ArrayContains) {
        sql += head + " AND f.element AND " + valueCondition(f.value, FilterOp::Equal, params) + ")";
      } else if (f.op == FilterOp::In) {
        std::string any;
        for (const auto& v : f.value.arrayValue())
          any += (any.empty() ? "(" : " OR (") + valueCondition(v, FilterOp::Equal, params) + ")";
        sql += head + " AND NOT f.element AND (" + (any.empty() ? "false" : any) + "))";
      } else {
        sql += head + " AND NOT f.element AND " + valueCondition(f.value, f.op, params) + ")";
      }
    }
    auto c = pool_->acquire();
    response->set_read_version(c->exec("SELECT version FROM docdb_state WHERE id = 1").integer(0, 0));
    IdPage page;
    if (plan.pagesById(&page)) return queryPage(caller, plan, sql, params, page, *c, response, admit);
    PgResult r = c->exec(sql, params);
    if (admit)
      if (auto refused = admit(bodyBytes(r))) return *refused;
    std::vector<Document> candidates;
    std::map<ResourcePath, std::string_view> bodies;
    if (!decodeRows(r, &candidates, &bodies)) return dataLoss();
    Reader reader{[&]() -> PgConnection& { return *c; }, {}, {}};
    DocumentLookup lookup = reader.lookup();
    // Documents the caller may not read are left out of the answer.
    for (const Document& d : plan.run(std::move(candidates))) {
      if (!rules_->checkRead(caller, d.path, d.fields(), lookup).empty()) {
        // Said, so that a read of changes since this one does not pass over it.
        response->set_withheld(true);
        continue;
      }
      std::string_view body = bodies.at(d.path);
      response->add_documents()->ParseFromArray(body.data(), int(body.size()));
    }
    return {};
  } catch (const PgError& e) {
    return databaseFailure(e, "read");
  } catch (const DocdbError& e) {
    return {kInvalid, e.status().message(), {}};
  }
}

// A page by document id, read from the collection's index by id in runs of
// the page's size from its first id on, up to its last, rather than the
// whole collection. The page is the whole answer's: documents the caller may
// not read are left out of it before its limit counts, so a page short of
// its limit is the last of its ids.
Outcome DocumentStorage::queryPage(const Caller& caller, const QueryPlan& plan, const std::string& sql,
                                   std::vector<PgParam> params, const IdPage& page, PgConnection& c,
                                   wire::QueryResponse* response, const Admit& admit) {
  std::optional<std::string> from = page.from;
  bool inclusive = page.fromInclusive;
  QueryPlan whole = plan;
  whole.limit = 0;
  const auto limit = static_cast<size_t>(plan.limit);
  const std::string head = "SELECT d.body, d.doc_id FROM" + sql.substr(sql.find(" documents d WHERE"));
  const size_t fixed = params.size();
  Reader reader{[&]() -> PgConnection& { return c; }, {}, {}};
  DocumentLookup lookup = reader.lookup();
  size_t answered = 0;
  for (;;) {
    params.resize(fixed);
    std::string run = head;
    if (from) {
      params.push_back(PgParam::bytes(*from));
      run += std::string(" AND d.doc_id ") + (inclusive ? ">= $" : "> $") + std::to_string(params.size());
    }
    if (page.to) {
      params.push_back(PgParam::bytes(*page.to));
      run += std::string(" AND d.doc_id ") + (page.toInclusive ? "<= $" : "< $") + std::to_string(params.size());
    }
    params.push_back(PgParam::integer(int64_t(limit)));
    run += " ORDER BY d.doc_id LIMIT $" + std::to_string(params.size());
    PgResult r = c.exec(run, params);
    if (admit)
      if (auto refused = admit(bodyBytes(r))) return *refused;
    std::vector<Document> candidates;
    std::map<ResourcePath, std::string_view> bodies;
    if (!decodeRows(r, &candidates, &bodies)) return dataLoss();
    for (const Document& d : whole.run(std::move(candidates))) {
      if (!rules_->checkRead(caller, d.path, d.fields(), lookup).empty()) {
        response->set_withheld(true);
        continue;
      }
      std::string_view body = bodies.at(d.path);
      response->add_documents()->ParseFromArray(body.data(), int(body.size()));
      if (++answered == limit) return {};
    }
    if (size_t(r.rows()) < limit) return {};
    const std::string_view last = r.bytes(r.rows() - 1, 1);
    from = std::string(last);
    inclusive = false;
  }
}

std::vector<bool> DocumentStorage::mayRead(const Caller& caller,
                                           const std::vector<std::pair<ResourcePath, std::string_view>>& documents) {
  std::optional<PgPool::Lease> c;
  Reader reader{[&]() -> PgConnection& {
                  if (!c) c.emplace(pool_->acquire());
                  return **c;
                },
                {}, {}};
  DocumentLookup lookup = reader.lookup();
  std::vector<bool> out;
  for (const auto& [path, body] : documents) {
    wire::Document d;
    Map fields;
    try {
      out.push_back(decodeBody(body, &d, &fields) && rules_->checkRead(caller, path, fields, lookup).empty());
    } catch (const DocdbError&) {
      out.push_back(false);
    }
  }
  return out;
}

struct DocumentStorage::ReadChecks::Impl {
  explicit Impl(DocumentStorage& s) : storage(s) {}
  DocumentStorage& storage;
  std::optional<PgPool::Lease> c;
  Reader reader{[this]() -> PgConnection& {
                  if (!c) c.emplace(storage.pool_->acquire());
                  return **c;
                },
                {}, {}};
  std::shared_ptr<const Decoded> documents;
};

std::shared_ptr<const DocumentStorage::ReadChecks::Decoded> DocumentStorage::ReadChecks::decode(
    const std::vector<std::pair<ResourcePath, std::string_view>>& documents) {
  auto decoded = std::make_shared<Decoded>();
  for (const auto& [path, body] : documents) {
    wire::Document d;
    Map fields;
    bool readable = false;
    try {
      readable = decodeBody(body, &d, &fields);
    } catch (const DocdbError&) {
    }
    decoded->emplace_back(path, readable ? std::optional<Map>(std::move(fields)) : std::nullopt);
  }
  return decoded;
}

DocumentStorage::ReadChecks::ReadChecks(DocumentStorage& storage,
                                        const std::vector<std::pair<ResourcePath, std::string_view>>& documents)
    : ReadChecks(storage, decode(documents)) {}

DocumentStorage::ReadChecks::ReadChecks(DocumentStorage& storage, std::shared_ptr<const Decoded> documents)
    : impl_(std::make_unique<Impl>(storage)) {
  impl_->documents = std::move(documents);
}

DocumentStorage::ReadChecks::~ReadChecks() = default;

void DocumentStorage::ReadChecks::readAhead(const std::vector<Caller>& callers) {
  BulkLookup bulk{[this](const std::string& c, const std::string& f, const std::vector<std::string>& v) {
                    impl_->reader.whereMany(c, f, v);
                  },
                  impl_->reader.lookup()};
  impl_->storage.rules_->readAhead(callers, bulk);
  // The commits' connection back while the checks run from what was read:
  // a read they still need takes one again for a moment.
  impl_->c.reset();
}

std::vector<bool> DocumentStorage::ReadChecks::mayRead(const Caller& caller) {
  DocumentLookup lookup = impl_->reader.lookup();
  std::vector<bool> out;
  const Decoded& documents = *impl_->documents;
  AccessRules::ReadCheck check;
  try {
    check = impl_->storage.rules_->readChecks(caller, lookup);
  } catch (const DocdbError&) {
    return std::vector<bool>(documents.size(), false);
  }
  for (const auto& [path, fields] : documents) {
    try {
      out.push_back(fields && check(path, *fields).empty());
    } catch (const DocdbError&) {
      out.push_back(false);
    }
  }
  impl_->c.reset();
  return out;
}

Outcome DocumentStorage::checkFile(const Caller& caller, const std::string& objectPath, bool write) {
  try {
    std::optional<PgPool::Lease> c;
    Reader reader{[&]() -> PgConnection& {
                    if (!c) c.emplace(pool_->acquire());
                    return **c;
                  },
                  {}, {}};
    std::string why = rules_->checkFile(caller, objectPath, write, reader.lookup());
    if (why.empty()) return {};
    if (write)
      logLine("refused a file write of " + shortened(objectPath) + " by " + caller.uid + ": " + why);
    else
      refusedRead(caller, "a file read of " + shortened(objectPath), why);
    return {kDenied, why, {}};
  } catch (const PgError& e) {
    return databaseFailure(e, "file rules");
  } catch (const DocdbError&) {
    return dataLoss();
  }
}

}  // namespace tavrine::server
