/*
 * Loads the Git integrations of the current project and turns them into card rows. bind waits for
 * the form to be ready, opens the provider's stream and passes its lists to applyIntegrations on
 * genericScheduler, which stores them and signals a reload. items then builds rows from
 * filteredEntityList. Switch and run requests take another path: they hop to networkScheduler,
 * because the signed-in user is read there.
 */
#include "Tavrine/git/adapters/IntegrationsAdapter.h"

#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using Section = IntegrationsSection;
using Integrations = std::vector<GitIntegrationViewModel>;

namespace {

// An empty string counts as blank too, since the search finds no character outside the four
// listed.
bool isBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

// The base receives a copy of provider and the member takes the moved one. Bases are initialised
// before members, so the pointer is still filled when the base copies it.
IntegrationsAdapter::IntegrationsAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                         std::shared_ptr<GitIntegrationProvider> provider,
                                         std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                         std::shared_ptr<PermissionResolver> permissionResolver)
    : BaseViewAdapter2(std::move(genericScheduler), std::move(networkScheduler), provider,
                       std::move(userSettingsProvider), std::move(permissionResolver)),
      gitIntegrationProvider(std::move(provider)) {}

rx::Observable<Integrations> IntegrationsAdapter::loadIntegrations() {
  DbQueryParams params;
  params.orgId = currentOrg.id;
  params.projectId = currentProject.id;
  // A stream that stays silent, unlike one that emits an empty list, leaves applyIntegrations
  // uncalled, so isInitialLoad stays true and no reload is signalled.
  if (isBlank(currentProject.id) || isBlank(currentOrg.id)) return rx::Observable<Integrations>::never();
  return gitIntegrationProvider->entityStream(params);
}

void IntegrationsAdapter::bind() {
  BaseViewAdapter2::bind();
  auto weak = std::weak_ptr<IntegrationsAdapter>(std::static_pointer_cast<IntegrationsAdapter>(shared_from_this()));
  formReadySubject.asObservable()
      .take(1)
      .observeOn(networkScheduler)
      .flatMapLatest([weak](const rx::Unit&) {
        auto self = weak.lock();
        if (!self) return rx::Observable<Integrations>::never();
        return self->loadIntegrations().observeOn(self->networkScheduler);
      })
      .observeOn(genericScheduler)
      .subscribe([weak](const Integrations& list) {
        if (auto self = weak.lock()) self->applyIntegrations(list);
      })
      .disposed(disposeBag);
}

void IntegrationsAdapter::applyIntegrations(const Integrations& integrations) {
  setPrimaryEntities(integrations);
  filteredEntityList = integrations;
  bool animated = true;
  // The first list is shown without animation and later ones with it: the first call sends false,
  // the second true.
  if (isInitialLoad) {
    isInitialLoad = false;
    animated = false;
  }
  // Sent last, so that a listener calling items in response finds the new list already stored.
  reloadDataRelay.accept(animated);
}

// The argument is unnamed because the fetch is forced whichever value the caller passes.
rx::Observable<Integrations> IntegrationsAdapter::primaryQuery(bool) {
  if (isBlank(currentProject.id)) return rx::Observable<Integrations>::never();
  DbQueryParams params;
  params.orgId = currentOrg.id;
  params.projectId = currentProject.id;
  return gitIntegrationProvider->fetchEntities(params, true);
}

CreateNewViewModel IntegrationsAdapter::createNewCard() const {
  return CreateNewViewModel{localized("create_a_new_git_integration_title"), "icon_create_new",
                            localized("create_a_new_git_integration_body"), EntityType::gitIntegration, std::nullopt,
                            false};
}

std::vector<platform::ui::AnyHashable> IntegrationsAdapter::items(Section section) {
  std::vector<AnyHashable> rows;
  switch (section) {
    case Section::allGitIntegrations:
      for (const auto& integration : filteredEntityList) rows.emplace_back(integration);
      break;
    case Section::createNewIntegration:
      // A user who may not edit gets an empty section, not a disabled card.
      if (canUserEditEntity) rows.emplace_back(createNewCard());
      break;
  }
  return rows;
}

std::string IntegrationsAdapter::reuseIdentifier(IndexPath path) const {
  // The cell is chosen by position, so the integrations must stay in section 0; every other
  // section number gets the create cell.
  return path.section == 0 ? "GitIntegrationCell" : "CreateNewCCell";
}

void IntegrationsAdapter::didChangeActiveState(bool isActive, const GitIntegrationViewModel& integration) {
  // The signed-in user is kept on the network scheduler.
  auto weak = std::weak_ptr<IntegrationsAdapter>(std::static_pointer_cast<IntegrationsAdapter>(shared_from_this()));
  // The integration is captured by value because the caller's reference may be gone by the time
  // the task runs.
  networkScheduler->schedule([weak, isActive, integration] {
    auto self = weak.lock();
    if (!self) return;
    self->performTransaction(integration.withIsActive(isActive, self->signedInUser.id), NavigationIntent::notApplicable);
  });
}

void IntegrationsAdapter::didRequestToRunIntegration(const GitIntegrationViewModel& integration) {
  auto weak = std::weak_ptr<IntegrationsAdapter>(std::static_pointer_cast<IntegrationsAdapter>(shared_from_this()));
  networkScheduler->schedule([weak, integration] {
    auto self = weak.lock();
    if (!self) return;
    // Project and user are read when the task runs, not when the card was pressed, and the request
    // carries its own copies of both.
    GitRunRequest request{integration, self->currentProject, self->signedInUser};
    // The presence of GitHub settings decides the subject, not the company field.
    if (integration.githubIntegration) {
      self->initiateOnDemandGithubIntegration.onNext(request);
    } else {
      self->initiateOnDemandGitlabIntegration.onNext(request);
    }
  });
}

IntegrationsAdapter::~IntegrationsAdapter() = default;

}  // namespace tavrine
