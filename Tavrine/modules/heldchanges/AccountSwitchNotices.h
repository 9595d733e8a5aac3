#pragma once
// What the user is told of the changes an account switch leaves unsent: the
// words and counts of the notices after a switch, and of the welcome screen's
// line on the changes kept for others. The sign-out's own writes (its device
// token's removal) are not the user's changes and are counted out of each.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/docdb/Database.h"

namespace tavrine {

// The writes the sign-out itself makes under the account signing out (its
// device token's removal), the last before the switch: not the user's
// changes, so the notice after the switch counts them out, as the sign-out's
// question (asked before them) did.
void noteSignOutWrites(const platform::docdb::Database& db, size_t writes);
// The account switch as the user is told of it: of the writes kept for the
// account that signed out, `ownWrites` (the last ones) are the sign-out's own.
platform::docdb::Database::AccountSwitch withoutSignOutWrites(platform::docdb::Database::AccountSwitch turn,
                                                              size_t ownWrites);

// The switch of `db` from the account `before` to `now` (`signedIn` false:
// nobody) as the user is told of it: the sign-out's own writes counted out,
// and remembered while they wait for their account.
platform::docdb::Database::AccountSwitch switchAsTold(const platform::docdb::Database& db, const std::string& before,
                                                      const std::string& now, bool signedIn,
                                                      platform::docdb::Database::AccountSwitch turn);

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

// Whether the notice of `turn` is the one saying the changes are being sent,
// which goes once any of them is asked about.
bool saysSending(const platform::docdb::Database::AccountSwitch& turn, bool signedIn);

}  // namespace tavrine
