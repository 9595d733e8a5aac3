// The windows beside the main windows that the factory fills: the keys in
// scope of a filter, template, task or order being edited, the filter editor
// of a template or order being created, and the web page window. Each request
// builds its window's screens anew.

#include "Tavrine/di/AuxiliaryScenes.h"

#include <QTimer>
#include <nlohmann/json.hpp>

#include "Tavrine/app/AuxiliaryWindows.h"
#include "Tavrine/app/SceneRouting.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ProjectActionScreens.h"
#include "Tavrine/filters/FilterCoding.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "platform/strings/Strings.h"

namespace tavrine {

FilterEditorRequest filterEditorRequestOf(const UserActivity& activity) {
  FilterEditorRequest request;
  const auto& info = activity.userInfo;
  if (auto it = info.find("filterToEdit"); it != info.end()) {
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&it->second);
    try {
      if (!bytes) throw std::invalid_argument("no data");
      FilterViewModel filter;
      fromJson(nlohmann::json::parse(bytes->begin(), bytes->end()), filter);
      request.filterToEdit = std::move(filter);
    } catch (const std::exception&) {
      request.unreadableFilter = true;
    }
  }
  if (auto it = info.find("inMemoryFilter"); it != info.end()) {
    if (const auto* flag = std::get_if<bool>(&it->second)) request.inMemoryFilter = *flag;
    if (const auto* number = std::get_if<double>(&it->second)) request.inMemoryFilter = *number != 0;
  }
  if (auto it = info.find("workflow"); it != info.end())
    if (const auto* raw = std::get_if<std::string>(&it->second))
      request.workflow = fromRaw<ViewWorkflow>(*raw).value_or(ViewWorkflow::createEntity);
  return request;
}

UserActivity createFilterActivity(const std::optional<FilterViewModel>& filterToEdit, bool inMemoryFilter,
                                  ViewWorkflow workflow) {
  UserActivity activity{std::string(toRaw(SceneActivityType::createFilter)), {}};
  if (filterToEdit) {
    const std::string json = toJson(*filterToEdit).dump();
    activity.userInfo["filterToEdit"] = std::vector<std::uint8_t>(json.begin(), json.end());
  }
  activity.userInfo["inMemoryFilter"] = inMemoryFilter;
  activity.userInfo["workflow"] = std::string(toRaw(workflow));
  return activity;
}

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
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::createFilter),
                             [weak](const UserActivity& activity) {
                               auto self = weak.lock();
                               if (!self) return;
                               const auto request = filterEditorRequestOf(activity);
                               auto editor = self->makeCreateFilterViewController();
                               editor->createFilterAdapter->registerFilterToEdit(request.filterToEdit,
                                                                                 request.inMemoryFilter);
                               editor->viewPurpose = request.filterToEdit ? ViewPurpose::update : ViewPurpose::create;
                               editor->workflow = request.workflow;
                               editor->createFilterAdapter->workflow = request.workflow;
                               editor->applyWorkflowToAdapters();
                               auto* window = openFilterEditorWindow(editor);
                               // An unreadable filter closes the window again.
                               if (request.unreadableFilter) QTimer::singleShot(0, window, [window] { window->close(); });
                             });
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::openExternalLinks),
                             [weak](const UserActivity& activity) {
                               if (auto self = weak.lock()) openExternalLinksWindow(activity, self->genericScheduler);
                             });
}

}  // namespace tavrine
