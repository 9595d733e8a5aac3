// The Git wiring's screens: the integrations list of the project actions, the
// wizard it opens and the progress of a run, in the list's window or its own. Every call builds a new
// screen with a new adapter; the list stores through the one integration provider.

#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/app/PluginWindowButtons.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/di/GitWiring.h"
#include "Tavrine/git/GenericProgressAdapter.h"
#include "Tavrine/git/GitIntegrationRunner.h"
#include "Tavrine/git/CreateGitIntegrationAdapter.h"
#include "Tavrine/git/records/GitIntegrationProvider.h"
#include "Tavrine/git/screens/CreateGitIntegrationViewController.h"
#include "Tavrine/git/screens/IntegrationsViewController.h"
#include "Tavrine/git/screens/GenericProgressViewController.h"
#include "Tavrine/git/screens/ProgressWindow.h"
#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

const GitWiring& DIFactory::git() const {
  return *git_.get([this] { return std::shared_ptr<GitWiring>(new GitWiring(*this)); });
}

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens gitScreensCatalogued{
    {"git-integrations", &IntegrationsViewController::staticMetaObject},
    {"git-integration-wizard", &CreateGitIntegrationViewController::staticMetaObject},
    {"git-run-progress", &GenericProgressViewController::staticMetaObject},
};

}  // namespace

std::shared_ptr<CreateGitIntegrationViewController> GitWiring::makeCreateGitIntegrationViewController() const {
  std::weak_ptr<const DIFactory> weak = factory_.shared_from_this();
  // The rules are those of the project the wizard runs in, for the user signed in.
  auto templates = [weak](std::function<void(const ExportTemplateViewModel&)> picked)
      -> std::shared_ptr<BaseViewController> {
    auto self = weak.lock();
    if (!self) return nullptr;
    auto project = self->userSettingsProvider->selectedProject();
    auto user = self->userSettingsProvider->signedInUser();
    if (!project || !user) return nullptr;
    auto list = self->exports().makeExportTemplatesViewController(*project, *user);
    list->exportRuleSelectionObserver = std::move(picked);
    return list;
  };
  return std::make_shared<CreateGitIntegrationViewController>(factory_.genericScheduler,
                                                              makeCreateGitIntegrationAdapter(), BuildConfig::current(),
                                                              templates);
}

std::shared_ptr<IntegrationsViewController> GitWiring::makeIntegrationsViewController() const {
  const auto& f = factory_;
  auto adapter = std::make_shared<IntegrationsAdapter>(f.genericScheduler, f.networkScheduler, gitIntegrationProvider(),
                                                       f.account.userSettingsProvider, f.account.permissionResolver);
  auto weak = weakSelf();
  return std::make_shared<IntegrationsViewController>(
      f.genericScheduler, adapter,
      [weak]() -> std::shared_ptr<CreateGitIntegrationViewController> {
        auto self = weak.lock();
        return self ? self->makeCreateGitIntegrationViewController() : nullptr;
      },
      [weak]() -> std::shared_ptr<GenericProgressViewController> {
        auto self = weak.lock();
        return self ? self->makeGenericProgressViewController() : nullptr;
      });
}

std::shared_ptr<GenericProgressViewController> GitWiring::makeGenericProgressViewController() const {
  const auto& f = factory_;
  auto adapter = std::make_shared<GenericProgressAdapter>(f.genericScheduler, f.networkScheduler, gitIntegrationProvider(),
                                                          f.account.userSettingsProvider, f.account.permissionResolver,
                                                          makeGitIntegrationRunner());
  return std::make_shared<GenericProgressViewController>(f.genericScheduler, adapter,
                                                         std::make_shared<PluginWindowButtons>(f.makeAppBundleLoader()));
}

void GitWiring::registerProgressScene() const {
  auto weak = weakSelf();
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::trackProgress), [weak](const UserActivity& activity) {
    openProgressWindow(activity, [weak]() -> std::shared_ptr<GenericProgressViewController> {
      auto self = weak.lock();
      return self ? self->makeGenericProgressViewController() : nullptr;
    });
  });
}

}  // namespace tavrine
