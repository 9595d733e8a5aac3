// The task screens in a window: a task created end to end from the list's create
// card (all keys, two languages with their members, a due date, a name), stored
// with its jobs; its card, its review and its close; and the cards of a list with
// current and completed tasks.
#include <gtest/gtest.h>

#include <QAccessible>

#include <unicode/locid.h>

#include <atomic>
#include <future>
#include <mutex>

#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <optional>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/filters/PrebuiltFilters.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/wizard/screens/NameEntityViewController.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/settings/screens/SettingsScreenTestSupport.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/tasks/TaskJobs.h"
#include "Tavrine/tasks/adapters/TaskAdapterTestSupport.h"
#include "Tavrine/tasks/screens/CreateTaskViewController.h"
#include "Tavrine/tasks/screens/LangAssignmentViewController.h"
#include "Tavrine/tasks/screens/ManageTasksViewController.h"
#include "Tavrine/tasks/screens/ReviewTaskViewController.h"
#include "Tavrine/tasks/screens/TaskAssigneeView.h"
#include "Tavrine/tasks/screens/TaskCell.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/ui_kit/controls/KeysInScopeView.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/scope/NameEntityAdapter.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/ui_kit/rows/DisplayRows.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "testsupport/AccessibilityWalk.h"

namespace tavrine {
namespace task_screens_tests {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::docdb::Timestamp;
using platform::strings::localized;

// at() throws for an id the provider does not know, so a mistyped locale stops the test here
// instead of running it with an empty language.
KnownLanguage lang(const std::string& localeId) { return LanguageProviderImpl::shared().allKnownLanguages().at(localeId); }

// A click in the middle of an item, on the widget there (the cards' taps sit on
// their own widgets); modifiers go to the list itself, which selects.
void click(ui::CollectionView& view, ui::IndexPath path, Qt::KeyboardModifiers modifiers = {}) {
  // An item outside the visible part has no point to click, so it is scrolled in first; the short
  // wait lets the scroll take effect before the bars are read.
  view.scrollToItem(path);
  QTest::qWait(20);
  const QPoint offset(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
  // The item's rectangle is in content coordinates and the mouse needs viewport ones. A centre at
  // y 900 in a list scrolled down by 600 is clicked at y 300.
  const QPoint at = view.rectForItem(path).center() - offset;
  // With a modifier the child widget is passed over on purpose, so a Control click selects in the
  // list and does not trigger the card. A plain click on a spot without a child goes to the list
  // too.
  QWidget* target = modifiers ? nullptr : view.viewport()->childAt(at);
  if (!target) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, at);
    return;
  }
  QTest::mouseClick(target, Qt::LeftButton, modifiers, target->mapFrom(view.viewport(), at));
}

// The project's tasks as the list reads them; saves and updates replace by id.
struct Tasks : BaseProvider2<TaskDbModel, TaskViewModel> {
  // The base gets null for its services because reads and writes are answered from `stored` by the
  // overrides below.
  Tasks() : BaseProvider2(nullptr, nullptr, nullptr, nullptr) {}
  rx::BehaviorRelay<std::vector<TaskViewModel>> stored{{}};
  DataEntityType dataEntityType() const override { return DataEntityType::task; }
  std::optional<TaskDbModel> dbModel(const platform::docdb::DocumentSnapshot&, const DbQueryParams&) const override {
    return std::nullopt;
  }
  rx::Observable<ViewModels> convert(const DbModels&) const override { return rx::Observable<ViewModels>::empty(); }
  rx::Observable<ViewModels> entityStream(const DbQueryParams&) override { return stored.asObservable(); }
  rx::Observable<ViewModels> fetchEntities(const DbQueryParams&, bool) override { return stored.asObservable(); }
  // Save and update share put, so writes() counts both: in the end-to-end test the new task is
  // write 1 and its close is write 2.
  rx::Single<TaskViewModel> save(const TaskViewModel& task) override { return put(task); }
  rx::Single<TaskViewModel> update(const TaskViewModel& task) override { return put(task); }
  // Called on the adapters' network queue while the test reads on the main
  // thread: the count and the last task change together under the lock.
  rx::Single<TaskViewModel> put(const TaskViewModel& task) {
    // Replacing means removing the same id and appending, so an updated task moves to the end: t1,
    // t2 becomes t2, t1 after a write of t1. A deleted task is removed and not appended, though it
    // still counts as a write and as the last task.
    auto list = stored.value();
    std::erase_if(list, [&](const TaskViewModel& t) { return t.id == task.id; });
    if (!task.isDeleted) list.push_back(task);
    {
      // The lock ends before the list is published. A subscriber that called writes() or last()
      // from within accept would otherwise wait for the mutex its own thread holds. Counting first
      // also means that a test which sees the new card finds the write already counted.
      std::lock_guard lock(mutex_);
      ++writes_;
      last_ = task;
    }
    stored.accept(list);
    return rx::Single<TaskViewModel>::just(task);
  }
  int writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  // Returns a copy taken under the lock, so the caller can compare it at leisure while another
  // write arrives.
  std::optional<TaskViewModel> last() const {
    std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  mutable std::mutex mutex_;
  int writes_ = 0;
  std::optional<TaskViewModel> last_;
};

// Sent to from the adapters' network queue, read by the test on the main thread.
struct Outbox : EmailService {
  rx::Single<bool> sendTaskHasBeenAssignedToYou(std::string to, std::string, std::string, std::string, std::string,
                                                std::string, std::string, std::string, std::string,
                                                CommunicationLanguage) const override {
    // The mail is recorded when the method is called, not when its result is subscribed to. The
    // method is const in the interface, hence the mutable mutex and list.
    std::lock_guard lock(mutex_);
    sentTo_.push_back(to);
    return rx::Single<bool>::just(true);
  }
  std::size_t sent() const {
    std::lock_guard lock(mutex_);
    return sentTo_.size();
  }
  rx::Single<Result<bool>> sendInviteEmail(std::string, std::string, std::string, std::string, bool,
                                           CommunicationLanguage) const override {
    // Invitations and order confirmations succeed without being recorded, so sent() counts task
    // assignment mails alone.
    return rx::Single<Result<bool>>::just(Result<bool>::success(true));
  }
  rx::Single<bool> sendOrderConfirmation(std::string, std::string, std::string, std::string, std::string, std::string,
                                         std::string, std::string, CommunicationLanguage) const override {
    return rx::Single<bool>::just(true);
  }

 private:
  mutable std::mutex mutex_;
  mutable std::vector<std::string> sentTo_;
};

// Asked from more than one queue.
struct Ids : EntityIdGenerator {
  std::atomic<int> issued{0};
  // The atomic increment yields a different number to each caller even when two queues ask at
  // once: ID1, ID2 and so on. Which object gets which number depends on timing, so tests should
  // not rely on a particular id.
  std::string newDocumentId() override { return "ID" + std::to_string(++issued); }
};

// Builds an accepted member whose own id differs from the user id: user "ann" has the member id
// "m-ann". A test that checks userId therefore notices when the two are mixed up.
ProjectMemberViewModel member(const std::string& userId, const std::string& first, std::vector<KnownLanguage> access) {
  auto m = ProjectMemberViewModel::initEmpty();
  m.id = "m-" + userId;
  m.userId = userId;
  m.firstName = first;
  m.lastName = "Berg";
  m.email = userId + "@example.com";
  m.invitationStatus = InvitationStatus::accepted;
  m.languageAccess = std::move(access);
  return m;
}

// The id doubles as the key's text, and the project is p1, the one the tasks and filters of these
// tests belong to.
TranslationKeyViewModel key(const std::string& id) {
  TranslationKeyViewModel k;
  k.id = id;
  k.projectId = "p1";
  k.key = AttributedText(id);
  return k;
}

struct NoPrebuiltFilters : PrebuiltFilterBuilder {
  // Emits one empty list rather than completing without a value, so a screen that waits for the
  // first list of prebuilt filters still gets it.
  rx::Observable<std::vector<FilterViewModel>> buildPrebuiltFilters(const ProjectViewModel&) override {
    return rx::Observable<std::vector<FilterViewModel>>::just({});
  }
};

// Holds stand-alone services for one test and builds the real screens on them. showList puts the
// task list in a window, and the list opens the wizard and the review through the factories given
// here. Work crosses serial queues and comes back to the main thread, so tests poll with waitUntil
// after an action instead of expecting its result at once. gtest makes a new fixture for each
// test, so stored tasks, mails and ids start afresh.
class TaskScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Once for the suite and before any screen exists: the screens deliver to the main scheduler
    // and draw with the kit's named colours.
    installQtMainScheduler();
    registerUiKitColors();
    // ICU functions do nothing when handed a status that already holds an error, so it starts at
    // zero. The fixed locale makes texts such as "3 keys, 1 language" the same on any machine.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  void SetUp() override {
    // The relay hands out a copy, so the changed project has to be accepted back to take effect.
    // English as the base with German and French as targets is what the row counts in the language
    // step rest on.
    auto p = settings->project.value();
    p.baseLanguage = lang("en");
    p.additionalLanguages = {lang("de"), lang("fr")};
    settings->project.accept(p);
  }

  // Assembles the wizard with a factory for each step's screen. The lambdas capture the fixture
  // and run later, as the steps are reached, so the wizard must not be used after the fixture is
  // gone.
  std::shared_ptr<CreateTaskViewController> wizard() {
    CreateTaskAdapter::Services s;
    s.translationKeys = [](const std::string&, const std::string&) {
      // Two keys whatever is asked for: the source of the "2" in the scope notice and of the 4
      // jobs made from two keys in two languages.
      return rx::Observable<std::vector<TranslationKeyViewModel>>::just({key("home.title"), key("home.body")});
    };
    s.milestones = [](const std::string&) { return rx::Observable<std::vector<MilestoneViewModel>>::just({}); };
    s.computationScheduler = computation;
    // Jobs draw their ids from the same counter as the other entities, so a job and a task cannot
    // end up with one id.
    s.taskToJobsConverter = std::make_shared<TaskToKeysInScopeConverterImpl>([this] { return ids->newDocumentId(); });
    auto adapter = std::make_shared<CreateTaskAdapter>(generic, network, permissions, settings, ids, s);
    CreateTaskViewController::Factories f;
    f.projectLangsFactory = [this] {
      return std::make_shared<ProjectLangsViewController>(
          generic, std::make_shared<ProjectLangsAdapter>(generic, network, settings, permissions, nullptr));
    };
    f.langAssignmentsFactory = [this] {
      // The assignment screen gets its own factory for the picker, which reads the fixture's
      // member relay. The picker therefore lists the four members below, in their order.
      return std::make_shared<LangAssignmentViewController>(
          generic, std::make_shared<LangAssignmentAdapter>(generic, network, permissions, settings, ids),
          [this](const TempLangAssignmentViewModel& row, std::function<void(const EntityPayload&)> picked) {
            return std::make_shared<AssigneePickerViewController>(generic, members.asObservable(), row, picked);
          });
    };
    f.dateSelectionFactory = [this] {
      return std::make_shared<DateSelectionViewController>(generic, std::make_shared<DateSelectionAdapter>());
    };
    f.manageFiltersFactory = [this] {
      auto filters = std::make_shared<ManageFiltersAdapter>(generic, network, filterProvider, settings, permissions,
                                                            std::make_shared<NoPrebuiltFilters>(), ids);
      return std::make_shared<ManageFiltersViewController>(filters, generic, nullptr);
    };
    f.nameEntityVCFactory = [this] {
      return std::make_shared<NameEntityViewController>(
          std::make_shared<NameEntityAdapter>(generic, network, permissions, settings, ids), generic);
    };
    return std::make_shared<CreateTaskViewController>(generic, adapter, f);
  }
  std::shared_ptr<ReviewTaskViewController> review() {
    ReviewTaskAdapter::Services s;
    // The review reads the same member relay and mails through the same outbox as the list, so
    // what one screen does can be seen through the other's services.
    s.projectMembers = [this](const std::string&, const std::string&) { return members.asObservable(); };
    s.emailService = outbox;
    return std::make_shared<ReviewTaskViewController>(
        std::make_shared<ReviewTaskAdapter>(generic, network, permissions, settings, ids, s), generic, nullptr);
  }
  // Builds the list and shows it in a new window, replacing the navigation controller and window
  // of an earlier call. The list is the root of the stack, so popping the wizard or the review
  // comes back to it.
  std::shared_ptr<ManageTasksViewController> showList() {
    auto adapter = std::make_shared<ManageTasksAdapter>(
        generic, network, tasks, settings, permissions, outbox,
        [this](const std::string&, const std::string&) { return members.asObservable(); }, std::chrono::milliseconds(20));
    auto list = std::make_shared<ManageTasksViewController>(
        generic, [this] { return wizard(); }, [this] { return review(); },
        [this](const TaskViewModel& t) -> std::shared_ptr<BaseViewController> {
          // Starting a task is recorded in `started` and answered with no screen, so a test can
          // check which task was asked for without building the keys screen.
          started = t;
          return nullptr;
        },
        adapter);
    nav = std::make_shared<ui::NavigationController>(list);
    window = std::make_unique<ui::Window>(nav);
    window->resize(900, 700);
    window->makeKeyAndVisible();
    return list;
  }
  // The list shown and its "Create a new task" card clicked: `createWizard` is the wizard it opened.
  void openTheWizardByTheCreateCard() {
    // Assertions in a helper end the helper and not the test, so callers wrap this in
    // ASSERT_NO_FATAL_FAILURE. createWizard is set last and is valid just when the whole path
    // succeeded.
    list = showList();
    ui::CollectionView* cards = list->mainCollectionView;
    const int create = static_cast<int>(ManageTasksSection::createNewTask);
    // The card is clicked once the list has its four sections and the create section its row;
    // before that there is no item to aim at.
    ASSERT_TRUE(test::waitUntil([&] { return cards->numberOfSections() == 4 && cards->numberOfItems(create) == 1; }));
    click(*cards, {create, 0});
    ASSERT_TRUE(test::waitUntil([&] { return top<CreateTaskViewController>() != nullptr; }));
    createWizard = top<CreateTaskViewController>();
  }
  // The project's saved filter "iOS keys", for the scope step.
  void storeASavedFilter() {
    auto ios = FilterViewModel::makeEmpty();
    ios.id = "f1";
    ios.projectId = "p1";
    ios.name = "iOS keys";
    ios.createdBy = "me";
    ios.platform = IdBasedFilter{FilteringMethod::doesHave, {"ios"}};
    std::promise<std::exception_ptr> stored;
    // The store answers through a callback, and the promise turns that into a blocking wait. An
    // empty exception pointer means success, which is why the result is asserted to be false.
    filterProvider->store(ios, [&](std::exception_ptr e) { stored.set_value(e); });
    ASSERT_FALSE(stored.get_future().get());
  }
  template <typename Screen>
  Screen* top() {
    // Null while another type of screen is on top, so a wait on it lasts until the wanted screen
    // has arrived.
    return dynamic_cast<Screen*>(nav->topViewController());
  }
  ui::AlertController* alertOver(ui::ViewController& screen) {
    // The assignment inside the wait keeps the pointer of the poll that succeeded. After a timeout
    // the function records a failure and returns null, so callers assert the result before using
    // it.
    ui::AlertController* alert = nullptr;
    EXPECT_TRUE(test::waitUntil([&] { return (alert = dynamic_cast<ui::AlertController*>(screen.presentedViewController())); }));
    return alert;
  }

  // Members are destroyed in reverse order of declaration: the list, the window and the navigation
  // controller go before the relays, the services and the queues declared above them.
  rx::SchedulerPtr generic =
      rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  rx::SchedulerPtr network =
      rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.network"));
  rx::SchedulerPtr computation =
      rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.queue.computation"));
  std::shared_ptr<test::TaskFormSettings> settings = std::make_shared<test::TaskFormSettings>();
  std::shared_ptr<test::TaskFormPermissions> permissions = std::make_shared<test::TaskFormPermissions>();
  std::shared_ptr<Ids> ids = std::make_shared<Ids>();
  std::shared_ptr<Tasks> tasks = std::make_shared<Tasks>();
  std::shared_ptr<Outbox> outbox = std::make_shared<Outbox>();
  // The order gives the picker rows and the access decides who can be taken: row 0 Mia and row 1
  // Ann have all languages, row 2 Bo has French, row 3 Cy has German. Tests pick by these row
  // numbers, so a new member belongs at the end, and the expected count of 4 has to follow.
  rx::BehaviorRelay<std::vector<ProjectMemberViewModel>> members{std::vector<ProjectMemberViewModel>{
      member("me", "Mia", {KnownLanguage::makeAllLanguages()}), member("ann", "Ann", {KnownLanguage::makeAllLanguages()}),
      member("bo", "Bo", {lang("fr")}), member("cy", "Cy", {lang("de")})}};
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
  std::shared_ptr<ManageTasksViewController> list;
  // Borrowed from the top of the navigation stack and not owned; it must not be used once the
  // wizard has been popped.
  CreateTaskViewController* createWizard = nullptr;
  std::optional<TaskViewModel> started;
  // The project's saved filters, for the scope step.
  test::Backend backend;
  // Made from the backend, so it is declared after it. The user is "me", who is also the creator
  // of the stored filter.
  test::Client client = backend.client("me");
  std::shared_ptr<FilterProvider2> filterProvider = std::make_shared<FilterProvider2>(
      client.networkQueue, client.networkScheduler, client.projects, std::make_shared<test::FakeRemoteSync>());
};

// Follows the numbers through the whole path: 2 keys in 2 languages give 4 jobs, 2 assignees give
// 2 mails, creating the task is the first write and closing it the second. Each step is left by a
// click on Next after waiting for the button to be enabled.
TEST_F(TaskScreens, CreateATaskEndToEndThenReviewAndCloseIt) {
  // A saved filter for the scope step.
  ASSERT_NO_FATAL_FAILURE(storeASavedFilter());
  ASSERT_NO_FATAL_FAILURE(openTheWizardByTheCreateCard());
  ui::CollectionView* cards = list->mainCollectionView;
  const int current = static_cast<int>(ManageTasksSection::currentTasks);
  auto* w = createWizard;
  // Both w and v point into the wizard, which closes after the name step; from there on the test
  // reads the list, the review and the services instead.
  auto& v = w->views;
  EXPECT_EQ(w->title(), localized("create_task"));

  // Scope: the project's filters; none picked is all keys, counted in the notice.
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::selectScope && v.nextButton && v.nextButton->isEnabled(); }));
  auto* filters = dynamic_cast<ManageFiltersViewController*>(w->stepScreen.get());
  ASSERT_TRUE(filters);
  ASSERT_TRUE(test::waitUntil([&] { return v.scopeView->scopeNotice->text().contains("2"); }));
  // A saved filter, picked with the mouse, is the task's scope at once.
  ui::CollectionView* filterCards = filters->mainCollectionView;
  const int savedFilters = static_cast<int>(ManageFiltersSection::currentFilters);
  ASSERT_TRUE(test::waitUntil([&] { return filterCards->numberOfItems(savedFilters) == 1; }));
  click(*filterCards, {savedFilters, 0});
  // The chosen filter, the button and the notice are awaited together, as they need not change in
  // the same turn. The notice still holds a 2: the keys service hands out both keys regardless of
  // the filter.
  ASSERT_TRUE(test::waitUntil([&] {
    const auto f = w->createTaskAdapter->selectedFilterRelay.value();
    return f && f->name == "iOS keys" && v.nextButton->isEnabled() && v.scopeView->scopeNotice->text().contains("2");
  }));
  QTest::qWait(400);
  test::saveScreenshot(*window, "task-wizard-scope.png");
  // The bar under the page keeps its buttons in one place from step to step.
  const auto spot = [&](QPushButton* b) { return QRect(b->mapTo(window.get(), QPoint()), b->size()); };
  const QRect nextOnScope = spot(v.nextButton);
  // The Back button has no reference yet on the scope step: the first call of barStaysPut records
  // its place on the languages step, and later calls compare with that. Next is compared with its
  // place on the scope step throughout.
  std::optional<QRect> backSpot;
  const auto barStaysPut = [&](const char* step) {
    QTest::qWait(100);
    EXPECT_EQ(spot(v.nextButton), nextOnScope) << step;
    ASSERT_TRUE(v.backButton && v.backButton->isVisible()) << step;
    if (!backSpot) backSpot = spot(v.backButton);
    EXPECT_EQ(spot(v.backButton), *backSpot) << step;
  };
  QTest::mouseClick(v.nextButton, Qt::LeftButton);

  // Languages: German and French.
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::selectLanguage; }));
  auto* languages = dynamic_cast<ProjectLangsViewController*>(w->stepScreen.get());
  ASSERT_TRUE(languages);
  ui::CollectionView* langList = languages->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return langList->numberOfItems(1) >= 2; }));
  const int shown = langList->numberOfItems(1);  // the target languages, after the base one if listed
  // Counting from the end finds the two targets whether or not the base language is listed: of 3
  // rows it clicks 1 and 2, of 2 rows 0 and 1. Control adds the second language to the first and
  // sends the click to the list itself.
  click(*langList, {1, shown - 2}, Qt::ControlModifier);
  click(*langList, {1, shown - 1}, Qt::ControlModifier);
  ASSERT_TRUE(test::waitUntil([&] { return languages->projectLangsAdapter->chosenLanguages().size() == 2 && v.nextButton->isEnabled(); }));
  barStaysPut("languages");
  test::saveScreenshot(*window, "task-wizard-languages.png");
  QTest::mouseClick(v.nextButton, Qt::LeftButton);

  // Members: Ann for German; for French Cy is refused (no access), Bo is taken.
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::assignUsers; }));
  auto* assign = dynamic_cast<LangAssignmentViewController*>(w->stepScreen.get());
  ASSERT_TRUE(assign);
  ui::CollectionView* rows = assign->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return rows->numberOfItems(0) == 2; }));
  // Two languages and no member yet, so the step cannot be left; Next is enabled again after both
  // have one.
  EXPECT_FALSE(v.nextButton->isEnabled());
  // Opens the picker from a language's card and clicks one of its members. It returns the picker
  // so that the caller can look at what the click led to, and null when none opened. Expectations
  // are used here because an ASSERT cannot leave a lambda that returns a value.
  auto pickIn = [&](int row, int memberRow) {
    click(*rows, {0, row});
    EXPECT_TRUE(test::waitUntil([&] { return assign->presentedPicker() != nullptr; }));
    auto picker = std::dynamic_pointer_cast<AssigneePickerViewController>(assign->presentedPicker());
    EXPECT_TRUE(picker && test::waitUntil([&] { return picker->memberList->count() == 4; }));
    if (!picker) return picker;
    if (row == 0) test::saveScreenshot(*picker->view()->window(), "task-assignee-picker.png");
    QListWidget* people = picker->memberList;
    QTest::mouseClick(people->viewport(), Qt::LeftButton, {}, people->visualItemRect(people->item(memberRow)).center());
    return picker;
  };
  pickIn(0, 1);  // de_DE: Ann
  ASSERT_TRUE(test::waitUntil([&] { return assign->langAssignmentsAdapter->assignments().size() == 1; }));
  // The card now reads as its member, to a reader too.
  const auto namesOfCards = [&] {
    QStringList names;
    // Hidden cells are left out, since the list may keep cells it does not show at the moment.
    for (auto* card : rows->findChildren<LangAssignmentCell*>())
      if (card->isVisible()) names << QAccessible::queryAccessibleInterface(card)->text(QAccessible::Name);
    return names;
  };
  // Exactly one card names Ann and the other still asks for a member, so the choice has reached
  // its own card and no other.
  EXPECT_TRUE(test::waitUntil([&] {
    const QStringList names = namesOfCards();
    return names.size() == 2 && names.filter(QStringLiteral("Ann")).size() == 1 &&
           names.filter(QString::fromStdString(localized("select_member"))).size() == 1;
  })) << namesOfCards().join(" | ").toStdString();
  test::saveScreenshot(*assign->view()->window(), "task-assign-card-with-member.png");
  auto picker = pickIn(1, 3);  // fr_FR: Cy, refused
  ASSERT_TRUE(picker);
  // Cy has access to German alone and is picked for French, so an alert appears over the picker
  // and the number of assignments stays at 1.
  auto* refusal = alertOver(*picker);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->alertTitle(), localized("select_member"));
  QPushButton* ok = refusal->buttonFor(localized("common_ok"));
  ASSERT_TRUE(ok);
  QTest::mouseClick(ok, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return picker->presentedViewController() == nullptr; }));
  EXPECT_EQ(assign->langAssignmentsAdapter->assignments().size(), 1u);
  QListWidget* people = picker->memberList;
  // The same picker is still open behind the dismissed alert, so Bo is taken in it without opening
  // the card again.
  QTest::mouseClick(people->viewport(), Qt::LeftButton, {}, people->visualItemRect(people->item(2)).center());  // Bo
  ASSERT_TRUE(test::waitUntil([&] { return assign->langAssignmentsAdapter->assignments().size() == 2 && v.nextButton->isEnabled(); }));
  QTest::qWait(400);
  barStaysPut("members");
  test::saveScreenshot(*window, "task-wizard-assign.png");
  QTest::mouseClick(v.nextButton, Qt::LeftButton);

  // The due date, then the name.
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::dueDate; }));
  auto* dates = dynamic_cast<DateSelectionViewController*>(w->stepScreen.get());
  ASSERT_TRUE(dates);
  // Counted from the adapter's own idea of today, cut to the start of the day, so the date can be
  // chosen and compares exactly with the saved one.
  const Date due = calendar::addDays(calendar::startOfDay(dates->dateSelectionAdapter->today), 10);
  // Selected on the adapter directly; choosing a day in the calendar by keys and mouse has tests
  // of its own below.
  dates->dateSelectionAdapter->select(due);
  ASSERT_TRUE(test::waitUntil([&] { return v.nextButton->isEnabled(); }));
  barStaysPut("due date");
  test::saveScreenshot(*window, "task-wizard-due-date.png");
  QTest::mouseClick(v.nextButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::nameTask; }));
  auto* naming = dynamic_cast<NameEntityViewController*>(w->stepScreen.get());
  ASSERT_TRUE(naming);
  QLineEdit* name = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (name = naming->view()->findChild<QLineEdit*>()) != nullptr; }));
  EXPECT_FALSE(name->text().isEmpty());  // the suggested name
  // The suggested name is selected first, so the typed text replaces it instead of being added to
  // it.
  name->selectAll();
  QTest::keyClicks(name, "Spring release");
  ASSERT_TRUE(test::waitUntil([&] { return v.nextButton->isEnabled(); }));
  barStaysPut("name");
  test::saveScreenshot(*window, "task-wizard-name.png");
  QTest::mouseClick(v.nextButton, Qt::LeftButton);

  // The wizard closes; the list stored the task with its jobs in one write.
  ASSERT_TRUE(test::waitUntil([&] { return top<ManageTasksViewController>() && cards->numberOfItems(current) == 1; }));
  ASSERT_TRUE(tasks->last());
  EXPECT_EQ(tasks->writes(), 1);
  const TaskViewModel saved = *tasks->last();
  EXPECT_EQ(saved.name, "Spring release");
  ASSERT_EQ(saved.assignments.size(), 2u);
  // Assignments come in the order of the language rows: Ann for the first, Bo for the second.
  EXPECT_EQ(saved.assignments[0].member.userId, "ann");
  EXPECT_EQ(saved.assignments[1].member.userId, "bo");
  EXPECT_EQ(saved.jobs.size(), 4u);  // two keys in two languages
  EXPECT_EQ(saved.dueDate.seconds(), static_cast<std::int64_t>(due));
  EXPECT_EQ(saved.status(), OrderStatus::notStarted);
  auto* card = dynamic_cast<TaskCell*>(cards->cellForItem({current, 0}));
  ASSERT_TRUE(card);
  EXPECT_EQ(card->taskName->text(), "Spring release");
  EXPECT_TRUE(card->assigneesStackView[1]->isVisible());
  // Two assignments fill rows 0 and 1; row 2 is the first the card hides.
  EXPECT_FALSE(card->assigneesStackView[2]->isVisible());
  // Both assignees hear of it once the members have settled.
  ASSERT_TRUE(test::waitUntil([&] { return outbox->sent() == 2; }));
  test::saveSettledScreenshot(*window, "tasks-list.png");

  // The card opens the review; its close asks first, then the list stores the closed task.
  click(*cards, {current, 0});
  ASSERT_TRUE(test::waitUntil([&] { return top<ReviewTaskViewController>() != nullptr; }));
  auto* r = top<ReviewTaskViewController>();
  ui::CollectionView* reviewRows = r->mainCollectionView;
  // The rows and the bar's delete button are both awaited, since the review fills from streams
  // after it is on top.
  ASSERT_TRUE(test::waitUntil([&] {
    return reviewRows->numberOfItems(static_cast<int>(ReviewTaskSection::taskAssignees)) == 2 &&
           r->macStyleBottomBar->deleteButton && r->macStyleBottomBar->deleteButton->isVisible();
  }));
  auto* nameRow = dynamic_cast<ReadOnlyCCell*>(reviewRows->cellForItem({static_cast<int>(ReviewTaskSection::taskName), 0}));
  ASSERT_TRUE(nameRow);
  test::saveSettledScreenshot(*window, "task-review.png");
  QTest::mouseClick(r->macStyleBottomBar->deleteButton, Qt::LeftButton);
  auto* confirm = alertOver(*r);
  ASSERT_TRUE(confirm);
  QPushButton* yes = confirm->buttonFor(localized("common_delete"));
  ASSERT_TRUE(yes);
  QTest::mouseClick(yes, Qt::LeftButton);
  // Confirming leads to a second write. As put sets the count and the last task under one lock,
  // last() is then the closed task: the same id as before, now with a closed date.
  ASSERT_TRUE(test::waitUntil([&] { return tasks->writes() == 2; }));
  const auto closed = tasks->last();
  EXPECT_TRUE(closed->closedDate.has_value());
  EXPECT_EQ(closed->id, saved.id);
}

// The card's scope counts each key and each language once, however many
// jobs and assignees share them.
TEST_F(TaskScreens, TheScopeLineCountsKeysAndLanguagesNotJobsOrAssignees) {
  // Two people translate the same three keys into German: 6 jobs, j1 to j6, and 2 assignments.
  // Counting jobs would give 6 keys and counting assignments 2 languages, so the expected text
  // tells the right count from both. It also checks the singular of "language".
  TaskViewModel task;
  int n = 0;
  for (const char* who : {"ann", "bob"}) {
    LangAssignmentViewModel a;
    a.language = lang("de");
    a.member = member(who, who, {}).lite();
    task.assignments.push_back(a);
    for (const char* key : {"k1", "k2", "k3"}) {
      TaskJobViewModel job;
      job.id = "j" + std::to_string(++n);
      job.keyId = key;
      job.language = a.language;
      job.assigneeId = who;
      task.jobs[job.id] = job;
    }
  }
  EXPECT_EQ(taskScopeText(task), "3 keys, 1 language");
}

// A task of the shown project made in November 2023, due on `due`.
TaskViewModel openTask(Timestamp due) {
  // Returned without jobs or assignments, which the tests add to reach the status they need.
  TaskViewModel open;
  open.id = "t1";
  open.name = "Release 2";
  open.orgId = "o1";
  open.projectId = "p1";
  open.createdBy = "me";
  open.creationDate = open.modifiedDate = Timestamp(1700000000, 0);
  open.dueDate = due;
  return open;
}

// The open task has five assignees, one more than the card has rows, and a single finished job,
// which puts it in progress. The completed one is a copy with one assignment and with all jobs
// done. Between them they show a card with and without the "more" line.
TEST_F(TaskScreens, CardsShowProgressAssigneesAndTheCompletedTasksApart) {
  TaskViewModel open = openTask(Timestamp(1900000000, 0));
  int n = 0;
  for (const char* locale : {"de", "fr", "it", "es", "ja"}) {
    LangAssignmentViewModel a;
    a.language = lang(locale);
    // German goes to the signed-in user and the other four languages to Ann's user id. The
    // signed-in flag is then set by hand on the light member, because the indicator beside the
    // name is read from it.
    a.member = member(locale == std::string("de") ? "me" : "ann", "Ann", {}).lite();
    a.member.isSignedInUser = a.member.userId == "me";
    open.assignments.push_back(a);
    TaskJobViewModel job;
    job.id = "j" + std::to_string(++n);
    // Odd jobs get k1 and even ones k2, so five jobs come to 2 distinct keys.
    job.keyId = n % 2 ? "k1" : "k2";
    job.language = a.language;
    job.assigneeId = a.member.userId;
    if (n == 2) job.completionDate = Timestamp(1700000100, 0);
    open.jobs[job.id] = job;
  }
  // Recorded for German alone. The finished job is the French one, yet the French row is expected
  // to read as not started: the card goes by this dictionary and does not work progress out from
  // the jobs.
  open.currentProgressDictionary = {{"de", 1.0f}};
  TaskViewModel done = open;
  done.id = "t2";
  done.name = "Release 1";
  done.creationDate = done.modifiedDate = Timestamp(1600000000, 0);
  // Cut to one assignment while the five jobs stay, so the scope line reads 2 keys but 1 language:
  // languages are counted from the assignments.
  done.assignments.resize(1);
  for (auto& [id, job] : done.jobs) job.completionDate = Timestamp(1600000100, 0);
  done.currentProgressDictionary.clear();
  tasks->stored.accept({open, done});

  auto list = showList();
  ui::CollectionView* cards = list->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] {
    return cards->numberOfItems(0) == 1 && cards->numberOfItems(2) == 1 && cards->numberOfItems(3) == 1;
  }));
  auto* card = dynamic_cast<TaskCell*>(cards->cellForItem({0, 0}));
  ASSERT_TRUE(card);
  EXPECT_EQ(card->taskScope->text(), "2 keys, 5 languages");
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(card->assigneesStackView[static_cast<std::size_t>(i)]->isVisible()) << i;
  // Four rows for five assignees leave one over, enough for the line to appear.
  EXPECT_TRUE(card->plusNMore->isVisible());
  EXPECT_TRUE(card->assigneesStackView[0]->progressView->isVisible());        // de: recorded progress
  EXPECT_TRUE(card->assigneesStackView[1]->progressDescription->isVisible());  // fr: not started
  EXPECT_EQ(card->assigneesStackView[0]->pastMemberOrYouIndicator->text().toStdString(), localized("you_in_paranthesis"));
  auto* finished = dynamic_cast<TaskCell*>(cards->cellForItem({3, 0}));
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->currentStatus->text().toStdString(), localized("completed"));
  EXPECT_EQ(finished->taskScope->text(), "2 keys, 1 language");
  EXPECT_FALSE(finished->plusNMore->isVisible());
  test::saveSettledScreenshot(*window, "tasks-cards.png");

  // The start button of the signed-in assignee's row in the review opens the task's keys.
  click(*cards, {0, 0});
  ASSERT_TRUE(test::waitUntil([&] { return top<ReviewTaskViewController>() != nullptr; }));
  auto* r = top<ReviewTaskViewController>();
  TaskAssigneeCell* mine = nullptr;
  // The cell is looked up again on each poll, because the list may replace its cells while the
  // review loads. Row 0 is the German assignment, which belongs to the signed-in user.
  ASSERT_TRUE(test::waitUntil([&] {
    mine = dynamic_cast<TaskAssigneeCell*>(r->mainCollectionView->cellForItem({static_cast<int>(ReviewTaskSection::taskAssignees), 0}));
    return mine && mine->taskAssigneeView->taskActionButton->isVisible();
  }));
  QTest::mouseClick(mine->taskAssigneeView->taskActionButton, Qt::LeftButton);
  // The click passes through the cell to the screen and ends in the start callback given in
  // showList, which keeps the task.
  ASSERT_TRUE(test::waitUntil([&] { return started.has_value(); }));
  EXPECT_EQ(started->id, "t1");
}

// In a locale with digits of its own the card shows its due date in them, and
// says the very text it shows, in that locale's order and direction marks.
TEST_F(TaskScreens, TheCardSaysTheDueDateItShowsInEachLocale) {
  TaskViewModel open = openTask(Timestamp(1799625600, 0));  // 11 January 2027, 00:00 UTC
  TaskJobViewModel job;  // not done yet: the card shows the due date
  job.id = "j1";
  job.keyId = "k1";
  job.language = lang("de");
  job.assigneeId = "me";
  open.jobs[job.id] = job;
  tasks->stored.accept({open});
  // Restores the suite's locale however the test ends: an ASSERT returns from the middle of the
  // loop, and later tests expect English texts.
  const auto localeGuard = qScopeGuard([] {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  });
  const struct {
    const char* locale;
    const char* day;  // the date's day as the locale writes it
  } locales[] = {{"en_US", "11"}, {"ar_EG", "\u0661\u0661"}, {"de_DE", "11."}};
  // The day is written out by hand for each locale: Arabic digits for ar_EG, a trailing dot for
  // de_DE. The formatted date is compared with it too, since a formatter that ignored the locale
  // would agree with a card that did the same.
  for (const auto& l : locales) {
    SCOPED_TRACE(l.locale);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(l.locale), status);
    // A new list is built after the locale is set, so the card's texts are made under that locale.
    auto list = showList();
    ui::CollectionView* cards = list->mainCollectionView;
    TaskCell* card = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
      // The card is searched for in all sections, as its place in the list is not what this test
      // is about. Both loops stop at the first task card.
      for (int section = 0; section < cards->numberOfSections() && !card; ++section)
        for (int item = 0; item < cards->numberOfItems(section) && !card; ++item)
          card = dynamic_cast<TaskCell*>(cards->cellForItem({section, item}));
      return card != nullptr;
    }));
    const QString shown = card->dueDataTitle->text();
    const QString date = QString::fromStdString(localizedString(1799625600, DateTemplate::ddMMyyyy));
    EXPECT_TRUE(shown.contains(date)) << shown.toStdString();
    EXPECT_TRUE(date.contains(QString::fromUtf8(l.day))) << date.toStdString();
    // The spoken name must contain the shown text as a whole, so a reader and the screen cannot
    // differ in digits or order.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(card)->text(QAccessible::Name).contains(shown));
    if (std::string(l.locale) == "ar_EG") test::saveSettledScreenshot(*window, "tasks-card-ar_EG.png");
  }
}

// "Create a new task" opens by Return and by Space once it is framed, and a screen
// reader hears the framed card as the focus.
TEST_F(TaskScreens, TheCreateCardOpensByReturnAndBySpace) {
  auto list = showList();
  ui::CollectionView* cards = list->mainCollectionView;
  // The card is found by its cell type, which leaves the test free of section numbers.
  std::optional<ui::IndexPath> create;
  ASSERT_TRUE(test::waitUntil([&] {
    for (int s = 0; s < cards->numberOfSections(); ++s)
      for (int i = 0; i < cards->numberOfItems(s); ++i)
        if (dynamic_cast<CreateNewCCell*>(cards->cellForItem({s, i}))) create = ui::IndexPath{s, i};
    return create.has_value();
  }));
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Space");
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Entered by Tab (from elsewhere), the list frames its first card at once, told; the arrows go on from it.
    cards->clearFocus();
    test::AccessibleEventLog log;
    // The focus was cleared just before, so this is a real entry by Tab also in the second round,
    // and the log holds the events of the entry.
    cards->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // At most 10 presses, so a list that never frames the card fails the next assertion instead of
    // looping on.
    for (int i = 0; i < 10 && cards->currentIndexPath() != create; ++i) QTest::keyClick(cards, Qt::Key_Down);
    ASSERT_EQ(cards->currentIndexPath(), create);
    QTest::qWait(10);
    ASSERT_TRUE(log.lastFocus());
    EXPECT_EQ(log.lastFocus()->role, QAccessible::ListItem);
    EXPECT_TRUE(log.lastFocus()->name.startsWith("Create a new task")) << log.lastFocus()->name.toStdString();
    EXPECT_TRUE(log.lastFocus()->state.focused);
    if (key == Qt::Key_Return) test::saveScreenshot(*window, "tasks-create-card-framed.png");
    QTest::keyClick(cards, key);
    ASSERT_TRUE(test::waitUntil([&] { return top<CreateTaskViewController>() != nullptr; }));
    // Back to the list before the second key is tried; waiting for it on top keeps that round from
    // finding the first round's wizard.
    nav->popViewController(false);
    ASSERT_TRUE(test::waitUntil([&] { return top<ManageTasksViewController>() != nullptr; }));
  }
}

// A member chosen by keys: the picker gives the keyboard back to the card, heard once and by
// the member it now shows, never by the "Select member" it showed before.
TEST_F(TaskScreens, AMemberChosenByKeysIsHeardOnTheCardTheKeyboardComesBackTo) {
  ASSERT_NO_FATAL_FAILURE(openTheWizardByTheCreateCard());
  auto* w = createWizard;
  auto& v = w->views;
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::selectScope && v.nextButton && v.nextButton->isEnabled(); }));
  QTest::mouseClick(v.nextButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::selectLanguage; }));
  auto* languages = dynamic_cast<ProjectLangsViewController*>(w->stepScreen.get());
  ASSERT_TRUE(languages);
  ui::CollectionView* langList = languages->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return langList->numberOfItems(1) >= 2; }));
  // One language is enough here, and it leaves a single card on the next step. Row 0 of that step
  // is then the card that opens the picker and gets the focus back.
  click(*langList, {1, langList->numberOfItems(1) - 1}, Qt::ControlModifier);
  ASSERT_TRUE(test::waitUntil([&] { return v.nextButton->isEnabled(); }));
  QTest::mouseClick(v.nextButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::assignUsers; }));
  auto* assign = dynamic_cast<LangAssignmentViewController*>(w->stepScreen.get());
  ASSERT_TRUE(assign);
  ui::CollectionView* rows = assign->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return rows->numberOfItems(0) == 1; }));
  auto* card = dynamic_cast<LangAssignmentCell*>(rows->cellForItem({0, 0}));
  ASSERT_TRUE(card && card->clickableArea);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  card->clickableArea->setFocus(Qt::TabFocusReason);
  QTest::keyClick(card->clickableArea, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return assign->presentedPicker() != nullptr; }));
  auto picker = std::dynamic_pointer_cast<AssigneePickerViewController>(assign->presentedPicker());
  ASSERT_TRUE(picker && test::waitUntil([&] { return picker->memberList->count() == 4; }));
  // Guarded, because the list goes away with the picker: after the choice it may be gone or
  // hidden, and the wait below accepts either.
  QPointer<QListWidget> people = picker->memberList.data();
  people->setFocus(Qt::TabFocusReason);
  people->setCurrentRow(0);
  // From row 0 one step down is Ann, who has access to all languages, so the choice is accepted
  // without an alert.
  QTest::keyClick(people, Qt::Key_Down);  // Ann
  // Started after the arrow key, so it holds what the choice and the return of the focus say and
  // not the way through the picker.
  test::AccessibleEventLog log;
  QTest::keyClick(people, Qt::Key_Return);
  // Gives up the test's own share of the picker, which would otherwise keep it and its list alive
  // after it closes.
  picker.reset();
  ASSERT_TRUE(test::waitUntil([&] { return (!people || !people->isVisible()) && QApplication::focusWidget() == card->clickableArea.data(); }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " "
      << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "") << " "
      << (people && people->isVisible());
  ASSERT_TRUE(test::waitUntil([&] { return assign->langAssignmentsAdapter->assignments().size() == 1; }));
  QTest::qWait(100);
  std::vector<QString> onCard;
  // Events on other objects are skipped; those on the card must name Ann from the first one on. A
  // card that took the focus before its text was updated would fail here.
  for (const auto& t : log.focusEvents())
    if (t.object == card->clickableArea.data()) onCard.push_back(t.name);
  ASSERT_FALSE(onCard.empty()) << "the card is told as the focus";
  for (const QString& name : onCard) {
    EXPECT_TRUE(name.contains("Ann")) << name.toStdString();
    EXPECT_FALSE(name.contains(QString::fromStdString(localized("select_member")))) << name.toStdString();
  }
  EXPECT_EQ(log.lastFocus()->object, card->clickableArea.data());
  test::saveSettledScreenshot(*window, "task-assign-member-by-keys.png");
}

// The languages step by keys: Tab enters the cards, the arrows only move the frame, Space and
// Return tick or untick the framed card, each heard as its new checked state, Next enabled as by
// a click; a plain click ticks a card beside those ticked.
TEST_F(TaskScreens, TheLanguagesTickBySpaceAndReturnHeardCheckedAndTheArrowsOnlyMove) {
  ASSERT_NO_FATAL_FAILURE(openTheWizardByTheCreateCard());
  auto* w = createWizard;
  auto& v = w->views;
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::selectScope && v.nextButton && v.nextButton->isEnabled(); }));
  QTest::mouseClick(v.nextButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::selectLanguage; }));
  auto* languages = dynamic_cast<ProjectLangsViewController*>(w->stepScreen.get());
  ASSERT_TRUE(languages);
  ui::CollectionView* langList = languages->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return langList->numberOfItems(1) >= 2; }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // Checks the entry by Tab once the step has settled, not just in the moment it appears.
  QTest::qWait(500);  // long after the step shows
  // Keys are sent to the window, so they go to whatever holds the focus, as real typing would.
  // Thirty presses are the limit for going round the page.
  for (int i = 0; i < 30 && QApplication::focusWidget() != langList; ++i)
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), langList);
  const auto chosen = [&] { return languages->projectLangsAdapter->chosenLanguages().size(); };
  // Looked up through the current path on each call, and null while nothing is framed.
  const auto framedCell = [&]() -> QWidget* {
    const auto at = langList->currentIndexPath();
    return at ? langList->cellForItem(*at) : nullptr;
  };
  // Steps down until the frame is in section 1, the one whose cards can be ticked.
  for (int i = 0; i < 5 && (!langList->currentIndexPath() || langList->currentIndexPath()->section != 1); ++i)
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
  ASSERT_TRUE(langList->currentIndexPath() && langList->currentIndexPath()->section == 1);
  {
    test::AccessibleEventLog log;
    const auto before = langList->currentIndexPath();
    QTest::keyClick(window->windowHandle(), Qt::Key_Right);
    ASSERT_NE(langList->currentIndexPath(), before) << "Right moves the frame to the card beside";
    ASSERT_TRUE(log.lastFocus());
    EXPECT_EQ(log.lastFocus()->object, framedCell()) << "the framed card is heard as the focus";
    EXPECT_EQ(log.lastFocus()->role, QAccessible::ListItem);
    EXPECT_TRUE(log.lastFocus()->state.checkable && !log.lastFocus()->state.checked);
  }
  QTest::qWait(100);
  // Read after a pause, so a tick that followed an arrow with some delay would still be noticed.
  EXPECT_TRUE(langList->indexPathsForSelectedItems().empty()) << "the arrows tick nothing";
  EXPECT_EQ(chosen(), 0u);
  EXPECT_FALSE(v.nextButton->isEnabled());
  // The same cell object is compared in all three cases below: the frame must stay on it and the
  // state change must be told on it.
  QWidget* framed = framedCell();
  ASSERT_TRUE(framed);
  struct Case {
    Qt::Key key;
    bool ticked;
  };
  // The cases build on one another: Space ticks, Space unticks, Return ticks, so the number chosen
  // goes 1, 0, 1. The last one leaves a ticked card for the click that follows.
  for (const Case& c : {Case{Qt::Key_Space, true}, Case{Qt::Key_Space, false}, Case{Qt::Key_Return, true}}) {
    SCOPED_TRACE(c.key == Qt::Key_Space ? "Space" : "Return");
    const bool ticked = c.ticked;
    // A fresh log for each key, so the state told for the second key cannot be mistaken for that
    // of the third.
    test::AccessibleEventLog log;
    QTest::keyClick(window->windowHandle(), c.key);
    EXPECT_TRUE(test::waitUntil([&] { return chosen() == (ticked ? 1u : 0u) && v.nextButton->isEnabled() == ticked; }));
    bool told = false;
    for (const auto& t : log.all())
      told |= t.type == QAccessible::StateChanged && t.object == framed && t.state.checked == ticked;
    EXPECT_TRUE(told) << "the new state is told on the framed card";
    const QAccessible::State state = QAccessible::queryAccessibleInterface(framed)->state();
    EXPECT_TRUE(state.focused && state.checkable);
    EXPECT_EQ(state.checked, ticked);
    EXPECT_EQ(framedCell(), framed) << "the frame stays";
    EXPECT_EQ(w->shownStep, WizardStep::selectLanguage) << "Return ticks, it does not go on";
  }
  test::saveSettledScreenshot(*window, "task-wizard-languages-by-keys.png");
  // A plain click on another card ticks it beside the first.
  const ui::IndexPath other{1, langList->currentIndexPath()->item == 0 ? 1 : 0};
  click(*langList, other);
  EXPECT_TRUE(test::waitUntil([&] { return chosen() == 2u; }));
  EXPECT_EQ(langList->indexPathsForSelectedItems().size(), 2u);
}

// Going back loses nothing: the day chosen on the due date, the members on Assign users and
// the languages come back as they were when the steps are shown again.
TEST_F(TaskScreens, GoingBackThroughTheStepsAndOnAgainKeepsEveryChoice) {
  ASSERT_NO_FATAL_FAILURE(openTheWizardByTheCreateCard());
  auto* w = createWizard;
  auto& v = w->views;
  // Focuses the button and presses Return on it. The assertion inside ends just this lambda, so a
  // button that is off shows as a failure here and again in the wait that follows.
  const auto press = [&](QPushButton* b) {
    ASSERT_TRUE(b && b->isEnabled());
    b->setFocus(Qt::TabFocusReason);
    QTest::keyClick(b, Qt::Key_Return);
  };
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::selectScope && v.nextButton && v.nextButton->isEnabled(); }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  press(v.nextButton);
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::selectLanguage; }));
  auto* languages = dynamic_cast<ProjectLangsViewController*>(w->stepScreen.get());
  ASSERT_TRUE(languages);
  ASSERT_TRUE(test::waitUntil([&] { return languages->mainCollectionView->numberOfItems(1) >= 2; }));
  click(*languages->mainCollectionView, {1, languages->mainCollectionView->numberOfItems(1) - 1}, Qt::ControlModifier);
  ASSERT_TRUE(test::waitUntil([&] { return v.nextButton->isEnabled(); }));
  press(v.nextButton);
  // Fetches the step's screen anew each time, since the pointer from an earlier visit may not be
  // the screen shown now. It also waits for the one language card.
  const auto assignStep = [&] {
    EXPECT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::assignUsers; }));
    auto* assign = dynamic_cast<LangAssignmentViewController*>(w->stepScreen.get());
    EXPECT_TRUE(assign && test::waitUntil([&] { return assign->mainCollectionView->numberOfItems(0) == 1; }));
    return assign;
  };
  auto* assign = assignStep();
  ASSERT_TRUE(assign);
  click(*assign->mainCollectionView, {0, 0});
  ASSERT_TRUE(test::waitUntil([&] { return assign->presentedPicker() != nullptr; }));
  {
    auto picker = std::dynamic_pointer_cast<AssigneePickerViewController>(assign->presentedPicker());
    ASSERT_TRUE(picker && test::waitUntil([&] { return picker->memberList->count() == 4; }));
    QListWidget* people = picker->memberList;
    QTest::mouseClick(people->viewport(), Qt::LeftButton, {}, people->visualItemRect(people->item(1)).center());  // Ann
  }
  ASSERT_TRUE(test::waitUntil([&] { return v.nextButton->isEnabled(); }));
  press(v.nextButton);
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::dueDate; }));
  auto* dates = dynamic_cast<DateSelectionViewController*>(w->stepScreen.get());
  ASSERT_TRUE(dates);
  // Nine days on from the adapter's today, so it differs from the day the calendar starts on and
  // cannot pass for a default.
  const Date day = calendar::addDays(calendar::startOfDay(dates->dateSelectionAdapter->today), 9);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // While a visible widget still has a graphics effect the step is fading in; the day is focused
  // after that has ended.
  ASSERT_TRUE(test::waitUntil([&] {
    for (auto* widget : window->findChildren<QWidget*>())
      if (widget->isVisible() && widget->graphicsEffect()) return false;
    return true;
  })) << "the step has faded in";
  // The month's days are drawn once the adapter has told the calendar its range.
  ASSERT_TRUE(test::waitUntil([&] { return dates->calendarView->cellFor(day) != nullptr; })) << "the month is drawn";
  dates->calendarView->focusDay(day);
  ASSERT_EQ(QApplication::focusWidget(), dates->calendarView->cellFor(day));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(dates->dateSelectionAdapter->startDate, day)
      << std::fixed << dates->calendarView->cellFor(day)->state.date << " " << day << " "
      << dates->dateSelectionAdapter->canSelect(day) << " " << dates->calendarView->selectedDate().has_value();

  // Back to Assign users, back to the languages, and on again.
  press(v.backButton);
  assign = assignStep();
  // Checked on the wizard's adapter rather than on the date step, which is no longer shown: the
  // choice has to be kept outside the step's own screen.
  EXPECT_TRUE(w->createTaskAdapter->selectedDueDate().has_value()) << "after back";
  ASSERT_TRUE(assign);
  EXPECT_EQ(assign->langAssignmentsAdapter->assignments().size(), 1u) << "the member stays";
  press(v.backButton);
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::selectLanguage; }));
  languages = dynamic_cast<ProjectLangsViewController*>(w->stepScreen.get());
  ASSERT_TRUE(languages);
  EXPECT_TRUE(test::waitUntil([&] { return languages->projectLangsAdapter->chosenLanguages().size() == 1 && v.nextButton->isEnabled(); }))
      << "the language stays";
  // Optional, so that the log can begin after Next has taken the focus and end before the next
  // press. What it holds is the change of step alone.
  std::optional<test::AccessibleEventLog> log;
  v.nextButton->setFocus(Qt::TabFocusReason);
  log.emplace();
  QTest::keyClick(v.nextButton, Qt::Key_Return);
  assign = assignStep();
  ASSERT_TRUE(assign);
  EXPECT_EQ(assign->langAssignmentsAdapter->assignments().size(), 1u);
  // The step change is heard as one focus: the new step's first control, its card, not the list after it.
  auto* card = dynamic_cast<LangAssignmentCell*>(assign->mainCollectionView->cellForItem({0, 0}));
  ASSERT_TRUE(card);
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == card->clickableArea.data(); }));
  // Leaves time for a second focus event, which the count of exactly one would then reveal.
  QTest::qWait(100);
  QStringList told;
  for (const auto& t : log->focusEvents())
    told << QStringLiteral("%1 %2%3").arg(int(t.role)).arg(t.name).arg(t.state.focused ? "" : " (unfocused)");
  EXPECT_EQ(told.size(), 1) << told.join(" | ").toStdString();
  ASSERT_TRUE(log->lastFocus());
  EXPECT_EQ(log->lastFocus()->object, card->clickableArea.data()) << told.join(" | ").toStdString();
  EXPECT_TRUE(log->lastFocus()->state.focused);
  log.reset();
  ASSERT_TRUE(test::waitUntil([&] { return v.nextButton->isEnabled(); }));
  press(v.nextButton);
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::dueDate; }));
  dates = dynamic_cast<DateSelectionViewController*>(w->stepScreen.get());
  ASSERT_TRUE(dates);
  // Both the adapter and the calendar are asked: one holds the chosen day, the other shows it.
  EXPECT_EQ(dates->dateSelectionAdapter->startDate, day) << "the day stays";
  EXPECT_EQ(dates->calendarView->selectedDate(), day);
  EXPECT_TRUE(test::waitUntil([&] { return v.nextButton->isEnabled(); }));
  test::saveSettledScreenshot(*window, "task-wizard-due-date-kept.png");
}

// Keys pressed in the same turn as Next, before the next step is there, act on it once it is:
// Space chooses the day the due date step is entered on (today), heard checked; letters go
// into the task's name.
TEST_F(TaskScreens, KeysPressedWithNextActOnTheStepItBrings) {
  ASSERT_NO_FATAL_FAILURE(openTheWizardByTheCreateCard());
  auto* w = createWizard;
  auto& v = w->views;
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::selectScope && v.nextButton && v.nextButton->isEnabled(); }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QWindow* typed = window->windowHandle();  // as the window system hands keys over
  // Presses Return and comes back at once without waiting for the next step. The callers depend on
  // that: their next key is sent in the same turn.
  const auto next = [&] {
    ASSERT_TRUE(test::waitUntil([&] { return v.nextButton && v.nextButton->isEnabled(); }));
    v.nextButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(typed, Qt::Key_Return);
  };
  next();
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::selectLanguage; }));
  auto* languages = dynamic_cast<ProjectLangsViewController*>(w->stepScreen.get());
  ASSERT_TRUE(languages && test::waitUntil([&] { return languages->mainCollectionView->numberOfItems(1) >= 2; }));
  // Row 0 may be any of the project's languages. Ann, picked below, has access to all of them, so
  // the test does not depend on which one it is.
  click(*languages->mainCollectionView, {1, 0}, Qt::ControlModifier);
  next();
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::assignUsers; }));
  auto* assign = dynamic_cast<LangAssignmentViewController*>(w->stepScreen.get());
  ASSERT_TRUE(assign && test::waitUntil([&] { return assign->mainCollectionView->numberOfItems(0) == 1; }));
  click(*assign->mainCollectionView, {0, 0});
  ASSERT_TRUE(test::waitUntil([&] { return assign->presentedPicker() != nullptr; }));
  {
    auto picker = std::dynamic_pointer_cast<AssigneePickerViewController>(assign->presentedPicker());
    ASSERT_TRUE(picker && test::waitUntil([&] { return picker->memberList->count() == 4; }));
    QListWidget* people = picker->memberList;
    QTest::mouseClick(people->viewport(), Qt::LeftButton, {}, people->visualItemRect(people->item(1)).center());
  }
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

  // Opened before Next is pressed, since the day may be told as checked as soon as the step is
  // there.
  test::AccessibleEventLog log;
  next();
  QTest::keyClick(typed, Qt::Key_Space);
  // Asserted without a wait: the step has already changed by the time the key presses return,
  // while the effect of Space is awaited below.
  ASSERT_EQ(w->shownStep, WizardStep::dueDate);
  auto* dates = dynamic_cast<DateSelectionViewController*>(w->stepScreen.get());
  ASSERT_TRUE(dates);
  const Date today = calendar::startOfDay(dates->dateSelectionAdapter->today);
  ASSERT_TRUE(test::waitUntil([&] { return dates->dateSelectionAdapter->startDate == today; }))
      << "Space chose the day the step is entered on; the focus is on "
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  EXPECT_EQ(QApplication::focusWidget(), dates->calendarView->cellFor(today));
  // The expected speech is the role's number, a space and the date as the locale writes it, the
  // form in which spokenFocus is compared throughout these tests.
  const QString heard = QString::number(int(QAccessible::ListItem)) + ' ' +
                        QString::fromStdString(localizedString(today, DateTemplate::ddMMyyyy));
  EXPECT_EQ(test::spokenFocus(), heard);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->state().checked);
  bool toldChecked = false;
  for (const auto& t : log.all())
    toldChecked |= t.type == QAccessible::StateChanged && t.state.checked && t.object == dates->calendarView->cellFor(today);
  EXPECT_TRUE(toldChecked);
  // The days before today, which cannot be chosen, are not stood on.
  for (Qt::Key arrow : {Qt::Key_Left, Qt::Key_Up}) {
    QTest::keyClick(typed, arrow);
    EXPECT_EQ(QApplication::focusWidget(), dates->calendarView->cellFor(today)) << "after " << arrow;
  }
  test::saveSettledScreenshot(*window, "task-wizard-space-with-next.png");

  next();
  // Typed before waiting for the name step, so the letters depend on being kept until the field is
  // there. The check is on the end of the text, which allows for a suggested name in front of
  // them.
  for (char c : std::string("Q1")) QTest::keyClick(typed, c);
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::nameTask; }));
  QLineEdit* field = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    // The cast gives null for no focus or for another kind of widget, so the wait goes on until a
    // line edit has the keyboard.
    field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return field && field->text().endsWith(QStringLiteral("Q1"));
  })) << (field ? field->text().toStdString() : "no field has the focus");
  test::saveSettledScreenshot(*window, "task-wizard-name-typed-with-next.png");
}

// Tab into the scope step's list tells its first row, framed, in a list heard by the step's name.
TEST_F(TaskScreens, TheScopeListIsEnteredOnItsFirstRowHeardByTheStepsName) {
  // Stored before the wizard opens, so the list has a known first row, "iOS keys", to be heard.
  ASSERT_NO_FATAL_FAILURE(storeASavedFilter());
  ASSERT_NO_FATAL_FAILURE(openTheWizardByTheCreateCard());
  auto* w = createWizard;
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::selectScope; }));
  auto* filters = dynamic_cast<ManageFiltersViewController*>(w->stepScreen.get());
  ASSERT_TRUE(filters);
  ui::CollectionView* scope = filters->mainCollectionView;
  const int savedFilters = static_cast<int>(ManageFiltersSection::currentFilters);
  ASSERT_TRUE(test::waitUntil([&] { return scope->numberOfItems(savedFilters) == 1 && scope->isVisible(); }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // The step may have put the keyboard in the list itself already (its first control, placed
  // once the step shows): out of it first, so that it is entered by Tab as it is told.
  if (QApplication::focusWidget() == scope) QTest::keyClick(scope, Qt::Key_Backtab);
  ASSERT_NE(QApplication::focusWidget(), scope);
  test::AccessibleEventLog log;
  // Tab goes to the focused widget, or to the window when nothing has the focus. The log was
  // opened after the list was left, so its last focus belongs to this entry.
  for (int i = 0; i < 30 && QApplication::focusWidget() != scope; ++i)
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), scope);
  QTest::qWait(10);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(scope)->text(QAccessible::Name).toStdString(),
            name(WizardStep::selectScope));
  ASSERT_TRUE(log.lastFocus());
  EXPECT_EQ(log.lastFocus()->role, QAccessible::ListItem) << log.lastFocusSpoken().toStdString();
  EXPECT_TRUE(log.lastFocus()->state.focused);
  EXPECT_EQ(log.lastFocus()->name, "iOS keys");
  EXPECT_EQ(scope->currentIndexPath(), (ui::IndexPath{savedFilters, 0}));
  // Entering the list frames a row without selecting it, so passing through by Tab does not change
  // the task's scope.
  EXPECT_TRUE(scope->indexPathsForSelectedItems().empty()) << "framed, not chosen";
  EXPECT_EQ(test::spokenFocus(), log.lastFocusSpoken());
  test::saveSettledScreenshot(*window, "task-wizard-scope-entered.png");
}

// The scope step's one-time filter card is one Tab stop heard as it shows: "Use a one-time filter"
// until a filter is in use, then "One-time filter in use", also by a screen reader that heard the
// card before (the keyboard back on it from the editor as the card changes).
TEST_F(TaskScreens, TheOneTimeFilterCardIsOneTabStopHeardAsItShows) {
  ASSERT_NO_FATAL_FAILURE(openTheWizardByTheCreateCard());
  auto* w = createWizard;
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::selectScope; }));
  auto* filters = dynamic_cast<ManageFiltersViewController*>(w->stepScreen.get());
  ASSERT_TRUE(filters);
  ui::CollectionView* scope = filters->mainCollectionView;
  const ui::IndexPath cardAt{static_cast<int>(ManageFiltersSection::createOneTimeFilter), 0};
  ASSERT_TRUE(test::waitUntil([&] { return scope->isVisible() && dynamic_cast<CreateNewCCell*>(scope->cellForItem(cardAt)); }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  test::AccessibleEventLog log;
  // Three ways to stand on the card: its cell has the focus, something inside the cell has it, or
  // the list has it with the card framed. The cell is asked for on each call, as the list may
  // replace it when the card changes.
  const auto onTheCard = [&](QWidget* f) {
    auto* card = scope->cellForItem(cardAt);
    return f && card && (card == f || card->isAncestorOf(f) || (f == scope && scope->currentIndexPath() == cardAt));
  };
  // From the card round the page by Tab and back to it: each stop on the card, and what a screen
  // reader says there.
  const auto tabRound = [&](QStringList& stops, QStringList& heard) {
    scope->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 10 && scope->currentIndexPath() != cardAt; ++i) QTest::keyClick(scope, Qt::Key_Down);
    ASSERT_EQ(scope->currentIndexPath(), cardAt);
    for (int i = 0; i < 30; ++i) {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Tab);
      QTest::qWait(20);
      QWidget* f = QApplication::focusWidget();
      if (onTheCard(f)) {
        stops << QString::fromLatin1(f->metaObject()->className());
        heard << log.lastFocusHeard();
        // The list itself with the card framed is the end of the round. A button inside the card
        // that took the focus would have been noted before it, and the joined stops would show
        // more than one class name.
        if (f == scope) break;
      }
    }
  };
  const QString useOne = QString::fromStdString(localized("use_one_time_filter"));
  const QString inUse = QString::fromStdString(localized("active_one_time_filter"));
  QStringList stops, heard;
  ASSERT_NO_FATAL_FAILURE(tabRound(stops, heard));
  EXPECT_EQ(stops.join(", ").toStdString(), "platform::ui::CollectionView") << "one Tab stop, the list's row";
  for (const QString& h : heard) EXPECT_TRUE(h.contains(useOne)) << "heard as " << h.toStdString();
  // A filter made in the editor, the keyboard back on the card as it changes.
  auto oneTime = FilterViewModel::makeEmpty();
  oneTime.id = "once";
  oneTime.projectId = "p1";
  oneTime.hasTag = MethodBasedFilter{FilteringMethod::doesHave};
  // The walk has just ended on the card, so the change below happens while the keyboard is on it.
  ASSERT_TRUE(onTheCard(QApplication::focusWidget()));
  // Sets the filter on the adapter directly, without going through the editor; the card is then
  // awaited by its new title.
  filters->manageFiltersAdapter->displayActiveInMemoryFilter(oneTime);
  ASSERT_TRUE(test::waitUntil([&] {
    auto* card = dynamic_cast<CreateNewCCell*>(scope->cellForItem(cardAt));
    return card && card->createNewTitle->text() == inUse;
  }));
  stops.clear();
  heard.clear();
  ASSERT_NO_FATAL_FAILURE(tabRound(stops, heard));
  EXPECT_EQ(stops.join(", ").toStdString(), "platform::ui::CollectionView") << "one Tab stop, the list's row";
  for (const QString& h : heard) EXPECT_TRUE(h.contains(inUse)) << "heard as " << h.toStdString();
  test::saveSettledScreenshot(*window, "task-wizard-one-time-filter-in-use.png");
}

// The due date by keys as a screen reader hears it: the month is a list named by its month,
// Space, Return or a click chooses a day, heard checked (the one before unchecked), Tab goes
// from the days to the bar below and on round to the days again, and the arrows on the
// month's buttons stay among them.
TEST_F(TaskScreens, TheDueDateIsChosenByKeysOrAClickHeardCheckedAndTabKeepsReadingOrder) {
  ASSERT_NO_FATAL_FAILURE(openTheWizardByTheCreateCard());
  auto* w = createWizard;
  auto& v = w->views;
  ASSERT_TRUE(test::waitUntil([&] { return w->shownStep == WizardStep::selectScope; }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // Jumps straight to the step, so languages and members need not be chosen first. Next is
  // therefore enabled by the day alone in this test.
  w->showStep(WizardStep::dueDate);
  auto* dates = dynamic_cast<DateSelectionViewController*>(w->stepScreen.get());
  ASSERT_TRUE(dates);
  CalendarView* month = dates->calendarView;
  const Date today = calendar::startOfDay(dates->dateSelectionAdapter->today);
  // The focus lands in the step and the bar appears some time after showStep returns; the keys
  // below need both.
  ASSERT_TRUE(test::waitUntil([&] {
    auto* f = QApplication::focusWidget();
    return f && dates->view()->isAncestorOf(f) && v.nextButton && v.backButton && v.backButton->isVisible();
  }));
  // Tab from the month's buttons into the days.
  for (int i = 0; i < 5 && !month->isAncestorOf(QApplication::focusWidget()); ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(month->isAncestorOf(QApplication::focusWidget()));
  QTest::qWait(50);
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(month);
  EXPECT_EQ(grid->role(), QAccessible::List);
  EXPECT_EQ(grid->text(QAccessible::Name).toStdString(), localizedString(month->visibleMonth(), DateTemplate::MMMyyyy));
  const auto dayName = [](Date d) { return QString::fromStdString(localizedString(d, DateTemplate::ddMMyyyy)); };
  const QString item = QString::number(int(QAccessible::ListItem)) + ' ';
  EXPECT_EQ(test::spokenFocus(), item + dayName(today));

  test::AccessibleEventLog log;
  // Looks events up by the day's spoken name and not by its cell, since turning the month may give
  // a day another cell.
  const auto checkedTold = [&](Date d, bool checked) {
    for (const auto& t : log.all())
      if (t.type == QAccessible::StateChanged && t.name == dayName(d) && t.state.checked == checked) return true;
    return false;
  };
  // Space on a day two weeks on (the month turns if it must).
  const Date first = calendar::addDays(today, 14);
  for (int i = 0; i < 2; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  ASSERT_EQ(test::spokenFocus(), item + dayName(first));
  EXPECT_EQ(log.lastFocusSpoken(), item + dayName(first));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  ASSERT_EQ(dates->dateSelectionAdapter->startDate, first) << "Space chooses";
  EXPECT_TRUE(test::waitUntil([&] { return v.nextButton->isEnabled(); }));
  EXPECT_TRUE(checkedTold(first, true));
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->state().checked);
  // Return on the next day: it is checked, the first unchecked.
  const Date second = calendar::addDays(first, 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(dates->dateSelectionAdapter->startDate, second) << "Return chooses";
  EXPECT_TRUE(checkedTold(second, true));
  // Choosing one day takes the check from the other, and a listener has to be told of both
  // changes.
  EXPECT_TRUE(checkedTold(first, false));
  test::saveSettledScreenshot(*window, "task-wizard-due-date-by-keys.png");

  // Tab: the bar's Go back and Next come right after the days, and the round comes back to them.
  QWidget* day = QApplication::focusWidget();
  QTest::keyClick(day, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), v.backButton.data());
  EXPECT_EQ(log.lastFocusSpoken(), QString::number(int(QAccessible::Button)) + ' ' + v.backButton->text());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), v.nextButton.data());
  bool backToTheDay = false;
  for (int i = 0; i < 40 && !backToTheDay; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    backToTheDay = QApplication::focusWidget() == day;
  }
  EXPECT_TRUE(backToTheDay) << "Tab comes round to the chosen day";

  // The arrows on Today stay on the month's buttons.
  dates->scrollToToday->setFocus(Qt::TabFocusReason);
  // Right has nowhere to go from Today and leaves the focus where it is; Left goes to the
  // next-month button, not to the days.
  QTest::keyClick(dates->scrollToToday, Qt::Key_Right);
  EXPECT_EQ(QApplication::focusWidget(), dates->scrollToToday.data());
  QTest::keyClick(dates->scrollToToday, Qt::Key_Left);
  EXPECT_EQ(QApplication::focusWidget(), dates->scrollToNextMonth.data());

  // A click on the middle of another day chooses it.
  const Date third = calendar::addDays(second, 1);
  // Focusing the day first brings its month into view if needed, so that cellFor has a cell to
  // return.
  month->focusDay(third);
  CalendarCell* cell = month->cellFor(third);
  ASSERT_TRUE(cell);
  QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
  EXPECT_EQ(dates->dateSelectionAdapter->startDate, third);
  EXPECT_TRUE(checkedTold(third, true));
}

// The wizard's count of the keys in scope is a Tab stop a screen reader hears as a button saying
// the count; it shows its focus, and Return opens the keys it counted.
TEST_F(TaskScreens, TheKeysInScopeNoticeIsAButtonNamedByItsCountThatReturnOpens) {
  std::vector<UserActivity> requested;
  // Takes the place of the real keys window: the handler just collects the requests, so the test
  // can look at what would have been opened.
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::openInScopeKeys),
                             [&](const UserActivity& a) { requested.push_back(a); });
  ASSERT_NO_FATAL_FAILURE(openTheWizardByTheCreateCard());
  auto& v = createWizard->views;
  ASSERT_TRUE(test::waitUntil([&] { return v.scopeView && v.scopeView->scopeNotice->text().contains("2"); }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  const QColor ring = v.scopeView->palette().color(QPalette::Highlight);
  // Reads one pixel at the left edge, halfway down, from a fresh rendering. It has the highlight
  // colour just when the focus ring is drawn.
  const auto edge = [&] { return v.scopeView->grab().toImage().pixelColor(0, v.scopeView->height() / 2); };
  test::AccessibleEventLog log;
  ASSERT_TRUE(v.nextButton);
  // Puts the focus elsewhere first: this gives the look without a ring to compare with and a known
  // place to start tabbing from.
  v.nextButton->setFocus(Qt::TabFocusReason);
  EXPECT_NE(edge(), ring);
  for (int i = 0; i < 40 && QApplication::focusWidget() != v.scopeView; ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), v.scopeView.data()) << "Tab reaches the count";
  ASSERT_TRUE(log.lastFocus());
  EXPECT_EQ(log.lastFocus()->role, QAccessible::Button);
  EXPECT_EQ(log.lastFocus()->name, v.scopeView->scopeNotice->text());
  EXPECT_EQ(edge(), ring) << "the focus shows";
  test::saveScreenshot(*window, "task-wizard-keys-in-scope-focused.png");
  QTest::keyClick(v.scopeView, Qt::Key_Return);
  // One press makes one request, and it carries the 2 keys the notice counted.
  ASSERT_EQ(requested.size(), 1u);
  ASSERT_TRUE(selectedKeysOf(requested[0]));
  EXPECT_EQ(selectedKeysOf(requested[0])->size(), 2u);
  // The handler refers to the local `requested`, so it is removed before that goes out of scope.
  SceneRouter::unregisterAll();
}

}  // namespace task_screens_tests
}  // namespace tavrine
