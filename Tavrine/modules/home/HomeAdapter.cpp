/*
 * Follows the selected organisation and user through one reactive chain and turns the resulting
 * projects into cards and list snapshots. Membership readiness starts the chain, a changed
 * organisation and user pair opens a new project stream, and storeProjects keeps its cards and
 * requests a reload. The reload is debounced, then makeSnapshot asks items for each section and
 * applySnapshot hands the result to the data source. A second chain writes the projects reported
 * by the form. The mutex guards the cards, the current pair, the first-load flag and the data
 * source, and is released before a relay is fired.
 */
#include "Tavrine/modules/home/HomeAdapter.h"

#include <chrono>

#include "Tavrine/ui_kit/OptionRows.h"
#include "platform/ui/DiffableDataSource.h"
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

struct OrgAndUser {
  OrganizationViewModel org;
  UserViewModel user;
  // One missing id is enough to hold the pair back, since the project stream needs both.
  bool isEmpty() const { return org.id.empty() || user.id.empty(); }
  bool sameAs(const OrgAndUser& other) const { return org == other.org && user == other.user; }
};

}  // namespace

HomeAdapter::HomeAdapter(rx::SchedulerPtr generic, rx::SchedulerPtr network,
                         std::shared_ptr<UserSettingsProvider> settings, std::shared_ptr<PermissionResolver> resolver,
                         Services s)
    : genericScheduler(std::move(generic)),
      networkScheduler(std::move(network)),
      userSettingsProvider(std::move(settings)),
      permissionResolver(std::move(resolver)),
      services(std::move(s)) {}

std::shared_ptr<ui::DiffableDataSource> HomeAdapter::dataSource() const {
  // The caller gets its own shared pointer, so a source replaced meanwhile stays alive until the
  // caller is done with it.
  std::lock_guard lock(mutex_);
  return dataSource_;
}

void HomeAdapter::setDataSource(std::shared_ptr<ui::DiffableDataSource> source) {
  std::lock_guard lock(mutex_);
  dataSource_ = std::move(source);
}

std::vector<ProjectOverviewViewModel> HomeAdapter::availableProjects() const {
  std::lock_guard lock(mutex_);
  return availableProjects_;
}

bool HomeAdapter::mayCreateProjects() const {
  std::string orgId;
  {
    // Only the id is copied under the lock, so the resolver is not called while the mutex is held.
    std::lock_guard lock(mutex_);
    orgId = selectedOrg_.id;
  }
  return permissionResolver && permissionResolver->canWriteInOrg(EntityType::project, orgId);
}

void HomeAdapter::configureBindings() {
  // The subscriptions sit in the adapter's own disposeBag, so a strong capture would keep the
  // adapter alive through itself. A shared_ptr must already own the adapter here, which rules out
  // a call from the constructor. Each call adds another set of subscriptions.
  std::weak_ptr<HomeAdapter> weak = weak_from_this();
  // Requests closer than 500 ms collapse into one, and the last flag wins: requests at 0 and 300
  // ms give a single snapshot at about 800 ms.
  reloadViewRelay.asObservable()
      .observeOn(genericScheduler)
      .debounce(std::chrono::milliseconds(500), genericScheduler)
      .subscribe([weak](bool animated) {
        if (auto self = weak.lock()) self->applySnapshot(animated);
      })
      .disposed(disposeBag);

  auto settings = userSettingsProvider;
  auto network = networkScheduler;
  // Lives outside the inner streams, so it outlasts a new membership value: the same pair coming
  // again does not reopen the project stream.
  auto last = std::make_shared<std::optional<OrgAndUser>>();  // the network scheduler's alone
  // The boolean only triggers the chain; its value is not looked at, and equal values in a row are
  // dropped.
  permissionResolver->membershipReady()
      .observeOn(networkScheduler)
      .distinctUntilChanged()
      .doOnNext([weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        bool initial;
        {
          std::lock_guard lock(self->mutex_);
          initial = self->isInitialLoad_;
        }
        // Covers the wait before the first projects arrive. Once they have, applyOrgAndUser raises
        // the spinner instead.
        if (initial) self->loadingSpinner.accept(true);
      })
      .flatMapLatest([settings, network](bool) {
        // Emits once both values are known, then whenever either changes, so a switch of both can
        // pass through a mixed pair.
        return rx::combineLatest(settings->selectedOrganization(), settings->signedInUser()).observeOn(network);
      })
      .map([](const std::tuple<OrganizationViewModel, UserViewModel>& pair) {
        return OrgAndUser{std::get<0>(pair), std::get<1>(pair)};
      })
      .filter([last](const OrgAndUser& pair) {
        // An empty pair returns before the last one is overwritten. For the sequence A, empty, A
        // only the first A passes.
        if (pair.isEmpty()) return false;
        if (*last && (*last)->sameAs(pair)) return false;
        *last = pair;
        return true;
      })
      .flatMapLatest([weak, network](const OrgAndUser& pair) {
        auto self = weak.lock();
        if (!self || !self->services.observeProjects) return rx::Observable<std::vector<ProjectViewModel>>::empty();
        // Stored before the projects are observed, so permission questions already refer to the
        // new organisation when its cards arrive. A newer pair makes flatMapLatest drop this
        // stream, so late projects of the former organisation are not stored.
        self->applyOrgAndUser(pair.org, pair.user);
        const auto orgId = pair.org.id;
        auto save = self->services.saveAllProjectsUnder;
        return self->services.observeProjects(pair.user.id, orgId)
            .observeOn(network)
            .doOnNext([save, orgId](const std::vector<ProjectViewModel>& projects) {
              // Runs ahead of storeProjects for the same list, under the id captured with this
              // stream and not the currently selected one.
              if (save) save(orgId, projects);
            });
      })
      .subscribe(
          [weak](const std::vector<ProjectViewModel>& projects) {
            if (auto self = weak.lock()) self->storeProjects(projects);
          },
          [weak](std::exception_ptr error) {
            auto self = weak.lock();
            if (!self) return;
            if (self->services.logError)
              self->services.logError(error, "Home screen cannot load the projects for the selected organization");
            // No storeProjects call follows an error, so the spinner has to be lowered here. The
            // cards already held stay.
            self->loadingSpinner.accept(false);
          })
      .disposed(disposeBag);
  bindProjectChanges();
}

void HomeAdapter::applyOrgAndUser(const OrganizationViewModel& org, const UserViewModel& user) {
  bool initial;
  {
    std::lock_guard lock(mutex_);
    initial = isInitialLoad_;
    selectedOrg_ = org;
    signedInUser_ = user;
  }
  if (!initial) loadingSpinner.accept(true);
}

void HomeAdapter::storeProjects(const std::vector<ProjectViewModel>& projects) {
  std::vector<ProjectOverviewViewModel> cards;
  cards.reserve(projects.size());
  // Built before the lock is taken, so readers wait only for the move.
  for (const auto& p : projects) cards.push_back(ProjectOverviewViewModel::of(p));
  bool initial;
  {
    std::lock_guard lock(mutex_);
    availableProjects_ = std::move(cards);
    // The old value is read before it is cleared: the first load requests a reload without
    // animation, later ones with it.
    initial = isInitialLoad_;
    isInitialLoad_ = false;
  }
  // The spinner goes off at once, while the snapshot still waits for the debounce.
  reloadViewRelay.accept(!initial);
  loadingSpinner.accept(false);
}

// The project form reports a saved or deleted project; the result of a save
// goes back to the form's opener.
void HomeAdapter::bindProjectChanges() {
  std::weak_ptr<HomeAdapter> weak = weak_from_this();
  entityModificationSubject.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const EntityPayload& payload) {
        auto self = weak.lock();
        if (!self || payload.data.empty()) return;
        // Only the first entry is considered, and one that does not yield a project is ignored.
        const auto* project = payload.data.front().as<ProjectViewModel>();
        if (!project) return;
        const bool deleting = payload.transactionMode == TransactionMode::delete_;
        // A reference into the adapter's services, valid because self holds the adapter for the
        // whole call.
        const auto& write = deleting ? self->services.deleteProject : self->services.saveProject;
        if (!write) return;
        write(*project)
            .observeOn(self->genericScheduler)
            .subscribe(
                [weak, deleting](const ProjectViewModel& stored) {
                  auto self = weak.lock();
                  // A finished deletion is not announced here; a finished save hands on the
                  // project as the service returned it.
                  if (self && !deleting) self->didFinishCreatingNewProject.accept(stored);
                },
                [weak, deleting](std::exception_ptr error) {
                  auto self = weak.lock();
                  if (!self) return;
                  // A failed save reaches both the form's opener and the alert, a failed deletion
                  // the alert alone.
                  if (!deleting) self->didFinishCreatingNewProject.accept(error);
                  self->errorAlert.accept(error);
                })
            .disposed(self->disposeBag);
      })
      .disposed(disposeBag);
}

std::vector<ui::AnyHashable> HomeAdapter::items(HomeSection section) const {
  const auto projects = availableProjects();
  std::vector<ui::AnyHashable> out;
  switch (section) {
    case HomeSection::noProjectsAvailable:
      // The list is either empty or not, so this card never appears together with the title and
      // the project cards below. Its permission is the one held when the snapshot is built.
      if (projects.empty()) out.emplace_back(CreateProjectViewModel::forPermission(mayCreateProjects()));
      break;
    case HomeSection::yourProjectsTitle:
      if (!projects.empty()) out.emplace_back(header("your_projects"));
      break;
    case HomeSection::projects:
      for (const auto& p : projects) out.emplace_back(p);
      break;
    default:
      break;  // tasks and orders are not listed yet
  }
  return out;
}

ui::DiffableSnapshot HomeAdapter::makeSnapshot() const {
  ui::DiffableSnapshot snapshot;
  // Empty sections are added too, so a section's position equals its enum value. Highlighting and
  // selection cast the index path's section straight back and depend on this. A new section needs
  // homeSectionCount raised as well.
  for (int i = 0; i < homeSectionCount; ++i) {
    const auto section = static_cast<HomeSection>(i);
    snapshot.appendSections({ui::AnyHashable(section)});
    snapshot.appendItems(items(section), ui::AnyHashable(section));
  }
  return snapshot;
}

void HomeAdapter::applySnapshot(bool animatingDifferences) {
  auto snapshot = makeSnapshot();
  // Without a data source the snapshot is dropped, and setting one later does not request a
  // reload.
  if (auto source = dataSource()) source->apply(std::move(snapshot), animatingDifferences);
}

std::string HomeAdapter::reuseIdentifier(HomeSection section) {
  switch (section) {
    case HomeSection::noProjectsAvailable: return "CreateProjectCell";
    case HomeSection::projects: return "ProjectOverviewCell";
    case HomeSection::tasks: return "TaskOverviewCell";
    case HomeSection::separator2: return "SeparatorCCell";
    case HomeSection::orders: return "OrderOverviewCell";
    // Serves the three title sections.
    default: return "JumboHeaderCCell";
  }
}

ui::SectionLayout HomeAdapter::sectionLayout(HomeSection section, int width) {
  auto rows = [width](int minimum, int height) {
    // The 30 stands for both side insets and the added 15 for the gap between cards. With a
    // minimum of 289, a width of 950 gives 920 / 304 = 3 columns; a width of 300 gives 0, which is
    // lifted to 1.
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
    case HomeSection::tasks: return rows(231, 216);
    case HomeSection::orders: return rows(204, 181);
    case HomeSection::separator2: return full(45, false);
    default: return full(58, false);
  }
}

bool HomeAdapter::shouldHighlightItem(ui::IndexPath path) const {
  switch (static_cast<HomeSection>(path.section)) {
    case HomeSection::projects:
    case HomeSection::tasks:
    case HomeSection::orders: return true;
    // Asked anew on every call, so the answer follows the current organisation and its
    // permissions.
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
      // One copy serves both the range check and the access, so a list stored in between cannot
      // invalidate the index. An index past the end selects nothing.
      const auto projects = availableProjects();
      // The lists may change before the snapshot reaches the screen.
      if (path.item >= 0 && path.item < static_cast<int>(projects.size()))
        selectedProjectRelay.accept(projects[path.item].project);
      break;
    }
    default:
      break;
  }
}

}  // namespace tavrine
