#pragma once
// A service of our own in place of the desktop's notification service
// (org.freedesktop.Notifications), for the test run's private session bus:
// it records what it is asked to show and answers on the thread it lives in.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QThread>
#include <QStringList>
#include <QVariantMap>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace tavrine::e2e {

class DesktopNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Shown {
    QString summary, body;
  };
  std::vector<Shown> shown() {
    std::lock_guard lock(mutex);
    return notifications;
  }

 public slots:
  uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
              const QVariantMap&, int) {
    std::lock_guard lock(mutex);
    notifications.push_back({summary, body});
    return static_cast<uint>(notifications.size()) + 100;
  }

 private:
  std::mutex mutex;
  std::vector<Shown> notifications;
};

// The service above on the run's private session bus, under the desktop's
// name, on a thread of its own. start() says why it could not when it fails.
class DesktopNotificationsOnBus {
 public:
  static bool hasSessionBus() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return bus && *bus;
  }
  QString start(const QString& connectionName) {
    name = connectionName;
    busThread.start();
    service.moveToThread(&busThread);
    connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    if (!connection.isConnected()) return "no connection to the session bus";
    if (!connection.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots))
      return "the notification service's object could not be registered";
    // The tests share one session bus: another test may hold the name for a while.
    for (int i = 0; i < 2400; ++i) {
      if (connection.registerService("org.freedesktop.Notifications")) return {};
      QThread::msleep(50);
    }
    return "another process holds org.freedesktop.Notifications";
  }
  bool running() const { return busThread.isRunning(); }
  void stop() {
    connection.unregisterService("org.freedesktop.Notifications");
    connection.unregisterObject("/org/freedesktop/Notifications");
    QDBusConnection::disconnectFromBus(name);
    busThread.quit();
    busThread.wait();
  }

  DesktopNotifications service;
  QDBusConnection connection{QString()};

 private:
  QString name;
  QThread busThread;
};

}  // namespace tavrine::e2e
