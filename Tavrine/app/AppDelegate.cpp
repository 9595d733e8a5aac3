/*
 * Wires up the program at launch and keeps one push handler for the whole process.
 * didFinishLaunching fills the static slot behind heldNotificationHandler(), the
 * remote-notification entries read it and willTerminate empties it, so a push outside that span
 * finds no handler. The window command set at launch runs startTavrineIfNecessary, which brings a
 * running main window forward or asks SceneRouter for one through the route registered at launch.
 */
#include "Tavrine/app/AppDelegate.h"

#include <QStandardPaths>
#include <QUrl>
#include <cstdio>

#include "Tavrine/app/MainWindow.h"
#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/modules/notification/NotificationHandler.h"
#include "Tavrine/shared/TavrineAnalytics.h"
#include "platform/ui/ProgressHUD.h"

namespace tavrine {

namespace {

// The slot starts empty and is returned by reference, so callers assign or reset it in place.
std::shared_ptr<NotificationHandler>& heldNotificationHandler() {
  static std::shared_ptr<NotificationHandler> handler;
  return handler;
}

}  // namespace

void AppDelegate::didFinishLaunching(const NotificationHandlerFactory& makeNotificationHandler) {
  TavrineAnalyticsImpl::logAppStart();
  auto& hud = platform::ui::ProgressHUD::shared();
  hud.dimsBackground = false;
  hud.allowsInteraction = false;
  SceneRouter::registerScene(kDefaultSceneConfiguration, [](const UserActivity&) { MainWindow::open(nullptr); });
  AuxiliaryWindow::startTavrine() = [] { startTavrineIfNecessary(); };
  if (makeNotificationHandler) {
    heldNotificationHandler() = makeNotificationHandler();
    // The cast pointer shares ownership with the held one; it is null when the handler does not
    // implement the delegate interface.
    notificationCenter().setDelegate(
        std::dynamic_pointer_cast<platform::notifications::UserNotificationCenterDelegate>(heldNotificationHandler()));
  }
  auto documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty()) {
    std::printf("Image Cache directory: %s\n", qPrintable(QUrl::fromLocalFile(documents.front()).toString()));
    std::fflush(stdout);
  }
}

std::shared_ptr<NotificationHandler> AppDelegate::notificationHandler() { return heldNotificationHandler(); }

platform::notifications::UserNotificationCenter& AppDelegate::notificationCenter() {
  static platform::notifications::UserNotificationCenter center(
      platform::notifications::makeFreedesktopNotificationSink("Tavrine"));
  return center;
}

void AppDelegate::didReceiveRemoteNotification(const platform::notifications::UserInfo& userInfo,
                                               std::function<void(bool newData)> completion) {
  // The local copy keeps the handler alive through the call, even if the slot is reset meanwhile.
  if (auto handler = heldNotificationHandler()) handler->handleRemoteNotification(userInfo, std::move(completion));
}

void AppDelegate::didRegisterForRemoteNotifications(const std::vector<std::uint8_t>& deviceToken) {
  if (auto handler = heldNotificationHandler()) handler->registerDeviceToken(deviceToken);
}

void AppDelegate::willTerminate() { heldNotificationHandler().reset(); }

void AppDelegate::startTavrineIfNecessary() {
  for (auto* window : MainWindow::openMainWindows()) {
    // A hidden main window, or one with another scene delegate name, does not count: with only
    // such windows the loop ends and a new one is requested.
    if (window->isVisible() && window->sceneDelegateName() == "SceneDelegate") {
      std::printf("main tavrine scene is already running\n");
      std::fflush(stdout);
      // Nothing new opens: the running one comes forward with the keyboard, from wherever it was asked for.
      if (window->isMinimized()) window->showNormal();
      window->raise();
      window->activateWindow();
      return;
    }
  }
  UserActivity activity{std::string(toRaw(SceneActivityType::openMainApp)), {}};
  // Without a registered main route (tests of the window alone) the window opens directly.
  if (!SceneRouter::requestSceneSessionActivation(activity)) MainWindow::open(nullptr);
}

}  // namespace tavrine
