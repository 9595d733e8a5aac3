#pragma once
// Document fields straight to and from the bytes of a serialised
// wire::MapValue, without building the message tree in between: the bytes
// are the same protobuf writes (so either side can read them), at a fraction
// of the allocations. Used on the hot paths: encoding writes, decoding cached
// documents and checking what a client sends.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/docdb/Value.h"

namespace platform::docdb {
class FieldCursor;
}

namespace platform::docdb::internal {

// How deep maps and arrays nest below a document's fields, as deep as
// protobuf and this reader take them: a document nested deeper cannot be
// read, so no write may make one.
constexpr int kMaxNesting = 100;

// The serialised wire::MapValue of `fields`.
std::string encodeFields(const Map& fields);
// The same bytes in a buffer of this thread's, valid until its next call.
std::string_view encodeFieldsScratch(const Map& fields);

// Decodes a serialised wire::MapValue into `out` (cleared first); false when
// the bytes are malformed.
bool decodeFields(std::string_view bytes, Map& out);

// The top-level fields of a serialised wire::MapValue that decode, leaving
// out each that does not (nested too deep, malformed): what can still be
// known of a document no reader reads whole. False when the bytes are not
// even a map's entries.
bool decodeReadableFields(std::string_view bytes, Map& out);

// Whether the bytes are a well-formed wire::MapValue whose texts are valid
// UTF-8. `plain` says whether it holds no sentinel and no empty field name at
// any depth (a set of it is stored unchanged). `laidOut`, when given, says
// whether isLaidOut holds for the bytes (the fast check passed).
bool checkEncodedMap(std::string_view bytes, bool* plain, bool* laidOut = nullptr);

bool isValidUtf8(std::string_view text);

// Whether the bytes are laid out as the encoder (and protobuf) writes them,
// texts untested: a cursor then reads them without testing each entry.
bool isLaidOut(std::string_view bytes);

// A cursor over the entries of a serialised wire::MapValue, checked whole
// first without building anything: throws DocdbError(DataLoss) when the
// bytes would not decode. With `laidOut`, the caller knows that isLaidOut
// holds for these very bytes (checked when they were stored, and their
// checksum since), and they are not checked again.
FieldCursor fieldCursorOf(std::string_view bytes, bool laidOut = false);

// The value at a field path in a serialised wire::MapValue, decoding only
// that value: 1 found (into `out`), 0 absent, -1 the bytes are malformed.
int findEncodedField(std::string_view bytes, const std::vector<std::string>& names, Value* out);

// The top-level fields `names` in one pass over a serialised wire::MapValue,
// each into the `out` of its index (left empty when absent): 1, or -1 when
// the bytes are malformed.
int findEncodedFields(std::string_view bytes, std::span<const std::string_view> names, std::optional<Value>* out);

// A serialised wire::CommitRequest, fields encoded straight into it: the
// writes, then the batch and client ids (protobuf takes fields in any order,
// so a batch's writes can be encoded as they are added).
struct Write;
std::string encodeCommitRecord(const std::string& clientId, int64_t batchId, const std::vector<Write>& writes);
// The same in steps: each write appended to `out`, then the ids.
// `laidOut`, when given: whether isLaidOut holds for the fields of a set or
// merge as appended (true for other writes), known without reading them.
void appendRecordWrite(std::string& out, const Write& write, bool* laidOut = nullptr);
// The same, checking the write on the way as validateWrite does: false, and
// nothing appended, for a write it refuses.
bool appendCheckedRecordWrite(std::string& out, const Write& write, bool* laidOut = nullptr);
void finishCommitRecord(std::string& out, const std::string& clientId, int64_t batchId);

}  // namespace platform::docdb::internal
