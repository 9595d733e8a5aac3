#pragma once
// The logic of the milestones screen, for its three uses: managing the
// project's milestones (a saved milestone's designation is mirrored into the
// project's active milestones, written in the same batch as the milestone),
// building a filter's milestone criterion (technique, method, milestones), and
// picking milestones for a key (those it has are left out).
//
// Threads: as the list base. Loads and transactions run on the network
// scheduler, the lists are set on the generic scheduler; the remembered
// designations and the project are read and written on the network
// scheduler only. Create with std::make_shared.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/milestones/MilestoneDesignation.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/PublishRelay.h"

namespace tavrine {

// How many entities the screen lets the user select.
enum class MainViewSelectionStatus { doesNotAllowSelection, allowsSingleSelection, allowsMultipleSelection };

// What the filtering-technique control reports, also for its clear button.
class MilestoneFilteringTechniqueDelegate {
 public:
  virtual ~MilestoneFilteringTechniqueDelegate() = default;
  virtual void filteringTechniqueChanged(MilestoneFilteringTechnique technique) = 0;
};

class ManageMilestonesAdapter
    : public BaseViewAdapter2<MilestoneDbModel, MilestoneViewModel, ManageMilestonesSection>,
      public MilestoneFilteringTechniqueDelegate,
      public MultiChoiceDelegate {
 public:
  using Base = BaseViewAdapter2<MilestoneDbModel, MilestoneViewModel, ManageMilestonesSection>;
  using Section = ManageMilestonesSection;
  // The project by id, live; none for a deleted one.
  using ProjectStream = std::function<platform::rx::Observable<std::optional<ProjectViewModel>>(const std::string&)>;
  // Stores the project as the selected one in the user settings.
  using SelectedProjectSaver = std::function<void(const ProjectViewModel&)>;

  ManageMilestonesAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                          std::shared_ptr<MilestoneProvider> milestoneProvider,
                          std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                          std::shared_ptr<PermissionResolver> permissionResolver, ProjectStream observeProject,
                          std::shared_ptr<MilestoneDesignationWriter> writer, SelectedProjectSaver saveSelectedProject);
  ~ManageMilestonesAdapter() override;

  const std::shared_ptr<MilestoneProvider> milestoneProvider;
  const ProjectStream observeProject;
  const std::shared_ptr<MilestoneDesignationWriter> writer;
  const SelectedProjectSaver saveSelectedProject;

  const platform::rx::PublishRelay<MainViewSelectionStatus> mainViewSelectionStatus;
  RememberedMilestones remembered;
  std::optional<ProjectViewModel> formProject;
  bool didMilestoneDesignationChange = false;
  MilestoneFilteringTechnique formFilteringTechnique = MilestoneFilteringTechnique::filterByDesignation;

  EntityType entityType() const override { return EntityType::milestone; }
  // A saved or deleted milestone moves the form along while it sits in the inspector;
  // a pushed form closes after its save. Set by the screen (GUI thread), read by the saves.
  bool editsInInspectorOnMac() const override { return editorInInspector; }
  std::atomic<bool> editorInInspector{true};

  // Called by the filter editor and the key editor before the list loads.
  void preselectEntities(const std::vector<std::string>& ids, FilteringMethod method);
  // The base bindings, then the loads of the current project's milestones.
  void bindRelays();
  std::vector<AnyHashable> items(Section section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  platform::rx::Observable<std::vector<MilestoneViewModel>> primaryQuery(bool forceRefresh) override;

  void performTransaction(const MilestoneViewModel& milestone, NavigationIntent intent) override;
  void deleteEntity(const MilestoneViewModel& milestone) override;
  void didPerformTransaction(const MilestoneViewModel& milestone, TransactionMode mode,
                             NavigationIntent intent) override;

  void filteringTechniqueChanged(MilestoneFilteringTechnique technique) override;
  void didSelectChoice(int index, const AnyHashable& identifier) override;
  // When the program leaves the foreground.
  void appWillGoToBackground();

 private:
  void writeWithDesignation(const MilestoneViewModel& milestone, TransactionMode mode, NavigationIntent intent);
  // The project with the active milestones after the milestone, when its
  // designation changed and a project and a signed-in user are known.
  std::optional<ProjectViewModel> projectAfter(const MilestoneViewModel& milestone);
  void takeLoad(std::vector<MilestoneViewModel> milestones, const ProjectViewModel& project);

  std::weak_ptr<ManageMilestonesAdapter> weakSelf() {
    return std::static_pointer_cast<ManageMilestonesAdapter>(shared_from_this());
  }
};

}  // namespace tavrine
