#include "Tavrine/app/AuxiliaryWindows.h"

#include <QCloseEvent>
#include <QToolBar>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/WebViewController.h"
#include "Tavrine/filters/FilterCoding.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/CallToActionViewController.h"
#include "Tavrine/ui_kit/PanelHosting.h"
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
  setAttribute(Qt::WA_DeleteOnClose);
}

AuxiliaryWindow::~AuxiliaryWindow() { toolbarController_.setSurface(nullptr); }

void AuxiliaryWindow::setCenteredToolbarItem(const std::string& identifier) {
  if (surface_) surface_->setCenteredItem(identifier);
}

void AuxiliaryWindow::closeEvent(QCloseEvent* event) {
  platform::ui::Window::closeEvent(event);
  if (event->isAccepted() && clearsToolbarOnClose) toolbarController_.removeAllItems();
}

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

std::optional<std::vector<std::string>> selectedKeysOf(const UserActivity& activity) {
  auto it = activity.userInfo.find("selectedKeys");
  if (it == activity.userInfo.end()) return std::nullopt;
  if (const auto* ids = std::get_if<std::vector<std::string>>(&it->second)) return *ids;
  return std::nullopt;
}

UserActivity openInScopeKeysActivity(std::vector<std::string> keyIds) {
  UserActivity activity{std::string(toRaw(SceneActivityType::openInScopeKeys)), {}};
  activity.userInfo["selectedKeys"] = std::move(keyIds);
  return activity;
}

FilterEditorRequest filterEditorRequestOf(const UserActivity& activity) {
  FilterEditorRequest request;
  const auto& info = activity.userInfo;
  if (auto it = info.find("filterToEdit"); it != info.end()) {
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&it->second);
    try {
      if (!bytes) throw std::invalid_argument("no data");
      FilterViewModel filter;
      fromJson(nlohmann::json::parse(bytes->begin(), bytes->end()), filter);
      request.filterToEdit = std::move(filter);
    } catch (const std::exception&) {
      request.unreadableFilter = true;
    }
  }
  if (auto it = info.find("inMemoryFilter"); it != info.end()) {
    if (const auto* flag = std::get_if<bool>(&it->second)) request.inMemoryFilter = *flag;
    if (const auto* number = std::get_if<double>(&it->second)) request.inMemoryFilter = *number != 0;
  }
  if (auto it = info.find("workflow"); it != info.end())
    if (const auto* raw = std::get_if<std::string>(&it->second))
      request.workflow = fromRaw<ViewWorkflow>(*raw).value_or(ViewWorkflow::createEntity);
  return request;
}

UserActivity createFilterActivity(const std::optional<FilterViewModel>& filterToEdit, bool inMemoryFilter,
                                  ViewWorkflow workflow) {
  UserActivity activity{std::string(toRaw(SceneActivityType::createFilter)), {}};
  if (filterToEdit) {
    const std::string json = toJson(*filterToEdit).dump();
    activity.userInfo["filterToEdit"] = std::vector<std::uint8_t>(json.begin(), json.end());
  }
  activity.userInfo["inMemoryFilter"] = inMemoryFilter;
  activity.userInfo["workflow"] = std::string(toRaw(workflow));
  return activity;
}

const platform::rx::PublishRelay<EntityPayload>& inMemoryFilterCreated() {
  static const platform::rx::PublishRelay<EntityPayload> relay;
  return relay;
}

PanelWindowViewController::PanelWindowViewController(std::shared_ptr<BaseViewController> navigationScreen,
                                                     CallToAction placeholder, double navigationFraction)
    : navigationScreen_(std::move(navigationScreen)), placeholder_(placeholder), navigationFraction_(navigationFraction) {}

PanelWindowViewController::~PanelWindowViewController() {
  if (layout_) setPanelHost(*layout_, nullptr);
}

void PanelWindowViewController::loadView() {
  auto* layout = new panels::Lattiva;
  layout_ = layout;
  panelHost_ = makeLattivaPanelHost(*layout);
  setPanelHost(*layout, panelHost_.get());
  panels::LattivaConfiguration config;
  config.numberOfPanelsOnEachSide = 2;
  config.autoReleaseViews = true;
  layout->model().setConfiguration(config);
  setView(layout);
}

void PanelWindowViewController::viewDidLoad() {
  auto& model = layout_->model();
  if (navigationScreen_) {
    navigationScreen_->presentationStyle = ViewControllerPresentation::asSplitViewMaster;
    model.show(navigationScreen_, panels::Panel::navigation(), {}, true);
  }
  auto prompt = std::make_shared<CallToActionViewController>();
  prompt->presentationStyle = ViewControllerPresentation::asSplitViewDetail;
  prompt->actionType = placeholder_;
  model.show(prompt, panels::Panel::center(), {}, true);
  const auto navigation = panels::Panel::navigation();
  model.setMinimumWidth(navigation, std::round(macIdiomScale(375)));
  model.setMaximumWidth(navigation, std::round(macIdiomScale(768)));
  model.setWidthFraction(navigation, navigationFraction_);
}

namespace {

// The filter editor shows its criterion's editor beside its rows: at 0.3 of the
// window both are cut off, so it takes what the panel's maximum allows.
constexpr double kFilterEditorWidthFraction = 0.75;

// The two panel windows: at least 1024 x 768 points, the list beside the prompt.
AuxiliaryWindow* openPanelWindow(std::string sceneDelegateName, const std::string& toolbarIdentifier,
                                 const std::string& title, std::shared_ptr<BaseViewController> list,
                                 CallToAction placeholder, double navigationFraction) {
  const QSize minimum(int(std::lround(macIdiomScale(1024))), int(std::lround(macIdiomScale(768))));
  auto* window = new AuxiliaryWindow(std::move(sceneDelegateName), minimum, toolbarIdentifier);
  window->setTitle(title);
  window->setRootViewController(
      std::make_shared<PanelWindowViewController>(std::move(list), placeholder, navigationFraction));
  window->resize(window->minimumSize());
  return window;
}

}  // namespace

AuxiliaryWindow* openKeysInScopeWindow(std::shared_ptr<BaseViewController> keyList) {
  auto* window = openPanelWindow("ManageKeysSceneDelegate", "tavrine-manage-keys",
                                 platform::strings::localized("title_keys_in_scope"), std::move(keyList),
                                 CallToAction::translationKeySelectionRequired, 0.3);
  window->setCenteredToolbarItem(identifier(MacToolbarItem::keyActionsSelector));
  window->clearsToolbarOnClose = true;
  window->makeKeyAndVisible();
  return window;
}

AuxiliaryWindow* openFilterEditorWindow(std::shared_ptr<BaseViewController> filterEditor) {
  auto* window = openPanelWindow("CreateFilterSceneDelegate", "tavrine-create-filter",
                                 platform::strings::localized("create_filter"), std::move(filterEditor),
                                 CallToAction::filterSelectionRequired, kFilterEditorWidthFraction);
  window->makeKeyAndVisible();
  return window;
}

}  // namespace tavrine
