#include "Tavrine/app/MainWindow.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "PanelLayout/Lattiva.h"
#include "Tavrine/shared/ui/AppColors.h"

namespace tavrine {

namespace {

using panels::Panel;

// A plain screen with a centred text, standing in for a screen built later.
class PlaceholderScreen : public platform::ui::ViewController {
 public:
  PlaceholderScreen(std::string title, QString text) : text_(std::move(text)) { setTitle(std::move(title)); }

 protected:
  void loadView() override {
    auto* root = new QWidget;
    auto* lay = new QVBoxLayout(root);
    auto* label = new QLabel(text_, root);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    lay->addWidget(label);
    setView(root);
  }

 private:
  QString text_;
};

std::vector<MainWindow*>& registry() {
  static std::vector<MainWindow*> windows;
  return windows;
}

}  // namespace

void MainViewController::loadView() {
  auto* layout = new panels::Lattiva;
  layout_ = layout;
  auto& model = layout->model();
  panels::LattivaConfiguration config;
  config.numberOfPanelsOnEachSide = 2;
  config.autoReleaseViews = true;
  model.setConfiguration(config);
  for (const Panel& p : {Panel::navigation(), Panel::inspector()}) {
    model.setMinimumWidth(p, macIdiomScale(320));
    model.setMaximumWidth(p, macIdiomScale(768));
    model.setWidthFraction(p, 0.3);
  }
  auto* launch = new QLabel(QStringLiteral("Tavrine"));
  launch->setAlignment(Qt::AlignCenter);
  layout->setEmptyStateView(launch);
  model.show(std::make_shared<PlaceholderScreen>("Menu", QStringLiteral("Projects\nTasks\nOrders\nSettings")),
             Panel::navigation());
  model.show(std::make_shared<PlaceholderScreen>("Home", QStringLiteral("Your projects, tasks and orders show here.")),
             Panel::center());
  setView(layout);
}

void MainViewController::didClickOnSidebarMenu(QObject*) {
  if (!layout_) return;
  auto& model = layout_->model();
  if (model.isPanelVisible(Panel::navigation())) {
    model.hidePanel(Panel::navigation(), panels::Trilean::no);
  } else if (model.viewControllers().count(Panel::navigation())) {
    model.showPanel(Panel::navigation());
  } else {
    model.show(std::make_shared<PlaceholderScreen>("Menu", QStringLiteral("Projects\nTasks\nOrders\nSettings")),
               Panel::navigation());
  }
}

void MainViewController::didClickOnInspectorButton(QObject*) {
  if (!layout_) return;
  auto& model = layout_->model();
  if (model.isPanelVisible(Panel::inspector())) {
    model.hidePanel(Panel::inspector(), panels::Trilean::no);
  } else if (model.viewControllers().count(Panel::inspector())) {
    model.showPanel(Panel::inspector());
  } else {
    model.show(std::make_shared<PlaceholderScreen>("Details", QStringLiteral("Nothing selected")), Panel::inspector());
  }
}

void MainViewController::configureToolbar(ToolbarController& toolbar) {
  for (MacToolbarItem item : {MacToolbarItem::navigationPane, MacToolbarItem::inspectorPane, MacToolbarItem::search}) {
    toolbar.insertItem(item, std::nullopt, *this);
    toolbar.setItemEnabled(item, true, *this);
  }
}

platform::ui::Window* MainSceneDelegate::window() const { return window_; }
ToolbarController* MainSceneDelegate::toolbarController() const { return &window_->toolbarController(); }

MainWindow::MainWindow(const VondrelashirePluginApi* plugin) : plugin_(plugin) {
  registry().push_back(this);
  sceneDelegate_ = std::make_shared<MainSceneDelegate>(this);
  delegate = sceneDelegate_;
  setMinimumSize(int(macIdiomScale(1024)), int(macIdiomScale(786)));
  toolbarController_.flavor = ToolbarFlavor::sceneDelegate;

  toolbar_ = new QToolBar(QStringLiteral("Toolbar"), this);
  toolbar_->setObjectName(QString::fromUtf8(kToolbarIdentifier));
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);  // not customisable
  addToolBar(Qt::TopToolBarArea, toolbar_);
  surface_ = std::make_unique<QtToolbarSurface>(toolbar_, [this]() -> QWidget* {
    if (!plugin_ || !plugin_->createSearchItem) return nullptr;
    return static_cast<QWidget*>(plugin_->createSearchItem(this, &MainWindow::searchChanged, this));
  });
  toolbarController_.setSurface(surface_.get());
  surface_->setCenteredItem(identifier(MacToolbarItem::keyActionsSelector));
  setTitle("tavrine");
  buildMenu();

  main_ = std::make_shared<MainViewController>();
  setRootViewController(main_);
  main_->configureToolbar(toolbarController_);
  resize(minimumSize());
}

MainWindow::~MainWindow() {
  auto& r = registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
  toolbarController_.setSurface(nullptr);
}

MainWindow* MainWindow::open(const VondrelashirePluginApi* plugin) {
  auto* w = new MainWindow(plugin);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->makeKeyAndVisible();
  return w;
}

std::vector<MainWindow*> MainWindow::openMainWindows() { return registry(); }

void MainWindow::searchChanged(void* context, const char* utf8Text) {
  auto* self = static_cast<MainWindow*>(context);
  emit self->searchQueryChanged(QString::fromUtf8(utf8Text ? utf8Text : ""));
}

void MainWindow::buildMenu() {
  auto* windowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
  auto* openMain = windowMenu->addAction(QStringLiteral("Open Tavrine"));
  openMain->setObjectName(QStringLiteral("openTavrine"));
  const auto* plugin = plugin_;
  // Opens a main window only when none is open.
  connect(openMain, &QAction::triggered, qApp, [plugin] {
    bool anyVisible = false;
    for (auto* w : registry()) anyVisible = anyVisible || w->isVisible();
    if (!anyVisible) MainWindow::open(plugin);
  });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  platform::ui::Window::closeEvent(event);
  if (!event->isAccepted()) return;
  bool otherMain = false;
  for (auto* w : registry()) otherMain = otherMain || (w != this && w->isVisible());
  // The last main window ends the program through the normal shutdown, so work
  // still pending in the event loop is not lost.
  if (!otherMain) QCoreApplication::exit(0);
}

}  // namespace tavrine
