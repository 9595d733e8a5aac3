#pragma once
// The team's access rules on the embedded backend: a write the team server
// would refuse is refused here too, by the same rules (DocumentRules).
// Commits name their client's account; the signed-in account's address and
// number are the ones its sign-in holds. The backend's own endpoints write
// through a client of their own, opened as its service.

#include <memory>

namespace platform::docdb {
class Database;
}
namespace platform::identity {
class Auth;
}

namespace tavrine {

// Sets the rules on the embedded backend `db` writes to; nothing for a team server.
void applyAccessRules(const platform::docdb::Database& db, std::weak_ptr<platform::identity::Auth> auth);

// A client of `db`'s embedded backend whose writes are the backend service's
// (its cache beside `db`'s); `db` itself for a team server, or when no such
// client can be opened.
std::shared_ptr<platform::docdb::Database> openBackendServiceClient(std::shared_ptr<platform::docdb::Database> db);

}  // namespace tavrine
