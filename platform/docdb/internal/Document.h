#pragma once

#include <cstdint>

#include "platform/docdb/Value.h"
#include "platform/docdb/internal/DocumentData.h"

namespace platform::docdb::internal {

// One stored version of a document.
struct Document {
  ResourcePath path;
  std::shared_ptr<const DocumentData> data;
  Timestamp updateTime;
  int64_t version = 0;  // backend commit sequence
  const Map& fields() const { return data->map(); }
};

// The value at a field path inside a map, or null when absent.
const Value* lookupField(const Map& fields, const std::vector<std::string>& names);

}  // namespace platform::docdb::internal
