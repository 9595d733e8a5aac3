#pragma once
// The program's launch steps, the push-notification entries and the Window
// menu's command. GUI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/notifications/UserNotificationCenter.h"

namespace tavrine {

class NotificationHandler;

class AppDelegate {
 public:
  using NotificationHandlerFactory = std::function<std::shared_ptr<NotificationHandler>()>;

  // Logs "app_start", sets up the progress HUD (no dimming, the views below
  // take no input while it shows), routes the main window's configuration to
  // new main windows, keeps the push handler `makeNotificationHandler` makes
  // (when given) as the notification centre's delegate, and prints the user's
  // document folder.
  static void didFinishLaunching(const NotificationHandlerFactory& makeNotificationHandler = {});
  // The push handler from launch until termination; none outside that span.
  static std::shared_ptr<NotificationHandler> notificationHandler();
  // The process's notification centre, on the desktop's notification service.
  static platform::notifications::UserNotificationCenter& notificationCenter();
  // Offered to the handler, which answers "no new data"; without a handler the
  // notification is ignored and the completion is not called.
  static void didReceiveRemoteNotification(const platform::notifications::UserInfo& userInfo,
                                           std::function<void(bool newData)> completion);
  // The device token goes to the handler (which picks the token type by build); none: ignored.
  static void didRegisterForRemoteNotifications(const std::vector<std::uint8_t>& deviceToken);
  // Lets the handler go.
  static void willTerminate();
  // Opens a main window only when none is open; otherwise says so.
  static void startTavrineIfNecessary();
};

}  // namespace tavrine
