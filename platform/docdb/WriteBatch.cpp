#include "platform/docdb/WriteBatch.h"

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/internal/Client.h"
#include "platform/docdb/internal/WireFormat.h"

namespace platform::docdb {

WriteBatch::WriteBatch(std::shared_ptr<internal::Client> client)
    : client_(std::move(client)), writes_(std::make_shared<internal::WriteSet>()) {}

WriteBatch& WriteBatch::setData(const DocumentReference& document, Map data, bool merge) {
  internal::Write w;
  w.kind = merge ? internal::Write::Kind::Merge : internal::Write::Kind::Set;
  w.path = document.resourcePath();
  w.fields = std::move(data);
  addChecked(std::move(w));
  return *this;
}

WriteBatch& WriteBatch::setData(DocumentReference&& document, Map data, bool merge) {
  internal::Write w;
  w.kind = merge ? internal::Write::Kind::Merge : internal::Write::Kind::Set;
  w.path = std::move(document.path_);
  w.fields = std::move(data);
  addChecked(std::move(w));
  return *this;
}

WriteBatch& WriteBatch::setData(DocumentReference&& document, EncodedFields data, bool merge) {
  internal::Write w;
  w.kind = merge ? internal::Write::Kind::Merge : internal::Write::Kind::Set;
  w.path = std::move(document.path_);
  w.encodedFields = std::move(data.bytes_);
  w.fieldsEncoded = true;
  addChecked(std::move(w));
  return *this;
}

namespace {
// A merge into `path` made over `seen`, its fields still to be given.
internal::Write mergeOver(ResourcePath&& path, std::vector<FieldSeen>&& seen) {
  internal::Write w;
  w.kind = internal::Write::Kind::Merge;
  w.path = std::move(path);
  for (auto& f : seen) w.seen.emplace_back(std::move(f.field), std::move(f.value));
  return w;
}
}  // namespace

WriteBatch& WriteBatch::mergeIfUnchanged(DocumentReference&& document, Map data, std::vector<FieldSeen> seen) {
  internal::Write w = mergeOver(std::move(document.path_), std::move(seen));
  w.fields = std::move(data);
  addChecked(std::move(w));
  return *this;
}

WriteBatch& WriteBatch::mergeIfUnchanged(DocumentReference&& document, EncodedFields data, std::vector<FieldSeen> seen) {
  internal::Write w = mergeOver(std::move(document.path_), std::move(seen));
  w.encodedFields = std::move(data.bytes_);
  w.fieldsEncoded = true;
  addChecked(std::move(w));
  return *this;
}

WriteBatch& WriteBatch::updateData(const DocumentReference& document, Map fields) {
  internal::Write w;
  w.kind = internal::Write::Kind::Update;
  w.path = document.resourcePath();
  for (auto& [k, v] : fields) w.updates.emplace_back(FieldPath(k), std::move(v));
  addChecked(std::move(w));
  return *this;
}

WriteBatch& WriteBatch::deleteDocument(const DocumentReference& document) {
  internal::Write w;
  w.kind = internal::Write::Kind::Delete;
  w.path = document.resourcePath();
  add(std::move(w));
  return *this;
}

// Encoded as it is added, while its fields are fresh in the cache.
void WriteBatch::add(internal::Write w) {
  bool laidOut = true;
  internal::appendRecordWrite(writes_->record, w, &laidOut);
  writes_->laidOut = writes_->laidOut && laidOut;
  writes_->writes.push_back(std::move(w));
  makeRoom();
}

// Checked in the same pass; a refused write is checked again for the message.
void WriteBatch::addChecked(internal::Write w) {
  bool laidOut = true;
  if (!internal::appendCheckedRecordWrite(writes_->record, w, &laidOut)) {
    internal::validateWrite(w);
    throw DocdbError(ErrorCode::InvalidArgument, "invalid write of " + w.path.canonical());
  }
  writes_->laidOut = writes_->laidOut && laidOut;
  writes_->writes.push_back(std::move(w));
  makeRoom();
}

// A batch that has grown large and is about to outgrow its record takes
// the room of the client's last large record at once: growing by doubling
// copies the record again at each step and faults in fresh pages each time.
void WriteBatch::makeRoom() {
  std::string& record = writes_->record;
  constexpr size_t kLarge = 32 << 10;
  if (record.size() < kLarge || record.capacity() - record.size() > record.size() / writes_->writes.size()) return;
  const size_t hint = client_->recordSizeHint();
  if (hint <= record.capacity()) return;
  record.reserve(hint + hint / 16);
  writes_->reserved = true;
}

size_t WriteBatch::size() const { return writes_->writes.size(); }

void WriteBatch::commit(Completion completion, Executor executor) {
  if (committed_) throw DocdbError(ErrorCode::FailedPrecondition, "a write batch can be committed only once");
  committed_ = true;
  // Room taken ahead for a larger batch than this one is given back.
  std::string& record = writes_->record;
  if (writes_->reserved && record.capacity() > record.size() + record.size() / 4) record.shrink_to_fit();
  // Each write was checked as it was added.
  client_->commit(std::move(writes_->writes), std::move(completion), std::move(executor), true,
                  std::move(writes_->record), writes_->laidOut);
}

}  // namespace platform::docdb
