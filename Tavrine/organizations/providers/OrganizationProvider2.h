#pragma once
// The organisation provider on the generic record provider. Follows a user's
// accepted memberships and publishes their organisations (read by batches of
// document ids, sorted by name); saves organisations: a new one (creation
// date equal to modification date) together with its creator's owner
// membership in one write batch, so no organisation is left without an
// owner. Threads as BaseProvider2 (its streams run on networkScheduler).

#include <memory>

#include "Tavrine/data/ArrayOfArraysCreator.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/users/UserViewModel.h"

namespace tavrine {

class MembershipProvider2;

// What both organisation providers need to save one: a new organisation
// (creation date equal to modification date) waits for the signed-in user
// and is written with the owner membership in one batch, so no organisation
// is left without an owner; an existing one replaces its document. Fails
// with cannotCreateOrUpdateOrganization; writes nothing for an empty id.
struct OrganizationWrites {
  std::shared_ptr<const TavrineDataReference> reference;
  std::shared_ptr<MembershipProvider2> membershipProvider;
  platform::rx::Observable<UserViewModel> signedInUser;  // replayed (the user settings' stream)
  std::shared_ptr<const BatchWriteProvider> batchWriteProvider;
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
  platform::rx::SchedulerPtr networkScheduler;

  platform::rx::Single<OrganizationViewModel> save(const OrganizationViewModel& organization) const;
  // The owner membership of a new organisation created by the user.
  static MembershipViewModel ownerMembership(const OrganizationViewModel& organization, const UserViewModel& user,
                                             const std::string& membershipId);
};

class OrganizationProvider2 : public BaseProvider2<OrganizationDbModel, OrganizationViewModel> {
 public:
  using Batches = ArrayOfArraysCreator<std::string, OrganizationViewModel>;

  OrganizationProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                        std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                        std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                        std::shared_ptr<MembershipProvider2> membershipProvider,
                        std::shared_ptr<const Batches> arrayOfArraysCreator,
                        platform::rx::Observable<UserViewModel> signedInUser,
                        std::shared_ptr<const BatchWriteProvider> batchWriteProvider,
                        const LegacyCountryProvider& countryProvider);
  using BaseProvider2::convert;

  const std::shared_ptr<MembershipProvider2> membershipProvider;
  const std::shared_ptr<const Batches> arrayOfArraysCreator;
  const LegacyCountryProvider& countryProvider;

  DataEntityType dataEntityType() const override;
  // The documents whose id is in the batch, changed after the time when one is given.
  OptionalQuery queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const override;
  std::optional<OrganizationDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                             const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::rx::Single<std::optional<OrganizationViewModel>> convert(
      const std::optional<OrganizationDbModel>& dbModel) const override;
  platform::docdb::CollectionReference collectionReference(const OrganizationViewModel& viewModel) const override;

  // The organisations of the user's accepted memberships, by name; again
  // after every membership write. A blank id never emits.
  platform::rx::Observable<ViewModels> entityStreamUserId(const std::string& userId) override;
  platform::rx::Observable<std::vector<ViewModels>> organizationsOfMemberships(
      const std::vector<MembershipViewModel>& memberships);
  // One organisation by its document id, none when there is no such record or
  // it is deleted; the document id wins over a stored "id".
  platform::rx::Single<std::optional<OrganizationViewModel>> fetchOrganization(const std::string& id);
  // As OrganizationWrites; saving an existing organisation also signals a reload.
  platform::rx::Single<OrganizationViewModel> save(const OrganizationViewModel& organization) override;

  const OrganizationWrites writes;
};

extern template class BaseProvider2<OrganizationDbModel, OrganizationViewModel>;

}  // namespace tavrine
