#pragma once
// What an edit changed in a stored key document, as a merge write: the fields
// that differ between the version the edit started from and the edited one.
// Maps (the values, each value, the custom attributes) are compared field by
// field, so another member's change of another field survives the write; a
// field the edit removed becomes a delete marker; lists and other values are
// written whole. Any thread.

#include "platform/docdb/Value.h"

namespace tavrine {

platform::docdb::Map changedFields(const platform::docdb::Map& before, const platform::docdb::Map& after);

}  // namespace tavrine
