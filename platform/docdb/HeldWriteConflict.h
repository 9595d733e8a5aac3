#pragma once
// A change that meets a newer one: held for an account while another
// signed in, the documents it writes changed on the backend before the
// account signed in again; or the backend refused it because a field it was
// made over changed since (a colleague's save while this program was
// offline, or one that crossed it). It is not applied; the account is shown
// both values of each field it changes and chooses
// (Database::resolveHeldWriteConflict).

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
