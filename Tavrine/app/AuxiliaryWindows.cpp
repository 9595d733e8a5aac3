/*
 * Builds the auxiliary windows: one showing a web page, and two that place a list beside a prompt
 * in a panel layout. The two panel openers go through openPanelWindow, which sizes the window,
 * gives it a PanelWindowViewController as root and returns it unshown, so the opener can finish
 * its own setup before makeKeyAndVisible. The controller creates the layout in loadView and fills
 * it in viewDidLoad, which relies on layout_ being set by then. Window minimums and panel limits
 * both pass through macIdiomScale, so they grow together.
 */
#include "Tavrine/app/AuxiliaryWindows.h"

#include <QPointer>
#include <QTimer>
#include <cmath>

#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/WebViewController.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/CallToActionViewController.h"
#include "Tavrine/ui_kit/PanelHosting.h"
#include "platform/strings/Strings.h"

namespace tavrine {

AuxiliaryWindow* openExternalLinksWindow(const UserActivity& activity, platform::rx::SchedulerPtr genericScheduler) {
  const int side = int(std::lround(macIdiomScale(600)));
  auto* window = new AuxiliaryWindow("ExternalLinksSceneDelegate", QSize(side, side), "tavrine-external-links");
  auto screen = std::make_shared<WebViewController>(std::move(genericScheduler));
  // Gives nullopt both for a missing key and for a value that is not a string, so an entry of the
  // wrong type counts as absent.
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

PanelWindowViewController::PanelWindowViewController(std::shared_ptr<BaseViewController> navigationScreen,
                                                     CallToAction placeholder, double navigationFraction)
    : navigationScreen_(std::move(navigationScreen)), placeholder_(placeholder), navigationFraction_(navigationFraction) {}

// panelHost_ is destroyed right after this body, so the layout has to let go of it first. layout_
// is a QPointer and reads null when the layout widget has already been deleted.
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

// A null navigation screen is skipped and the prompt appears alone; the navigation panel's widths
// are set either way.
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
  // Before scaling, a window at its minimum is 1024 wide: a fraction of 0.3 asks for about 307,
  // under the minimum of 375, while 0.75 asks for 768, exactly the maximum.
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
  // Taken before keyList is moved from, so keyList must not be null. The reference stays valid
  // below because the window's root controller holds the screen in navigationScreen_.
  BaseViewController& list = *keyList;
  auto* window = openPanelWindow("ManageKeysSceneDelegate", "tavrine-manage-keys",
                                 platform::strings::localized("title_keys_in_scope"), std::move(keyList),
                                 CallToAction::translationKeySelectionRequired, 0.3);
  // The list is the window: once it leaves (Escape, its close button) the window goes
  // with it rather than staying with only its prompt.
  QPointer<AuxiliaryWindow> guard(window);
  // Keeps an observer the opener may have installed; the replacement runs it first and then closes
  // the window.
  auto before = std::move(list.viewWillDismissObserver);
  list.viewWillDismissObserver = [guard, before](BaseViewController::ScreenRef screen) {
    if (before) before(screen);
    // The close waits for the next turn of the event loop, so the window does not go away while
    // the list is still inside its dismissal callback. With the window as context object, the
    // timer is dropped if the window is deleted earlier.
    if (guard) QTimer::singleShot(0, guard, [guard] {
        if (guard) guard->close();
      });
  };
  window->setCenteredToolbarItem(identifier(MacToolbarItem::keyActionsSelector));
  window->clearsToolbarOnClose = true;
  window->makeKeyAndVisible();
  return window;
}

// Unlike the keys window, this one leaves the editor's viewWillDismissObserver as the caller set
// it.
AuxiliaryWindow* openFilterEditorWindow(std::shared_ptr<BaseViewController> filterEditor) {
  auto* window = openPanelWindow("CreateFilterSceneDelegate", "tavrine-create-filter",
                                 platform::strings::localized("create_filter"), std::move(filterEditor),
                                 CallToAction::filterSelectionRequired, kFilterEditorWidthFraction);
  window->makeKeyAndVisible();
  return window;
}

}  // namespace tavrine
