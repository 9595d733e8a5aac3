/*
 * Builds the home screen's widgets and turns the adapter's streams into screens, alerts and button
 * states. loadView() makes the view once, viewDidLoad() subscribes to the adapter and then starts
 * it, and the two appearance methods tell the adapter and set the window's toolbar. What the user
 * chooses goes back into the adapter, either as a call or as a value sent into one of its
 * subjects. Other screens come from factory functions held in public fields, and an unset factory
 * means the action does nothing. The stream callbacks hold this controller as a plain pointer and
 * check a QPointer to the view before acting, so the view stands for the screen's life.
 */
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/ui_kit/FirstFocus.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Tavrine/shared/FeatureFlags.h"
#include "Tavrine/modules/home/adapters/HomeAdapter.h"
#include "Tavrine/modules/home/screens/HomeCards.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/NavigationController.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/shared/Constants.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

QString text(const char* key) { return QString::fromStdString(platform::strings::localized(key)); }

// One titled panel of the screen shown without an adapter: a bold heading at 1.15 times the
// label's own size over a wrapping note. The panel is a child of the given parent, which deletes
// it.
QWidget* section(const QString& title, const QString& empty, QWidget* parent) {
  auto* box = new QFrame(parent);
  box->setFrameShape(QFrame::StyledPanel);
  auto* lay = new QVBoxLayout(box);
  auto* heading = new QLabel(title, box);
  auto font = heading->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.15);
  heading->setFont(font);
  auto* note = new QLabel(empty, box);
  note->setWordWrap(true);
  // A palette role rather than a fixed colour, so the note follows the palette when the theme
  // changes.
  note->setForegroundRole(QPalette::PlaceholderText);
  lay->addWidget(heading);
  lay->addWidget(note);
  return box;
}

// The toolbar of the window the screen is in; none outside a window with one.
ToolbarController* windowToolbar(const platform::ui::ViewController& screen) {
  // Each step can come up empty: no window yet, a delegate already gone, or a delegate of another
  // kind, for which the cast gives null. The pointer returned is borrowed, so callers here look it
  // up again for each use instead of keeping it.
  auto* window = screen.window();
  if (!window) return nullptr;
  auto delegate = window->delegate.lock();
  auto* scene = dynamic_cast<SceneDelegateWithToolbar*>(delegate.get());
  return scene ? scene->toolbarController() : nullptr;
}

// The dashboard's cards, titles and separators, each shown with its row's item.
void bindHomeCell(const std::shared_ptr<HomeAdapter>&, platform::ui::CollectionViewCell& cell,
                  const platform::ui::AnyHashable& item) {
  // Each pair ties a cell class to the view model it displays. A new kind of card needs a pair
  // here and a registerCell() call in loadDashboard().
  configureBoundCell(cell, item, shown<ProjectOverviewCell, ProjectOverviewViewModel>(),
                     shown<TaskOverviewCell, TaskOverviewViewModel>(), shown<OrderOverviewCell, OrderOverviewViewModel>(),
                     shown<CreateProjectCell, CreateProjectViewModel>(),
                     shown<JumboHeaderCCell, HeaderWithTitleViewModel>(), separatorBinding());
}

}  // namespace

// The parameters hide the members of the same names, so in the constructor's body a bare name
// means the parameter that has just been moved from. The adapter and the factories are not passed
// here; they are assigned to the public fields before the view loads.
HomeViewController::HomeViewController(platform::rx::SchedulerPtr genericScheduler,
                                       std::shared_ptr<FeatureFlagProvider> featureFlagProvider,
                                       std::shared_ptr<ExternalLinkOpener> externalLinkOpener)
    : genericScheduler(std::move(genericScheduler)),
      featureFlagProvider(std::move(featureFlagProvider)),
      externalLinkOpener(std::move(externalLinkOpener)) {
  setTitle(platform::strings::localized("title_home"));
}

// The choice between the two forms is made once, when the view is built: an adapter assigned later
// does not replace the empty sections with cards.
void HomeViewController::loadView() {
  if (homeAdapter) {
    loadDashboard();
    return;
  }
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("homeScreen"));
  // The content takes the width of the scroll area, which is what makes the wrapping notes break
  // at the window's edge instead of scrolling sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* lay = new QVBoxLayout(content);
  lay->addWidget(NavBarWithLogoView::loadFromNib(), 0, Qt::AlignLeft);
  lay->addWidget(section(text("title_projects"), text("home_no_projects"), content));
  lay->addWidget(section(text("title_open_tasks"), text("home_no_tasks"), content));
  lay->addWidget(section(text("title_open_orders"), text("home_no_orders"), content));
  lay->addStretch(1);
  // The content was made without a parent; from here the scroll area owns it.
  scroll->setWidget(content);
  setView(scroll);
}

// Puts a header row over the card list and joins the list to the adapter through a shared data
// source. The widgets hang from the root, so they go when the view does, and the QPointer members
// then read as null.
void HomeViewController::loadDashboard() {
  namespace ui = platform::ui;
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("homeScreen"));
  auto* lay = new QVBoxLayout(root);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(15, 10, 15, 0);
  // The navigation bar is hidden here: the screen's own header carries the logo.
  auto* heading = NavBarWithLogoView::loadFromNib();
  auto* add = new QPushButton(text("create_a_new_project_title"), root);
  add->setObjectName(QStringLiteral("addNewProjectButton"));
  addNewProjectButton_ = add;
  bar->addWidget(heading);
  bar->addStretch(1);
  if (buildBadge) {
    auto* badge = new QLabel(QString::fromStdString(*buildBadge), root);
    badge->setObjectName(QStringLiteral("debugIndicator"));
    badge->setForegroundRole(QPalette::PlaceholderText);
    bar->addWidget(badge);
  }
  auto* busy = new QProgressBar(root);
  busy->setObjectName(QStringLiteral("homeSpinner"));
  busy->setRange(0, 0);  // no end known: the busy form
  busy->setMaximumWidth(120);
  busy->setTextVisible(false);
  // Hidden until showSpinner() is told otherwise by the adapter's loading stream.
  busy->hide();
  spinner_ = busy;
  bar->addWidget(busy);
  bar->addWidget(add);
  lay->addLayout(bar);
  auto* list = new ui::CollectionView(root);
  list->setObjectName(QStringLiteral("homeList"));
  list->setAccessibleName(text("home_list_name"));
  // The stretch of 1 gives the list the height left over by the header row.
  lay->addWidget(list, 1);
  // The cell kinds are registered before the provider and the data source are set, so a maker
  // exists by the time the list has rows to show.
  list->registerCell("CreateProjectCell", [] { return loadCellFromNib<CreateProjectCell>(); });
  list->registerCell("ProjectOverviewCell", [] { return loadCellFromNib<ProjectOverviewCell>(); });
  list->registerCell("JumboHeaderCCell", [] { return loadCellFromNib<JumboHeaderCCell>(); });
  list->registerCell("SeparatorCCell", [] { return loadCellFromNib<SeparatorCCell>(); });
  list->registerCell("TaskOverviewCell", [] { return loadCellFromNib<TaskOverviewCell>(); });
  list->registerCell("OrderOverviewCell", [] { return loadCellFromNib<OrderOverviewCell>(); });
  // The provider holds the adapter weakly: the list does not prolong the adapter's life, and the
  // two cannot keep each other alive through the data source they share.
  list->setCellProvider(makeCellProvider(std::weak_ptr<HomeAdapter>(homeAdapter), bindHomeCell));
  QPointer<ui::CollectionView> guard(list);
  // The section number is cast straight to HomeSection, so the enum's values must match the order
  // of the sections. The layout uses the list's current inner width, and 800 if the list has
  // already been destroyed.
  list->setLayoutProvider([guard](int section, const ui::AnyHashable&) {
    return HomeAdapter::sectionLayout(static_cast<HomeSection>(section), guard ? guard->viewport()->width() : 800);
  });
  std::weak_ptr<HomeAdapter> weak = homeAdapter;
  list->shouldSelectItem = [weak](ui::IndexPath path) {
    // With the adapter gone no row can be chosen.
    auto adapter = weak.lock();
    return adapter && adapter->shouldHighlightItem(path);
  };
  // Choosing a card opens it: arrows only move to it, over the titles and separators.
  list->arrowsOnlyMove = true;
  list->didSelectItem = [weak, guard](ui::IndexPath path) {
    // The selection is cleared before the adapter acts, so the card is not left selected behind
    // the screen it opens and can be chosen again afterwards.
    if (guard) guard->deselectItem(path);
    if (auto adapter = weak.lock()) adapter->didSelectItem(path);
  };
  // The list and the adapter get the same source object; a separate one for each would leave the
  // adapter's rows unseen.
  auto source = std::make_shared<ui::DiffableDataSource>();
  list->setDataSource(source);
  homeAdapter->setDataSource(source);
  // The root is the connection's context, so the link to this controller ends when the view is
  // destroyed.
  QObject::connect(add, &QPushButton::clicked, root, [this] { openCreateProject(); });
  setView(root);
}

// Pushes onto the navigation stack when the screen is in one; otherwise it wraps the new screen in
// a navigation controller of its own and presents that as a form sheet. A null screen is ignored,
// so a factory's result can be passed on unchecked.
void HomeViewController::show(std::shared_ptr<platform::ui::ViewController> screen) {
  if (!screen) return;
  if (auto* nav = navigationController()) {
    nav->pushViewController(screen, true);
    return;
  }
  auto navigation = std::make_shared<platform::ui::NavigationController>(screen);
  navigation->modalPresentationStyle = platform::ui::PresentationStyle::formSheet;
  present(navigation, true);
}

void HomeViewController::openCreateProject() {
  if (createProjectVCFactory) show(createProjectVCFactory());
}

void HomeViewController::openProjectActions(const ProjectViewModel& project, const std::optional<TaskViewModel>& task) {
  if (projectActionVCFactory) show(projectActionVCFactory(project, task));
}

// False also before the dashboard is built, after its view is gone, and in the form without an
// adapter, as there is no button then.
bool HomeViewController::isAddNewProjectEnabled() const {
  return addNewProjectButton_ && addNewProjectButton_->isEnabled();
}

// The pointer over the view changes along with the bar, and does so even where there is no bar to
// show.
void HomeViewController::showSpinner(bool shown) {
  if (spinner_) spinner_->setVisible(shown);
  if (auto* v = view()) v->setCursor(shown ? Qt::BusyCursor : Qt::ArrowCursor);
}

// Unlike show(), this presents a sheet even when the screen is in a navigation stack. A positive
// side asks for a square of that size, so 462 gives 462 by 462; 0 leaves the preferred size as it
// is.
void HomeViewController::presentSheet(std::shared_ptr<platform::ui::ViewController> screen, int side) {
  if (!screen) return;
  auto navigation = std::make_shared<platform::ui::NavigationController>(screen);
  navigation->modalPresentationStyle = platform::ui::PresentationStyle::formSheet;
  if (side > 0) navigation->preferredContentSize = QSize(side, side);
  present(navigation, true);
}

void HomeViewController::didChooseSideMenuAction(SideMenuAction action) {
  // Taken when the entry is chosen and tested when the delay ends: if the view has gone in those
  // 200 ms, or there was none, the action is dropped. Choices do not cancel one another, so two
  // quick ones both run.
  QPointer<QWidget> view = this->view();
  // After the menu's own click has finished.
  platform::rx::Observable<int>::just(0)
      .delay(std::chrono::milliseconds(200), platform::rx::MainScheduler::instance())
      .subscribe([this, view, action](int) {
        if (view) handleSideMenuAction(action);
      })
      .disposed(disposeBag_);
}

// The switch has no default, so a compiler that checks enum switches can point out an entry added
// to the enum but not handled here.
void HomeViewController::handleSideMenuAction(SideMenuAction action) {
  switch (action) {
    case SideMenuAction::orgSwitcher: {
      if (!orgSelectionVCFactory) return;
      // The sheet's callback holds the adapter weakly, because the sheet may still be open when
      // the adapter goes; a choice made then has no effect.
      std::weak_ptr<HomeAdapter> weak = homeAdapter;
      const std::string selected = homeAdapter ? homeAdapter->selectedOrg().id : std::string();
      // The chosen organisation is sent into the adapter's subject and nothing is switched here,
      // so the adapter stays the one place that carries out the change.
      presentSheet(orgSelectionVCFactory(selected,
                                         [weak](const OrganizationViewModel& org) {
                                           if (auto adapter = weak.lock()) adapter->switchOrgSubject.onNext(org);
                                         }),
                   462);
      break;
    }
    case SideMenuAction::orgDetails:
      if (orgActionVCFactory) {
        auto screen = orgActionVCFactory();
        show(screen);
        // The side menu stays, its entry with the keyboard: the screen it opened takes it.
        if (screen && screen->isViewLoaded()) takeKeyboardToScreen(screen->view());
      }
      break;
    case SideMenuAction::myProfile: {
      // The adapter is required here, unlike for the organisation switcher, because the user whose
      // profile is shown comes from it.
      if (!updateUserVCFactory || !homeAdapter) return;
      std::weak_ptr<HomeAdapter> weak = homeAdapter;
      presentSheet(updateUserVCFactory(homeAdapter->signedInUser(),
                                       [weak] {
                                         // This screen deletes nothing itself; it passes the
                                         // request on to the adapter.
                                         if (auto adapter = weak.lock()) adapter->deleteAccountSubject.onNext(true);
                                       }),
                   0);
      break;
    }
    case SideMenuAction::contactUs:
      if (externalLinkOpener) externalLinkOpener->open(contactFormUrl());
      break;
    case SideMenuAction::supportThreads:
      // This entry and the new-project one close the side menu before opening their screen; the
      // organisation's details leave it in place.
      if (hideNavigationPanel) hideNavigationPanel();
      if (supportVCFactory) show(supportVCFactory());
      break;
    case SideMenuAction::reviewUs:
      if (externalLinkOpener) externalLinkOpener->open(reviewPageUrl());
      break;
    case SideMenuAction::signOut:
      confirmSignOut();
      break;
    case SideMenuAction::debugArea:
      if (debugVCFactory) presentSheet(debugVCFactory(), 0);
      break;
    case SideMenuAction::addNewProject:
      if (hideNavigationPanel) hideNavigationPanel();
      openCreateProject();
      break;
    // Listed so that the switch names them; choosing either does nothing here.
    case SideMenuAction::separator1:
    case SideMenuAction::contactUsViaWebsite:
      break;
  }
}

// Asks before signing out and says what is at stake. An anonymous user gets one warning, whatever
// the counts are. For others the unsent changes come first and the held ones after: with 3 unsent
// and 2 held the text is the sentence for 3, a space and the sentence for 2; with neither there is
// no extra text.
void HomeViewController::confirmSignOut() {
  const bool anonymous = homeAdapter && homeAdapter->signedInUser().isAnonymous;
  // The question goes in the box itself: a sheet's window title is not shown.
  auto* box = new QMessageBox(QMessageBox::Question, text("sign_out"), text("confirm_log_out_request"),
                              QMessageBox::NoButton, view() ? view()->window() : nullptr);
  // Counted once, when the box is made; changes sent or added while it is open do not alter its
  // text.
  const std::size_t unsent = homeAdapter ? homeAdapter->unsentChanges() : 0;
  QString details = anonymous ? text("signing_out_anonymous_user_warning") : QString();
  if (unsent > 0 && !anonymous) {
    // A single change has a sentence of its own, so the counted form is used from 2 upwards.
    details = unsent == 1 ? text("sign_out_one_unsent_change")
                          : QString::fromStdString(platform::strings::localizedFormat("sign_out_unsent_changes",
                                                                                      {std::to_string(unsent)}));
  }
  // Changes that met newer ones are named too: they wait for an answer at the next sign-in.
  if (const std::size_t held = homeAdapter && !anonymous ? homeAdapter->changesAwaitingAnswer() : 0; held > 0) {
    const QString asked = QString::fromStdString(platform::strings::localizedFormat("sign_out_held_changes", {held}));
    details = details.isEmpty() ? asked : details + QStringLiteral(" ") + asked;
  }
  if (!details.isEmpty()) box->setInformativeText(details);
  box->setObjectName(QStringLiteral("signOutConfirmation"));
  box->addButton(text("common_cancel"), QMessageBox::RejectRole);
  auto* signOut = box->addButton(text("sign_out"), QMessageBox::DestructiveRole);
  signOut->setObjectName(QStringLiteral("signOutButton"));
  // The box frees itself when closed, so no pointer to it may be kept past that.
  box->setAttribute(Qt::WA_DeleteOnClose);
  std::weak_ptr<HomeAdapter> weak = homeAdapter;
  QObject::connect(signOut, &QPushButton::clicked, box, [weak] {
    if (auto adapter = weak.lock()) adapter->signOut(false);
  });
  // open() returns at once, unlike exec(), so the rest of the program keeps running and the answer
  // arrives through the button's signal.
  box->open();
}

// Subscribes to the adapter first and calls its configureBindings() last, so that values sent out
// while it starts are not missed. A new subscription belongs above that call.
void HomeViewController::viewDidLoad() {
  NavBarWithLogoView::installAsTitleView(navigationItem(), view());
  if (homeAdapter) {
    QPointer<QWidget> view = this->view();
    auto main = platform::rx::MainScheduler::instance();
    // The value carried is ignored: true or false, an event opens the form 400 ms later if the
    // view is still there.
    homeAdapter->createNewProjectRelay.asObservable()
        .delay(std::chrono::milliseconds(400), main)
        .observeOn(main)
        .subscribe([this, view](bool) {
          if (view) openCreateProject();
        })
        .disposed(disposeBag_);
    homeAdapter->selectedProjectRelay.asObservable()
        .observeOn(main)
        .subscribe([this, view](const HomeProjectSelection& chosen) {
          if (!view) return;
          // Saved before the actions open, so a screen that reads the stored project finds the one
          // just chosen.
          if (saveSelectedProject) saveSelectedProject(chosen.project);
          openProjectActions(chosen.project, chosen.openTranslationsForTask);
        })
        .disposed(disposeBag_);
    homeAdapter->loadingSpinner.asObservable()
        .observeOn(main)
        .subscribe([this, view](bool shown) {
          if (view) showSpinner(shown);
        })
        .disposed(disposeBag_);
    homeAdapter->userPermissionsRelay.asObservable()
        .observeOn(main)
        .subscribe([this, view](const PermissionAwareEntity& entity) {
          if (!view) return;
          const auto& p = entity.permissions;
          // The button follows the write permission alone: a list with other permissions but not
          // this one, or an empty list, turns it off.
          setAddNewEnabled(std::find(p.begin(), p.end(), Permission::write) != p.end());
        })
        .disposed(disposeBag_);
    homeAdapter->errorAlert.asObservable()
        .observeOn(main)
        .subscribe([this, view](const std::exception_ptr& error) {
          if (view) showErrorAlert(*this, error);
        })
        .disposed(disposeBag_);
    homeAdapter->configureBindings();
  }
  // Watched with or without an adapter, so the empty form of the screen also obeys the switch. A
  // later false does not take down an alert already shown.
  if (!featureFlagProvider) return;
  QPointer<QWidget> view = this->view();
  featureFlagProvider->observeBool(FeatureFlag::killSwitchOn)
      .observeOn(platform::rx::MainScheduler::instance())
      .subscribe([this, view](bool on) {
        if (on && view) presentKillSwitchAlert();
      })
      .disposed(disposeBag_);
}

// Each appearance clears the selected project.
void HomeViewController::viewWillAppear(bool animated) {
  platform::ui::ViewController::viewWillAppear(animated);
  // Sent on each appearance, also when coming back from a screen pushed over this one, and not
  // just after loading.
  if (homeAdapter) homeAdapter->willDisplayHomeView.onNext(true);
  if (appearanceObserver) appearanceObserver();
  focusFirstControlWhenNoneHasIt(view(), this);
}

// In the window by now, so its toolbar is found; the screens shown over this one
// change the toolbar, so it is set again on each appearance.
void HomeViewController::viewDidAppear(bool animated) {
  platform::ui::ViewController::viewDidAppear(animated);
  configureToolbar();
}

void HomeViewController::configureToolbar() {

  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
  auto* toolbar = windowToolbar(*this);
  if (!toolbar) return;
  // Cleared first because this runs at each appearance; inserting again without it would add the
  // items to those already there.
  toolbar->removeAllItems();
  toolbar->insertItem(MacToolbarItem::navigationPane, std::nullopt, *this);
  toolbar->insertItem(MacToolbarItem::addNew, std::nullopt, *this);
  toolbar->setItemEnabled(MacToolbarItem::navigationPane, true, *this);
  toolbar->setItemEnabled(MacToolbarItem::goBack, false, *this);
  // The permission may have come before the screen was in its window.
  if (addNewAllowed_) toolbar->setItemEnabled(MacToolbarItem::addNew, *addNewAllowed_, *this);
}

// Applies the permission to both places that offer a new project. On enabling, the toolbar item
// changes before the button; on disabling, after it.
void HomeViewController::setAddNewEnabled(bool enabled) {
  // Kept even if there is no toolbar to change yet; configureToolbar() applies it later. Empty
  // means that no permission has arrived, and the toolbar item is then left as inserted.
  addNewAllowed_ = enabled;
  auto* toolbar = windowToolbar(*this);
  if (enabled && toolbar) toolbar->setItemEnabled(MacToolbarItem::addNew, true, *this);
  if (addNewProjectButton_) addNewProjectButton_->setEnabled(enabled);
  if (!enabled && toolbar) toolbar->setItemEnabled(MacToolbarItem::addNew, false, *this);
}

void HomeViewController::didRequestToAddNewEntity(QObject*) { openCreateProject(); }

void HomeViewController::presentKillSwitchAlert() {
  // The flag stays set for the life of this controller, so a switch that reports true several
  // times gives one alert.
  if (killSwitchShown_) return;
  killSwitchShown_ = true;
  auto* box = new QMessageBox(QMessageBox::Critical, text("app_kill_switch_title"), text("app_kill_switch_message"),
                              QMessageBox::NoButton, view() ? view()->window() : nullptr);
  box->setObjectName(QStringLiteral("killSwitchAlert"));
  auto* quit = box->addButton(text("title_shut_down"), QMessageBox::AcceptRole);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The application is the context rather than the box, which deletes itself on closing. exit(0)
  // ends the event loop, so the program leaves by returning from it and its normal clean-up runs.
  QObject::connect(quit, &QPushButton::clicked, qApp, [] { QCoreApplication::exit(0); });
  box->open();
}

}  // namespace tavrine
