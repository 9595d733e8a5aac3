#pragma once
// The translation statuses of a project: projects/{projectId}/status. Read
// by project only; published sorted by name, deleted ones left out.
// Threads as BaseProvider2 (its streams run on networkScheduler); it adds no state of
// its own.

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/key/metadata/StatusViewModel.h"

namespace tavrine {

class StatusProvider2 : public BaseProvider2<StatusDbModel, StatusViewModel> {
 public:
  using BaseProvider2::BaseProvider2;
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override { return DataEntityType::status; }
  OptionalQuery queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const override;
  // "projectId" from the query and "id" from the document, whatever is stored.
  std::optional<StatusDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                       const DbQueryParams& params) const override;
  // Stable, by name ignoring case.
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const StatusViewModel& status) const override;

  platform::rx::Observable<ViewModels> entityStreamForStatuses(const std::string& projectId) {
    return entityStreamProjectId(projectId);
  }
};

}  // namespace tavrine
