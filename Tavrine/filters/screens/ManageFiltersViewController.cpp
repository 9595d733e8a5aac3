/*
 * Shows the filters as cards, lets the user pick, create, edit or delete them, and reports the
 * choice to whoever opened the screen. `workflow` decides between managing, a wizard page and a
 * picker that closes itself, and has to be set before setupViews. List events go to the adapter;
 * its relays, subscribed in configureBindings, come back as selection, alerts and editor requests.
 * Editors, delete confirmations and finished one-time filters all feed their results into the
 * adapter's entityModificationSubject, while choices leave through filterSelectionObserver.
 */
#include "Tavrine/filters/screens/ManageFiltersViewController.h"

#include <chrono>
#include <cmath>

#include <QAccessible>
#include <QFontMetrics>

#include "Tavrine/filters/activity/FilterEditorActivity.h"
#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/screens/FilterCell.h"
#include "Tavrine/scope/SelectionPayload.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/strings/Strings.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using MS = ManageFiltersSection;
using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {

// Filter cards as wide as the longest name among them (a card at least as wide as the layout
// asks), as many to a row as fit, the row's width shared out so that none is left empty.
void fitCardsToNames(ui::SectionLayout& layout, const ui::CollectionView& list, int section) {
  const QFontMetrics metrics(list.font());
  // The tile width is the lower bound, and also the result when the section has no filters yet.
  int widest = layout.tileWidth;
  for (int i = 0, n = list.numberOfItems(section); i < n; ++i)
    if (const auto item = list.itemIdentifier({section, i}))
      if (const auto* filter = item->as<FilterViewModel>())
        widest = std::max(widest, FilterCell::widthShowing(QString::fromStdString(filter->name), metrics));
  const int spacing = layout.interItemSpacing;
  // Before the list has been laid out its width may be smaller than the insets; the floor of 1
  // keeps the sums below positive.
  const int room = std::max(1, list.viewport()->width() - layout.contentInsets.left - layout.contentInsets.right);
  // n cards need n widths and n - 1 gaps, hence one spacing added above and below the line. With
  // room 630, widest 210 and spacing 10 that is 640 / 220 = 2 cards to a row. A name wider than
  // the room counts as the room itself, which gives exactly 1.
  const int count = std::max(1, (room + spacing) / (std::min(widest, room) + spacing));
  auto columns = ui::SectionLayout::columns(count, layout.itemHeight, spacing);
  // columns() starts a fresh layout, so the insets have to be carried over by hand.
  columns.contentInsets = layout.contentInsets;
  layout = columns;
}

// The cases replace the whole layout and may add a top inset; the side insets therefore have to
// follow the switch. They are 15 from scaledPoints(500) upward and 8 on narrower lists.
ui::SectionLayout filtersLayout(MS section, int width) {
  const int side = width >= scaledPoints(500) ? 15 : 8;
  ui::SectionLayout layout;
  switch (section) {
    case MS::currentFiltersTitle: layout = ui::SectionLayout::list(scaledPoints(75)); break;
    case MS::currentFilters:
    case MS::prebuiltFilters:
      // The tiles kind also tells the layout provider to refit the section to its names; the 180
      // then serves as the narrowest card.
      layout = ui::SectionLayout::tiles(scaledPoints(180), scaledPoints(55), 10);
      if (section == MS::currentFilters) layout.contentInsets.top = 15;
      break;
    case MS::filterScopeFooterView: layout = ui::SectionLayout::list(scaledPoints(50), true); break;
    case MS::createNewFilter:
    case MS::createOneTimeFilter:
      layout = ui::SectionLayout::list(scaledPoints(150), true);
      if (section == MS::createOneTimeFilter) layout.contentInsets.top = 30;
      break;
    case MS::prebuiltFiltersTitle: layout = ui::SectionLayout::list(scaledPoints(75) + 45); break;
    case MS::separator1: layout = ui::SectionLayout::list(scaledPoints(30)); break;
  }
  layout.contentInsets.left = layout.contentInsets.right = side;
  return layout;
}

}  // namespace

// The base class and this one hold the same adapter, here under its own type and there as
// manageEntityAdapter.
ManageFiltersViewController::ManageFiltersViewController(std::shared_ptr<ManageFiltersAdapter> adapter,
                                                         rx::SchedulerPtr genericScheduler, EditorFactory factory)
    : GenericCollectionVC(std::move(genericScheduler)),
      manageFiltersAdapter(std::move(adapter)),
      createFilterVCFactory(std::move(factory)) {
  manageEntityAdapter = manageFiltersAdapter;
}

// May come before or after setupViews. Without a list nameListByStep returns at once, and
// setupViews calls it again when the list exists.
void ManageFiltersViewController::setWizardStep(WizardStep step) {
  GenericCollectionVC::setWizardStep(step);
  manageFiltersAdapter->wizardStep = step;
  nameListByStep();
}

void ManageFiltersViewController::nameListByStep() {
  // As a wizard's page the list is the step, heard by the step's title rather than "Manage filters".
  if (!mainCollectionView || !isWizard()) return;
  const std::string title = tavrine::name(wizardStep());
  if (!title.empty()) mainCollectionView->setAccessibleName(QString::fromStdString(title));
}

// filterSelection is left out on purpose of the checks below: it also hands over a filter, but
// closes afterwards instead of staying on a step.
bool ManageFiltersViewController::isWizard() const {
  return workflow == ViewWorkflow::exportTemplateCreation || workflow == ViewWorkflow::taskCreation ||
         workflow == ViewWorkflow::orderCreation;
}

namespace {

// A filter card is drawn with its record state looked up by id, and reports both its interactions
// and its duplication requests to the adapter.
void bindFilterListCell(const std::shared_ptr<ManageFiltersAdapter>& me, ui::CollectionViewCell& cell,
                        const ui::AnyHashable& item) {
  configureBoundCell(cell, item,
                     cellBinding<FilterCell>([&](FilterCell& card) {
                       if (const auto* filter = item.as<FilterViewModel>())
                         card.configure(*filter, me->recordState(filter->id),
                                        delegateOf<EntityInteractionDelegate2>(me));
                       card.duplicationDelegate = delegateOf<FilterDuplicationDelegate>(me);
                     }),
                     createNewBinding(me), shown<FooterCCell>(), boundTo<HeaderCCell>(me), separatorBinding());
}

}  // namespace

// The base class goes first, as the list is used below without a null check. Everything here reads
// `workflow`, which must be final by now.
void ManageFiltersViewController::setupViews() {
  GenericCollectionVC::setupViews();
  if (workflow == ViewWorkflow::manageEntity) showsItsTitleInMacToolbar = true;
  manageFiltersAdapter->setWorkflow(workflow);
  ui::CollectionView* list = mainCollectionView;
  list->registerCell("FilterCell", [] { return new FilterCell; });
  list->registerCell("CreateNewCCell", [] { return loadCellFromNib<CreateNewCCell>(); });
  list->registerCell("FooterCCell", [] { return loadCellFromNib<FooterCCell>(); });
  list->registerCell("PaddedHeaderCCell", [] { return loadCellFromNib<PaddedHeaderCCell>(); });
  list->registerCell("SeparatorCCell", [] { return loadCellFromNib<SeparatorCCell>(); });
  std::weak_ptr<ManageFiltersAdapter> weak = manageFiltersAdapter;
  list->setCellProvider(makeCellProvider(weak, bindFilterListCell));
  // The list owns the provider, so the lambda watches it through a QPointer, which turns null once
  // the widget is destroyed.
  QPointer<ui::CollectionView> guard(list);
  list->setLayoutProvider([guard](int section, const ui::AnyHashable&) {
    // The width is read at each call, so margins and card count follow the window's size; 600
    // stands in when the list is gone.
    auto layout = filtersLayout(static_cast<MS>(section), guard ? guard->viewport()->width() : 600);
    if (guard && layout.kind == ui::SectionLayout::Kind::tiles) fitCardsToNames(layout, *guard, section);
    return layout;
  });
  // An existing source is kept, so rows already in it are not lost.
  if (!manageFiltersAdapter->dataSource) manageFiltersAdapter->dataSource = std::make_shared<ui::DiffableDataSource>();
  list->setDataSource(manageFiltersAdapter->dataSource);
  list->allowsMultipleSelection = false;
  // The adapter decides what can be selected; when it is gone, nothing can.
  list->shouldSelectItem = [weak](ui::IndexPath path) {
    auto a = weak.lock();
    return a && a->canSelectItem(path);
  };
  list->shouldDeselectItem = list->shouldSelectItem;
  // Choosing a filter applies it: arrows only move to it and to the create cards, over the
  // titles and separators.
  list->arrowsOnlyMove = true;
  const auto isCreateCard = [](ui::IndexPath path) {
    return path.section == static_cast<int>(MS::createNewFilter) ||
           path.section == static_cast<int>(MS::createOneTimeFilter);
  };
  // Returning true skips the item. Filter cards stay reachable even where they cannot be selected,
  // because Return edits them there; items of the remaining sections are stops only when
  // selectable.
  list->keyboardSkips = [weak, isCreateCard](ui::IndexPath path) {
    auto a = weak.lock();
    return !a || (path.section != static_cast<int>(MS::currentFilters) && !isCreateCard(path) &&
                  !a->canSelectItem(path));
  };
  // The create cards are rows of the list, reached by the arrows: not Tab stops of their own as well.
  list->willDisplayCell = [](ui::CollectionViewCell* cell, ui::IndexPath) {
    // The cast is null for the other kinds of cell, which keep their focus policy.
    if (auto* create = dynamic_cast<CreateNewCCell*>(cell); create && create->createNewButtonContainer)
      create->createNewButtonContainer->setFocusPolicy(Qt::NoFocus);
  };
  list->didSelectItem = [weak](ui::IndexPath path) {
    if (auto a = weak.lock()) a->collectionViewDidSelectItem(path);
  };
  list->didDeselectItem = [weak](ui::IndexPath path) {
    if (auto a = weak.lock()) a->collectionViewDidDeselectItem(path);
  };
  // Return on a card: edit it when managing, pick it otherwise; on a create card, open it.
  list->didActivateItem = [weak, guard, isCreateCard](ui::IndexPath path) {
    if (isCreateCard(path)) {
      if (guard)
        if (auto* cell = guard->cellForItem(path)) cell->pressByKeyboard();
      return;
    }
    auto a = weak.lock();
    // A selectable card ends here too: this handler only opens the editor for cards that cannot be
    // picked.
    if (!a || path.section != static_cast<int>(MS::currentFilters) || a->canSelectItem(path)) return;
    auto source = a->dataSource.get();
    if (!source) return;
    // Takes the same relay as the cards' own edit requests, so the editor opens through the
    // subscription in configureBindings.
    if (auto item = source->itemIdentifier(path))
      if (const auto* filter = item->as<FilterViewModel>()) a->didIndicateToCreateOrEditEntity.accept({*filter, nullptr});
  };
  if (allOrNoneSelector) allOrNoneSelector->hide();
  if (twoChoiceRadioButtonSelector) twoChoiceRadioButtonSelector->hide();
  configureNavigationBar();
  nameListByStep();
}

// Only the three wizard workflows create nextButton_, so its users have to check it for null.
void ManageFiltersViewController::configureNavigationBar() {
  const std::string title = localized("manage_filters_action");
  setTitle(title);
  switch (workflow) {
    case ViewWorkflow::manageEntity:
      addCloseButton(true, true, false);
      addAddNewButton(true, false);
      break;
    case ViewWorkflow::exportTemplateCreation:
      addAddNewButton(true, false);
      nextButton_ = addPrimaryActionButton(false, PrimaryActionType::next, false, true);
      break;
    case ViewWorkflow::taskCreation:
    case ViewWorkflow::orderCreation:
      addAddNewButton(true, false);
      nextButton_ = addPrimaryActionButton(false, PrimaryActionType::next, false, false);
      break;
    case ViewWorkflow::filterSelection:
      addCloseButton(true, true, true);
      addAddNewButton(true, true);
      break;
    default: break;
  }
}

// Run after a connected screen is dismissed, to bring back this screen's bars: the navigation bar
// shown, the toolbar hidden.
void ManageFiltersViewController::configureBars() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(false, false);
    nav->setToolbarHidden(true, false);
  }
}

// Subscribes to everything first and calls the adapter's bind near the end, so that values emitted
// by bind already have their listeners.
void ManageFiltersViewController::configureBindings() {
  GenericCollectionVC::configureBindings();
  auto weak = std::weak_ptr<ManageFiltersViewController>(
      std::static_pointer_cast<ManageFiltersViewController>(weakSelf().lock()));
  const auto main = rx::MainScheduler::instance();
  auto& a = *manageFiltersAdapter;
  // Delivers a relay's values on the main thread and drops them once the screen is gone. The
  // handlers get the screen as an argument and capture nothing, so none of them keeps it alive.
  auto on = [&](const auto& relay, auto handler) {
    relay.asObservable().observeOn(main).subscribe([weak, handler](const auto& value) {
      if (auto self = weak.lock()) handler(*self, value);
    }).disposed(disposeBag);
  };
  on(a.selectionSubject, [](ManageFiltersViewController& s, const CellSelection& c) { s.showSelection(c); });
  // The true makes it an in-memory filter, which needs no name.
  on(a.didIndicateToCreateEphemeralEntity, [](ManageFiltersViewController& s, const EntityInView<FilterViewModel>& e) {
    s.requestFilterEditor(e.entity, true);
  });
  on(a.infoAlert, [](ManageFiltersViewController& s, const InfoAlert& alert) { showInfoAlert(s, alert); });
  on(a.errorAlerts, [](ManageFiltersViewController& s, const std::exception_ptr& e) { showErrorAlert(s, e); });
  on(a.didIndicateToCreateOrEditEntity, [](ManageFiltersViewController& s, const EntityInView<FilterViewModel>& e) {
    // The create-new card hands no filter: a new one.
    std::optional<FilterViewModel> filter = e.entity;
    // An empty id counts as no filter; passed on as it is, it would open the editor with the
    // update purpose instead of create.
    if (filter && filter->id.empty()) filter.reset();
    s.requestFilterEditor(filter, false);
  });
  // Two subscriptions share one relay, and each leaves the other's workflow alone: a wizard gets
  // the payload and stays, a picker gets it and closes.
  if (isWizard() || workflow == ViewWorkflow::filterSelection) {
    a.autoApplyFilter.asObservable().observeOn(genericScheduler).subscribe([weak](bool) {
      auto self = weak.lock();
      if (!self || self->workflow == ViewWorkflow::filterSelection) return;
      // The wizard takes the choice and stays on this step.
      const auto payload = makeEntityPayload(*self->manageFiltersAdapter, NavigationIntent::notApplicable);
      // The payload is built on genericScheduler, but the observer is called on the main thread.
      // The screen is looked up again there, as it may have gone in between.
      rx::MainScheduler::instance()->schedule([weak, payload] {
        if (auto s = weak.lock(); s && s->filterSelectionObserver) s->filterSelectionObserver(payload);
      });
    }).disposed(disposeBag);
    // Changes less than 200 ms apart end in one delivery: choices at 0 and 150 ms close the picker
    // once, at about 350 ms. The payload is built only then and so holds the final selection.
    a.autoApplyFilter.asObservable()
        .debounce(std::chrono::milliseconds(200), main)
        .subscribe([weak](bool) {
          auto self = weak.lock();
          if (!self || self->workflow != ViewWorkflow::filterSelection) return;
          const auto payload = makeEntityPayload(*self->manageFiltersAdapter, NavigationIntent::goForward);
          // The observer hears the choice before the screen starts to close.
          if (self->filterSelectionObserver) self->filterSelectionObserver(payload);
          self->closeView(nullptr);
        })
        .disposed(disposeBag);
  }
  on(a.displayActiveInMemoryFilterRelay,
     [](ManageFiltersViewController& s, const CreateNewViewModel& card) { s.updateOneTimeFilterCard(card); });
  // Fed by the viewWillDismissObserver that requestFilterEditor installs on the editor.
  connectedViewDismissedSubject.asObservable().observeOn(main).subscribe([weak](const ScreenRef&) {
    if (auto self = weak.lock()) self->configureBars();
  }).disposed(disposeBag);
  on(a.shouldShowGoBackButtonRelay, [](ManageFiltersViewController& s, bool show) {
    if (show) s.addCloseButton(false, true, true);
  });
  enableNextButtonSubject.asObservable().observeOn(main).subscribe([weak](bool enabled) {
    auto self = weak.lock();
    // Null outside the wizard workflows, where enabling it has no meaning.
    if (self && self->nextButton_) self->nextButton_->setEnabled(enabled);
  }).disposed(disposeBag);
  on(a.didIndicateToDeleteEntity, [](ManageFiltersViewController& s, const EntityInView<FilterViewModel>& e) {
    if (e.entity) s.confirmDelete(*e.entity);
  });
  // A one-time filter finished in an editor window of its own.
  inMemoryFilterCreated().asObservable().observeOn(main).subscribe([weak](const EntityPayload& payload) {
    auto self = weak.lock();
    // Payloads without a filter are ignored. The others enter where the results of an editor
    // pushed by this screen enter as well.
    if (self && payload.first<FilterViewModel>()) self->manageFiltersAdapter->entityModificationSubject.onNext(payload);
  }).disposed(disposeBag);
  // Has to stay behind the subscriptions; the loading observer is told only after bind has
  // returned.
  a.bind();
  if (didFinishLoadingObserver) didFinishLoadingObserver(true);
}

// Carries the adapter's selection over to the list and to the look of the cells, which are
// separate states and must change together. Cells that are not on screen are passed over, since
// cellForItem may give null for them.
void ManageFiltersViewController::showSelection(const CellSelection& c) {
  ui::CollectionView* list = mainCollectionView;
  if (c.selected) {
    // One filter at a time: the others show unselected.
    for (const auto& path : list->indexPathsForVisibleItems())
      if (path != c.indexPath)
        if (auto* other = dynamic_cast<FilterCell*>(list->cellForItem(path))) other->deselectCell();
    list->selectItem(c.indexPath);
  } else {
    list->deselectItem(c.indexPath);
  }
  // Cast to the general SelectableCell, while the loop above resets filter cards only.
  if (auto* cell = dynamic_cast<SelectableCell*>(list->cellForItem(c.indexPath))) {
    if (c.selected)
      cell->selectCell();
    else
      cell->deselectCell();
  }
}

// The section holds its card at item 0; if that has no cell now, there is nothing on screen to
// update.
void ManageFiltersViewController::updateOneTimeFilterCard(const CreateNewViewModel& card) {
  auto* cell = dynamic_cast<CreateNewCCell*>(mainCollectionView->cellForItem({static_cast<int>(MS::createOneTimeFilter), 0}));
  if (!cell) return;
  const auto name = [cell] {
    // Without active assistive technology both readings are empty, hence equal, and no event is
    // sent.
    QAccessibleInterface* told = QAccessible::isActive() ? QAccessible::queryAccessibleInterface(cell) : nullptr;
    return told ? told->text(QAccessible::Name) : QString();
  };
  // Has to be read before configure overwrites the old title.
  const QString before = name();
  cell->configure(card);
  // Configured outside the list's own pass (the keyboard may be back on the card already, told
  // its old title): what it now shows is told.
  if (name() != before) {
    QAccessibleEvent renamed(cell, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
  }
}

// Does nothing without a factory, or while openEditor() still answers with an editor, so a second
// request cannot push another one on top. The editor is fully set up before the push: observers,
// filter, purpose and workflow.
void ManageFiltersViewController::requestFilterEditor(const std::optional<FilterViewModel>& filter, bool inMemory) {
  if (!createFilterVCFactory || openEditor()) return;
  auto editor = createFilterVCFactory();
  if (!editor) return;
  std::weak_ptr<ManageFiltersAdapter> adapter = manageFiltersAdapter;
  // The adapter is held weakly: an editor that outlives it reports to nobody.
  editor->entityModificationObserver = [adapter](const EntityPayload& payload) {
    if (auto a = adapter.lock()) a->entityModificationSubject.onNext(payload);
  };
  auto weak = std::weak_ptr<ManageFiltersViewController>(
      std::static_pointer_cast<ManageFiltersViewController>(weakSelf().lock()));
  editor->viewWillDismissObserver = [weak](ScreenRef screen) {
    if (auto self = weak.lock()) self->connectedViewDismissedSubject.onNext(screen);
  };
  // nullopt starts a new filter, as does the purpose chosen below; `inMemory` goes along for
  // one-time filters.
  editor->createFilterAdapter->registerFilterToEdit(filter, inMemory);
  editor->viewPurpose = filter ? ViewPurpose::update : ViewPurpose::create;
  editor->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  // The editor takes over this screen's workflow, and applyWorkflowToAdapters can only pass it on
  // once it is set.
  editor->workflow = workflow;
  editor->applyWorkflowToAdapters();
  editor_ = editor;
  // The editor opens inside this screen's own window, on its navigation stack.
  if (auto* nav = navigationController()) nav->pushViewController(editor, true);
}

// Done and the wizard's Next both end here and send the same goForward payload.
void ManageFiltersViewController::emitSelection() {
  if (filterSelectionObserver) filterSelectionObserver(makeEntityPayload(*manageFiltersAdapter, NavigationIntent::goForward));
}

// The payload names the step and the direction but carries no filter; outside a wizard nothing is
// sent.
void ManageFiltersViewController::goBackInWizard() {
  if (!isWizard()) return;
  EntityPayload payload;
  payload.entityType = EntityType::filter;
  payload.wizardStep = wizardStep();
  payload.navigationIntent = NavigationIntent::goBack;
  if (filterSelectionObserver) filterSelectionObserver(payload);
}

// Nothing is deleted until the user confirms. The filter is copied into the callback because the
// reference may be gone by then, and the adapter is held weakly for the same reason.
void ManageFiltersViewController::confirmDelete(const FilterViewModel& filter) {
  std::weak_ptr<ManageFiltersAdapter> adapter = manageFiltersAdapter;
  showDeleteConfirmation(*this, localizedFormat("confirm_delete_entity_description", {localized("common_filter")}),
                         [adapter, filter](const ui::AlertAction&) {
                           auto a = adapter.lock();
                           if (!a) return;
                           EntityPayload payload;
                           payload.data = {ui::AnyHashable(filter)};
                           payload.entityType = EntityType::filter;
                           // Deletions share the subject with edits; this mode is what tells the
                           // two apart.
                           payload.transactionMode = TransactionMode::delete_;
                           a->entityModificationSubject.onNext(payload);
                         });
}

void ManageFiltersViewController::didSelectDone() { emitSelection(); }
void ManageFiltersViewController::didSelectToGoForwardInWizard(QObject*) { emitSelection(); }
void ManageFiltersViewController::didSelectToGoBackInWizard(QObject*) { goBackInWizard(); }
void ManageFiltersViewController::didSelectClear(QObject*) { manageFiltersAdapter->didClearAllRelay.accept(true); }
void ManageFiltersViewController::didRequestToAddNewEntity(QObject*) { requestFilterEditor(std::nullopt, false); }
void ManageFiltersViewController::didSelectSync(QObject*) { manageFiltersAdapter->didTapResync(); }

void ManageFiltersViewController::viewWillDismiss() {
  // Told first, while the adapter still has its subscriptions and rows. shared_from_this requires
  // that a shared_ptr owns the screen.
  if (viewWillDismissObserver) viewWillDismissObserver(shared_from_this());
  // Assigning an empty bag drops the adapter's subscriptions even if the adapter itself lives on.
  manageFiltersAdapter->disposeBag = rx::DisposeBag();
  // Callbacks may still run after this, which is why didActivateItem checks the source for null.
  manageFiltersAdapter->dataSource = nullptr;
}

}  // namespace tavrine
