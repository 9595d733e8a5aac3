#pragma once
// The create-and-edit wizard of export templates: the template being built
// from the reports of its step screens, the step list with each step's
// completion and the highlighted step, moving forward and back, the count of
// keys in scope, the finished template handed on at the naming step (the
// wizard itself stores nothing) and the template the last step runs. A
// one-time export has no naming step and is never stored.
// Threads: payloads and counts arrive on the generic and computation
// schedulers and the screen reads from the main thread, so the form state is
// guarded by a lock. Lives in a std::shared_ptr; streams hold it weakly.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/export/templates/ExportTemplateViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/coded/ViewWorkflow.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/users/UserViewModel.h"
#include "Tavrine/ui_kit/WizardStepAndState.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class FilterApplicator;

// What a step page reports: its step, the user's move and its data.
EntityPayload stepPayload(WizardStep step, NavigationIntent intent, std::vector<platform::ui::AnyHashable> data = {},
                          EntityType entityType = EntityType::notAnEntity);

class CreateTemplateAdapter : public std::enable_shared_from_this<CreateTemplateAdapter> {
 public:
  struct Dependencies {
    std::function<platform::rx::Observable<std::vector<TranslationKeyViewModel>>(const std::string&, const std::string&)>
        keysWithAttributes;
    std::function<platform::rx::Observable<std::vector<MilestoneViewModel>>(const std::string&)> milestones;
    std::shared_ptr<const FilterApplicator> filterApplicator;
    // A new 20-character document id.
    std::function<std::string()> newDocumentId;
    platform::rx::SchedulerPtr genericScheduler;
    platform::rx::SchedulerPtr networkScheduler;
    platform::rx::SchedulerPtr computationScheduler;
  };

  CreateTemplateAdapter(Dependencies dependencies, ProjectViewModel project, UserViewModel signedInUser,
                        ViewWorkflow workflow = ViewWorkflow::manageEntity);

  // The steps a project's wizard shows (no naming step for a one-time export).
  static std::vector<WizardStep> wizardSteps(ProjectKeyType keyType, bool ephemeral);

  void configure(std::vector<WizardStep> steps, const std::optional<ExportTemplateViewModel>& exportTemplate,
                 bool ephemeral);
  void loadTemplate(const ExportTemplateViewModel& exportTemplate);
  // Highlights and shows the first step, then loads keys and milestones for the count.
  void bind();
  // Every report of a step screen.
  void handleStepPayload(const EntityPayload& payload);
  void updateKeysInScope(const std::optional<FilterViewModel>& filter);
  // The empty template for a text project without a format.
  ExportTemplateViewModel buildTemplate(bool isDeleted = false);

  std::vector<WizardStepAndState> items() const;
  std::optional<WizardStep> highlightedStep() const;
  bool isEphemeral() const;
  TransactionMode transactionMode() const;
  SupportedExportFile selectedFileFormat() const;
  std::vector<KnownLanguage> selectedLanguages() const;
  ExportFileSpecsViewModel selectedExportOptions() const;
  ExportFileDeliveryViewModel selectedFileDelivery() const;
  std::string selectedTemplateName() const;
  std::optional<FilterViewModel> selectedFilter() const;
  std::vector<TranslationKeyViewModel> inScopeKeys() const;
  // Whether the keys in scope have been counted yet (before that inScopeKeys is
  // empty, not "no keys").
  bool inScopeKeysCounted() const;
  const ProjectViewModel& currentProject() const { return project_; }
  ViewWorkflow workflow() const { return workflow_; }

  const Dependencies dependencies;
  const platform::rx::BehaviorRelay<std::optional<FilterViewModel>> selectedFilterRelay{std::nullopt};
  const platform::rx::PublishRelay<WizardStep> displayWizardStepScreenRelay;
  const platform::rx::PublishRelay<EntityPayload> saveTemplate;
  const platform::rx::PublishRelay<std::string> numberOfKeysInScopeTitle;
  // False: the step list is to be shown again.
  const platform::rx::PublishRelay<bool> reloadViewRelay;
  platform::rx::DisposeBag disposeBag;

 private:
  bool stepCompleted(WizardStep step) const EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  WizardStep nextWizardStep(WizardStep leaving) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void stepBackInWizard(WizardStep step) EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  const ProjectViewModel project_;
  const UserViewModel user_;
  const ViewWorkflow workflow_;
  mutable platform::Mutex mutex_;
  SupportedExportFile selectedFileFormat_ GUARDED_BY(mutex_) = SupportedExportFile::unsupported;
  std::vector<KnownLanguage> selectedLanguages_ GUARDED_BY(mutex_);
  ExportFileSpecsViewModel selectedExportOptions_ GUARDED_BY(mutex_);
  ExportFileDeliveryViewModel selectedFileDelivery_ GUARDED_BY(mutex_);
  std::string selectedTemplateName_ GUARDED_BY(mutex_);
  std::optional<ExportTemplateViewModel> formExportTemplate_ GUARDED_BY(mutex_);
  std::vector<TranslationKeyViewModel> inScopeKeys_ GUARDED_BY(mutex_);
  std::vector<TranslationKeyViewModel> allTranslationKeys_ GUARDED_BY(mutex_);
  std::vector<MilestoneViewModel> allMilestonesInProject_ GUARDED_BY(mutex_);
  std::vector<WizardStep> availableWizardSteps_ GUARDED_BY(mutex_);
  std::map<WizardStep, bool> stepCompletionTracker_ GUARDED_BY(mutex_);
  std::optional<WizardStep> highlightedStep_ GUARDED_BY(mutex_);
  TransactionMode transactionMode_ GUARDED_BY(mutex_) = TransactionMode::create;
  bool isEphemeral_ GUARDED_BY(mutex_) = false;
  bool inScopeKeysCounted_ GUARDED_BY(mutex_) = false;
};

}  // namespace tavrine
