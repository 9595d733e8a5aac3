/*
 * Puts the team's document rules in front of writes to an embedded backend, and opens the second
 * client that writes as the service. An adapter turns the database's caller and lookup into the
 * rules' own types and passes the write on to TeamRules; for a batch it converts them once and
 * keeps them in shared state. The caller's e-mail and phone come from the signed-in user at that
 * moment, not from the commit.
 */
#include "Tavrine/backend/embedded/EmbeddedAccessRules.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <iostream>
#include <string>

#include "DocumentRules/TeamRules.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/WriteRules.h"
#include "platform/identity/Auth.h"
#include "platform/identity/User.h"

namespace tavrine {

namespace {

class EmbeddedAccessRules final : public platform::docdb::WriteRules {
 public:
  explicit EmbeddedAccessRules(std::weak_ptr<platform::identity::Auth> auth) : auth_(std::move(auth)) {}

  std::string checkWrite(const Caller& caller, const platform::docdb::ResourcePath& path,
                         const std::optional<platform::docdb::Map>& before, const std::optional<platform::docdb::Map>& after,
                         const Lookup& lookup) const override {
    return rules_.checkWrite(callerOf(caller), path, before, after, access::DocumentLookup{lookup.get, lookup.where});
  }

  WriteCheck writeChecks(const Caller& caller, const Lookup& lookup) const override {
    // The caller and who they are, looked up once for the batch.
    struct Batch {
      access::Caller who;
      access::DocumentLookup lookup;
      access::DocumentRules::WriteCheck check;
    };
    // The returned function owns this batch through the shared pointer. Caller and lookup are
    // filled in first and passed as members of it, so they keep their addresses and live as long
    // as the check made from them.
    auto batch = std::make_shared<Batch>();
    batch->who = callerOf(caller);
    batch->lookup = access::DocumentLookup{lookup.get, lookup.where};
    batch->check = rules_.writeChecks(batch->who, batch->lookup);
    return [batch](const platform::docdb::ResourcePath& path, const std::optional<platform::docdb::Map>& before,
                   const std::optional<platform::docdb::Map>& after) { return batch->check(path, before, after); };
  }

  WriteKind writeKinds(const Caller& caller, const Lookup& lookup) const override {
    struct Batch {
      access::Caller who;
      access::DocumentLookup lookup;
      access::DocumentRules::WriteKind kind;
    };
    auto batch = std::make_shared<Batch>();
    batch->who = callerOf(caller);
    batch->lookup = access::DocumentLookup{lookup.get, lookup.where};
    batch->kind = rules_.writeKinds(batch->who, batch->lookup);
    // Passes an absent kind on as an empty function; wrapped in the lambda below it would look
    // present to whoever tests for it.
    if (!batch->kind) return nullptr;
    return [batch](const platform::docdb::ResourcePath& path, bool before, bool after) {
      return batch->kind(path, before, after);
    };
  }

 private:
  access::Caller callerOf(const Caller& caller) const {
    access::Caller who;
    who.uid = caller.account;
    who.service = caller.service;
    // Without a live Auth, or when someone else is signed in, the caller keeps only account and
    // service flag. A commit by "u1" while "u2" is signed in gets none of u2's contact data.
    if (auto auth = auth_.lock())
      if (auto user = auth->currentUser(); user && !who.uid.empty() && user->uid() == who.uid) {
        who.email = user->email().value_or("");
        // The verified flag counts only together with an address.
        who.emailVerified = user->isEmailVerified() && user->email();
        who.phone = user->phoneNumber().value_or("");
      }
    return who;
  }

  std::weak_ptr<platform::identity::Auth> auth_;
  access::TeamRules rules_;
};

}  // namespace

void applyAccessRules(const platform::docdb::Database& db, std::weak_ptr<platform::identity::Auth> auth) {
  if (auto backend = db.embeddedBackend()) backend->setWriteRules(std::make_shared<EmbeddedAccessRules>(std::move(auth)));
}

std::shared_ptr<platform::docdb::Database> openBackendServiceClient(std::shared_ptr<platform::docdb::Database> db) {
  auto backend = db ? db->embeddedBackend() : nullptr;
  if (!backend) return db;
  try {
    // Beside the member's own cache: two programs over one backend (tests) keep theirs apart.
    std::filesystem::path folder = db->cacheFolder();
    // Appends to the folder's name instead of adding a level: "cache" becomes its sibling
    // "cache-service".
    folder += "-service";
    return platform::docdb::Database::open({folder, backend, true});
  } catch (const platform::docdb::DocdbError& e) {
    // Its writes then go as the signed-in member's, which the rules judge as such.
    std::cerr << "tavrine: the backend's own store cannot be opened: " << e.what() << "\n";
    return db;
  }
}

}  // namespace tavrine
