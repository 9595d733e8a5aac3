/*
 * Runs a UserNotificationCenter with its freedesktop sink against a D-Bus service registered here,
 * so a delivery crosses the session bus and an opened notification comes back over it. The service
 * answers on its own thread and connection, while the test's thread delivers and processes Qt
 * events. SetUp has to own the bus name before a test body runs, and TearDown gives it up for the
 * next test.
 */
#include "platform/notifications/UserNotificationCenter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <cstdlib>

using namespace platform::notifications;

namespace {

// A notification service of our own on the private session bus the test run
// starts, answering on a connection and thread of its own.
class FakeNotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  std::atomic<int> calls{0};
  QString lastSummary, lastBody;
  QVariantMap lastHints;

 public slots:
  uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
              const QVariantMap& hints, int) {
    // The fields are written before `calls` goes up, so a test that has seen the new count reads
    // the values of that call.
    lastSummary = summary;
    lastBody = body;
    lastHints = hints;
    // The first call is answered with id 41, the second with 42; emitOpened must name one of these
    // to reach a notification.
    return static_cast<uint>(++calls) + 40;
  }
};

class Delegate : public UserNotificationCenterDelegate {
 public:
  unsigned options = banner | list | sound;
  std::atomic<int> presented{0}, received{0};
  NotificationContent lastReceived;
  void willPresent(const NotificationContent&, std::function<void(unsigned)> completion) override {
    ++presented;
    completion(options);
  }
  void didReceive(const NotificationContent& content, std::function<void()> completion) override {
    // Stored before the count goes up, since the test waits on `received` and then reads
    // `lastReceived`.
    lastReceived = content;
    ++received;
    completion();
  }
};

bool waitFor(const std::function<bool()>& condition) {
  QDeadlineTimer deadline(5000);
  while (!condition() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return condition();
}

class UserNotificationCenterTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) GTEST_SKIP() << "no D-Bus session (scripts/run-tests starts a private one)";
    thread.start();
    // QtDBus runs the slots in the object's thread, so Notify can be answered while the test's
    // thread is inside deliver.
    service.moveToThread(&thread);
    connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-notifications");
    ASSERT_TRUE(connection.isConnected());
    ASSERT_TRUE(connection.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));
    // The tests share one session bus: another test may hold the name for a while.
    bool owned = false;
    // 2400 tries 50 ms apart wait about two minutes at most; `owned` keeps the last answer.
    for (int i = 0; i < 2400 && !(owned = connection.registerService("org.freedesktop.Notifications")); ++i)
      QThread::msleep(50);
    ASSERT_TRUE(owned);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after SetUp skipped; the thread was then never started and
    // nothing was registered.
    if (!thread.isRunning()) return;
    connection.unregisterService("org.freedesktop.Notifications");
    connection.unregisterObject("/org/freedesktop/Notifications");
    QDBusConnection::disconnectFromBus("fake-notifications");
    thread.quit();
    // A QThread must have finished before it is destroyed, and the fixture's members go right
    // after this.
    thread.wait();
  }
  void emitOpened(uint id) {
    auto signal = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                             "ActionInvoked");
    signal << id << QString("default");
    connection.send(signal);
  }

  QThread thread;
  FakeNotificationService service;
  QDBusConnection connection{QString()};
};

}  // namespace

TEST_F(UserNotificationCenterTest, ShownAsTheDelegateSaysAndOpenedBackToIt) {
  UserNotificationCenter center(makeFreedesktopNotificationSink("tavrine"));
  auto delegate = std::make_shared<Delegate>();
  center.setDelegate(delegate);
  const NotificationContent mention{"mentioned_user_notification_category_x", "Ann mentioned you", "in Atlas",
                                    {{"KeyId", std::string("k1")}, {"Count", std::int64_t{2}}}};
  center.deliver(mention);
  EXPECT_EQ(delegate->presented, 1);
  ASSERT_EQ(service.calls, 1);
  EXPECT_EQ(service.lastSummary, "Ann mentioned you");
  EXPECT_EQ(service.lastBody, "in Atlas");
  EXPECT_FALSE(service.lastHints.contains("suppress-sound"));

  emitOpened(41);
  ASSERT_TRUE(waitFor([&] { return delegate->received == 1; }));
  EXPECT_EQ(delegate->lastReceived, mention);
  emitOpened(41);  // opened once only; an unknown id leads nowhere
  emitOpened(99);
  // That nothing happens cannot be waited for, so a stray signal gets 100 ms to arrive before the
  // count is checked.
  QThread::msleep(100);
  QCoreApplication::processEvents();
  EXPECT_EQ(delegate->received, 1);

  delegate->options = banner;
  center.deliver(mention);
  EXPECT_EQ(service.lastHints.value("suppress-sound").toBool(), true);
  // With neither banner nor list Notify is not called, so `calls` stays at the 2 of the deliveries
  // before.
  delegate->options = 0;
  center.deliver(mention);
  EXPECT_EQ(service.calls, 2);

  // With no notification service on the bus nothing is shown.
  connection.unregisterService("org.freedesktop.Notifications");
  EXPECT_EQ(makeFreedesktopNotificationSink("tavrine")->show(mention, true), std::nullopt);
}

#include "UserNotificationCenterTests.moc"
