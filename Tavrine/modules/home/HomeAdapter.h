#pragma once
// The logic of the home screen: it follows the selected organisation and the
// signed-in user, keeps the organisation's project cards, builds the snapshot
// of the eight home sections, lays them out, answers selections, and stores
// the projects that the project form reports. Tasks and orders are not listed
// yet: their sections stay empty.
//
// Threads: the dashboard stream runs on the network scheduler, the snapshot is
// built and applied on the generic scheduler, selections come from the GUI
// thread; the lists sit behind a lock. Create with std::make_shared.

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Tavrine/projects/ProjectRows.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/ListAdapterServices.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/SectionLayout.h"

namespace tavrine {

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

class HomeAdapter : public std::enable_shared_from_this<HomeAdapter> {
 public:
  struct Services {
    // The projects the user reaches in the organisation (user id, organisation id).
    std::function<platform::rx::Observable<std::vector<ProjectViewModel>>(const std::string&, const std::string&)>
        observeProjects;
    std::function<platform::rx::Single<ProjectViewModel>(const ProjectViewModel&)> saveProject;
    std::function<platform::rx::Single<ProjectViewModel>(const ProjectViewModel&)> deleteProject;
    // Keeps the organisation's project list in the settings (organisation id, projects).
    std::function<void(const std::string&, const std::vector<ProjectViewModel>&)> saveAllProjectsUnder;
    std::function<void(const std::exception_ptr&, const std::string& message)> logError;
  };

  HomeAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
              std::shared_ptr<UserSettingsProvider> userSettingsProvider,
              std::shared_ptr<PermissionResolver> permissionResolver, Services services);

  const platform::rx::SchedulerPtr genericScheduler, networkScheduler;
  const std::shared_ptr<UserSettingsProvider> userSettingsProvider;
  const std::shared_ptr<PermissionResolver> permissionResolver;
  const Services services;

  const platform::rx::PublishRelay<bool> loadingSpinner;
  const platform::rx::PublishRelay<ProjectViewModel> selectedProjectRelay;
  const platform::rx::PublishRelay<bool> createNewProjectRelay;
  const platform::rx::PublishRelay<std::exception_ptr> errorAlert;
  const platform::rx::PublishRelay<ProjectWriteResult> didFinishCreatingNewProject;
  // From the project form: a project saved or deleted.
  const platform::rx::PublishSubject<EntityPayload> entityModificationSubject;
  const platform::rx::PublishRelay<bool> reloadViewRelay;
  platform::rx::DisposeBag disposeBag;

  void configureBindings();
  std::vector<platform::ui::AnyHashable> items(HomeSection section) const;
  platform::ui::DiffableSnapshot makeSnapshot() const;
  void applySnapshot(bool animatingDifferences);
  std::shared_ptr<platform::ui::DiffableDataSource> dataSource() const;
  void setDataSource(std::shared_ptr<platform::ui::DiffableDataSource> source);

  static std::string reuseIdentifier(HomeSection section);
  // The section at a content width: cards of at least 289 x 208 share each row.
  static platform::ui::SectionLayout sectionLayout(HomeSection section, int width);
  bool shouldHighlightItem(platform::ui::IndexPath path) const;
  void didSelectItem(platform::ui::IndexPath path);

  std::vector<ProjectOverviewViewModel> availableProjects() const;
  bool mayCreateProjects() const;
  // Stores the dashboard's project cards and asks for a new snapshot.
  void storeProjects(const std::vector<ProjectViewModel>& projects);

 private:
  void applyOrgAndUser(const OrganizationViewModel& org, const UserViewModel& user);
  void bindProjectChanges();

  mutable std::mutex mutex_;
  std::vector<ProjectOverviewViewModel> availableProjects_;
  OrganizationViewModel selectedOrg_ = OrganizationViewModel::initEmpty();
  UserViewModel signedInUser_ = UserViewModel::initEmpty();
  bool isInitialLoad_ = true;
  std::shared_ptr<platform::ui::DiffableDataSource> dataSource_;
};

}  // namespace tavrine
