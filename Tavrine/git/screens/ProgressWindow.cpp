/*
 * Carries a Git run to a window of its own: trackProgressActivity packs the integration, project
 * and user into an activity, and openProgressWindow unpacks them and shows the progress screen.
 * Both sides use the same three keys and plist coding, so they must change together.
 */
#include "Tavrine/git/screens/ProgressWindow.h"

#include <QMenuBar>

#include <algorithm>

#include "Tavrine/git/screens/GenericProgressViewController.h"
#include "Tavrine/projects/ProjectCoding.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "platform/plist/Coding.h"

namespace tavrine {

namespace {

// A missing key, a value that is not bytes and a failed decode all end as nullopt, so the caller
// has a single case to check.
template <class T>
std::optional<T> decoded(const UserActivity& activity, std::string_view key) {
  auto it = activity.userInfo.find(std::string(key));
  if (it == activity.userInfo.end()) return std::nullopt;
  const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&it->second);
  if (!bytes) return std::nullopt;
  try {
    return platform::plist::decode<T>(*bytes);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

// Encoding errors are not caught here; the caller has to handle them.
UserActivity trackProgressActivity(const GitIntegrationViewModel& integration, const ProjectViewModel& project,
                                   const UserViewModel& user) {
  UserActivity activity{std::string(toRaw(SceneActivityType::trackProgress)), {}};
  activity.userInfo[std::string(kProgressIntegrationKey)] = platform::plist::encode(integration);
  activity.userInfo[std::string(kProgressProjectKey)] = platform::plist::encode(project);
  activity.userInfo[std::string(kProgressUserKey)] = platform::plist::encode(user);
  return activity;
}

AuxiliaryWindow* openProgressWindow(const UserActivity& activity,
                                    const std::function<std::shared_ptr<GenericProgressViewController>()>& makeScreen) {
  const auto integration = decoded<GitIntegrationViewModel>(activity, kProgressIntegrationKey);
  const auto project = decoded<ProjectViewModel>(activity, kProgressProjectKey);
  const auto user = decoded<UserViewModel>(activity, kProgressUserKey);
  // The screen is made only when all three values decoded and a factory was given.
  auto screen = integration && project && user && makeScreen ? makeScreen() : nullptr;
  // A request the window cannot use opens no window, and nothing runs.
  if (!screen) return nullptr;
  QSize size(scaledPoints(420), scaledPoints(210));
  auto* window = new AuxiliaryWindow("ProgressSceneDelegate", size, std::nullopt);
  window->setTitle("");
  screen->genericProgressAdapter->configure(integration, project, user);
  window->setRootViewController(screen);
  // Fixed at its size below its menu bar, but never lower than its content: the system's
  // fonts are larger than the scaled ones, and a squeezed column cuts off the icon.
  const int menu = window->menuBar() ? window->menuBar()->sizeHint().height() : 0;
  // For example, 210 plus a menu bar of 25 gives 235, but content that needs 260 makes the window
  // 260 high.
  size.setHeight(std::max(size.height() + menu, window->minimumSizeHint().height()));
  // Equal minimum and maximum sizes keep the user from resizing the window.
  window->setMinimumSize(size);
  window->setMaximumSize(size);
  window->resize(size);
  window->makeKeyAndVisible();
  return window;
}

}  // namespace tavrine
