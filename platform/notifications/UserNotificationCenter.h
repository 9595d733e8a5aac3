#pragma once
// The user-notification centre: a notification that arrives while the program
// runs is offered to the delegate, which says how to present it; presented as
// a banner or in the list, it is shown as a desktop notification through the
// freedesktop notification service on the session bus. When the user opens a
// shown notification, the delegate receives it. Without a session bus or a
// notification service nothing is shown and nothing fails. Safe from any
// thread; the delegate is called on the thread that delivers the
// notification, or on the D-Bus thread for an opened one.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include "platform/sync/Mutex.h"

namespace platform::notifications {

// A value of a notification's user information.
using UserInfoValue = std::variant<std::string, std::int64_t, double, bool>;
using UserInfo = std::map<std::string, UserInfoValue>;

struct NotificationContent {
  std::string categoryIdentifier;
  std::string title;
  std::string body;
  UserInfo userInfo;
  bool operator==(const NotificationContent&) const = default;
};

// Presentation options; bits as the platform numbers them.
enum PresentationOption : unsigned { sound = 2, list = 8, banner = 16 };

class UserNotificationCenterDelegate {
 public:
  virtual ~UserNotificationCenterDelegate() = default;
  virtual void willPresent(const NotificationContent& content, std::function<void(unsigned options)> completion) = 0;
  virtual void didReceive(const NotificationContent& content, std::function<void()> completion) = 0;
};

// Where shown notifications go; the D-Bus one by default.
class DesktopNotificationSink {
 public:
  virtual ~DesktopNotificationSink() = default;
  // The id the desktop gave the notification; nothing when it was not shown.
  virtual std::optional<std::uint32_t> show(const NotificationContent& content, bool withSound) = 0;
  // Called with the id of a notification the user opened.
  virtual void setOpenedHandler(std::function<void(std::uint32_t id)> handler) = 0;
};

// org.freedesktop.Notifications on the session bus (Qt D-Bus).
std::unique_ptr<DesktopNotificationSink> makeFreedesktopNotificationSink(std::string applicationName);

class UserNotificationCenter {
 public:
  explicit UserNotificationCenter(std::unique_ptr<DesktopNotificationSink> sink);

  void setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate);
  // A notification arriving now: asks the delegate, then shows it as told.
  void deliver(const NotificationContent& content);

 private:
  void opened(std::uint32_t id);

  std::unique_ptr<DesktopNotificationSink> sink_;
  Mutex mutex_;
  std::weak_ptr<UserNotificationCenterDelegate> delegate_ GUARDED_BY(mutex_);
  std::map<std::uint32_t, NotificationContent> shown_ GUARDED_BY(mutex_);
};

}  // namespace platform::notifications
