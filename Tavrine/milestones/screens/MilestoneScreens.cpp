/*
 * Puts the milestones list and the milestone form on screen by supplying hooks to the shared
 * settings controllers: cell kinds, bindings, row layouts and the links to the adapters. User
 * actions go from cells and hooks to the adapter, and its relays bring the results back, moved to
 * the main scheduler where views are touched. A choice made for a key or a filter leaves as an
 * EntityPayload through milestonesSelectionObserver. The adapter's ticks and lists change on the
 * generic scheduler, so payloads are put together there before they are reported.
 */
#include "Tavrine/milestones/screens/MilestoneScreens.h"

#include <algorithm>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "Tavrine/milestones/screens/MilestoneCell.h"
#include "Tavrine/settings/screens/SettingsScreenHooks.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/CellSelection.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "Tavrine/ui_kit/rows/DropdownRows.h"
#include "platform/ui/CollectionView.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

namespace {

// The row with which a filter's milestone criterion switches its technique:
// designation, selection or anchoring, and a button that clears the method.
class MilestoneFilteringTechniqueCell final : public BaseCollectionViewCell {
 public:
  MilestoneFilteringTechniqueCell() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    filteringTechniqueLabel = new QLabel(QString::fromStdString(localized("filter_option_milestone")), this);
    row->addWidget(filteringTechniqueLabel);
    row->addStretch(1);
    group_ = new QButtonGroup(this);
    int id = 0;
    // The position of a title becomes its button's id, and configure() and report() cast between
    // that id and the technique. The titles must therefore keep the order of the enum: 0
    // designation, 1 selection, 2 anchoring.
    for (const char* key : {"title_designation", "title_selection", "title_anchor"}) {
      auto* segment = new QPushButton(QString::fromStdString(localized(key)), this);
      segment->setCheckable(true);
      group_->addButton(segment, id++);
      row->addWidget(segment);
    }
    clearButton = new QPushButton(QString::fromStdString(localized("common_clear")), this);
    row->addWidget(clearButton);
    // idClicked comes from clicks only, so the setChecked() in configure() does not report a
    // technique back to the adapter.
    QObject::connect(group_, &QButtonGroup::idClicked, this, [this](int index) { report(index); });
    // Clearing reports the technique already in use once more, and the adapter resets the method
    // on such a report. With no button checked the id is -1, which report() refuses.
    QObject::connect(clearButton, &QPushButton::clicked, this, [this] { report(group_->checkedId()); });
  }
  QPointer<QLabel> filteringTechniqueLabel;
  QPointer<QPushButton> clearButton;
  std::weak_ptr<ManageMilestonesAdapter> delegate;

  void configure(MilestoneFilteringTechnique technique, std::weak_ptr<ManageMilestonesAdapter> d) {
    delegate = std::move(d);
    // button() returns null for an id without a button, so an unknown technique leaves the row as
    // it was.
    if (auto* b = group_->button(static_cast<int>(technique))) b->setChecked(true);
  }

 private:
  // The range check keeps the cast within the three techniques. The lock holds the adapter alive
  // for both calls.
  void report(int index) {
    auto d = delegate.lock();
    if (!d || index < 0 || index > 2) return;
    d->filteringTechniqueChanged(static_cast<MilestoneFilteringTechnique>(index));
    // The value is read after the technique change, so it is the method as the change left it.
    // Sending it again lets the observers, among them the methods' rows, update their marks.
    d->filteringMethodRelay.accept(d->filteringMethodRelay.value());
  }
  QButtonGroup* group_ = nullptr;
};

// The picker's choice, handed to the form as a time stamp.
class ReleaseDateBridge final : public DateSelectionDelegate {
 public:
  // The form is held weakly, so an open picker does not keep it alive; a date chosen after the
  // form is gone is dropped.
  explicit ReleaseDateBridge(std::weak_ptr<CreateMilestoneAdapter> form) : form_(std::move(form)) {}
  void didSelectDate(std::optional<Date> date) override {
    auto form = form_.lock();
    // An empty choice is ignored, and the form keeps the date it had.
    if (!form || !date) return;
    // Whole seconds, with the nanoseconds at zero. presentDateSelection() makes the reverse
    // conversion when the picker opens.
    form->didSelectDate(platform::docdb::Timestamp(static_cast<std::int64_t>(*date), 0));
  }

 private:
  std::weak_ptr<CreateMilestoneAdapter> form_;
};

// These are the cell kinds that bindMilestoneFormCell() knows how to fill. A new kind of row needs
// an entry in both places, and a new section needs a size in milestoneFormLayout().
void registerMilestoneFormCells(ui::CollectionView& view) {
  registerSettingsCell<EntityIdCCell>(view, "EntityIdCCell");
  registerSettingsCell<SegmentedControlCCell>(view, "SegmentedControlCCell");
  registerSettingsCell<EntityNameCCell>(view, "EntityNameCCell");
  registerSettingsCell<SemanticNameCCell>(view, "SemanticNameCCell");
  registerSettingsCell<FooterCCell>(view, "FooterCCell");
  registerSettingsCell<DropdownCCell>(view, "DropdownCCell");
  registerSettingsCell<EntitySaveCCell>(view, "EntitySaveCCell");
  registerSettingsCell<EntityDeleteCCell>(view, "EntityDeleteCCell");
}

// Desktop sizes of the form's rows (the tablet sizes x 0.77).
ui::SectionLayout milestoneFormLayout(int section, int) {
  using S = CreateMilestoneSection;
  // There is no default case, so a compiler that warns about unhandled enum values points out a
  // new section. The return after the switch serves numbers outside the enum.
  switch (static_cast<S>(section)) {
    case S::milestoneId: return settingsRowLayout(46, false, 12);
    case S::milestoneNameLegacy: return settingsRowLayout(92, true, 15);
    case S::milestoneNameStyleChoice: return settingsRowLayout(46, true, 15);
    case S::freeFormStyleName:
    case S::semanticStyleName: return settingsRowLayout(35, false, 15);
    case S::namingStyleDescription: return settingsRowLayout(39, true, 0);
    case S::releaseDateTitle:
    case S::releaseDate: return settingsRowLayout(35, false, 0);
    case S::milestoneDesignation: return settingsRowLayout(46, true, 15);
    case S::milestoneDesignationDescription: return settingsRowLayout(39, true, 15);
    case S::saveMilestone: return settingsRowLayout(74, false, 15);
    case S::deleteMilestone: return settingsRowLayout(116, true, 15);
  }
  return settingsRowLayout(35, false, 15);
}

void bindMilestoneFormCell(const std::shared_ptr<CreateMilestoneAdapter>& self, ui::CollectionViewCell& cell,
                           const ui::AnyHashable& item) {
  // One generic lambda serves both the two-choice and the three-choice model, since the same
  // segmented cell shows either.
  const auto choice = [&](SegmentedControlCCell& segments, const auto& m) {
    segments.configure(m, ViewAlignment(ViewAlignment::centerHorizontally), delegateOf<MultiChoiceDelegate>(self));
  };
  configureBoundCell(cell, item, boundTo<EntityIdCCell>(self), cellBinding<SegmentedControlCCell, TwoChoiceViewModel>(choice),
                     cellBinding<SegmentedControlCCell, ThreeChoiceViewModel>(choice), boundTo<EntityNameCCell>(self),
                     boundTo<SemanticNameCCell>(self), shown<FooterCCell>(), boundTo<DropdownCCell>(self),
                     boundTo<EntitySaveCCell>(self), boundTo<EntityDeleteCCell>(self));
}

// Ties the three functions above to one form adapter; the shared form controller calls them
// through the hooks.
SettingsFormHooks milestoneFormHooks(const std::shared_ptr<CreateMilestoneAdapter>& form) {
  return settingsFormHooks(form, "create_a_new_milestone_title", "edit_milestone", "common_milestone",
                           registerMilestoneFormCells, bindMilestoneFormCell, milestoneFormLayout);
}

ui::SectionLayout milestoneListLayout(int section, int width) {
  using S = ManageMilestonesSection;
  // The three rows of methods share one size, so a change of technique does not shift the cards
  // below. Only the create card depends on the width.
  switch (static_cast<S>(section)) {
    case S::milestoneFilteringTechnique: return settingsRowLayout(46, false, 15);
    case S::milestoneFilteringTechniqueDescription: return settingsRowLayout(39, true, 0);
    case S::designationFilteringMethods:
    case S::selectionFilteringMethods:
    case S::anchorFilteringMethods: return settingsRowLayout(46, true, 10);
    case S::currentMilestones: return settingsCardLayout(240, 80, 15);
    case S::createNewMilestone: return settingsCreateCardLayout(240, 10, width);
  }
  return settingsRowLayout(35, false, 15);
}

// Each binding pairs a cell type with the model type it shows, so the two-choice rows of all three
// techniques go through one binding. A new item type in the adapter's sections needs a binding
// here and a registration in milestoneListHooks().
void bindMilestoneListCell(const std::shared_ptr<ManageMilestonesAdapter>& me, ui::CollectionViewCell& cell,
                           const ui::AnyHashable& item) {
  configureBoundCell(
      cell, item,
      cellBinding<MilestoneCell, MilestoneViewModel>([&](MilestoneCell& card, const MilestoneViewModel& m) {
        // The state is looked up by id at binding time, so a reused card gets the state of the
        // milestone it now shows and not that of its last one.
        card.configure(m, me->recordState(m.id), delegateOf<EntityInteractionDelegate2>(me));
      }),
      createNewBinding(me), shown<FooterCCell>(),
      cellBinding<TwoChoiceRadioButtonCell, TwoChoiceViewModel>([&](TwoChoiceRadioButtonCell& radio, const auto& m) {
        radio.configure(m, delegateOf<MultiChoiceDelegate>(me));
      }),
      cellBinding<MilestoneFilteringTechniqueCell, MilestoneFilteringTechnique>(
          [&](MilestoneFilteringTechniqueCell& technique, MilestoneFilteringTechnique t) { technique.configure(t, me); }));
}

// Held weakly because the adapter itself stores the list's data source: a strong reference from
// the cells' side could close a cycle and keep both alive.
ui::CollectionView::CellProvider milestoneCellProvider(std::weak_ptr<ManageMilestonesAdapter> weak) {
  return makeCellProvider(std::move(weak), bindMilestoneListCell);
}

SettingsListHooks milestoneListHooks(const std::shared_ptr<ManageMilestonesAdapter>& adapter,
                                     const rx::SchedulerPtr& genericScheduler,
                                     ManageMilestonesViewController::FormFactory makeForm,
                                     DateSelectionVCFactory dateSelection) {
  using platform::ui::AnyHashable;
  // The hooks that need the adapter share this weak pointer, and each locks it when called. Once
  // the adapter is gone they do nothing.
  std::weak_ptr<ManageMilestonesAdapter> weak = adapter;
  SettingsListHooks h;
  h.titleKey = "title_milestones";
  h.entityNameKey = "common_milestone";
  h.collection.registerCells = [](ui::CollectionView& view) {
    registerSettingsCell<MilestoneCell>(view, "MilestoneCell");
    registerSettingsCell<CreateNewCCell>(view, "CreateNewCCell");
    registerSettingsCell<FooterCCell>(view, "FooterCCell");
    registerSettingsCell<TwoChoiceRadioButtonCell>(view, "TwoChoiceRadioButtonCell");
    // This cell's constructor takes no parent, and its type is known only in this file, so it gets
    // a factory of its own.
    view.registerCell("MilestoneFilteringTechniqueCell", [] { return new MilestoneFilteringTechniqueCell; });
  };
  h.collection.cellProvider = milestoneCellProvider(weak);
  h.collection.layout = milestoneListLayout;
  // The adapter keeps the data source.
  h.collection.setDataSource = [weak](std::shared_ptr<ui::DiffableDataSource> source) {
    if (auto a = weak.lock()) a->dataSource = std::move(source);
  };
  // Joins the adapter's requests to the controller's editing and removal. The subscriptions live
  // in the caller's bag and end with it.
  h.connect = [weak](std::function<void(std::optional<AnyHashable>)> edit, std::function<void(AnyHashable)> remove,
                     rx::DisposeBag& bag) {
    auto a = weak.lock();
    if (!a) return;
    a->didIndicateToCreateOrEditEntity.asObservable()
        .subscribe([edit](const EntityInView<MilestoneViewModel>& e) {
          // A request without a milestone is passed on as an empty value, which asks for the
          // editor of a new one.
          edit(e.entity ? std::optional<AnyHashable>(AnyHashable(*e.entity)) : std::nullopt);
        })
        .disposed(bag);
    a->didIndicateToDeleteEntity.asObservable()
        .subscribe([remove](const EntityInView<MilestoneViewModel>& e) {
          // Unlike editing, removal needs a milestone; a request without one is dropped.
          if (e.entity) remove(AnyHashable(*e.entity));
        })
        .disposed(bag);
  };
  h.makeEditor = [genericScheduler, makeForm, dateSelection](
                     const std::optional<AnyHashable>& entity) -> std::shared_ptr<SettingsFormViewController> {
    // Each editor gets a fresh form from the factory. Without a factory or a form the result is
    // null, and the caller has to expect that.
    auto form = makeForm ? makeForm() : nullptr;
    if (!form) return nullptr;
    std::optional<MilestoneViewModel> shown;
    // An entity of another type is treated like none, so the form is configured without a
    // milestone.
    if (entity)
      if (const auto* m = entity->as<MilestoneViewModel>()) shown = *m;
    form->configureWithMilestone(shown, false);
    return std::make_shared<CreateMilestoneViewController>(genericScheduler, form, dateSelection);
  };
  // Saves and deletions take the same way into the adapter; the payload's transaction mode tells
  // them apart.
  h.store = [weak](const EntityPayload& payload) {
    if (auto a = weak.lock()) a->entityModificationSubject.onNext(payload);
  };
  h.deletionPayload = [](const AnyHashable& entity) {
    return entityPayload(entity, EntityType::milestone, TransactionMode::delete_);
  };
  // bindRelays() starts the loads as well, so a preselection made after this hook comes too late
  // for the first of them.
  h.bind = [weak] {
    if (auto a = weak.lock()) a->bindRelays();
  };
  h.editsInInspector = [weak](bool inInspector) {
    if (auto a = weak.lock()) a->editorInInspector = inInspector;
  };
  // The window's add-new follows the same right as the create card.
  h.connectPermissions = [weak](std::function<void(bool)> show, rx::DisposeBag& bag) {
    auto a = weak.lock();
    if (!a) return;
    a->userPermissionsRelay.asObservable()
        .subscribe([show = std::move(show)](const PermissionAwareEntity& permissions) {
          // Called with false as well as true, so losing the write permission takes add-new away
          // again.
          show(std::find(permissions.permissions.begin(), permissions.permissions.end(), Permission::write) !=
               permissions.permissions.end());
        })
        .disposed(bag);
  };
  return h;
}

}  // namespace

// ---- the form

CreateMilestoneViewController::CreateMilestoneViewController(rx::SchedulerPtr genericScheduler,
                                                             std::shared_ptr<CreateMilestoneAdapter> form,
                                                             DateSelectionVCFactory dateFactory)
    : SettingsFormViewController(std::move(genericScheduler), form, milestoneFormHooks(form)),
      createMilestoneAdapter(std::move(form)),
      dateSelectionVCFactory(std::move(dateFactory)) {
  // The parameter has been moved into the member by now, so the bridge is made from the member.
  // The controller keeps the bridge, and one bridge serves each picker it opens.
  dateBridge_ = std::make_shared<ReleaseDateBridge>(createMilestoneAdapter);
}

void CreateMilestoneViewController::configureBindings() {
  SettingsFormViewController::configureBindings();
  // The bag that holds the subscription belongs to this controller, so a strong reference in the
  // closure would keep the controller alive for good.
  auto weak = std::weak_ptr<CreateMilestoneViewController>(
      std::static_pointer_cast<CreateMilestoneViewController>(weakSelf().lock()));
  createMilestoneAdapter->didIndicateToSelectDate.asObservable()
      .observeOn(rx::MainScheduler::instance())
      .subscribe([weak](const std::optional<platform::docdb::Timestamp>& date) {
        if (auto self = weak.lock()) self->presentDateSelection(date);
      })
      .disposed(disposeBag);
}

// Opens the picker on the form's present date, or without a start date when it has none. The
// choice comes back through the bridge and not through this method. Without a factory, or when the
// factory returns null, nothing is shown.
void CreateMilestoneViewController::presentDateSelection(const std::optional<platform::docdb::Timestamp>& date) {
  if (!dateSelectionVCFactory) return;
  auto picker = dateSelectionVCFactory();
  if (!picker) return;
  picker->dateSelectionAdapter->startDate =
      date ? std::optional<Date>(static_cast<Date>(date->seconds())) : std::nullopt;
  picker->dateSelectionAdapter->dateSelectionMode = SelectAnyDate{};
  picker->presentationStyle = ViewControllerPresentation::viaPageSheet;
  // The pointer is first cast back to the type it was created with and only then to the interface.
  // From a type-erased pointer, a direct cast to a base class is not sure to give the right
  // address.
  picker->delegate = std::static_pointer_cast<DateSelectionDelegate>(
      std::static_pointer_cast<ReleaseDateBridge>(dateBridge_));
  picker->workflow = ViewWorkflow::createLinkedEntity;
  // Has to follow the assignment of the workflow, which it hands on to the picker's adapters.
  picker->applyWorkflowToAdapters();
  auto nav = std::make_shared<ui::NavigationController>(picker);
  nav->modalPresentationStyle = ui::PresentationStyle::formSheet;
  // The sheet gets its wide size only when the list is at least 700 scaled points across. On a
  // narrower list, or with no list, the presentation's own size applies.
  if (mainCollectionView && mainCollectionView->width() >= scaledPoints(700))
    nav->preferredContentSize = QSize(scaledPoints(816), scaledPoints(480));
  datePicker_ = picker;
  present(nav, true);
}

// ---- the list

ManageMilestonesViewController::ManageMilestonesViewController(rx::SchedulerPtr genericScheduler,
                                                               std::shared_ptr<ManageMilestonesAdapter> adapter,
                                                               FormFactory makeForm, DateSelectionVCFactory dateFactory)
    : SettingsListViewController(genericScheduler, adapter,
                                 milestoneListHooks(adapter, genericScheduler, std::move(makeForm), std::move(dateFactory))),
      manageMilestonesAdapter(std::move(adapter)) {}

void ManageMilestonesViewController::setupViews() {
  // The base goes first, since the list view is used right after it.
  SettingsListViewController::setupViews();
  ui::CollectionView* list = mainCollectionView;
  // The list keeps these closures, so they hold the adapter weakly. Without an adapter the answer
  // to shouldSelectItem is false and taps change nothing.
  std::weak_ptr<ManageMilestonesAdapter> weak = manageMilestonesAdapter;
  // Picking for a key or a filter selects cards; managing opens them.
  list->shouldSelectItem = [weak](ui::IndexPath p) {
    auto a = weak.lock();
    return a && a->collectionViewShouldSelectItem(p);
  };
  // One rule answers both questions, so a card that cannot be ticked cannot be unticked by a tap
  // either.
  list->shouldDeselectItem = list->shouldSelectItem;
  list->didSelectItem = [weak](ui::IndexPath p) {
    if (auto a = weak.lock()) a->collectionViewDidSelectItem(p);
  };
  list->didDeselectItem = [weak](ui::IndexPath p) {
    if (auto a = weak.lock()) a->collectionViewDidDeselectItem(p);
  };
  list->allowsMultipleSelection = false;
  if (workflow == ViewWorkflow::selectEntity || workflow == ViewWorkflow::filterCreation) {
    // Picking for a key allows several cards from the start. A filter begins with one, and
    // mainViewSelectionStatus adjusts that as the technique changes: anchoring asks for single
    // selection, selection for multiple.
    list->allowsMultipleSelection = workflow == ViewWorkflow::selectEntity;
    // Only the two picking workflows get a done button; it leads to didSelectDone().
    addPrimaryActionButton(true, PrimaryActionType::done, false, true);
  }
}

void ManageMilestonesViewController::configureBindings() {
  SettingsListViewController::configureBindings();
  std::weak_ptr<ManageMilestonesViewController> weak =
      std::static_pointer_cast<ManageMilestonesViewController>(weakSelf().lock());
  auto main = rx::MainScheduler::instance();
  // A plain reference is enough while the bindings are set up, because the controller owns the
  // adapter. The closures below do not capture it.
  auto& a = *manageMilestonesAdapter;
  // The adapter decides what is selected, and the views follow: the list's own selection is set
  // first, then the look of the card.
  a.selectionSubject.asObservable()
      .observeOn(main)
      .subscribe([weak](const CellSelection& s) {
        auto self = weak.lock();
        if (!self || !self->mainCollectionView) return;
        ui::CollectionView* list = self->mainCollectionView;
        if (s.selected)
          list->selectItem(s.indexPath);
        else
          list->deselectItem(s.indexPath);
        // A card scrolled out of view has no cell, and some cells are not selectable; in both
        // cases the cast gives null and only the list's selection changes.
        if (auto* cell = dynamic_cast<SelectableCell*>(list->cellForItem(s.indexPath)))
          s.selected ? cell->selectCell() : cell->deselectCell();
      })
      .disposed(disposeBag);
  a.mainViewSelectionStatus.asObservable()
      .observeOn(main)
      .subscribe([weak](MainViewSelectionStatus status) {
        auto self = weak.lock();
        if (!self || !self->mainCollectionView) return;
        // Both other statuses turn multiple selection off. Whether a card may be selected at all
        // is decided by shouldSelectItem.
        self->mainCollectionView->allowsMultipleSelection = status == MainViewSelectionStatus::allowsMultipleSelection;
      })
      .disposed(disposeBag);
  // A milestone picked before any method takes "has": the methods' row shows it.
  a.filteringMethodRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](FilteringMethod method) {
        auto self = weak.lock();
        // The workflow is checked at each value and not at binding time, so a workflow set later
        // still counts.
        if (!self || !self->mainCollectionView || self->workflow != ViewWorkflow::filterCreation) return;
        using S = ManageMilestonesSection;
        // All three sections are tried because the technique decides which of them has a row. A
        // section without a visible row yields no cell and is passed over.
        for (S section : {S::designationFilteringMethods, S::selectionFilteringMethods, S::anchorFilteringMethods})
          if (auto* row = dynamic_cast<TwoChoiceRadioButtonCell*>(
                  self->mainCollectionView->cellForItem({static_cast<int>(section), 0})))
            row->selectChoice(method);
      })
      .disposed(disposeBag);
  // The payload is built on the generic scheduler, behind the ticks already queued there. The flag
  // itself is not used; its arrival is the signal. A screen without an observer, such as one that
  // only manages milestones, ignores it.
  a.autoApplyFilter.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](bool) {
        auto self = weak.lock();
        if (self && self->milestonesSelectionObserver) self->milestonesSelectionObserver(self->selectionPayload());
      })
      .disposed(disposeBag);
  // Errors from loads and transactions can arise off the GUI thread, so the alert is moved to the
  // main scheduler first.
  a.errorAlerts.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::exception_ptr& e) {
        if (auto self = weak.lock()) showErrorAlert(*self, e);
      })
      .disposed(disposeBag);
  a.infoAlert.asObservable()
      .observeOn(main)
      .subscribe([weak](const InfoAlert& alert) {
        if (auto self = weak.lock()) showInfoAlert(*self, alert);
      })
      .disposed(disposeBag);
}

namespace {

// Collects the choice for both the done button and a filter that applies itself. It has to run
// where the ticks and lists are changed, on the generic scheduler.
EntityPayload milestoneSelection(const ManageMilestonesAdapter& a) {
  EntityPayload p;
  // An ephemeral entity takes the place of the ticked milestones: it is sent alone and flagged,
  // and activeItemIds is not looked at.
  if (auto ephemeral = a.ephemeralEntityRelay.value()) {
    p.data.emplace_back(*ephemeral);
    p.isEphemeralEntity = true;
  } else {
    // Kept in a named variable because the loop below takes the addresses of its two lists.
    const auto lists = a.entityLists();
    for (const auto* list : {&lists.primary, &lists.secondary})
      for (const auto& m : *list)
        if (a.activeItemIds->contains(m.id)) p.data.emplace_back(m);
  }
  p.entityType = EntityType::milestone;
  // The method travels with the milestones, since a filter needs both. An empty selection still
  // gives a payload with the method, which is how a choice without milestones is reported.
  p.filteringMethod = a.filteringMethodRelay.value();
  p.requester = a.dataSelectionRequester;
  p.wizardStep = a.wizardStep;
  p.navigationIntent = NavigationIntent::goForward;
  p.transactionMode = TransactionMode::createOrUpdate;
  return p;
}

}  // namespace

// The work is in a free function that needs just the adapter, so didSelectDone() can use it
// without holding the controller.
EntityPayload ManageMilestonesViewController::selectionPayload() const { return milestoneSelection(*manageMilestonesAdapter); }

void ManageMilestonesViewController::didSelectDone() {
  if (!milestonesSelectionObserver) return;
  // Ticks reach the adapter on the generic scheduler: the choice is read there,
  // behind the last one, and reported on the GUI thread.
  auto observer = milestonesSelectionObserver;
  // The task captures the adapter and a copy of the observer, not the controller, so the choice is
  // still reported if the screen closes before the task runs.
  auto adapter = manageMilestonesAdapter;
  genericScheduler->schedule([observer, adapter] {
    // The payload is complete before it changes threads; the GUI task gets its own copy and does
    // not read the adapter again.
    EntityPayload chosen = milestoneSelection(*adapter);
    rx::MainScheduler::instance()->schedule([observer, chosen = std::move(chosen)] { observer(chosen); });
  });
}

}  // namespace tavrine
