#pragma once
// The membership provider: reads and writes the documents of the top-level
// "membership" collection through the generic record provider. Reads by
// organisation, user, user and organisation, or organisation and project
// (owners count as members of every project of their organisation), narrowed
// afterwards by the parameters' invitation filter. Writes succeed once handed
// to the database and make every open membership stream read again; one the
// database refuses later (and rolls back) is reported on refusedWrites and the
// streams read again. saveAcknowledged instead answers when the database has
// taken the write, or fails with its refusal.
// Saving an accepted owner membership first retires the user's other accepted
// and open memberships of that organisation; saving a project's membership
// over an organisation-wide one (an owner made translator) writes it in a
// document of its own and retires that one.
// Threads as BaseProvider2; no state of its own. Create with std::make_shared.

#include <memory>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/members/Membership.h"
#include "platform/rx/PublishRelay.h"

namespace tavrine {

class LanguageProvider;
class PermissionDecoder;

class MembershipProvider2 : public BaseProvider2<MembershipDbModel, MembershipViewModel> {
 public:
  MembershipProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                      std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                      std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                      std::shared_ptr<const LanguageProvider> languageProvider,
                      std::shared_ptr<const PermissionDecoder> permissionDecoder, Clock clock = {});
  using BaseProvider2::convert;

  // The user's open invitations, and accepted memberships, in every organisation.
  platform::rx::Observable<ViewModels> getPendingMembershipsAndListenForUpdates(const std::string& userId);
  platform::rx::Observable<ViewModels> getAcceptedMembershipsAndListenForUpdates(const std::string& userId);

  platform::rx::Single<MembershipViewModel> save(const MembershipViewModel& membership) override;
  platform::rx::Single<MembershipViewModel> update(const MembershipViewModel& membership) override;
  platform::rx::Single<MembershipViewModel> saveAcknowledged(const MembershipViewModel& membership);
  // The refusals of writes that had already succeeded here.
  const platform::rx::PublishRelay<std::exception_ptr> refusedWrites;

  // The user's memberships of the organisation that are accepted or not yet answered.
  platform::rx::Single<ViewModels> queryActiveMemberships(const std::string& userId, const std::string& orgId);

  DataEntityType dataEntityType() const override;
  OptionalQuery queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const override;
  OptionalQuery queryOrgIdProjectId(const std::string& orgId, const std::string& projectId,
                                    const ModifiedAfter& modifiedAfter) const override;
  OptionalQuery queryUserId(const std::string& userId, const ModifiedAfter& modifiedAfter) const override;
  OptionalQuery queryUserIdOrgId(const std::string& userId, const std::string& orgId,
                                 const ModifiedAfter& modifiedAfter) const override;
  std::optional<MembershipDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                           const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const MembershipViewModel& viewModel) const override;
  ViewModels applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const override;

  const std::shared_ptr<const LanguageProvider> languageProvider;
  const std::shared_ptr<const PermissionDecoder> permissionDecoder;

 private:
  platform::rx::Single<MembershipViewModel> write(const MembershipViewModel& membership, bool merge,
                                                  bool acknowledged = false);
  platform::rx::Single<MembershipViewModel> saveMembership(const MembershipViewModel& membership, bool acknowledged);
  platform::rx::Single<MembershipViewModel> retireAndSaveOwner(const MembershipViewModel& owner, bool acknowledged);
  // A membership of a project whose document holds one of another scope (an
  // owner made the project's member) is written anew and that one retired.
  platform::rx::Single<MembershipViewModel> saveInItsScope(const MembershipViewModel& membership, bool acknowledged);
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<MembershipDbModel, MembershipViewModel>;

}  // namespace tavrine
