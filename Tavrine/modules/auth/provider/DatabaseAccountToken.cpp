/*
 * Withholds the ID token while the given database's account differs from the current user's uid.
 */
#include "Tavrine/modules/auth/provider/DatabaseAccountToken.h"

#include "platform/docdb/Database.h"
#include "platform/identity/Auth.h"
#include "platform/identity/RemoteIdentityService.h"

namespace tavrine {

std::optional<std::string> idTokenAsDatabaseAccount(const std::shared_ptr<platform::identity::Auth>& auth,
                                                    const std::shared_ptr<platform::docdb::Database>& db) {
  auto user = auth ? auth->currentUser() : nullptr;
  // With nobody signed in, the database's account must be empty to match. A null database skips
  // the check.
  if (db && db->account() != (user ? user->uid() : std::string())) return std::nullopt;
  return platform::identity::idTokenFor(auth);
}

}  // namespace tavrine
