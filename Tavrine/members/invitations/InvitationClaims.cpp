/*
 * Finds memberships whose invitation carries a given address and re-points those still waiting for
 * an answer at one user id. One query and one linking step serve both a single claim and an
 * endless follow, which merges a snapshot listener with a claim repeated on a timer. The last
 * function puts a claim ahead of the caller's own reading, so that the first list is read after
 * the links were answered, and turns later links into calls of readAgain.
 */
#include "Tavrine/members/invitations/InvitationClaims.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "Tavrine/members/ActiveMemberships.h"
#include "Tavrine/members/Invitation.h"
#include "Tavrine/users/ContactMatching.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/ListenerRegistration.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Transform.h"
#include "platform/rx/ops/Time.h"

namespace tavrine {

namespace docdb = platform::docdb;
namespace rx = platform::rx;

namespace {

// The two-part path reaches the email inside the invitation map. The address is widened to the
// values emailQueryValues gives, and a record matches if it holds one of them.
docdb::Query addressedTo(const docdb::CollectionReference& collection, const std::string& email) {
  const auto wanted = emailQueryValues(email);
  return collection.whereField(docdb::FieldPath(std::vector<std::string>{"invitation", "email"}), docdb::FilterOp::In,
                               docdb::Array(wanted.begin(), wanted.end()));
}

// Links the pending invitations of `snapshot` that are not `userId`'s to it;
// `done` hears how many were linked once each is written (or refused).
void linkPending(const docdb::QuerySnapshot& snapshot, const std::string& userId, std::function<void(int)> done) {
  // The references are collected before the first write, so that the countdown below starts from
  // the full number.
  std::vector<docdb::DocumentReference> mine;
  for (const auto& document : snapshot.documents) {
    const auto record = membershipRecordOf(document);
    if (!record || record->isDeleted || record->userId == userId ||
        record->invitationStatus != static_cast<std::int64_t>(InvitationStatus::notRespondedYet))
      continue;
    mine.push_back(document.reference());
  }
  // With nothing to write no callback would come to call done, and a claim would never complete.
  if (mine.empty()) {
    done(0);
    return;
  }
  // The counters are shared because the write callbacks outlive this call. With three references
  // of which one is refused, left runs 3, 2, 1, 0 and linked ends at 2, so done hears 2, once.
  auto left = std::make_shared<std::atomic<int>>(static_cast<int>(mine.size()));
  auto linked = std::make_shared<std::atomic<int>>(0);
  const auto now = docdb::Timestamp::now();
  for (const auto& reference : mine)
    reference.updateData({{"userId", docdb::Value(userId)}, {"modifiedBy", docdb::Value(userId)},
                          {"modifiedDate", docdb::Value(now)}},
                         [done, left, linked](const docdb::Status& written) {
                           // The success is counted before the countdown: whichever callback
                           // reaches zero must already see the others' successes.
                           if (written.ok()) ++*linked;
                           if (--*left == 0) done(linked->load());
                         });
}

}  // namespace

rx::Observable<int> claimInvitationsAddressedTo(docdb::CollectionReference collection, const std::string& email,
                                                const std::string& userId) {
  // A value and not an empty stream: pendingMembershipsWithInvitationsTo begins its reading on the
  // first count.
  if (email.empty() || userId.empty()) return rx::Observable<int>::just(0);
  return rx::Observable<int>::create([collection, email, userId](rx::AnyObserver<int> observer) {
    addressedTo(collection, email)
        .getDocuments(docdb::Source::Default, [observer, userId](const docdb::QuerySnapshot& snapshot,
                                                                   const docdb::Status& status) {
          // Each link written (or refused) before the count goes out.
          auto done = [observer](int linked) {
            observer.onNext(linked);
            observer.onCompleted();
          };
          // A failed read goes out as a count of 0 and not as an error, so the pending memberships
          // are still read after it.
          if (!status.ok()) {
            done(0);
            return;
          }
          linkPending(snapshot, userId, done);
        });
    // Disposing cancels nothing: a read or link already begun runs to its end.
    return rx::Disposable();
  });
}

rx::Observable<int> followInvitationsAddressedTo(docdb::CollectionReference collection, const std::string& email,
                                                 const std::string& userId, rx::SchedulerPtr scheduler) {
  // Nothing to follow, so the stream stays silent and open.
  if (email.empty() || userId.empty()) return rx::Observable<int>::never();
  // A team server's stream of others' changes judges what the account may
  // read by the sign-in it began with, which may predate the address's
  // verification: the invitations are also asked for now and then.
  auto asked = rx::interval(kInvitationsAskedEvery, scheduler).flatMap([collection, email, userId](std::int64_t) {
    return claimInvitationsAddressedTo(collection, email, userId);
  });
  // A snapshot with a bad status is passed over and emits nothing, while one without matches emits
  // 0.
  auto heard = rx::Observable<int>::create([collection, email, userId](rx::AnyObserver<int> observer) {
    auto registration = addressedTo(collection, email)
                            .addSnapshotListener([observer, userId](const docdb::QuerySnapshot& snapshot,
                                                                    const docdb::Status& status) {
                              // One linked a moment ago shows as the account's already: not linked twice.
                              if (status.ok()) linkPending(snapshot, userId, [observer](int linked) { observer.onNext(linked); });
                            });
    // Until the registration is removed, each new snapshot may write further links.
    return rx::Disposable::create([registration] { registration.remove(); });
  });
  return rx::merge(heard, asked);
}

rx::Observable<std::vector<MembershipViewModel>> pendingMembershipsWithInvitationsTo(
    docdb::CollectionReference collection, const std::string& email, const std::string& userId,
    rx::SchedulerPtr scheduler, std::function<rx::Observable<std::vector<MembershipViewModel>>()> pending,
    std::function<void()> readAgain) {
  using Memberships = std::vector<MembershipViewModel>;
  // The filter is there for its side effect and lets no count through. The map after it therefore
  // never runs; it only gives the stream the type that merge needs.
  auto later = followInvitationsAddressedTo(collection, email, userId, std::move(scheduler))
                   .filter([readAgain](int linked) {
                     if (linked > 0 && readAgain) readAgain();
                     return false;
                   })
                   .map([](int) { return Memberships(); });
  // flatMapLatest stays on the stream of pending after the claim has completed, so later changes
  // of the list still arrive.
  return rx::merge(claimInvitationsAddressedTo(collection, email, userId).take(1).flatMapLatest([pending](int) {
    return pending();
  }),
                   later);
}

}  // namespace tavrine
