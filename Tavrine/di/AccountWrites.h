#pragma once
// The document database follows the signed-in account: its writes go out
// under a client id of that account's own, and its calls carry that
// account's token only, so nothing one account wrote is ever sent as
// another's. What a switch leaves unsent is said to the user.

#include <memory>
#include <optional>
#include <string>

#include "platform/docdb/Database.h"

namespace platform::identity {
class Auth;
}

namespace tavrine {

// Sets `db`'s account at every sign-in and sign-out of `auth` (and at once
// for the account restored at start), and shows what became of writes left
// unsent in a banner.
void followSignIns(const std::shared_ptr<platform::identity::Auth>& auth,
                   const std::shared_ptr<platform::docdb::Database>& db);

// The signed-in user's ID token for a call of `db`, or none while `db` does
// not yet send as that user (just signed in or out): the call then waits
// and goes out again once both agree.
std::optional<std::string> idTokenAsDatabaseAccount(const std::shared_ptr<platform::identity::Auth>& auth,
                                                    const std::shared_ptr<platform::docdb::Database>& db);

// What the user is told after a switch ("" when nothing needs saying):
// `signedIn` is false when nobody is signed in now.
struct HeldWritesNotice {
  std::string title, body;
};
std::optional<HeldWritesNotice> heldWritesNotice(const platform::docdb::Database::AccountSwitch& turn, bool signedIn);

// A held change that meets a newer one, as the account is asked about it:
// each field with both values, in plain words; none when only the stamps of
// who changed it when differ (then the held change is kept without a question).
struct HeldConflictQuestion {
  std::string title, text, details;
};
std::optional<HeldConflictQuestion> heldConflictQuestion(const platform::docdb::HeldWriteConflict& conflict);

}  // namespace tavrine
