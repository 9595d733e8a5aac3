/*
 * Runs the form for naming a new organisation: it lays out the form's rows, fits the title and
 * buttons to the workflow, and turns the adapter's events into progress, alerts, titles and
 * closing. Typed data goes from the cells to createOrgAdapter, and results come back through
 * subscriptions delivered on the main scheduler, which hold the screen weakly. The workflow must
 * be set before setupViews runs, and entityModificationObserver before configureBindings, since
 * both are read there. Leaving the screen by either route ends in cleanUp.
 */
#include "Tavrine/modules/organizations/screens/CreateOrgViewController.h"

#include <QLabel>
#include <QPalette>

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/modules/organizations/adapters/CreateOrgAdapter.h"
#include "Tavrine/modules/organizations/screens/OrganizationScreenParts.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/PanelHosting.h"
#include "Tavrine/ui_kit/SetUpStepShell.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"

namespace tavrine {

using platform::strings::localized;

namespace {

// The switch has no default label, so a compiler that checks enum switches can point out a section
// added later. The delete footer and a number outside the enum both reach the last return, so
// every section gets a layout.
platform::ui::SectionLayout createOrgLayout(CreateOrgSection section) {
  using S = CreateOrgSection;
  switch (section) {
    case S::orgNameTitle: return centredFormRow(45, false, 420, true, false);
    case S::orgNameTextField: return centredFormRow(45, false, 420, false, false);
    case S::createOrgExplanation: return centredFormRow(50, true, 420, false, false);
    case S::saveOrg: return centredFormRow(96, false, 420, false, false);
    case S::cannotDeleteOrgFooter: break;
  }
  return centredFormRow(50, true, 420, false, true);
}

// Gives a localisation key, not display text; the caller passes it through localized. The inspect
// purpose and an unknown value share the last return.
const char* purposeTitleKey(PermissionAwareEntity::DisplayPurpose purpose) {
  switch (purpose) {
    case PermissionAwareEntity::DisplayPurpose::create: return "common_add_new";
    case PermissionAwareEntity::DisplayPurpose::update: return "common_edit";
    case PermissionAwareEntity::DisplayPurpose::inspect: break;
  }
  return "common_inspect";
}

// The header is only shown and needs no adapter; the name field, save row and footer are tied to
// the adapter passed as self.
void bindCreateOrgCell(const std::shared_ptr<CreateOrgAdapter>& self, platform::ui::CollectionViewCell& cell,
                       const platform::ui::AnyHashable& item) {
  configureBoundCell(cell, item, boundTo<EntityNameCCell>(self), shown<HeaderCCell>(), boundTo<EntitySaveCCell>(self),
                     boundTo<FooterCCell>(self));
}

}  // namespace

CreateOrgViewController::CreateOrgViewController(platform::rx::SchedulerPtr genericScheduler,
                                                 std::shared_ptr<CreateOrgAdapter> adapter,
                                                 std::shared_ptr<ExternalLinkOpener> externalLinkOpener,
                                                 std::shared_ptr<const SetUpStepShell> setUpShell)
    : GenericCreateCollectionVC(std::move(genericScheduler)),
      createOrgAdapter(std::move(adapter)),
      externalLinkOpener(std::move(externalLinkOpener)),
      setUpShell(std::move(setUpShell)) {
  // The base class works through its own adapter field, so both pointers must name the same
  // object. The member is read here because the constructor's parameter has already been moved
  // from.
  createEntityAdapter = createOrgAdapter;
}

CreateOrgViewController::~CreateOrgViewController() {
  // The shell replaces the screen without letting it disappear first: the
  // progress of its save goes with it.
  if (showsProgress_) platform::ui::ProgressHUD::shared().hide(false);
}

void CreateOrgViewController::setupViews() {
  GenericCreateCollectionVC::setupViews();
  if (workflow == ViewWorkflow::accountSetup) showsItsTitleInMacToolbar = true;
  showLoadingMessage(LoadingMessage::hide);
  setupCollectionView();
  setupNavigationItems();
  setHamburgerMenuPurpose(HamburgerMenuPurpose::accountSetup);
}

void CreateOrgViewController::setupCollectionView() {
  auto& list = *mainCollectionView;
  list.setObjectName(QStringLiteral("createOrgForm"));
  // Named by the form's heading: the title the switcher's workflow gives the screen may be empty.
  list.setAccessibleName(QString::fromStdString(localized("title_create_organization")));
  // The cell kinds are registered before the adapter is attached, so they are known by the time a
  // row asks for its cell.
  registerOrganizationFormCells(list);
  // The list's section index is cast straight to CreateOrgSection, so the form's sections must
  // stay in step with the enum's numbering. The lambda captures nothing and so has no lifetime to
  // mind.
  list.setLayoutProvider([](int section, const platform::ui::AnyHashable&) {
    return createOrgLayout(static_cast<CreateOrgSection>(section));
  });
  attachFormAdapter(list, createOrgAdapter, bindCreateOrgCell);
}

// Workflows other than the two handled here get no title and no buttons from this method.
void CreateOrgViewController::setupNavigationItems() {
  switch (workflow) {
    case ViewWorkflow::selectEntity: {
      macTitleView->setText(QString::fromStdString(localized("title_create_organization")));
      // A label paints its palette's Window colour only when it fills its own background. The
      // palette is copied, changed and set back, and Midlight is taken from the same palette so
      // that the strip follows the theme.
      macTitleView->setAutoFillBackground(true);
      QPalette palette = macTitleView->palette();
      palette.setColor(QPalette::Window, palette.color(QPalette::Midlight));
      macTitleView->setPalette(palette);
      macTitleView->setContentsMargins(15, 5, 15, 5);
      macTitleView->show();
      addCloseButton(false, true, true);
      addPrimaryActionButton(false, PrimaryActionType::save, false, true);
      break;
    }
    case ViewWorkflow::accountSetup:
      setTitle(localized("title_create_organization"));
      addPrimaryActionButton(false, PrimaryActionType::save, false, true);
      configureSidebarMenu();
      break;
    default:
      break;
  }
}

// In account set-up the passed text is dropped. The purpose title sent on by userPermissionsRelay,
// such as the one for common_add_new, therefore can't replace the fixed heading there.
void CreateOrgViewController::setNavigationTitle(const std::string& text) {
  setTitle(workflow == ViewWorkflow::accountSetup ? localized("title_create_organization") : text);
}

void CreateOrgViewController::configureBindings() {
  GenericCreateCollectionVC::configureBindings();
  // The screen must already be owned by a shared_ptr here. Otherwise the weak pointer is empty and
  // the callbacks below return without doing anything.
  auto weak = std::weak_ptr<CreateOrgViewController>(
      std::static_pointer_cast<CreateOrgViewController>(weakSelf().lock()));
  auto main = platform::rx::MainScheduler::instance();
  auto& adapter = *createOrgAdapter;
  adapter.loadingIndicator.asObservable()
      .observeOn(main)
      .subscribe([weak](LoadingMessage message) {
        auto self = weak.lock();
        if (!self) return;
        // Recorded before the message is shown, so that cleanUp and the destructor know whether
        // there is progress left to hide.
        self->showsProgress_ = message != LoadingMessage::hide;
        self->showLoadingMessage(message);
      })
      .disposed(disposeBag);
  // Whether to subscribe is decided once, here: an observer assigned later is not told of saves.
  // The delete path below reads the field afresh instead.
  if (entityModificationObserver) {
    adapter.entityModificationRelay.asObservable()
        .observeOn(main)
        .subscribe([weak](const EntityPayload& payload) {
          auto self = weak.lock();
          if (!self) return;
          // Copied before closing, so the call still reaches the observer if closing the screen
          // clears the field. In the switcher's workflow the screen is told to close first and the
          // observer hears of the organisation afterwards; in account set-up the screen stays and
          // the observer alone decides what follows.
          auto observer = self->entityModificationObserver;
          if (self->workflow == ViewWorkflow::selectEntity) self->closeView(self.get());
          if (observer) observer(payload);
        })
        .disposed(disposeBag);
  }
  adapter.didIndicateToDeleteEntityRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const EntityPayload& payload) {
        auto self = weak.lock();
        if (!self) return;
        // The confirmation may stay open for long, so its action holds the screen weakly. On
        // confirming, the observer is told first and the screen closes second, in whichever
        // workflow it was opened.
        std::weak_ptr<CreateOrgViewController> again = self;
        showDeleteConfirmation(*self,
                               platform::strings::localizedFormat("confirm_delete_entity_description",
                                                                  {displayName(payload.entityType)}),
                               [again, payload](const platform::ui::AlertAction&) {
                                 auto screen = again.lock();
                                 if (!screen) return;
                                 if (screen->entityModificationObserver) screen->entityModificationObserver(payload);
                                 screen->closeView(screen.get());
                               });
      })
      .disposed(disposeBag);
  adapter.infoAlert.asObservable()
      .observeOn(main)
      .subscribe([weak](const InfoAlert& alert) {
        if (auto self = weak.lock()) showInfoAlert(*self, alert);
      })
      .disposed(disposeBag);
  adapter.errorAlert.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::exception_ptr& error) {
        if (auto self = weak.lock()) showErrorAlert(*self, error);
      })
      .disposed(disposeBag);
  adapter.userPermissionsRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const PermissionAwareEntity& entity) {
        if (auto self = weak.lock()) self->setNavigationTitle(localized(purposeTitleKey(entity.displayPurpose)));
      })
      .disposed(disposeBag);
  sideMenuActionsSubject.asObservable()
      .observeOn(main)
      .subscribe([weak](int action) {
        if (auto self = weak.lock()) self->handleSideMenuAction(action);
      })
      .disposed(disposeBag);
  // Comes last so that whatever bindForm sends out finds its subscribers in place; an event from a
  // relay that keeps no value would otherwise be lost.
  adapter.bindForm();
}

// Without a shell the action is ignored. The shell is handed signOut_, a bag owned by this screen
// and kept apart from disposeBag, so what it puts there ends with the screen at the latest.
void CreateOrgViewController::handleSideMenuAction(int raw) {
  if (setUpShell) setUpShell->handleSideMenuAction(*this, raw, signOut_);
}

void CreateOrgViewController::didClickOnSidebarMenu(QObject*) {
  if (setUpShell) setUpShell->toggleSideMenu(*this);
}

void CreateOrgViewController::didSelectDone() {
  // The name reaches the form as it is typed: the focus stays where it is (moved to the
  // screen itself, a screen reader would be told of an unnamed object).
  createOrgAdapter->didRequestToCreateOrUpdate();
}

void CreateOrgViewController::configureBars() {
  showOnlyTheSetUpBars(*this);
}

void CreateOrgViewController::viewWillDismiss() {
  GenericCreateCollectionVC::viewWillDismiss();
  cleanUp();
}

void CreateOrgViewController::viewDidDisappear(bool animated) {
  GenericCreateCollectionVC::viewDidDisappear(animated);
  cleanUp();
}

// One departure may call this twice, from viewWillDismiss and again from viewDidDisappear. The
// adapter is torn down both times, but the progress is hidden once: the first call clears
// showsProgress_, and the second finds it false. The cleared flag also keeps the destructor from
// hiding a progress that another screen may have put up since.
void CreateOrgViewController::cleanUp() {
  createOrgAdapter->tearDown();
  if (showsProgress_ && view()) showLoadingMessage(LoadingMessage::hide);
  showsProgress_ = false;
}

}  // namespace tavrine
