#pragma once
// What an edit changed in a stored key document, as a merge write: the fields
// that differ between the version the edit started from and the edited one.
// Maps (the values, each value, the custom attributes) are compared field by
// field, so another member's change of another field survives the write; a
// field the edit removed becomes a delete marker; lists and other values are
// written whole. Any thread.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/Executor.h"
#include "platform/docdb/FieldsEncoder.h"
#include "platform/docdb/Value.h"
#include "platform/docdb/WriteBatch.h"

namespace tavrine {

// The one rule of every write of values into a key document (the key
// editor's saves, imports, machine translation, deliveries, orders' locks):
// it carries the text of each value it sets as its writer saw it, and the
// backend (the team server and the embedded one alike) refuses it should one
// of them have changed since, so that a colleague's newer text is asked
// about in the held-changes window, never replaced unasked.
class ValuesMadeOver {
 public:
  // Value `valueId` ("de|~|other") is written over `text` (none: no such
  // value or no text).
  ValuesMadeOver& add(const std::string& valueId, std::optional<std::string> text);
  // Each value whose text `changes` (a merge into the key document) sets,
  // adds or removes, over its text in `seen` (the document as the writer read
  // it; null: it read none). A change of a status or a stamp alone is not
  // weighed.
  static ValuesMadeOver of(const platform::docdb::Map& changes, const platform::docdb::Map* seen);
  // Made over no key at all: the write is refused (asked about) where the
  // key exists by the time it arrives, a colleague's of the same name.
  ValuesMadeOver& overNoKey() {
    overNoKey_ = true;
    return *this;
  }
  bool empty() const { return texts_.empty() && !overNoKey_; }
  const std::map<std::string, std::optional<std::string>>& texts() const { return texts_; }
  std::vector<platform::docdb::FieldSeen> fields() const;

  // The merge of `changes` into `document`, made over these texts (a plain
  // merge when there are none).
  void merge(platform::docdb::WriteBatch& batch, platform::docdb::DocumentReference document,
             platform::docdb::Map changes) const;
  void merge(platform::docdb::WriteBatch& batch, platform::docdb::DocumentReference document,
             platform::docdb::EncodedFields changes) const;
  void merge(const platform::docdb::DocumentReference& document, platform::docdb::Map changes,
             platform::docdb::Completion done = {}) const;

 private:
  std::map<std::string, std::optional<std::string>> texts_;
  bool overNoKey_ = false;
};

platform::docdb::Map changedFields(const platform::docdb::Map& before, const platform::docdb::Map& after);

// What the values' texts in `changes` were made over (ValuesMadeOver::of
// against `before`). Each changed value's stamps of who changed it and when
// go along from `after`: a text written is always written under its writer's
// name.
std::vector<platform::docdb::FieldSeen> valueTextsSeen(const platform::docdb::Map& before,
                                                       platform::docdb::Map& changes,
                                                       const platform::docdb::Map& after);

}  // namespace tavrine
