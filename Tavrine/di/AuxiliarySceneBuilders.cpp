// The windows beside the main windows that the factory fills: the keys in
// scope of a filter, template, task or order being edited, the filter editor
// of a template or order being created, and the web page window. Each request
// builds its window's screens anew.

#include "Tavrine/app/AuxiliaryWindows.h"
#include "Tavrine/filters/activity/FilterEditorActivity.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/di/ProjectActionScreens.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/screens/FilterEditorReturn.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "platform/strings/Strings.h"
#include "Tavrine/di/ScreenCatalogue.h"
#include "Tavrine/app/WebViewController.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens auxiliaryScreensCatalogued{
    {"web-page", &WebViewController::staticMetaObject},
};

}  // namespace

// Sets up an ordinary key list for a fixed set of ids and wraps it into a key list screen.
// Project, organization and user are read from the settings at the time of the call, with empty
// records standing in for what is not selected, so a later change of selection is not copied into
// this adapter here.
std::shared_ptr<BaseViewController> DIFactory::makeKeysInScopeScreen(const std::vector<std::string>& keyIds) const {
  auto list = keyList().makeManageKeysViewController();
  auto& adapter = *list->manageKeysAdapter;
  const auto& settings = *userSettingsProvider;
  adapter.currentProject = settings.selectedProject().value_or(ProjectViewModel::makeEmpty());
  adapter.currentOrg = settings.selectedOrganization().value_or(OrganizationViewModel::initEmpty());
  adapter.signedInUser = settings.signedInUser().value_or(UserViewModel::initEmpty());
  // Exactly the keys in scope, shown only.
  adapter.workflow = ViewWorkflow::displayOnlyFilteredItemsInSeparateScene;
  // The ids become a set, so order and repeats are lost: "k2", "k1", "k2" becomes "k1", "k2".
  adapter.previouslySelectedEntityIds = std::set<std::string>(keyIds.begin(), keyIds.end());
  // The list is handed over here, so everything that goes through the local pointer or the adapter
  // reference is done before this line.
  auto screen = makeKeyListScreen(genericScheduler, std::move(list), false);
  screen->setTitle(platform::strings::localized("title_keys_in_scope"));
  // The screen carries the workflow as well and passes it on to its adapters, so it must be set
  // before applyWorkflowToAdapters is called.
  screen->workflow = ViewWorkflow::displayOnlyFilteredItemsInSeparateScene;
  screen->applyWorkflowToAdapters();
  return screen;
}

// Only passes the filter on to the filter provider. The outcome arrives through the callback, not
// as a return value.
void DIFactory::storeFilter(const FilterViewModel& filter, std::function<void(std::exception_ptr)> done) const {
  filterProvider2()->store(filter, std::move(done));
}

// Registers one handler for each of the three kinds of request. The factory must already be owned
// by a shared_ptr, or shared_from_this throws. The handlers hold it weakly, so the router does not
// keep it alive, and a request that comes after it is gone opens nothing.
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
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::createFilter),
                             [weak](const UserActivity& activity) {
                               auto self = weak.lock();
                               if (!self) return;
                               const auto request = filterEditorRequestOf(activity);
                               auto editor = self->keyList().makeCreateFilterViewController();
                               // The filter, the purpose and the workflow are all given to the
                               // editor before its window is opened further down.
                               editor->createFilterAdapter->registerFilterToEdit(request.filterToEdit,
                                                                                 request.inMemoryFilter);
                               // The purpose follows from the request: with a filter to edit the
                               // editor updates it, without one it creates a new filter.
                               editor->viewPurpose = request.filterToEdit ? ViewPurpose::update : ViewPurpose::create;
                               editor->workflow = request.workflow;
                               editor->createFilterAdapter->workflow = request.workflow;
                               editor->applyWorkflowToAdapters();
                               // The callback below is kept for as long as the editor may hand
                               // back a filter, so it too holds the factory only weakly.
                               std::weak_ptr<const DIFactory> store = self;
                               // Opens the window and connects the editor's result to whoever
                               // asked for it. The callback stores a filter through the factory,
                               // and the last argument tells that the request held a filter that
                               // could not be read, in which case the window closes again.
                               returnFilterToOpener(
                                   *editor, openFilterEditorWindow(editor),
                                   [store](const FilterViewModel& filter, std::function<void(std::exception_ptr)> done) {
                                     if (auto factory = store.lock()) factory->storeFilter(filter, std::move(done));
                                   },
                                   request.unreadableFilter);
                             });
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::openExternalLinks),
                             [weak](const UserActivity& activity) {
                               if (auto self = weak.lock()) openExternalLinksWindow(activity, self->genericScheduler);
                             });
}

}  // namespace tavrine
