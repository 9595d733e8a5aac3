/*
 * Serves memberships from one main collection, where organisation and user are fields to match and
 * not parts of a path. Each query matches a single field, either orgId or userId, and a request
 * with two ids fetches by the first and leaves the second to applyResultsModification. That same
 * step also filters by invitation status, so the queries alone can return more than was asked for.
 */
#include "Tavrine/data/providers/MembershipProvider2.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

template class BaseProvider2<MembershipDbModel, MembershipViewModel>;

DataEntityType MembershipProvider2::dataEntityType() const {
  return DataEntityType::membership;
}

auto MembershipProvider2::queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->mainCollection().whereFieldIsEqualTo("orgId", orgId), modifiedAfter);
}

auto MembershipProvider2::queryOrgIdProjectId(const std::string& orgId, const std::string& projectId,
                                              const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  // The organisation's memberships; the project narrows them afterwards.
  (void)projectId;
  // The same query as queryOrgId. The other projects' memberships are dropped in
  // applyResultsModification.
  return withModifiedAfter(reference->mainCollection().whereFieldIsEqualTo("orgId", orgId), modifiedAfter);
}

auto MembershipProvider2::queryUserId(const std::string& userId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->mainCollection().whereFieldIsEqualTo("userId", userId), modifiedAfter);
}

auto MembershipProvider2::queryUserIdOrgId(const std::string& userId, const std::string& orgId,
                                           const ModifiedAfter& modifiedAfter) const -> OptionalQuery {
  // The user's memberships; the organisation narrows them afterwards.
  (void)orgId;
  return withModifiedAfter(reference->mainCollection().whereFieldIsEqualTo("userId", userId), modifiedAfter);
}

auto MembershipProvider2::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  (void)params;
  // No ids come from the parameters: the path holds no parent, and orgId and userId are stored
  // fields that the queries match on.
  auto data = documentDataWithIds(document, {});
  if (!data) return std::nullopt;
  return MembershipDbModel::initFromDictionary(std::move(*data));
}

auto MembershipProvider2::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  return viewModelStreamOf<MembershipViewModel>(dbModels);
}

platform::docdb::CollectionReference MembershipProvider2::collectionReference(
    const MembershipViewModel& viewModel) const {
  (void)viewModel;
  // All memberships share this collection, so nothing from the view model is needed to find it.
  return reference->mainCollection();
}

auto MembershipProvider2::applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const
    -> ViewModels {
  ViewModels out;
  for (const auto& membership : viewModels) {
    // Checks the id that the query left out. A user with an organisation was fetched by userId, so
    // orgId is compared; an organisation with a project was fetched by orgId, so projectId is
    // compared. The first branch wins when all three ids are set. With a single id the query has
    // already matched it, and nothing is compared here.
    if (params.userId && params.orgId) {
      if (membership.text("orgId") != *params.orgId) continue;
    } else if (params.orgId && params.projectId) {
      if (membership.text("projectId") != *params.projectId) continue;
    }
    const std::string status = membership.text("invitationStatus");
    const bool accepted = status == "accepted";
    const bool open = status == "notRespondedYet";
    // Inside this switch, continue moves on to the next membership and drops this one, while break
    // only leaves the switch and lets it reach push_back. For example, notRespondedYet is kept by
    // the first and third cases and dropped by the second.
    switch (params.resultsModification) {
      case DbQueryResultsModification::allowOnlyNotYetRespondedInvitations:
        if (!open) continue;
        break;
      case DbQueryResultsModification::allowOnlyAcceptedInvitations:
        if (!accepted) continue;
        break;
      case DbQueryResultsModification::allowBothAcceptedAndNotYetRespondedInvitations:
        if (!accepted && !open) continue;
        break;
      // These two settings place no condition on the status, so a membership that is neither
      // accepted nor open is kept here and nowhere else.
      case DbQueryResultsModification::doNotModify:
      case DbQueryResultsModification::allowOnlyInProgressOrders:
        break;
    }
    out.push_back(membership);
  }
  return out;
}

}  // namespace tavrine
