// The tasks' wiring over inputs of the test's own: new adapters and screens
// on every call, each with its services; and through the factory, the key
// editor's tracker and the tasks another member's program writes.

#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/TaskWiring.h"
#include "Tavrine/di/KeyEditorWiring.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/tasks/adapters/ManageTasksAdapter.h"
#include "Tavrine/tasks/screens/LangAssignmentViewController.h"
#include "Tavrine/tasks/screens/ManageTasksViewController.h"
#include "Tavrine/tasks/screens/ReviewTaskViewController.h"
#include <QTest>

#include "Tavrine/modules/keyeditor/adapters/UpdateTranslationKeyAdapter.h"
#include "Tavrine/tasks/TaskProvider.h"
#include "Tavrine/tasks/TaskStatusTracker.h"
#include "Tavrine/tasks/adapters/CreateTaskAdapter.h"
#include "Tavrine/tasks/adapters/ReviewTaskAdapter.h"
#include "Tavrine/tasks/screens/CreateTaskViewController.h"
#include "Tavrine/shared/coded/FrequentAction.h"
#include "Tavrine/shared/coded/TaskAction.h"
#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/tasks/TaskRecord.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace task_builders {

// Checks the task wiring from two sides. The first test feeds it counters and recorders in place
// of services, so it can tell which input each builder asks for, how often and with which flag,
// and then drops the wiring to see what the surviving screens do. The other two use a real
// factory, where answers arrive later, and run the Qt loop with a ten-second limit until they do.
// The two-program test opens a second database over the same backend to play the other member.
std::shared_ptr<DIFactory> makeFactory() { return test::makeBuilderTestFactory("task-builders"); }

// A tasks' wiring over inputs of the test's own: its adapters and screens are
// new on every call, each asking for the services it sends and tests with;
// the list is over its one task provider and the inputs' scope; the review
// asks the members it is given to follow the users' writes, the list and the
// records do not; the wizard's pages are the ones given and its language
// assignment its own; the menu's milestones card opens the list given; and
// the screens hold the wiring weakly.
TEST(TaskBuilders, AWiringOverGivenInputsReadsTheirMembersAndPages) {
  platform::rx::bindMainSchedulerToQt();
  test::WiringRecords records("task-inputs");
  // One counter for each counted input. They are read at set points below, so a builder call added
  // in between changes the expected numbers.
  int keys = 0, milestones = 0, filters = 0, applicators = 0, mail = 0;
  TaskInputs in;
  in.genericScheduler = in.networkScheduler = in.computationScheduler = test::now();
  in.networkQueue = records.networkQueue;
  in.database = records.reference;
  in.remoteSync = records.remoteSync;
  in.languages = &LanguageProviderImpl::shared();
  auto scope = std::make_shared<test::SettingsScope>();
  auto permissions = std::make_shared<test::SettingsPermissions>();
  in.listSettings = scope;
  in.listPermissions = permissions;
  in.entityIdGenerator = std::make_shared<test::FixedIds>();
  in.userSettingsProvider = test::inMemoryAppSettings();
  in.keys = test::counting<TranslationKeyProvider2>(keys);
  in.milestones = test::counting<MilestoneProvider>(milestones);
  in.filters = test::counting<FilterProvider2>(filters);
  in.makeFilterApplicator = test::counting<FilterApplicator>(applicators);
  in.makeEmailService = test::counting<EmailService>(mail);
  // Records the project id and the reload flag of each member request. The ids passed later, such
  // as "review" and "list", are just labels telling which adapter asked.
  std::vector<std::pair<std::string, bool>> asked;
  // Captures the locals by reference. They are declared before the wiring and so are destroyed
  // after it.
  in.projectMembers = [&](const std::string&, const std::string& projectId, bool reload) {
    asked.emplace_back(projectId, reload);
    return platform::rx::Observable<std::vector<ProjectMemberViewModel>>::just({});
  };
  int pages = 0;
  // The page makers return null because the test only counts that each one is reached; no page is
  // shown.
  in.languagesPage = [&]() -> std::shared_ptr<ProjectLangsViewController> { ++pages; return nullptr; };
  in.namePage = [&]() -> std::shared_ptr<NameEntityViewController> { ++pages; return nullptr; };
  in.dueDatePage = [&]() -> std::shared_ptr<DateSelectionViewController> { ++pages; return nullptr; };
  in.filtersPage = [&]() -> std::shared_ptr<ManageFiltersViewController> { ++pages; return nullptr; };
  int milestoneLists = 0;
  in.milestonesList = [&]() -> std::shared_ptr<BaseViewController> { ++milestoneLists; return nullptr; };
  auto wiring = std::make_shared<TaskWiring>(std::move(in));

  auto create = wiring->makeCreateTaskAdapter(), other = wiring->makeCreateTaskAdapter();
  EXPECT_NE(create, other);
  EXPECT_EQ(applicators, 2) << "each wizard tests keys with a filter test of its own";
  // Two wizards give two asks, made as the adapters are built: neither adapter's translationKeys
  // function has been called at this point.
  EXPECT_EQ(keys, 2);
  EXPECT_EQ(milestones, 2);
  EXPECT_TRUE(create->services.translationKeys && create->services.milestones);
  EXPECT_EQ(create->services.computationScheduler, test::now());
  EXPECT_TRUE(create->services.taskToJobsConverter);
  EXPECT_NE(create->services.taskToJobsConverter, other->services.taskToJobsConverter);

  auto review = wiring->makeReviewTaskAdapter();
  // The two create adapters asked for no mail, so this one is the review's.
  EXPECT_EQ(mail, 1) << "the review's notices to the assignees";
  EXPECT_TRUE(review->services.percentFormatter);
  // The request is recorded when projectMembers is called, as the adapter's closure calls straight
  // through to the source with its own flag.
  review->services.projectMembers("o1", "review").subscribe([](const auto&) {});
  ASSERT_TRUE(wiring->taskProvider()->projectMembers);
  wiring->taskProvider()->projectMembers("o1", "records").subscribe([](const auto&) {});
  // The provider has been asked for twice by now. Had it been rebuilt on the second ask, this
  // would be two.
  EXPECT_EQ(filters, 1) << "the records' filters";
  EXPECT_EQ(wiring->taskProvider(), wiring->taskProvider());
  EXPECT_EQ(wiring->taskStatusTracker(), wiring->taskStatusTracker());
  // If the tracker had a provider of its own, it would not see the same records as the list.
  EXPECT_EQ(wiring->taskStatusTracker()->taskProvider, wiring->taskProvider());

  auto tasks = wiring->makeManageTasksAdapter();
  test::expectNewListAdapters(tasks, wiring->makeManageTasksAdapter(), wiring->taskProvider(),
                              {test::now(), test::now(), scope, permissions});
  // One from the review and one from each of the two list adapters just made.
  EXPECT_EQ(mail, 3);
  ASSERT_TRUE(tasks->projectMembers);
  tasks->projectMembers("o1", "list").subscribe([](const auto&) {});
  // Compares the whole record, so an extra request, a missing one or a different order fails as
  // surely as a wrong flag.
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, bool>>{{"review", true}, {"records", false}, {"list", false}}));

  auto wizard = wiring->makeCreateTaskViewController(), otherWizard = wiring->makeCreateTaskViewController();
  EXPECT_NE(wizard->createTaskAdapter, otherWizard->createTaskAdapter);
  // Four factories are called once each, so four pages are counted. The language assignment comes
  // next and is not among them, as the wiring makes it itself.
  wizard->factories.projectLangsFactory();
  wizard->factories.nameEntityVCFactory();
  wizard->factories.dateSelectionFactory();
  wizard->factories.manageFiltersFactory();
  EXPECT_EQ(pages, 4);
  auto assign = wizard->factories.langAssignmentsFactory();
  ASSERT_TRUE(assign) << "its own language assignment";
  EXPECT_EQ(assign->langAssignmentsAdapter->workflow(), ViewWorkflow::createLinkedEntity);
  // A second call gives another screen, so one assignment's state does not carry over into the
  // next.
  EXPECT_NE(assign, wizard->factories.langAssignmentsFactory());
  auto reviewScreen = wiring->makeReviewTaskViewController();
  ASSERT_TRUE(reviewScreen->createTaskVCFactory);
  // Non-null while the wiring lives; the same call is repeated after the reset below, where it
  // must give null.
  EXPECT_TRUE(reviewScreen->createTaskVCFactory());

  ProjectActionViewController::Factories menu;
  wiring->addTaskScreens(menu);
  // The count is checked first because operator[] would insert an empty entry for a missing
  // action, and calling that would throw.
  ASSERT_TRUE(menu.screens.count(FrequentAction::manageMilestones));
  menu.screens[FrequentAction::manageMilestones]();
  EXPECT_EQ(milestoneLists, 1);
  ASSERT_TRUE(menu.screens.count(TaskAction::manageTasks));
  auto list = std::dynamic_pointer_cast<ManageTasksViewController>(menu.screens[TaskAction::manageTasks]());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->manageTasksAdapter->primaryDataProvider, wiring->taskProvider());
  // The list opened from the menu and one made directly have separate adapters, even though both
  // read the one task provider.
  EXPECT_NE(list->manageTasksAdapter, wiring->makeManageTasksViewController({})->manageTasksAdapter);

  // Drops the last owner while the screens are still held. Had a screen kept the wiring strongly,
  // its factory would still return a new screen here.
  wiring.reset();
  EXPECT_FALSE(wizard->factories.langAssignmentsFactory()) << "the wizard holds its wiring weakly";
  EXPECT_FALSE(reviewScreen->createTaskVCFactory());
  EXPECT_FALSE(menu.screens[TaskAction::manageTasks]());
}

// The key editor's tasks are the program's tracker, the one its notices ask
// whether a value is part of the user's job: a value of no job completes none.
TEST(TaskBuilders, TheKeyEditorCompletesJobsThroughTheProgramsTracker) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = makeFactory();
  auto editor = factory->keyEditor().makeUpdateTranslationKeyAdapter();
  ASSERT_TRUE(editor->services.tasks) << "the editor completes the user's jobs";
  TranslationValueViewModel value;
  value.localeId = "de";
  UserViewModel user;
  user.id = "u1";
  // The outer optional says whether an answer has come, the inner one whether a job was completed.
  // An empty job makes answer.has_value() true and answer->has_value() false, which is the result
  // expected below.
  std::optional<std::optional<TaskJobViewModel>> answer;
  // Declared after answer, so the subscription ends before the variable its callback writes to is
  // destroyed.
  platform::rx::DisposeBag bag;
  // An error is ignored here and leaves answer unset, so it shows up as the wait below running
  // out.
  editor->services.tasks->completeJob("k1", value, user)
      .subscribe([&](const std::optional<TaskJobViewModel>& job) { answer = job; }, [](std::exception_ptr) {})
      .disposed(bag);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
  EXPECT_FALSE(answer->has_value());
  EXPECT_EQ(factory->tasks().taskStatusTracker()->trackedTaskCount(), 0u);
}

// A manager makes a task at their own program, an assignee completes a job at
// theirs: the tasks this program lists follow without a write of its own.
TEST(TaskBuilders, TheTasksFollowWhatAnotherMembersProgramWrites) {
  platform::rx::bindMainSchedulerToQt();
  namespace docdb = platform::docdb;
  const auto dir = test::makeTempDir("task-builders-two-programs");
  // The one store both databases share. Each gets a cache directory of its own, so a change can
  // pass between them only through this backend.
  auto backend = docdb::EmbeddedBackend::open(dir / "backend");
  auto factory = test::makeBuilderTestFactory("task-builders-here", [&](DIFactory::Options& o) {
    o.db = docdb::Database::open({dir / "cache", backend});
  });
  // The project's member, whom the tasks name.
  auto here = factory->firestoreReference->firestoreDb;
  auto u = UserViewModel::initEmpty();
  u.id = "u1";
  u.firstName = "Ada";
  u.email = "ada@example.org";
  here->collection("users").document("u1").setData(u.toDbModel().toDictionary());
  factory->userSettingsProvider->saveSignedInUser(u);
  // The ids tie the records together: this membership puts u1 in project p1 of organisation o1,
  // and the task written later carries the same three.
  here->collection("membership").document("m1").setData(
      {{"userId", "u1"}, {"orgId", "o1"}, {"projectId", "p1"}, {"role", std::string(toRaw(TavrineRole::owner))},
       {"invitationStatus", static_cast<int>(InvitationStatus::accepted)}, {"isDeleted", false},
       {"creationDate", docdb::Timestamp(1, 0)}, {"modifiedDate", docdb::Timestamp(1, 0)}});
  // Only the organisation is set, so the stream is not narrowed to one project.
  DbQueryParams params;
  params.orgId = "o1";
  std::vector<TaskViewModel> listed;
  // Counts deliveries because listed is empty both before the first read and after a read that
  // finds nothing.
  int lists = 0;
  platform::rx::DisposeBag bag;
  factory->tasks().taskProvider()->entityStream(params).subscribe([&](const std::vector<TaskViewModel>& tasks) {
    listed = tasks;
    ++lists;
  }).disposed(bag);
  // The first read has to finish before the other program writes. Otherwise the task could come
  // with that read, and the test would not show that later changes arrive.
  ASSERT_TRUE(QTest::qWaitFor([&] { return lists > 0; }, 10000)) << "the first read lists no task";

  auto elsewhere = docdb::Database::open({dir / "cache-elsewhere", backend});
  // True only when the write is confirmed in time and with a good status. done is tested before it
  // is dereferenced, so a timeout gives false.
  auto write = [&](const TaskDbModel& task) {
    std::optional<docdb::Status> done;
    elsewhere->collection("tasks").document(task.id).setData(task.toDictionary(), [&](const docdb::Status& s) { done = s; });
    return QTest::qWaitFor([&] { return done.has_value(); }, 10000) && done->ok();
  };
  // The job is assigned to u2, not to the signed-in u1, and has no completion date yet.
  std::map<std::string, TaskJobDbModel> jobs{{"j1", {"j1", "k1", "de", "other", "u2", std::nullopt}}};
  auto task = TaskDbModel::make("t1", "p1", "o1", "German", std::nullopt, {}, docdb::Timestamp(500, 0), std::nullopt, jobs,
                                docdb::Timestamp::now(), docdb::Timestamp::now(), "u1", "u1", false);
  ASSERT_TRUE(write(task));
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed.size() == 1; }, 10000)) << "the other program's task is listed";

  // Completes the job in the same task object and writes it again under the same id, so the list
  // has to update its one row and not gain a second.
  task.jobs.at("j1").completionDate = docdb::Timestamp::now();
  task.modifiedDate = docdb::Timestamp::now();
  ASSERT_TRUE(write(task));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The order of the checks matters: front() needs a non-empty list and at() throws on a missing
    // job, so the date is read last.
    return listed.size() == 1 && listed.front().jobs.count("j1") && listed.front().jobs.at("j1").completionDate;
  }, 10000)) << "the assignee's completed job reaches the list";
}

}  // namespace task_builders
}  // namespace tavrine
