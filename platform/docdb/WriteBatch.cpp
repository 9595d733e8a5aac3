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
  internal::appendRecordWrite(writes_->record, w);
  writes_->writes.push_back(std::move(w));
}

// Checked in the same pass; a refused write is checked again for the message.
void WriteBatch::addChecked(internal::Write w) {
  if (!internal::appendCheckedRecordWrite(writes_->record, w)) {
    internal::validateWrite(w);
    throw DocdbError(ErrorCode::InvalidArgument, "invalid write of " + w.path.canonical());
  }
  writes_->writes.push_back(std::move(w));
}

size_t WriteBatch::size() const { return writes_->writes.size(); }

void WriteBatch::commit(Completion completion, Executor executor) {
  if (committed_) throw DocdbError(ErrorCode::FailedPrecondition, "a write batch can be committed only once");
  committed_ = true;
  // Each write was checked as it was added.
  client_->commit(std::move(writes_->writes), std::move(completion), std::move(executor), true,
                  std::move(writes_->record));
}

}  // namespace platform::docdb
