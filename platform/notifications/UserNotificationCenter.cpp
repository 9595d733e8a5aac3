/*
 * Offers notifications to a delegate and shows the accepted ones through a sink, here one that
 * talks to the freedesktop service over D-Bus. The id returned by the sink is stored with the
 * content; when the desktop reports that id as opened, the entry is removed and its content goes
 * to the delegate. The mutex guards the delegate pointer and the id map, and is released before
 * the delegate is called.
 */
#include "platform/notifications/UserNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace platform::notifications {

namespace {

// Serves as both the service name and the interface name in the calls below.
const char* kService = "org.freedesktop.Notifications";
const char* kPath = "/org/freedesktop/Notifications";

// Receives the service's ActionInvoked signal.
class ActionListener : public QObject {
  Q_OBJECT
 public:
  std::function<void(std::uint32_t)> handler;
 public slots:
  // Ids are not checked here; UserNotificationCenter::opened ignores those it has no entry for.
  void actionInvoked(uint id, const QString& action) {
    if (action == QStringLiteral("default") && handler) handler(id);
  }
};

class FreedesktopSink : public DesktopNotificationSink {
 public:
  explicit FreedesktopSink(std::string applicationName) : applicationName_(std::move(applicationName)) {
    QDBusConnection::sessionBus().connect(kService, kPath, kService, "ActionInvoked", &listener_,
                                          SLOT(actionInvoked(uint, QString)));
  }

  std::optional<std::uint32_t> show(const NotificationContent& content, bool withSound) override {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusInterface service(kService, kPath, kService, bus);
    if (!service.isValid()) return std::nullopt;
    QVariantMap hints;
    if (!withSound) hints.insert("suppress-sound", true);
    // Waits for the reply, which carries the id. Qt D-Bus derives wire types from C++ types, so
    // the 0u, meaning that no earlier notification is replaced, must stay unsigned. Actions are
    // pairs of key and label, and "default" is the key the listener tests for; -1 leaves the
    // expiry time to the service.
    const QDBusReply<uint> reply =
        service.call("Notify", QString::fromStdString(applicationName_), 0u, QString(),
                     QString::fromStdString(content.title), QString::fromStdString(content.body),
                     QStringList{"default", QString()}, hints, -1);
    if (!reply.isValid()) return std::nullopt;
    return reply.value();
  }

  void setOpenedHandler(std::function<void(std::uint32_t)> handler) override { listener_.handler = std::move(handler); }

 private:
  std::string applicationName_;
  ActionListener listener_;
};

}  // namespace

std::unique_ptr<DesktopNotificationSink> makeFreedesktopNotificationSink(std::string applicationName) {
  return std::make_unique<FreedesktopSink>(std::move(applicationName));
}

UserNotificationCenter::UserNotificationCenter(std::unique_ptr<DesktopNotificationSink> sink) : sink_(std::move(sink)) {
  // The sink must not be null. The handler keeps a bare this, which fits a sink owned by this
  // object.
  sink_->setOpenedHandler([this](std::uint32_t id) { opened(id); });
}

void UserNotificationCenter::setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate) {
  MutexLock lock(mutex_);
  delegate_ = std::move(delegate);
}

void UserNotificationCenter::deliver(const NotificationContent& content) {
  std::shared_ptr<UserNotificationCenterDelegate> delegate;
  {
    MutexLock lock(mutex_);
    delegate = delegate_.lock();
  }
  // The content is copied because the delegate may call this after deliver has returned. The
  // center is held by a bare pointer, so it must still exist then.
  const auto present = [this, content](unsigned options) {
    // Sound alone shows nothing: 2 has no bit in common with 24. Options 10, list and sound, show
    // it with sound; 16 shows it silently.
    if (!(options & (PresentationOption::banner | PresentationOption::list))) return;
    const auto id = sink_->show(content, (options & PresentationOption::sound) != 0);
    if (!id) return;
    MutexLock lock(mutex_);
    shown_[*id] = content;
  };
  // Without a delegate a notification is shown as it is.
  if (!delegate) {
    present(PresentationOption::banner | PresentationOption::list | PresentationOption::sound);
    return;
  }
  delegate->willPresent(content, present);
}

void UserNotificationCenter::opened(std::uint32_t id) {
  std::shared_ptr<UserNotificationCenterDelegate> delegate;
  std::optional<NotificationContent> content;
  {
    MutexLock lock(mutex_);
    delegate = delegate_.lock();
    if (const auto found = shown_.find(id); found != shown_.end()) {
      content = found->second;
      // Erased even when the delegate is gone, so a repeated signal for the same id finds nothing.
      shown_.erase(found);
    }
  }
  if (delegate && content) delegate->didReceive(*content, [] {});
}

}  // namespace platform::notifications

#include "UserNotificationCenter.moc"
