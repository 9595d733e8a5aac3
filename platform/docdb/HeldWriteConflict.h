#pragma once
// A change that meets a newer one: held for an account while another
// signed in, the documents it writes changed on the backend before the
// account signed in again; or the backend refused it because a field it was
// made over changed since (a colleague's save while this program was
// offline, or one that crossed it). It is not applied; the account is shown
// both values of each field it changes and chooses
// (Database::resolveHeldWriteConflict). Until then it is kept in the cache,
// across restarts, and asked about again whenever its account signs in.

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

// An answer to a conflict, field by field: what is not taken is kept as mine.
struct HeldWriteAnswer {
  struct Place {
    std::string document, field;  // as HeldWriteConflict::Field names them
    bool operator==(const Place&) const = default;
  };
  // The fields whose newer value is taken: each goes with the map around it
  // (a value's text with its stamps), as when theirs is taken whole.
  std::vector<Place> taken;
  // Values put over mine where what is kept sets them (a kept text's date,
  // as the time of the choice), the map around each kept as it is.
  std::vector<HeldWriteConflict::Field> restamped;  // `mine` is the value put
  // Every field of the conflict taken: the same as taking theirs whole.
  static HeldWriteAnswer takeAll(const HeldWriteConflict& conflict) {
    HeldWriteAnswer answer;
    for (const auto& f : conflict.fields) answer.taken.push_back({f.document, f.field});
    return answer;
  }
};

}  // namespace platform::docdb
