/*
 * Supplies the milestone-specific parts of the generic provider: where the records lie, how a
 * document becomes a record, and how records become an ordered list. A document first gets its ids
 * in dbModel, and convert then joins the records with the selected project. Until that project
 * stream has delivered a value, convert emits nothing.
 */
#include "Tavrine/milestones/MilestoneProvider.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"

namespace tavrine {

namespace rx = platform::rx;

// Pairs with the extern template declaration in the header: the base class is instantiated here,
// where its definitions are included, and other users link to it.
template class BaseProvider2<MilestoneDbModel, MilestoneViewModel>;

MilestoneProvider::MilestoneProvider(std::shared_ptr<rx::DispatchQueue> networkQueue,
                                     std::shared_ptr<rx::Scheduler> networkScheduler,
                                     std::shared_ptr<const TavrineDataReference> reference,
                                     std::shared_ptr<RemoteSync> remoteSync,
                                     rx::Observable<ProjectViewModel> selectedProject)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync)),
      selectedProject(std::move(selectedProject)) {}

DataEntityType MilestoneProvider::dataEntityType() const { return DataEntityType::milestone; }

auto MilestoneProvider::queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->subCollection(ProjectSubCollection::milestones, projectId), modifiedAfter);
}

auto MilestoneProvider::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  // The queried project's id is put in with the stored data, so a record belongs to the project it
  // was read under even if the document names another.
  auto data = documentDataWithIds(document, {{"projectId", params.projectId}});
  if (!data) return std::nullopt;
  return MilestoneDbModel::initFromDictionary(*data);
}

std::vector<MilestoneViewModel> sortedByReleaseDate(std::vector<MilestoneViewModel> milestones) {
  std::stable_sort(milestones.begin(), milestones.end(), [](const MilestoneViewModel& a, const MilestoneViewModel& b) {
    // A dated milestone precedes an undated one, and two undated ones compare as equal, which
    // keeps the ordering strict. The stable sort then leaves the undated in their incoming order:
    // b (none), 200, a (none), 100 becomes 100, 200, b, a.
    if (!a.estimatedReleaseDate || !b.estimatedReleaseDate) return a.estimatedReleaseDate && !b.estimatedReleaseDate;
    return *a.estimatedReleaseDate < *b.estimatedReleaseDate;
  });
  return milestones;
}

auto MilestoneProvider::convert(const DbModels& dbModels) const -> rx::Observable<ViewModels> {
  // Needs the provider to be owned by a shared_ptr; otherwise the weak pointer is empty and the
  // stream stays silent. Holding it weakly keeps a waiting stream from prolonging the provider's
  // life.
  std::weak_ptr<const BaseProvider2<MilestoneDbModel, MilestoneViewModel>> weak = this->weak_from_this();
  return rx::Observable<ViewModels>::deferred([weak, dbModels]() -> rx::Observable<ViewModels> {
    auto base = weak.lock();
    if (!base) return rx::Observable<ViewModels>::never();
    const auto& self = static_cast<const MilestoneProvider&>(*base);
    // Switching to networkScheduler first makes the conversion and sorting run there.
    // flatMapLatest drops the list stream of the previous project when a new one is selected.
    return self.selectedProject.observeOn(self.networkScheduler)
        .flatMapLatest([dbModels](const ProjectViewModel& project) {
          ViewModels milestones;
          milestones.reserve(dbModels.size());
          for (const auto& record : dbModels) milestones.push_back(record.toViewModel(project));
          auto sorted = sortedByReleaseDate(std::move(milestones));
          // Emitted once per project; the list stays open like every provider stream.
          return rx::Observable<ViewModels>::create([sorted](rx::AnyObserver<ViewModels> observer) {
            observer.onNext(sorted);
            return rx::Disposable();
          });
        })
        .observeOn(self.networkScheduler);
  });
}

// Saves follow the view model's own projectId, which for a milestone that was read is the project
// it was queried under.
platform::docdb::CollectionReference MilestoneProvider::collectionReference(const MilestoneViewModel& viewModel) const {
  return reference->subCollection(ProjectSubCollection::milestones, viewModel.projectId);
}

}  // namespace tavrine
