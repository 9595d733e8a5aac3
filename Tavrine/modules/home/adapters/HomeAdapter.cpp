/*
 * Turns the selected organisation and the signed-in user into the snapshot on the screen.
 * configureBindings sets up the subscriptions: a new pair of organisation and user starts a load,
 * storeDashboardData puts the resulting cards behind the mutex, and a debounced request on
 * reloadViewRelay makes applySnapshot rebuild the sections from those stored lists. Selections are
 * answered from the same lists, by section and item number. configureBindings needs an adapter
 * already owned by a shared_ptr, because the callbacks reach it through weak_from_this, and their
 * subscriptions last as long as disposeBag.
 */
#include "Tavrine/modules/home/adapters/HomeAdapter.h"

#include "Tavrine/members/ProjectActionRules.h"

#include <chrono>
#include <cstdio>

#include "Tavrine/ui_kit/OptionRows.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

namespace {

HeaderWithTitleViewModel header(const char* key) {
  HeaderWithTitleViewModel h;
  h.titleText = localized(key);
  h.referencingSection = -1;
  return h;
}

// The unit the load is keyed on. sameAs compares the whole view models with their own equality,
// whereas the work after an organisation change in bindActions goes by the id alone.
struct OrgAndUser {
  OrganizationViewModel org;
  UserViewModel user;
  bool isEmpty() const { return org.id.empty() || user.id.empty(); }
  bool sameAs(const OrgAndUser& other) const { return org == other.org && user == other.user; }
};

// Flushed line by line, so that the output shows at once even where stdout is a pipe or a file and
// would be buffered in blocks.
void console(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Delivers one empty list instead of ending without a value, so that whoever waits for a first
// list gets one when the service is not set.
template <class T>
rx::Observable<std::vector<T>> noneYet() {
  return rx::Observable<std::vector<T>>::just({});
}

}  // namespace

// Only stores its arguments. Subscribing has to wait for configureBindings, since weak_from_this
// yields an empty pointer while no shared_ptr owns the object.
HomeAdapter::HomeAdapter(rx::SchedulerPtr generic, rx::SchedulerPtr network,
                         std::shared_ptr<UserSettingsProvider> settings, std::shared_ptr<PermissionResolver> resolver,
                         Services s, std::shared_ptr<const DashboardDataConverter> converter)
    : genericScheduler(std::move(generic)),
      networkScheduler(std::move(network)),
      userSettingsProvider(std::move(settings)),
      permissionResolver(std::move(resolver)),
      services(std::move(s)),
      dashboardDataConverter(std::move(converter)) {}

// The caller gets its own shared_ptr, so the source stays alive while in use even if signOut
// detaches it at the same moment.
std::shared_ptr<ui::DiffableDataSource> HomeAdapter::dataSource() const {
  platform::MutexLock lock(mutex_);
  return dataSource_;
}

void HomeAdapter::setDataSource(std::shared_ptr<ui::DiffableDataSource> source) {
  platform::MutexLock lock(mutex_);
  dataSource_ = std::move(source);
}

// Like the getters below, returns a copy made under the lock: the caller can walk it without
// holding the mutex, but two calls may give different lists.
std::vector<ProjectOverviewViewModel> HomeAdapter::availableProjects() const {
  platform::MutexLock lock(mutex_);
  return availableProjects_;
}

std::vector<TaskOverviewViewModel> HomeAdapter::availableTasks() const {
  platform::MutexLock lock(mutex_);
  return availableTasks_;
}

std::vector<OrderOverviewViewModel> HomeAdapter::availableOrders() const {
  platform::MutexLock lock(mutex_);
  return availableOrders_;
}

OrganizationViewModel HomeAdapter::selectedOrg() const {
  platform::MutexLock lock(mutex_);
  return selectedOrg_;
}

UserViewModel HomeAdapter::signedInUser() const {
  platform::MutexLock lock(mutex_);
  return signedInUser_;
}

// Asked afresh for the organisation selected at the time of the call; without a resolver the
// answer is no.
bool HomeAdapter::mayCreateProjects() const {
  return permissionResolver && mayCreateProject(*permissionResolver, selectedOrg().id);
}

// The right to write stands for deleting too: an organisation that can be read and written gives
// read, write and delete_, one that can only be read gives read alone. Without a resolver the list
// is empty.
std::vector<Permission> HomeAdapter::projectPermissions(const OrganizationViewModel& org) const {
  std::vector<Permission> out;
  if (!permissionResolver) return out;
  if (permissionResolver->canReadInOrg(EntityType::project, org.id)) out.push_back(Permission::read);
  if (permissionResolver->canWriteInOrg(EntityType::project, org.id)) {
    out.push_back(Permission::write);
    out.push_back(Permission::delete_);
  }
  return out;
}

void HomeAdapter::configureBindings() {
  // The subscriptions live in disposeBag, a member of this object, so callbacks holding a strong
  // pointer would keep the adapter alive through itself.
  std::weak_ptr<HomeAdapter> weak = weak_from_this();
  if (services.clearTempCache) services.clearTempCache();
  // Requests less than 500 ms apart become one snapshot, with the animation flag of the last one.
  // For example, false at 0 ms and true at 200 ms give a single animated snapshot at 700 ms.
  reloadViewRelay.asObservable()
      .observeOn(genericScheduler)
      .debounce(std::chrono::milliseconds(500), genericScheduler)
      .subscribe([weak](bool animated) {
        if (auto self = weak.lock()) self->applySnapshot(animated);
      })
      .disposed(disposeBag);
  // Has to come before the stream below is subscribed: that stream sends the organisation through
  // selectedOrgSubject, which does not replay, so a listener added later could miss the first one.
  bindActions();

  auto settings = userSettingsProvider;
  auto network = networkScheduler;
  auto last = std::make_shared<std::optional<OrgAndUser>>();  // the network scheduler's alone
  // The value itself is ignored; what counts is that it changed. A repeated value is dropped, and
  // a change subscribes to the settings again, where the filter below stops a pair that is already
  // applied.
  permissionResolver->membershipReady()
      .observeOn(networkScheduler)
      .distinctUntilChanged()
      .doOnNext([weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        console("home adapter has detected membership ready event");
        bool initial;
        {
          // The flag is copied and the lock released before the relay is used, because subscribers
          // run inside accept and may call getters that take the same lock.
          platform::MutexLock lock(self->mutex_);
          initial = self->isInitialLoad_;
        }
        // Only until the first data has been stored; after that applyOrgAndUser raises the spinner
        // for each new pair.
        if (initial) self->loadingSpinner.accept(true);
      })
      .flatMapLatest([settings, network](bool) {
        // combineLatest waits until both streams have delivered a value. Moving the pairs to the
        // network scheduler here is what keeps the filter, and with it last, on that scheduler.
        return rx::combineLatest(settings->selectedOrganization(), settings->signedInUser()).observeOn(network);
      })
      .map([](const std::tuple<OrganizationViewModel, UserViewModel>& pair) {
        return OrgAndUser{std::get<0>(pair), std::get<1>(pair)};
      })
      .filter([last](const OrgAndUser& pair) {
        if (pair.isEmpty()) {
          console("either organization or user is empty. this should happen when the user signs out or when the user "
                  "switches orgs.");
          // last is left as it was. After o1/u1, an empty pair and o1/u1 again, the third pair
          // equals last and is dropped. As the filter sits ahead of flatMapLatest, the empty pair
          // does not cancel the load of o1 either.
          return false;
        }
        // A pair coming back after an empty one is not applied again.
        if (*last && (*last)->sameAs(pair)) return false;
        *last = pair;
        return true;
      })
      .flatMapLatest([weak, network](const OrgAndUser& pair) -> rx::Observable<DashboardData> {
        // flatMapLatest drops the streams of the previous pair when a new one comes, so a late
        // list of the old organisation cannot replace the cards of the new one.
        auto self = weak.lock();
        if (!self || !self->services.observeProjects) return rx::Observable<DashboardData>::empty();
        console("home adapter has detected either selected org or user change");
        console("selected org details: id " + pair.org.id + ", name " + pair.org.name);
        console("signed-in user details: id " + pair.user.id);
        // Done before the load is subscribed, so that selectedOrg and the permissions that depend
        // on it already match when the first projects arrive.
        self->applyOrgAndUser(pair.org, pair.user);
        const auto org = pair.org;
        auto saveList = self->services.saveAllProjectsUnder;
        auto saveCounts = self->services.saveKeyCountsPerProject;
        // Each list is tagged with the organisation it was requested for, so the saving below does
        // not depend on what is selected by the time it arrives.
        auto groupings = self->services.observeProjects(pair.user.id, org.id)
                             .observeOn(network)
                             .map([org](const std::vector<ProjectViewModel>& projects) {
                               return ProjectsUnderOrganization{org, projects};
                             })
                             .doOnNext([saveList, saveCounts](const ProjectsUnderOrganization& grouping) {
                               // Both saves see each delivered list, an empty one included, before
                               // it goes on into the dashboard data.
                               if (saveList) saveList(grouping.org.id, grouping.projects);
                               if (!saveCounts) return;
                               // A project listed twice keeps its first count.
                               std::map<std::string, std::int64_t> counts;
                               for (const auto& p : grouping.projects) counts.emplace(p.id, p.keysCount);
                               saveCounts(grouping.org.id, counts);
                             });
        DashboardSources sources;
        auto tasks = self->services.tasksOfOrganization;
        auto orders = self->services.ordersOfOrganization;
        // The service is copied into the callback and checked when it is called, so a missing one
        // means no tasks instead of a call to an empty function.
        sources.tasksOfOrganization = [tasks, network](const std::string& orgId) {
          return tasks ? tasks(orgId).observeOn(network) : noneYet<TaskViewModel>();
        };
        sources.ordersOfOrganization = [orders, network](const std::string& orgId) {
          return orders ? orders(orgId).observeOn(network) : noneYet<OrderViewModel>();
        };
        sources.networkScheduler = network;
        sources.keysOfProject = self->services.keysOfProject;
        sources.keysSavedHere = self->services.keysSavedHere;
        auto converter = self->dashboardDataConverter;
        return projectsTasksAndOrders(groupings, pair.user, sources)
            .map([converter](const ProjectsTasksAndOrdersWithinOrg& within) { return converter->convert(within); });
      })
      .subscribe(
          [weak](const DashboardData& data) {
            if (auto self = weak.lock()) self->storeDashboardData(data);
          },
          [weak](std::exception_ptr error) {
            // An error ends the stream, so storeDashboardData will not follow and the spinner has
            // to be lowered here.
            auto self = weak.lock();
            if (!self) return;
            if (self->services.logError)
              self->services.logError(error, "Home screen cannot load the projects for the selected organization");
            self->loadingSpinner.accept(false);
          })
      .disposed(disposeBag);
  bindProjectChanges();
}

// Runs on the network scheduler for each pair that passed the filter. The organisation and the
// user are replaced under one lock, and the relays fire only after it is released.
void HomeAdapter::applyOrgAndUser(const OrganizationViewModel& org, const UserViewModel& user) {
  bool initial;
  {
    platform::MutexLock lock(mutex_);
    initial = isInitialLoad_;
    selectedOrg_ = org;
    signedInUser_ = user;
  }
  // On the first load the spinner is already up, raised by the membership event.
  if (!initial) loadingSpinner.accept(true);
  // Starts the work after an organisation change that bindActions subscribed.
  selectedOrgSubject.onNext(org);
  PermissionAwareEntity permissions;
  permissions.entityType = EntityType::project;
  permissions.displayPurpose = PermissionAwareEntity::DisplayPurpose::inspect;
  permissions.permissions = projectPermissions(org);
  userPermissionsRelay.accept(permissions);
}

// The three lists change under one lock, and the initial flag is read and cleared in the same
// step, so only one call can count as the first.
void HomeAdapter::storeDashboardData(const DashboardData& data) {
  bool initial;
  {
    platform::MutexLock lock(mutex_);
    availableProjects_ = data.projects;
    availableTasks_ = data.tasks;
    availableOrders_ = data.orders;
    initial = isInitialLoad_;
    isInitialLoad_ = false;
  }
  // The first data appears without animation and later data with it: initial is true once, which
  // sends false, and from then on true is sent.
  reloadViewRelay.accept(!initial);
  loadingSpinner.accept(false);
}

// What the rest of the program asks of the home screen: the organisation
// switch, the account deletion, the work after an organisation change, the
// push tokens, permission changes and the cleared project selection.
void HomeAdapter::bindActions() {
  std::weak_ptr<HomeAdapter> weak = weak_from_this();
  // The chosen organisation is only stored here. A load starts when userSettingsProvider delivers
  // the organisation, not from this subject.
  auto saveOrg = services.saveSelectedOrganization;
  switchOrgSubject.asObservable()
      .observeOn(networkScheduler)
      .subscribe([saveOrg](const OrganizationViewModel& org) {
        if (saveOrg) saveOrg(org);
      })
      .disposed(disposeBag);
  deleteAccountSubject.asObservable()
      .observeOn(networkScheduler)
      .subscribe([weak](bool) {
        if (auto self = weak.lock()) self->signOut(true);
      })
      .disposed(disposeBag);
  if (auto work = services.workAfterOrgChange) {
    auto network = networkScheduler;
    // Compared by id, so a change of the user or of the organisation's other fields does not run
    // the work again. Work still running for the organisation before is dropped when the next id
    // comes.
    selectedOrgSubject.asObservable()
        .observeOn(networkScheduler)
        .distinctUntilChanged([](const OrganizationViewModel& a, const OrganizationViewModel& b) { return a.id == b.id; })
        .flatMapLatest([work, network](const OrganizationViewModel& org) {
          console("started performing async work after org change: " + org.name);
          return work(org).observeOn(network);
        })
        .subscribe([](const OrganizationViewModel& org) {
          console("finished performing async work after org change: " + org.name);
        },
                   [](std::exception_ptr error) {
                     // Stays as it is when the thrown object is not a std::exception; rethrowing
                     // is the way to get at what an exception_ptr holds.
                     std::string text = "unknown error";
                     try {
                       std::rethrow_exception(error);
                     } catch (const std::exception& e) {
                       text = e.what();
                     } catch (...) {
                     }
                     console("damn - this errored out: " + text);
                   })
        .disposed(disposeBag);
  }
  // A failed sync is dropped without a message and leaves the other bindings as they are.
  if (services.syncTokens)
    services.syncTokens()
        .subscribe([](bool) { console("user's notification tokens have been synced"); }, [](std::exception_ptr) {})
        .disposed(disposeBag);
  // A new snapshot is enough, with no new load, because items asks mayCreateProjects again each
  // time. Of three signals the second and third ask for a reload, and if they come within 500 ms
  // they share one snapshot.
  if (services.permissionsChanged)
    services.permissionsChanged()
        .skip(1)
        .subscribe([weak](bool) {
          if (auto self = weak.lock()) self->reloadViewRelay.accept(true);
        })
        .disposed(disposeBag);
  // There is no observeOn in this subscription, so the clearing runs inside onNext and is finished
  // before the screen's call returns.
  auto saveProject = services.saveSelectedProject;
  // Cleared in the order home shows: a project card picked at once after it
  // would otherwise be selected first and then cleared by a late reset.
  willDisplayHomeView.asObservable()
      .subscribe([saveProject](bool) {
        if (saveProject) saveProject(ProjectViewModel::makeEmpty());
      })
      .disposed(disposeBag);
}

// Without the service the count is 0, which a caller cannot tell apart from nothing being pending.
std::size_t HomeAdapter::unsentChanges() const { return services.pendingChanges ? services.pendingChanges() : 0; }
std::size_t HomeAdapter::changesAwaitingAnswer() const { return services.heldChanges ? services.heldChanges() : 0; }

// Runs as a chain: wait, delete the account if asked, remove the device token, clear what is held
// here, sign out. An error skips the remaining steps, so a failed account deletion leaves the data
// source, the local state and the session as they were.
void HomeAdapter::signOut(bool deletingAccount) {
  std::weak_ptr<HomeAdapter> weak = weak_from_this();
  loadingSpinner.accept(true);
  // Taken before the delay, so the later steps work with the user who asked to sign out, whatever
  // the adapter holds by then.
  const auto user = signedInUser();
  auto s = services;
  // Wraps a step so that it runs only while the adapter still exists, and counts as done when its
  // function is empty. The bool of the step before is not looked at: only an error stops the
  // chain.
  auto step = [weak](const std::function<rx::Single<bool>()>& next) {
    return [weak, next](bool) {
      if (!weak.lock()) return rx::Single<bool>::error(std::make_exception_ptr(std::runtime_error("home closed")));
      return next ? next() : rx::Single<bool>::just(true);
    };
  };
  rx::Single<bool>::just(true)
      .observeOn(genericScheduler)
      .delay(std::chrono::milliseconds(s.signOutDelayMs), genericScheduler)
      .flatMap(step([s, user, deletingAccount]() -> rx::Single<bool> {
        // An ordinary sign-out passes straight through. Anonymising hangs on the deletion: it runs
        // after deleteUser succeeds, and not at all when deleteUser is not set.
        if (!deletingAccount || !s.deleteUser) return rx::Single<bool>::just(true);
        auto anonymise = s.anonymiseUser;
        return s.deleteUser(user).flatMap([anonymise, user](bool) {
          return anonymise ? anonymise(user) : rx::Single<bool>::just(true);
        });
      }))
      // The token's removal is written here and goes out with the account's
      // other changes: a sign-out neither waits for the server nor ends on its failure.
      .flatMap(step([s, user]() {
        return s.removeDeviceToken ? s.removeDeviceToken(user).catchAndReturn(true) : rx::Single<bool>::just(true);
      }))
      .flatMap(step([weak, s]() {
        // Detached before the local state is reset: a snapshot still waiting in the debounce then
        // finds no source, and the screen is not redrawn from half-cleared data.
        if (auto self = weak.lock()) self->setDataSource(nullptr);
        if (s.resetLocalState) s.resetLocalState();
        return s.signOut ? s.signOut() : rx::Single<bool>::just(true);
      }))
      .observeOn(genericScheduler)
      .subscribe(
          [weak](bool) {
            if (auto self = weak.lock()) self->loadingSpinner.accept(false);
          },
          [weak](std::exception_ptr) {
            if (auto self = weak.lock()) self->loadingSpinner.accept(false);
          })
      .disposed(disposeBag);
}

// The project form reports a saved or deleted project; the result of a save
// goes back to the form's opener.
void HomeAdapter::bindProjectChanges() {
  std::weak_ptr<HomeAdapter> weak = weak_from_this();
  entityModificationSubject.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const EntityPayload& payload) {
        auto self = weak.lock();
        // Payloads that carry nothing, something other than a project, or a mode other than saving
        // and deleting are passed over without an answer.
        if (!self || payload.data.empty()) return;
        const auto* project = payload.data.front().as<ProjectViewModel>();
        if (!project) return;
        const bool deleting = payload.transactionMode == TransactionMode::delete_;
        if (!deleting && payload.transactionMode != TransactionMode::createOrUpdate) return;
        const auto& write = deleting ? self->services.deleteProject : self->services.saveProject;
        if (!write) return;
        // Only a save shows the spinner; a deletion runs in the background, and the callbacks
        // below keep to the same distinction when lowering it.
        if (!deleting) self->loadingSpinner.accept(true);
        // The payload is only borrowed for this callback, while the write may answer later, so the
        // project is copied.
        const ProjectViewModel sent = *project;
        // Each write has a subscription of its own: a failed one does not end the listening for
        // further payloads, and a second save does not cancel the first.
        write(sent)
            .observeOn(self->genericScheduler)
            .subscribe(
                [weak, deleting, sent](const ProjectViewModel&) {
                  auto self = weak.lock();
                  if (!self || deleting) return;
                  self->loadingSpinner.accept(false);
                  // The opener gets the project as the form sent it, not the one the write
                  // returned.
                  self->didFinishCreatingNewProject.accept(sent);
                },
                [weak, deleting](std::exception_ptr error) {
                  auto self = weak.lock();
                  if (!self) return;
                  if (!deleting) self->loadingSpinner.accept(false);
                  // Both kinds of failure raise the alert, but only a failed save is also a result
                  // for the form's opener.
                  self->errorAlert.accept(error);
                  if (!deleting) self->didFinishCreatingNewProject.accept(error);
                })
            .disposed(self->disposeBag);
      })
      .disposed(disposeBag);
}

// A section with nothing to show returns an empty list, and that is how it disappears from the
// screen. With two projects, no tasks and one order, sections 0 to 7 hold 0, 1, 2, 0, 0, 1, 1 and
// 1 items.
std::vector<ui::AnyHashable> HomeAdapter::items(HomeSection section) const {
  std::vector<ui::AnyHashable> out;
  switch (section) {
    case HomeSection::noProjectsAvailable:
      if (availableProjects().empty()) out.emplace_back(CreateProjectViewModel::forPermission(mayCreateProjects()));
      break;
    case HomeSection::yourProjectsTitle:
      if (!availableProjects().empty()) out.emplace_back(header("your_projects"));
      break;
    case HomeSection::projects:
      for (const auto& p : availableProjects()) out.emplace_back(p);
      break;
    case HomeSection::yourTasksTitle:
      if (!availableTasks().empty()) out.emplace_back(header("your_tasks"));
      break;
    case HomeSection::tasks:
      for (const auto& t : availableTasks()) out.emplace_back(t);
      break;
    case HomeSection::separator2:
      if (!availableOrders().empty()) out.emplace_back(SeparatorAlignment::none);
      break;
    case HomeSection::pendingOrdersTitle:
      if (!availableOrders().empty()) out.emplace_back(header("in_progress_orders"));
      break;
    case HomeSection::orders:
      for (const auto& o : availableOrders()) out.emplace_back(o);
      break;
  }
  return out;
}

// Empty sections are appended too, so a section's position equals its HomeSection value, which
// shouldHighlightItem and didSelectItem rely on when they cast path.section. Were the empty ones
// left out in the case of two projects, no tasks and one order, the orders would sit at position 4
// and be taken for tasks.
ui::DiffableSnapshot HomeAdapter::makeSnapshot() const {
  ui::DiffableSnapshot snapshot;
  // The cast needs the enum to run from 0 without gaps and homeSectionCount to match it; a new
  // section means changing both.
  for (int i = 0; i < homeSectionCount; ++i) {
    const auto section = static_cast<HomeSection>(i);
    snapshot.appendSections({ui::AnyHashable(section)});
    snapshot.appendItems(items(section), ui::AnyHashable(section));
  }
  return snapshot;
}

// Without a data source, as after signOut has detached it, the snapshot is simply dropped.
void HomeAdapter::applySnapshot(bool animatingDifferences) {
  auto snapshot = makeSnapshot();
  if (auto source = dataSource()) source->apply(std::move(snapshot), animatingDifferences);
}

// The three title sections share the default, and so would a new section that is not given a case.
std::string HomeAdapter::reuseIdentifier(HomeSection section) {
  switch (section) {
    case HomeSection::noProjectsAvailable: return "CreateProjectCell";
    case HomeSection::projects: return "ProjectOverviewCell";
    case HomeSection::tasks: return "TaskOverviewCell";
    case HomeSection::separator2: return "SeparatorCCell";
    case HomeSection::orders: return "OrderOverviewCell";
    default: return "JumboHeaderCCell";
  }
}

ui::SectionLayout HomeAdapter::sectionLayout(HomeSection section, int width) {
  auto rows = [width](int minimum, int height) {
    // 30 is the left and right inset together, and each card counts with a gap of 15. At width
    // 1000, project cards give 970 / 304 = 3 columns and order cards 970 / 219 = 4. At width 300
    // the division gives 0, and max keeps one column, narrower than the minimum.
    const int columns = std::max(1, (width - 30) / (minimum + 15));
    auto l = ui::SectionLayout::columns(columns, height, 15);
    l.contentInsets = {0, 15, 0, 15};
    return l;
  };
  auto full = [](int height, bool estimated) {
    auto l = ui::SectionLayout::list(height, estimated);
    l.contentInsets = {0, 15, 0, 15};
    l.lineSpacing = 15;
    return l;
  };
  switch (section) {
    case HomeSection::noProjectsAvailable: return full(231, true);
    case HomeSection::projects: return rows(289, 208);
    // The task and order cards show three lines and a date: rows as tall as those,
    // not the height of the project cards' eight lines.
    case HomeSection::tasks: return rows(231, 132);
    case HomeSection::orders: return rows(204, 150);
    case HomeSection::separator2: return full(45, false);
    default: return full(58, false);
  }
}

// Titles, the separator and section numbers outside the enum end in the default and do not react.
// The card for a new project is the one whose answer depends on the permission.
bool HomeAdapter::shouldHighlightItem(ui::IndexPath path) const {
  switch (static_cast<HomeSection>(path.section)) {
    case HomeSection::projects:
    case HomeSection::tasks:
    case HomeSection::orders: return true;
    case HomeSection::noProjectsAvailable: return mayCreateProjects();
    default: return false;
  }
}

void HomeAdapter::didSelectItem(ui::IndexPath path) {
  switch (static_cast<HomeSection>(path.section)) {
    case HomeSection::noProjectsAvailable:
      createNewProjectRelay.accept(true);
      break;
    case HomeSection::projects: {
      // One copy serves both the bounds check and the access; asking twice could check one list
      // and read from another.
      const auto projects = availableProjects();
      // The lists may change before the snapshot reaches the screen.
      if (path.item >= 0 && path.item < static_cast<int>(projects.size()))
        selectedProjectRelay.accept({projects[path.item].project, std::nullopt});
      break;
    }
    case HomeSection::tasks: {
      const auto tasks = availableTasks();
      if (path.item < 0 || path.item >= static_cast<int>(tasks.size())) break;
      // Refers into the local copy tasks, which lives until the end of this case.
      const TaskViewModel& task = tasks[path.item].associatedTask;
      // A task opens through its project: if no listed project has its projectId, nothing is sent.
      // The loop stops at the first match, so one tap sends one selection even if a project is
      // listed twice.
      for (const auto& p : availableProjects())
        if (p.project.id == task.projectId) {
          selectedProjectRelay.accept({p.project, task});
          break;
        }
      break;
    }
    default:
      break;
  }
}

}  // namespace tavrine
