/*
 * Backs the milestone list in its workflows: managing milestones, picking one, and building a
 * filter from them. Once the form is ready, bindRelays pairs the project's milestones with the
 * project itself, and takeLoad turns each pair into list state and asks for a reload, upon which
 * items() builds the rows for the workflow and technique in force. Saves and deletes share
 * writeWithDesignation, which works out the project's current and next milestone before both
 * records go to the writer. The remembered designations, the form's project and the change flag
 * link loading, writing and the save on going to the background.
 */
#include "Tavrine/milestones/adapters/ManageMilestonesAdapter.h"

#include <algorithm>
#include <tuple>

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
namespace docdb = platform::docdb;
using platform::strings::localized;
using LS = ManageMilestonesSection;
using Milestones = std::vector<MilestoneViewModel>;

namespace {

// The order in these pairs matters: items() shows the first method as choice 0 and the second as
// choice 1, with texts passed in the same order.
constexpr FilteringMethod designationMethods[] = {FilteringMethod::currentMilestone, FilteringMethod::nextMilestone};
constexpr FilteringMethod selectionMethods[] = {FilteringMethod::doesHave, FilteringMethod::doesNotHave};
constexpr FilteringMethod anchorMethods[] = {FilteringMethod::onOrBefore, FilteringMethod::onOrAfter};

// A filtering method belongs to this list if some technique covers it; other values are refused by
// didSelectChoice.
bool isMilestoneMethod(FilteringMethod method) { return techniqueOf(method).has_value(); }

// An id that matches no milestone, such as one missing from this load, gives an empty name.
std::string nameOf(const Milestones& milestones, const std::string& id) {
  const auto found = std::find_if(milestones.begin(), milestones.end(), [&](const auto& m) { return m.id == id; });
  return found == milestones.end() ? std::string() : found->displayName();
}

}  // namespace

// The base gets a copy of milestoneProvider because the member below still needs it. Bases are
// initialized before members, so moving it into the base would leave the member null.
ManageMilestonesAdapter::ManageMilestonesAdapter(platform::rx::SchedulerPtr genericScheduler,
                                                 platform::rx::SchedulerPtr networkScheduler,
                                                 std::shared_ptr<MilestoneProvider> milestoneProvider,
                                                 std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                                 std::shared_ptr<PermissionResolver> permissionResolver,
                                                 ProjectStream observeProject,
                                                 std::shared_ptr<MilestoneDesignationWriter> writer,
                                                 SelectedProjectSaver saveSelectedProject)
    : Base(std::move(genericScheduler), std::move(networkScheduler), milestoneProvider, std::move(userSettingsProvider),
           std::move(permissionResolver)),
      milestoneProvider(std::move(milestoneProvider)),
      observeProject(std::move(observeProject)),
      writer(std::move(writer)),
      saveSelectedProject(std::move(saveSelectedProject)) {}

// The ids mean different things per workflow: when picking they are the milestones to leave out of
// the list, when creating a filter they are the ones to mark as selected again. Other workflows
// ignore them. takeLoad reads them, so set them before the load they should affect.
void ManageMilestonesAdapter::preselectEntities(const std::vector<std::string>& ids, FilteringMethod method) {
  if (workflow_ == ViewWorkflow::selectEntity) {
    previouslySelectedEntityIds = {ids.begin(), ids.end()};
    return;
  }
  if (workflow_ != ViewWorkflow::filterCreation || method == FilteringMethod::none) return;
  previouslySelectedEntityIds = {ids.begin(), ids.end()};
  // Method and technique change together, since items() shows only the choice row of the technique
  // in force. A method without a technique leaves both as they were, though the ids are kept.
  if (const auto technique = techniqueOf(method)) {
    filteringMethodRelay.accept(method);
    formFilteringTechnique = *technique;
  }
}

void ManageMilestonesAdapter::bindRelays() {
  bind();
  auto weak = weakSelf();
  using Load = std::pair<Milestones, ProjectViewModel>;
  // A new ready signal drops the streams of the previous one, so a project left behind can no
  // longer fill the list. The closures hold the adapter weakly because its own dispose bag keeps
  // the subscription; a strong reference would keep the adapter alive through itself.
  formReadySubject.asObservable()
      .observeOn(networkScheduler)
      .flatMapLatest([weak](rx::Unit) -> rx::Observable<Load> {
        auto self = weak.lock();
        if (!self) return rx::Observable<Load>::empty();
        const std::string projectId = self->currentProject.id;
        // Without a project this round ends with no load, while the outer stream goes on listening
        // for the next ready signal.
        if (isBlank(projectId)) return rx::Observable<Load>::empty();
        // Emits once both streams have a value and again when either changes, so a new designation
        // in the project re-marks the list even if no milestone was touched.
        return rx::combineLatest(self->milestoneProvider->entityStreamProjectId(projectId),
                                 self->observeProject(projectId))
            .observeOn(self->networkScheduler)
            .compactMap([](const std::tuple<Milestones, std::optional<ProjectViewModel>>& pair) -> std::optional<Load> {
              if (!std::get<1>(pair)) return std::nullopt;  // no project: the list keeps its content
              return Load{std::get<0>(pair), *std::get<1>(pair)};
            });
      })
      .subscribe([weak](const Load& load) {
        if (auto self = weak.lock()) self->takeLoad(load.first, load.second);
      })
      .disposed(disposeBag);
}

// Records the project's designations, then splits the milestones into shown and left-out ones. The
// names must be looked up before the loop, which moves the milestones out of the vector.
void ManageMilestonesAdapter::takeLoad(Milestones milestones, const ProjectViewModel& project) {
  remembered.currentId = project.currentMilestoneId;
  remembered.currentName = nameOf(milestones, project.currentMilestoneId);
  remembered.nextId = project.nextMilestoneId;
  remembered.nextName = nameOf(milestones, project.nextMilestoneId);
  formProject = project;
  const bool picking = workflow_ == ViewWorkflow::selectEntity;
  Milestones shown, removed;
  for (auto& m : milestones) {
    if (picking && previouslySelectedEntityIds.contains(m.id)) {
      removed.push_back(std::move(m));
      continue;
    }
    // The shown status is derived from the project of the same load, so the two agree in the list.
    shown.push_back(m.withReleaseStatus(project));
  }
  auto weak = weakSelf();
  // The list state is replaced and the reload sent in one task on the generic scheduler, so the
  // reload finds the new rows already in place.
  genericScheduler->schedule([weak, shown = std::move(shown), removed = std::move(removed)] {
    auto self = weak.lock();
    if (!self) return;
    self->setPrimaryEntities(shown);
    self->filteredEntityList = shown;
    self->removedEntitiesDueToWorkflow = removed;
    if (self->workflow_ == ViewWorkflow::filterCreation && !self->areSelectionsRestored) {
      // The row number is the position in shown, which is also the order items() uses. If a, b and
      // c are shown and b was selected, row 1 of the milestone section is restored.
      for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
        if (!self->previouslySelectedEntityIds.contains(shown[i].id)) continue;
        self->activeItemIds->add(shown[i].id);
        self->indexPathsToRestoreSelections.insert(IndexPath{static_cast<int>(LS::currentMilestones), i});
      }
    }
    // Only the first load appears without animation; later ones animate.
    const bool animated = !self->isInitialLoad;
    self->isInitialLoad = false;
    self->reloadDataRelay.accept(animated);
  });
}

// With no project the query stays silent: never() neither emits an empty list nor completes.
rx::Observable<Milestones> ManageMilestonesAdapter::primaryQuery(bool /*forceRefresh*/) {
  if (isBlank(currentProject.id)) return rx::Observable<Milestones>::never();
  DbQueryParams params;
  params.projectId = currentProject.id;
  return milestoneProvider->fetchEntities(params, true);
}

std::vector<platform::ui::AnyHashable> ManageMilestonesAdapter::items(Section section) {
  const bool filterCreation = workflow_ == ViewWorkflow::filterCreation;
  const auto technique = formFilteringTechnique;
  // The selected index is -1 when the chosen method is not in this pair, as after a change of
  // technique, which resets the method to none. With the designation pair, nextMilestone gives 1.
  auto choiceRow = [this](const FilteringMethod (&methods)[2], const char* text0, const char* text1, bool reminder) {
    const FilteringMethod chosen = filteringMethodRelay.value();
    const int selected = chosen == methods[0] ? 0 : chosen == methods[1] ? 1 : -1;
    return AnyHashable(TwoChoiceViewModel("", localized(text0), localized(text1), AnyHashable(methods[0]),
                                          AnyHashable(methods[1]), selected, reminder,
                                          UserInteractionStatus::interactionEnabled));
  };
  switch (section) {
    case LS::milestoneFilteringTechnique:
      if (!filterCreation) return {};
      return {AnyHashable(technique)};
    case LS::milestoneFilteringTechniqueDescription: {
      if (!filterCreation) return {};
      FooterViewModel footer;
      footer.callout = description(technique);
      footer.shouldIncludeTopAndBottomPadding = true;
      footer.viewAlignment = ViewAlignment(ViewAlignment::centerHorizontally);
      return {AnyHashable(footer)};
    }
    // The next three sections exclude one another: each needs a different technique, so at most
    // one choice row shows, and only during filter creation.
    case LS::designationFilteringMethods:
      if (!filterCreation || technique != MilestoneFilteringTechnique::filterByDesignation) return {};
      return {choiceRow(designationMethods, "common_current", "common_next", false)};
    case LS::selectionFilteringMethods:
      if (!filterCreation || technique != MilestoneFilteringTechnique::filterBySelection) return {};
      return {choiceRow(selectionMethods, "common_doesHave", "common_doesNotHave", true)};
    case LS::anchorFilteringMethods:
      if (!filterCreation || technique != MilestoneFilteringTechnique::filterByAnchoring) return {};
      return {choiceRow(anchorMethods, "common_onOrBefore", "common_onOrAfter", false)};
    case LS::currentMilestones: {
      // This technique filters by role, current or next, so there is no milestone to pick.
      if (filterCreation && technique == MilestoneFilteringTechnique::filterByDesignation) return {};
      std::vector<AnyHashable> out;
      for (const auto& m : filteredEntityList) out.emplace_back(m);
      return out;
    }
    // The card needs write permission in the current project and is left out of filter creation,
    // where milestones are only chosen.
    case LS::createNewMilestone: {
      if (filterCreation) return {};
      if (!permissionResolver->canWriteInProject(EntityType::milestone, KnownLanguage::makeUnknown(), currentProject))
        return {};
      CreateNewViewModel card;
      card.addNewEntityTitle = localized("create_a_new_milestone_title");
      card.addNewEntityIconName = "icon_create_new";
      card.addNewEntityDescription = localized("create_a_new_milestone_body");
      card.entityType = EntityType::milestone;
      card.isEphemeral = false;
      return {AnyHashable(card)};
    }
  }
  return {};
}

// Must cover the same sections as items(). The three choice sections share one cell because they
// differ only in their values.
std::string ManageMilestonesAdapter::reuseIdentifier(IndexPath path) const {
  switch (static_cast<LS>(path.section)) {
    case LS::milestoneFilteringTechnique:
      return "MilestoneFilteringTechniqueCell";
    case LS::milestoneFilteringTechniqueDescription:
      return "FooterCCell";
    case LS::designationFilteringMethods:
    case LS::selectionFilteringMethods:
    case LS::anchorFilteringMethods:
      return "TwoChoiceRadioButtonCell";
    case LS::currentMilestones:
      return "MilestoneCell";
    case LS::createNewMilestone:
      return "CreateNewCCell";
  }
  return {};
}

// Gives the project to write along with the milestone, or nothing when the designation is
// unaffected or when the project or the user is not known yet.
std::optional<ProjectViewModel> ManageMilestonesAdapter::projectAfter(const MilestoneViewModel& milestone) {
  if (!changesDesignation(milestone, remembered)) return std::nullopt;
  didMilestoneDesignationChange = true;
  if (!formProject || signedInUser.id.empty()) return std::nullopt;
  ProjectViewModel project = *formProject;
  project.milestoneInfo =
      activeMilestonesAfter(milestone, project.milestoneInfo, remembered, signedInUser.id, docdb::Timestamp::now());
  // The ids are read from remembered only after activeMilestonesAfter has run with it. Keeping the
  // result in formProject lets the next save build on it without waiting for a new load.
  project.currentMilestoneId = remembered.currentId;
  project.nextMilestoneId = remembered.nextId;
  formProject = project;
  return project;
}

// Shared path of saves and deletes; merge is set for deletes only. The project is worked out
// inside the closure, from the milestone that runTransaction hands over. If the adapter is gone by
// then, never() leaves the transaction without a result and nothing is written.
void ManageMilestonesAdapter::writeWithDesignation(const MilestoneViewModel& milestone, TransactionMode mode,
                                                   NavigationIntent intent) {
  auto weak = weakSelf();
  const bool merge = mode == TransactionMode::delete_;
  runTransaction(milestone, mode, intent, [weak, merge](const MilestoneViewModel& m) {
    auto self = weak.lock();
    if (!self) return rx::Single<MilestoneViewModel>::never();
    auto project = self->projectAfter(m);
    if (project && self->didMilestoneDesignationChange) {
      // Lowered before the project is handed on, so that appWillGoToBackground does not save the
      // same change a second time.
      self->didMilestoneDesignationChange = false;
      if (self->saveSelectedProject) self->saveSelectedProject(*project);
    }
    // The closure below holds the provider itself, so the lists still get their signal if the
    // adapter goes away during the write.
    auto provider = self->milestoneProvider;
    // The batch bypasses the provider's own writes: its lists reload on this signal.
    return self->writer->write(m, merge, project, self->signedInUser.id).map([provider](const MilestoneViewModel& saved) {
      if (provider) provider->didModifyCollectionRelay.accept(true);
      return saved;
    });
  });
}

void ManageMilestonesAdapter::performTransaction(const MilestoneViewModel& milestone, NavigationIntent intent) {
  writeWithDesignation(milestone, TransactionMode::createOrUpdate, intent);
}

// Nothing is removed here: a copy marked as deleted by the signed-in user is written. It passes
// the same designation check as a save, so the project can be updated in the same write.
void ManageMilestonesAdapter::deleteEntity(const MilestoneViewModel& milestone) {
  writeWithDesignation(milestone.markedDeleted(signedInUser.id), TransactionMode::delete_,
                       NavigationIntent::notApplicable);
}

// Acts only when managing on the Mac with editing in the inspector. A created milestone is then
// sent on for editing, and a deleted one is reported by id; other modes send nothing.
void ManageMilestonesAdapter::didPerformTransaction(const MilestoneViewModel& milestone, TransactionMode mode,
                                                    NavigationIntent) {
  if (workflow_ != ViewWorkflow::manageEntity || !runningInMac || !editsInInspectorOnMac()) return;
  if (mode == TransactionMode::create) didIndicateToCreateOrEditEntity.accept({milestone, nullptr});
  if (mode == TransactionMode::delete_) deleteEntityProcessedRelay.accept(milestone.id);
}

// The old method has no meaning under the new technique, so it is reset first. Selected items are
// cleared only if the previous technique allowed selecting any, and before the selection mode
// changes. The technique is stored ahead of the reload because items() reads it.
void ManageMilestonesAdapter::filteringTechniqueChanged(MilestoneFilteringTechnique technique) {
  const auto previous = formFilteringTechnique;
  filteringMethodRelay.accept(FilteringMethod::none);
  if (previous == MilestoneFilteringTechnique::filterBySelection ||
      previous == MilestoneFilteringTechnique::filterByAnchoring)
    deselectAllItems();
  formFilteringTechnique = technique;
  // Filtering by designation needs no milestone, by selection takes several, and by anchoring
  // takes the single one that "on or before" or "on or after" refers to.
  switch (technique) {
    case MilestoneFilteringTechnique::filterByDesignation:
      mainViewSelectionStatus.accept(MainViewSelectionStatus::doesNotAllowSelection);
      break;
    case MilestoneFilteringTechnique::filterBySelection:
      mainViewSelectionStatus.accept(MainViewSelectionStatus::allowsMultipleSelection);
      break;
    case MilestoneFilteringTechnique::filterByAnchoring:
      mainViewSelectionStatus.accept(MainViewSelectionStatus::allowsSingleSelection);
      break;
  }
  if (workflow_ == ViewWorkflow::filterCreation) autoApplyFilter.accept(true);
  reloadDataRelay.accept(true);
}

// The index is not needed, since choiceRow stores the method itself as the identifier. The method
// is published before the filter is applied, so whoever reacts to the second signal reads the new
// choice.
void ManageMilestonesAdapter::didSelectChoice(int /*index*/, const AnyHashable& identifier) {
  const auto* method = identifier.as<FilteringMethod>();
  if (!method || !isMilestoneMethod(*method)) return;
  filteringMethodRelay.accept(*method);
  autoApplyFilter.accept(true);
}

// Hands over a designation change that writeWithDesignation has not passed on yet. Lowering the
// flag first means a second move to the background does not save it again.
void ManageMilestonesAdapter::appWillGoToBackground() {
  if (!formProject || !didMilestoneDesignationChange) return;
  didMilestoneDesignationChange = false;
  if (saveSelectedProject) saveSelectedProject(*formProject);
}

ManageMilestonesAdapter::~ManageMilestonesAdapter() = default;

}  // namespace tavrine
