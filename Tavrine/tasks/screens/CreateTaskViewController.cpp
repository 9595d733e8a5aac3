/*
 * Runs the task wizard as a shell around one step screen at a time. The adapter's relay names a
 * step, showStep gets that step's screen from its factory, and screenPage puts it into the frame.
 * The screen's observer sends its payload to report, which hands it to the adapter, and a forward
 * move comes back through the relay. stepScreen owns the current screen, while filtersVC_ merely
 * watches the scope screen. The subscriptions must stand before bindForm runs, and leaving goes
 * through viewWillDismiss, which retires the step screen and detaches the adapter.
 */
#include "Tavrine/tasks/screens/CreateTaskViewController.h"

#include <QPushButton>
#include <QTimer>

#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "Tavrine/ui_kit/SavedNotice.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/rows/WizardRows.h"
#include "Tavrine/wizard/screens/NameEntityViewController.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/tasks/TaskValues.h"
#include "Tavrine/tasks/screens/LangAssignmentViewController.h"
#include "Tavrine/tasks/screens/ManageTasksViewController.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/WizardFrame.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/controls/KeysInScopeView.h"
#include "Tavrine/scope/NameEntityAdapter.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::docdb::Timestamp;
using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {

QString createTaskViewControllerQs(const std::string& s) { return QString::fromStdString(s); }

// The notice's clicks, for the screen (the view holds its delegate weakly).
class ScopeNoticeRelay final : public KeysInScopeViewDelegate {
 public:
  explicit ScopeNoticeRelay(CreateTaskViewController* screen) : screen_(screen) {}
  void didClickOnScopeNotice() override {
    if (screen_) screen_->didClickOnScopeNotice();
  }

 private:
  // Clears itself when the screen is destroyed, so a relay that outlives the screen drops the
  // click.
  QPointer<CreateTaskViewController> screen_;
};

}  // namespace

CreateTaskViewController::CreateTaskViewController(rx::SchedulerPtr genericScheduler,
                                                   std::shared_ptr<CreateTaskAdapter> adapter, Factories f)
    : GenericCreateTableVC(std::move(genericScheduler)), createTaskAdapter(std::move(adapter)), factories(std::move(f)) {
  // The base class and this class work on the same adapter object; this second pointer only gives
  // the base its own view of it.
  createEntityAdapter = createTaskAdapter;
}

// typeid needs the complete class, so the header of ManageTasksViewController has to stay included
// here.
const std::type_info& CreateTaskViewController::popToViewController() const { return typeid(ManageTasksViewController); }

void CreateTaskViewController::loadView() {
  views.scopeView = new KeysInScopeView;
  // The inherited pointer and views.scopeView name the same widget. The members of views are
  // QPointers: they own nothing and turn null when Qt deletes the widget, which is why later code
  // tests them before use.
  keysInScopeView = views.scopeView.data();
  views.frame = new WizardFrame(views.scopeView);
  setView(views.frame);
}

void CreateTaskViewController::setupViews() {
  showsItsTitleInMacToolbar = true;
  // viewPurpose starts as inspect, which matches neither test, so the title stays empty unless the
  // opener sets create or update before this runs.
  std::string title;
  if (viewPurpose == ViewPurpose::create) title = localized("create_task");
  if (viewPurpose == ViewPurpose::update) title = localized("edit_task");
  setTitle(title);
  addCloseButton(false, true, false);
  noticeDelegate_ = std::make_shared<ScopeNoticeRelay>(this);
  views.scopeView->delegate = noticeDelegate_;
  // The number is left empty and the flag is true until numberOfKeysInScopeTitle delivers the
  // finished text, which is set with false.
  views.scopeView->setScopeNotice(localizedFormat("selected_number_of_keys_for_task", {std::string()}), true);
  views.scopeView->show();
}

void CreateTaskViewController::configureBindings() {
  BaseViewController::configureBindings();
  // The subscriptions end up in the screen's own disposeBag. A strong pointer captured in them
  // would make the screen keep itself alive, so they capture a weak one and do nothing once it has
  // expired.
  std::weak_ptr<CreateTaskViewController> weak =
      std::static_pointer_cast<CreateTaskViewController>(weak_from_this().lock());
  auto main = rx::MainScheduler::instance();
  auto& a = *createTaskAdapter;
  a.displayWizardStepScreenRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](WizardStep step) {
        if (auto self = weak.lock()) self->showStep(step);
      })
      .disposed(disposeBag);
  a.saveTaskRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const EntityPayload& p) {
        auto self = weak.lock();
        if (!self) return;
        // On the window, which stays when the wizard goes.
        if (self->isViewLoaded()) showSavedNotice(self->view()->window(), "common_task");
        // Called whether or not the view is loaded; the view is needed for the notice alone.
        if (self->taskTransactionObserver) self->taskTransactionObserver(p);
      })
      .disposed(disposeBag);
  a.numberOfKeysInScopeTitle.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::string& text) {
        auto self = weak.lock();
        if (self && self->views.scopeView) self->views.scopeView->setScopeNotice(text, false);
      })
      .disposed(disposeBag);
  a.validScopeForTaskCreation.asObservable()
      .observeOn(main)
      .subscribe([weak](bool valid) {
        auto self = weak.lock();
        // Next belongs to the step on show, so a scope verdict that arrives during the date step
        // must not switch that step's button. An empty shownStep also differs from selectScope, so
        // a verdict delivered while the scope page is still being built is dropped too;
        // makeScopePage reads the current value itself to make up for it.
        if (!self || self->shownStep != WizardStep::selectScope) return;
        self->setNextEnabled(valid);
        if (auto filters = self->filtersVC_.lock()) filters->enableNextButtonSubject.onNext(valid);
      })
      .disposed(disposeBag);
  a.reloadViewRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](bool) {
        if (auto self = weak.lock()) self->reloadStepList();
      })
      .disposed(disposeBag);
  // Comes last, so that whatever binding the form emits finds its subscribers in place.
  a.bindForm();
}

void CreateTaskViewController::viewWillDismiss() {
  // The observer hears of the closing first, while the step screen and the adapter's data sources
  // are still attached.
  if (viewWillDismissObserver) viewWillDismissObserver(shared_from_this());
  retireStepScreen();
  createTaskAdapter->setDataSource(nullptr);
  createTaskAdapter->setTableDataSource(nullptr);
  // Assigning a fresh bag disposes of the subscriptions the adapter's old one held.
  createTaskAdapter->disposeBag = rx::DisposeBag();
}

bool CreateTaskViewController::holdsUnsavedWork() {
  if (!isViewLoaded() || !shownStep) return false;
  // Any page after the scope counts as work begun. On the scope step a pick alone does not: the
  // answer is true only while the filters adapter's ephemeralEntityRelay holds a value.
  if (*shownStep != WizardStep::selectScope) return true;
  auto filters = filtersVC_.lock();
  return filters && filters->manageFiltersAdapter->ephemeralEntityRelay.value().has_value();
}

void CreateTaskViewController::confirmLeavingWithoutSaving() {
  // Worked out afresh at the moment of leaving, since the answer depends on the step now shown.
  hasUnsavedChanges = holdsUnsavedWork();
  if (!hasUnsavedChanges) {
    closeView(this);
    return;
  }
  // A task half made cannot be stored from here: the question offers no Save.
  QPointer<CreateTaskViewController> guard(this);
  showLeavingWithoutSavingAlert(*this, nullptr, [guard](const ui::AlertAction&) {
    if (guard) guard->closeView(guard);
  });
}

void CreateTaskViewController::reloadStepList() {
  // The reload relay may fire when there is no frame, before loadView or after the widget is gone.
  if (!views.frame) return;
  std::vector<WizardStepAndState> steps;
  // The items are type-erased; one that is not a WizardStepAndState gives null and is skipped.
  for (const auto& any : createTaskAdapter->items(CreateTaskSection::createTaskProcess))
    if (const auto* s = any.as<WizardStepAndState>()) steps.push_back(*s);
  views.frame->showSteps(steps);
}

void CreateTaskViewController::report(const EntityPayload& payload) {
  // Forward moves arrive through displayWizardStepScreenRelay, but a move back is finished here by
  // comparing the highlight with the page. With shownStep at assignUsers and the highlight moved
  // to selectLanguage, the languages page is built again. If the highlight did not move, the page
  // stays as it is.
  const bool back = payload.navigationIntent == NavigationIntent::goBack;
  createTaskAdapter->handleStepReport(payload);
  // The adapter only moves the highlight back; the page it names is shown here.
  if (back)
    if (auto previous = createTaskAdapter->highlightedStep(); previous && previous != shownStep) showStep(*previous);
}

void CreateTaskViewController::setNextEnabled(bool enabled) {
  if (views.nextButton) views.nextButton->setEnabled(enabled);
}

void CreateTaskViewController::didRequestToAddNewEntity(QObject*) {
  // A retired filters screen lives on until the event loop turns, so filtersVC_ can still lock
  // just after the step has changed. The test of shownStep keeps the request from reaching it
  // then.
  if (auto filters = filtersVC_.lock(); filters && shownStep == WizardStep::selectScope)
    filters->requestFilterEditor(std::nullopt, false);
}

// The window's search field searches the filters of the scope step.
void CreateTaskViewController::didChangeSearchQueryInToolBarSearchBar(const QVariant& object) {
  if (auto filters = filtersVC_.lock(); filters && shownStep == WizardStep::selectScope)
    filters->didChangeSearchQueryInToolBarSearchBar(object);
}

void CreateTaskViewController::didClickOnScopeNotice() {
  std::vector<std::string> ids;
  for (const auto& key : createTaskAdapter->inScopeKeys()) ids.push_back(key.id);
  // With no keys in scope the click does nothing, so no scene is requested for an empty list.
  if (ids.empty()) return;
  SceneRouter::requestSceneSessionActivation(openInScopeKeysActivity(std::move(ids)));
}

void CreateTaskViewController::retireStepScreen() {
  if (!stepScreen) return;
  // The move empties the member, so a second call finds nothing to retire. The lambda's copy then
  // keeps the screen alive until its viewWillDismiss has run.
  auto retired = std::move(stepScreen);
  retired->removeFromParent();
  // Its own button's click may still be running; let it go once the event loop is back.
  QTimer::singleShot(0, [retired] { retired->viewWillDismiss(); });
}

void CreateTaskViewController::viewWillAppear(bool animated) {
  GenericCreateTableVC::viewWillAppear(animated);
  if (!takeToolbarForWizard()) return;
  // On the first appearance there may be no step yet; showStep then places the items itself.
  if (shownStep) placeScopeToolbarItems(*shownStep);
}

// The window's add-new and search field serve the filters of the scope step.
void CreateTaskViewController::placeScopeToolbarItems(WizardStep step) {
  auto* toolbar = sceneToolbarController();
  if (!toolbar) return;
  for (auto item : {MacToolbarItem::addNew, MacToolbarItem::search}) {
    if (step == WizardStep::selectScope) {
      toolbar->insertItem(item, std::nullopt, *this);
      toolbar->setItemEnabled(item, true, *this);
    } else {
      toolbar->removeItem(item, *this);
    }
  }
}

// Each case checks its factory and the screen it returns before screenPage retires the current
// one, so a missing screen leaves the old page and shownStep as they were.
void CreateTaskViewController::showStep(WizardStep step) {
  if (step == WizardStep::endWizard) {
    viewWillDismiss();
    dismissOrPop();
    return;
  }
  if (step == WizardStep::notAStep) return;
  placeScopeToolbarItems(step);
  std::weak_ptr<CreateTaskViewController> weak =
      std::static_pointer_cast<CreateTaskViewController>(weak_from_this().lock());
  // The step screen stores this callback and the wizard owns the screen, so a strong capture would
  // close a cycle.
  auto forward = [weak](const EntityPayload& p) {
    if (auto self = weak.lock()) self->report(p);
  };
  QWidget* next = nullptr;
  switch (step) {
    case WizardStep::selectScope: next = makeScopePage(); break;
    case WizardStep::selectLanguage: {
      if (!factories.projectLangsFactory) return;
      auto screen = factories.projectLangsFactory();
      if (!screen) return;
      auto& languages = *screen->projectLangsAdapter;
      // The languages already assigned are marked as selected before the view is asked for, so a
      // return to this step starts from the earlier choice.
      for (const auto& row : createTaskAdapter->temporaryLanguageAssignments())
        languages.previouslySelectedEntityIds.insert(row.language.localeId);
      languages.transactionMode = TransactionMode::createOrUpdate;
      screen->languagesSelectionObserver = forward;
      next = screenPage(step, screen);
      break;
    }
    case WizardStep::assignUsers: {
      if (!factories.langAssignmentsFactory) return;
      auto screen = factories.langAssignmentsFactory();
      if (!screen) return;
      screen->setAssignments(createTaskAdapter->temporaryLanguageAssignments());
      screen->assignmentsSelectionObserver = forward;
      next = screenPage(step, screen);
      break;
    }
    case WizardStep::dueDate: {
      if (!factories.dateSelectionFactory) return;
      auto screen = factories.dateSelectionFactory();
      if (!screen) return;
      // Date and Timestamp are converted by whole seconds. A Date of 1700000000 is reported below
      // as Timestamp(1700000000, 0), and seconds() gives 1700000000 back when the step is opened
      // again.
      if (auto due = createTaskAdapter->selectedDueDate())
        screen->dateSelectionAdapter->startDate = static_cast<Date>(due->seconds());
      screen->dateSelectionAdapter->dateSelectionMode = SelectFuture{};
      // The picker reports a plain day; the wizard keeps it as the task's due date.
      screen->dateSelectionObserver = [forward](const EntityPayload& p) {
        // The copy keeps the intent and the step of the report; only its data is rebuilt. Items
        // that are not a Date are dropped, so a report without a day goes on with empty data.
        EntityPayload due = p;
        due.data.clear();
        for (const auto& item : p.data)
          if (const auto* day = item.as<Date>())
            due.data.emplace_back(DueDate{Timestamp(static_cast<std::int64_t>(*day), 0)});
        forward(due);
      };
      next = screenPage(step, screen);
      break;
    }
    case WizardStep::nameTask: {
      if (!factories.nameEntityVCFactory) return;
      auto screen = factories.nameEntityVCFactory();
      if (!screen) return;
      const std::string suggested = createTaskAdapter->suggestedTaskName();
      // A usable suggestion is treated as a name being edited, a blank one as a name still to be
      // made.
      screen->viewPurpose = isBlank(suggested) ? ViewPurpose::create : ViewPurpose::update;
      screen->nameEntityAdapter->prefill(suggested, localized("save_task_naming_explantion"));
      screen->entityNameObserver = forward;
      next = screenPage(step, screen);
      break;
    }
    default: return;
  }
  if (!next) return;
  views.frame->showPage(next);
  views.stepPage = next;
  shownStep = step;
  reloadStepList();
}

QWidget* CreateTaskViewController::makeScopePage() {
  if (!factories.manageFiltersFactory) return nullptr;
  auto filters = factories.manageFiltersFactory();
  if (!filters) return nullptr;
  auto& list = *filters->manageFiltersAdapter;
  const auto current = createTaskAdapter->selectedFilterRelay.value();
  list.previouslySelectedEntityIds = {current ? current->id : std::string()};
  list.filteringMethodRelay.accept(FilteringMethod::none);
  list.displayActiveInMemoryFilter(std::nullopt);
  std::weak_ptr<CreateTaskViewController> weak =
      std::static_pointer_cast<CreateTaskViewController>(weak_from_this().lock());
  // Each pick is reported at once, so the notice counts its keys before Next.
  filters->filterSelectionObserver = [weak](const EntityPayload& payload) {
    auto self = weak.lock();
    if (!self) return;
    // This intent is a pick without moving on. The notice returns to its unfinished text before
    // the report, so that the title counted for the new scope replaces it and not the reverse.
    if (payload.navigationIntent == NavigationIntent::notApplicable && self->views.scopeView)
      self->views.scopeView->setScopeNotice(localizedFormat("selected_number_of_keys_for_task", {std::string()}), true);
    self->report(payload);
  };
  std::weak_ptr<CreateTaskAdapter> adapter = createTaskAdapter;
  filters->didFinishLoadingObserver = [adapter](bool loaded) {
    if (auto a = adapter.lock()) a->didFirstScreenLoadSubject.onNext(loaded);
  };
  // Held weakly because stepScreen is the owner; it expires after the step has been retired.
  filtersVC_ = filters;
  // Must precede the lines below: it asks for the screen's view, reads the frame's current buttons
  // into views and shows Back, which would undo an earlier hide.
  auto* page = screenPage(WizardStep::selectScope, filters);
  // Heard by the step it serves here, not by the filter screen's own title.
  if (filters->mainCollectionView)
    filters->mainCollectionView->setAccessibleName(createTaskViewControllerQs(name(WizardStep::selectScope)));
  // The first step: nothing to go back to. Next takes the pick, or all keys.
  if (views.backButton) views.backButton->hide();
  if (!filters->macStyleBottomBar && views.nextButton) {
    std::weak_ptr<ManageFiltersViewController> list = filters;
    // The page is the context object, so the connection ends with the page and a later step's Next
    // does not emit a filter selection.
    connect(views.nextButton, &QPushButton::clicked, page, [list] {
      if (auto l = list.lock()) l->emitSelection();
    });
  }
  // Read directly, because shownStep is not selectScope yet on the first visit and the relay's
  // subscriber ignores values until it is.
  setNextEnabled(createTaskAdapter->validScopeForTaskCreation.value());
  filters->enableNextButtonSubject.onNext(createTaskAdapter->validScopeForTaskCreation.value());
  return page;
}

QWidget* CreateTaskViewController::screenPage(WizardStep step, std::shared_ptr<BaseViewController> screen) {
  // The old screen leaves the parent before the new one is added, and it stays alive until the
  // event loop turns.
  retireStepScreen();
  stepScreen = screen;
  // The step, the workflow and the presentation style must be set before the screen's setupViews
  // runs. LangAssignmentViewController, for one, reads the last two there to decide on its close
  // button.
  screen->setWizardStep(step);
  screen->workflow = ViewWorkflow::taskCreation;
  screen->applyWorkflowToAdapters();
  // With Go back in its bottom bar; the wizard decides where back leads.
  screen->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  addChild(screen);
  auto* p = WizardFrame::titledPage(name(step), screen->view());
  // The screen's own bar, in the frame's one place for it; a screen without one gets the frame's.
  if (screen->macStyleBottomBar) {
    views.frame->useScreenBar(screen->macStyleBottomBar);
  } else {
    views.frame->useOwnBar();
  }
  // Read again for each page, since the bar in use may just have changed.
  views.nextButton = views.frame->nextButton();
  views.backButton = views.frame->backButton();
  if (views.backButton) {
    // Back reports the step's move back instead of closing the wizard's screen.
    QObject::disconnect(views.backButton, &QPushButton::clicked, nullptr, nullptr);
    std::weak_ptr<BaseViewController> weak = screen;
    connect(views.backButton, &QPushButton::clicked, p, [weak] {
      if (auto s = weak.lock()) s->didSelectBack();
    });
    views.backButton->setText(createTaskViewControllerQs(localized("go_back")));
    views.backButton->show();
  }
  return p;
}

}  // namespace tavrine
