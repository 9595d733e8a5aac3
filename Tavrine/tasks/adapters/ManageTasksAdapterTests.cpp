// The task list of a project: which tasks are current, their order, the rows
// around them, the search, and the e-mails to the assignees of a new task.
#include <algorithm>
#include <gtest/gtest.h>

#include "Tavrine/email/EmailService.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/tasks/adapters/ManageTasksAdapter.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/TestScheduler.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace manage_tasks_adapter_tests {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::docdb::Timestamp;

// A task store on view models alone: fetchEntities hands out the stored relay, so a test changes
// the list by accepting a new vector. dbModel and convert give nothing because no database
// documents are involved.
struct Tasks : BaseProvider2<TaskDbModel, TaskViewModel> {
  Tasks() : BaseProvider2(nullptr, rx::ImmediateScheduler::instance(), nullptr, nullptr) {}
  // Starts with an empty list and replays its latest value to a new subscriber, so the load
  // started by bind gets an answer before a test has put in any task.
  rx::BehaviorRelay<std::vector<TaskViewModel>> stored{{}};
  DataEntityType dataEntityType() const override { return DataEntityType::task; }
  std::optional<TaskDbModel> dbModel(const platform::docdb::DocumentSnapshot&, const DbQueryParams&) const override {
    return std::nullopt;
  }
  rx::Observable<ViewModels> convert(const DbModels&) const override { return rx::Observable<ViewModels>::empty(); }
  rx::Observable<ViewModels> fetchEntities(const DbQueryParams& params, bool) override {
    EXPECT_EQ(params.projectId, std::optional<std::string>("p1"));
    return stored.asObservable();
  }
  // Echoes the task without adding it to stored, so a saved task does not show up in this list;
  // ReadOnceTasks overrides this where the listing after a save matters.
  rx::Single<TaskViewModel> save(const TaskViewModel& task) override { return rx::Single<TaskViewModel>::just(task); }
};

// The ids tie the fixture together: u0 is also the creator set by task(), and o1 and p1 are what
// the member lookup in SetUp and the query check in Tasks expect. Each stream emits one value and
// completes, so user, organisation and project stay the same during a test.
struct Settings : UserSettingsProvider {
  rx::Observable<UserViewModel> signedInUser() const override {
    UserViewModel u;
    u.id = "u0";
    return rx::Observable<UserViewModel>::just(u);
  }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override {
    OrganizationViewModel o;
    o.id = "o1";
    o.name = "Org";
    return rx::Observable<OrganizationViewModel>::just(o);
  }
  rx::Observable<ProjectViewModel> selectedProject() const override {
    ProjectViewModel p;
    p.id = "p1";
    p.name = "Shop";
    return rx::Observable<ProjectViewModel>::just(p);
  }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::just({});
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::just({});
  }
};

struct Resolver : PermissionResolver {
  bool write = true;
  rx::Observable<bool> membershipReady() const override { return rx::Observable<bool>::just(true); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return write; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return write; }
};

// Records the arguments of an assignment mail at the call itself, whether or not the returned
// Single is subscribed, so the tests count calls. The other two mails answer success to complete
// the interface.
struct Outbox : EmailService {
  // One entry per mail, read by index in the tests: 0 address, 1 receiver, 2 sender, 3 sender's
  // address, 4 first name, 5 organisation, 6 project, 7 task. Mutable because the sending methods
  // are const.
  mutable std::vector<std::vector<std::string>> sent;
  bool answer = true;
  bool keeps = false;  // no mail service: the notices wait in the outbox
  bool keepsTaskNoticesInOutbox() const override { return keeps; }
  rx::Single<bool> sendTaskHasBeenAssignedToYou(std::string to, std::string receiver, std::string sender,
                                                std::string senderEmail, std::string first, std::string org,
                                                std::string, std::string project, std::string task,
                                                CommunicationLanguage) const override {
    sent.push_back({to, receiver, sender, senderEmail, first, org, project, task});
    return rx::Single<bool>::just(answer);
  }
  rx::Single<Result<bool>> sendInviteEmail(std::string, std::string, std::string, std::string, bool,
                                           CommunicationLanguage) const override {
    return rx::Single<Result<bool>>::just(Result<bool>::success(true));
  }
  rx::Single<bool> sendOrderConfirmation(std::string, std::string, std::string, std::string, std::string, std::string,
                                         std::string, std::string, CommunicationLanguage) const override {
    return rx::Single<bool>::just(true);
  }
};

// For u1 and Amelie this gives member id m-u1, user id u1 and the display name Amelie L that the
// mail tests expect. The two ids differ, so a lookup that mixes them up finds nobody.
ProjectMemberViewModel projectMember(const std::string& userId, const std::string& first) {
  ProjectMemberViewModel m;
  m.id = "m-" + userId;
  m.userId = userId;
  m.firstName = first;
  m.lastName = "L";
  m.email = userId + "@example.com";
  return m;
}

// jobsDone holds one flag per job: {false, true} on id t1 makes t1-j0 open and t1-j1 completed,
// and {} makes a task without jobs. created is in seconds.
TaskViewModel task(const std::string& id, const std::string& name, int64_t created, std::vector<bool> jobsDone,
                   bool closed = false) {
  TaskViewModel t;
  t.id = id;
  t.name = name;
  t.orgId = "o1";
  t.projectId = "p1";
  t.createdBy = "u0";
  t.creationDate = Timestamp(created, 0);
  // Equal creation and modification dates mark the task as new, which is what makes the adapter
  // notify the assignees; a test that wants an edit must move modifiedDate.
  t.modifiedDate = t.creationDate;
  for (std::size_t i = 0; i < jobsDone.size(); ++i) {
    TaskJobViewModel job;
    job.id = id + "-j" + std::to_string(i);
    if (jobsDone[i]) job.completionDate = Timestamp(50, 0);
    t.jobs[job.id] = job;
  }
  if (closed) t.closedDate = Timestamp(60, 0);
  return t;
}

// localeId must be one the language provider knows, since the lookup result is dereferenced
// without a check.
LangAssignmentViewModel assignment(const char* localeId, const std::string& userId, const std::string& first) {
  LangAssignmentViewModel a;
  a.language = *LanguageProviderImpl::shared().languageForStoredLocaleId(localeId);
  a.member.userId = userId;
  a.member.firstName = first;
  return a;
}

// Both schedulers are test schedulers, so scheduled work waits until a test lets it run, and the
// tests control when loading, saving and mailing happen. members starts empty and can be changed
// during a test.
struct ManageTasks : ::testing::Test {
  std::shared_ptr<rx::TestScheduler> generic = rx::TestScheduler::make();
  std::shared_ptr<rx::TestScheduler> network = rx::TestScheduler::make();
  std::shared_ptr<Tasks> tasks = std::make_shared<Tasks>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  std::shared_ptr<Outbox> outbox = std::make_shared<Outbox>();
  rx::BehaviorRelay<std::vector<ProjectMemberViewModel>> members{{}};
  std::shared_ptr<ManageTasksAdapter> adapter;
  std::vector<bool> reloads;
  std::vector<LoadingMessage> hud;
  int errors = 0;
  rx::DisposeBag bag;

  void SetUp() override {
    // memberSettleTime is left at its default of four seconds, which is why the mail tests advance
    // the network clock by 5000 before they look at the outbox.
    adapter = std::make_shared<ManageTasksAdapter>(
        generic, network, tasks, std::make_shared<Settings>(), resolver, outbox,
        [this](const std::string& org, const std::string& project) {
          EXPECT_EQ(org + "/" + project, "o1/p1");
          return members.asObservable();
        });
    adapter->dataSource = std::make_shared<ui::DiffableDataSource>();
    // The recorders are attached before bind, so the signals of the first load are caught as well;
    // the first test relies on that when it reads reloads.front().
    adapter->reloadDataRelay.asObservable().subscribe([this](bool animated) { reloads.push_back(animated); }).disposed(bag);
    adapter->loadingMessageRelay.asObservable().subscribe([this](LoadingMessage m) { hud.push_back(m); }).disposed(bag);
    adapter->errorAlerts.asObservable().subscribe([this](std::exception_ptr) { ++errors; }).disposed(bag);
    adapter->bind();
    run();
  }
  // Work on one scheduler can queue work on the other, so a single pass may leave steps waiting.
  // Six alternating rounds let a load or a save pass back and forth until its result has arrived.
  void run() {
    for (int i = 0; i < 6; ++i) {
      network->start();
      generic->start();
    }
  }
  // Turns the rows of a section into short strings, a task into its id, so that content and order
  // are compared in one expectation. A row of another type adds nothing to the result.
  std::vector<std::string> ids(ManageTasksSection section) {
    std::vector<std::string> out;
    for (const auto& item : adapter->items(section)) {
      if (const auto* t = item.as<TaskViewModel>()) out.push_back(t->id);
      else if (item.is<CreateNewViewModel>()) out.push_back("create");
      else if (item.is<HeaderWithTitleViewModel>()) out.push_back("title");
    }
    return out;
  }
};

TEST_F(ManageTasks, CurrentTasksHaveAnOpenJobAndBothListsRunOldestFirst) {
  // Closing wins over an open job (closedWithOpenJob), and a task without jobs has none open, so
  // both count as completed. newer is stored before older, with creation times 20 and 10, so the
  // expected order can come only from sorting.
  tasks->stored.accept({task("closedWithOpenJob", "A", 1, {false}, true), task("allDone", "B", 2, {true, true}),
                        task("noJobs", "C", 3, {}), task("newer", "D", 20, {false, true}),
                        task("older", "E", 10, {false})});
  run();
  EXPECT_EQ(ids(ManageTasksSection::currentTasks), (std::vector<std::string>{"older", "newer"}));
  EXPECT_EQ(ids(ManageTasksSection::completedTasksTitle), (std::vector<std::string>{"title"}));
  EXPECT_EQ(ids(ManageTasksSection::completedTasks), (std::vector<std::string>{"closedWithOpenJob", "allDone", "noJobs"}));
  EXPECT_EQ(ids(ManageTasksSection::createNewTask), (std::vector<std::string>{"create"}));

  // With no completed task left, the title row has to go too; this second push also gives a later
  // reload for the animation check below.
  tasks->stored.accept({task("older", "E", 10, {false})});
  run();
  EXPECT_TRUE(ids(ManageTasksSection::completedTasksTitle).empty());
  ASSERT_GE(reloads.size(), 2u);
  EXPECT_FALSE(reloads.front());  // the first load without animation, later ones animated
  EXPECT_TRUE(reloads.back());
  EXPECT_EQ(adapter->reuseIdentifier({3, 0}), "TaskCell");
  EXPECT_EQ(adapter->reuseIdentifier({1, 0}), "CreateNewCCell");
}

// The store's reads answer once, as a read of the records does; its writes
// tell the provider's streams, which read again.
struct ReadOnceTasks : Tasks {
  std::vector<TaskViewModel> records;
  rx::Observable<ViewModels> fetchEntities(const DbQueryParams&, bool) override {
    return rx::Observable<ViewModels>::just(records);
  }
  rx::Single<TaskViewModel> save(const TaskViewModel& task) override {
    records.push_back(task);
    // Signalled after the record is added, because a subscriber that reads again at once must find
    // the new task.
    didModifyCollectionRelay.accept(true);
    return rx::Single<TaskViewModel>::just(task);
  }
};

TEST_F(ManageTasks, ATaskMadeThroughTheListIsListed) {
  auto store = std::make_shared<ReadOnceTasks>();
  // A separate list on the read-once store: the fixture's relay-backed store would deliver a new
  // value without a second fetch, so it could not show that the adapter reads again after a save.
  auto list = std::make_shared<ManageTasksAdapter>(
      generic, network, store, std::make_shared<Settings>(), resolver, outbox,
      [this](const std::string&, const std::string&) { return members.asObservable(); });
  list->dataSource = std::make_shared<ui::DiffableDataSource>();
  list->bind();
  run();
  EXPECT_TRUE(list->items(ManageTasksSection::currentTasks).empty());
  EntityPayload made;
  made.data = {ui::AnyHashable(task("t1", "Spring", 10, {false}))};
  made.entityType = EntityType::task;
  made.transactionMode = TransactionMode::createOrUpdate;
  list->entityModificationSubject.onNext(made);
  run();
  ASSERT_EQ(list->items(ManageTasksSection::currentTasks).size(), 1u);
  EXPECT_EQ(list->items(ManageTasksSection::currentTasks).front().as<TaskViewModel>()->id, "t1");
}

TEST_F(ManageTasks, CreateNewCardNeedsEditRightsNoSearchAndNoFilterCreation) {
  struct Case {
    const char* name;
    bool canEdit, searching;
    ViewWorkflow workflow;
    bool shown;
  };
  for (const auto& c : std::vector<Case>{{"editor", true, false, ViewWorkflow::manageEntity, true},
                                         {"viewer", false, false, ViewWorkflow::manageEntity, false},
                                         {"searching", true, true, ViewWorkflow::manageEntity, false},
                                         {"filter creation", true, false, ViewWorkflow::filterCreation, false}}) {
    adapter->canUserEditEntity = c.canEdit;
    adapter->isInSearchMode = c.searching;
    adapter->setWorkflow(c.workflow);
    EXPECT_EQ(ids(ManageTasksSection::createNewTask).size(), c.shown ? 1u : 0u) << c.name;
  }
}

TEST_F(ManageTasks, SearchListsMatchingTasksOfBothKindsInTheCurrentSection) {
  auto spring = task("spring", "Spring sale", 1, {true});
  spring.assignments = {assignment("fr", "u1", "Amelie")};
  auto summer = task("summer", "Summer sale", 2, {false});
  summer.assignments = {assignment("de", "u2", "Bruno")};
  tasks->stored.accept({spring, summer});
  run();
  adapter->applyWithSearchQuery("sale");
  EXPECT_EQ(ids(ManageTasksSection::currentTasks), (std::vector<std::string>{"spring", "summer"}));
  EXPECT_TRUE(ids(ManageTasksSection::completedTasks).empty());
  EXPECT_TRUE(ids(ManageTasksSection::completedTasksTitle).empty());
  // Each word may match a different field: sale is found in the task name and amelie, in lower
  // case, in the assignee's first name. summer has the first word but not the second and drops
  // out.
  adapter->applyWithSearchQuery("sale amelie");
  EXPECT_EQ(ids(ManageTasksSection::currentTasks), (std::vector<std::string>{"spring"}));
  const auto german = summer.assignments.front().language.localizedNameCountryAndIdentifier;
  adapter->applyWithSearchQuery(german);
  EXPECT_EQ(ids(ManageTasksSection::currentTasks), (std::vector<std::string>{"summer"}));
  adapter->applyWithSearchQuery("");
  EXPECT_EQ(ids(ManageTasksSection::completedTasks), (std::vector<std::string>{"spring"}));
}

TEST_F(ManageTasks, NewTaskMailsEachAssigneeOnceAndEditsMailNobody) {
  auto created = task("t1", "Spring", 5, {false});
  created.assignments = {assignment("fr", "u1", "Amelie"), assignment("de", "u1", "Amelie"),
                         assignment("it", "u2", "Bruno")};
  // u1 is assigned for two languages but gets one mail, and u9 is a member without an assignment
  // and gets none. The mails follow the order of this list, not that of the assignments, which is
  // why sent[0] goes to Bruno.
  members.accept({projectMember("u2", "Bruno"), projectMember("u9", "Zoe"), projectMember("u1", "Amelie")});
  adapter->performTransaction(created, NavigationIntent::notApplicable);
  run();
  network->advanceBy(5000);
  run();
  ASSERT_EQ(outbox->sent.size(), 2u);
  // The creator u0 is not among the members at this point, so sender name and sender address both
  // fall back to this text.
  const auto unknown = platform::strings::localized("common_unknown");
  EXPECT_EQ(outbox->sent[0], (std::vector<std::string>{"u2@example.com", "Bruno L", unknown, unknown, "Bruno", "Org",
                                                       "Shop", "Spring"}));
  EXPECT_EQ(outbox->sent[1][0], "u1@example.com");
  EXPECT_EQ(hud, (std::vector<LoadingMessage>{LoadingMessage::loading, LoadingMessage::hideWithSuccess}));

  auto edited = created;
  // Modified at 99 against creation at 5 makes it an edit, so the count stays at two.
  edited.modifiedDate = Timestamp(99, 0);
  adapter->performTransaction(edited, NavigationIntent::notApplicable);
  run();
  network->advanceBy(5000);
  run();
  EXPECT_EQ(outbox->sent.size(), 2u);
  EXPECT_EQ(errors, 0);

  // A refused e-mail hides the HUD and reports the failure; the creator as a member signs the mail.
  outbox->answer = false;
  // created still has equal dates and counts as new again. u2 has left the member list, so one
  // mail to u1 brings the total from two to three.
  members.accept({projectMember("u0", "Carla"), projectMember("u1", "Amelie")});
  adapter->performTransaction(created, NavigationIntent::notApplicable);
  run();
  network->advanceBy(5000);
  run();
  ASSERT_EQ(outbox->sent.size(), 3u);
  EXPECT_EQ(outbox->sent[2][2], "Carla L");
  EXPECT_EQ(outbox->sent[2][3], "u0@example.com");
  EXPECT_EQ(hud.back(), LoadingMessage::hide);
  EXPECT_EQ(errors, 1);
}

// Nobody is told of their own action; without a mail service the notices
// wait in the outbox and the user is told so once, as news, not as an error.
TEST_F(ManageTasks, TheCreatorIsNotNotifiedAndNoticesKeptInTheOutboxAreSaidOnceInPlainWords) {
  std::vector<InfoAlert> news;
  adapter->infoAlert.asObservable().subscribe([&](const InfoAlert& a) { news.push_back(a); }).disposed(bag);
  members.accept({projectMember("u0", "Carla"), projectMember("u1", "Amelie"), projectMember("u2", "Bruno")});
  struct Case {
    std::vector<LangAssignmentViewModel> assignments;
    bool keeps;
    std::vector<std::string> mailed;
    std::size_t news;
  } cases[] = {
      // The creator alone: no notice, no HUD, nothing said.
      {{assignment("de", "u0", "Carla")}, false, {}, 0},
      {{assignment("de", "u0", "Carla")}, true, {}, 0},
      // The creator and two others: only the others, one word for both.
      {{assignment("de", "u0", "Carla"), assignment("fr", "u1", "Amelie"), assignment("it", "u2", "Bruno")},
       true, {"u1@example.com", "u2@example.com"}, 1},
  };
  for (const auto& c : cases) {
    // The recorders are emptied between cases because the adapter is shared; errors is left
    // running, so the check at the end covers all cases together.
    outbox->sent.clear();
    outbox->keeps = c.keeps;
    news.clear();
    hud.clear();
    auto created = task("t1", "Spring", 5, {false});
    created.assignments = c.assignments;
    adapter->performTransaction(created, NavigationIntent::notApplicable);
    run();
    network->advanceBy(5000);
    run();
    std::vector<std::string> mailed;
    for (const auto& m : outbox->sent) mailed.push_back(m[0]);
    std::sort(mailed.begin(), mailed.end());
    EXPECT_EQ(mailed, c.mailed);
    ASSERT_EQ(news.size(), c.news);
    if (c.mailed.empty()) {
      EXPECT_TRUE(hud.empty()) << "nothing to send, nothing shown";
    }
    if (c.news) {
      // One alert names both recipients; the HUD then hides without the success sign, since the
      // notices are still waiting.
      EXPECT_NE(news[0].message.find("Amelie L and Bruno L"), std::string::npos) << news[0].message;
      EXPECT_NE(news[0].message.find("outbox"), std::string::npos) << news[0].message;
      EXPECT_EQ(hud.back(), LoadingMessage::hide);
    }
  }
  EXPECT_EQ(errors, 0) << "a notice kept in the outbox is no error";
}

}  // namespace manage_tasks_adapter_tests
}  // namespace tavrine
