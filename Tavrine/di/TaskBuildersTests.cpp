// The factory's task builders: new adapters on every call, each with its services.

#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/TaskWiring.h"
#include "Tavrine/di/KeyEditorWiring.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include <QTest>

#include "Tavrine/modules/keyeditor/UpdateTranslationKeyAdapter.h"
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

std::shared_ptr<DIFactory> makeFactory() { return test::makeBuilderTestFactory("task-builders"); }

TEST(TaskBuilders, EachCallBuildsNewAdaptersWithTheirServices) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = makeFactory();
  auto wizard = factory->tasks().makeCreateTaskAdapter(), other = factory->tasks().makeCreateTaskAdapter();
  EXPECT_NE(wizard, other);
  EXPECT_TRUE(wizard->services.filterApplicator);
  EXPECT_TRUE(wizard->services.translationKeys);
  EXPECT_TRUE(wizard->services.milestones);
  EXPECT_TRUE(wizard->services.computationScheduler);
  EXPECT_TRUE(wizard->services.taskToJobsConverter);
  EXPECT_NE(wizard->services.taskToJobsConverter, other->services.taskToJobsConverter);

  auto review = factory->tasks().makeReviewTaskAdapter();
  EXPECT_TRUE(review->services.projectMembers);
  EXPECT_TRUE(review->services.emailService);
  EXPECT_TRUE(review->services.percentFormatter);
  EXPECT_TRUE(factory->tasks().taskProvider()->projectMembers);
}

// A wiring over inputs of the test's own: the review asks the members it is
// given to follow the users' writes, the list and the records do not; the
// wizard's pages are the ones given; the milestones card opens the list given.
TEST(TaskBuilders, AWiringOverGivenInputsReadsTheirMembersAndPages) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = makeFactory();
  auto in = factory->taskInputs();
  std::vector<std::pair<std::string, bool>> asked;
  in.projectMembers = [&](const std::string&, const std::string& projectId, bool reload) {
    asked.emplace_back(projectId, reload);
    return platform::rx::Observable<std::vector<ProjectMemberViewModel>>::just({});
  };
  int pages = 0;
  in.languagesPage = [&]() -> std::shared_ptr<ProjectLangsViewController> { ++pages; return nullptr; };
  in.namePage = [&]() -> std::shared_ptr<NameEntityViewController> { ++pages; return nullptr; };
  in.dueDatePage = [&]() -> std::shared_ptr<DateSelectionViewController> { ++pages; return nullptr; };
  in.filtersPage = [&]() -> std::shared_ptr<ManageFiltersViewController> { ++pages; return nullptr; };
  int milestoneLists = 0;
  in.milestonesList = [&]() -> std::shared_ptr<BaseViewController> { ++milestoneLists; return nullptr; };
  auto wiring = std::make_shared<TaskWiring>(std::move(in));

  wiring->makeReviewTaskAdapter()->services.projectMembers("o1", "review").subscribe([](const auto&) {});
  wiring->taskProvider()->projectMembers("o1", "records").subscribe([](const auto&) {});
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, bool>>{{"review", true}, {"records", false}}));

  auto wizard = wiring->makeCreateTaskViewController();
  wizard->factories.projectLangsFactory();
  wizard->factories.nameEntityVCFactory();
  wizard->factories.dateSelectionFactory();
  wizard->factories.manageFiltersFactory();
  EXPECT_EQ(pages, 4);
  EXPECT_TRUE(wizard->factories.langAssignmentsFactory()) << "its own language assignment";

  ProjectActionViewController::Factories menu;
  wiring->addTaskScreens(menu);
  ASSERT_TRUE(menu.screens.count(FrequentAction::manageMilestones));
  menu.screens[FrequentAction::manageMilestones]();
  EXPECT_EQ(milestoneLists, 1);
  EXPECT_TRUE(menu.screens.count(TaskAction::manageTasks));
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
  std::optional<std::optional<TaskJobViewModel>> answer;
  platform::rx::DisposeBag bag;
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
  here->collection("membership").document("m1").setData(
      {{"userId", "u1"}, {"orgId", "o1"}, {"projectId", "p1"}, {"role", std::string(toRaw(TavrineRole::owner))},
       {"invitationStatus", static_cast<int>(InvitationStatus::accepted)}, {"isDeleted", false},
       {"creationDate", docdb::Timestamp(1, 0)}, {"modifiedDate", docdb::Timestamp(1, 0)}});
  DbQueryParams params;
  params.orgId = "o1";
  std::vector<TaskViewModel> listed;
  int lists = 0;
  platform::rx::DisposeBag bag;
  factory->tasks().taskProvider()->entityStream(params).subscribe([&](const std::vector<TaskViewModel>& tasks) {
    listed = tasks;
    ++lists;
  }).disposed(bag);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lists > 0; }, 10000)) << "the first read lists no task";

  auto elsewhere = docdb::Database::open({dir / "cache-elsewhere", backend});
  auto write = [&](const TaskDbModel& task) {
    std::optional<docdb::Status> done;
    elsewhere->collection("tasks").document(task.id).setData(task.toDictionary(), [&](const docdb::Status& s) { done = s; });
    return QTest::qWaitFor([&] { return done.has_value(); }, 10000) && done->ok();
  };
  std::map<std::string, TaskJobDbModel> jobs{{"j1", {"j1", "k1", "de", "other", "u2", std::nullopt}}};
  auto task = TaskDbModel::make("t1", "p1", "o1", "German", std::nullopt, {}, docdb::Timestamp(500, 0), std::nullopt, jobs,
                                docdb::Timestamp::now(), docdb::Timestamp::now(), "u1", "u1", false);
  ASSERT_TRUE(write(task));
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed.size() == 1; }, 10000)) << "the other program's task is listed";

  task.jobs.at("j1").completionDate = docdb::Timestamp::now();
  task.modifiedDate = docdb::Timestamp::now();
  ASSERT_TRUE(write(task));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return listed.size() == 1 && listed.front().jobs.count("j1") && listed.front().jobs.at("j1").completionDate;
  }, 10000)) << "the assignee's completed job reaches the list";
}

}  // namespace task_builders
}  // namespace tavrine
