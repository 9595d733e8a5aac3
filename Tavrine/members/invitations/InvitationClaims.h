#pragma once
// An invitation to an address whose account the inviter could not see (a
// team server shows nobody the user records of people outside their
// organisations) waits under a record the inviter made for that address.
// The account that proves the address links those invitations to its own
// record, still waiting for its answer, so that they come to it like any
// other. No Qt.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Tavrine/members/Membership.h"
#include "platform/docdb/CollectionReference.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

// The pending memberships of "membership" (`collection`) invited at `email`
// whose user is not `userId`, re-pointed at `userId` (the modification stamped
// now). Emits the number linked once, then completes; a failure to read or
// write is emitted as 0 (the invitations stay where they are).
platform::rx::Observable<int> claimInvitationsAddressedTo(platform::docdb::CollectionReference collection,
                                                          const std::string& email, const std::string& userId);

// The same for every such invitation from the subscription on, as it comes
// (one made while the account is on a first-run screen, say), and as asked
// for again every `kInvitationsAskedEvery` on `scheduler`: emits the number
// linked each time, until disposed.
inline constexpr std::chrono::seconds kInvitationsAskedEvery{15};
platform::rx::Observable<int> followInvitationsAddressedTo(platform::docdb::CollectionReference collection,
                                                           const std::string& email, const std::string& userId,
                                                           platform::rx::SchedulerPtr scheduler);

// The account's pending memberships as `pending` reads and follows them,
// first once the invitations to `email` are linked to `userId`, then with
// those linked later as they come. A link is this program's own write, which
// no listener of other clients' writes hears: each one linked later has
// `readAgain` make the lists of memberships read again.
platform::rx::Observable<std::vector<MembershipViewModel>> pendingMembershipsWithInvitationsTo(
    platform::docdb::CollectionReference collection, const std::string& email, const std::string& userId,
    platform::rx::SchedulerPtr scheduler, std::function<platform::rx::Observable<std::vector<MembershipViewModel>>()> pending,
    std::function<void()> readAgain);

}  // namespace tavrine
