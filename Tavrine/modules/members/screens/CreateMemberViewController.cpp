/*
 * Shows the form for a project member's details and turns the adapter's state into cells, buttons,
 * dialogs and titles. The adapter fills a data source shared with the table, and rows report back
 * to it as their delegate. Views are set up first, then the relays are subscribed on the main
 * scheduler, and bindForm starts the adapter last. Saved and removed members go to
 * memberCreationObserver as a payload. Leaving the form ends in the adapter's tearDown, whichever
 * way it is left.
 */
#include "Tavrine/modules/members/screens/CreateMemberViewController.h"

#include <QPushButton>
#include <QToolButton>

#include "Tavrine/modules/members/screens/InviteNewMemberViewController.h"
#include "Tavrine/modules/members/screens/MemberCells.h"
#include "Tavrine/modules/members/screens/ProjectRowCells.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;
using S = CreateMemberSection;

namespace {

// Pairs each cell class with the model it accepts. The invited member row is display only and the
// description just takes its text, while the remaining rows get the adapter as delegate, so a new
// row type needs an entry here and a registration in configureTableView.
void bindCreateMemberCell(const std::shared_ptr<CreateMemberAdapter>& self, platform::ui::CollectionViewCell& cell,
                          const platform::ui::AnyHashable& item) {
  configureBoundCell(
      cell, item, shown<InvitedMemberRowCell, InvitedMemberViewModel>(),
      boundTo<InviteMemberButtonRowCell, InviteMemberButtonViewModel, InviteMemberDelegate>(self),
      boundTo<RadioButtonTCell, SelectableEntityViewModel, EntitySelectionDelegate>(self),
      cellBinding<DescriptionCell, FooterViewModel>([](DescriptionCell& description, const FooterViewModel& m) {
        // The label is checked because the cell may not have one; the row then simply stays
        // without text.
        if (description.descriptionLabel) description.descriptionLabel->setText(QString::fromStdString(m.callout));
      }),
      boundTo<LanguageTCell, LanguageSelectionViewModel, SingleLanguageSelectionDelegate>(self),
      boundTo<EntitySaveTCell, EntitySaveViewModel, EntityTransactionDelegate>(self),
      boundTo<EntityDeleteCell, EntityDeleteViewModel, EntityTransactionDelegate>(self),
      boundTo<HeaderTCell, HeaderWithTitleViewModel, HeaderInfoDelegate>(self));
}

}  // namespace

// The adapter is kept twice: typed for this class, and as createEntityAdapter for the base class,
// which works with it in general terms.
CreateMemberViewController::CreateMemberViewController(rx::SchedulerPtr genericScheduler,
                                                       std::shared_ptr<CreateMemberAdapter> adapter,
                                                       InviteFormFactory inviteFactory)
    : GenericCreateTableVC(std::move(genericScheduler)),
      createMemberAdapter(std::move(adapter)),
      inviteNewMemberVCFactory(std::move(inviteFactory)) {
  runningInMac = true;
  // Reads the member, not the parameter: the parameter was moved from in the initialiser list and
  // is empty by now.
  createEntityAdapter = createMemberAdapter;
}

// The base class runs first. The table is ready before the buttons are added, and long before
// configureBindings makes the adapter deliver rows.
void CreateMemberViewController::setupViews() {
  GenericCreateTableVC::setupViews();
  configureTableView();
  addCloseButton(true, true, true);
  addPrimaryActionButton(false, PrimaryActionType::save, false, false);
  addDeleteButton(false, true, localized("remove_member"));
  // Explains the removal, so it stays hidden until updateActionButtons shows it together with the
  // delete button.
  if (macStyleBottomBar) macStyleBottomBar->leadingInfoButton->hide();
}

// Expects mainTableView to exist, as it is dereferenced without a check.
void CreateMemberViewController::configureTableView() {
  auto& table = *mainTableView;
  table.setObjectName(QStringLiteral("memberForm"));
  // Its title comes with the member's rights; the form's heading says what it holds from the start.
  table.setAccessibleName(QString::fromStdString(localized("title_member_details")));
  table.registerCell("InvitedMemberInfoCell", [] { return loadCellFromNib<InvitedMemberInfoCell>(); });
  table.registerCell("RadioButtonTCell", [] { return loadCellFromNib<RadioButtonTCell>(); });
  table.registerCell("DescriptionCell", [] { return loadCellFromNib<DescriptionCell>(); });
  table.registerCell("LanguageTCell", [] { return loadCellFromNib<LanguageTCell>(); });
  table.registerCell("ProjectTCell", [] { return loadCellFromNib<ProjectTCell>(); });
  table.registerCell("EntitySaveTCell", [] { return loadCellFromNib<EntitySaveTCell>(); });
  table.registerCell("EntityDeleteCell", [] { return loadCellFromNib<EntityDeleteCell>(); });
  table.registerCell("InviteMemberButtonCell", [] { return loadCellFromNib<InviteMemberButtonCell>(); });
  table.registerCell("HeaderTCell", [] { return loadCellFromNib<HeaderTCell>(); });
  // Copied so that the layout callback does not hold the controller. A later change of
  // runningInMac does not reach row heights.
  const bool mac = runningInMac;
  table.setLayoutProvider([mac](int section, const ui::AnyHashable&) {
    const auto s = static_cast<S>(section);
    // A positive height is used as it is. Zero or less means the section has no fixed height, and
    // it starts from 45 scaled points instead.
    const double fixed = CreateMemberAdapter::rowHeight(s, mac);
    auto layout = fixed > 0 ? ui::SectionLayout::list(static_cast<int>(fixed))
                            : ui::SectionLayout::list(scaledPoints(45), true);
    layout.maxItemWidth = scaledPoints(620);
    // Most sections have 10 at the sides and 0 elsewhere. The title gets 10 in the first inset,
    // and the signed-in user's notice 150 in the third.
    layout.contentInsets = {s == S::memberDetailsTitle ? scaledPoints(10) : 0, scaledPoints(10),
                            s == S::signedInUserNotice ? scaledPoints(150) : 0, scaledPoints(10)};
    return layout;
  });
  auto source = std::make_shared<ui::DiffableDataSource>();
  // The cell provider holds the adapter weakly, so the table does not prolong its life.
  table.setCellProvider(
      makeCellProvider(std::weak_ptr<CreateMemberAdapter>(createMemberAdapter), bindCreateMemberCell));
  table.setDataSource(source);
  // Table and adapter share this source: the adapter puts rows in, the table shows them. It has to
  // be handed over before bindForm, which can then deliver rows.
  createMemberAdapter->setTableDataSource(source);
  // Rows answer their own clicks.
  table.allowsSelection = false;
}

// Subscribes to everything before the adapter starts. A new relay belongs above the bindForm call
// at the end, or its first values may be missed.
void CreateMemberViewController::configureBindings() {
  GenericCreateTableVC::configureBindings();
  // Subscriptions are kept in the controller's own disposeBag, so a strong capture would form a
  // cycle. If weakSelf is already empty here, the handlers below never run.
  auto weak = std::weak_ptr<CreateMemberViewController>(
      std::static_pointer_cast<CreateMemberViewController>(weakSelf().lock()));
  auto main = rx::MainScheduler::instance();
  auto& adapter = *createMemberAdapter;
  // Wraps a relay so that its handler runs on the main scheduler and only while the controller
  // lives. The locked pointer also keeps the controller alive until the handler returns, even if
  // the handler closes the view.
  auto on = [&](const auto& relay, auto handler) {
    relay.asObservable()
        .observeOn(main)
        .subscribe([weak, handler](const auto& value) {
          if (auto self = weak.lock()) handler(*self, value);
        })
        .disposed(disposeBag);
  };
  // The buttons depend on three values that change separately. combineLatest waits until each has
  // arrived once, then calls again with the latest three whenever one changes.
  rx::combineLatest(adapter.isDeletableEntityRelay().asObservable(),
                    adapter.canSignedInUserAlterMembershipRelay.asObservable(),
                    adapter.validFormRelay().asObservable())
      .observeOn(main)
      .subscribe([weak](const std::tuple<bool, bool, ValidForm>& latest) {
        if (auto self = weak.lock())
          self->updateActionButtons(std::get<0>(latest), std::get<1>(latest), std::get<2>(latest));
      })
      .disposed(disposeBag);
  on(adapter.loadingIndicator, [](CreateMemberViewController& s, LoadingMessage m) { s.showLoadingMessage(m); });
  // Updates the circles of existing cells in place. A path without a cell is skipped, since the
  // cast of a null pointer is null, and so is a language cell that has no selection info.
  auto mark = [](CreateMemberViewController& s, const std::vector<ui::IndexPath>& paths, bool selected) {
    for (const auto& path : paths) {
      auto* cell = s.mainTableView ? s.mainTableView->cellForItem(path) : nullptr;
      if (auto* radio = dynamic_cast<RadioButtonTCell*>(cell)) {
        radio->showSelected(selected);
      } else if (auto* language = dynamic_cast<LanguageTCell*>(cell); language && language->languageSelectionInfo) {
        language->showSelected(selected);
      }
    }
  };
  on(adapter.deselectRowRelay,
     [mark](CreateMemberViewController& s, const std::vector<ui::IndexPath>& paths) { mark(s, paths, false); });
  on(adapter.selectRowRelay,
     [mark](CreateMemberViewController& s, const std::vector<ui::IndexPath>& paths) { mark(s, paths, true); });
  on(adapter.displayOrganizationMembers, [](CreateMemberViewController& s, bool) { s.showMemberPicker(); });
  // A saved member goes to the opener; on the desktop the form stays open.
  // A choice not saved yet (holdsUnsavedWork): Escape and the close button ask first.
  on(adapter.entityModificationRelay, [](CreateMemberViewController& s, const EntityPayload& payload) {
    // Reset first, so that the flag no longer reports the saved choice as unsaved when the view
    // closes on the next line.
    s.hasUnsavedChanges = false;
    if (!s.runningInMac) s.closeView(&s);
    // Called after closing, so an opener that reacts by showing something else does not do so
    // beneath this form.
    if (s.memberCreationObserver) s.memberCreationObserver(payload);
  });
  on(adapter.infoAlert, [](CreateMemberViewController& s, const InfoAlert& alert) { showInfoAlert(s, alert); });
  on(adapter.errorAlert, [](CreateMemberViewController& s, const std::exception_ptr& e) { showErrorAlert(s, e); });
  // Asking to delete removes nothing yet; it opens the confirmation, and the payload goes on after
  // the user agrees.
  on(adapter.didIndicateToDeleteEntityRelay,
     [](CreateMemberViewController& s, const EntityPayload& payload) { s.confirmRemoval(payload); });
  on(adapter.userPermissionsRelay, [](CreateMemberViewController& s, const PermissionAwareEntity& permissions) {
    // Inspecting is the default, so any purpose other than create or update gets the read-only
    // title.
    const char* key = "common_inspect";
    if (permissions.displayPurpose == PermissionAwareEntity::DisplayPurpose::create) key = "common_add_new";
    if (permissions.displayPurpose == PermissionAwareEntity::DisplayPurpose::update) key = "common_edit";
    auto* title = NavBarView::loadFromNib();
    title->setTitle(localized(key), false);
    s.navigationItem().setTitleView(title);
    s.setTitle(localized(key));
    s.updateWindowTitle();
  });
  if (macStyleBottomBar) {
    // The raw pointer is tied to the view as the connection's context: once the view is destroyed,
    // the click no longer calls back.
    QObject::connect(macStyleBottomBar->leadingInfoButton, &QToolButton::clicked, view(), [this] {
      showAlert(*this, localized("remove_member"), localized("remove_member_description"), localized("common_ok"));
    });
  }
  // Must stay last: the handlers above have to be in place when the adapter begins to emit.
  adapter.bindForm();
}

// Decides visibility and enabling from one set of rules. Saving and removing both need the right
// to alter the membership and the createEntity workflow. Example: with deletable and mayAlter true
// in that workflow, and a form that is valid but not savable, Remove is enabled while Save is
// visible but disabled. With mayAlter false, the bottom bar shows neither.
void CreateMemberViewController::updateActionButtons(bool deletable, bool mayAlter, const ValidForm& form) {
  const bool create = createMemberAdapter->workflow() == ViewWorkflow::createEntity;
  const bool save = mayAlter && create;
  if (macStyleBottomBar) {
    const bool removable = deletable && mayAlter && create;
    macStyleBottomBar->deleteButton->setText(QString::fromStdString(localized("remove_member")));
    macStyleBottomBar->deleteButton->setVisible(removable);
    // Removal asks for a valid form, not a savable one, so a member can be removed without any
    // change to save.
    macStyleBottomBar->deleteButton->setEnabled(removable && form.isFormValid);
    macStyleBottomBar->leadingInfoButton->setVisible(removable);
    MacStyleBottomBar::describeInfo(macStyleBottomBar->leadingInfoButton, localized("remove_member"),
                                    localized("remove_member_description"));
    macStyleBottomBar->primaryButton->setVisible(save);
  }
  // The save row may be absent, and its cell may not exist at the moment; both are skipped here,
  // and the other Save controls are still updated below.
  if (auto saveRow = createMemberAdapter->saveRowIndexPath(); saveRow && mainTableView) {
    if (auto* cell = dynamic_cast<EntitySaveTCell*>(mainTableView->cellForItem(*saveRow))) {
      const bool enabled = save && form.isSavable();
      if (cell->saveButton) cell->saveButton->setEnabled(enabled);
      if (cell->saveButtonMac) cell->saveButtonMac->setEnabled(enabled);
    }
  }
  const bool enabled = save && form.isSavable();
  // The same value goes to the navigation bar, the bottom bar and the window toolbar, so the
  // different Save controls never disagree.
  for (const auto& item : navigationItem().rightBarButtonItems()) item->setEnabled(enabled);
  if (macStyleBottomBar) macStyleBottomBar->primaryButton->setEnabled(enabled);
  if (auto* toolbar = sceneToolbarController()) toolbar->setItemEnabled(MacToolbarItem::save, enabled && create, *this);
}

// Does nothing without a factory, or when the factory returns no picker.
void CreateMemberViewController::showMemberPicker() {
  if (!inviteNewMemberVCFactory) return;
  auto picker = inviteNewMemberVCFactory();
  if (!picker) return;
  // The observer holds the subject and not the controller, so an open picker does not keep this
  // form alive. The chosen member reaches the adapter through it.
  auto subject = createMemberAdapter->didSelectMember;
  picker->memberSelectionObserver = [subject](const MemberSelectionViewModel& member) { subject.onNext(member); };
  picker->presentationStyle = ViewControllerPresentation::viaPageSheet;
  // Wrapped in a navigation controller, which carries the sheet's style and size of 600 by 600
  // scaled points.
  auto navigation = std::make_shared<ui::NavigationController>(picker);
  navigation->modalPresentationStyle = ui::PresentationStyle::formSheet;
  navigation->preferredContentSize = QSize(scaledPoints(600), scaledPoints(600));
  present(navigation, true);
}

// Asks before a removal and hands the payload to the opener if the user agrees; this controller
// deletes no data itself. A payload without a project member shows no dialog.
void CreateMemberViewController::confirmRemoval(const EntityPayload& payload) {
  const auto* member = payload.first<ProjectMemberViewModel>();
  if (!member) return;
  // An anonymous user is called by the localized guest title, as there may be no name to format.
  const std::string name = member->associatedUser.isAnonymous ? localized("title_guest_user")
                                                              : personNameFormatter->format(member->firstName, member->lastName);
  auto weak = std::weak_ptr<CreateMemberViewController>(
      std::static_pointer_cast<CreateMemberViewController>(weakSelf().lock()));
  auto alert = showDeleteConfirmation(
      *this, platform::strings::localizedFormat("confirm_remove_member_description", {name}),
      [weak, payload](const ui::AlertAction&) {
        auto self = weak.lock();
        if (!self) return;
        // Told before the form is torn down or closed, while the controller is still in its normal
        // state.
        if (self->memberCreationObserver) self->memberCreationObserver(payload);
        // Beside the list the form goes quiet until the list shows what is next.
        if (self->runningInMac && self->presentationStyle == ViewControllerPresentation::asSplitViewInspector)
          self->tearDownForm();
        else
          self->closeView(self.get());
      });
  (void)alert;
}

void CreateMemberViewController::didSelectDone() {
  // A click that beats the button's disabling (or Return) never saves a member the form refuses.
  if (!createMemberAdapter->validFormRelay().value().isSavable()) return;
  createMemberAdapter->emitMemberPayload();
}

// More than a query: it also refreshes hasUnsavedChanges, which the base class goes by. Before the
// view is loaded the adapter is not asked and the answer is false.
bool CreateMemberViewController::holdsUnsavedWork() {
  hasUnsavedChanges = isViewLoaded() && createMemberAdapter->holdsUnsavedChoice();
  return hasUnsavedChanges;
}

void CreateMemberViewController::confirmLeavingWithoutSaving() {
  // Called for its effect on the flag, so that the base class decides on the present choice and
  // not on an older value.
  holdsUnsavedWork();
  GenericCreateTableVC::confirmLeavingWithoutSaving();
}

void CreateMemberViewController::configureBars() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
  if (auto* toolbar = sceneToolbarController()) {
    // The inspector item takes the position the add item had, so the remaining toolbar items keep
    // their order.
    const auto at = toolbar->removeItem(MacToolbarItem::addNew, *this);
    toolbar->insertItem(MacToolbarItem::inspectorPane, at, *this);
    toolbar->setItemEnabled(MacToolbarItem::inspectorPane, true, *this);
  }
}

void CreateMemberViewController::viewWillDismiss() {
  GenericCreateTableVC::viewWillDismiss();
  tearDownForm();
}

void CreateMemberViewController::tearDownView() { tearDownForm(); }

// Reached from dismissal, from view teardown and from a confirmed removal beside the list. One
// form can pass through more than one of these, so the adapter's tearDown has to bear repeated
// calls.
void CreateMemberViewController::tearDownForm() { createMemberAdapter->tearDown(); }

}  // namespace tavrine
