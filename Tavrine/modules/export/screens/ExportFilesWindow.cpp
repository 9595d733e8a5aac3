/*
 * Carries an export template into a window of its own, packed as JSON bytes in the user info of an
 * activity. exportFilesActivity packs it, and openExportFilesWindow unpacks it through
 * exportTemplateFromActivity, hands it to the adapter of a new screen and shows that screen.
 */
#include "Tavrine/modules/export/screens/ExportFilesWindow.h"

#include <QTimer>
#include <cmath>

#include "Tavrine/modules/export/screens/ExportCompleteViewController.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

UserActivity exportFilesActivity(const ExportTemplateViewModel& exportTemplate) {
  UserActivity activity{std::string(toRaw(SceneActivityType::exportFiles)), {}};
  try {
    const auto json = encodeExportTemplate(exportTemplate);
    activity.userInfo[std::string(kExportTemplateToUseKey)] = std::vector<std::uint8_t>(json.begin(), json.end());
  } catch (...) {
    // An empty user info: the window closes again.
  }
  return activity;
}

std::optional<ExportTemplateViewModel> exportTemplateFromActivity(const UserActivity& activity) {
  auto it = activity.userInfo.find(std::string(kExportTemplateToUseKey));
  if (it == activity.userInfo.end()) return std::nullopt;
  // get_if gives null for a value of another type, such as a string, so that counts as no
  // template.
  const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&it->second);
  if (!bytes) return std::nullopt;
  try {
    return decodeExportTemplate(std::string(bytes->begin(), bytes->end()));
  } catch (...) {
    return std::nullopt;
  }
}

AuxiliaryWindow* openExportFilesWindow(const UserActivity& activity,
                                       const std::function<std::shared_ptr<ExportCompleteViewController>()>& makeScreen) {
  // Off the tablet idiom 600 x 475 to 600 x 650, scaled: a fixed width, a height between the two.
  const int width = int(std::lround(macIdiomScale(600)));
  const QSize minimum(width, int(std::lround(macIdiomScale(475))));
  const QSize maximum(width, int(std::lround(macIdiomScale(650))));
  auto* window = new AuxiliaryWindow("ExportFilesSceneDelegate", minimum, std::nullopt);
  window->setMaximumSize(maximum);
  window->setTitle(platform::strings::localized("title_export"));
  auto screen = makeScreen ? makeScreen() : nullptr;
  const auto exportTemplate = exportTemplateFromActivity(activity);
  if (screen && exportTemplate) {
    // The adapter gets its template before the screen becomes the root and is shown.
    screen->exportCompleteAdapter->setTemplate(*exportTemplate);
  }
  if (screen) {
    screen->workflow = ViewWorkflow::exportFiles;
    screen->applyWorkflowToAdapters();
    screen->presentationStyle = ViewControllerPresentation::viaModal;
    window->setRootViewController(std::make_shared<platform::ui::NavigationController>(screen));
  }
  window->resize(minimum);
  window->makeKeyAndVisible();
  if (!screen || !exportTemplate) {
    // Closing waits for the event loop, so the caller still receives a window that exists. With
    // the window as context, the timer does nothing if the window is destroyed first.
    QTimer::singleShot(0, window, [window] { window->close(); });
  }
  return window;
}

}  // namespace tavrine
