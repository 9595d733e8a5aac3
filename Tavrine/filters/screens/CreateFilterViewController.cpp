/*
 * Runs the filter editor as a thin view over a shared CreateFilterAdapter. Row taps, typed names
 * and editor selections go into the adapter; its relays come back on the main scheduler to redraw
 * rows, open an editor, save, delete or close. Sections are addressed by their enum value
 * throughout, so the collection view keeps one section for each, even if it has no row. One editor
 * at a time sits in the right pane, and shownSection_ and shownEditor_ record which. setupViews
 * needs the widgets made by loadView, and viewWillDismiss ends the editor and unbinds the adapter.
 */
#include "Tavrine/filters/screens/CreateFilterViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "Tavrine/filters/screens/FilterSummaryViewController.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableSnapshot.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using S = CreateFilterSection;
using platform::strings::localized;

// ---- the row

void FilterOptionCell::buildLayout() {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(scaledPoints(15), 0, scaledPoints(15), 0);
  sortAndFilterLabel = new TavrineLabel(this);
  QFont bold = sortAndFilterLabel->font();
  bold.setBold(true);
  sortAndFilterLabel->setFont(bold);
  selectedSortAndFilter = new TavrineLabel(this);
  selectedSortAndFilter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  selectedSortAndFilter->setForegroundRole(QPalette::PlaceholderText);
  selectedSortAndFilter->setMinimumWidth(0);
  // With an ignored width hint and a minimum of 0, a long description cannot widen the row; the
  // label takes whatever the title leaves.
  selectedSortAndFilter->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(sortAndFilterLabel);
  layout->addWidget(selectedSortAndFilter, 1);
  // setSelected changes only the background role, and Qt paints that role only when the widget
  // fills its own background.
  setAutoFillBackground(true);
}

void FilterOptionCell::configure(const FilterOptionViewModel& model) {
  viewModel = model;
  sortAndFilterLabel->setText(QString::fromStdString(model.name));
  const QString text = QString::fromStdString(model.shortDescription);
  // The text is cut to half the row's width but to no less than 40 pixels: a row 300 wide allows
  // 150, one 60 wide allows 40. The tooltip carries the model's longer description.
  selectedSortAndFilter->setText(fontMetrics().elidedText(text, Qt::ElideRight, std::max(40, width() / 2)));
  selectedSortAndFilter->setToolTip(QString::fromStdString(model.description));
}

// Both labels switch to the highlighted text colour to stay readable on the highlight. On
// deselection the value returns to the placeholder colour set in buildLayout, not to the title's
// colour.
void FilterOptionCell::setSelected(bool selected) {
  BaseCollectionViewCell::setSelected(selected);
  setBackgroundRole(selected ? QPalette::Highlight : QPalette::Base);
  const auto text = selected ? QPalette::HighlightedText : QPalette::Text;
  sortAndFilterLabel->setForegroundRole(text);
  selectedSortAndFilter->setForegroundRole(selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
}

// ---- the screen

CreateFilterViewController::CreateFilterViewController(std::shared_ptr<CreateFilterAdapter> adapter,
                                                       rx::SchedulerPtr genericScheduler, Factories factories)
    : BaseViewController(std::move(genericScheduler), "GenericCreateTableVC"),
      createFilterAdapter(std::move(adapter)),
      factories_(std::move(factories)) {}

CreateFilterViewController::~CreateFilterViewController() = default;

// Builds the widgets only; texts, handlers and visibility come later in setupViews. Parents own
// the widgets under Qt's rules, so the QPointer members turn null by themselves when the view is
// destroyed.
void CreateFilterViewController::loadView() {
  auto* root = new QWidget;
  auto* layout = new QHBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* form = new QWidget(root);
  // The form's width is fixed and the detail side is added with stretch 1, so extra window width
  // goes to the editor.
  form->setFixedWidth(scaledPoints(400));
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, scaledPoints(10), 0, scaledPoints(10));
  // The name is typed here: a one-field editor beside the rows would only hide it.
  nameField = new QLineEdit(form);
  nameField->setObjectName("filterNameField");
  nameField->setPlaceholderText(QString::fromStdString(localized("filter_name_placeholder") + "*"));
  auto* nameRow = new QHBoxLayout;
  nameRow->setContentsMargins(scaledPoints(15), 0, scaledPoints(15), scaledPoints(8));
  nameRow->addWidget(nameField);
  column->addLayout(nameRow);
  keysInScopeView = new LinkLabel(form);
  keysInScopeView->setContentsMargins(scaledPoints(15), 0, scaledPoints(15), scaledPoints(5));
  // Once counted, the notice is a link to the keys it counts, in a window of their own.
  QObject::connect(keysInScopeView, &QLabel::linkActivated, form, [adapter = std::weak_ptr(createFilterAdapter)] {
    // The ids are read at the moment of the click, so the window opens on the adapter's current
    // keys rather than on those known when the view was built.
    if (auto a = adapter.lock()) SceneRouter::requestSceneSessionActivation(openInScopeKeysActivity(a->inScopeKeyIds));
  });
  column->addWidget(keysInScopeView);
  mainCollectionView = new ui::CollectionView(form);
  column->addWidget(mainCollectionView, 1);
  footerLabel = new QLabel(form);
  footerLabel->setWordWrap(true);
  footerLabel->setContentsMargins(scaledPoints(15), scaledPoints(5), scaledPoints(15), scaledPoints(5));
  column->addWidget(footerLabel);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(scaledPoints(15), 0, scaledPoints(15), 0);
  deleteButton = new QPushButton(QString::fromStdString(localized("common_delete")), form);
  saveButton = new QPushButton(QString::fromStdString(localized("common_save")), form);
  saveButton->setDefault(true);
  buttons->addWidget(deleteButton);
  buttons->addStretch(1);
  buttons->addWidget(saveButton);
  column->addLayout(buttons);
  layout->addWidget(form);

  auto* line = new QFrame(root);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);

  auto* detail = new QWidget(root);
  auto* detailColumn = new QVBoxLayout(detail);
  detailColumn->setContentsMargins(0, scaledPoints(10), 0, 0);
  editorTitle = new QLabel(detail);
  QFont big = editorTitle->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.2);
  editorTitle->setFont(big);
  editorTitle->setWordWrap(true);  // a narrow window keeps the whole title
  editorTitle->setContentsMargins(scaledPoints(15), 0, scaledPoints(15), scaledPoints(5));
  detailColumn->addWidget(editorTitle);
  editorPanel = new QWidget(detail);
  // embed() adds editor views through this layout, so the panel must have one before the first
  // editor is shown.
  auto* panelLayout = new QVBoxLayout(editorPanel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  detailColumn->addWidget(editorPanel, 1);
  layout->addWidget(detail, 1);
  setView(root);
}

// Fills the widgets from the adapter and connects them to it. The list's handlers hold the adapter
// weakly, so the view does not prolong its life.
void CreateFilterViewController::setupViews() {
  // Handed over before the row and button queries at the end of this method, so the adapter
  // answers them knowing its workflow.
  createFilterAdapter->workflow = workflow;
  auto* view = mainCollectionView.data();
  view->registerCell("FilterOptionCell", [] { return loadCellFromNib<FilterOptionCell>(); });
  view->setLayoutProvider([](int, const ui::AnyHashable&) { return ui::SectionLayout::list(scaledPoints(55)); });
  std::weak_ptr<CreateFilterAdapter> weakAdapter = createFilterAdapter;
  // A row shows what the adapter gives for its section.
  view->setCellProvider(makeCellProvider(weakAdapter, [](const std::shared_ptr<CreateFilterAdapter>& a,
                                                         ui::CollectionViewCell& cell, const ui::AnyHashable& item,
                                                         const CellPlace& place) {
    // The section index is turned back into its enum value; an index that matches none leaves the
    // cell as it is.
    const auto section = createFilterSection(place.path.section);
    if (!section) return;
    configureBoundCell(cell, item, cellBinding<FilterOptionCell>([&](FilterOptionCell& option) {
                         const auto row = a->row(*section);
                         // A row is a variant, and only the option alternative fits this cell;
                         // reloadRows lists items by the same test.
                         if (const auto* m = std::get_if<FilterOptionViewModel>(&row)) option.configure(*m);
                       }));
  }));
  view->allowsSelection = true;
  view->allowsMultipleSelection = false;
  // A tap does not open an editor directly. The adapter decides, and its answer arrives through
  // displayFilterScreenRelay.
  view->didSelectItem = [weakAdapter](ui::IndexPath path) {
    auto a = weakAdapter.lock();
    if (auto section = createFilterSection(path.section); a && section) a->didSelectRow(*section);
  };

  // Purposes other than create and update give an empty title.
  const std::string title = viewPurpose == ViewPurpose::create   ? localized("create_filter")
                            : viewPurpose == ViewPurpose::update ? localized("edit_filter")
                                                                 : std::string();
  setTitle(title);
  if (!navBarView) navBarView = NavBarView::loadFromNib();
  navBarView->setTitle(title, false);
  navigationItem().setTitleView(navBarView);
  addCloseButton(false, true, false);

  keysInScopeView->setVisible(workflow == ViewWorkflow::manageEntity);
  keysInScopeView->setText(QString::fromStdString(platform::strings::localizedFormat("selected_number_of_keys_for_task", {""})));
  // The collection view is the context object of the connections that capture this, so Qt drops
  // them when that view is destroyed.
  QObject::connect(saveButton, &QPushButton::clicked, view, [this] { didSelectDone(); });
  QObject::connect(deleteButton, &QPushButton::clicked, view, [this] { didRequestDelete(); });
  editorTitle->setText(QString::fromStdString(localized("choose_filter_criterion")));
  // The name is set before textChanged is connected, so filling the field is not reported as
  // typing. setText also clears the field's modified flag, which holdsUnsavedWork() relies on.
  nameField->setText(QString::fromStdString(createFilterAdapter->formFilterName));
  // An in-memory filter is not named here, so its field is hidden; confirmLeavingWithoutSaving()
  // likewise asks no name of it.
  nameField->setVisible(!createFilterAdapter->inMemoryFilter);
  std::weak_ptr<CreateFilterAdapter> form = createFilterAdapter;
  // Typed text travels through the same subject as the editors' selections. The type notAnEntity
  // marks the payload as plain text instead of records.
  QObject::connect(nameField, &QLineEdit::textChanged, view, [form](const QString& text) {
    EntityPayload payload;
    payload.data = {ui::AnyHashable(text.toStdString())};
    payload.entityType = EntityType::notAnEntity;
    if (auto a = form.lock()) a->selectedEntitySubject.onNext(payload);
  });
  reloadRows();
  updateButtons();
}

// Rebuilds the rows and the footer from the adapter's present state. It does not restore the
// selected row; the reloadSections handler does that afterwards.
void CreateFilterViewController::reloadRows() {
  const auto& a = *createFilterAdapter;
  auto snapshot = std::make_shared<ui::DiffableSnapshot>();
  // Sections without a row are added too, so that index and enum value stay equal. If section 3
  // has nothing to show, the row of section 4 is still at {4, 0}; skipping empty sections would
  // move it to {3, 0} and break each lookup by enum value.
  for (int s = 0; s < kCreateFilterSectionCount; ++s) snapshot->appendSections({ui::AnyHashable(s)});
  // The name has its field above the rows.
  for (int s = 0; s < kCreateFilterSectionCount; ++s)
    if (s != static_cast<int>(S::filterName) && std::holds_alternative<FilterOptionViewModel>(a.row(static_cast<S>(s))))
      snapshot->appendItems({ui::AnyHashable(s)}, ui::AnyHashable(s));
  // An item is just its section number, so a row whose text alone changed gives an equal snapshot.
  // reloadData() makes the rows take their content from the adapter again.
  mainCollectionView->applySnapshot(snapshot);
  mainCollectionView->reloadData();
  // This section feeds the label under the list. When it holds no footer model the label is
  // hidden, and its old text does not matter.
  const auto footer = a.row(S::howToSaveFilter);
  const auto* note = std::get_if<FooterViewModel>(&footer);
  footerLabel->setVisible(note != nullptr);
  if (note) footerLabel->setText(QString::fromStdString(note->callout));
}

void CreateFilterViewController::updateButtons() {
  saveButton->setEnabled(createFilterAdapter->isFormValid());
  deleteButton->setVisible(createFilterAdapter->isDeletable());
}

// Subscribes to the adapter's relays, with each subscription held in disposeBag. Delivery is moved
// to the main scheduler because the handlers touch widgets.
void CreateFilterViewController::configureBindings() {
  const auto main = rx::MainScheduler::instance();
  // The handlers hold the screen weakly and lock it per event: a strong pointer would form a cycle
  // through disposeBag, and an event already queued may arrive after the screen has gone.
  auto self = [weak = weakSelf()] { return std::static_pointer_cast<CreateFilterViewController>(weak.lock()); };
  auto& a = *createFilterAdapter;
  a.displayFilterScreenRelay.asObservable().observeOn(main).subscribe([self](const std::optional<S>& section) {
    auto me = self();
    if (!me) return;
    // An empty section only forgets which row is open; the editor stays in the pane. The next
    // choice, even of the same row, then passes the check below and builds a new editor.
    if (!section) {
      me->shownSection_.reset();
      return;
    }
    // A second choice of the shown row keeps its editor.
    if (me->shownSection_ == section) return;
    me->displayCriterionEditor(*section);
  }).disposed(disposeBag);
  a.reconfigureCell.asObservable().observeOn(main).subscribe([self](const std::pair<S, FilterOptionViewModel>& p) {
    auto me = self();
    if (!me) return;
    // Refreshes one row in place without a reload. The cast gives null when there is no cell of
    // this kind at that place, and the update is then skipped.
    if (auto* cell = dynamic_cast<FilterOptionCell*>(me->mainCollectionView->cellForItem({static_cast<int>(p.first), 0})))
      cell->configure(p.second);
  }).disposed(disposeBag);
  // The list of changed sections is ignored and all rows are rebuilt. The open editor's row is
  // then selected again, so the list keeps matching the pane.
  a.reloadSections.asObservable().observeOn(main).subscribe([self](const std::vector<S>&) {
    if (auto me = self()) {
      me->reloadRows();
      if (me->shownSection_) me->mainCollectionView->selectItem({static_cast<int>(*me->shownSection_), 0});
    }
  }).disposed(disposeBag);
  a.validForm.asObservable().observeOn(main).subscribe([self](bool) {
    if (auto me = self()) me->updateButtons();
  }).disposed(disposeBag);
  a.saveAndCloseView.asObservable().observeOn(main).subscribe([self](const std::pair<SaveAndClose, EntityPayload>& p) {
    if (auto me = self()) me->handleSaveAndClose(p.first, p.second);
  }).disposed(disposeBag);
  // The count becomes the link that loadView connected. The text is escaped because the label
  // reads it as rich text, where a character such as < would be taken for markup.
  a.numberOfKeysInScopeTitle.asObservable().observeOn(main).subscribe([self](const std::string& text) {
    if (auto me = self())
      me->keysInScopeView->setText("<a href=\"keys\">" + QString::fromStdString(text).toHtmlEscaped() + "</a>");
  }).disposed(disposeBag);
  // Nothing is deleted until the confirmation's handler runs. The handler carries its own copy of
  // the payload and a weak pointer, since the screen may be gone by the time the user answers.
  a.didRequestToDeleteFilter.asObservable().observeOn(main).subscribe([self](const EntityPayload& payload) {
    auto me = self();
    if (!me) return;
    std::weak_ptr<CreateFilterViewController> weak = me;
    showDeleteConfirmation(
        *me, platform::strings::localizedFormat("confirm_delete_entity_description", {localized("common_filter")}),
        [weak, payload](const ui::AlertAction&) {
          auto screen = weak.lock();
          if (!screen) return;
          // The opener is told before the screen closes, the same order as in handleSaveAndClose.
          if (screen->entityModificationObserver) screen->entityModificationObserver(payload);
          screen->closeView(nullptr);
        });
  }).disposed(disposeBag);
  // Bound last, so whatever the adapter emits while binding finds the subscriptions above in
  // place.
  a.bind();
}

// The payload goes out before closing, while the screen is still whole. An unset observer is
// skipped, but the closing choices still close; closeWithoutSave drops the payload.
void CreateFilterViewController::handleSaveAndClose(SaveAndClose choice, const EntityPayload& payload) {
  switch (choice) {
    case SaveAndClose::saveOnly:
      if (entityModificationObserver) entityModificationObserver(payload);
      break;
    case SaveAndClose::saveAndClose:
      if (entityModificationObserver) entityModificationObserver(payload);
      closeView(nullptr);
      break;
    case SaveAndClose::closeWithoutSave: closeView(nullptr); break;
  }
}

// Does not close the screen itself: that happens when the adapter emits on saveAndCloseView and
// handleSaveAndClose acts on the choice.
void CreateFilterViewController::didSelectDone() { createFilterAdapter->save(); }

void CreateFilterViewController::didRequestDelete() { createFilterAdapter->requestDelete(); }

// Before the view is loaded nothing can have been typed, so the answer is no. A name changed and
// then put back, such as Foo to Foox to Foo, is marked modified yet equals the registered name and
// does not count as unsaved.
bool CreateFilterViewController::holdsUnsavedWork() {
  if (!isViewLoaded()) return false;
  if (createFilterAdapter->holdsEdits()) return true;
  // The form learns a keystroke a moment later: the field itself tells.
  return nameField && nameField->isVisible() && nameField->isModified() &&
         nameField->text().toStdString() != createFilterAdapter->formRegisteredFilter.name;
}

// The flag is worked out afresh at the moment of leaving. With nothing unsaved the base class
// handles the exit; otherwise the alert offers to leave without saving, and to save when that is
// possible.
void CreateFilterViewController::confirmLeavingWithoutSaving() {
  hasUnsavedChanges = holdsUnsavedWork();
  if (!hasUnsavedChanges) {
    BaseViewController::confirmLeavingWithoutSaving();
    return;
  }
  // The alert's handlers run after this method has returned, so they check a guarded pointer
  // instead of using this.
  QPointer<CreateFilterViewController> guard(this);
  AlertHandler save;
  // The save handler is filled only for an in-memory filter or a name that is not blank. A name of
  // three spaces trims to nothing, so save stays empty.
  const bool named = createFilterAdapter->inMemoryFilter || (nameField && !nameField->text().trimmed().isEmpty());
  if (named)
    save = [guard](const ui::AlertAction&) {
      if (guard) guard->didSelectDone();
    };
  showLeavingWithoutSavingAlert(*this, std::move(save), [guard](const ui::AlertAction&) {
    if (guard) guard->closeView(guard);
  });
}

// Swaps the pane's editor. The old one is told first, while still attached, so its dismissal
// observer can report to the form; then its view leaves the panel and it leaves the child
// controllers. Unparenting the view takes it out of the layout without deleting it.
void CreateFilterViewController::embed(const std::shared_ptr<BaseViewController>& editor, const std::string& title) {
  if (shownEditor_) {
    shownEditor_->viewWillDismiss();
    shownEditor_->view()->hide();
    shownEditor_->view()->setParent(nullptr);
    shownEditor_->removeFromParent();
  }
  shownEditor_ = editor;
  // Set before view() is called below, so a view loaded on that call already finds the split-view
  // style.
  editor->presentationStyle = ViewControllerPresentation::asSplitViewDetail;
  addChild(editor);
  editorPanel->layout()->addWidget(editor->view());
  editor->view()->show();
  editorTitle->setText(QString::fromStdString(title));
}

// Builds a new editor for the section from the form's current choice and puts it in the pane. If
// the factory is missing or returns null, the method returns before the pane, the selection or
// shownSection_ change.
void CreateFilterViewController::displayCriterionEditor(S section) {
  auto& a = *createFilterAdapter;
  std::weak_ptr<CreateFilterAdapter> weakAdapter = createFilterAdapter;
  // Editors get callbacks that hold the adapter weakly: one that outlives the form can still
  // report, but to no effect.
  auto report = [weakAdapter](const EntityPayload& payload) {
    if (auto form = weakAdapter.lock()) form->selectedEntitySubject.onNext(payload);
  };
  auto dismissed = [weakAdapter](ScreenRef) {
    if (auto form = weakAdapter.lock()) form->filterSelectionViewDismissed.onNext(true);
  };
  const auto row = a.row(section);
  const auto* option = std::get_if<FilterOptionViewModel>(&row);
  // A row that is not an option model has no name, so the pane's title is then empty.
  const std::string title = option ? option->name : std::string();
  std::shared_ptr<BaseViewController> editor;
  // Opens a record list. The slot member keeps the editor reachable from outside, while editor is
  // set only on success and carries it to the common steps after the switch.
  const auto openPicker = [&](EntityType type, std::shared_ptr<BaseViewController>& slot,
                              const std::vector<std::string>& ids, FilteringMethod method) {
    if (!factories_.criterionList) return false;
    slot = factories_.criterionList(type, ids, method, report);
    if (!slot) return false;
    editor = slot;
    return true;
  };
  // The panel counterpart of openPicker: the factory reads what it needs from the form itself
  // instead of being given ids and a method.
  const auto openPanel = [&](const CriteriaPanelFactory& make, std::shared_ptr<BaseViewController>& slot) {
    if (!make) return false;
    slot = make(a, report);
    if (!slot) return false;
    editor = slot;
    return true;
  };
  const auto idsOf = [](const auto& records) {
    std::vector<std::string> ids;
    for (const auto& r : records) ids.push_back(r.id);
    return ids;
  };
  switch (section) {
    case S::platform:
      if (!openPicker(EntityType::platform, managePlatformsVC, idsOf(a.filteredPlatforms), a.platformFilteringMethod)) return;
      break;
    case S::tag:
      if (!openPicker(EntityType::tag, manageTagsVC, idsOf(a.filteredTags), a.tagFilteringMethod)) return;
      break;
    case S::feature:
      if (!openPicker(EntityType::feature, manageFeaturesVC, idsOf(a.filteredFeatures), a.featureFilteringMethod)) return;
      break;
    case S::milestone:
      if (!openPicker(EntityType::milestone, manageMilestoneVC, idsOf(a.filteredMilestones), a.milestoneFilteringMethod))
        return;
      break;
    case S::filterSummary: {
      if (!factories_.filterSummary) return;
      filterSummaryVC = factories_.filterSummary();
      // The workflow is set and passed on to the summary's adapters before its adapter is
      // configured with the filter built from the form.
      filterSummaryVC->workflow = ViewWorkflow::filterCreation;
      filterSummaryVC->applyWorkflowToAdapters();
      filterSummaryVC->filterSummaryAdapter->configure(a.buildFilter(false), a.activeFilterSelections, a.transactionMode);
      filterSummaryVC->filterTechniqueObserver = report;
      editor = filterSummaryVC;
      break;
    }
    case S::keyAttributes:
      if (!openPanel(factories_.keyAttributes, keyAttributesVC)) return;
      break;
    case S::keyCreation:
      if (!openPanel(factories_.keyCreation, keyCreationVC)) return;
      break;
    case S::baseValueAttributes:
      if (!openPanel(factories_.baseValueAttributes, baseValueAttributeVC)) return;
      break;
    case S::translationAttributes:
      if (!openPanel(factories_.translationAttributes, translationAttributeVC)) return;
      break;
    // Sections with no editor of their own, such as the filter name, leave the pane as it is.
    default: return;
  }
  // The new editor gets its observer before it is shown. The previous editor still has its own,
  // which embed() sets off by dismissing it.
  editor->viewWillDismissObserver = dismissed;
  // Recorded before the row is selected, so a request for this same section coming back through
  // displayFilterScreenRelay is ignored instead of building a second editor.
  shownSection_ = section;
  mainCollectionView->selectItem({static_cast<int>(section), 0});  // the row follows the pane, however it was opened
  embed(editor, title);
}

// Ends the open editor when the whole screen goes, unlike embed(), which replaces it. With no
// editor open it only clears the section, so calling it twice does no harm.
void CreateFilterViewController::tearDownEditors() {
  if (shownEditor_) {
    // The form is going: the editor's report of its own end is not needed.
    shownEditor_->viewWillDismissObserver = nullptr;
    shownEditor_->viewWillDismiss();
    shownEditor_->removeFromParent();
    shownEditor_.reset();
  }
  shownSection_.reset();
}

// The opener's observer runs first, while editor and adapter are still intact. The editors go
// next, and the adapter is unbound last, after they have ended. shared_from_this() requires the
// screen to be owned by a shared_ptr.
void CreateFilterViewController::viewWillDismiss() {
  if (viewWillDismissObserver) viewWillDismissObserver(shared_from_this());
  tearDownEditors();
  createFilterAdapter->unbind();
}

}  // namespace tavrine
