// The factory's Git screens: the integrations list of the project actions, the
// wizard it opens and the in-window progress of a run. Every call builds a new
// screen with a new adapter; the list stores through the one integration provider.

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/git/CreateGitIntegrationAdapter.h"
#include "Tavrine/git/records/GitIntegrationProvider.h"
#include "Tavrine/git/screens/CreateGitIntegrationViewController.h"
#include "Tavrine/git/screens/IntegrationsViewController.h"
#include "Tavrine/git/screens/GenericProgressViewController.h"
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens gitScreensCatalogued{
    {"git-integrations", &IntegrationsViewController::staticMetaObject},
    {"git-integration-wizard", &CreateGitIntegrationViewController::staticMetaObject},
};

}  // namespace

std::shared_ptr<CreateGitIntegrationViewController> DIFactory::makeCreateGitIntegrationViewController() const {
  std::weak_ptr<const DIFactory> weak = shared_from_this();
  // The rules are those of the project the wizard runs in, for the user signed in.
  auto templates = [weak]() -> std::shared_ptr<ExportTemplatesViewController> {
    auto self = weak.lock();
    if (!self) return nullptr;
    auto project = self->userSettingsProvider->selectedProject();
    auto user = self->userSettingsProvider->signedInUser();
    if (!project || !user) return nullptr;
    return self->makeExportTemplatesViewController(*project, *user);
  };
  return std::make_shared<CreateGitIntegrationViewController>(genericScheduler, makeCreateGitIntegrationAdapter(),
                                                              BuildConfig::current(), templates);
}

std::shared_ptr<IntegrationsViewController> DIFactory::makeIntegrationsViewController() const {
  auto adapter = std::make_shared<IntegrationsAdapter>(genericScheduler, networkScheduler, gitIntegrationProvider(),
                                                       account.userSettingsProvider, account.permissionResolver);
  std::weak_ptr<const DIFactory> weak = shared_from_this();
  return std::make_shared<IntegrationsViewController>(
      genericScheduler, adapter,
      [weak]() -> std::shared_ptr<CreateGitIntegrationViewController> {
        auto self = weak.lock();
        return self ? self->makeCreateGitIntegrationViewController() : nullptr;
      },
      [weak]() -> std::shared_ptr<GenericProgressViewController> {
        auto self = weak.lock();
        return self ? self->makeGenericProgressViewController() : nullptr;
      });
}

}  // namespace tavrine
