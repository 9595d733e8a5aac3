#pragma once
// Which window a request for a new window opens: the activity's type picks a
// scene configuration, and the opener registered for that configuration builds
// the window. A type that is no case, or no activity at all, opens the main
// window. Activities carry ids and plain values, never whole records.
// GUI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SceneActivityType {
  openMainApp,
  openInScopeKeys,
  openExternalLinks,
  createFilter,
  authContainer,
  viewScreenshot,
  trackProgress,
  exportFiles,
};

template <>
struct CodedEnumTable<SceneActivityType> {
  static constexpr unsigned traits = kAllCases;
  static constexpr std::array<CodedCase<SceneActivityType, std::string_view>, 8> cases{{
      {SceneActivityType::openMainApp, "openMainApp"},
      {SceneActivityType::openInScopeKeys, "openInScopeKeys"},
      {SceneActivityType::openExternalLinks, "openExternalLinks"},
      {SceneActivityType::createFilter, "createFilter"},
      {SceneActivityType::authContainer, "authContainer"},
      {SceneActivityType::viewScreenshot, "viewScreenshot"},
      {SceneActivityType::trackProgress, "trackProgress"},
      {SceneActivityType::exportFiles, "exportFiles"},
  }};
};

inline constexpr std::string_view kDefaultSceneConfiguration = "Default Configuration";

std::string_view sceneConfigurationName(SceneActivityType type);

using ActivityValue = std::variant<bool, double, std::string, std::vector<std::string>, std::vector<std::uint8_t>>;

struct UserActivity {
  std::string activityType;
  std::map<std::string, ActivityValue> userInfo;
};

// The configuration for the first activity of a request, "Default Configuration" without one.
std::string sceneConfiguration(const std::optional<UserActivity>& activity);

class SceneRouter {
 public:
  using Opener = std::function<void(const UserActivity& activity)>;
  // The opener of one configuration; a later one replaces it.
  static void registerScene(std::string_view configuration, Opener opener);
  static void unregisterAll();
  // Opens the window the activity asks for; false when no opener serves its configuration.
  static bool requestSceneSessionActivation(const std::optional<UserActivity>& activity);
};

}  // namespace tavrine
