#pragma once
// The milestones of a project: the generic record provider over the project's
// "milestones" sub-collection, with the release status of each milestone
// taken from the selected project and the lists ordered by release date
// (undated milestones last, in the order they came). A newly selected project
// converts the same records again. Writes replace the whole document.
// Threads as BaseProvider2 (its streams run on networkScheduler).

#include <memory>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"

namespace tavrine {

class MilestoneProvider : public BaseProvider2<MilestoneDbModel, MilestoneViewModel> {
 public:
  // `selectedProject` replays the latest selected project to each subscriber.
  MilestoneProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                    std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                    std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                    platform::rx::Observable<ProjectViewModel> selectedProject);
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  bool mergesOnSave() const override { return false; }
  OptionalQuery queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const override;
  std::optional<MilestoneDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                          const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const MilestoneViewModel& viewModel) const override;

  const platform::rx::Observable<ProjectViewModel> selectedProject;
};

// Dated milestones first, earlier before later; the rest in their order.
std::vector<MilestoneViewModel> sortedByReleaseDate(std::vector<MilestoneViewModel> milestones);

extern template class BaseProvider2<MilestoneDbModel, MilestoneViewModel>;

}  // namespace tavrine
