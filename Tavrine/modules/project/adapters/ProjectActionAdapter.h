#pragma once
// The logic of a project's actions menu: which actions the signed-in user may
// take in the selected project, as cards in three groups with separators, the
// chosen action handed to the screen, the title, and a destination the opener
// asked for. Behind the menu it keeps the project up to date: an on-demand Git
// run after translations change, the key counts after keys were updated, and
// saving or deleting the project from its settings editor.
//
// Threads: the menu's state is written on the generic scheduler; selection
// arrives on the GUI thread and reads it under the same lock. Git runs and
// database work run on the network scheduler, statistics on the computation
// scheduler. Create with std::make_shared: every closure holds it weakly.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Tavrine/data/DbQueryParams.h"
#include "Tavrine/git/GithubResponses.h"
#include "Tavrine/git/records/GitIntegrationViewModel.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/coded/FrequentAction.h"
#include "Tavrine/shared/coded/ProjectSettingAction.h"
#include "Tavrine/shared/coded/TaskAction.h"
#include "Tavrine/tasks/TaskViewModel.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "Tavrine/ui_kit/LoadingMessage.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"
#include "platform/ui/AnyHashable.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/IndexPath.h"
#include "platform/sync/Mutex.h"


namespace tavrine {

class KeyStatisticsCalculator;
class ProjectProvider;
class TavrineAnalytics;
class TavrineLogger;
struct KeyStatisticsViewModel;
struct UserActionViewModel;

enum class ProjectActionGroup { frequentActions = 0, separator0 = 1, settingActions = 2, separator1 = 3, taskActions = 4 };

// An action of the menu: one of the three enumerations behind its cards.
using ActionWithDescription = std::variant<FrequentAction, ProjectSettingAction, TaskAction>;

// A screen the opener wants the menu to go on to at once.
struct ProjectActionDestination {
  TaskViewModel openTranslationsForTask;
};

// The card of an action: id, localized title and description, icon name.
UserActionViewModel actionCard(const ActionWithDescription& action);

class ProjectActionAdapter : public std::enable_shared_from_this<ProjectActionAdapter> {
 public:
  struct Services {
    std::shared_ptr<ProjectProvider> projectProvider;
    std::shared_ptr<KeyStatisticsCalculator> keyStatisticsCalculator;
    // The integrations of the parameters (forceRefresh false).
    std::function<platform::rx::Observable<std::vector<GitIntegrationViewModel>>(const DbQueryParams&)>
        fetchIntegrations;
    std::function<platform::rx::Single<GitubCreatePRResponse>(const GitIntegrationViewModel&, const ProjectViewModel&,
                                                              const UserViewModel&)>
        runIntegration;
    std::function<void(const ProjectViewModel&)> saveSelectedProject;
    std::shared_ptr<const TavrineLogger> tavrineLogger;
    std::shared_ptr<const TavrineAnalytics> tavrineAnalytics;
  };

  ProjectActionAdapter(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<PermissionResolver> permissionResolver,
                       std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                       platform::rx::SchedulerPtr networkScheduler, platform::rx::SchedulerPtr computationScheduler,
                       Services services);

  const platform::rx::SchedulerPtr genericScheduler;
  const std::shared_ptr<PermissionResolver> permissionResolver;
  const std::shared_ptr<UserSettingsProvider> userSettingsProvider;
  const platform::rx::SchedulerPtr networkScheduler;
  const platform::rx::SchedulerPtr computationScheduler;
  const Services services;

  // Outputs.
  const platform::rx::PublishRelay<ActionWithDescription> actionRelay;
  const platform::rx::PublishRelay<LoadingMessage> loadingIndicator;
  const platform::rx::PublishRelay<std::exception_ptr> errorAlerts;
  const platform::rx::PublishRelay<platform::rx::Unit> autoDismissViewRelay;
  const platform::rx::PublishSubject<std::string> projectNameSubject;
  const platform::rx::PublishRelay<ProjectActionDestination> pendingDestinationRelay;
  // Inputs from the screens the menu opens.
  const platform::rx::PublishSubject<EntityPayload> entityModificationSubject;
  const platform::rx::PublishSubject<std::vector<TranslationKeyViewModel>> keysSnapshotSubject;
  const platform::rx::PublishSubject<bool> shouldRunIntegrationSubject;
  const platform::rx::PublishRelay<bool> reloadDataRelay;

  platform::rx::DisposeBag disposeBag;

  ProjectViewModel currentProject() const;
  UserViewModel signedInUser() const;
  std::vector<FrequentAction> availableFrequentActions() const;
  std::vector<ProjectSettingAction> availableSettingActions() const;
  std::vector<TaskAction> availableTaskActions() const;
  // Whether the menu offers the action now: what every other way into its
  // screen (the menu bar, a shortcut, a link) asks as well.
  bool offers(const ActionWithDescription& action) const;
  void setPendingDestination(std::optional<ProjectActionDestination> destination);
  std::shared_ptr<platform::ui::DiffableDataSource> dataSource() const;
  void setDataSource(std::shared_ptr<platform::ui::DiffableDataSource> source);

  // Starts every subscription; the screen calls it once, after its own.
  void configureBindings();
  void refreshAvailableActions(const ProjectViewModel& project);
  platform::ui::DiffableSnapshot makeSnapshot() const;
  void applySnapshot(bool animatingDifferences);
  // The reuse identifier of a section's cells.
  static std::string reuseIdentifier(int section);
  static std::string reuseIdentifier(platform::ui::IndexPath path) { return reuseIdentifier(path.section); }
  // A click on a card; separators and rows past the list do nothing.
  void didSelectItem(platform::ui::IndexPath path);

 private:
  void bindGitRuns();
  void bindProjectModifications();
  void bindKeyCounts();

  mutable platform::Mutex mutex_;
  ProjectViewModel currentProject_ GUARDED_BY(mutex_) = ProjectViewModel::makeEmpty();
  UserViewModel signedInUser_ GUARDED_BY(mutex_);
  std::vector<FrequentAction> frequent_ GUARDED_BY(mutex_);
  std::vector<ProjectSettingAction> settings_ GUARDED_BY(mutex_);
  std::vector<TaskAction> tasks_ GUARDED_BY(mutex_);
  std::optional<ProjectActionDestination> pendingDestination_ GUARDED_BY(mutex_);
  std::shared_ptr<platform::ui::DiffableDataSource> dataSource_ GUARDED_BY(mutex_);
};

}  // namespace tavrine
