#pragma once
// Conversions between the model and its wire/storage messages.

#include <optional>
#include <string_view>

#include "platform/docdb/internal/QueryPlan.h"
#include "platform/docdb/internal/Write.h"
#include "docdb.pb.h"

namespace platform::docdb::internal {

void encodeValue(const Value& v, wire::Value* out);
Value decodeValue(const wire::Value& in);
void encodeMap(const Map& m, wire::MapValue* out);
Map decodeMap(const wire::MapValue& in);
void encodePath(const ResourcePath& p, wire::Path* out);
ResourcePath decodePath(const wire::Path& in);
void encodeTimestamp(const Timestamp& t, wire::Timestamp* out);
Timestamp decodeTimestamp(const wire::Timestamp& in);

void encodeDocument(const Document& d, wire::Document* out);
Document decodeDocument(const wire::Document& in);
void encodeWrite(const Write& w, wire::Write* out);
Write decodeWrite(const wire::Write& in);
void encodeQuery(const QueryPlan& q, wire::StructuredQuery* out);
QueryPlan decodeQuery(const wire::StructuredQuery& in);

// Protobuf fields appended to a message being written by hand.
void appendLengthField(std::string& out, int field, std::string_view bytes);
void appendVarintField(std::string& out, int field, uint64_t value);
// The head of a wire::CommitResponse (its commit time and version), written
// as protobuf would.
void appendCommitResponseHead(std::string& out, const Timestamp& commitTime, int64_t version);
// A wire::DocumentResult as field `field` of the message in `out`, written as
// protobuf would: `document` (a serialised wire::Document) left out when
// absent. `scratch` holds the result while it is written.
void appendDocumentResult(std::string& out, int field, std::string_view path, bool exists,
                          std::optional<std::string_view> document, bool sameAsWritten, int64_t writeIndex,
                          std::string& scratch);

// One write of a serialised wire::CommitRequest, its parts pointing into it.
struct RawWrite {
  int kind = 0;                // wire::Write::Kind
  std::string_view path;       // a serialised wire::Path
  std::string_view fields;     // a serialised wire::MapValue
  bool hasUpdates = false;     // updates, or the fields as last seen
  // It has fields as last seen, each seen absent, and no updates.
  bool seenAbsentOnly = false;
  std::string_view message;    // the whole serialised wire::Write
};
// The batches of a serialised wire::CommitBatches, pointing into it.
bool splitCommitBatches(std::string_view request, std::vector<std::string_view>* batches);
// One outcome of a serialised wire::CommitOutcomes, pointing into it.
struct RawOutcome {
  int code = 0;
  std::string_view message;
  std::string_view response;  // a serialised wire::CommitResponse
};
bool parseCommitOutcomes(std::string_view answer, std::vector<RawOutcome>* outcomes);

// Reads a serialised wire::CommitRequest without copying; false when malformed.
bool parseCommitRecord(std::string_view record, std::string_view* clientId, int64_t* batchId,
                       std::vector<RawWrite>* writes);
// The path of a serialised wire::Path; throws DocdbError for a bad one.
ResourcePath decodeRawPath(std::string_view path);
// Its segments, pointing into it, each checked as ResourcePath checks them;
// throws DocdbError for a bad one.
void splitRawPath(std::string_view path, std::vector<std::string_view>* segments);
Write decodeRawWrite(const RawWrite& w);

// A serialised wire::Document from its parts, the fields already serialised
// (saves decoding and re-encoding them), into `out` (cleared first; its
// memory is reused); `path` is a serialised wire::Path.
void encodeStoredDocument(std::string_view path, std::string_view fields, const Timestamp& updateTime,
                          int64_t version, std::string& out);

// The embedded backend's record of a document: what encodeStoredDocument
// writes, led by StoredDocument.checksum, the CRC-32C of the bytes after it,
// so a scan can skip leveldb's block checksums. Peers and clients get the
// document without it: what this returns, pointing into `out`.
std::string_view encodeSealedDocument(std::string_view path, std::string_view fields, const Timestamp& updateTime,
                                      int64_t version, std::string& out);
enum class StoredRecord {
  Sealed,    // its checksum matches
  Unsealed,  // written before records carried one: the record is the document
  Damaged,   // led by a checksum that does not match
};
// The serialised wire::Document in a backend record, pointing into it.
StoredRecord unsealStoredDocument(std::string_view record, std::string_view* document);
// The parts of a serialised wire::Document, pointing into it: `path` a
// serialised wire::Path, `fields` a serialised wire::MapValue, `updateTime`
// a serialised wire::Timestamp. False when malformed.
struct RawDocument {
  std::string_view path;
  std::string_view fields;
  std::string_view updateTime;
  int64_t version = 0;
};
bool readRawDocument(std::string_view document, RawDocument* out);
// A wire::QueryResponse written as its parts come rather than built as a
// message: each document, then the version the answer holds as of.
void appendAnswerDocument(std::string& out, std::string_view path, std::string_view fields, const Timestamp& updateTime,
                          int64_t version);
void appendAnswerReadVersion(std::string& out, int64_t readVersion);
// The documents of a serialised wire::QueryResponse, pointing into it, its
// read version and whether the backend withheld some; false when malformed.
bool parseQueryAnswer(std::string_view answer, std::vector<RawDocument>* documents, int64_t* readVersion,
                      bool* withheld = nullptr);
// Whether `key` is the store's key of the serialised wire::Path `path`:
// a record checked by its own checksum vouches for its path, and so for a
// key leveldb did not check. `scratch` is reused between calls.
bool keyNamesPath(std::string_view key, std::string_view path, std::string& scratch);

// A serialised wire::CachedDocument: the document's head and its serialised
// fields, or (`fields` null) a known absence at `version`. `laidOut`: the
// caller checked that isLaidOut holds for the fields; the record says so,
// and its readers need not check them again.
void encodeCachedDocument(const wire::Path& path, const Timestamp& updateTime, int64_t version,
                          const std::string_view* fields, std::string& out, bool laidOut = false);
// The same from a serialised wire::Path.
void encodeCachedDocument(std::string_view path, const Timestamp& updateTime, int64_t version,
                          const std::string_view* fields, std::string& out, bool laidOut = false);
// As encodeCachedDocument of a document's fields, packed (snappy) where that
// makes them notably smaller: a member's first sync writes every document of
// a project into the cache's log and again into its tables. `scratch` is
// reused between calls.
void encodePackedCachedDocument(std::string_view path, const Timestamp& updateTime, int64_t version,
                                std::string_view fields, std::string& out, bool laidOut, std::string& scratch);
// A known document whose fields are those of write `blobWrite` of the batch
// record `blob`.
void encodeCachedReference(std::string_view path, const Timestamp& updateTime, int64_t version, int64_t blob,
                           int64_t blobWrite, std::string& out);

// One result of a serialised wire::CommitResponse, pointing into it.
struct RawResult {
  std::string_view path;      // a serialised wire::Path
  bool exists = false;
  bool sameAsWritten = false;
  std::string_view document;  // a serialised wire::Document, when not the same as written
  int64_t writeIndex = 0;
};
bool parseCommitAnswer(std::string_view answer, Timestamp* commitTime, int64_t* version,
                       std::vector<RawResult>* results);
// Reads a serialised wire::CachedDocument without parsing its head; `fields`
// points into `record`. False when unreadable.
// `blob` is set (and `fields` empty) when the fields are those of write
// `blobWrite` of a kept batch record. `laidOut`, when given: the record
// says its fields were checked laid out when it was written. Packed fields
// are unpacked into `unpacked` (`fields` then points into it); a caller that
// reads no fields may pass none, and gets them empty.
bool readCachedFields(std::string_view record, bool* exists, std::string_view* fields, int64_t* blob,
                      int64_t* blobWrite, bool* laidOut = nullptr, std::string* unpacked = nullptr);
// The version in a serialised wire::CachedDocument's head; false when unreadable.
bool readCachedVersion(std::string_view record, int64_t* version);

}  // namespace platform::docdb::internal
