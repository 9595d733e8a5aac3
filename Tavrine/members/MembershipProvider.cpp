/*
 * Writes memberships as whole documents of the main collection and answers once the database has
 * confirmed. Saving takes one of three routes: a non-owner is first looked up in another scope, an
 * owner who has not accepted is written directly, and an accepted owner is written before the
 * member's other active memberships are retired. All routes end in the private write, where the
 * store's result becomes the answer or the error. Later steps hold the provider weakly, so a save
 * under way does not keep it alive.
 */
#include "Tavrine/members/MembershipProvider.h"

#include <vector>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/StoreFailureText.h"
#include "Tavrine/members/ActiveMemberships.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/docdb/CollectionReference.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/Status.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace docdb = platform::docdb;
using platform::rx::Single;

MembershipProvider::MembershipProvider(std::shared_ptr<const TavrineDataReference> reference,
                                       std::shared_ptr<const LanguageProvider> languageProvider,
                                       std::shared_ptr<const PermissionDecoder> permissionDecoder,
                                       std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                                       std::shared_ptr<platform::rx::Scheduler> networkScheduler)
    : BaseProvider(std::move(networkQueue)),
      reference(std::move(reference)),
      languageProvider(std::move(languageProvider)),
      permissionDecoder(std::move(permissionDecoder)),
      networkScheduler(std::move(networkScheduler)) {}

// Encodes the record before the Single is built, so a later change to the caller's object cannot
// reach the store. The flag asRetired picks the error and nothing else: the caller must have set
// isDeleted itself.
Single<MembershipViewModel> MembershipProvider::write(const MembershipViewModel& membership, bool asRetired) {
  auto collection = reference->mainCollection();
  auto record = membership.toDbModel(*permissionDecoder).toDictionary();
  return Single<MembershipViewModel>::create([collection, record, membership, asRetired](
                                                 platform::rx::SingleObserver<MembershipViewModel> observer) {
    collection.document(membership.id).setData(record, [observer, membership, asRetired](const docdb::Status& status) {
      if (status.ok()) {
        observer.onSuccess(membership);
      } else if (asRetired) {
        observer.onError(std::make_exception_ptr(TavrineError::cannotDeleteProjectMembership(storeFailureText(status))));
      } else {
        observer.onError(std::make_exception_ptr(TavrineError::cannotCreateOrUpdateProjectMembership(storeFailureText(status))));
      }
    });
    // There is nothing to cancel: a write handed to the database goes on even if the subscriber
    // leaves.
    return platform::rx::Disposable();
  });
}

Single<MembershipViewModel> MembershipProvider::save(const MembershipViewModel& membership) {
  if (membership.role != TavrineRole::owner) {
    // As in MembershipProvider2: a project's membership never takes over an organisation-wide one's document.
    std::weak_ptr<MembershipProvider> weak = weak_from_this();
    return storedInAnotherScope(reference->mainCollection(), networkQueue, weak, languageProvider, permissionDecoder,
                                membership)
        .subscribeOn(networkScheduler)
        .flatMap([weak, membership](const std::optional<MembershipViewModel>& elsewhere) {
          auto self = weak.lock();
          // With the provider gone the subscriber gets neither a value nor an error.
          if (!self) return Single<MembershipViewModel>::never();
          if (!elsewhere) return self->write(membership, false);
          // The copy keeps its own id, so the retiring write goes back to the document it was read
          // from.
          auto retired = *elsewhere;
          retired.isDeleted = true;
          retired.modifiedDate = membership.modifiedDate;
          retired.modifiedBy = membership.modifiedBy;
          // The new document goes first and the old one is retired inside flatMap, so a refused
          // first write leaves the old membership untouched. If the second is refused, the save
          // fails with the deletion error while the new document stays stored.
          return self->write(inDocumentOfItsOwn(membership, self->reference->mainCollection()), false)
              .flatMap([weak, retired](const MembershipViewModel& written) {
                auto self = weak.lock();
                if (!self) return Single<MembershipViewModel>::never();
                // Puts the new membership back as the answer; without the map the caller would
                // receive the retired one.
                return self->write(retired, true).map([written](const MembershipViewModel&) { return written; });
              });
        });
  }
  // Checked before the store is read or written, so a refused owner changes nothing.
  if (auto refusal = ownerSaveRefusal(membership)) {
    return Single<MembershipViewModel>::error(std::make_exception_ptr(*refusal));
  }
  // As in MembershipProvider2: only an accepted owner membership retires others.
  if (membership.invitationStatus != InvitationStatus::accepted) return write(membership, false);
  std::weak_ptr<MembershipProvider> weak = weak_from_this();
  return queryActiveMembershipsOf(reference->mainCollection(), networkQueue, weak, languageProvider, permissionDecoder,
                                  membership.userId, membership.orgId)
      .subscribeOn(networkScheduler)
      .flatMap([weak, membership](const std::vector<MembershipViewModel>& active) {
        auto self = weak.lock();
        if (!self) return Single<MembershipViewModel>::never();
        // The owner first, as in MembershipProvider2; then the others retire.
        const auto record = ownerRecordBeside(membership, active, self->reference->mainCollection());
        return self->write(record, false).flatMap([weak, active, record](const MembershipViewModel& written) {
          auto self = weak.lock();
          if (!self) return Single<MembershipViewModel>::never();
          std::vector<Single<MembershipViewModel>> retiring;
          for (auto m : active) {
            // The owner's own document may be among the active ones. With active ids a, b and c
            // and the record stored as b, a and c are retired and b is skipped; otherwise the
            // owner just written would be deleted.
            if (m.id == record.id) continue;
            m.isDeleted = true;
            m.modifiedDate = record.modifiedDate;
            m.modifiedBy = record.modifiedBy;
            retiring.push_back(self->write(m, true));
          }
          // With no others to retire the answer is given here, and zip is not handed an empty
          // list.
          if (retiring.empty()) return Single<MembershipViewModel>::just(written);
          // Waits until the retiring writes have all been confirmed; an error from one of them
          // fails the save. The result then moves from the database's callback to the network
          // scheduler.
          return platform::rx::zip(retiring)
              .observeOn(self->networkScheduler)
              .map([written](const std::vector<MembershipViewModel>&) { return written; });
        });
      });
}

// Skips the owner check and the lookup in other scopes, even for an owner.
Single<MembershipViewModel> MembershipProvider::deleteRecord(const MembershipViewModel& membership) {
  return write(membership, true);
}

}  // namespace tavrine
