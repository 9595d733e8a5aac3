#pragma once
// What an edit changed in a stored key document, as a merge write: the fields
// that differ between the version the edit started from and the edited one.
// Maps (the values, each value, the custom attributes) are compared field by
// field, so another member's change of another field survives the write; a
// field the edit removed becomes a delete marker; lists and other values are
// written whole. Any thread.

#include <vector>

#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/Value.h"

namespace tavrine {

platform::docdb::Map changedFields(const platform::docdb::Map& before, const platform::docdb::Map& after);

// What the values' texts in `changes` were made over: each value whose text
// the changes set, add or remove, with its text in `before` (none when it had
// none). The backend applies the changes only while those texts stand, so a
// colleague's newer text is never replaced unasked. Each changed value's
// stamps of who changed it and when go along from `after`: a text written is
// always written under its writer's name.
std::vector<platform::docdb::FieldSeen> valueTextsSeen(const platform::docdb::Map& before,
                                                       platform::docdb::Map& changes,
                                                       const platform::docdb::Map& after);

}  // namespace tavrine
