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

// The signed-in user's ID token for a call of `db`, or none while `db` does
// not yet send as that user (just signed in or out): the call then waits
// and goes out again once both agree.
std::optional<std::string> idTokenAsDatabaseAccount(const std::shared_ptr<platform::identity::Auth>& auth,
                                                    const std::shared_ptr<platform::docdb::Database>& db);

// The writes the sign-out itself makes under the account signing out (its
// device token's removal), the last before the switch: not the user's
// changes, so the notice after the switch counts them out, as the sign-out's
// question (asked before them) did.
void noteSignOutWrites(const platform::docdb::Database& db, size_t writes);
// The account switch as the user is told of it: of the writes kept for the
// account that signed out, `ownWrites` (the last ones) are the sign-out's own.
platform::docdb::Database::AccountSwitch withoutSignOutWrites(platform::docdb::Database::AccountSwitch turn,
                                                              size_t ownWrites);

// The text fields `fields` of the document at `path` as this program's store
// has it (its cache, else the server), "" for each that is not there or not
// readable; `done` runs on the database's threads.
void readStoredTexts(const std::shared_ptr<platform::docdb::Database>& db, const std::string& path,
                     std::vector<std::string> fields, std::function<void(std::vector<std::string>)> done);

// The display names of the accounts `ids`, from their records in `db`'s
// store ("" for one not readable); `done` runs on the database's threads.
void readAccountNames(const std::shared_ptr<platform::docdb::Database>& db, std::vector<std::string> ids,
                      std::function<void(std::map<std::string, std::string>)> done);
// A date and time as the user's locale writes them short.
std::string shortDateText(const platform::docdb::Timestamp& at);

// What the user is told after a switch ("" when nothing needs saying):
// `signedIn` is false when nobody is signed in now.
struct HeldWritesNotice {
  std::string title, body;
};
std::optional<HeldWritesNotice> heldWritesNotice(const platform::docdb::Database::AccountSwitch& turn, bool signedIn);
// What became of the `resumed` batches a sign-in sent on, once each was taken
// or asked about (`asked` of them met newer ones): "" when nothing needs
// saying beyond the notice that they were being sent.
std::optional<HeldWritesNotice> resumedWritesNotice(size_t resumed, size_t asked);

// The changes made here and kept for accounts other than the one signed in
// (nobody, on the welcome screen): the rows of those that met newer ones, as
// their window would list them, and the batches not sent yet (the sign-outs'
// own writes aside).
struct KeptForOthers {
  size_t asked = 0, unsent = 0;
};
KeptForOthers keptForOtherAccounts(const platform::docdb::Database& db);
// As the welcome screen says it; "" for none.
std::string keptForOthersText(KeptForOthers kept);

}  // namespace tavrine
