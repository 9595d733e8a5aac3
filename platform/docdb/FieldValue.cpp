/*
 * Makes the write-only values by one private helper, which stores the kind and its elements in a
 * Value; the two kinds without operands pass an empty array.
 */
#include "platform/docdb/FieldValue.h"

#include "platform/docdb/DocdbError.h"

namespace platform::docdb {

Value FieldValue::sentinel(Value::Type kind, Array elements) {
  // Checked before the elements are moved away; one nested array or sentinel refuses the whole
  // list, while an empty list passes.
  for (const auto& e : elements)
    if (e.isSentinel() || e.type() == Value::Type::Array)
      throw DocdbError(ErrorCode::InvalidArgument, "array sentinels take plain, non-array elements");
  Value v;
  v.v_ = Value::SentinelValue{kind, std::move(elements)};
  return v;
}

Value FieldValue::serverTimestamp() { return sentinel(Value::Type::ServerTimestamp, {}); }
Value FieldValue::deleteField() { return sentinel(Value::Type::DeleteField, {}); }
Value FieldValue::arrayUnion(Array elements) { return sentinel(Value::Type::ArrayUnion, std::move(elements)); }
Value FieldValue::arrayRemove(Array elements) { return sentinel(Value::Type::ArrayRemove, std::move(elements)); }

}  // namespace platform::docdb
