#pragma once
// The record provider of memberships, with the least its record and view
// model need so far: the owning subsystem completes them.
// Threads as BaseProvider2 (its streams run on networkScheduler); it adds no state of
// its own.

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/data/providers/RecordViewModel.h"
#include "Tavrine/data/providers/StoredRecord.h"

namespace tavrine {

using MembershipDbModel = StoredRecord<struct MembershipKind>;
using MembershipViewModel = RecordViewModel<MembershipDbModel>;

class MembershipProvider2 : public BaseProvider2<MembershipDbModel, MembershipViewModel> {
 public:
  using BaseProvider2::BaseProvider2;
  using BaseProvider2::convert;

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
  // By organisation (with a user) or by project (without one), then by invitation status.
  ViewModels applyResultsModification(const ViewModels& viewModels, const DbQueryParams& params) const override;
};

// Instantiated once, in the provider's .cpp.
extern template class BaseProvider2<MembershipDbModel, MembershipViewModel>;

}  // namespace tavrine
