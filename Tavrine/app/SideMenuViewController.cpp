#include "Tavrine/app/SideMenuViewController.h"

#include <QFrame>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/ui_kit/FirstFocus.h"
#include "Tavrine/ui_kit/PanelHosting.h"
#include "Tavrine/ui_kit/SceneToolbarController.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

SideMenuViewController::SideMenuViewController(platform::rx::SchedulerPtr genericScheduler,
                                               std::shared_ptr<SideMenuActionsAdapter> adapter,
                                               std::shared_ptr<AppVersionStatus> appVersionStatus,
                                               std::shared_ptr<ExternalLinkOpener> externalLinkOpener)
    : genericScheduler(std::move(genericScheduler)),
      adapter(std::move(adapter)),
      appVersionStatus(std::move(appVersionStatus)),
      externalLinkOpener_(std::move(externalLinkOpener)) {
  setTitle("Menu");
}

SideMenuViewController::~SideMenuViewController() {
  // The adapter may outlive the screen for a moment: end its work now.
  adapter->dataSource = nullptr;
  adapter->disposeBag = std::make_shared<platform::rx::DisposeBag>();
}

namespace {

// Whether the window's toolbar shows the sidebar button that brings the menu back.
bool sidebarButtonShown(const QWidget* window) {
  const QString id = QString::fromStdString(toolbarIdentifier(MacToolbarItem::navigationPane));
  for (auto* bar : window->findChildren<QToolBar*>()) {
    if (!bar->isVisible()) continue;
    for (QAction* item : bar->actions())
      if (item->objectName() == id && item->isVisible() && item->isEnabled()) return true;
  }
  return false;
}

}  // namespace

bool SideMenuViewController::pressesBegan(const platform::ui::KeyPress& press) {
  if (!press.isEscape()) return ViewController::pressesBegan(press);
  PanelHosting* host = isViewLoaded() ? panelHostOf(view()) : nullptr;
  if (!host || !host->isPanelVisible(Panel::navigation())) return false;
  // Hidden only where the sidebar button brings it back: elsewhere a closed menu
  // could not be reached again until Home.
  if (sidebarButtonShown(view()->window())) {
    // The panel that goes hands the keyboard back to the screen beside it.
    host->hidePanel(Panel::navigation(), true);
    return true;
  }
  // The menu stays; the keyboard goes to the screen beside it, to the control it had last.
  auto* center = host->navigationController(Panel::center());
  auto* screen = center ? center->topViewController() : nullptr;
  QWidget* beside = screen && screen->isViewLoaded() ? screen->view() : nullptr;
  if (!beside || !beside->isVisible()) return true;
  QWidget* target = beside->focusWidget();
  if (!target || !target->isVisible() || !target->isEnabled() || !(target->focusPolicy() & Qt::TabFocus))
    target = firstControl(beside);
  if (target) target->setFocus(Qt::OtherFocusReason);
  return true;
}

void SideMenuViewController::loadView() {
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("sideMenu"));
  auto* lay = new QVBoxLayout(root);
  userName_ = new QLabel(root);
  userName_->setObjectName(QStringLiteral("signedInUserName"));
  auto font = userName_->font();
  font.setBold(true);
  userName_->setFont(font);
  userName_->setText(QString::fromStdString(platform::strings::localized("title_guest")));
  lay->addWidget(userName_);
  rows_ = new QVBoxLayout;
  rows_->setSpacing(0);
  lay->addLayout(rows_);
  lay->addStretch(1);
  appVersionView = new AppVersionView(root);
  lay->addWidget(appVersionView);
  // A short window (a notice at its foot, the least size) scrolls the rows rather than
  // pressing them over each other.
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("sideMenuScroll"));
  // No Tab stop of its own: the keyboard goes to its rows, and the area scrolls to them.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(root);
  setView(scroll);
}

void SideMenuViewController::viewDidLoad() {
  QPointer<QWidget> view = this->view();
  auto main = platform::rx::MainScheduler::instance();
  adapter->dataSource = [this, view](const SideMenuSnapshot& snapshot, bool) {
    QMetaObject::invokeMethod(
        view.data(), [this, view, snapshot] { if (view) apply(snapshot); }, Qt::QueuedConnection);
  };
  adapter->signedInUserNameRelay.asObservable()
      .observeOn(main)
      .subscribe([this, view](const std::string& name) {
        // Without an account the contact label is empty: the guest's name stands in.
        if (view && userName_)
          userName_->setText(QString::fromStdString(name.empty() ? platform::strings::localized("title_guest") : name));
      })
      .disposed(disposeBag_);
  adapter->actionRelay.asObservable()
      .observeOn(main)
      .subscribe([this, view](SideMenuAction action) {
        if (view && onAction) onAction(action);
      })
      .disposed(disposeBag_);
  if (appVersionStatus) {
    appVersionStatus->upgradeStatus()
        .observeOn(main)
        .subscribe([this, view](const std::optional<AppVersionViewModel>& vm) {
          if (view && vm) showVersion(*vm);
        })
        .disposed(disposeBag_);
  }
  if (auto self = weak_from_this().lock())
    appVersionView->delegate = std::shared_ptr<AppVersionDelegate>(self, static_cast<AppVersionDelegate*>(this));
  adapter->configureBindings();
  adapter->reloadView(false);
}

void SideMenuViewController::apply(const SideMenuSnapshot& snapshot) {
  if (!rows_) return;
  while (auto* item = rows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  shown_ = snapshot.items();
  for (const auto& item : shown_) {
    if (std::holds_alternative<SideMenuSeparator>(item)) {
      auto* line = new QFrame;
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      line->setFixedHeight(sideMenuRowHeight(SideMenuAction::separator1));
      rows_->addWidget(line);
      continue;
    }
    const auto& vm = std::get<SideMenuActionViewModel>(item);
    auto label = QString::fromStdString(vm.actionTitle);
    if (!vm.additionalInfo.empty()) label += QStringLiteral("\n") + QString::fromStdString(vm.additionalInfo);
    auto* button = new QPushButton(label);
    // Heard on one line ("Organization Acme"): a name carries no line break.
    if (!vm.additionalInfo.empty())
      button->setAccessibleName(QString::fromStdString(vm.actionTitle + " " + vm.additionalInfo));
    button->setObjectName(QString::fromUtf8(sideMenuActionId(vm.backingAction).data()));
    button->setFlat(true);
    button->setAutoDefault(true);  // Enter on the focused row opens it, as Space does
    // The keyboard's row shows framed: the flat look leaves no focus mark of its own.
    button->setStyleSheet(QStringLiteral(
        "QPushButton { text-align: left; padding-left: 6px; border: 1px solid transparent; border-radius: 3px; }"
        "QPushButton:focus { border-color: palette(highlight); }"));
    button->setMinimumHeight(sideMenuRowHeight(vm.backingAction));
    if (platform::ui::hasSymbol(vm.actionIconName)) button->setIcon(platform::ui::symbolIcon(vm.actionIconName));
    auto action = vm.backingAction;
    auto adapterRef = adapter;
    QObject::connect(button, &QPushButton::clicked, button, [adapterRef, action] { adapterRef->actionRelay.accept(action); });
    rows_->addWidget(button);
  }
}

void SideMenuViewController::showVersion(const AppVersionViewModel& vm) {
  if (appVersionView) appVersionView->configure(vm);
}

}  // namespace tavrine
