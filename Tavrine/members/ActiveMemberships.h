#pragma once
// What both membership providers share: reading one stored membership, the
// owner save's preconditions and the query of a user's active memberships.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/members/Membership.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/docdb/CollectionReference.h"
#include "platform/docdb/DocumentSnapshot.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Single.h"

namespace tavrine {

class LanguageProvider;
class PermissionDecoder;

// The document's fields with "id" set to the document id, as a record.
std::optional<MembershipDbModel> membershipRecordOf(const platform::docdb::DocumentSnapshot& document);

// The owner save's preconditions: the error to fail with, if any.
std::optional<TavrineError> ownerSaveRefusal(const MembershipViewModel& owner);

// The user's memberships of the organisation that are accepted or not yet
// answered, without the deleted ones, in document order. The answer is handled
// on `queue`, and only while `alive` can be locked; a read error fails with
// cannotDownloadProjectMembership.
platform::rx::Single<std::vector<MembershipViewModel>> queryActiveMembershipsOf(
    platform::docdb::CollectionReference collection, std::shared_ptr<platform::rx::DispatchQueue> queue,
    std::weak_ptr<const void> alive, std::shared_ptr<const LanguageProvider> languageProvider,
    std::shared_ptr<const PermissionDecoder> permissionDecoder, const std::string& userId, const std::string& orgId);

// The owner record to write once `active` are retired: one that would take
// over the document of a project's membership gets a document of its own,
// since a membership never moves to another scope (the rules refuse it).
MembershipViewModel ownerRecordBeside(MembershipViewModel owner, const std::vector<MembershipViewModel>& active,
                                      const platform::docdb::CollectionReference& collection);

// `membership` in a document of its own, made now (at its modification date).
MembershipViewModel inDocumentOfItsOwn(MembershipViewModel membership,
                                       const platform::docdb::CollectionReference& collection);

// What retires a membership on behalf of `by`'s writer: the deletion flag and
// the modification fields alone, so answers written meanwhile are kept.
platform::docdb::Map retiringFields(const MembershipViewModel& by);

// The live membership that the document `membership` would write holds, as
// this program's store has it, when it is of another scope of the same
// organisation (an owner made a project's member): the save then takes a
// document of its own and retires that one, as an owner's save retires a
// project's. None when the store holds no such document. Handled on `queue` while `alive` locks.
platform::rx::Single<std::optional<MembershipViewModel>> storedInAnotherScope(
    platform::docdb::CollectionReference collection, std::shared_ptr<platform::rx::DispatchQueue> queue,
    std::weak_ptr<const void> alive, std::shared_ptr<const LanguageProvider> languageProvider,
    std::shared_ptr<const PermissionDecoder> permissionDecoder, const MembershipViewModel& membership);

}  // namespace tavrine
