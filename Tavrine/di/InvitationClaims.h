#pragma once
// An invitation to an address whose account the inviter could not see (a
// team server shows nobody the user records of people outside their
// organisations) waits under a record the inviter made for that address.
// The account that proves the address links those invitations to its own
// record, still waiting for its answer, so that they come to it like any
// other. No Qt.

#include <string>

#include "platform/docdb/CollectionReference.h"
#include "platform/rx/Observable.h"

namespace tavrine {

// The pending memberships of "membership" (`collection`) invited at `email`
// whose user is not `userId`, re-pointed at `userId` (the modification stamped
// now). Emits the number linked once, then completes; a failure to read or
// write is emitted as 0 (the invitations stay where they are).
platform::rx::Observable<int> claimInvitationsAddressedTo(platform::docdb::CollectionReference collection,
                                                          const std::string& email, const std::string& userId);

}  // namespace tavrine
