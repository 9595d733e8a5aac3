#pragma once
// Write-only sentinels, resolved by the backend at commit:
//  serverTimestamp  the commit time; reads as null from the cache while pending
//  deleteField      removes the field (merge and update only)
//  arrayUnion       appends the elements not yet present
//  arrayRemove      removes every element equal to one given

#include "platform/docdb/Value.h"

namespace platform::docdb {

class FieldValue {
 public:
  static Value serverTimestamp();
  static Value deleteField();
  static Value arrayUnion(Array elements);
  static Value arrayRemove(Array elements);

 private:
  static Value sentinel(Value::Type kind, Array elements);
};

}  // namespace platform::docdb
