#pragma once
// Who may read and write which document. Every read, query, listener and
// write of the team server's document service asks these rules, with the
// caller named by the verified ID token and the documents as stored; the
// embedded backend asks the same of every write.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/docdb/Value.h"

namespace tavrine::access {

using platform::docdb::Map;
using platform::docdb::ResourcePath;

struct Caller {
  std::string uid;  // empty: not signed in
  bool signedIn() const { return !uid.empty(); }
  // The server's own flows (payments, API keys): not a client.
  bool service = false;
  // The account's address and number as the identity service holds them
  // (lower-cased; "+" and digits), and whether the address is proved.
  std::string email;
  bool emailVerified = false;
  std::string phone;
};

struct DocumentLookup {
  // A document as it is now; in a commit, as the batch leaves it.
  std::function<std::optional<Map>(const ResourcePath& path)> get;
  // The documents of a top-level collection whose text field equals `value`,
  // as stored: in a commit, as before the batch, so that no batch grants
  // rights to itself.
  std::function<std::vector<Map>(const std::string& collection, const std::string& field, const std::string& value)>
      where;
};

// Lookups of many values at once, read ahead for checks of many callers
// (a change for every watch stream): after whereMany, `where` of each of
// its values is answered from what it read.
struct BulkLookup {
  std::function<void(const std::string& collection, const std::string& field, const std::vector<std::string>& values)>
      whereMany;
  DocumentLookup lookup;
};

class DocumentRules {
 public:
  virtual ~DocumentRules() = default;
  // Reads ahead what checkRead will look up for these callers; none by default.
  virtual void readAhead(const std::vector<Caller>&, const BulkLookup&) const {}
  // Empty when allowed; otherwise why not (the permission-denied message).
  virtual std::string checkRead(const Caller& caller, const ResourcePath& path, const Map& document,
                                const DocumentLookup& lookup) const = 0;
  // checkRead for many documents of one caller (a delivery's changes for
  // one watch stream): what the rules look up of the caller is looked up
  // once. Valid while `caller` and `lookup` are.
  using ReadCheck = std::function<std::string(const ResourcePath& path, const Map& document)>;
  virtual ReadCheck readChecks(const Caller& caller, const DocumentLookup& lookup) const {
    return [this, &caller, &lookup](const ResourcePath& path, const Map& document) {
      return checkRead(caller, path, document, lookup);
    };
  }
  virtual std::string checkWrite(const Caller& caller, const ResourcePath& path, const std::optional<Map>& before,
                                 const std::optional<Map>& after, const DocumentLookup& lookup) const = 0;
  // checkWrite for the documents of one batch, answering as it does: what
  // the rules look up of the caller is looked up once for the batch. Valid
  // while `caller` and `lookup` are, and only while what `lookup` answers
  // stays the same.
  using WriteCheck =
      std::function<std::string(const ResourcePath& path, const std::optional<Map>& before, const std::optional<Map>& after)>;
  virtual WriteCheck writeChecks(const Caller& caller, const DocumentLookup& lookup) const {
    return [this, &caller, &lookup](const ResourcePath& path, const std::optional<Map>& before,
                                    const std::optional<Map>& after) {
      return checkWrite(caller, path, before, after, lookup);
    };
  }
  // For one batch, what a write's answer hangs on where it is not the
  // document's fields (whether it was there and is there after the write,
  // and where it is): writes of one kind get one answer, and their fields
  // are not read for it. Empty for a write judged by its fields; no
  // function (the default): every write is. Valid as writeChecks is.
  using WriteKind = std::function<std::string(const ResourcePath& path, bool before, bool after)>;
  virtual WriteKind writeKinds(const Caller&, const DocumentLookup&) const { return nullptr; }
  // Sets to the caller every author field of `after` ("createdBy",
  // "modifiedBy", at any depth) that names another account, unless it stays
  // as `before` holds it (a maker; who changed a map nothing else of which
  // changed): nobody writes under a colleague's name. True when it changed
  // one. None by default.
  virtual bool stampAuthors(const Caller&, const ResourcePath&, const std::optional<Map>& /*before*/, Map& /*after*/,
                            const DocumentLookup&) const {
    return false;
  }
  // An object of the file store ("projects/P/icon.png"), read or written.
  virtual std::string checkFile(const Caller& caller, const std::string& objectPath, bool write,
                                const DocumentLookup& lookup) const = 0;
  // Whether a caller who is not signed in may read nothing at all: then a
  // watch stream is refused until its client signs in.
  virtual bool readsNeedSignIn() const { return false; }
  // The organisation whose documents' bytes a document counts in (as the
  // batch leaves it: `document`, the path's project looked up); none by default.
  virtual std::string organisationOf(const ResourcePath&, const Map& /*document*/, const DocumentLookup&) const {
    return {};
  }
};

// Everything allowed; for tests of the storage alone.
class OpenRules : public DocumentRules {
 public:
  std::string checkRead(const Caller&, const ResourcePath&, const Map&, const DocumentLookup&) const override {
    return {};
  }
  std::string checkWrite(const Caller&, const ResourcePath&, const std::optional<Map>&, const std::optional<Map>&,
                         const DocumentLookup&) const override {
    return {};
  }
  std::string checkFile(const Caller&, const std::string&, bool, const DocumentLookup&) const override { return {}; }
};

}  // namespace tavrine::access
