/*
 * Runs openUriThroughPortal against the session bus twice: first with nobody owning the portal's
 * name, then with a fake portal that records the address it is given. The fake answers on a thread
 * and a bus connection of its own, because the function under test blocks its caller until the
 * reply comes.
 */
#include "platform/desktop/PortalOpenUri.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <cstdlib>
#include <mutex>

using namespace platform::desktop;

namespace {

// A portal of our own on the private session bus the test run starts,
// answering on a connection and thread of its own.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")
 public:
  // Guards lastUri, which the portal's thread writes and the test reads.
  std::mutex mutex;
  QString lastUri;
  std::atomic<int> calls{0};

 public slots:
  QDBusObjectPath OpenURI(const QString&, const QString& uri, const QVariantMap&) {
    {
      std::lock_guard lock(mutex);
      lastUri = uri;
    }
    ++calls;
    return QDBusObjectPath("/org/freedesktop/portal/desktop/request/1_1/t");
  }
};

TEST(PortalOpenUri, TheAddressGoesOverTheBusToThePortal) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) GTEST_SKIP() << "no D-Bus session (scripts/run-tests starts a private one)";
  // Has to come before registerService: it needs a bus on which nobody owns the portal's name.
  EXPECT_FALSE(openUriThroughPortal("https://example.org/")) << "no portal yet";

  QThread thread;
  FakePortal portal;
  thread.start();
  portal.moveToThread(&thread);
  auto connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");
  // The object is exported before the name is taken, so a caller that finds the name also finds
  // the object.
  ASSERT_TRUE(connection.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(connection.registerService("org.freedesktop.portal.Desktop"));

  const std::string address = "https://id.example.org/authorize?state=s3cret&code_challenge=c";
  EXPECT_TRUE(openUriThroughPortal(address));
  EXPECT_EQ(portal.calls, 1);
  {
    std::lock_guard lock(portal.mutex);
    EXPECT_EQ(portal.lastUri.toStdString(), address);
  }

  // Name and object go before the thread ends, so no call is left to a portal that cannot answer.
  connection.unregisterService("org.freedesktop.portal.Desktop");
  connection.unregisterObject("/org/freedesktop/portal/desktop");
  QDBusConnection::disconnectFromBus("fake-portal");
  thread.quit();
  thread.wait();
}

}  // namespace

#include "PortalOpenUriTests.moc"
