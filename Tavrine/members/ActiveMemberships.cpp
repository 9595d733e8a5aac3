/*
 * Reads stored memberships and prepares the records and fields that a membership save needs; it
 * writes nothing itself. The two reads answer through a Single: the store's callback passes its
 * result to the given queue, where documents become view models. Both are tied to the weak `alive`
 * pointer, checked before the request and locked while the answer is handled, so nothing is
 * emitted once its object is gone.
 */
#include "Tavrine/members/ActiveMemberships.h"

#include "Tavrine/data/StoreFailureText.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/DocumentSnapshot.h"
#include "platform/docdb/Executor.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/QuerySnapshot.h"

namespace tavrine {

namespace docdb = platform::docdb;
using Memberships = std::vector<MembershipViewModel>;

std::optional<MembershipDbModel> membershipRecordOf(const docdb::DocumentSnapshot& document) {
  // A document without data gives no record, instead of one made of fallback values.
  auto data = documentDataWithIds(document, {});
  if (!data) return std::nullopt;
  return MembershipDbModel::initFromDictionary(*data);
}

std::optional<TavrineError> ownerSaveRefusal(const MembershipViewModel& owner) {
  if (owner.userId.empty() || isBlank(owner.orgId)) return TavrineError::cannotCreateOrUpdateProjectMembership("");
  return std::nullopt;
}

MembershipViewModel ownerRecordBeside(MembershipViewModel owner, const Memberships& active,
                                      const docdb::CollectionReference& collection) {
  // The same id with another project means the save would overwrite that project's membership. An
  // owner with id m1 and an empty projectId gets a new id beside an active m1 of project p1, but
  // keeps m1 when the active one has an empty projectId too.
  for (const auto& m : active)
    if (m.id == owner.id && m.projectId != owner.projectId) return inDocumentOfItsOwn(std::move(owner), collection);
  return owner;
}

MembershipViewModel inDocumentOfItsOwn(MembershipViewModel membership, const docdb::CollectionReference& collection) {
  // Only the id is taken from the new reference; writing the document is left to the caller.
  membership.id = collection.document().documentID();
  // The creation date of the document left behind must not carry over. The caller has to set
  // modifiedDate beforehand.
  membership.creationDate = membership.modifiedDate;
  return membership;
}

docdb::Map retiringFields(const MembershipViewModel& by) {
  // Date and user come from the record being saved, so the retired document bears the same stamp
  // as the one that replaces it.
  return {{"isDeleted", true}, {"modifiedDate", by.modifiedDate}, {"modifiedBy", by.modifiedBy}};
}

platform::rx::Single<std::optional<MembershipViewModel>> storedInAnotherScope(
    docdb::CollectionReference collection, std::shared_ptr<platform::rx::DispatchQueue> queue,
    std::weak_ptr<const void> alive, std::shared_ptr<const LanguageProvider> languageProvider,
    std::shared_ptr<const PermissionDecoder> permissionDecoder, const MembershipViewModel& membership) {
  using Found = std::optional<MembershipViewModel>;
  // A blank id names no document that the save could take over.
  if (isBlank(membership.id)) return platform::rx::Single<Found>::just(std::nullopt);
  return platform::rx::Single<Found>::create([=](platform::rx::SingleObserver<Found> observer) {
    if (alive.expired()) return platform::rx::Disposable();
    // The cache alone: the form shows what the list read, and offline the save waits for nothing.
    collection.document(membership.id)
        .getDocument(
            docdb::Source::Cache,
            [=](const docdb::DocumentSnapshot& snapshot, const docdb::Status& status) {
              // The nested lambda copies snapshot and status, since the callback's references may
              // be gone by the time the queue runs it.
              queue->async([=] {
                // Held to the end of the block, so the object cannot be destroyed while the answer
                // is handled.
                auto keep = alive.lock();
                if (!keep) return;
                Found found;
                // A read error and a document absent from the cache both give an empty answer, not
                // a failure.
                if (status.ok() && snapshot.exists())
                  if (auto record = membershipRecordOf(snapshot)) {
                    auto stored = record->toViewModel(*languageProvider, *permissionDecoder);
                    // With m1 stored for project p1, saving m1 for p2 in the same organisation
                    // finds it. Saving m1 for p1 finds nothing, as that is an ordinary update.
                    if (!stored.isDeleted && stored.orgId == membership.orgId &&
                        stored.projectId != membership.projectId)
                      found = std::move(stored);
                  }
                observer.onSuccess(found);
              });
            },
            docdb::immediateExecutor());
    return platform::rx::Disposable();
  });
}

platform::rx::Single<Memberships> queryActiveMembershipsOf(
    docdb::CollectionReference collection, std::shared_ptr<platform::rx::DispatchQueue> queue,
    std::weak_ptr<const void> alive, std::shared_ptr<const LanguageProvider> languageProvider,
    std::shared_ptr<const PermissionDecoder> permissionDecoder, const std::string& userId, const std::string& orgId) {
  return platform::rx::Single<Memberships>::create([=](platform::rx::SingleObserver<Memberships> observer) {
    if (alive.expired()) return platform::rx::Disposable();
    // The status is matched by its raw value; memberships with any other status are not fetched.
    const docdb::Array active{toRaw(InvitationStatus::accepted), toRaw(InvitationStatus::notRespondedYet)};
    auto query = collection.whereFieldIsEqualTo("orgId", orgId)
                     .whereFieldIsEqualTo("userId", userId)
                     .whereField("invitationStatus", docdb::FilterOp::In, active);
    query.getDocuments(
        docdb::Source::Default,
        [=](const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
          // Saves a needless trip to the queue. The lock taken there still decides, as the object
          // may go in between.
          if (alive.expired()) return;
          queue->async([=] {
            auto keep = alive.lock();
            if (!keep) return;
            if (!status.ok()) {
              observer.onError(std::make_exception_ptr(TavrineError::cannotDownloadProjectMembership(storeFailureText(status))));
              return;
            }
            Memberships out;
            for (const auto& document : snapshot.documents) {
              auto record = membershipRecordOf(document);
              // One document without data is skipped and does not fail the whole answer.
              if (!record) continue;
              auto membership = record->toViewModel(*languageProvider, *permissionDecoder);
              // Deletion is filtered here and not in the query: retiring a membership leaves its
              // invitation status alone, so a retired one can still match the query.
              if (!membership.isDeleted) out.push_back(std::move(membership));
            }
            observer.onSuccess(out);
          });
        },
        docdb::immediateExecutor());
    return platform::rx::Disposable();
  });
}

}  // namespace tavrine
