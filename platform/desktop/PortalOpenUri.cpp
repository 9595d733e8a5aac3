#include "platform/desktop/PortalOpenUri.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace platform::desktop {

bool openUriThroughPortal(const std::string& uri) {
  auto bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  auto call = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                             "org.freedesktop.portal.OpenURI", "OpenURI");
  // No parent window: the portal may then ask the user which program opens it.
  call << QString() << QString::fromStdString(uri) << QVariantMap();
  const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace platform::desktop
