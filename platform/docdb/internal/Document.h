#pragma once

#include <cstdint>

#include "platform/docdb/Value.h"

namespace platform::docdb::internal {

// One stored version of a document.
struct Document {
  ResourcePath path;
  Map fields;
  Timestamp updateTime;
  int64_t version = 0;  // backend commit sequence
};

// The value at a field path inside a map, or null when absent.
const Value* lookupField(const Map& fields, const std::vector<std::string>& names);

}  // namespace platform::docdb::internal
