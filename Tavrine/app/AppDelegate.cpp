#include "Tavrine/app/AppDelegate.h"

#include <QStandardPaths>
#include <QUrl>
#include <cstdio>

#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/SceneRouting.h"
#include "Tavrine/shared/TavrineAnalytics.h"

namespace tavrine {

void AppDelegate::didFinishLaunching() {
  TavrineAnalyticsImpl::logAppStart();
  SceneRouter::registerScene(kDefaultSceneConfiguration, [](const UserActivity&) { MainWindow::open(nullptr); });
  auto documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty()) {
    std::printf("Image Cache directory: %s\n", qPrintable(QUrl::fromLocalFile(documents.front()).toString()));
    std::fflush(stdout);
  }
}

void AppDelegate::startTavrineIfNecessary() {
  for (auto* window : MainWindow::openMainWindows()) {
    if (window->isVisible() && window->sceneDelegateName() == "SceneDelegate") {
      std::printf("main tavrine scene is already running\n");
      std::fflush(stdout);
      return;
    }
  }
  UserActivity activity{std::string(toRaw(SceneActivityType::openMainApp)), {}};
  // Without a registered main route (tests of the window alone) the window opens directly.
  if (!SceneRouter::requestSceneSessionActivation(activity)) MainWindow::open(nullptr);
}

}  // namespace tavrine
