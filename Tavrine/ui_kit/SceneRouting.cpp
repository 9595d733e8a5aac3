/*
 * Resolves a window request in two steps: the activity's type text becomes a configuration name,
 * and that name finds the opener to call. Openers live in one process-wide map that registration
 * fills, so a configuration must be registered before it is requested.
 */
#include "Tavrine/ui_kit/SceneRouting.h"

namespace tavrine {

namespace {

// A function-local static is built on first use, so openers can be registered even during static
// initialization.
std::map<std::string, SceneRouter::Opener, std::less<>>& sceneOpeners() {
  static std::map<std::string, SceneRouter::Opener, std::less<>> map;
  return map;
}

}  // namespace

std::string_view sceneConfigurationName(SceneActivityType type) {
  switch (type) {
    case SceneActivityType::openMainApp:
      return kDefaultSceneConfiguration;
    case SceneActivityType::openInScopeKeys:
      return "ManageKeysViewController Scene";
    case SceneActivityType::openExternalLinks:
      return "ExternalLinks Scene";
    case SceneActivityType::createFilter:
      return "CreateFilter Scene";
    case SceneActivityType::authContainer:
      return "Auth Container Scene";
    case SceneActivityType::viewScreenshot:
      return "View Screenshot Scene";
    case SceneActivityType::trackProgress:
      return "Progress Scene";
    case SceneActivityType::exportFiles:
      return "Export Files Scene";
  }
  return kDefaultSceneConfiguration;
}

std::string sceneConfiguration(const std::optional<UserActivity>& activity) {
  if (!activity) return std::string(kDefaultSceneConfiguration);
  auto type = fromRaw<SceneActivityType>(activity->activityType);
  return std::string(type ? sceneConfigurationName(*type) : kDefaultSceneConfiguration);
}

void SceneRouter::registerScene(std::string_view configuration, Opener opener) {
  sceneOpeners().insert_or_assign(std::string(configuration), std::move(opener));
}

void SceneRouter::unregisterAll() { sceneOpeners().clear(); }

bool SceneRouter::requestSceneSessionActivation(const std::optional<UserActivity>& activity) {
  auto it = sceneOpeners().find(sceneConfiguration(activity));
  if (it == sceneOpeners().end()) return false;
  // Without an activity the opener receives an openMainApp one with no values; an activity of
  // unknown type reaches the main window's opener unchanged.
  it->second(activity.value_or(UserActivity{std::string(toRaw(SceneActivityType::openMainApp)), {}}));
  return true;
}

}  // namespace tavrine
