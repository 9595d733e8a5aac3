/*
 * Builds a secondary window with a Window menu and, if an identifier is given, a fixed toolbar
 * driven through surface_; two helpers write and read the "selectedKeys" entry of an activity. The
 * constructor records which widget had the focus, and closeEvent() gives the focus back to it
 * after an accepted close.
 */
#include "Tavrine/ui_kit/AuxiliaryWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "platform/strings/Strings.h"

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
  // An accepted close deletes the window, so it has to be created with new, and raw pointers to it
  // must not be kept past that.
  setAttribute(Qt::WA_DeleteOnClose);
  opener_ = QApplication::focusWidget();
  // Only main windows hold the other menus; this one brings a main window back from here.
  auto* windowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
  windowMenu->setObjectName(QStringLiteral("windowMenu"));
  auto* start = windowMenu->addAction(QString::fromStdString(platform::strings::localized("title_start_tavrine")));
  start->setObjectName(QStringLiteral("Open Tavrine"));
  connect(start, &QAction::triggered, this, [] {
    // Looked up at the click, so a command set after this window opened still runs; calling an
    // empty std::function would throw.
    if (startTavrine()) startTavrine()();
  });
}

std::function<void()>& AuxiliaryWindow::startTavrine() {
  static std::function<void()> command;
  return command;
}

// Detached while surface_ and the toolbar still exist: members go after this body, and child
// widgets later still, in the Qt base destructor.
AuxiliaryWindow::~AuxiliaryWindow() { toolbarController_.setSurface(nullptr); }

void AuxiliaryWindow::setCenteredToolbarItem(const std::string& identifier) {
  if (surface_) surface_->setCenteredItem(identifier);
}

void AuxiliaryWindow::closeEvent(QCloseEvent* event) {
  platform::ui::Window::closeEvent(event);
  if (!event->isAccepted()) return;
  if (clearsToolbarOnClose) toolbarController_.removeAllItems();
  // The keyboard goes back to the control that opened the window, as a sheet gives it back,
  // unless the user has gone on to another window meanwhile.
  QWidget* active = QApplication::activeWindow();
  // The QPointer is null if the opener was deleted meanwhile. With no active window, or with this
  // one still active, the focus goes back.
  if (!opener_ || !opener_->isVisible() || !opener_->isEnabled() || (active && active != this)) return;
  opener_->window()->activateWindow();
  opener_->setFocus(Qt::ActiveWindowFocusReason);
}

std::optional<std::vector<std::string>> selectedKeysOf(const UserActivity& activity) {
  auto it = activity.userInfo.find("selectedKeys");
  if (it == activity.userInfo.end()) return std::nullopt;
  // An empty list comes back as an empty vector, distinct from the nullopt of a missing or
  // differently typed entry.
  if (const auto* ids = std::get_if<std::vector<std::string>>(&it->second)) return *ids;
  return std::nullopt;
}

UserActivity openInScopeKeysActivity(std::vector<std::string> keyIds) {
  UserActivity activity{std::string(toRaw(SceneActivityType::openInScopeKeys)), {}};
  activity.userInfo["selectedKeys"] = std::move(keyIds);
  return activity;
}

}  // namespace tavrine
