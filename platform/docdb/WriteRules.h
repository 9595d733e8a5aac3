#pragma once
// Who may write what, for a backend to ask of each document a commit writes:
// the program's access rules, set on the embedded backend so that it refuses
// what the team server refuses. Implementations are safe for concurrent use.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/docdb/ResourcePath.h"
#include "platform/docdb/Value.h"

namespace platform::docdb {

class WriteRules {
 public:
  // Who sent the commit: the account its client is signed in as, or the
  // backend's own service (a client opened as one).
  struct Caller {
    std::string account;  // "": nobody signed in
    bool service = false;
  };
  struct Lookup {
    // A document as the batch leaves it.
    std::function<std::optional<Map>(const ResourcePath& path)> get;
    // The documents of a top-level collection whose text field equals
    // `value`, as before the batch, so that no batch grants rights to itself.
    std::function<std::vector<Map>(const std::string& collection, const std::string& field, const std::string& value)>
        where;
  };
  virtual ~WriteRules() = default;
  // Empty when allowed; otherwise why not (the refusal's message).
  virtual std::string checkWrite(const Caller& caller, const ResourcePath& path, const std::optional<Map>& before,
                                 const std::optional<Map>& after, const Lookup& lookup) const = 0;
  // checkWrite for every document of one batch, answering as it does: what
  // the rules look up of the caller is looked up once for the batch. Valid
  // while `caller` and `lookup` are, and only while the batch's documents
  // stay as `lookup` gives them.
  using WriteCheck =
      std::function<std::string(const ResourcePath& path, const std::optional<Map>& before, const std::optional<Map>& after)>;
  virtual WriteCheck writeChecks(const Caller& caller, const Lookup& lookup) const {
    return [this, &caller, &lookup](const ResourcePath& path, const std::optional<Map>& before,
                                    const std::optional<Map>& after) {
      return checkWrite(caller, path, before, after, lookup);
    };
  }
  // For one batch, what a write's answer hangs on where it is not the
  // document's fields: writes of one kind get one answer, and their fields
  // are not read for it. Empty for a write judged by its fields; no
  // function (the default): every write is. Valid as writeChecks is.
  using WriteKind = std::function<std::string(const ResourcePath& path, bool before, bool after)>;
  virtual WriteKind writeKinds(const Caller& caller, const Lookup& lookup) const {
    (void)caller, (void)lookup;
    return nullptr;
  }
};

}  // namespace platform::docdb
