// The windows beside the main windows that the factory fills: the keys in
// scope of a filter, template, task or order being edited, and the web page
// window. Each request builds its window's screens anew.

#include "Tavrine/app/AuxiliaryWindows.h"
#include "Tavrine/app/SceneRouting.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ProjectActionScreens.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "platform/strings/Strings.h"

namespace tavrine {

std::shared_ptr<BaseViewController> DIFactory::makeKeysInScopeScreen(const std::vector<std::string>& keyIds) const {
  auto list = makeManageKeysViewController();
  auto& adapter = *list->manageKeysAdapter;
  const auto& settings = *userSettingsProvider;
  adapter.currentProject = settings.selectedProject().value_or(ProjectViewModel::makeEmpty());
  adapter.currentOrg = settings.selectedOrganization().value_or(OrganizationViewModel::initEmpty());
  adapter.signedInUser = settings.signedInUser().value_or(UserViewModel::initEmpty());
  // Exactly the keys in scope, shown only.
  adapter.workflow = ViewWorkflow::displayOnlyFilteredItemsInSeparateScene;
  adapter.previouslySelectedEntityIds = std::set<std::string>(keyIds.begin(), keyIds.end());
  auto screen = makeKeyListScreen(genericScheduler, std::move(list), false);
  screen->setTitle(platform::strings::localized("title_keys_in_scope"));
  screen->workflow = ViewWorkflow::displayOnlyFilteredItemsInSeparateScene;
  screen->applyWorkflowToAdapters();
  return screen;
}

void DIFactory::registerAuxiliaryScenes() {
  std::weak_ptr<const DIFactory> weak = shared_from_this();
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::openInScopeKeys),
                             [weak](const UserActivity& activity) {
                               auto self = weak.lock();
                               auto ids = selectedKeysOf(activity);
                               // Without a valid list of ids the request opens no window.
                               if (!self || !ids) return;
                               openKeysInScopeWindow(self->makeKeysInScopeScreen(*ids));
                             });
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::openExternalLinks),
                             [weak](const UserActivity& activity) {
                               if (auto self = weak.lock()) openExternalLinksWindow(activity, self->genericScheduler);
                             });
}

}  // namespace tavrine
