#pragma once
// The token a call of the document database carries is that of the account
// the database sends as: never another's, in the moment between a sign-in
// and the database's switch to it.

#include <memory>
#include <optional>
#include <string>

namespace platform::docdb {
class Database;
}
namespace platform::identity {
class Auth;
}

namespace tavrine {

// The signed-in user's ID token for a call of `db`, or none while `db` does
// not yet send as that user (just signed in or out): the call then waits
// and goes out again once both agree.
std::optional<std::string> idTokenAsDatabaseAccount(const std::shared_ptr<platform::identity::Auth>& auth,
                                                    const std::shared_ptr<platform::docdb::Database>& db);

}  // namespace tavrine
