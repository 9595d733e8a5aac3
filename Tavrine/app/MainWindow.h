#pragma once
// The main window scene: a window at its minimum size with the toolbar
// "tavrine-main" driven by its own toolbar controller, and the main view
// controller hosting the multi-panel layout. Closing the last main window ends
// the program, whatever other windows are open. GUI thread only.

#include <QPointer>
#include <QRect>
#include <QStyle>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PanelLayout/Lattiva.h"
#include "Tavrine/app/AppVersionStatus.h"
#include "Tavrine/app/adapters/SideMenuActionsAdapter.h"
#include "Tavrine/modules/auth/onboarding/OnboardingScreen.h"
#include "Tavrine/modules/auth/onboarding/RequestedSignInMethodTarget.h"
#include "Tavrine/ui_kit/SceneToolbarController.h"
#include "platform/rx/Observable.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "vondrelashire/VondrelashireApi.h"

class QLabel;
class QPushButton;
class QToolBar;

namespace tavrine {


class MainAdapter;
class BaseViewController;
class HomeViewController;

// The root screen of a main window: the multi-panel layout, its launch view as the
// empty state, the home screen in the centre and the side menu in the navigation panel.
class PanelHosting;
// The layout's panels as the screens in them reach them.
std::unique_ptr<PanelHosting> makeLattivaPanelHost(panels::Lattiva& layout);

// What the user typed in an editor still open, for a notice that keeps it to copy.
struct TypedText {
  std::string where;  // the record and the field ("“welcome.title” (French)")
  std::string text;
};

// A project taken from the user while it was open.
struct ProjectTakenAway {
  std::string projectName;
  std::string removedBy;  // the name of who removed them (or deleted it); empty when not known
  bool deleted = false;   // the project itself was deleted
};

class MainViewController : public platform::ui::ViewController {
  Q_OBJECT
 public:
  using ScreenFactory = std::function<std::shared_ptr<platform::ui::ViewController>()>;

  // Without an adapter (tests of the window alone) nothing is fetched.
  explicit MainViewController(platform::rx::SchedulerPtr genericScheduler = nullptr,
                              std::shared_ptr<MainAdapter> mainAdapter = nullptr);
  ~MainViewController() override;

  // Navigation closures set by the factory; unset, placeholders stand in.
  ScreenFactory welcomeVCFactory, signInVCFactory, signUpVCFactory, homeVCFactory, verifyEmailVCFactory,
      createOrgVCFactory, pendingInvitationVCFactory;
  ScreenFactory sideMenuVCFactory;
  // The terms of service, for a user whose record has no acceptance date.
  ScreenFactory tosVCFactory;
  // The home side menu's entries that need the account (sign-out, profile, organisations).
  std::function<void(SideMenuAction, MainViewController&)> sideMenuActionHandler;
  // The side menu's "Debug Area" presents what this builds.
  ScreenFactory debugVCFactory;
  // The onboarding flow's next screens, and how to tell it that the program has
  // launched. Without a flow the home screen shows at once.
  std::optional<platform::rx::Observable<OnboardingScreen>> takeUserToThisScreen;
  std::function<void()> sendAppFinishedLaunching;
  // The name of each project the signed-in user lost while it was open (another
  // member removed them from it or from its organisation, or deleted it), and what was typed
  // in the window's open editors: the window goes home and says why.
  std::optional<platform::rx::Observable<ProjectTakenAway>> projectAccessLost;
  std::function<std::vector<TypedText>(QWidget& root)> typedTextIn;
  // Notices for this program's window (not another program's this process runs
  // too), each shown on it as it comes.
  std::optional<platform::rx::Observable<std::function<void(QWidget& window)>>> windowNotices;
  // This program's changes that met newer ones and wait for an answer (rows),
  // whether their window is shown, and that window shown again.
  std::function<std::pair<std::size_t, bool>()> heldChanges;
  std::function<void()> showHeldChanges;

  // Places a screen the onboarding flow chose.
  void show(const OnboardingScreen& screen);
  // A deep-linked screen as a sheet over whatever this window presents last.
  void presentOnTopMostController(std::shared_ptr<BaseViewController> screen);
  // The home screen in one of the panels' navigation stacks; none without.
  HomeViewController* findHomeScreen() const;
  // Back to the home screen from any screen of the panels: the screens over it
  // and the lists beside them leave as their own buttons leave them (a form
  // with unsaved changes asks first: null then); placed anew when the panels
  // let it go. Null too while signed out or while a sheet shows. With `over`, that screen is
  // pushed over home in the same step: the keyboard goes to it, not to home on the way.
  HomeViewController* goHome(std::shared_ptr<platform::ui::ViewController> over = nullptr);
  // Whether the last screen the onboarding placed is the signed-in home.
  bool isSignedInHomePlaced() const;
  // The screens of the panels whose work closing the window would cut short.
  std::vector<std::shared_ptr<BaseViewController>> screensWithRunningWork() const;
  // A screen in view (in a panel, a page of one, or a sheet over one) holding work a command
  // that replaces the window's screens would drop; none without.
  BaseViewController* screenHoldingUnsavedWork() const;
  // The screen stream failed: the home screen's spinner goes, and an alert whose
  // OK signs out through the home screen's adapter (when one was found).
  void onboardingFailed(const std::exception_ptr& error);
  // The project named was taken from the user: home, and a notice saying so with
  // what they typed in its open editors, each in a read-only field to copy.
  void projectWasTakenAway(const ProjectTakenAway& taken);
  std::shared_ptr<BaseViewController> deeplinkedViewController;

  panels::Lattiva* layout() const { return layout_; }
  const std::shared_ptr<MainAdapter>& mainAdapter() const { return mainAdapter_; }
  // The toolbar buttons hide and show the side panels.
  Q_INVOKABLE void didClickOnSidebarMenu(QObject* sender);
  Q_INVOKABLE void didClickOnInspectorButton(QObject* sender);
  // The toolbar's "add new" with the focus outside the screen in front: to the home
  // screen while it shows.
  Q_INVOKABLE void didRequestToAddNewEntity(QObject* sender);
  void configureToolbar(ToolbarController& toolbar);

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void togglePanel(const panels::Panel& panel, const ScreenFactory& make);
  void showUpgradeAlert(const AppVersionViewModel& vm);
  std::shared_ptr<platform::ui::ViewController> makeSideMenu();

  const platform::rx::SchedulerPtr genericScheduler_;
  const std::shared_ptr<MainAdapter> mainAdapter_;
  QPointer<panels::Lattiva> layout_;
  // What the screens in the panels reach as their hosting layout.
  std::unique_ptr<PanelHosting> panelHost_;
  std::optional<AppVersionViewModel> lastUpgrade_;
  // The sign-in or sign-up screen pushed last, and the request it answered.
  std::optional<OnboardingScreen> lastAccountRequest_;
  std::weak_ptr<platform::ui::ViewController> lastAccountScreen_;
  // The screen that last replaced the panels' content; the same decision again
  // leaves it, and whatever its user opened from it, in place.
  std::optional<OnboardingScreen::Kind> placedKind_;
  platform::rx::DisposeBag disposeBag_;
};

class MainWindow;

class MainSceneDelegate final : public SceneDelegateWithToolbar {
 public:
  explicit MainSceneDelegate(MainWindow* window) : window_(window) {}
  platform::ui::Window* window() const override;
  ToolbarController* toolbarController() const override;
  std::string sceneDelegateName() const { return "SceneDelegate"; }

 private:
  MainWindow* window_;
};

class MainWindow : public platform::ui::Window {
  Q_OBJECT
 public:
  static constexpr const char* kToolbarIdentifier = "tavrine-main";

  // `plugin` may be null: the toolbar then has no search field.
  explicit MainWindow(const VondrelashirePluginApi* plugin = nullptr);
  ~MainWindow() override;

  // Opens and shows a new main window; it deletes itself when closed.
  static MainWindow* open(const VondrelashirePluginApi* plugin);
  // Where every later main window takes its root screen from (the factory).
  static void setRootFactory(std::function<std::shared_ptr<MainViewController>()> factory);
  static std::vector<MainWindow*> openMainWindows();
  // Where a main window opens on a screen whose free area is `available`: with
  // nothing kept, at `wanted` or the area less a margin, whichever is smaller
  // (never below `least`), centred; a kept frame is moved and shrunk to lie inside it.
  static QRect firstGeometry(const QRect& available, QSize wanted, QSize least);
  static QRect keptGeometryInside(const QRect& available, const QRect& kept, QSize least);
  // Ctrl+Q and File > Quit: each main window with a screen holding unsaved work asks first what
  // that screen's Escape asks, and the program ends only once none holds any (Cancel: nothing
  // changes).
  static void quit();

  SceneToolbarController& toolbarController() { return toolbarController_; }
  std::string sceneDelegateName() const { return sceneDelegate_->sceneDelegateName(); }
  QToolBar* mainToolbar() const { return toolbar_; }
  MainViewController* mainViewController() const { return main_.get(); }
  // The banner under the toolbar about saving, shown while the data store has
  // a problem (see StoreStatusBanner.h); it reads the state every second.
  QToolBar* storeBanner() const { return bannerBar_; }
  void refreshStoreBanner();
  // The banner saying how many changes that met newer ones wait for an
  // answer while their window is not shown, with a way back to it; read
  // every second too.
  QToolBar* heldChangesBanner() const { return heldBar_; }
  void refreshHeldChangesBanner();

 signals:
  // The toolbar search field's whole text on every change, "" on cancel.
  void searchQueryChanged(const QString& text);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenu();
  // A banner row at the window's foot, hidden: a symbol, a text and a button
  // ("<name>Banner" holding "<name>Text" and the button named `buttonName`).
  QToolBar* bannerRow(const QString& title, const char* name, QStyle::StandardPixmap symbol, const QString& buttonText,
                      const char* buttonName, QLabel*& text, QPushButton*& button);
  static void searchChanged(void* context, const char* utf8Text);
  // Asks before a close that would cut a screen's work short (true: asked, the
  // close waits); agreed, the work stops and the window closes afterwards.
  bool askBeforeClosingOverRunningWork();
  // Asks before a close (or the program's end, with `quitting`) that would drop the work a screen in
  // view holds (true: asked, the close waits); left by "Do not save", or saved and gone, the close
  // goes on.
  bool askBeforeClosingOverUnsavedWork(bool quitting);
  // The question `holding`'s Escape asks: `leftUnsaved` runs once it was left by "Do not save" (or
  // without a question), `saving` once Save was chosen; Cancel runs neither.
  void askOver(BaseViewController* holding, std::function<void()> leftUnsaved, std::function<void()> saving);
  // Runs a menu command that replaces or closes screens: where a screen in view holds unsaved
  // work, the question its Escape asks comes first, and the command goes on only once that
  // screen was left by "Do not save" (Cancel, or Save, leaves everything as it was).
  void runAskingFirst(const std::function<void()>& run);
  // Keeps the window's size and maximised state for the next start.
  void rememberGeometry() const;
  // The window's title is the centre screen's (a form beside it that shows its
  // own title has it while it is there), "tavrine" for a screen without one.
  // Set once the screens have settled after any of them appeared, went or was renamed.
  void followCentreSoon();
  void followCentre();
  bool followPending_ = false;
  bool closingAfterWork_ = false;
  bool stoppingForClose_ = false;
  QPointer<QWidget> closeQuestion_;
  // The question a close asked over unsaved work, while it stands.
  QPointer<QObject> unsavedQuestion_;

  const VondrelashirePluginApi* plugin_;
  std::shared_ptr<MainSceneDelegate> sceneDelegate_;
  QToolBar* toolbar_ = nullptr;
  QToolBar* bannerBar_ = nullptr;
  QLabel* bannerText_ = nullptr;
  QPushButton* bannerRetry_ = nullptr;
  bool bannerRepairs_ = false;  // the banner's button is Repair, not Retry
  QToolBar* heldBar_ = nullptr;
  QLabel* heldText_ = nullptr;
  std::unique_ptr<QtToolbarSurface> surface_;
  SceneToolbarController toolbarController_;
  std::shared_ptr<MainViewController> main_;
};

}  // namespace tavrine
