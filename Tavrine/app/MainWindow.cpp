#include "Tavrine/app/MainWindow.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <QDateTime>
#include <QMessageBox>
#include <cstdio>
#include <QPushButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QStyle>
#include <QTimer>
#include <QSettings>
#include <QGuiApplication>
#include <QScreen>
#include <filesystem>

#include "PanelLayout/Lattiva.h"
#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/app/AppDelegate.h"
#include "Tavrine/app/ExternalLinkOpenerImpl.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/app/MainAdapter.h"
#include "Tavrine/app/SideMenuViewController.h"
#include "Tavrine/app/StoreStatusBanner.h"
#include "Tavrine/modules/home/adapters/HomeAdapter.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/InfoDictionary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/SearchBar.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/CallToActionViewController.h"
#include "Tavrine/ui_kit/FirstFocus.h"
#include "Tavrine/ui_kit/SheetAnchor.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenChanges.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/fs/Folders.h"

namespace tavrine {

namespace {

using LayoutPanel = panels::Panel;

// A plain screen with a text (centred, or as the menu's rows from the top),
// standing in for a screen built later.
class PlaceholderScreen : public platform::ui::ViewController {
 public:
  PlaceholderScreen(std::string title, QString text, Qt::Alignment alignment = Qt::AlignCenter)
      : text_(std::move(text)), alignment_(alignment) {
    setTitle(std::move(title));
  }

 protected:
  void loadView() override {
    auto* root = new QWidget;
    auto* lay = new QVBoxLayout(root);
    auto* label = new QLabel(text_, root);
    label->setAlignment(alignment_);
    label->setWordWrap(true);
    lay->addWidget(label);
    setView(root);
  }

 private:
  QString text_;
  Qt::Alignment alignment_;
};

std::vector<MainWindow*>& registry() {
  static std::vector<MainWindow*> windows;
  return windows;
}

std::function<std::shared_ptr<MainViewController>()>& rootFactory() {
  static std::function<std::shared_ptr<MainViewController>()> factory;
  return factory;
}

std::shared_ptr<platform::ui::ViewController> placeholderMenu() {
  return std::make_shared<PlaceholderScreen>("Menu", QStringLiteral("Projects\nTasks\nOrders\nSettings"),
                                             Qt::AlignLeft | Qt::AlignTop);
}

}  // namespace

MainViewController::MainViewController(platform::rx::SchedulerPtr genericScheduler,
                                       std::shared_ptr<MainAdapter> mainAdapter)
    : genericScheduler_(std::move(genericScheduler)), mainAdapter_(std::move(mainAdapter)) {}

MainViewController::~MainViewController() = default;

std::shared_ptr<platform::ui::ViewController> MainViewController::makeSideMenu() {
  if (!sideMenuVCFactory) return placeholderMenu();
  auto vc = sideMenuVCFactory();
  if (auto* menu = dynamic_cast<SideMenuViewController*>(vc.get())) {
    auto opener = menu->externalLinkOpener();
    QPointer<MainViewController> self(this);
    // The home screen's menu: the entries that need no signed-in account act here.
    menu->onAction = [opener, self](SideMenuAction action) {
      // The home screen built with its adapter carries the entries out itself; the
      // debug area stays over the whole window.
      auto* home = self && action != SideMenuAction::debugArea ? self->findHomeScreen() : nullptr;
      if (home && home->homeAdapter) {
        home->didChooseSideMenuAction(action);
        return;
      }
      if (action == SideMenuAction::debugArea) {
        if (self && self->debugVCFactory) {
          // A sheet with its Close button (and Escape), as the home screen shows it.
          auto navigation = std::make_shared<platform::ui::NavigationController>(self->debugVCFactory());
          navigation->modalPresentationStyle = platform::ui::PresentationStyle::formSheet;
          self->present(navigation, true);
        }
        return;
      }
      if (self && self->sideMenuActionHandler && action != SideMenuAction::contactUs &&
          action != SideMenuAction::contactUsViaWebsite && action != SideMenuAction::reviewUs) {
        self->sideMenuActionHandler(action, *self);
        return;
      }
      if (!opener) return;
      if (action == SideMenuAction::contactUs || action == SideMenuAction::contactUsViaWebsite)
        opener->open(contactFormUrl());
      else if (action == SideMenuAction::reviewUs)
        opener->open(reviewPageUrl());
    };
  }
  return vc;
}

namespace {

// The window's panels as the screens in them see them.
class ShellPanelHost final : public PanelHosting {
 public:
  explicit ShellPanelHost(panels::Lattiva& layout) : layout_(&layout) {}
  void hidePanel(const Panel& panel, bool animated, std::function<void()> completion) override {
    if (layout_) layout_->model().hidePanel(of(panel), panels::Trilean::byDefault, std::move(completion), animated);
  }
  void hidePanelHosting(platform::ui::ViewController& screen, bool animated, std::function<void()> completion) override {
    if (layout_) layout_->model().hidePanelHosting(screen, panels::Trilean::byDefault, std::move(completion), animated);
  }
  bool isPanelVisible(const Panel& panel) const override { return layout_ && layout_->model().isPanelVisible(of(panel)); }
  std::optional<Panel> panelHosting(const platform::ui::ViewController& screen) const override {
    if (!layout_) return std::nullopt;
    auto found = layout_->model().panelHosting(screen);
    if (!found) return std::nullopt;
    return Panel{found->tag, static_cast<int>(found->index)};
  }
  void pop(const Panel& panel) override {
    if (layout_) layout_->model().pop(of(panel));
  }
  void setWidthFraction(const Panel& panel, double fraction) override {
    if (layout_) layout_->model().setWidthFraction(of(panel), fraction);
  }
  void show(std::shared_ptr<platform::ui::ViewController> controller, const Panel& panel, bool animated,
            std::function<void()> completion) override {
    if (layout_) layout_->model().show(std::move(controller), of(panel), std::move(completion), animated);
  }
  platform::ui::NavigationController* navigationController(const Panel& panel) const override {
    if (!layout_) return nullptr;
    const auto& navs = layout_->model().viewControllers();
    auto it = navs.find(of(panel));
    return it == navs.end() ? nullptr : it->second.get();
  }

 private:
  static panels::Panel of(const Panel& panel) { return panels::Panel(panel.index, panel.tag); }
  QPointer<panels::Lattiva> layout_;
};

}  // namespace

std::unique_ptr<PanelHosting> makeLattivaPanelHost(panels::Lattiva& layout) {
  return std::make_unique<ShellPanelHost>(layout);
}

void MainViewController::loadView() {
  auto* layout = new panels::Lattiva;
  layout_ = layout;
  panelHost_ = makeLattivaPanelHost(*layout);
  setPanelHost(*layout, panelHost_.get());
  auto& model = layout->model();
  panels::LattivaConfiguration config;
  config.numberOfPanelsOnEachSide = 2;
  config.autoReleaseViews = true;
  model.setConfiguration(config);
  for (const LayoutPanel& p : {LayoutPanel::navigation(), LayoutPanel::inspector()}) {
    model.setMinimumWidth(p, macIdiomScale(320));
    model.setMaximumWidth(p, macIdiomScale(768));
    model.setWidthFraction(p, 0.3);
  }
  // The launch view until the onboarding flow places its first screen.
  auto* launch = new QLabel(QStringLiteral("tavrine"));
  launch->setObjectName(QStringLiteral("launchView"));
  launch->setAlignment(Qt::AlignCenter);
  QFont title = launch->font();
  title.setPointSizeF(macIdiomScale(36));
  title.setWeight(QFont::DemiBold);
  launch->setFont(title);
  layout->setEmptyStateView(launch);
  setView(layout);
}

void MainViewController::viewDidLoad() {
  QPointer<QWidget> view = this->view();
  auto main = platform::rx::MainScheduler::instance();
  if (takeUserToThisScreen) {
    // Delivered later on the GUI thread, once the layout is in the window.
    takeUserToThisScreen->observeOn(main)
        .subscribe(
            [this, view](const OnboardingScreen& screen) {
              if (view) show(screen);
            },
            [this, view](std::exception_ptr error) {
              if (view) onboardingFailed(error);
            })
        .disposed(disposeBag_);
  } else {
    show(OnboardingScreen::of(OnboardingScreen::Kind::home));
  }
  if (projectAccessLost)
    projectAccessLost->observeOn(main)
        .subscribe([this, view](const ProjectTakenAway& taken) {
          if (view) projectWasTakenAway(taken);
        })
        .disposed(disposeBag_);
  if (windowNotices)
    windowNotices->observeOn(main)
        .subscribe([view](const std::function<void(QWidget&)>& notice) {
          if (view && view->window()) notice(*view->window());
        })
        .disposed(disposeBag_);
  if (mainAdapter_) {
    mainAdapter_->appUpgradeRequiredAlert.asObservable()
        .observeOn(main)
        .subscribe([this, view](const AppVersionViewModel& vm) {
          // The same result twice raises the alert once.
          if (!view || lastUpgrade_ == vm) return;
          lastUpgrade_ = vm;
          showUpgradeAlert(vm);
        })
        .disposed(disposeBag_);
    mainAdapter_->configureBindings();
  }
  if (sendAppFinishedLaunching) sendAppFinishedLaunching();
}

void MainViewController::show(const OnboardingScreen& screen) {
  std::printf("time: %s - taking user to %s\n",
              qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)), screen.logName().c_str());
  std::fflush(stdout);
  if (!layout_) return;
  auto& model = layout_->model();
  using K = OnboardingScreen::Kind;
  auto make = [](const ScreenFactory& factory, const char* placeholder) -> std::shared_ptr<platform::ui::ViewController> {
    if (factory) return factory();
    // The account screens come with the sign-in subsystem.
    return std::make_shared<PlaceholderScreen>(placeholder, QString::fromStdString(platform::strings::localized(
                                                                "shell_account_screens_later")));
  };
  // A second request for the account screen on top (a double click on the welcome
  // screen's button) pushes no second copy over it.
  auto pushAccountScreen = [&](std::shared_ptr<platform::ui::ViewController> vc) {
    model.push(vc, LayoutPanel::center());
    lastAccountRequest_ = screen;
    lastAccountScreen_ = vc;
  };
  if ((screen.kind == K::signIn || screen.kind == K::signUp) && lastAccountRequest_ == screen) {
    auto shown = lastAccountScreen_.lock();
    if (shown && model.topViewController(LayoutPanel::center()) == shown.get()) return;
  }
  // The flow decides again whenever the session or the user's lists change (the
  // server's copy of a record after the cache's); a screen already placed stays,
  // or the form its user is filling in would be taken away.
  const bool replaces = screen.kind == K::welcome || screen.kind == K::verifyEmail ||
                        screen.kind == K::acceptInvitations || screen.kind == K::createOrganization ||
                        screen.kind == K::home || (screen.kind == K::acceptTermsOfService && tosVCFactory);
  if (replaces) {
    if (placedKind_ == screen.kind && model.topViewController(LayoutPanel::center())) return;
    placedKind_ = screen.kind;
  }
  switch (screen.kind) {
    case K::signIn: {
      auto vc = make(signInVCFactory, "Sign in");
      if (auto* target = dynamic_cast<RequestedSignInMethodTarget*>(vc.get()); target && screen.method)
        target->setRequestedSignInMethod(*screen.method);
      pushAccountScreen(vc);
      break;
    }
    case K::signUp:
      pushAccountScreen(make(signUpVCFactory, "Sign up"));
      break;
    case K::welcome:
    case K::verifyEmail:
    case K::acceptInvitations:
    case K::createOrganization: {
      const ScreenFactory& factory = screen.kind == K::welcome           ? welcomeVCFactory
                                     : screen.kind == K::verifyEmail     ? verifyEmailVCFactory
                                     : screen.kind == K::acceptInvitations ? pendingInvitationVCFactory
                                                                           : createOrgVCFactory;
      auto vc = make(factory, screen.logName().c_str());
      // The first organisation is created in the centre, in account set-up.
      if (auto* form = dynamic_cast<BaseViewController*>(vc.get()); form && screen.kind == K::createOrganization) {
        form->presentationStyle = ViewControllerPresentation::viaNavigationStack;
        form->workflow = ViewWorkflow::accountSetup;
        form->applyWorkflowToAdapters();
      }
      model.removeAllViewControllers();
      model.show(vc, LayoutPanel::center());
      break;
    }
    case K::home: {
      model.removeAllViewControllers();
      model.show(makeSideMenu(), LayoutPanel::navigation());
      auto home = homeVCFactory ? homeVCFactory()
                                : std::make_shared<PlaceholderScreen>(
                                      "Tavrine", QStringLiteral("Your projects, tasks and orders show here."));
      if (auto* screen = dynamic_cast<HomeViewController*>(home.get()); screen && !screen->hideNavigationPanel) {
        QPointer<panels::Lattiva> layout = layout_;
        screen->hideNavigationPanel = [layout] {
          if (layout) layout->model().hidePanel(LayoutPanel::navigation(), panels::Trilean::byDefault, {}, true);
        };
        // Back home from a project whose screens released the navigator: the side menu returns.
        QPointer<MainViewController> self(this);
        screen->appearanceObserver = [self] {
          if (!self || !self->layout_) return;
          auto& panels = self->layout_->model();
          if (!panels.viewControllers().count(LayoutPanel::navigation()))
            panels.show(self->makeSideMenu(), LayoutPanel::navigation());
        };
      }
      model.show(home, LayoutPanel::center());
      // The toolbar is set here too, once the screen is in the window.
      if (auto* placed = findHomeScreen()) placed->configureToolbar();
      break;
    }
    case K::acceptTermsOfService:
      // The decision names it, so the screen shows; without one nothing changes.
      if (tosVCFactory) {
        model.removeAllViewControllers();
        model.show(tosVCFactory(), LayoutPanel::center());
      }
      break;
    case K::launch:
    case K::verifyPhone:
      break;
  }
}

void MainViewController::presentOnTopMostController(std::shared_ptr<BaseViewController> screen) {
  if (!screen) return;
  screen->presentationStyle = ViewControllerPresentation::viaPageSheet;
  auto navigation = std::make_shared<platform::ui::NavigationController>(screen);
  navigation->modalPresentationStyle = platform::ui::PresentationStyle::formSheet;
  deeplinkedViewController = screen;
  platform::ui::ViewController* presenter = nullptr;
  if (presentedViewController()) {
    presenter = presentedViewController();
    while (presenter->presentedViewController()) presenter = presenter->presentedViewController();
    std::printf("we found the top view controller by following the presented view controllers\n");
  } else if (view() && view()->window()) {
    presenter = this;
    std::printf("we found the top view controller through the main window\n");
  }
  std::fflush(stdout);
  if (!presenter) {
    std::printf("we wanted to present a view on top of the current view controller but couldn't determine the top "
                "view controller\n");
    std::fflush(stdout);
    logEvent(LogEvent::topViewControllerCannotBeDetermined, nullptr, "we are trying to process a notification",
             TAVRINE_HERE);
    return;
  }
  presenter->present(navigation, true);
}

HomeViewController* MainViewController::findHomeScreen() const {
  if (!layout_) return nullptr;
  for (const auto& [panel, navigation] : layout_->model().viewControllers()) {
    if (!navigation) continue;
    for (const auto& vc : navigation->viewControllers()) {
      if (auto* home = dynamic_cast<HomeViewController*>(vc.get())) return home;
    }
  }
  return nullptr;
}

bool MainViewController::isSignedInHomePlaced() const { return placedKind_ == OnboardingScreen::Kind::home; }

HomeViewController* MainViewController::goHome(std::shared_ptr<platform::ui::ViewController> over) {
  if (!layout_ || presentedViewController()) return nullptr;
  auto& model = layout_->model();
  HomeViewController* home = findHomeScreen();
  if (!home) {
    // The panels let the home screen go (a hidden panel releases its stack): placed anew.
    if (!isSignedInHomePlaced()) return nullptr;
    placedKind_.reset();
    show(OnboardingScreen::of(OnboardingScreen::Kind::home));
    return findHomeScreen();
  }
  const auto homePanel = model.panelHosting(*home);
  if (!homePanel) return home;
  auto* navigation = model.viewControllers().count(*homePanel) ? model.viewControllers().at(*homePanel).get() : nullptr;
  // A form with unsaved changes asks first; home comes with the next request.
  std::vector<BaseViewController*> leaving;
  if (navigation) {
    const auto& stack = navigation->viewControllers();
    for (auto it = stack.rbegin(); it != stack.rend() && it->get() != home; ++it)
      if (auto* screen = dynamic_cast<BaseViewController*>(it->get())) leaving.push_back(screen);
  }
  for (const auto& [panel, nav] : model.viewControllers()) {
    if (panel == *homePanel || !nav) continue;
    for (const auto& vc : nav->viewControllers())
      if (auto* screen = dynamic_cast<BaseViewController*>(vc.get());
          screen && screen->presentationStyle == ViewControllerPresentation::asSplitViewMaster)
        leaving.push_back(screen);
  }
  for (auto* screen : leaving) {
    if (screen->holdsUnsavedWork()) {
      screen->confirmLeavingWithoutSaving();
      return nullptr;
    }
  }
  // The lists and the editors beside them send what they hold, as when they are
  // left by their own buttons; the screens of the stack stay as they are (home
  // opens the same project's screen again).
  for (auto* screen : leaving)
    if (screen->presentationStyle == ViewControllerPresentation::asSplitViewMaster ||
        screen->presentationStyle == ViewControllerPresentation::asSplitViewDetail)
      screen->viewWillDismiss();
  for (const auto& panel : std::vector<LayoutPanel>{LayoutPanel::navigation(), LayoutPanel::inspector()}) {
    if (panel == *homePanel) continue;
    auto it = model.viewControllers().find(panel);
    if (it == model.viewControllers().end() || !it->second) continue;
    const auto& stack = it->second->viewControllers();
    const bool holdsMaster = std::any_of(stack.begin(), stack.end(), [](const auto& vc) {
      auto* screen = dynamic_cast<BaseViewController*>(vc.get());
      return screen && screen->presentationStyle == ViewControllerPresentation::asSplitViewMaster;
    });
    if (holdsMaster || panel == LayoutPanel::inspector()) model.hidePanel(panel, panels::Trilean::yes, {}, false);
  }
  const bool pushesOver = navigation && over;
  if (pushesOver) {
    std::vector<std::shared_ptr<platform::ui::ViewController>> stack;
    for (const auto& vc : navigation->viewControllers()) {
      stack.push_back(vc);
      if (vc.get() == home) break;
    }
    stack.push_back(std::move(over));
    navigation->setViewControllers(std::move(stack), true);
  } else if (navigation) {
    navigation->popToViewController(home, false);
  }
  if (!model.isPanelVisible(*homePanel)) model.showPanel(*homePanel, {}, false);
  if (!model.viewControllers().count(LayoutPanel::navigation())) model.show(makeSideMenu(), LayoutPanel::navigation());
  // The screen pushed over home has set the toolbar as it appeared.
  if (!pushesOver) home->configureToolbar();
  return home;
}

void MainViewController::onboardingFailed(const std::exception_ptr& error) {
  QPointer<HomeViewController> home = findHomeScreen();
  if (home) home->hideSpinner();
  platform::ui::AlertAction ok;
  ok.title = platform::strings::localized("common_ok");
  ok.handler = [home](const platform::ui::AlertAction&) {
    if (home && home->homeAdapter) home->homeAdapter->signOut(false);
  };
  showErrorAlert(*this, std::make_exception_ptr(TavrineError::unexpectedOnboardingError(errorMessage(error))), ok);
}

void MainViewController::projectWasTakenAway(const ProjectTakenAway& taken) {
  // Read before the editors close: their typing goes with them.
  const std::vector<TypedText> typed = typedTextIn && view() ? typedTextIn(*view()) : std::vector<TypedText>{};
  goHome();
  const std::string quoted = "\u201c" + taken.projectName + "\u201d";
  const std::string by = taken.removedBy.empty() ? std::string("one of its owners") : taken.removedBy;
  std::string message = taken.deleted
                            ? "The project " + quoted + " was deleted by " + by + ", so Tavrine closed it."
                            : "You were removed from the project " + quoted + " (or from its organisation) by " + by +
                                  ", so Tavrine closed it.";
  if (!typed.empty()) {
    message += typed.size() == 1 ? " What you had typed in " : " What you had typed is below, in this order: ";
    for (std::size_t i = 0; i < typed.size(); ++i) message += (i ? "; " : "") + typed[i].where;
    message += typed.size() == 1 ? " is below, so that you can copy it." : ". Copy what you want to keep.";
  }
  auto alert = std::make_shared<platform::ui::AlertController>(
      taken.deleted ? quoted + " was deleted" : "You were removed from " + quoted, message);
  alert->setObjectName(QStringLiteral("projectAccessLostAlert"));
  for (const auto& t : typed)
    alert->addTextField([t](QLineEdit& field) {
      field.setText(QString::fromStdString(t.text));
      field.setCursorPosition(0);
      field.setReadOnly(true);
      field.setAccessibleName(QString::fromStdString(t.where));
      field.setToolTip(QString::fromStdString(t.where));
      field.setPlaceholderText(QString::fromStdString(t.where));
    });
  platform::ui::AlertAction ok;
  ok.title = platform::strings::localized("common_ok");
  alert->addAction(ok);
  present(alert, true);
}

void MainViewController::showUpgradeAlert(const AppVersionViewModel& vm) {
  if (vm.upgradeStatus != AppUpgradeStatus::upgradeRequired) return;
  auto text = [](const char* key) { return QString::fromStdString(platform::strings::localized(key)); };
  auto* box = new QMessageBox(QMessageBox::Warning, text("app_kill_switch_title"), text("app_kill_switch_message"),
                              QMessageBox::NoButton, view()->window());
  box->setObjectName(QStringLiteral("upgradeRequiredAlert"));
  auto* quit = box->addButton(text("title_shut_down"), QMessageBox::AcceptRole);
  box->setAttribute(Qt::WA_DeleteOnClose);
  auto link = vm.appStoreLink;
  // Opens the downloads page, then ends through the normal shutdown.
  QObject::connect(quit, &QPushButton::clicked, qApp, [link] {
    // Answered before the end: an address the desktop cannot open is offered to copy.
    ExternalLinkOpenerImpl::openAndWait(link);
    QCoreApplication::exit(0);
  });
  box->open();
}

void MainViewController::togglePanel(const LayoutPanel& panel, const ScreenFactory& make) {
  if (!layout_) return;
  auto& model = layout_->model();
  if (model.isPanelVisible(panel)) {
    model.hidePanel(panel, panels::Trilean::no, {}, true);
  } else if (model.viewControllers().count(panel)) {
    model.showPanel(panel, {}, true);
  } else {
    model.show(make(), panel, {}, true);
  }
}

void MainViewController::didClickOnSidebarMenu(QObject*) {
  togglePanel(LayoutPanel::navigation(), [this] { return makeSideMenu(); });
}

void MainViewController::didClickOnInspectorButton(QObject*) {
  togglePanel(LayoutPanel::inspector(), [] {
    return std::make_shared<PlaceholderScreen>("Details", QStringLiteral("Nothing selected"));
  });
}

void MainViewController::didRequestToAddNewEntity(QObject* sender) {
  auto* home = findHomeScreen();
  if (home && home->view()->isVisible()) home->didRequestToAddNewEntity(sender);
}

void MainViewController::configureToolbar(ToolbarController& toolbar) {
  for (MacToolbarItem item : {MacToolbarItem::navigationPane, MacToolbarItem::inspectorPane, MacToolbarItem::search}) {
    toolbar.insertItem(item, std::nullopt, *this);
    toolbar.setItemEnabled(item, true, *this);
  }
  // A home screen placed before the layout was in its window found no toolbar then.
  if (auto* home = findHomeScreen(); home && layout_ && layout_->model().topViewController(LayoutPanel::center()) == home)
    home->configureToolbar();
}

platform::ui::Window* MainSceneDelegate::window() const { return window_; }
ToolbarController* MainSceneDelegate::toolbarController() const { return &window_->toolbarController(); }

MainWindow::MainWindow(const VondrelashirePluginApi* plugin) : plugin_(plugin) {
  registry().push_back(this);
  static const bool following = [] {
    platform::ui::setScreenChangeObserver([](platform::ui::ViewController&) {
      for (auto* window : registry()) window->followCentreSoon();
    });
    return true;
  }();
  (void)following;
  sceneDelegate_ = std::make_shared<MainSceneDelegate>(this);
  delegate = sceneDelegate_;
  // Low enough for 800 x 600 and for 1280 x 720 at scale 1.5; taller screens scroll.
  setMinimumSize(int(macIdiomScale(1024)), int(macIdiomScale(560)));
  toolbarController_.flavor = ToolbarFlavor::sceneDelegate;

  toolbar_ = new QToolBar(QStringLiteral("Toolbar"), this);
  toolbar_->setObjectName(QString::fromUtf8(kToolbarIdentifier));
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);  // not customisable
  addToolBar(Qt::TopToolBarArea, toolbar_);
  // The saving banner: a row of its own at the window's foot, hidden while all is
  // well; the panels keep their place while it shows.
  bannerBar_ = bannerRow(QStringLiteral("Saving"), "storeStatus", QStyle::SP_MessageBoxWarning, QStringLiteral("Retry"),
                         "storeStatusRetry", bannerText_, bannerRetry_);
  bannerText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  connect(bannerRetry_, &QPushButton::clicked, this, [this] {
    if (bannerRepairs_)
      repairDamagedStore();
    else
      retryStore();
  });
  // The changes that wait for an answer: a row of its own too, with the way back to their window.
  QPushButton* answer = nullptr;
  heldBar_ = bannerRow(QString::fromStdString(platform::strings::localized("held_changes_window_title")), "heldChanges",
                       QStyle::SP_MessageBoxInformation,
                       QString::fromStdString(platform::strings::localized("held_changes_banner_button")),
                       "heldChangesAnswer", heldText_, answer);
  answer->setAccessibleName(answer->text());
  connect(answer, &QPushButton::clicked, this, [this] {
    if (main_ && main_->showHeldChanges) main_->showHeldChanges();
    refreshHeldChangesBanner();
  });
  auto* poll = new QTimer(this);
  poll->setInterval(1000);
  connect(poll, &QTimer::timeout, this, &MainWindow::refreshStoreBanner);
  connect(poll, &QTimer::timeout, this, &MainWindow::refreshHeldChangesBanner);
  poll->start();
  surface_ = std::make_unique<QtToolbarSurface>(toolbar_, [this]() -> QWidget* {
    // The plug-in is the one given, else the one the main adapter loaded.
    const auto* plugin = plugin_ ? plugin_ : AppBundleLoaderImpl::loadedPlugin();
    if (!plugin || !plugin->createSearchItem) return nullptr;
    return static_cast<QWidget*>(plugin->createSearchItem(this, &MainWindow::searchChanged, this));
  });
  toolbarController_.setSurface(surface_.get());
  surface_->setCenteredItem(identifier(MacToolbarItem::keyActionsSelector));
  setTitle("Tavrine");
  buildMenu();

  main_ = rootFactory() ? rootFactory()() : std::make_shared<MainViewController>();
  setRootViewController(main_);
  // The toolbar's search field searches the screen in the centre (a members or a tasks list).
  connect(this, &MainWindow::searchQueryChanged, this, [this](const QString& text) {
    auto* layout = main_ ? main_->layout() : nullptr;
    auto* screen = layout ? dynamic_cast<BaseViewController*>(layout->model().topViewController(LayoutPanel::center()))
                          : nullptr;
    if (screen) screen->didChangeSearchQueryInToolBarSearchBar(QVariant(text));
  });
  main_->configureToolbar(toolbarController_);
  // The screens change the items; the window's content stays where it is, also
  // while a screen shows none.
  toolbar_->setMinimumHeight(toolbar_->sizeHint().height());
  // open() places a window the program shows; one built alone starts at the least size.
  resize(minimumSize());
  refreshStoreBanner();
}

void MainWindow::followCentreSoon() {
  if (followPending_) return;
  followPending_ = true;
  QTimer::singleShot(0, this, [this] { followCentre(); });
}

void MainWindow::followCentre() {
  followPending_ = false;
  auto* layout = main_ ? main_->layout() : nullptr;
  if (!layout) return;
  auto& model = layout->model();
  std::string title;
  if (model.isPanelVisible(LayoutPanel::inspector())) {
    auto* beside = dynamic_cast<BaseViewController*>(model.topViewController(LayoutPanel::inspector()));
    if (beside && beside->showsItsTitleInMacToolbar && beside->isViewLoaded() && beside->view()->isVisible())
      title = beside->title();
  }
  // Home stands for the program: the window bears the program's name there.
  auto* centre = model.topViewController(LayoutPanel::center());
  const bool home = dynamic_cast<HomeViewController*>(centre) != nullptr;
  if (title.empty() && centre && !home) title = centre->title();
  // A centre that only prompts (the key list's "select a key"), or shows the list's
  // untitled detail (the key editor), leaves the title to the list beside it.
  const auto* detail = dynamic_cast<BaseViewController*>(centre);
  const bool besideList = dynamic_cast<CallToActionViewController*>(centre) ||
                          (detail && detail->presentationStyle == ViewControllerPresentation::asSplitViewDetail);
  if (title.empty() && besideList && model.isPanelVisible(LayoutPanel::navigation()))
    if (auto* list = model.topViewController(LayoutPanel::navigation())) title = list->title();
  setTitle(title.empty() ? "Tavrine" : title);
}

void MainWindow::refreshStoreBanner() {
  if (stoppingForClose_) return;  // the banner says the window is about to close
  const auto banner = storeBannerFor(currentStoreStatus());
  if (!banner) {
    bannerBar_->hide();
    return;
  }
  std::string text = banner->headline + "\n" + banner->advice;
  if (!banner->detail.empty()) text += "\n" + banner->detail;
  bannerText_->setText(QString::fromStdString(text));
  // One button: Repair where a read found damage, else Retry.
  bannerRepairs_ = banner->offersRepair;
  bannerRetry_->setText(bannerRepairs_ ? QStringLiteral("Repair") : QStringLiteral("Retry"));
  bannerRetry_->setVisible(banner->offersRetry || banner->offersRepair);
  bannerBar_->show();
}

QToolBar* MainWindow::bannerRow(const QString& title, const char* name, QStyle::StandardPixmap symbol,
                                const QString& buttonText, const char* buttonName, QLabel*& text, QPushButton*& button) {
  const QString id = QString::fromLatin1(name);
  auto* bar = new QToolBar(title, this);
  bar->setObjectName(id + QStringLiteral("Banner"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  auto* banner = new QFrame(bar);
  banner->setFrameShape(QFrame::StyledPanel);
  banner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(banner);
  auto* icon = new QLabel(banner);
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
  icon->setPixmap(style()->standardIcon(symbol).pixmap(iconSize, iconSize));
  icon->setAlignment(Qt::AlignTop);
  text = new QLabel(banner);
  text->setObjectName(id + QStringLiteral("Text"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  button = new QPushButton(buttonText, banner);
  button->setObjectName(QString::fromLatin1(buttonName));
  row->addWidget(icon);
  row->addWidget(text, 1);
  row->addWidget(button, 0, Qt::AlignVCenter);
  bar->addWidget(banner);
  addToolBar(Qt::BottomToolBarArea, bar);
  bar->hide();
  return bar;
}

void MainWindow::refreshHeldChangesBanner() {
  const auto [rows, shown] = main_ && main_->heldChanges ? main_->heldChanges() : std::pair<std::size_t, bool>{0, false};
  if (rows == 0 || shown) {
    heldBar_->hide();
    return;
  }
  heldText_->setText(QString::fromStdString(platform::strings::localizedFormat("held_changes_banner", {rows})));
  heldBar_->show();
}

MainWindow::~MainWindow() {
  auto& r = registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
  toolbarController_.setSurface(nullptr);
}

namespace {

// Where the main window's size and state are kept between starts.
QString windowStateFile() {
  return QString::fromStdString((platform::fs::configDir() / "main-window.ini").string());
}

}  // namespace

namespace {

// Room kept free around a window sized to the screen, for the desktop's panels and the frame.
constexpr int kScreenMargin = 32;

}  // namespace

QRect MainWindow::firstGeometry(const QRect& available, QSize wanted, QSize least) {
  const QSize room = available.size() - QSize(2 * kScreenMargin, 2 * kScreenMargin);
  const QSize size = wanted.boundedTo(room).expandedTo(least);
  QRect out(QPoint(), size);
  out.moveCenter(available.center());
  // Larger than the screen (never below the least size): its top left stays on it.
  out.moveLeft(std::max(out.left(), available.left()));
  out.moveTop(std::max(out.top(), available.top()));
  return out;
}

QRect MainWindow::keptGeometryInside(const QRect& available, const QRect& kept, QSize least) {
  QRect out = kept;
  out.setSize(kept.size().boundedTo(available.size() - QSize(2 * kScreenMargin, 2 * kScreenMargin)).expandedTo(least));
  if (out.right() > available.right()) out.moveRight(available.right());
  if (out.bottom() > available.bottom()) out.moveBottom(available.bottom());
  out.moveLeft(std::max(out.left(), available.left()));
  out.moveTop(std::max(out.top(), available.top()));
  return out;
}

MainWindow* MainWindow::open(const VondrelashirePluginApi* plugin) {
  auto* w = new MainWindow(plugin);
  w->setAttribute(Qt::WA_DeleteOnClose);
  // The size and the maximised state of the last main window closed.
  QSettings saved(windowStateFile(), QSettings::IniFormat);
  const QByteArray geometry = saved.value(QStringLiteral("geometry")).toByteArray();
  const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  if (geometry.isEmpty() || !w->restoreGeometry(geometry)) {
    // A first start: the size the screens are drawn for, where the screen has room for it.
    w->setGeometry(firstGeometry(available, QSize(int(macIdiomScale(1024)), int(macIdiomScale(786))),
                                 w->minimumSize()));
  } else if (!w->isMaximized()) {
    // Kept on a larger screen, or one no longer attached: brought inside this one.
    w->setGeometry(keptGeometryInside(available, w->geometry(), w->minimumSize()));
  }
  if (saved.value(QStringLiteral("maximised"), false).toBool()) w->setWindowState(w->windowState() | Qt::WindowMaximized);
  w->makeKeyAndVisible();
  return w;
}

void MainWindow::rememberGeometry() const {
  // No place to keep it: the next start opens at the usual size.
  if (platform::fs::ensurePrivateDir(platform::fs::configDir()) != 0) return;
  // Written beside it and moved into its place: a link put where the file
  // is would have QSettings write through it to what it points at.
  const std::filesystem::path file = windowStateFile().toStdString();
  const std::filesystem::path written = file.string() + ".new";
  std::error_code ec;
  std::filesystem::remove(written, ec);
  {
    QSettings saved(QString::fromStdString(written.string()), QSettings::IniFormat);
    saved.setValue(QStringLiteral("geometry"), saveGeometry());
    saved.setValue(QStringLiteral("maximised"), isMaximized());
    saved.sync();
    if (saved.status() != QSettings::NoError) return;
  }
  // QSettings writes a new file with the umask's mode; the data's files are the user's alone.
  platform::fs::makePrivate(written);
  std::filesystem::rename(written, file, ec);
  if (ec) std::filesystem::remove(written, ec);
}

std::vector<MainWindow*> MainWindow::openMainWindows() { return registry(); }

void MainWindow::setRootFactory(std::function<std::shared_ptr<MainViewController>()> factory) {
  rootFactory() = std::move(factory);
}

void MainWindow::searchChanged(void* context, const char* utf8Text) {
  auto* self = static_cast<MainWindow*>(context);
  emit self->searchQueryChanged(QString::fromUtf8(utf8Text ? utf8Text : ""));
}

namespace {

// A command of the menu bar that a screen of the centre's stack carries out
// (the project's actions answer "import" and "export").
bool screensCanPerform(MainViewController* main, const char* command, bool perform) {
  if (!main || !main->layout()) return false;
  const auto& navs = main->layout()->model().viewControllers();
  auto it = navs.find(panels::Panel::center());
  if (it == navs.end() || !it->second) return false;
  const auto& stack = it->second->viewControllers();
  for (auto screen = stack.rbegin(); screen != stack.rend(); ++screen) {
    bool done = false;
    const char* method = perform ? "performMenuCommand" : "canPerformMenuCommand";
    QObject* target = screen->get();
    if (!target || target->metaObject()->indexOfMethod(QByteArray(method) + "(QString)") < 0) continue;
    if (QMetaObject::invokeMethod(target, method, Qt::DirectConnection, Q_RETURN_ARG(bool, done),
                                  Q_ARG(QString, QString::fromLatin1(command))) &&
        done)
      return true;
  }
  return false;
}

// Whether home offers a new project in its organisation (a home not made yet is asked once it is).
bool homeMayCreateProjects(HomeViewController* home) {
  return !home || !home->homeAdapter || home->homeAdapter->mayCreateProjects();
}

// The text field with the keyboard focus takes the Edit menu's commands.
void editFocused(const char* slot) {
  QWidget* focused = QApplication::focusWidget();
  if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused))
    QMetaObject::invokeMethod(focused, slot);
}

}  // namespace

namespace {

// A sheet over the window has no menu bar of its own, and the window's menus answer their
// mnemonics only where the window is active: over a sheet Alt+F was typed into its field.
// The window's menu of that mnemonic opens instead, as over the window's own screens.
class MnemonicsOverSheets : public QObject {
 public:
  explicit MnemonicsOverSheets(QMenuBar* bar) : QObject(bar), bar_(bar) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !bar_ || !watched->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier || key->isAutoRepeat()) return false;
    QWidget* sheet = static_cast<QWidget*>(watched)->window();
    QWidget* main = bar_->window();
    if (sheet == main || qobject_cast<QMenu*>(sheet) || sheet->findChild<QMenuBar*>()) return false;
    QWidget* over = sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr;
    while (over && over != main) over = over->parentWidget() ? over->parentWidget()->window() : nullptr;
    if (!over || !main->isVisible()) return false;
    const QKeySequence typed(Qt::ALT | key->key());
    for (QAction* action : bar_->actions()) {
      if (!action->menu() || !action->isVisible() || !action->isEnabled()) continue;
      if (QKeySequence::mnemonic(action->text()) != typed) continue;
      bar_->setActiveAction(action);
      return true;
    }
    return false;
  }

 private:
  QPointer<QMenuBar> bar_;
};

}  // namespace

void MainWindow::buildMenu() {
  using platform::strings::localized;
  auto add = [this](QMenu* menu, const QString& text, const QKeySequence& keys, auto run) {
    auto* action = menu->addAction(text);
    if (!keys.isEmpty()) action->setShortcut(keys);
    connect(action, &QAction::triggered, this, run);
    return action;
  };
  // A command that opens a screen: the screen in front takes the keyboard, as one a card opened
  // does (the key list's search field, in the panel beside, would keep it).
  auto opening = [this](auto run) {
    return [this, run] {
      auto* layout = main_ ? main_->layout() : nullptr;
      const auto front = [layout] { return layout ? layout->model().topViewController(LayoutPanel::center()) : nullptr; };
      platform::ui::ViewController* before = front();
      run();
      QPointer<QObject> opened = front();
      if (!opened || opened == before) return;
      if (auto* screen = dynamic_cast<platform::ui::ViewController*>(opened.data()); screen && screen->isViewLoaded())
        takeKeyboardToScreen(screen->view());
    };
  };
  // A command that replaces or closes screens asks first where one holds unsaved work.
  auto askingFirst = [this](auto run) {
    return [this, run] { runAskingFirst(run); };
  };
  auto* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("fileMenu"));
  // New Project and Sign out act from every screen of a signed-in window: home first.
  auto* newProject = add(file, QStringLiteral("&New Project"), QKeySequence::New, askingFirst(opening([this] {
    if (!main_) return;
    // The form comes over home in one step, else home's list is heard on the way to it.
    HomeViewController* shown = main_->findHomeScreen();
    // Its key too asks what home's button asks.
    if (!homeMayCreateProjects(shown)) return;
    auto form = shown && shown->createProjectVCFactory && shown->navigationController() ? shown->createProjectVCFactory()
                                                                                         : nullptr;
    if (form) {
      const platform::ui::ViewController* made = form.get();
      HomeViewController* home = main_->goHome(std::move(form));
      // Where home could not take it in the same step (placed anew), it opens as a card does.
      if (home && (!home->navigationController() || home->navigationController()->topViewController() != made))
        home->openCreateProject();
      return;
    }
    if (auto* home = main_->goHome()) home->openCreateProject();
  })));
  newProject->setObjectName(QStringLiteral("newProjectAction"));
  auto* importFiles = add(file, QStringLiteral("&Import Files\u2026"), QKeySequence(),
                          askingFirst(opening([this] { screensCanPerform(main_.get(), "import", true); })));
  importFiles->setObjectName(QStringLiteral("importAction"));
  auto* exportFiles = add(file, QStringLiteral("&Export Files\u2026"), QKeySequence(),
                          askingFirst(opening([this] { screensCanPerform(main_.get(), "export", true); })));
  exportFiles->setObjectName(QStringLiteral("exportAction"));
  file->addSeparator();
  auto* signOut = add(file, QString::fromStdString(localized("sign_out")), QKeySequence(), askingFirst([this] {
    if (!main_) return;
    // Its question comes over the screen in front: nothing moves before it is answered, and
    // the sign-out itself takes every screen down. It comes at once, as the menu goes: the
    // control the menu gives the keyboard back to is then not told before it.
    if (auto* home = main_->findHomeScreen()) {
      home->confirmSignOut();
      return;
    }
    if (auto* home = main_->goHome()) home->confirmSignOut();
  }));
  signOut->setObjectName(QStringLiteral("signOutAction"));
  file->addSeparator();
  auto* quit = add(file, QStringLiteral("&Quit"), QKeySequence::Quit, [] { MainWindow::quit(); });
  quit->setObjectName(QStringLiteral("quitAction"));
  quit->setMenuRole(QAction::QuitRole);
  // A platform theme may give Quit no key of its own: Ctrl+Q then quits all the same.
  QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
  if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q))) quitKeys << QKeySequence(Qt::CTRL | Qt::Key_Q);
  quit->setShortcuts(quitKeys);
  // What can be done now: a signed-in home for a new project, an open project for its files.
  connect(file, &QMenu::aboutToShow, this, [this, newProject, importFiles, exportFiles, signOut] {
    const bool signedIn = main_ && (main_->findHomeScreen() || main_->isSignedInHomePlaced());
    newProject->setEnabled(signedIn && homeMayCreateProjects(main_->findHomeScreen()));
    signOut->setEnabled(signedIn);
    importFiles->setEnabled(screensCanPerform(main_.get(), "import", false));
    exportFiles->setEnabled(screensCanPerform(main_.get(), "export", false));
  });

  auto* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("editMenu"));
  const std::pair<const char*, QKeySequence::StandardKey> commands[] = {
      {"undo", QKeySequence::Undo},   {"redo", QKeySequence::Redo},   {nullptr, QKeySequence::UnknownKey},
      {"cut", QKeySequence::Cut},     {"copy", QKeySequence::Copy},   {"paste", QKeySequence::Paste},
      {"selectAll", QKeySequence::SelectAll}};
  const char* titles[] = {"&Undo", "&Redo", "", "Cu&t", "&Copy", "&Paste", "Select &All"};
  for (std::size_t i = 0; i < std::size(commands); ++i) {
    const char* slot = commands[i].first;
    if (!slot) {
      edit->addSeparator();
      continue;
    }
    auto* action = add(edit, QString::fromLatin1(titles[i]), commands[i].second, [slot] { editFocused(slot); });
    // The text fields keep these keys; the menu serves the mouse.
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setObjectName(QString::fromLatin1(slot) + QStringLiteral("Action"));
  }
  edit->addSeparator();
  auto* find = add(edit, QStringLiteral("&Find"), QKeySequence::Find, [this] {
    // The search field of the screen in front.
    for (auto* bar : findChildren<platform::ui::SearchBar*>())
      if (bar->isVisible() && bar->field()) {
        bar->field()->setFocus(Qt::ShortcutFocusReason);
        bar->field()->selectAll();
        return;
      }
  });
  find->setObjectName(QStringLiteral("findAction"));

  auto* windowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
  windowMenu->setObjectName(QStringLiteral("windowMenu"));
  // Back to the projects from wherever the window is.
  auto* goHome = add(windowMenu, QStringLiteral("&Home"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H),
                     askingFirst([this] { if (main_) main_->goHome(); }));
  goHome->setObjectName(QStringLiteral("goHomeAction"));
  // Back to the changes that wait for an answer, once their window was put off.
  auto* heldChanges = add(windowMenu, QString::fromStdString(localized("held_changes_menu_none")), QKeySequence(), [this] {
    if (main_ && main_->showHeldChanges) main_->showHeldChanges();
    refreshHeldChangesBanner();
  });
  heldChanges->setObjectName(QStringLiteral("heldChangesAction"));
  heldChanges->setEnabled(false);
  connect(windowMenu, &QMenu::aboutToShow, this, [this, goHome, heldChanges] {
    goHome->setEnabled(main_ && (main_->findHomeScreen() || main_->isSignedInHomePlaced()));
    const std::size_t rows = main_ && main_->heldChanges ? main_->heldChanges().first : 0;
    heldChanges->setEnabled(rows > 0);
    heldChanges->setText(QString::fromStdString(rows > 0 ? platform::strings::localizedFormat("held_changes_menu", {rows})
                                                         : localized("held_changes_menu_none")));
  });
  auto* openMain = windowMenu->addAction(QString::fromStdString(platform::strings::localized("title_start_tavrine")));
  openMain->setObjectName(QStringLiteral("Open Tavrine"));  // the inline menu's identifier
  connect(openMain, &QAction::triggered, qApp, [] { AppDelegate::startTavrineIfNecessary(); });

  auto* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("helpMenu"));
  auto* about = add(help, QStringLiteral("&About Tavrine"), QKeySequence(), [this] {
    QMessageBox::about(this, QStringLiteral("About Tavrine"),
                       QStringLiteral("Tavrine %1\nThe localisation of your team's software.")
                           .arg(QString::fromStdString(InfoDictionary::value("CFBundleShortVersionString").value_or(""))));
  });
  about->setObjectName(QStringLiteral("aboutAction"));
  about->setMenuRole(QAction::AboutRole);
  auto* support =
      add(help, QStringLiteral("&Support"), QKeySequence(), [] { ExternalLinkOpenerImpl().open(contactFormUrl()); });
  support->setObjectName(QStringLiteral("supportAction"));
  new MnemonicsOverSheets(menuBar());
}

std::vector<std::shared_ptr<BaseViewController>> MainViewController::screensWithRunningWork() const {
  std::vector<std::shared_ptr<BaseViewController>> busy;
  if (!layout_) return busy;
  for (const auto& [panel, navigation] : layout_->model().viewControllers()) {
    if (!navigation) continue;
    for (const auto& vc : navigation->viewControllers())
      if (auto screen = std::dynamic_pointer_cast<BaseViewController>(vc); screen && screen->runningWork())
        busy.push_back(screen);
  }
  return busy;
}

namespace {

BaseViewController* holdingUnsavedWork(platform::ui::ViewController* controller) {
  if (!controller) return nullptr;
  // What shows over the screen first: the question is asked where the user is.
  if (auto* over = holdingUnsavedWork(controller->presentedViewController())) return over;
  for (const auto& child : controller->children())
    if (auto* page = holdingUnsavedWork(child.get())) return page;
  auto* screen = dynamic_cast<BaseViewController*>(controller);
  if (!screen || !screen->isViewLoaded() || !screen->view()->isVisible()) return nullptr;
  return screen->holdsUnsavedWork() ? screen : nullptr;
}

}  // namespace

BaseViewController* MainViewController::screenHoldingUnsavedWork() const {
  // A sheet over the window first (the new key's form): it stands over every panel.
  if (auto* over = holdingUnsavedWork(presentedViewController())) return over;
  if (!layout_) return nullptr;
  // A sheet a plain widget presented, from an anchor hidden in the window.
  for (auto* spot : layout_->window()->findChildren<QWidget*>(QLatin1String(SheetAnchor::kObjectName)))
    if (auto* over = holdingUnsavedWork(platform::ui::ViewController::owning(spot))) return over;
  for (const auto& [panel, navigation] : layout_->model().viewControllers()) {
    if (!navigation) continue;
    for (const auto& vc : navigation->viewControllers())
      if (auto* screen = holdingUnsavedWork(vc.get())) return screen;
  }
  return nullptr;
}

void MainWindow::runAskingFirst(const std::function<void()>& run) {
  BaseViewController* holding = main_ ? main_->screenHoldingUnsavedWork() : nullptr;
  if (!holding) {
    run();
    return;
  }
  QPointer<MainWindow> self(this);
  // Once the screen has gone: another may still hold work of its own.
  askOver(holding, [self, run] {
    if (self) self->runAskingFirst(run);
  }, nullptr);
}

namespace {

// The menu bar holding the keyboard (Alt pressed alone, a menu closed by Escape) gives it back to
// the control it took it from before a question comes: else Cancel leaves it on the bar, unspoken.
void giveTheKeyboardBackFromTheBar(QMenuBar* bar) {
  if (!bar || !bar->hasFocus()) return;
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(bar, &escape);
}

}  // namespace

void MainWindow::askOver(BaseViewController* holding, std::function<void()> leftUnsaved, std::function<void()> saving) {
  giveTheKeyboardBackFromTheBar(menuBar());
  QPointer<BaseViewController> asked(holding);
  holding->confirmLeavingWithoutSaving();
  QPointer<MainWindow> self(this);
  const auto later = [self](const std::function<void()>& then) {
    if (!then) return;
    QTimer::singleShot(0, self, [self, then] {
      if (self) then();
    });
  };
  // The question stands over whatever the screen already presents (a sheet).
  platform::ui::ViewController* top = asked;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  if (auto* question = dynamic_cast<platform::ui::AlertController*>(top); question && top != asked.data()) {
    unsavedQuestion_ = question;
    connect(question, &platform::ui::AlertController::answered, this,
            [later, leftUnsaved, saving](platform::ui::AlertAction::Style style) {
              if (style == platform::ui::AlertAction::Style::destructive) later(leftUnsaved);
              if (style == platform::ui::AlertAction::Style::defaultStyle) later(saving);
            });
    return;
  }
  // Left without a question (it held nothing after all): the command goes on.
  if (!asked || !asked->isViewLoaded() || !asked->view()->isVisible()) later(leftUnsaved);
}

namespace {

// Set while Quit closes every window: a close asked about then goes on with the whole quit.
bool gQuitting = false;

// After Save in the question a close asked: the close goes on once the screen has gone with what it
// saved. Anything the user does first (an error's OK, more typing) ends the wait: the window stays.
class CloseOnceSaved : public QObject {
 public:
  CloseOnceSaved(QWidget* view, std::function<void()> goOn, QObject* parent)
      : QObject(parent), view_(view), goOn_(std::move(goOn)) {
    qApp->installEventFilter(this);
    if (view) connect(view, &QObject::destroyed, this, [this] { goOnOnce(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && event->type() == QEvent::Hide) {
      goOnOnce();
    } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
      goOn_ = nullptr;
      deleteLater();
    }
    return false;
  }

 private:
  void goOnOnce() {
    auto goOn = std::exchange(goOn_, nullptr);
    deleteLater();
    if (goOn) QTimer::singleShot(0, parent(), goOn);
  }
  QPointer<QWidget> view_;
  std::function<void()> goOn_;
};

}  // namespace

void MainWindow::quit() {
  // Nothing closes before every question is answered: a Cancel leaves every window as it was.
  for (auto* window : registry())
    if (window->isVisible() && window->askBeforeClosingOverUnsavedWork(true)) return;
  gQuitting = true;
  QApplication::closeAllWindows();
  gQuitting = false;
}

bool MainWindow::askBeforeClosingOverUnsavedWork(bool quitting) {
  if (!main_) return false;
  // Asked already and not yet answered: the same question, in front.
  if (auto* question = dynamic_cast<platform::ui::ViewController*>(unsavedQuestion_.data());
      question && question->isViewLoaded() && question->view()->isVisible()) {
    question->view()->window()->raise();
    question->view()->window()->activateWindow();
    return true;
  }
  BaseViewController* holding = main_->screenHoldingUnsavedWork();
  if (!holding) return false;
  raise();
  activateWindow();
  QPointer<MainWindow> self(this);
  const auto goOn = [self, quitting] {
    if (!self) return;
    if (quitting)
      MainWindow::quit();
    else
      self->close();
  };
  QPointer<QWidget> view = holding->view();
  askOver(holding, goOn, [self, view, goOn] {
    if (!self) return;
    if (!view || !view->isVisible())
      goOn();
    else
      new CloseOnceSaved(view, goOn, self);
  });
  return true;
}

bool MainWindow::askBeforeClosingOverRunningWork() {
  if (closingAfterWork_ || !main_) return false;
  auto busy = main_->screensWithRunningWork();
  if (busy.empty()) return false;
  if (closeQuestion_) {
    closeQuestion_->raise();
    return true;
  }
  using platform::strings::localized;
  QStringList what;
  for (const auto& screen : busy) what << QString::fromStdString(*screen->runningWork());
  const QString question = QString::fromStdString(localized("close_with_running_work_title"));
  auto* box = new QMessageBox(QMessageBox::Question, question, question, QMessageBox::NoButton, this);
  box->setInformativeText(what.join(QStringLiteral("\n\n")));
  box->setObjectName(QStringLiteral("closeWithRunningWorkAlert"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  auto* stop = box->addButton(QString::fromStdString(localized("close_with_running_work_stop")), QMessageBox::AcceptRole);
  auto* keep = box->addButton(QString::fromStdString(localized("common_cancel")), QMessageBox::RejectRole);
  box->setDefaultButton(keep);
  box->setEscapeButton(keep);
  closeQuestion_ = box;
  std::vector<std::weak_ptr<BaseViewController>> screens(busy.begin(), busy.end());
  connect(stop, &QPushButton::clicked, this, [this, screens] {
    // The window closes once every piece of work has stopped; until then it says so.
    stoppingForClose_ = true;
    bannerText_->setText(QString::fromStdString(platform::strings::localized("close_with_running_work_stopping")));
    bannerRetry_->hide();
    bannerBar_->show();
    auto left = std::make_shared<std::size_t>(screens.size());
    QPointer<MainWindow> self(this);
    auto oneStopped = [self, left] {
      if (--*left != 0 || !self) return;
      self->closingAfterWork_ = true;
      self->close();
    };
    for (const auto& weak : screens) {
      if (auto screen = weak.lock())
        screen->stopRunningWork(oneStopped);
      else
        oneStopped();
    }
  });
  box->open();
  return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A screen holding unsaved work asks what its Escape asks; the window stays until it is answered.
  if (askBeforeClosingOverUnsavedWork(gQuitting)) {
    event->ignore();
    return;
  }
  // Work a screen still does (an import) stops first, once the user agrees.
  if (askBeforeClosingOverRunningWork()) {
    event->ignore();
    return;
  }
  platform::ui::Window::closeEvent(event);
  if (!event->isAccepted()) return;
  bool otherMain = false;
  for (auto* w : registry()) otherMain = otherMain || (w != this && w->isVisible());
  if (!otherMain) rememberGeometry();
  // The last main window ends the program through the normal shutdown, so work
  // still pending in the event loop is not lost.
  if (!otherMain) QCoreApplication::exit(0);
}

}  // namespace tavrine
