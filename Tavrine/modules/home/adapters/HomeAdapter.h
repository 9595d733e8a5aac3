#pragma once
// The logic of the home screen: it follows the selected organisation and the
// signed-in user, loads the organisation's projects, the tasks with open work
// for the user and the orders in progress, builds the snapshot of the eight
// home sections, lays them out and answers selections. It also stores the
// organisation chosen in the switcher, clears the selected project whenever
// the screen shows, reloads on permission changes, runs the work after an
// organisation change and the push-token sync, writes the projects the project
// form reports, and signs the user out (deleting the account when asked).
//
// Threads: the dashboard stream runs on the network scheduler, the snapshot is
// built and applied on the generic scheduler, selections come from the GUI
// thread; the lists sit behind a lock. Create with std::make_shared.

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Tavrine/members/Permission.h"
#include "Tavrine/modules/home/DashboardData.h"
#include "Tavrine/projects/ProjectRows.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/SectionLayout.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class SignedInResponder;

enum class HomeSection {
  noProjectsAvailable = 0,
  yourProjectsTitle = 1,
  projects = 2,
  yourTasksTitle = 3,
  tasks = 4,
  separator2 = 5,
  pendingOrdersTitle = 6,
  orders = 7,
};
constexpr int homeSectionCount = 8;

// What a project save or deletion for the project form came to.
using ProjectWriteResult = std::variant<ProjectViewModel, std::exception_ptr>;

// A project to open, and the translations of a task to go on to at once.
struct HomeProjectSelection {
  ProjectViewModel project;
  std::optional<TaskViewModel> openTranslationsForTask;
};

class HomeAdapter : public std::enable_shared_from_this<HomeAdapter> {
 public:
  template <class T>
  using Stream = platform::rx::Observable<T>;
  struct Services {
    // The projects the user reaches in the organisation (user id, organisation id).
    std::function<Stream<std::vector<ProjectViewModel>>(const std::string&, const std::string&)> observeProjects;
    // Every task, and the orders in progress, of the organisation with this id.
    std::function<Stream<std::vector<TaskViewModel>>(const std::string& orgId)> tasksOfOrganization;
    std::function<Stream<std::vector<OrderViewModel>>(const std::string& orgId)> ordersOfOrganization;
    // A project's keys, again as they change: values translated leave a task's remaining count.
    std::function<Stream<std::vector<TranslationKeyViewModel>>(const ProjectViewModel&)> keysOfProject;
    // Each key this program saves, taken in between loads of keysOfProject.
    std::function<Stream<TranslationKeyViewModel>()> keysSavedHere;
    std::function<platform::rx::Single<ProjectViewModel>(const ProjectViewModel&)> saveProject;
    std::function<platform::rx::Single<ProjectViewModel>(const ProjectViewModel&)> deleteProject;
    // Keep the organisation's project list and key counts in the settings (organisation id, ...).
    std::function<void(const std::string&, const std::vector<ProjectViewModel>&)> saveAllProjectsUnder;
    std::function<void(const std::string&, const std::map<std::string, std::int64_t>&)> saveKeyCountsPerProject;
    std::function<void(const OrganizationViewModel&)> saveSelectedOrganization;
    std::function<void(const ProjectViewModel&)> saveSelectedProject;
    // Signals of changed permissions; the first one after binding is skipped.
    std::function<Stream<bool>()> permissionsChanged;
    // The payment customer of a newly applied organisation; the organisation as stored.
    std::function<Stream<OrganizationViewModel>(const OrganizationViewModel&)> workAfterOrgChange;
    std::function<Stream<bool>()> syncTokens;
    std::function<void()> clearTempCache;
    // The steps of a sign-out, in order (the user signing out).
    std::function<platform::rx::Single<bool>(const UserViewModel&)> deleteUser;
    std::function<platform::rx::Single<bool>(const UserViewModel&)> anonymiseUser;
    std::function<platform::rx::Single<bool>(const UserViewModel&)> removeDeviceToken;
    std::function<void()> resetLocalState;
    std::function<platform::rx::Single<bool>()> signOut;
    // Changes made here by the signed-in account that the server has not taken yet.
    std::function<std::size_t()> pendingChanges;
    // Its changes that met newer ones and wait for its answer.
    std::function<std::size_t()> heldChanges;
    std::function<void(const std::exception_ptr&, const std::string& message)> logError;
    // The wait before a sign-out's first network call; tests shorten it.
    int signOutDelayMs = 2000;
  };

  HomeAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
              std::shared_ptr<UserSettingsProvider> userSettingsProvider,
              std::shared_ptr<PermissionResolver> permissionResolver, Services services,
              std::shared_ptr<const DashboardDataConverter> dashboardDataConverter =
                  std::make_shared<DashboardDataConverterImpl>());

  const platform::rx::SchedulerPtr genericScheduler, networkScheduler;
  const std::shared_ptr<UserSettingsProvider> userSettingsProvider;
  const std::shared_ptr<PermissionResolver> permissionResolver;
  // The factory's second launch-phase publisher, not the one of the main and
  // sign-up adapters; held, nothing here uses it.
  std::shared_ptr<SignedInResponder> signedInResponder;
  const Services services;
  const std::shared_ptr<const DashboardDataConverter> dashboardDataConverter;

  const platform::rx::PublishRelay<bool> loadingSpinner;
  const platform::rx::PublishRelay<HomeProjectSelection> selectedProjectRelay;
  const platform::rx::PublishRelay<bool> createNewProjectRelay;
  const platform::rx::PublishRelay<std::exception_ptr> errorAlert;
  const platform::rx::PublishRelay<PermissionAwareEntity> userPermissionsRelay;
  const platform::rx::PublishRelay<ProjectWriteResult> didFinishCreatingNewProject;
  // In: the screen is about to show; an organisation chosen in the switcher;
  // the profile's account deletion; a project saved or deleted by the form.
  const platform::rx::PublishSubject<bool> willDisplayHomeView;
  const platform::rx::PublishSubject<OrganizationViewModel> switchOrgSubject;
  const platform::rx::PublishSubject<bool> deleteAccountSubject;
  const platform::rx::PublishSubject<EntityPayload> entityModificationSubject;
  const platform::rx::PublishSubject<OrganizationViewModel> selectedOrgSubject;
  const platform::rx::PublishRelay<bool> reloadViewRelay;
  platform::rx::DisposeBag disposeBag;

  void configureBindings();
  std::vector<platform::ui::AnyHashable> items(HomeSection section) const;
  platform::ui::DiffableSnapshot makeSnapshot() const;
  void applySnapshot(bool animatingDifferences);
  std::shared_ptr<platform::ui::DiffableDataSource> dataSource() const;
  void setDataSource(std::shared_ptr<platform::ui::DiffableDataSource> source);

  static std::string reuseIdentifier(HomeSection section);
  static std::string reuseIdentifier(platform::ui::IndexPath path) {
    return reuseIdentifier(static_cast<HomeSection>(path.section));
  }
  // The section at a content width: cards of at least their minimum width share each row.
  static platform::ui::SectionLayout sectionLayout(HomeSection section, int width);
  bool shouldHighlightItem(platform::ui::IndexPath path) const;
  void didSelectItem(platform::ui::IndexPath path);

  std::vector<ProjectOverviewViewModel> availableProjects() const;
  std::vector<TaskOverviewViewModel> availableTasks() const;
  std::vector<OrderOverviewViewModel> availableOrders() const;
  OrganizationViewModel selectedOrg() const;
  UserViewModel signedInUser() const;
  bool mayCreateProjects() const;
  // Read, write and delete of projects, as the resolver allows them in the organisation.
  std::vector<Permission> projectPermissions(const OrganizationViewModel& org) const;
  // Stores the dashboard's cards and asks for a new snapshot.
  void storeDashboardData(const DashboardData& data);

  // The spinner shows from the first step to the last; a failed step ends it.
  void signOut(bool deletingAccount);
  // What a sign-out would leave here unsent, kept for this account.
  std::size_t unsentChanges() const;
  std::size_t changesAwaitingAnswer() const;

 private:
  void applyOrgAndUser(const OrganizationViewModel& org, const UserViewModel& user);
  void bindProjectChanges();
  void bindActions();

  mutable platform::Mutex mutex_;
  std::vector<ProjectOverviewViewModel> availableProjects_ GUARDED_BY(mutex_);
  std::vector<TaskOverviewViewModel> availableTasks_ GUARDED_BY(mutex_);
  std::vector<OrderOverviewViewModel> availableOrders_ GUARDED_BY(mutex_);
  OrganizationViewModel selectedOrg_ GUARDED_BY(mutex_) = OrganizationViewModel::initEmpty();
  UserViewModel signedInUser_ GUARDED_BY(mutex_) = UserViewModel::initEmpty();
  bool isInitialLoad_ GUARDED_BY(mutex_) = true;
  std::shared_ptr<platform::ui::DiffableDataSource> dataSource_;
};

}  // namespace tavrine
