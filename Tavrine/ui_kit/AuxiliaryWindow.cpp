#include "Tavrine/ui_kit/AuxiliaryWindow.h"

#include <QCloseEvent>
#include <QToolBar>
#include <nlohmann/json.hpp>

#include "Tavrine/filters/FilterCoding.h"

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

}  // namespace tavrine
