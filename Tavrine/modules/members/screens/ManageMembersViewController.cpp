/*
 * Lays out the member cards, subscribes to the adapter's streams and turns what they bring into a
 * form beside the list, alerts or a selection handed to the caller. The list and the adapter share
 * one data source, and the adapter's activeItemIds says which cards are selected. Saves from the
 * form and confirmed removals both leave as payloads on entityModificationSubject, so nothing is
 * written here directly. The workflow is read while the views and buttons are set up, so it must
 * be set before that. Subscriptions come before adapter.bind(), and the open form is held weakly,
 * which is how a closed one is noticed.
 */
#include "Tavrine/modules/members/screens/ManageMembersViewController.h"

#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "Tavrine/modules/members/screens/CreateMemberViewController.h"
#include "Tavrine/modules/members/screens/ProjectRowCells.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/InfoAlert.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/PanelHosting.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "platform/docdb/DocdbError.h"
#include "platform/rx/MainScheduler.h"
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
using Section = ManageMembersSection;

namespace {

// The shared rules' words as a sentence of their own.
std::string asSentence(std::string words) {
  // Raises a first letter from a to z and leaves any other first byte alone, so "last owner" gives
  // "Last owner." while a text starting with an accented letter just gets its full stop. Empty
  // words skip the front() call, which needs a character, and give ".".
  if (!words.empty() && words.front() >= 'a' && words.front() <= 'z') words.front() = char(words.front() - 'a' + 'A');
  return words + ".";
}

// A refusal of the database says so in words; other errors are shown as they are.
std::exception_ptr membershipRefusal(const std::exception_ptr& error) {
  // The type behind an exception_ptr can be seen only by throwing it again and catching it. A null
  // pointer must not be rethrown, so it skips that and is returned as null.
  try {
    if (error) std::rethrow_exception(error);
  } catch (const platform::docdb::DocdbError& refused) {
    return std::make_exception_ptr(std::runtime_error(
        platform::strings::localizedFormat("membership_change_refused", {refused.status().message()})));
  } catch (...) {
  }
  // Reached for a null pointer and for errors of other types: the empty catch-all swallows the
  // rethrown copy and the caller gets the pointer it passed in.
  return error;
}

// Fills a card from the adapter's state at the moment of binding: the selection comes from
// activeItemIds, not from the member's view model. The adapter is passed on as the card's
// delegate, so clicks inside the card go to it and come back to the screen through its streams.
void bindManageMembersCell(const std::shared_ptr<ManageMembersAdapter>& self, ui::CollectionViewCell& cell,
                           const ui::AnyHashable& item) {
  configureBoundCell(cell, item,
                     cellBinding<ProjectMemberRowCell, ProjectMemberViewModel>(
                         [&](ProjectMemberRowCell& row, const ProjectMemberViewModel& member) {
                           UiState state;
                           state.selected = self->activeItemIds->contains(member.id);
                           state.workflow = self->workflow_;
                           state.userInteractionStatus = self->interactionStatus;
                           row.configure(member, state, delegateOf<EntityInteractionDelegate2>(self));
                         }),
                     createNewBinding(self));
}

}  // namespace

// The base class gets the same adapter as manageEntityAdapter, so what ManageListScreen does with
// its adapter and what this class does with manageMembersAdapter act on one object.
ManageMembersViewController::ManageMembersViewController(rx::SchedulerPtr genericScheduler,
                                                         std::shared_ptr<ManageMembersAdapter> adapter,
                                                         MemberFormFactory formFactory)
    : ManageListScreen(std::move(genericScheduler)),
      manageMembersAdapter(std::move(adapter)),
      createMemberVCFactory(std::move(formFactory)) {
  runningInMac = true;
  manageEntityAdapter = manageMembersAdapter;
}

// The workflow decides here whether the title goes to the toolbar, whether several cards can be
// selected and which buttons exist. These choices are made once, so changing the workflow
// afterwards does not redo them.
void ManageMembersViewController::setupViews() {
  ManageListScreen::setupViews();
  showsItsTitleInMacToolbar = workflow != ViewWorkflow::taskCreation;
  configureCollectionView();
  configureNavigationBar();
  if (allOrNoneSelector) allOrNoneSelector->hide();
  if (twoChoiceRadioButtonSelector) twoChoiceRadioButtonSelector->hide();
}

void ManageMembersViewController::configureCollectionView() {
  ui::CollectionView* list = mainCollectionView;
  list->setObjectName(QStringLiteral("projectMembers"));
  list->registerCell("ProjectMemberCell", [] { return loadCellFromNib<ProjectMemberCell>(); });
  list->registerCell("CreateNewCCell", [] { return loadCellFromNib<CreateNewCCell>(); });
  // The closures kept by the list hold the adapter weakly, so the list does not keep it alive. The
  // click handlers lock it for each call.
  std::weak_ptr<ManageMembersAdapter> weak = manageMembersAdapter;
  list->setCellProvider(makeCellProvider(weak, bindManageMembersCell));
  QPointer<ui::CollectionView> guard(list);
  // The layout closure is kept by the list itself and asks it for its width, so it goes through a
  // QPointer and falls back to a width of 600 if the list is gone.
  list->setLayoutProvider([guard](int section, const ui::AnyHashable&) {
    const int inset = 15;
    if (section == static_cast<int>(Section::createNewProjectMember)) {
      auto layout = ui::SectionLayout::list(150, true);
      layout.contentInsets = {15, inset, scaledPoints(150), inset};
      return layout;
    }
    // As many cards side by side as fit at their least width, sharing the row.
    const int minimum = scaledPoints(320), spacing = 10;
    // A row of n cards needs n * minimum + (n - 1) * spacing, which is the same as n * (minimum +
    // spacing) <= usable + spacing. Unscaled, a viewport of 1000 leaves 970, and 980 / 330 gives 2
    // cards; from 1010 on, 990 / 330 gives 3. The lower bound of 1 keeps a viewport narrower than
    // one card from giving a count of zero.
    const int usable = (guard ? guard->viewport()->width() : 600) - 2 * inset;
    const int count = std::max(1, (usable + spacing) / (minimum + spacing));
    // One card a row, narrower than its least width, grows to its wrapped name.
    auto layout = count == 1 ? ui::SectionLayout::list(scaledPoints(125), true)
                             : ui::SectionLayout::columns(count, scaledPoints(125), spacing);
    layout.interItemSpacing = layout.lineSpacing = spacing;
    layout.contentInsets = {15, inset, 0, inset};
    return layout;
  });
  // One source is given to both sides: the list draws from it and the adapter holds it as its
  // dataSource. Two separate sources would leave the list without the adapter's rows.
  auto source = std::make_shared<ui::DiffableDataSource>();
  list->setDataSource(source);
  manageMembersAdapter->dataSource = source;
  list->allowsMultipleSelection = workflow == ViewWorkflow::filterCreation;
  // With the adapter gone the answer is false, so a click in a list that outlives it selects
  // nothing. The deselect check below follows the same rule.
  list->shouldSelectItem = [weak](ui::IndexPath p) {
    auto a = weak.lock();
    return a && a->collectionViewShouldSelectItem(p);
  };
  list->shouldDeselectItem = [weak](ui::IndexPath p) {
    auto a = weak.lock();
    return a && a->collectionViewShouldDeselectItem(p);
  };
  list->didSelectItem = [weak](ui::IndexPath p) {
    if (auto a = weak.lock()) a->collectionViewDidSelectItem(p);
  };
  list->didDeselectItem = [weak](ui::IndexPath p) {
    if (auto a = weak.lock()) a->collectionViewDidDeselectItem(p);
  };
}

// Gives each workflow its own set of buttons. A workflow without a case, such as filterCreation,
// gets the title alone and keeps the bottom bar as it was.
void ManageMembersViewController::configureNavigationBar() {
  setTitle(localized("title_members"));
  switch (workflow) {
    case ViewWorkflow::selectEntity:
      addPrimaryActionButton(false, PrimaryActionType::done, false, true);
      // In a selection the close button is added only when the screen was pushed on a navigation
      // stack; in other presentations this method adds just Done.
      if (presentationStyle == ViewControllerPresentation::viaNavigationStack) addCloseButton(true, true, true);
      break;
    case ViewWorkflow::manageEntity:
      addCloseButton(true, true, false);
      addSyncButton();
      addAddNewButton(false, false);
      if (macStyleBottomBar) macStyleBottomBar->hide();
      break;
    case ViewWorkflow::viewEntity:
      addCloseButton(true, true, false);
      if (macStyleBottomBar) macStyleBottomBar->hide();
      break;
    case ViewWorkflow::taskCreation:
      addCancelButton(false);
      // The bottom bar is tested for null because a screen may have none. Here it stays visible
      // without its primary button, while managing and viewing hide it altogether.
      if (macStyleBottomBar) {
        macStyleBottomBar->show();
        macStyleBottomBar->primaryButton->hide();
      }
      break;
    case ViewWorkflow::initialProjectCreation:
      addCloseButton(true, true, true);
      addPrimaryActionButton(false, PrimaryActionType::done, false, true);
      break;
    default:
      break;
  }
}

// Runs again each time a connected screen is dismissed, so it must bear repeating. It hands over
// the current mayAddMembers_, so a rebuilt toolbar keeps the state set by the last permission
// change.
void ManageMembersViewController::configureBars() {
  // The list's own bar carries its close and add buttons inside the panels.
  ManageListScreen::configureBars();
  configureListToolbar(mayAddMembers_, true);
}

// Subscribes to everything first and calls adapter.bind() at the end, so values sent out while the
// adapter binds already find their handlers. A new subscription belongs above that call.
void ManageMembersViewController::configureBindings() {
  ManageListScreen::configureBindings();
  auto& adapter = *manageMembersAdapter;
  auto on = bindOnMainThread<ManageMembersViewController>();
  on(adapter.selectionSubject, [](ManageMembersViewController& s, const CellSelection& selection) {
    if (!s.mainCollectionView) return;
    s.showSelection(selection);
    // Only a selection made by the user may close the screen. One set by the program, such as a
    // preselection, is shown and leaves the list open.
    if (selection.selectionStyle == SelectionStyle::userInitiated && s.firstSelectionDismissesView)
      s.autoDismiss.onNext(true);
  });
  on(adapter.errorAlerts, [](ManageMembersViewController& s, const std::exception_ptr& e) {
    showErrorAlert(s, membershipRefusal(e));
  });
  // A write the team server refused after it was applied here: the database
  // rolled it back and the list reads the stored memberships again.
  if (adapter.orgMemberProvider && adapter.orgMemberProvider->membershipProvider)
    on(adapter.orgMemberProvider->membershipProvider->refusedWrites,
       [](ManageMembersViewController& s, const std::exception_ptr& e) { showErrorAlert(s, membershipRefusal(e)); });
  on(adapter.infoAlert, [](ManageMembersViewController& s, const InfoAlert& alert) { showInfoAlert(s, alert); });
  // The member open in the form follows its stored record as the list reads it.
  on(adapter.reloadDataRelay, [](ManageMembersViewController& s, bool) {
    auto form = s.inspectorVC.lock();
    if (!form) return;
    // No match is made here: every listed member is handed over, and followStoredMember gets to
    // compare it with the one in the form.
    for (const auto& member : s.manageMembersAdapter->primaryEntities())
      form->createMemberAdapter->followStoredMember(member);
  });
  on(adapter.didIndicateToCreateOrEditEntity,
     [](ManageMembersViewController& s, const EntityInView<ProjectMemberViewModel>& e) { s.showMemberForm(e.entity); });
  on(adapter.savedMember, [](ManageMembersViewController& s, const ProjectMemberViewModel& m) { s.showSavedMember(m); });
  on(autoDismiss, [](ManageMembersViewController& s, bool) {
    QPointer<ManageMembersViewController> guard(&s);
    // Closing waits 300 ms, and finishSelection reads activeItemIds only then, so it sends the
    // selection as it stands at that moment. The timer has the screen as its context and the
    // pointer is checked as well, so a screen destroyed in the meantime is not called.
    QTimer::singleShot(300, &s, [guard] {
      if (guard) guard->finishSelection();
    });
  });
  on(adapter.userPermissionsRelay,
     [](ManageMembersViewController& s, const PermissionAwareEntity& p) { s.updateAddNewState(p); });
  // A dismissed form or pushed screen may have changed the shared bars, so they are set up again
  // for the list.
  on(connectedViewDismissedSubject, [](ManageMembersViewController& s, const ScreenRef&) { s.configureBars(); });
  // Only asks for confirmation; the removal itself starts in the handler given to the question.
  on(adapter.didIndicateToDeleteEntity, [](ManageMembersViewController& s, const EntityInView<ProjectMemberViewModel>& e) {
    if (e.entity) s.confirmRemoval(*e.entity);
  });
  adapter.bind();
}

// The result is kept in mayAddMembers_ because the toolbar and the button may not exist when
// permissions arrive; configureBars and didRequestToAddNewEntity read it later. In filterCreation
// it is false even for a user with write permission.
void ManageMembersViewController::updateAddNewState(const PermissionAwareEntity& permissions) {
  mayAddMembers_ = grants(permissions, Permission::write) && workflow != ViewWorkflow::filterCreation;
  if (auto* toolbar = sceneToolbarController()) toolbar->setItemEnabled(MacToolbarItem::addNew, mayAddMembers_, *this);
  if (addNewBarButton) addNewBarButton->setEnabled(mayAddMembers_);
}

// Reuses the form already on screen. The second argument is true here and false for the first load
// of a new form in showMemberForm.
void ManageMembersViewController::loadIntoOpenForm(CreateMemberViewController& form,
                                                   const std::optional<ProjectMemberViewModel>& member) {
  form.createMemberAdapter->loadMember(member, true);
  // The open form shows the member now: the keyboard goes to it, as to a form just opened.
  form.focusFirstFieldSoon();
}

// Takes one of three ways: an open form with unsaved work asks first, another open form is loaded
// at once, and with no form alive a new one is made. No member means an empty form for a new one.
void ManageMembersViewController::showMemberForm(const std::optional<ProjectMemberViewModel>& member) {
  if (auto open = inspectorVC.lock()) {
    // A choice not saved in the member shown is not dropped unasked: Save sends it, then the next shows.
    if (open->isViewLoaded() && open->view()->isVisible() && !open->presentedViewController() &&
        open->holdsUnsavedWork()) {
      std::weak_ptr<ManageMembersViewController> weak =
          std::static_pointer_cast<ManageMembersViewController>(weakSelf().lock());
      // The handlers hold the list and the form weakly, because the question is shown on the form
      // and a strong reference could keep the form alive through its own alert. The member is
      // copied, since the answer comes after this call has returned.
      std::weak_ptr<CreateMemberViewController> form = open;
      AlertHandler save = [weak, form, member](const ui::AlertAction&) {
        auto self = weak.lock();
        auto f = form.lock();
        if (!self || !f) return;
        // Saving has to come before loading: the load replaces the form's contents, and the other
        // order would send the next member in place of the edited one.
        f->didSelectDone();
        self->loadIntoOpenForm(*f, member);
      };
      // If the form's present values cannot be saved, the alert is given an empty save handler,
      // and leaving without saving is the only handler it can run.
      if (!open->createMemberAdapter->validFormRelay().value().isSavable()) save = nullptr;
      showLeavingWithoutSavingAlert(*open, std::move(save), [weak, form, member](const ui::AlertAction&) {
        auto self = weak.lock();
        auto f = form.lock();
        if (self && f) self->loadIntoOpenForm(*f, member);
      });
      // Nothing is loaded yet: the form stays on its member until one of the handlers runs.
      return;
    }
    loadIntoOpenForm(*open, member);
    return;
  }
  if (!createMemberVCFactory) return;
  auto form = createMemberVCFactory();
  if (!form) return;
  std::weak_ptr<ManageMembersAdapter> list = manageMembersAdapter;
  // What the form saves goes onto the same subject as a confirmed removal, so both reach storage
  // by one path. If the list's adapter is gone, the payload is dropped.
  form->memberCreationObserver = [list](const EntityPayload& payload) {
    if (auto a = list.lock()) a->entityModificationSubject.onNext(payload);
  };
  reportDismissal(*form);
  // The form asks the list, which knows the other memberships. With the list gone the answer is
  // true, the same as when somebody else runs the organisation.
  form->createMemberAdapter->othersRunOrganisation = [list](const std::string& membershipId) {
    auto a = list.lock();
    return !a || a->othersRunOrganisation(membershipId);
  };
  form->createMemberAdapter->loadMember(member, false);
  // The pane stands beside this list in a new project's Members step too: its leaving gives the
  // keyboard, the title and the toolbar back here.
  if (workflow == ViewWorkflow::manageEntity || workflow == ViewWorkflow::initialProjectCreation)
    form->inspectorCompanion = this;
  // Every workflow other than viewEntity opens the form as createEntity, also when an existing
  // member was loaded into it. The call below must follow this assignment so that the form's
  // adapters get the new value.
  form->workflow = workflow == ViewWorkflow::viewEntity ? ViewWorkflow::viewEntity : ViewWorkflow::createEntity;
  form->applyWorkflowToAdapters();
  // A weak reference: showBesideList must keep the form alive. Once it is closed and released,
  // lock() fails and the next card opens a new form.
  inspectorVC = form;
  showBesideList(form, scaledPoints(480));
}

void ManageMembersViewController::showSavedMember(const ProjectMemberViewModel& member) {
  auto open = inspectorVC.lock();
  if (!open) {
    showMemberForm(member);
    return;
  }
  // Saved just now: nothing is left to ask about. A form gone on to someone else stays there.
  if (open->createMemberAdapter->form().userId == member.userId) open->createMemberAdapter->loadMember(member, true);
}

// The end of a selection that closes by itself: it sends the choice and then closes, while
// didSelectDone sends and leaves the screen open. The payload follows the list's order, not the
// order of the clicks, and an id in activeItemIds without a listed member is left out.
void ManageMembersViewController::finishSelection() {
  if (workflow != ViewWorkflow::initialProjectCreation && memberSelectionObserver) {
    EntityPayload payload;
    for (const auto& member : manageMembersAdapter->primaryEntities())
      if (manageMembersAdapter->activeItemIds->contains(member.id)) payload.data.emplace_back(member);
    payload.entityType = EntityType::projectMember;
    payload.requester = manageMembersAdapter->dataSelectionRequester;
    payload.navigationIntent = NavigationIntent::goForward;
    payload.transactionMode = TransactionMode::createOrUpdate;
    memberSelectionObserver(payload);
  }
  // Runs without an observer too, so the screen closes even when nobody takes the choice.
  closeView(this);
}

// Outside the first project's setup, Done only hands the choice to the observer and does not close
// the screen; without an observer it does nothing. An empty selection is still sent, with empty
// data.
void ManageMembersViewController::didSelectDone() {
  // After the first project nobody waits for a choice: Done ends the step.
  if (workflow == ViewWorkflow::initialProjectCreation) {
    closeView(this);
    return;
  }
  if (!memberSelectionObserver) return;
  EntityPayload payload;
  for (const auto& member : manageMembersAdapter->primaryEntities())
    if (manageMembersAdapter->activeItemIds->contains(member.id)) payload.data.emplace_back(member);
  payload.entityType = EntityType::projectMember;
  payload.requester = manageMembersAdapter->dataSelectionRequester;
  payload.navigationIntent = NavigationIntent::goForward;
  memberSelectionObserver(payload);
}

void ManageMembersViewController::didRequestToAddNewEntity(QObject*) {
  if (workflow == ViewWorkflow::viewEntity) {
    showAlert(*this, localized("title_add_member"), localized("invite_members_from_org_actions_description"),
              localized("common_ok"));
    return;
  }
  // After the first project its add-new invites as its create card does.
  if ((workflow == ViewWorkflow::manageEntity || workflow == ViewWorkflow::initialProjectCreation) && mayAddMembers_)
    showMemberForm(std::nullopt);
}

// An empty string from removalRefusal means the member may be removed. Any other text is shown as
// the reason and ends the method before the delete question.
void ManageMembersViewController::confirmRemoval(const ProjectMemberViewModel& member) {
  if (const std::string why = manageMembersAdapter->removalRefusal(member); !why.empty()) {
    InfoAlert alert;
    alert.title = localized("remove_member");
    alert.message = asSentence(why) + " " + localized("last_owner_makes_another_owner_first");
    showInfoAlert(*this, alert);
    return;
  }
  std::weak_ptr<ManageMembersAdapter> list = manageMembersAdapter;
  showDeleteConfirmation(*this,
                         platform::strings::localizedFormat("confirm_delete_entity_description",
                                                            {localized("common_project_member")}),
                         [list, member](const ui::AlertAction&) {
                           // Runs only after the user confirms, perhaps much later, so it works on
                           // its own copy of the member and does nothing if the adapter has gone.
                           auto a = list.lock();
                           if (!a) return;
                           EntityPayload payload;
                           payload.data = {ui::AnyHashable(member)};
                           payload.entityType = EntityType::projectMember;
                           payload.transactionMode = TransactionMode::delete_;
                           a->entityModificationSubject.onNext(payload);
                         });
}

void ManageMembersViewController::viewWillDismiss() {
  ManageListScreen::viewWillDismiss();
  releaseListAdapter(*manageMembersAdapter);
}

}  // namespace tavrine
