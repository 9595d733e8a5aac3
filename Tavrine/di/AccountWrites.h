#pragma once
// The document database follows the signed-in account: its writes go out
// under a client id of that account's own, and its calls carry that
// account's token only, so nothing one account wrote is ever sent as
// another's. What a switch leaves unsent is said to the user.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/docdb/Database.h"
#include "platform/docdb/Timestamp.h"

namespace platform::identity {
class Auth;
}

namespace tavrine {

class HeldChangesFeed;

// Sets `db`'s account at every sign-in and sign-out of `auth` (and at once
// for the account restored at start), shows what became of writes left
// unsent in a banner, and feeds the signed-in account's changes that met
// newer ones to their window (the feed returned), where they are answered.
std::shared_ptr<HeldChangesFeed> followSignIns(const std::shared_ptr<platform::identity::Auth>& auth,
                                               const std::shared_ptr<platform::docdb::Database>& db);

// A date and time as the user's locale writes them short.
std::string shortDateText(const platform::docdb::Timestamp& at);

}  // namespace tavrine
