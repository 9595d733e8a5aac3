#pragma once
// A change held for an account that meets a newer one: the account made it
// here, then another account signed in (or nobody did) and the documents it
// writes changed on the backend before the account signed in again. It is
// not sent; the account is shown both values of each field it changes and
// chooses (Database::resolveHeldWriteConflict).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/docdb/Value.h"

namespace platform::docdb {

struct HeldWriteConflict {
  int64_t id = 0;  // what resolveHeldWriteConflict names
  struct Field {
    std::string document;  // its path, "projects/p1/translationKeys/k1"
    std::string field;     // the field's path, dotted ("translations.de|~|other.phrase")
    std::optional<Value> mine, theirs;  // none: the field is not there
  };
  // The fields the held change sets to another value than the backend's now.
  std::vector<Field> fields;
};

}  // namespace platform::docdb
