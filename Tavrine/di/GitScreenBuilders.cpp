// The Git wiring's screens: the integrations list of the project actions, the
// wizard it opens and the progress of a run, in the list's window or its own. Every call builds a new
// screen with a new adapter; the list stores through the one integration provider.

#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/app/PluginWindowButtons.h"
#include "Tavrine/di/GitWiring.h"
#include "Tavrine/git/adapters/GenericProgressAdapter.h"
#include "Tavrine/git/GitIntegrationRunner.h"
#include "Tavrine/git/adapters/CreateGitIntegrationAdapter.h"
#include "Tavrine/git/records/GitIntegrationProvider.h"
#include "Tavrine/git/screens/CreateGitIntegrationViewController.h"
#include "Tavrine/git/screens/IntegrationsViewController.h"
#include "Tavrine/git/screens/GenericProgressViewController.h"
#include "Tavrine/git/screens/ProgressWindow.h"
#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens gitScreensCatalogued{
    {"git-integrations", &IntegrationsViewController::staticMetaObject},
    {"git-integration-wizard", &CreateGitIntegrationViewController::staticMetaObject},
    {"git-run-progress", &GenericProgressViewController::staticMetaObject},
};

}  // namespace

std::shared_ptr<CreateGitIntegrationViewController> GitWiring::makeCreateGitIntegrationViewController() const {
  return std::make_shared<CreateGitIntegrationViewController>(in_.genericScheduler, makeCreateGitIntegrationAdapter(),
                                                              BuildConfig::current(), in_.exportTemplatePicker);
}

std::shared_ptr<IntegrationsViewController> GitWiring::makeIntegrationsViewController() const {
  auto adapter = std::make_shared<IntegrationsAdapter>(in_.genericScheduler, in_.networkScheduler, gitIntegrationProvider(),
                                                       in_.listSettings, in_.listPermissions);
  auto weak = weakly();
  return std::make_shared<IntegrationsViewController>(
      in_.genericScheduler, adapter,
      lazyRead(weak, &GitWiring::makeCreateGitIntegrationViewController),
      lazyRead(weak, &GitWiring::makeGenericProgressViewController));
}

std::shared_ptr<GenericProgressViewController> GitWiring::makeGenericProgressViewController() const {
  auto adapter = std::make_shared<GenericProgressAdapter>(in_.genericScheduler, in_.networkScheduler,
                                                          gitIntegrationProvider(), in_.listSettings,
                                                          in_.listPermissions, makeGitIntegrationRunner());
  return std::make_shared<GenericProgressViewController>(in_.genericScheduler, adapter,
                                                         std::make_shared<PluginWindowButtons>(in_.makeAppBundleLoader()));
}

void GitWiring::registerProgressScene() const {
  auto weak = weakly();
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::trackProgress), [weak](const UserActivity& activity) {
    openProgressWindow(activity, lazyRead(weak, &GitWiring::makeGenericProgressViewController));
  });
}

}  // namespace tavrine
