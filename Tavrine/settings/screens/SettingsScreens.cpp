#include "Tavrine/settings/screens/SettingsScreens.h"

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QPointer>
#include <QTimer>

#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/PanelHosting.h"
#include "Tavrine/ui_kit/SavedNotice.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {

// Lays the collection view out by the hooks and binds its data source.
void buildCollection(ui::CollectionView& list, const SettingsCollectionHooks& hooks) {
  if (hooks.registerCells) hooks.registerCells(list);
  list.setCellProvider(hooks.cellProvider);
  QPointer<ui::CollectionView> guard(&list);
  auto layout = hooks.layout;
  list.setLayoutProvider([guard, layout](int section, const ui::AnyHashable&) {
    return layout(section, guard ? guard->viewport()->width() : 600);
  });
  auto source = std::make_shared<ui::DiffableDataSource>();
  list.setDataSource(source);
  if (hooks.setDataSource) hooks.setDataSource(source);
}

// The screen sits in one of the window's panels, rather than in a plain window.
// The layout is no parent screen of the panels' stacks: it is found through the
// view, and it knows whether one of its panels holds the screen.
bool sitsInPanelLayout(BaseViewController& screen) { return screen.hostingLayout().panelHosting(screen).has_value(); }

// Return in a field of the form ends its editing: the field lets the keyboard go,
// and Qt gives it to nobody, so the Escape that should close the form reached no
// screen. The form itself keeps the keyboard instead (its Escape and Return work).
void keepTheKeyboardWhenAFieldLetsItGo(QWidget* form, std::function<bool()> inInspector) {
  QPointer<QWidget> root = form;
  QObject::connect(qApp, &QApplication::focusChanged, form, [root, inInspector](QWidget* old, QWidget* now) {
    if (now || !old || !root || !root->isAncestorOf(old)) return;
    QTimer::singleShot(0, root, [root, inInspector] {
      if (QApplication::focusWidget() || !root->isVisible() || !root->window()->isActiveWindow() || !inInspector()) return;
      root->setFocus(Qt::OtherFocusReason);
    });
  });
}

}  // namespace

// ---- the list

SettingsListViewController::SettingsListViewController(rx::SchedulerPtr genericScheduler,
                                                       std::shared_ptr<TavrineViewAdapter2> listAdapter,
                                                       SettingsListHooks h)
    : GenericCollectionVC(std::move(genericScheduler)), hooks(std::move(h)) {
  manageEntityAdapter = std::move(listAdapter);
  // Tells the lists of platforms, tags, ... apart where only the class is seen.
  setObjectName(QString::fromStdString(hooks.entityNameKey));
}

static bool selecting(ViewWorkflow workflow) {
  return workflow == ViewWorkflow::selectEntity || workflow == ViewWorkflow::filterCreation;
}

void SettingsListViewController::openForSelection(const std::set<std::string>& alreadyChosen,
                                                  std::function<void(const EntityPayload&)> selectionObserver) {
  workflow = ViewWorkflow::selectEntity;
  applyWorkflowToAdapters();
  presentationStyle = ViewControllerPresentation::viaPageSheet;
  entitySelectionObserver = std::move(selectionObserver);
  if (hooks.preselect) hooks.preselect(alreadyChosen);
}

void SettingsListViewController::openForFilterCreation(const std::set<std::string>& chosen, FilteringMethod method,
                                                       FilteringChoice choice,
                                                       std::function<void(const EntityPayload&)> selectionObserver) {
  workflow = ViewWorkflow::filterCreation;
  applyWorkflowToAdapters();
  entitySelectionObserver = std::move(selectionObserver);
  filteringChoice_ = std::move(choice);
  if (hooks.preselect) hooks.preselect(chosen);
  if (hooks.setFilteringMethod) hooks.setFilteringMethod(method);
}

void SettingsListViewController::reportSelection() {
  if (!entitySelectionObserver || !hooks.selectionPayload) return;
  // Ticks reach the adapter on the generic scheduler: the choice is read there,
  // behind the last one, and reported on the GUI thread. The adapter is kept
  // until then, as a picker closes meanwhile.
  auto observer = entitySelectionObserver;
  auto payload = hooks.selectionPayload;
  auto adapter = manageEntityAdapter;
  genericScheduler->schedule([observer, payload, adapter] {
    EntityPayload chosen = payload();
    rx::MainScheduler::instance()->schedule([observer, chosen = std::move(chosen)] { observer(chosen); });
  });
}

void SettingsListViewController::setupViews() {
  GenericCollectionVC::setupViews();
  if (filteringChoice_ && twoChoiceRadioButtonSelector) {
    // Has or has not, over the cards; the method the form holds shows chosen.
    auto* box = new QVBoxLayout(twoChoiceRadioButtonSelector);
    box->setContentsMargins(0, 0, 0, 0);
    twoChoiceRadioButton = new TwoChoiceRadioButton(twoChoiceRadioButtonSelector);
    twoChoiceRadioButton->setObjectName("filteringMethodChoice");
    twoChoiceRadioButton->setFilteringMethods(filteringChoice_->first, filteringChoice_->firstTitle,
                                              filteringChoice_->second, filteringChoice_->secondTitle);
    if (hooks.filteringMethodDelegate) twoChoiceRadioButton->delegate = hooks.filteringMethodDelegate();
    box->addWidget(twoChoiceRadioButton);
    twoChoiceRadioButtonSelector->show();
    if (allOrNoneSelector) allOrNoneSelector->hide();
  }
  // A list that manages its records is the window's screen: the window shows its title.
  if (workflow == ViewWorkflow::manageEntity) showsItsTitleInMacToolbar = true;
  setTitle(localized(hooks.titleKey));
  ui::CollectionView* list = mainCollectionView;
  buildCollection(*list, hooks.collection);
  // The search field over the cards; the base screen debounces it into the adapter's search.
  searchBar = new ui::SearchBar(view());
  searchBar->setObjectName("settingsSearchField");
  searchBar->setPlaceholder(localized("title_search"));
  const auto* relay = &searchBarRelay;
  searchBar->textDidChange = [relay](const std::string& text) { relay->accept(text); };
  searchBar->cancelButtonClicked = [relay] { relay->accept(std::string()); };
  if (auto* column = qobject_cast<QBoxLayout*>(view()->layout())) {
    column->insertWidget(0, searchBar);
    searchBar->setContentsMargins(15, 10, 15, 0);
  }
  // Made after the cards, the search and the method's choice would follow them in the Tab
  // order: they go first, as they read, then the cards. (Placed ahead of the list rather than
  // the list behind them: Qt moves a scroll area with its viewport, which may stand anywhere.)
  {
    std::vector<QWidget*> stops{view()};
    const auto stopsIn = [&stops](QWidget* block) {
      if (!block) return;
      int steps = 0;
      for (QWidget* w = block->nextInFocusChain(); w && w != block && ++steps < 1000; w = w->nextInFocusChain())
        if (block->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) stops.push_back(w);
    };
    stopsIn(searchBar);
    if (twoChoiceRadioButton) stopsIn(twoChoiceRadioButton);
    // The screen's own view takes no focus; Qt orders only controls that do.
    const Qt::FocusPolicy policy = view()->focusPolicy();
    view()->setFocusPolicy(Qt::TabFocus);
    for (std::size_t i = 1; i < stops.size(); ++i)
      if (stops[i - 1]->nextInFocusChain() != stops[i]) QWidget::setTabOrder(stops[i - 1], stops[i]);
    view()->setFocusPolicy(policy);
  }
  if (!selecting(workflow)) {
    list->shouldSelectItem = [](ui::IndexPath) { return false; };
    // A card opens its record, the create card a new one: by Return too.
    openCardsByKeyboard(*list);
    return;
  }
  // A picker: each click on a card ticks or unticks it.
  list->allowsMultipleSelection = true;
  list->togglesOnClick = true;
  auto canSelect = hooks.canSelect;
  list->shouldSelectItem = [canSelect](ui::IndexPath p) { return canSelect && canSelect(p); };
  list->shouldDeselectItem = list->shouldSelectItem;
  list->didSelectItem = hooks.didSelect;
  list->didDeselectItem = hooks.didDeselect;
}

void SettingsListViewController::didSelectDone() {
  if (selecting(workflow)) reportSelection();
}

void presentSettingsPicker(BaseViewController& opener, const std::shared_ptr<SettingsListViewController>& picker) {
  if (!picker) return;
  std::weak_ptr<ui::ViewController> weak = opener.weak_from_this();
  picker->viewWillDismissObserver = [weak](BaseViewController::ScreenRef screen) {
    if (auto self = std::dynamic_pointer_cast<BaseViewController>(weak.lock()))
      self->connectedViewDismissedSubject.onNext(screen);
  };
  auto navigation = std::make_shared<ui::NavigationController>(picker);
  navigation->modalPresentationStyle = ui::PresentationStyle::formSheet;
  navigation->preferredContentSize = QSize(591, 444);
  opener.present(navigation, true);
}

void SettingsListViewController::configureBars() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(false, false);
    nav->setToolbarHidden(true, false);
  }
  // Each time it is shown again (a form over it or beside it has closed), the
  // window's toolbar is this list's: Go back leaves the list, add-new adds.
  // Only as a screen of the window's panels: a list in a sheet leaves the window's toolbar alone.
  if (workflow != ViewWorkflow::manageEntity || !hostingLayout().panelHosting(*this)) return;
  auto* toolbar = sceneToolbarController();
  if (!toolbar) return;
  toolbar->removeAllItems();
  toolbar->insertItem(MacToolbarItem::goBack, std::nullopt, *this);
  toolbar->setItemEnabled(MacToolbarItem::goBack, true, *this);
  toolbar->insertItem(MacToolbarItem::addNew, std::nullopt, *this);
  toolbar->setItemEnabled(MacToolbarItem::addNew, addNewBarButton && addNewBarButton->isEnabled(), *this);
}

void SettingsListViewController::configureBindings() {
  GenericCollectionVC::configureBindings();
  auto weak = std::weak_ptr<SettingsListViewController>(
      std::static_pointer_cast<SettingsListViewController>(weakSelf().lock()));
  auto main = rx::MainScheduler::instance();
  if (hooks.connect) {
    hooks.connect(
        [weak, main](std::optional<ui::AnyHashable> entity) {
          main->schedule([weak, entity] {
            if (auto self = weak.lock()) self->openEditorFor(entity);
          });
        },
        [weak, main](ui::AnyHashable entity) {
          main->schedule([weak, entity] {
            if (auto self = weak.lock()) self->confirmDeletion(entity);
          });
        },
        disposeBag);
  }
  // Adding follows the right to write, outside the filter workflow.
  auto added = addAddNewButton(false, false);
  if (hooks.connectPermissions) {
    std::weak_ptr<ui::BarButtonItem> button = added;
    const bool filtering = workflow == ViewWorkflow::filterCreation;
    hooks.connectPermissions(
        [main, button, filtering, weak](bool mayAdd) {
          main->schedule([button, mayAdd, filtering, weak] {
            if (auto b = button.lock()) b->setEnabled(mayAdd && !filtering);
            auto self = weak.lock();
            if (!self || self->workflow != ViewWorkflow::manageEntity || !self->isViewLoaded() ||
                !self->view()->isVisible() || !self->hostingLayout().panelHosting(*self))
              return;
            if (auto* toolbar = self->sceneToolbarController())
              toolbar->setItemEnabled(MacToolbarItem::addNew, mayAdd && !filtering, *self);
          });
        },
        disposeBag);
  }
  if (filteringChoice_) {
    QPointer<TwoChoiceRadioButton> control = twoChoiceRadioButton;
    if (hooks.connectFilteringMethod)
      hooks.connectFilteringMethod(
          [main, control](FilteringMethod method) {
            main->schedule([control, method] {
              if (control) control->showFilteringMethod(method);
            });
          },
          disposeBag);
    if (hooks.connectAutoApply)
      hooks.connectAutoApply(
          [weak] {
            if (auto self = weak.lock()) self->reportSelection();
          },
          disposeBag);
  }
  // Beside the filter editor every change is handed on: no Done.
  const bool besideAnEditor = filteringChoice_ && presentationStyle != ViewControllerPresentation::viaNavigationStack;
  if (selecting(workflow) && !besideAnEditor) addPrimaryActionButton(true, PrimaryActionType::done, true, true);
  if (selecting(workflow)) {
    if (hooks.connectSelection) {
      QPointer<ui::CollectionView> list = mainCollectionView;
      hooks.connectSelection(
          [main, list](const CellSelection& selection) {
            main->schedule([list, selection] {
              if (!list) return;
              if (selection.selected)
                list->selectItem(selection.indexPath, false);
              else
                list->deselectItem(selection.indexPath);
              if (auto* cell = dynamic_cast<SelectableCell*>(list->cellForItem(selection.indexPath))) {
                if (selection.selected)
                  cell->selectCell();
                else
                  cell->deselectCell();
              }
            });
          },
          disposeBag);
    }
  }
  if (hooks.bind) hooks.bind();
}

void SettingsListViewController::didRequestToAddNewEntity(QObject*) { openEditorFor(std::nullopt); }

void SettingsListViewController::openEditorFor(const std::optional<ui::AnyHashable>& entity) {
  if (!hooks.makeEditor) return;
  auto open = openEditor.lock();
  // The stored record's form after a new record's save from the question: the one asked for instead.
  if (openOnceSaved_ && open && open->isSaved() && openOnceSaved_->form.lock() == open) {
    goOnAfterSave(open);
    return;
  }
  if (open && open->presentationStyle == ViewControllerPresentation::asSplitViewInspector && open->isViewLoaded() &&
      open->view()->isVisible() && !open->presentedViewController() && open->holdsTypedText()) {
    std::weak_ptr<SettingsListViewController> weak =
        std::static_pointer_cast<SettingsListViewController>(weakSelf().lock());
    std::weak_ptr<SettingsFormViewController> form = open;
    // Saved, the form gives its place to the one asked for, not to the stored record's.
    AlertHandler save = [weak, form, entity](const ui::AlertAction&) {
      auto self = weak.lock();
      auto f = form.lock();
      if (!self || !f) return;
      self->openOnceSaved_ = OpenOnceSaved{form, entity};
      f->pressDefaultButton();
    };
    if (open->createEntityAdapter && !open->createEntityAdapter->validFormRelay().value().isSavable()) save = nullptr;
    showLeavingWithoutSavingAlert(*open, std::move(save), [weak, entity](const ui::AlertAction&) {
      if (auto self = weak.lock()) self->replaceEditor(entity);
    });
    return;
  }
  replaceEditor(entity);
}

void SettingsListViewController::replaceEditor(const std::optional<ui::AnyHashable>& entity) {
  auto editor = hooks.makeEditor(entity);
  if (!editor) return;
  auto store = hooks.store;
  std::weak_ptr<SettingsListViewController> weak =
      std::static_pointer_cast<SettingsListViewController>(weakSelf().lock());
  std::weak_ptr<SettingsFormViewController> form = editor;
  editor->entityModificationObserver = [store, weak, form](const EntityPayload& payload) {
    if (store) store(payload);
    if (auto self = weak.lock()) self->formSaved(form.lock(), payload);
  };
  editor->workflow = ViewWorkflow::createEntity;
  editor->applyWorkflowToAdapters();
  openEditor = editor;
  const bool inInspector = sitsInPanelLayout(*this);
  if (hooks.editsInInspector) hooks.editsInInspector(inInspector);
  if (inInspector) {
    // A save in the inspector opens its stored record in a new form in place of the old
    // one. The keyboard stays, untold, on the old form's control until the new form's
    // first field takes it as its rows arrive: a screen reader hears that field only.
    editor->presentationStyle = ViewControllerPresentation::asSplitViewInspector;
    editor->inspectorCompanion = this;
    showInInspector(editor, 360);
    return;
  }
  editor->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  if (auto* nav = navigationController()) nav->pushViewController(editor, true);
}

void SettingsListViewController::formSaved(const std::shared_ptr<SettingsFormViewController>& form,
                                           const EntityPayload& payload) {
  if (!openOnceSaved_ || !form || openOnceSaved_->form.lock() != form) return;
  if (payload.transactionMode == TransactionMode::delete_) {
    openOnceSaved_.reset();
    return;
  }
  // A new record's form is followed by the stored record's (openEditorFor goes on then); an
  // edited record's form stays, so it goes on now.
  if (form->hooks.isEditing && form->hooks.isEditing()) goOnAfterSave(form);
}

void SettingsListViewController::goOnAfterSave(const std::shared_ptr<SettingsFormViewController>& form) {
  const OpenOnceSaved next = std::move(*openOnceSaved_);
  openOnceSaved_.reset();
  if (next.close)
    form->closeView(form.get());
  else
    replaceEditor(next.entity);
}

void SettingsListViewController::saveThenClose(const std::shared_ptr<SettingsFormViewController>& form) {
  if (!form) return;
  openOnceSaved_ = OpenOnceSaved{form, std::nullopt, true};
  form->pressDefaultButton();
}

void SettingsListViewController::viewWillDisappear(bool animated) {
  GenericCollectionVC::viewWillDisappear(animated);
  // Left by its navigation bar's back button, the list takes its form out of
  // the inspector: a form beside no list would edit records nobody sees.
  auto editor = openEditor.lock();
  if (!editor || editor->presentationStyle != ViewControllerPresentation::asSplitViewInspector) return;
  if (auto* nav = navigationController()) {
    const auto& stack = nav->viewControllers();
    if (std::any_of(stack.begin(), stack.end(), [this](const auto& s) { return s.get() == this; })) return;
  }
  PanelHosting& host = hostingLayout();
  const auto panel = host.panelHosting(*editor);
  if (panel && panel->index == Panel::inspector().index && host.isPanelVisible(Panel::inspector()))
    host.hidePanel(Panel::inspector(), animated);
}

void SettingsListViewController::confirmDeletion(const ui::AnyHashable& entity) {
  if (!hooks.deletionPayload || !hooks.store) return;
  const EntityPayload payload = hooks.deletionPayload(entity);
  auto store = hooks.store;
  showDeleteConfirmation(*this, localizedFormat("confirm_delete_entity_description", {localized(hooks.entityNameKey)}),
                         [store, payload](const ui::AlertAction&) { store(payload); });
}

void SettingsListViewController::viewWillDismiss() {
  GenericCollectionVC::viewWillDismiss();
  if (hooks.collection.setDataSource) hooks.collection.setDataSource(nullptr);
}

// ---- the form

SettingsFormViewController::SettingsFormViewController(rx::SchedulerPtr genericScheduler,
                                                       std::shared_ptr<CreateEntityAdapter> form, SettingsFormHooks h)
    : GenericCreateCollectionVC(std::move(genericScheduler)), hooks(std::move(h)) {
  createEntityAdapter = std::move(form);
  // Tells the forms of a platform, a tag, ... apart where only the class is seen.
  setObjectName(QString::fromStdString(hooks.entityNameKey));
}

std::string SettingsFormViewController::screenTitle() const {
  const bool editing = hooks.isEditing && hooks.isEditing();
  if (!editing) return localized(hooks.newTitleKey);
  return localized(hooks.mayEdit && hooks.mayEdit() ? hooks.editTitleKey : std::string("common_inspect"));
}

void SettingsFormViewController::showTitle() {
  const std::string title = screenTitle();
  setTitle(title);
  if (macTitleView) macTitleView->setText(QString::fromStdString(title));
  // The rights arrive after the form shows: the window's title follows, or it keeps "Inspect".
  if (isViewLoaded() && view()->isVisible()) updateWindowTitle();
}

bool SettingsFormViewController::holdsTypedText() {
  if (!isViewLoaded() || saved_) return false;
  // A form that keeps what it opened with knows best: a preset value is not typing.
  if (createEntityAdapter)
    if (const auto changed = createEntityAdapter->changedSinceOpened()) return *changed;
  const bool editing = hooks.isEditing && hooks.isEditing();
  for (const QLineEdit* field : view()->findChildren<QLineEdit*>()) {
    if (field->isReadOnly() || !field->isVisible()) continue;
    if (field->isModified() || (!editing && !field->text().trimmed().isEmpty())) return true;
  }
  for (const QTextEdit* text : view()->findChildren<QTextEdit*>())
    if (!text->isReadOnly() && text->isVisible() && text->document()->isModified()) return true;
  for (const QPlainTextEdit* text : view()->findChildren<QPlainTextEdit*>())
    if (!text->isReadOnly() && text->isVisible() && text->document()->isModified()) return true;
  return false;
}

void SettingsFormViewController::setupViews() {
  GenericCreateCollectionVC::setupViews();
  showsItsTitleInMacToolbar = true;
  ui::CollectionView* list = mainCollectionView;
  buildCollection(*list, hooks.collection);
  list->shouldSelectItem = [](ui::IndexPath) { return false; };
  showTitle();
  addCloseButton(true, true, true);
  addPrimaryActionButton(false, PrimaryActionType::save, false, false);
  if (runningInMac && hooks.isEditing && hooks.isEditing()) addDeleteButton(true, true, localized("common_delete"));
  std::weak_ptr<BaseViewController> weak = weakSelf();
  keepTheKeyboardWhenAFieldLetsItGo(view(), [weak] {
    auto self = weak.lock();
    return self && self->presentationStyle == ViewControllerPresentation::asSplitViewInspector;
  });
}

void SettingsFormViewController::configureBindings() {
  GenericCreateCollectionVC::configureBindings();
  if (hooks.bindExtras) hooks.bindExtras(*this, disposeBag);
  if (hooks.bindForm) hooks.bindForm();
}

void SettingsFormViewController::didSave(const EntityPayload& payload) {
  // What was typed is stored: the stored record's form takes this one's place unasked.
  saved_ = true;
  // On the window, which stays while the form goes or gives its place.
  if (isViewLoaded()) showSavedNotice(view()->window(), hooks.entityNameKey);
  if (entityModificationObserver) entityModificationObserver(payload);
  if (presentationStyle != ViewControllerPresentation::asSplitViewInspector) closeView(this);
}

void SettingsFormViewController::confirmLeavingWithoutSaving() {
  if (!holdsTypedText()) {
    closeView(this);
    return;
  }
  auto weak = std::weak_ptr<SettingsFormViewController>(
      std::static_pointer_cast<SettingsFormViewController>(weakSelf().lock()));
  // Save stores the form and then leaves it, as asked; in the inspector the list sees to it
  // that the stored record's form does not come in its place.
  AlertHandler save = [weak](const ui::AlertAction&) {
    auto self = weak.lock();
    if (!self) return;
    auto* list = qobject_cast<SettingsListViewController*>(self->inspectorCompanion.data());
    if (list && self->presentationStyle == ViewControllerPresentation::asSplitViewInspector)
      list->saveThenClose(self);
    else
      self->pressDefaultButton();
  };
  if (createEntityAdapter && !createEntityAdapter->validFormRelay().value().isSavable()) save = nullptr;
  showLeavingWithoutSavingAlert(*this, std::move(save), [weak](const ui::AlertAction&) {
    if (auto self = weak.lock()) self->closeView(self.get());
  });
}

void SettingsFormViewController::confirmDeletion(const EntityPayload& payload) {
  auto weak = std::weak_ptr<SettingsFormViewController>(
      std::static_pointer_cast<SettingsFormViewController>(weakSelf().lock()));
  showDeleteConfirmation(*this, localizedFormat("confirm_delete_entity_description", {localized(hooks.entityNameKey)}),
                         [weak, payload](const ui::AlertAction&) {
                           auto self = weak.lock();
                           if (!self) return;
                           auto observer = self->entityModificationObserver;
                           self->closeView(self.get());
                           if (observer) observer(payload);
                         });
}

void SettingsFormViewController::didSelectDone() {
  if (hooks.save) hooks.save();
}

void SettingsFormViewController::viewWillDismiss() {
  GenericCreateCollectionVC::viewWillDismiss();
  if (hooks.collection.setDataSource) hooks.collection.setDataSource(nullptr);
  if (hooks.tearDown) hooks.tearDown();
}

}  // namespace tavrine
