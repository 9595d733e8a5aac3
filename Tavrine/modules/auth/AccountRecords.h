#pragma once
// How the sign-in flows make and adopt user records. An invited person's
// placeholder record (no identity account yet) is adopted only for an
// address or number the identity service has verified, so that nobody takes
// over another person's invitations by typing their address.

#include <string>

#include "Tavrine/users/UserViewModel.h"

namespace tavrine {

// A new record of the account: `id` for the record and its author, one
// reading of the clock for the terms, creation and modification dates.
UserViewModel newAccountRecord(const std::string& id, const std::string& firebaseUserId, platform::docdb::Timestamp now);

// The placeholder bound to the account; the names, address and number of
// `from` replace the placeholder's where they are not blank.
UserViewModel adoptedPlaceholder(const UserViewModel& placeholder, const std::string& firebaseUserId,
                                 const UserViewModel& from, platform::docdb::Timestamp now);

// The account's own record once a placeholder took its place: deleted and
// no longer bound to the account.
UserViewModel retiredRecord(const UserViewModel& own, platform::docdb::Timestamp now);

}  // namespace tavrine
