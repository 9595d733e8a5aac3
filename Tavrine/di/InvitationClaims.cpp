/*
 * Finds the memberships invited at an email address and re-points the unanswered ones at the given
 * user. The work starts on subscription: one query by address, a filter over its results, then a
 * separate write for each record left. Two shared atomic counters join the write callbacks, and
 * the last one to finish emits the total and completes.
 */
#include "Tavrine/di/InvitationClaims.h"

#include <atomic>
#include <memory>

#include "Tavrine/members/ActiveMemberships.h"
#include "Tavrine/members/Invitation.h"
#include "Tavrine/users/ContactMatching.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/QuerySnapshot.h"

namespace tavrine {

namespace docdb = platform::docdb;
namespace rx = platform::rx;

rx::Observable<int> claimInvitationsAddressedTo(docdb::CollectionReference collection, const std::string& email,
                                                const std::string& userId) {
  if (email.empty() || userId.empty()) return rx::Observable<int>::just(0);
  return rx::Observable<int>::create([collection, email, userId](rx::AnyObserver<int> observer) {
    const auto wanted = emailQueryValues(email);
    collection.whereField(docdb::FieldPath(std::vector<std::string>{"invitation", "email"}), docdb::FilterOp::In,
                          docdb::Array(wanted.begin(), wanted.end()))
        .getDocuments(docdb::Source::Default, [observer, userId](const docdb::QuerySnapshot& snapshot,
                                                                   const docdb::Status& status) {
          std::vector<docdb::DocumentReference> mine;
          if (status.ok())
            for (const auto& document : snapshot.documents) {
              // The query matches on address alone, so unreadable, deleted, already linked and
              // answered records are dropped here. Skipping the user's own makes a repeated claim
              // write nothing for them.
              const auto record = membershipRecordOf(document);
              if (!record || record->isDeleted || record->userId == userId ||
                  record->invitationStatus != static_cast<std::int64_t>(InvitationStatus::notRespondedYet))
                continue;
              mine.push_back(document.reference());
            }
          // Also reached when the read failed. Without writes no callback would ever complete the
          // observer, so it is done here.
          if (mine.empty()) {
            observer.onNext(0);
            observer.onCompleted();
            return;
          }
          // Each link written (or refused) before the count goes out.
          auto left = std::make_shared<std::atomic<int>>(static_cast<int>(mine.size()));
          // Both counters are set before the first write starts, so a callback that answers at
          // once cannot end the count early. With three records and one refused, left goes 3, 2,
          // 1, 0 and 2 is emitted.
          auto linked = std::make_shared<std::atomic<int>>(0);
          const auto now = docdb::Timestamp::now();
          for (const auto& reference : mine)
            reference.updateData({{"userId", docdb::Value(userId)}, {"modifiedBy", docdb::Value(userId)},
                                  {"modifiedDate", docdb::Value(now)}},
                                 [observer, left, linked](const docdb::Status& written) {
                                   if (written.ok()) ++*linked;
                                   if (--*left == 0) {
                                     observer.onNext(linked->load());
                                     observer.onCompleted();
                                   }
                                 });
        });
    // Disposing of the subscription cancels nothing: a query or write already begun runs on.
    return rx::Disposable();
  });
}

}  // namespace tavrine
