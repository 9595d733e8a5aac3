#pragma once
// The export templates list of a project: the member's own templates (as the
// provider streams them: sorted by name, without deleted ones), the card for
// a new template, a separator and the one-time export card, by workflow; the
// actions a template offers; saving what the wizard reports and the soft
// delete. No widgets of its own: the screen renders `sectionItems` and asks for the
// actions. The provider is reached through plain functions so the factory
// binds it and tests give fakes.
// Threads: the stream is read on the network scheduler and the lists are
// stored on the generic one; the screen reads on the main thread, so the
// lists are guarded by a lock. Lives in a std::shared_ptr; streams hold it
// weakly.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/data/DbQueryParams.h"
#include "Tavrine/export/templates/ExportTemplateViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/coded/ViewWorkflow.h"
#include "Tavrine/shared/coded/WizardStep.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/InfoAlert.h"
#include "Tavrine/ui_kit/PromptAction.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

// The sections by raw value; none above 3.
std::optional<ExportTemplatesSection> exportTemplatesSectionFromRaw(int raw);
// The actions by raw value; none above 2.
std::optional<PromptAction> promptActionFromRaw(int raw);

// One item of a section.
struct ExportTemplatesItem {
  std::optional<ExportTemplateViewModel> exportTemplate;
  std::optional<CreateNewViewModel> createNew;
  bool separator = false;  // vertically centred
};

class ExportTemplatesAdapter : public std::enable_shared_from_this<ExportTemplatesAdapter> {
 public:
  struct Dependencies {
    // The provider's stream: again whenever its collection changes.
    std::function<platform::rx::Observable<std::vector<ExportTemplateViewModel>>(const DbQueryParams&)> entityStream;
    // A forced read from the server (the sync button).
    std::function<platform::rx::Observable<std::vector<ExportTemplateViewModel>>(const DbQueryParams&)> fetchEntities;
    // Replaces the template's document.
    std::function<platform::rx::Single<ExportTemplateViewModel>(const ExportTemplateViewModel&)> save;
    // Merges into the template's document.
    std::function<platform::rx::Single<ExportTemplateViewModel>(const ExportTemplateViewModel&)> update;
    platform::rx::SchedulerPtr genericScheduler;
    platform::rx::SchedulerPtr networkScheduler;
  };

  ExportTemplatesAdapter(Dependencies dependencies, ProjectViewModel project, UserViewModel signedInUser);

  // Starts the list once; later lists ask for an animated reload.
  void loadTemplates();
  // The sync: one forced read, stored as the list. A blank project never delivers.
  void resynchronise();
  std::vector<ExportTemplatesItem> sectionItems(ExportTemplatesSection section) const;
  bool isSelectable(ExportTemplatesSection section) const;
  std::vector<ExportTemplateViewModel> templates() const;

  static std::vector<WizardStep> wizardSteps(ProjectKeyType keyType, bool ephemeral);
  // A Git template: edit and remove; any other: export, edit and remove.
  static std::vector<PromptAction> allowedActions(const ExportTemplateViewModel& exportTemplate);
  // Only folder and zip templates run from the list.
  static bool runsHere(const ExportTemplateViewModel& exportTemplate);

  // What the wizard reports: ephemeral templates are kept aside, createOrUpdate saves, delete removes.
  void handleEntityModification(const EntityPayload& payload);
  // The soft delete: marked deleted by the signed-in user, merged into its document.
  void deleteTemplate(const ExportTemplateViewModel& exportTemplate);
  // The info button of a Git template.
  void reportGitDeliveryNotAllowed();

  ViewWorkflow workflow = ViewWorkflow::manageEntity;
  const Dependencies dependencies;
  const ProjectViewModel currentProject;
  const UserViewModel signedInUser;
  std::set<std::string> activeItemIds;
  // True asks for an animated reload.
  const platform::rx::PublishRelay<bool> reloadDataRelay;
  const platform::rx::PublishRelay<InfoAlert> infoAlert;
  const platform::rx::PublishRelay<std::string> errorAlerts;
  const platform::rx::BehaviorRelay<std::optional<ExportTemplateViewModel>> ephemeralEntityRelay{std::nullopt};
  platform::rx::DisposeBag disposeBag;

 private:
  DbQueryParams queryParams() const;
  void store(std::vector<ExportTemplateViewModel> list);
  // Stores every list the stream delivers; its failure goes to errorAlerts.
  void follow(platform::rx::Observable<std::vector<ExportTemplateViewModel>> lists);
  void write(platform::rx::Single<ExportTemplateViewModel> single);

  mutable platform::Mutex mutex_;
  std::vector<ExportTemplateViewModel> templates_ GUARDED_BY(mutex_);
  bool isInitialLoad_ GUARDED_BY(mutex_) = true;
};

// The one-time export card's title: the translation's first character upper-cased, the rest lower-cased.
std::string exportOnceTitle(const std::string& translation);

}  // namespace tavrine
