#include "Tavrine/app/ExternalLinkOpenerImpl.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/ui/Window.h"

namespace tavrine {

bool ExternalLinkOpenerImpl::canOpenUrl(const std::string& url) {
  QUrl u(QString::fromStdString(url), QUrl::StrictMode);
  if (!u.isValid()) return false;
  auto scheme = u.scheme().toLower();
  if (scheme == QLatin1String("mailto")) return !u.path().isEmpty();
  return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !u.host().isEmpty();
}

void ExternalLinkOpenerImpl::open(const std::string& url) {
  if (!canOpenUrl(url)) return;
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

void* hostWindowOfUIWindow(platform::ui::Window* window) {
  // The window is its own native host here.
  return window ? static_cast<QWidget*>(window) : nullptr;
}

}  // namespace tavrine
