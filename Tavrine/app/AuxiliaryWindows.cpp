#include "Tavrine/app/AuxiliaryWindows.h"

#include <QToolBar>
#include <cmath>

#include "Tavrine/app/WebViewController.h"
#include "Tavrine/shared/ui/AppColors.h"

namespace tavrine {

platform::ui::Window* AuxiliarySceneDelegate::window() const { return window_; }
ToolbarController* AuxiliarySceneDelegate::toolbarController() const { return &window_->toolbarController(); }

AuxiliaryWindow::AuxiliaryWindow(std::string sceneDelegateName, QSize minimumSize,
                                 std::optional<std::string> toolbarIdentifier) {
  sceneDelegate_ = std::make_shared<AuxiliarySceneDelegate>(this, std::move(sceneDelegateName));
  delegate = sceneDelegate_;
  setMinimumSize(minimumSize);
  if (toolbarIdentifier) {
    toolbar_ = new QToolBar(QStringLiteral("Toolbar"), this);
    toolbar_->setObjectName(QString::fromStdString(*toolbarIdentifier));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    surface_ = std::make_unique<QtToolbarSurface>(toolbar_, [] { return nullptr; });
    toolbarController_.setSurface(surface_.get());
  }
  setAttribute(Qt::WA_DeleteOnClose);
}

AuxiliaryWindow::~AuxiliaryWindow() { toolbarController_.setSurface(nullptr); }

AuxiliaryWindow* openExternalLinksWindow(const UserActivity& activity, platform::rx::SchedulerPtr genericScheduler) {
  const int side = int(std::lround(macIdiomScale(600)));
  auto* window = new AuxiliaryWindow("ExternalLinksSceneDelegate", QSize(side, side), "tavrine-external-links");
  auto screen = std::make_shared<WebViewController>(std::move(genericScheduler));
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = activity.userInfo.find(key);
    if (it == activity.userInfo.end()) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::nullopt;
  };
  screen->targetUrl = text("externalLink");
  window->setTitle(text("purpose").value_or(""));
  window->setRootViewController(screen);
  window->resize(window->minimumSize());
  window->makeKeyAndVisible();
  return window;
}

}  // namespace tavrine
