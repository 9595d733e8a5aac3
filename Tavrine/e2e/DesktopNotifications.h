#pragma once
// A service of our own in place of the desktop's notification service
// (org.freedesktop.Notifications), for the test run's private session bus:
// it records what it is asked to show and answers on the thread it lives in.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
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

}  // namespace tavrine::e2e
