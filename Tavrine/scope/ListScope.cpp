/*
 * Keeps a list informed of the scope it must show, which is either the selected organisation and
 * project or the pair named by a deeplink. User and membership values are stored as they arrive,
 * and once both are there the user goes to the hooks and the scope subscriptions are built anew.
 * Those fill the same shared state and report a scope when both of its halves are known. Every
 * callback that touches this state runs on the network scheduler.
 */
#include "Tavrine/scope/ListScope.h"

#include <map>
#include <vector>

#include "platform/rx/CompositeDisposable.h"
#include "platform/rx/SerialDisposable.h"
#include "platform/rx/ops/Scheduling.h"

namespace tavrine {

namespace {

// An empty optional means that the stream has not delivered yet, which differs from a delivered
// false or an empty map. One set of fields serves the selected scope and another the deeplinked
// one; a binding fills just one of them.
struct LatestListScope {
  std::optional<UserViewModel> user;
  std::optional<bool> ready;
  std::optional<OrganizationViewModel> org;
  std::optional<ProjectViewModel> project;
  std::optional<std::map<std::string, OrganizationViewModel>> orgs;
  std::optional<std::map<std::string, std::vector<ProjectViewModel>>> projects;
  platform::rx::SerialDisposable scope;
};

void bindScopeOf(const std::shared_ptr<LatestListScope>& latest, const std::shared_ptr<const ListScopeHooks>& hooks,
                 UserSettingsProvider& settings, const platform::rx::SchedulerPtr& networkScheduler) {
  // Forgets the previous user's values before subscribing. Otherwise the first value to arrive
  // would be paired with a stale other half and reported as a scope.
  latest->org.reset();
  latest->project.reset();
  latest->orgs.reset();
  latest->projects.reset();
  auto scopeChanged = [latest, hooks] {
    OrganizationViewModel org;
    ProjectViewModel project;
    if (auto link = hooks->deeplink()) {
      // Both maps are needed before a lookup means anything; a missing map is not the same as an
      // unknown id.
      if (!latest->orgs || !latest->projects) return;
      // For a link ("o1", "p2") and projects {"o1": [p1, p2]}, this yields o1 and then p2. An id
      // that is not found leaves its model default-constructed, and the hook is still called.
      if (auto it = latest->orgs->find(link->first); it != latest->orgs->end()) org = it->second;
      if (auto it = latest->projects->find(org.id); it != latest->projects->end())
        for (const auto& p : it->second)
          if (p.id == link->second) project = p;
    } else {
      if (!latest->org || !latest->project) return;
      org = *latest->org;
      project = *latest->project;
    }
    hooks->scopeChanged(org, project);
  };
  auto bag = std::make_shared<platform::rx::CompositeDisposable>();
  // The branch is chosen once per binding, but scopeChanged asks for the deeplink on each call.
  // The hook must keep answering the same way, or scopeChanged would wait for values that no
  // subscription here delivers.
  if (hooks->deeplink()) {
    bag->add(settings.organizationsById().observeOn(networkScheduler).subscribe(
        [latest, scopeChanged](const std::map<std::string, OrganizationViewModel>& m) {
          latest->orgs = m;
          scopeChanged();
        }));
    bag->add(settings.projectsByOrganizationId().observeOn(networkScheduler).subscribe(
        [latest, scopeChanged](const std::map<std::string, std::vector<ProjectViewModel>>& m) {
          latest->projects = m;
          scopeChanged();
        }));
  } else {
    bag->add(settings.selectedOrganization().observeOn(networkScheduler).subscribe(
        [latest, scopeChanged](const OrganizationViewModel& o) {
          latest->org = o;
          scopeChanged();
        }));
    bag->add(settings.selectedProject().observeOn(networkScheduler).subscribe(
        [latest, scopeChanged](const ProjectViewModel& p) {
          latest->project = p;
          scopeChanged();
        }));
  }
  // Replaces the bag of the previous binding, which ends its subscriptions, so a user change does
  // not pile up listeners.
  latest->scope.set(bag->asDisposable());
}

}  // namespace

void bindListScope(const std::shared_ptr<UserSettingsProvider>& userSettingsProvider,
                   const std::shared_ptr<PermissionResolver>& permissionResolver,
                   const platform::rx::SchedulerPtr& networkScheduler, ListScopeHooks hooks,
                   platform::rx::DisposeBag& disposeBag) {
  auto latest = std::make_shared<LatestListScope>();
  // The scope's own subscriptions hold `latest`, which holds them: they end
  // with the list's bag, or they would outlive the list.
  latest->scope.asDisposable().disposed(disposeBag);
  auto shared = std::make_shared<const ListScopeHooks>(std::move(hooks));
  std::weak_ptr<UserSettingsProvider> settings = userSettingsProvider;
  auto userChanged = [latest, shared, settings, networkScheduler] {
    // The two streams may deliver in either order; whichever comes second gets past this check. A
    // membership value of false counts as delivered.
    if (!latest->user || !latest->ready) return;
    auto provider = settings.lock();
    // The user is set before the scope is bound, so scopeChanged finds the new user in place. A
    // false answer leaves the scope unbound.
    if (!provider || !shared->setSignedInUser(*latest->user)) return;
    bindScopeOf(latest, shared, *provider, networkScheduler);
  };
  userSettingsProvider->signedInUser()
      .observeOn(networkScheduler)
      .subscribe([latest, userChanged](const UserViewModel& u) {
        latest->user = u;
        userChanged();
      })
      .disposed(disposeBag);
  permissionResolver->membershipReady()
      .observeOn(networkScheduler)
      .subscribe([latest, userChanged](bool ready) {
        latest->ready = ready;
        userChanged();
      })
      .disposed(disposeBag);
}

}  // namespace tavrine
