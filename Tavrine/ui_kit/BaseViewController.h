#pragma once
// The base of every screen: one place for its adapter, its own dispose bag and a
// serial scheduler, the state the rest of the program reads from any screen, a fixed
// set of overridable operations called in a fixed order, the default bindings to
// its adapter, the standard bar buttons and bottom bar, leaving by presentation
// style, panels, the HUD, toasts, tooltips and key presses. Held by std::shared_ptr
// (bindings hold the screen weakly). GUI thread only, except that search text reaches
// the adapters on the generic scheduler.

#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Tavrine/ui_kit/HamburgerMenuPurpose.h"
#include "Tavrine/ui_kit/LoadingMessage.h"
#include "Tavrine/ui_kit/PanelHosting.h"
#include "Tavrine/ui_kit/PrimaryActionType.h"
#include "Tavrine/ui_kit/CreateEntityAdapter.h"
#include "Tavrine/ui_kit/NonSpecializedAdapter.h"
#include "Tavrine/ui_kit/TavrineViewAdapter2.h"
#include "Tavrine/ui_kit/TavrineToolTip.h"
#include "Tavrine/ui_kit/ViewControllerPresentation.h"
#include "Tavrine/shared/coded/ViewWorkflow.h"
#include "Tavrine/shared/coded/WizardStep.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/NavigationController.h"

class QLineEdit;

namespace platform::ui {
class CollectionView;
class Window;
}  // namespace platform::ui

namespace tavrine {

class ErrorResultDelegate;
class ErrorResultView;
class MacStyleBottomBar;
class ToolbarController;

// Screens that react to Return.
class EnterPressedReactor {
 public:
  virtual ~EnterPressedReactor() = default;
  virtual void didPressEnter(class BaseViewController& screen) = 0;
};

// Runs `action` when Return or Enter is pressed in `field`, and keeps the key
// there: past the field it would reach the screen's own Return (its default
// button, or `didPressEnter`) and act a second time.
void onReturnIn(QLineEdit* field, std::function<void()> action);

// Screens shown as split-view masters close by popping the centre panel to this class.
class DismissesSplitViewController {
 public:
  virtual ~DismissesSplitViewController() = default;
  virtual const std::type_info& popToViewController() const = 0;
};

// A form cell that holds the save buttons (the save rows of forms implement it).
class SaveButtonsCell {
 public:
  virtual ~SaveButtonsCell() = default;
  virtual void setSaveButtonsEnabled(bool enabled) = 0;
};

class BaseViewController : public platform::ui::ViewController,
                           public TavrineToolTipDelegate,
                           public platform::ui::NavigationControllerDelegate {
  Q_OBJECT
 public:
  using ScreenRef = std::shared_ptr<platform::ui::ViewController>;

  // The designated initialiser: the factory's generic scheduler and the class's name.
  BaseViewController(platform::rx::SchedulerPtr genericScheduler, std::string nibName);
  // Makes a serial scheduler of its own, "io.tavrine.scheduler.generic".
  explicit BaseViewController(std::string nibName = {});
  ~BaseViewController() override;

  // Outlets, set by the code that builds the screen's views.
  QPointer<platform::ui::CollectionView> mainCollectionView;
  QPointer<platform::ui::CollectionView> mainTableView;
  QPointer<MacStyleBottomBar> macStyleBottomBar;
  bool hasBottomBarHeightOutlet = false;  // the bar's height follows the idiom when set

  platform::rx::DisposeBag disposeBag;
  static constexpr int addButtonTag = 374;
  static constexpr int cancelButtonTag = 920;
  std::shared_ptr<CreateEntityAdapter> createEntityAdapter;
  std::shared_ptr<TavrineViewAdapter2> manageEntityAdapter;
  std::shared_ptr<NonSpecializedAdapter> nonSpecializedAdapter;
  QPointer<TavrineToolTip> _tavrineToolTip;
  std::shared_ptr<void> overlayPanel;
  std::set<std::string> activeToolTips;
  QPointer<QWidget> spinnerView;
  bool isSideMenuAnimating = false;
  const platform::rx::PublishRelay<std::string> searchBarRelay;
  const platform::rx::SchedulerPtr genericScheduler;
  QPointer<QWidget> spinnerBlocker;
  bool showsItsTitleInMacToolbar = false;
  bool hasUnsavedChanges = false;
  ViewControllerPresentation presentationStyle = ViewControllerPresentation::viaNavigationStack;
  virtual WizardStep wizardStep() const { return wizardStep_; }
  virtual void setWizardStep(WizardStep step) { wizardStep_ = step; }
  virtual HamburgerMenuPurpose hamburgerMenuPurpose() const { return hamburgerMenuPurpose_; }
  void setHamburgerMenuPurpose(HamburgerMenuPurpose p) { hamburgerMenuPurpose_ = p; }
  bool runningInMac = false;
  QPointer<BaseViewController> inspectorCompanion;
  // A split view's master: the centre's screen that opened it, which its
  // closing goes back to.
  std::weak_ptr<platform::ui::ViewController> splitViewOpener;
  ViewWorkflow workflow = ViewWorkflow::manageEntity;
  std::function<std::shared_ptr<BaseViewController>()> sideMenuActionsVCFactory;
  const platform::rx::PublishSubject<int> sideMenuActionsSubject;  // SideMenuAction raw values
  std::function<void(ScreenRef)> viewWillDismissObserver;
  const platform::rx::PublishSubject<ScreenRef> connectedViewDismissedSubject;
  bool shouldRestoreViewAfterSplitViewExpansion = false;
  bool shouldRestoreViewAfterSplitViewCollapse = false;
  std::shared_ptr<platform::ui::BarButtonItem> primaryActionBarButton;
  std::shared_ptr<platform::ui::BarButtonItem> addNewBarButton;
  const std::string& nibName() const { return nibName_; }

  // The overridable operations, in order.
  virtual void setupViews() {}
  virtual void configureBindings();
  Q_INVOKABLE virtual void tearDownView() {}
  Q_INVOKABLE virtual void viewWillDismiss();
  Q_INVOKABLE virtual void didSelectDone() {}
  Q_INVOKABLE virtual void didSelectBack() {}
  Q_INVOKABLE virtual void didRequestToAddNewEntity(QObject* /*sender*/) {}
  Q_INVOKABLE virtual void didSelectHelp(QObject* /*sender*/) {}
  Q_INVOKABLE virtual void didSelectToGoForwardInWizard(QObject* /*sender*/) {}
  Q_INVOKABLE virtual void didSelectToGoBackInWizard(QObject* /*sender*/) {}
  Q_INVOKABLE virtual void didSelectClear(QObject* /*sender*/) {}
  Q_INVOKABLE virtual void didSelectSync(QObject* /*sender*/) {}
  virtual void didCollapseSplitView() {}
  virtual void didExpandSplitView() {}
  virtual void configureBars();
  virtual std::shared_ptr<platform::ui::BarButtonItem> addCloseButton(bool imageWanted, bool enabled,
                                                                      bool alsoInBottomBar);
  virtual std::shared_ptr<platform::ui::BarButtonItem> addHelpButton();
  virtual std::shared_ptr<platform::ui::BarButtonItem> addPrimaryActionButton(bool dismissAfterwards,
                                                                              PrimaryActionType type,
                                                                              bool insertIntoExisting, bool enabled);
  virtual std::shared_ptr<platform::ui::BarButtonItem> addCancelButton(bool append,
                                                                       std::optional<unsigned> tint = std::nullopt);
  virtual void addDeleteButton(bool enabled, bool hidden, std::optional<std::string> title = std::nullopt);
  virtual std::shared_ptr<platform::ui::BarButtonItem> addAddNewButton(bool enabled, bool alsoInBottomBar);
  virtual void addSyncButton();
  virtual void addSearchController();
  Q_INVOKABLE virtual void closeView(QObject* sender);
  virtual void confirmLeavingWithoutSaving();
  // Whether leaving now would drop work done here: what confirmLeavingWithoutSaving asks about.
  // The screens that weigh what was typed only as they are left say so from their fields.
  virtual bool holdsUnsavedWork() { return hasUnsavedChanges; }
  virtual void dismissOrPop();
  virtual void showLoadingMessage(LoadingMessage message, std::function<void(bool)> completion = {});
  // The in-app spinner, or with blocking the window's dimmed overlay; at most one of the
  // two at a time. Hiding is safe when nothing is shown.
  virtual void showSpinner(const std::optional<std::string>& activityText = std::nullopt, bool blocking = false);
  virtual void hideSpinner();
  // Nothing when the screen is in no window.
  virtual void displayBlockingOverlay(bool dimmed);
  virtual void showNoSelectionInInspector();
  // The list's query failed: an error card with a retry takes the list's place (an
  // alert when the screen has no list); the retry puts the list back and runs the query again.
  virtual void showQueryError(const std::exception_ptr& error);
  void hideQueryError();
  QPointer<ErrorResultView> queryErrorView;
  virtual void showInInspector(std::shared_ptr<platform::ui::ViewController> screen,
                               std::optional<double> preferredWidth);
  virtual void showToolTip(QWidget* anchor, QWidget* container, const std::string& text,
                           TavrineToolTip::ArrowPosition arrowPosition);
  Q_INVOKABLE virtual void didChangeSearchQueryInToolBarSearchBar(const QVariant& object);

  // Copies the workflow into every adapter that is present.
  void applyWorkflowToAdapters();

  // Action methods that controls target.
  Q_INVOKABLE virtual void didTapCloseButton(QObject* sender) { closeView(sender); }
  Q_INVOKABLE virtual void didTapConditionalCloseButton() { confirmLeavingWithoutSaving(); }
  Q_INVOKABLE virtual void didTapSaveAndDismissButton() { dismissOrPop(); }
  Q_INVOKABLE virtual void didClickOnDeleteButton(QObject* sender);
  Q_INVOKABLE virtual void didClickOnOptionsButton(QObject* /*sender*/) {}
  Q_INVOKABLE virtual void didTapEditNavButton() { setEditing(!isEditing(), true); }
  Q_INVOKABLE virtual void configureSidebarMenu();
  Q_INVOKABLE virtual void didClickOnSidebarMenu(QObject* /*sender*/) {}
  Q_INVOKABLE virtual void didClickDismissSideMenuButton(QObject* sender);
  Q_INVOKABLE virtual void dismissKeyboard();
  Q_INVOKABLE virtual void didInteractWithCenterView() {}
  double doubleClickInterval() const;

  // Side menu.
  bool isNavigationPanelVisible() const;
  std::shared_ptr<BaseViewController> makeSideMenuController();
  void showSideMenu(std::shared_ptr<BaseViewController> sideMenu);
  void hideSideMenu();

  // Panels and scenes.
  PanelHosting& hostingLayout() const;
  platform::ui::NavigationController* centerPanel() const;
  platform::ui::NavigationController* navigationPanel() const;
  platform::ui::NavigationController* panelNavigationController(const Panel& panel) const;
  ToolbarController* sceneToolbarController() const;
  // Makes the window's toolbar this wizard's alone, with a Go back that leaves it: the items of
  // the list under the wizard would act on a screen no longer shown. None when there is no toolbar.
  ToolbarController* takeToolbarForWizard();
  platform::ui::Window* scene() const;
  void updateWindowTitle();
  // Work that closing the window would cut short (an import), in the words of
  // the question asked before it closes; none by default.
  virtual std::optional<std::string> runningWork() const { return std::nullopt; }
  // Stops that work; `stopped` runs on the UI thread once it has ended.
  virtual void stopRunningWork(std::function<void()> stopped) {
    if (stopped) stopped();
  }
  // Puts the keyboard focus in the form's first field once its cells are there.
  void focusFirstFieldSoon();
  void closeWindowScene();
  void showCopiedToast(const std::string& message);
  void showUpgradeRequiredAlert(const std::string& latestVersion, const std::string& appStoreLink);

  // Tooltip delegate.
  void toolTipWasTapped(TavrineToolTip&) override {}
  void toolTipWasDismissed(TavrineToolTip& toolTip) override;
  // Navigation-controller delegate.
  std::shared_ptr<platform::ui::AnimatedTransitioning> animationController(platform::ui::NavigationController&,
                                                                           Operation op,
                                                                           platform::ui::ViewController& from,
                                                                           platform::ui::ViewController& to) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool pressesBegan(const platform::ui::KeyPress& press) override;
  bool windowCloseRequested() override;
  // Return on the form: its default button, when one is there and enabled.
  bool pressDefaultButton();
  // Leaves by the presentation style (the end of closeView and dismissOrPop).
  void leave(bool viaClose);
  std::weak_ptr<BaseViewController> weakSelf();

 private:
  void bindSearch();
  std::string nibName_;
  WizardStep wizardStep_ = WizardStep::notAStep;
  HamburgerMenuPurpose hamburgerMenuPurpose_ = HamburgerMenuPurpose::homeScreen;
  mutable std::unique_ptr<DetachedPanelHost> detachedHost_;
  std::shared_ptr<ErrorResultDelegate> queryRetry_;
};

}  // namespace tavrine
