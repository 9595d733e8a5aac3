/*
 * Turns the selected project and signed-in user into a three-group menu of action cards, and runs
 * the background work that other screens trigger through subjects. Each new project or user pair
 * is stored, the action lists are rebuilt from permissions and key type, and a reload then applies
 * a fresh snapshot to the data source. State shared between schedulers sits behind one mutex,
 * which is released before any relay or subject is fired. Section numbers follow
 * ProjectActionGroup, so the snapshot, the cell identifiers and click handling must agree on them.
 * The adapter has to be owned by a shared_ptr before configureBindings() runs.
 */
#include "Tavrine/modules/project/adapters/ProjectActionAdapter.h"

#include <algorithm>

#include "Tavrine/members/MemberRows.h"
#include "Tavrine/members/ProjectActionRules.h"
#include "Tavrine/members/providers/ProjectProvider.h"
#include "Tavrine/translations/statistics/KeyStatistics.h"
#include "Tavrine/shared/TavrineAnalytics.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

namespace {

// Title and body are keys passed to localized(), while the icon name goes to the card unchanged. A
// null pointer and an empty string mean different things in actionCard(): null selects the fixed
// playground name, an empty body leaves the card without a description.
struct CardTexts {
  const char* title;
  const char* body;  // empty: no description
  const char* icon;
};

CardTexts texts(FrequentAction a) {
  switch (a) {
    case FrequentAction::manageTranslations:
      return {"manage_translations_action", "manage_translations_description", "icon_project_action_translations"};
    case FrequentAction::manageLocalizableContent:
      // Shares its description and icon with manageTranslations; only the title differs.
      return {"title_localizable_content", "manage_translations_description", "icon_project_action_translations"};
    case FrequentAction::manageTags: return {"title_tags", "manage_tags_description", "icon_project_action_tags"};
    case FrequentAction::managePlatforms:
      return {"title_platforms", "manage_platforms_description", "icon_project_action_platforms"};
    case FrequentAction::manageFeatures:
      return {"title_features", "manage_features_description", "icon_project_action_features"};
    case FrequentAction::manageMilestones:
      return {"title_milestones", "manage_milestones_description", "icon_project_action_milestones"};
    case FrequentAction::manageStatuses:
      return {"manage_statuses_action", "create_a_new_status_body", "icon_project_action_statuses"};
    case FrequentAction::manageFilters:
      return {"manage_filters_action", "manage_filters_description", "icon_project_action_filters"};
    case FrequentAction::manageTerms:
      return {"manage_terms_action", "create_a_new_term_body", "icon_project_action_terms"};
  }
  // Reached only for a value that matches no enumerator. With no default label in the switch, a
  // compiler's switch warning can point at a newly added action that has no texts yet.
  return {"", "", ""};
}

CardTexts texts(ProjectSettingAction a) {
  switch (a) {
    case ProjectSettingAction::manageProjectViewModel:
      return {"manage_project_settings_action", "manage_project_settings_description",
              "icon_project_action_project_settings"};
    case ProjectSettingAction::projectMembers:
      return {"title_members", "invite_member_description", "icon_project_action_invite_member"};
    case ProjectSettingAction::manageImports:
      return {"manage_imports_action", "manage_imports_description", "icon_project_action_import"};
    case ProjectSettingAction::manageExports:
      return {"manage_exports_action", "manage_exports_description", "icon_project_action_export"};
    // The null title and body make actionCard() use the fixed name instead of looking up a
    // catalogue key.
    case ProjectSettingAction::playground: return {nullptr, nullptr, "icon_playground"};
    case ProjectSettingAction::batchTranslate:
      return {"title_batch_translate", "batch_translate_directions", "icon_batch_translate"};
  }
  return {"", "", ""};
}

CardTexts texts(TaskAction a) {
  switch (a) {
    case TaskAction::manageTasks: return {"manage_tasks_action", "manage_tasks_description", "icon_project_action_tasks"};
    case TaskAction::orderTranslations:
      return {"order_translations_action", "order_translations_description", "icon_project_action_orders"};
    case TaskAction::manageApiKeys:
      // A description of its own: the tasks card's text told of tasks here.
      return {"title_api_keys", "manage_api_keys_description", "icon_project_action_api_keys"};
    // The empty body is tested in actionCard() before any lookup, so no empty key is passed to
    // localized() for the description.
    case TaskAction::manageIntegrations: return {"title_git_integrations", "", "icon_project_action_integrations"};
  }
  return {"", "", ""};
}

}  // namespace

// The generic lambda is instantiated once per variant alternative, and overload resolution then
// picks the matching texts(). A new enumeration in the variant therefore needs its own texts()
// overload and toRaw() before this compiles.
UserActionViewModel actionCard(const ActionWithDescription& action) {
  return std::visit(
      [](auto a) {
        const CardTexts t = texts(a);
        UserActionViewModel card;
        card.id = std::string(toRaw(a));
        // The playground is a developer's screen with a fixed, untranslated name.
        card.actionTitle = t.title ? localized(t.title) : "play ground";
        // Null has to be tested before *t.body reads the first character. For example,
        // manageIntegrations has "" and gets an empty body, while playground has null and gets the
        // fixed name.
        card.actionBody = !t.body ? "play ground" : (*t.body ? localized(t.body) : "");
        card.actionIcon = t.icon;
        return card;
      },
      action);
}

// Only stores its collaborators. Subscriptions cannot start here, because shared_from_this() needs
// a shared_ptr that already owns the object; configureBindings() does that work later.
ProjectActionAdapter::ProjectActionAdapter(rx::SchedulerPtr genericScheduler,
                                           std::shared_ptr<PermissionResolver> permissionResolver,
                                           std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                           rx::SchedulerPtr networkScheduler, rx::SchedulerPtr computationScheduler,
                                           Services services)
    : genericScheduler(std::move(genericScheduler)),
      permissionResolver(std::move(permissionResolver)),
      userSettingsProvider(std::move(userSettingsProvider)),
      networkScheduler(std::move(networkScheduler)),
      computationScheduler(std::move(computationScheduler)),
      services(std::move(services)) {}

// Returns a copy made under the lock, so callers on other schedulers keep a consistent project
// even if the selection changes right after. The getters below work the same way.
ProjectViewModel ProjectActionAdapter::currentProject() const {
  platform::MutexLock lock(mutex_);
  return currentProject_;
}
UserViewModel ProjectActionAdapter::signedInUser() const {
  platform::MutexLock lock(mutex_);
  return signedInUser_;
}
std::vector<FrequentAction> ProjectActionAdapter::availableFrequentActions() const {
  platform::MutexLock lock(mutex_);
  return frequent_;
}
std::vector<ProjectSettingAction> ProjectActionAdapter::availableSettingActions() const {
  platform::MutexLock lock(mutex_);
  return settings_;
}
std::vector<TaskAction> ProjectActionAdapter::availableTaskActions() const {
  platform::MutexLock lock(mutex_);
  return tasks_;
}

// Searches the vectors directly, since the lock is already held and the getters would take it
// again. Before the first refreshAvailableActions() the lists are empty and every action is
// refused; playground is refused later too, because it is never put in the list.
bool ProjectActionAdapter::offers(const ActionWithDescription& action) const {
  platform::MutexLock lock(mutex_);
  const auto in = [](const auto& list, auto a) { return std::find(list.begin(), list.end(), a) != list.end(); };
  if (const auto* a = std::get_if<FrequentAction>(&action)) return in(frequent_, *a);
  if (const auto* a = std::get_if<ProjectSettingAction>(&action)) return in(settings_, *a);
  if (const auto* a = std::get_if<TaskAction>(&action)) return in(tasks_, *a);
  return false;
}
// Replaces a destination that is still waiting, and nullopt withdraws it. It is delivered with the
// next project and user pair, so one set after a pair was handled waits until either value is
// emitted again.
void ProjectActionAdapter::setPendingDestination(std::optional<ProjectActionDestination> destination) {
  platform::MutexLock lock(mutex_);
  pendingDestination_ = std::move(destination);
}
std::shared_ptr<ui::DiffableDataSource> ProjectActionAdapter::dataSource() const {
  platform::MutexLock lock(mutex_);
  return dataSource_;
}
// Stores the source without filling it. The rows appear with the next reload or a direct
// applySnapshot() call.
void ProjectActionAdapter::setDataSource(std::shared_ptr<ui::DiffableDataSource> source) {
  platform::MutexLock lock(mutex_);
  dataSource_ = std::move(source);
}

// ---- the menu

void ProjectActionAdapter::configureBindings() {
  bindGitRuns();
  // The subscriptions live in disposeBag, which this object owns. A strong capture would form a
  // cycle and keep the adapter alive, so the closures hold a weak pointer and lock it on every
  // call.
  std::weak_ptr<ProjectActionAdapter> weak = shared_from_this();
  // Subscribed before the project and user stream, because a publish relay does not replay. If the
  // first pair arrives during subscription, its reload request would otherwise be lost and the
  // menu would stay empty.
  reloadDataRelay.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](bool animated) {
        if (auto self = weak.lock()) self->applySnapshot(animated);
      })
      .disposed(disposeBag);
  // Emits once both sources have a value, then again whenever either changes. A change of user
  // therefore recomputes the permissions even though the project stays the same.
  rx::combineLatest(userSettingsProvider->selectedProject(), userSettingsProvider->signedInUser())
      .observeOn(genericScheduler)
      .subscribe([weak](const std::tuple<ProjectViewModel, UserViewModel>& pair) {
        auto self = weak.lock();
        if (!self) return;
        const auto& [project, user] = pair;
        {
          // The inner scope releases the lock before anything is emitted. Subscribers may call
          // currentProject() or offers(), which take the same mutex, and they must already see the
          // new project.
          platform::MutexLock lock(self->mutex_);
          self->currentProject_ = project;
          self->signedInUser_ = user;
        }
        self->projectNameSubject.onNext(project.name);
        // Has to come before the reload request, since applySnapshot() builds its cards from the
        // lists written here.
        self->refreshAvailableActions(project);
        self->reloadDataRelay.accept(false);
        std::optional<ProjectActionDestination> pending;
        {
          platform::MutexLock lock(self->mutex_);
          // Swapping with an empty optional takes the destination and clears the field in one
          // locked step, so a later pair cannot deliver it again. It is sent only after the reload
          // request for the new project.
          pending.swap(self->pendingDestination_);
        }
        if (pending) self->pendingDestinationRelay.accept(*pending);
      })
      .disposed(disposeBag);
  bindProjectModifications();
  bindKeyCounts();
}

// Builds the three lists in local vectors, so the permission resolver is called without holding
// the lock. Their order follows allCases() and is also the row order that didSelectItem() indexes,
// so filtering must not reorder them.
void ProjectActionAdapter::refreshAvailableActions(const ProjectViewModel& p) {
  const KnownLanguage unknown = KnownLanguage::makeUnknown();
  const bool changesTexts = mayChangeTextKeys(*permissionResolver, p);
  const bool mayReadKeys = permissionResolver->canReadInProject(EntityType::apiKey, unknown, p);
  const bool mayReadGit = permissionResolver->canReadInProject(EntityType::gitIntegration, unknown, p);
  std::vector<FrequentAction> frequent;
  for (FrequentAction a : allCases<FrequentAction>()) {
    // The two content screens depend on the kind of keys. A project of localizable assets gets
    // manageLocalizableContent, and one with editable text gets manageTranslations.
    if (a == FrequentAction::manageTranslations && !holdsTextKeys(p)) continue;
    if (a == FrequentAction::manageLocalizableContent && p.keyType != ProjectKeyType::localizableAssets) continue;
    frequent.push_back(a);
  }
  std::vector<ProjectSettingAction> settings;
  for (ProjectSettingAction a : allCases<ProjectSettingAction>()) {
    if (a == ProjectSettingAction::playground) continue;  // never offered, in any build
    // Without the right to change texts, the settings group shrinks to project settings, members
    // and exports.
    if ((a == ProjectSettingAction::manageImports || a == ProjectSettingAction::batchTranslate) && !changesTexts) continue;
    settings.push_back(a);
  }
  std::vector<TaskAction> tasks;
  for (TaskAction a : allCases<TaskAction>()) {
    // Ordering translations needs the right to change texts, while the next two entries need read
    // access to their own entity type. manageTasks has no condition, so it stays for every user.
    if (a == TaskAction::orderTranslations && !changesTexts) continue;
    if (a == TaskAction::manageApiKeys && !mayReadKeys) continue;
    if (a == TaskAction::manageIntegrations && !mayReadGit) continue;
    tasks.push_back(a);
  }
  // All three lists are replaced under one lock, so offers() and didSelectItem() cannot see one
  // group of the new project beside another group of the old one.
  platform::MutexLock lock(mutex_);
  frequent_ = std::move(frequent);
  settings_ = std::move(settings);
  tasks_ = std::move(tasks);
}

// Lays out the menu from the current lists. All five sections are added up front, even when a
// group has no cards, so that section numbers 0 to 4 keep their meaning for reuseIdentifier() and
// didSelectItem().
ui::DiffableSnapshot ProjectActionAdapter::makeSnapshot() const {
  ui::DiffableSnapshot snapshot;
  snapshot.appendSections({ui::AnyHashable(ProjectActionGroup::frequentActions), ui::AnyHashable(ProjectActionGroup::separator0),
                           ui::AnyHashable(ProjectActionGroup::settingActions), ui::AnyHashable(ProjectActionGroup::separator1),
                           ui::AnyHashable(ProjectActionGroup::taskActions)});
  auto cards = [](const auto& list) {
    std::vector<ui::AnyHashable> out;
    for (auto a : list) out.emplace_back(actionCard(ActionWithDescription(a)));
    return out;
  };
  snapshot.appendItems(cards(availableFrequentActions()), ui::AnyHashable(ProjectActionGroup::frequentActions));
  // The two separator items carry different ids, which keeps them distinct within one snapshot.
  snapshot.appendItems({ui::AnyHashable(EmptyViewModel{"separator0"})}, ui::AnyHashable(ProjectActionGroup::separator0));
  snapshot.appendItems(cards(availableSettingActions()), ui::AnyHashable(ProjectActionGroup::settingActions));
  const auto tasks = availableTaskActions();
  // The task list is empty until the first refresh. Leaving the second separator out then avoids a
  // divider with nothing below it.
  if (!tasks.empty())
    snapshot.appendItems({ui::AnyHashable(EmptyViewModel{"separator1"})}, ui::AnyHashable(ProjectActionGroup::separator1));
  snapshot.appendItems(cards(tasks), ui::AnyHashable(ProjectActionGroup::taskActions));
  return snapshot;
}

void ProjectActionAdapter::applySnapshot(bool animatingDifferences) {
  auto snapshot = makeSnapshot();
  // dataSource() hands back a shared_ptr copied under the lock, so apply() runs unlocked on an
  // object that stays alive. With no source set, the snapshot is dropped.
  if (auto source = dataSource()) source->apply(std::move(snapshot), animatingDifferences);
}

std::string ProjectActionAdapter::reuseIdentifier(int section) {
  // Sections 1 and 3 are separator0 and separator1 in ProjectActionGroup; every other number gets
  // the card cell.
  return section == 1 || section == 3 ? "SeparatorCCell" : "ActionCell";
}

// Maps a click back to an action by position. For example, {2, 0} is the first settings action,
// {1, 0} is a separator that matches no list, and {0, 40} fails the range check.
void ProjectActionAdapter::didSelectItem(ui::IndexPath path) {
  std::optional<ActionWithDescription> chosen;
  {
    platform::MutexLock lock(mutex_);
    const auto at = [&](const auto& list) {
      // The sign is checked before the cast to size_t, where a negative row would become a huge
      // index. The upper check covers a list that became shorter after the rows were drawn.
      if (path.item >= 0 && path.item < static_cast<int>(list.size())) chosen = list[static_cast<std::size_t>(path.item)];
    };
    if (path.section == 0) at(frequent_);
    if (path.section == 2) at(settings_);
    if (path.section == 4) at(tasks_);
  }
  // Emitted after the lock is released, because the screen's handler may call back into the
  // adapter.
  if (chosen) actionRelay.accept(*chosen);
}

// ---- upkeep

void ProjectActionAdapter::bindGitRuns() {
  // Each trigger fetches the project's integrations, runs the active ones in sequence and logs one
  // success event with their number. flatMapLatest drops the run in progress when another trigger
  // arrives, so the results of an abandoned run are not counted.
  std::weak_ptr<ProjectActionAdapter> weak = shared_from_this();
  using Results = std::vector<GitubCreatePRResponse>;
  shouldRunIntegrationSubject.asObservable()
      .observeOn(networkScheduler)
      .flatMapLatest([weak](bool) -> rx::Observable<Results> {
        auto self = weak.lock();
        // An empty std::function throws when called, so a missing service turns the trigger into a
        // no-op.
        if (!self || !self->services.fetchIntegrations || !self->services.runIntegration)
          return rx::Observable<Results>::empty();
        // Project and user are read once per trigger and captured, so a change of selection
        // halfway does not mix two projects in one sequence of runs.
        const ProjectViewModel project = self->currentProject();
        const UserViewModel user = self->signedInUser();
        DbQueryParams params;
        params.orgId = project.organizationId;
        params.projectId = project.id;
        if (params.isEmpty()) return rx::Observable<Results>::never();
        // Copies of the function and the scheduler let the inner closures work without locking the
        // adapter again.
        auto run = self->services.runIntegration;
        auto network = self->networkScheduler;
        return self->services.fetchIntegrations(params)
            .observeOn(network)
            .flatMapLatest([run, network, project, user](const std::vector<GitIntegrationViewModel>& list) {
              // If no integration is active, toArray() still yields an empty list, which the
              // subscriber filters out before logging.
              std::vector<GitIntegrationViewModel> active;
              for (const auto& i : list)
                if (i.isActive) active.push_back(i);
              // One after another: each run exports the project's keys on its own.
              return rx::Observable<GitIntegrationViewModel>::from(active)
                  .concatMap([run, network, project, user](const GitIntegrationViewModel& i) {
                    // concatMap() subscribes to the next run only after this one completes.
                    // toArray() then waits for the last of them, so a failure halfway produces no
                    // partial result.
                    return run(i, project, user).asObservable().observeOn(network);
                  })
                  .toArray()
                  .observeOn(network);
            });
      })
      .subscribe(
          [weak](const Results& results) {
            auto self = weak.lock();
            // Empty results mean that nothing was run, and no success is reported for that.
            if (!self || results.empty() || !self->services.tavrineAnalytics) return;
            self->services.tavrineAnalytics->logEvent(
                AnalyticsEvent::gitIntegrationSuccess,
                platform::cloud::AnalyticsParameters{{"count", static_cast<std::int64_t>(results.size())}});
          },
          [weak](std::exception_ptr error) {
            // An error terminates the whole chain, including the subscription to the trigger
            // subject. Later triggers on this adapter start no further runs.
            auto self = weak.lock();
            if (!self || !self->services.tavrineLogger) return;
            self->services.tavrineLogger->logEvent(
                LogEvent::gitIntegrationError, error, "On-demand git integration failed to run after translations change.",
                "modules/project_action/adapter/ProjectActionAdapter", "configureBindings()", 189);
          })
      .disposed(disposeBag);
}

void ProjectActionAdapter::bindProjectModifications() {
  // Handles what the settings editor sends: createOrUpdate saves, delete_ deletes, and any other
  // mode is ignored. Every operation has its own subscription, so a failed save reports its error
  // while the outer one keeps receiving payloads.
  std::weak_ptr<ProjectActionAdapter> weak = shared_from_this();
  entityModificationSubject.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const EntityPayload& payload) {
        auto self = weak.lock();
        if (!self || payload.data.empty() || !self->services.projectProvider) return;
        // Only the first entity is considered, and as<>() gives null when it holds another type,
        // so payloads of other entities pass through without effect.
        const auto* project = payload.data.front().as<ProjectViewModel>();
        if (!project) return;
        // Shared by saving and deleting. The progress indicator is hidden before the alert is
        // sent, so the error does not appear behind a running indicator.
        auto failed = [weak](std::exception_ptr error) {
          auto self = weak.lock();
          if (!self) return;
          self->loadingIndicator.accept(LoadingMessage::hide);
          self->errorAlerts.accept(error);
        };
        if (payload.transactionMode == TransactionMode::createOrUpdate) {
          // Progress is shown only when a new icon comes with the project. The hide that follows
          // is sent in either case, so subscribers must accept a hide without a preceding loading.
          if (project->temporaryIconReference) self->loadingIndicator.accept(LoadingMessage::loading);
          // The provider's work is subscribed on the network scheduler, and its result comes back
          // on the generic one, where the menu's other events are handled.
          self->services.projectProvider->save(*project)
              .subscribeOn(self->networkScheduler)
              .observeOn(self->genericScheduler)
              .subscribe(
                  [weak](const ProjectViewModel& saved) {
                    auto self = weak.lock();
                    if (!self) return;
                    // Passes on the record returned by the provider rather than the edited one, so
                    // the selection matches what was saved.
                    if (self->services.saveSelectedProject) self->services.saveSelectedProject(saved);
                    self->loadingIndicator.accept(LoadingMessage::hide);
                  },
                  failed)
              .disposed(self->disposeBag);
        } else if (payload.transactionMode == TransactionMode::delete_) {
          // Deletion shows progress only for a project that has an icon path.
          if (isNotBlank(project->iconRelativePath)) self->loadingIndicator.accept(LoadingMessage::loading);
          self->services.projectProvider->deleteRecord(*project)
              .subscribeOn(self->networkScheduler)
              .observeOn(self->genericScheduler)
              .subscribe(
                  [weak](const ProjectViewModel&) {
                    auto self = weak.lock();
                    if (!self) return;
                    self->loadingIndicator.accept(LoadingMessage::hide);
                    // Sent only on success; after a failed delete the screen stays open and shows
                    // the alert.
                    self->autoDismissViewRelay.accept(rx::Unit{});
                  },
                  failed)
              .disposed(self->disposeBag);
        }
      })
      .disposed(disposeBag);
}

void ProjectActionAdapter::bindKeyCounts() {
  // Turns a snapshot of keys into counts and writes them to the stored project when they differ.
  // The chain calculates, fetches the stored record, compares, checks the permission and then
  // writes; a newer snapshot replaces whatever stage the previous one has reached.
  std::weak_ptr<ProjectActionAdapter> weak = shared_from_this();
  using Keys = std::vector<TranslationKeyViewModel>;
  using Counted = std::pair<ProjectViewModel, bool>;
  keysSnapshotSubject.asObservable()
      .observeOn(computationScheduler)
      .compactMap([weak](const Keys& keys) -> std::optional<std::pair<Keys, ProjectViewModel>> {
        auto self = weak.lock();
        if (!self) return std::nullopt;
        ProjectViewModel project = self->currentProject();
        // The initial empty project has no id, so there is nothing to count for until a project is
        // selected.
        if (project.id.empty()) return std::nullopt;
        return std::make_pair(keys, std::move(project));
      })
      .flatMapLatest([weak](const std::pair<Keys, ProjectViewModel>& input) -> rx::Observable<KeyStatisticsViewModel> {
        auto self = weak.lock();
        if (!self || !self->services.keyStatisticsCalculator) return rx::Observable<KeyStatisticsViewModel>::empty();
        return self->services.keyStatisticsCalculator->calculate(input.first, input.second)
            .observeOn(self->computationScheduler);
      })
      .flatMapLatest([weak](const KeyStatisticsViewModel& stats) -> rx::Observable<Counted> {
        auto self = weak.lock();
        if (!self) return rx::Observable<Counted>::empty();
        auto network = self->networkScheduler;
        // The stored record is fetched afresh so that the counts are placed on its latest fields,
        // not on a copy from when the calculation began. The compactMap() below drops a project
        // that no longer exists.
        return self->services.projectProvider->fetchProject(stats.projectSettings.id)
            .asObservable()
            .observeOn(network)
            .compactMap([](const std::optional<ProjectViewModel>& p) { return p; })
            .flatMapLatest([weak, stats](const ProjectViewModel& fetched) -> rx::Observable<Counted> {
              auto self = weak.lock();
              if (!self) return rx::Observable<Counted>::empty();
              const ProjectViewModel counted = fetched.withCounts(stats.numberOfTotalKeys, stats.numberOfBlankKeys);
              // The bool tells the subscriber whether anything was written. With 3 keys and 1
              // blank both stored and calculated, the records are equal and no write follows.
              if (counted == fetched) return rx::Observable<Counted>::just({fetched, false});
              // A member without write access still triggers the calculation, but the differing
              // counts are discarded here rather than sent to the provider.
              if (!self->permissionResolver->canWriteInProject(EntityType::project, KnownLanguage::makeUnknown(),
                                                               self->currentProject()))
                return rx::Observable<Counted>::just({fetched, false});
              return self->services.projectProvider->updateCounters(counted).asObservable().map(
                  [](const ProjectViewModel& written) { return Counted{written, true}; });
            });
      })
      .subscribe(
          [weak](const Counted& result) {
            auto self = weak.lock();
            // The selected project is updated only after a real write, and with the record that
            // updateCounters() returned.
            if (self && result.second && self->services.saveSelectedProject) self->services.saveSelectedProject(result.first);
          },
          [](std::exception_ptr) {})  // ends silently; the menu keeps working
      .disposed(disposeBag);
}

}  // namespace tavrine
