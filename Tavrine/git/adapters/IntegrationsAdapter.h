#pragma once
// The Git integrations of the current project as cards, then, for a user who
// may write, the card that creates one. Edit and delete requests from a card
// go to the screen (the wizard, the confirmation); the active switch saves
// the changed copy; a run request is published for the screen to open the
// progress window. The list stays live: every write through the provider
// reloads it. Threads as BaseViewAdapter2. Create with std::make_shared.

#include <memory>

#include "Tavrine/git/records/GitIntegrationProvider.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/PublishSubject.h"


namespace tavrine {


// What a card reports besides edit and delete.
class GitIntegrationActivationDelegate {
 public:
  virtual ~GitIntegrationActivationDelegate() = default;
  virtual void didChangeActiveState(bool isActive, const GitIntegrationViewModel& integration) = 0;
  virtual void didRequestToRunIntegration(const GitIntegrationViewModel& integration) = 0;
};

// One run asked for: the integration, in the project, by the user.
struct GitRunRequest {
  GitIntegrationViewModel integration;
  ProjectViewModel project;
  UserViewModel user;
};

class IntegrationsAdapter : public BaseViewAdapter2<GitIntegrationDbModel, GitIntegrationViewModel, IntegrationsSection>,
                            public GitIntegrationActivationDelegate {
 public:
  IntegrationsAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                      std::shared_ptr<GitIntegrationProvider> provider,
                      std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                      std::shared_ptr<PermissionResolver> permissionResolver);
  ~IntegrationsAdapter() override;

  const std::shared_ptr<GitIntegrationProvider> gitIntegrationProvider;
  // Runs of integrations with GitHub settings (the screen listens), and of the others (nobody does).
  const platform::rx::PublishSubject<GitRunRequest> initiateOnDemandGithubIntegration;
  const platform::rx::PublishSubject<GitRunRequest> initiateOnDemandGitlabIntegration;

  EntityType entityType() const override { return EntityType::gitIntegration; }
  void bind() override;
  std::vector<AnyHashable> items(IntegrationsSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  // A forced read; never emits for a blank project id.
  platform::rx::Observable<std::vector<GitIntegrationViewModel>> primaryQuery(bool forceRefresh) override;
  CreateNewViewModel createNewCard() const;
  void addNewEntity() { didRequestToCreateNewEntity(); }
  void applyIntegrations(const std::vector<GitIntegrationViewModel>& integrations);

  void didChangeActiveState(bool isActive, const GitIntegrationViewModel& integration) override;
  void didRequestToRunIntegration(const GitIntegrationViewModel& integration) override;

 private:
  platform::rx::Observable<std::vector<GitIntegrationViewModel>> loadIntegrations();
};

}  // namespace tavrine
