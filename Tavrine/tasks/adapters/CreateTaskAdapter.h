#pragma once
// The task wizard's logic: its five steps with their completion marks and
// the highlighted one, the filter that sets the scope, the keys in scope, the
// chosen languages with their members, the due date and the name. Loads the
// project's keys and milestones once the first step screen is ready, counts
// the keys in scope at every filter change, takes each step screen's report
// and tells the host which step to show next; at the naming step it builds
// the task with its jobs and hands it on through saveTaskRelay. It writes
// nothing: whoever opened the wizard saves the task.
// Threads: reports arrive on the generic scheduler, keys on the network one,
// the scope is computed on the computation one, the host reads from the main
// thread: the wizard's state sits behind one lock. Create with std::make_shared.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/tasks/LangAssignment.h"
#include "Tavrine/tasks/TaskViewModel.h"
#include "Tavrine/ui_kit/WizardStepAndState.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class FilterApplicator;
class TaskToJobsConverter;

class CreateTaskAdapter : public BaseCreateEntityAdapter<TaskViewModel, CreateTaskSection> {
 public:
  struct Services {
    std::shared_ptr<const FilterApplicator> filterApplicator;
    // The project's keys with their attributes (project id, organisation id).
    std::function<platform::rx::Observable<std::vector<TranslationKeyViewModel>>(const std::string&, const std::string&)>
        translationKeys;
    // The project's milestones (project id).
    std::function<platform::rx::Observable<std::vector<MilestoneViewModel>>(const std::string&)> milestones;
    platform::rx::SchedulerPtr computationScheduler;
    std::shared_ptr<TaskToJobsConverter> taskToJobsConverter;
  };

  CreateTaskAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                    std::shared_ptr<PermissionResolver> permissionResolver,
                    std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                    std::shared_ptr<EntityIdGenerator> entityIdGenerator, Services services);
  ~CreateTaskAdapter() override;

  const Services services;
  // Every step screen reports here; the filters screen says it is ready on the other.
  // The screen may say so before the keys are asked for (that happens on the network
  // queue after the step is shown): the value is kept for the late subscriber.
  const platform::rx::PublishSubject<EntityPayload> selectedEntitySubject;
  const platform::rx::ReplaySubject<bool> didFirstScreenLoadSubject{1};
  const platform::rx::PublishRelay<WizardStep> displayWizardStepScreenRelay;
  const platform::rx::PublishRelay<EntityPayload> saveTaskRelay;
  const platform::rx::PublishRelay<std::string> numberOfKeysInScopeTitle;
  const platform::rx::BehaviorRelay<std::optional<FilterViewModel>> selectedFilterRelay{std::nullopt};
  const platform::rx::PublishRelay<bool> isReadyForFiltering;
  const platform::rx::BehaviorSubject<bool> validScopeForTaskCreation{false};

  // Before the host shows: none creates a task, a task is edited.
  void configure(const std::optional<TaskViewModel>& task);
  void bindForm() override;
  void updateKeysInScope(const std::optional<FilterViewModel>& filter);
  std::string suggestedTaskName() const;
  // None without a due date.
  std::optional<TaskViewModel> makeTask(bool isDeleted) const;
  // Handles one step screen's report (the generic scheduler's work).
  void handleStepReport(const EntityPayload& payload);

  // What the host reads when it opens a step screen.
  std::optional<platform::docdb::Timestamp> selectedDueDate() const;
  std::vector<TempLangAssignmentViewModel> temporaryLanguageAssignments() const;
  std::vector<LangAssignmentViewModel> finalLanguageAssignments() const;
  std::vector<TranslationKeyViewModel> inScopeKeys() const;
  std::string formTaskName() const;
  TransactionMode mode() const;
  std::optional<WizardStep> highlightedStep() const;
  bool isStepCompleted(WizardStep step) const;

  EntityType entityType() const override { return EntityType::task; }
  bool usesCollectionView() const override { return false; }
  std::vector<AnyHashable> items(CreateTaskSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;

 private:
  std::weak_ptr<CreateTaskAdapter> weakSelf();
  // Both under the lock.
  std::optional<WizardStep> nextWizardStep(WizardStep leaving) EXCLUSIVE_LOCKS_REQUIRED(stateMutex_);
  void previousWizardStep(WizardStep leaving) EXCLUSIVE_LOCKS_REQUIRED(stateMutex_);

  mutable platform::Mutex stateMutex_;
  std::optional<platform::docdb::Timestamp> selectedDueDate_ GUARDED_BY(stateMutex_);
  std::vector<TempLangAssignmentViewModel> temporaryLanguageAssignments_ GUARDED_BY(stateMutex_);
  std::vector<LangAssignmentViewModel> finalLanguageAssignments_ GUARDED_BY(stateMutex_);
  std::string formTaskName_ GUARDED_BY(stateMutex_);
  std::optional<TaskViewModel> formTask_ GUARDED_BY(stateMutex_);
  std::vector<TranslationKeyViewModel> inScopeKeys_ GUARDED_BY(stateMutex_);
  std::vector<TranslationKeyViewModel> allTranslationKeys_ GUARDED_BY(stateMutex_);
  std::vector<MilestoneViewModel> allMilestonesInProject_ GUARDED_BY(stateMutex_);
  TransactionMode mode_ GUARDED_BY(stateMutex_) = TransactionMode::create;
  std::vector<WizardStep> availableWizardSteps_ GUARDED_BY(stateMutex_);
  std::map<WizardStep, bool> stepCompletionTracker_ GUARDED_BY(stateMutex_);
  std::optional<WizardStep> highlightedStep_ GUARDED_BY(stateMutex_);
};

}  // namespace tavrine
