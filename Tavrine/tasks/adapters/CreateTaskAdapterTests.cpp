/*
 * Drives a CreateTaskAdapter through the task wizard by sending the reports its screens would
 * send, then checks what it publishes and holds. The fixture gives it an immediate scheduler and
 * hand-written services, so a signal has run its course before the next expectation. Inputs are
 * the fixture's keys, passing set and loadedOnceShown flag; outputs gather in asked, shown, titles
 * and saved. makeAdapter attaches those recorders before it configures and binds, and a test then
 * pushes payloads built by report() in wizard order.
 */
#include <gtest/gtest.h>

#include <set>

#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/tasks/TaskJobs.h"
#include "Tavrine/tasks/TaskValues.h"
#include "Tavrine/tasks/adapters/CreateTaskAdapter.h"
#include "Tavrine/tasks/adapters/TaskAdapterTestSupport.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/strings/Format.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace create_task_tests {

namespace rx = platform::rx;
using platform::docdb::Timestamp;
using platform::ui::AnyHashable;
using platform::strings::localized;

using Settings = test::TaskFormSettings;
using Resolver = test::TaskFormPermissions;

// The adapter and the key-to-job converter draw from this one counter, so a task and its jobs
// cannot share an id: the first request gives T1, the next T2.
struct Ids : EntityIdGenerator {
  int n = 0;
  std::string newDocumentId() override { return "T" + std::to_string(++n); }
};

// Passes the keys named in `passing`, whatever the filter says.
struct Applicator : FilterApplicator {
  // The adapter shares this object, so a changed set counts at the next filtering. Changing it
  // signals nothing by itself, which is why the tests send a new selectScope report after each
  // change.
  std::set<std::string> passing;
  bool keyMatchesFilter(const TranslationKeyViewModel& key, const FilterViewModel&,
                        const std::vector<MilestoneViewModel>&, const ProjectViewModel&) const override {
    return passing.count(key.id) > 0;
  }
  std::vector<const TranslationKeyViewModel*> keysMatchingFilter(const std::vector<TranslationKeyViewModel>& keys,
                                                                 const FilterViewModel& filter,
                                                                 const std::vector<MilestoneViewModel>& milestones,
                                                                 const ProjectViewModel& project) const override {
    // The pointers refer into the caller's vector and keep its order. They hold as long as that
    // vector is neither changed nor destroyed.
    std::vector<const TranslationKeyViewModel*> out;
    for (const auto& key : keys) {
      if (keyMatchesFilter(key, filter, milestones, project)) out.push_back(&key);
    }
    return out;
  }
  std::vector<TranslationValueViewModel> valuesInScope(const TranslationKeyViewModel&, const FilterViewModel&,
                                                       const ProjectViewModel&, bool) const override {
    return {};
  }
};

KnownLanguage language(const std::string& localeId, SupportedBaseLanguage base) {
  return LanguageProviderImpl::makeKnownLanguage(localeId, base);
}
// One id fills three fields: "ann" gives member id m-ann, user id ann and first name ann, so a
// check on the user id is enough to tell members apart.
MemberLiteViewModel member(const std::string& userId) {
  MemberLiteViewModel m;
  m.memberId = "m-" + userId;
  m.userId = userId;
  m.firstName = userId;
  return m;
}
// Leaving out data makes an empty report, which the adapter treats differently from data of a type
// it does not know. The tests rely on that difference for the filter.
EntityPayload report(WizardStep step, NavigationIntent intent, std::vector<AnyHashable> data = {}) {
  EntityPayload p;
  p.data = std::move(data);
  p.entityType = EntityType::task;
  p.wizardStep = step;
  p.navigationIntent = intent;
  return p;
}

class CreateTaskAdapterTest : public ::testing::Test {
 protected:
  // Gives back an adapter already configured and bound: without a task it starts a new one, with a
  // task it edits that one. The callbacks capture the fixture by this, so the adapter must not
  // outlive the test.
  std::shared_ptr<CreateTaskAdapter> makeAdapter(const std::optional<TaskViewModel>& task = std::nullopt) {
    CreateTaskAdapter::Services s;
    s.filterApplicator = applicator;
    // Writes down the request as "project/org" before answering, so a test can show both when the
    // keys were asked for and that it happened once.
    s.translationKeys = [this](const std::string& projectId, const std::string& orgId) {
      asked.push_back(projectId + "/" + orgId);
      return keys.asObservable();
    };
    // An empty list is still an emission. A stream that stayed silent would hold back whatever
    // combines milestones with keys.
    s.milestones = [](const std::string&) {
      return rx::Observable<std::vector<MilestoneViewModel>>::just(std::vector<MilestoneViewModel>{});
    };
    s.computationScheduler = now;
    s.taskToJobsConverter = std::make_shared<TaskToKeysInScopeConverterImpl>([this] { return ids->newDocumentId(); });
    auto a = std::make_shared<CreateTaskAdapter>(now, now, std::make_shared<Resolver>(), settings, ids, s);
    // The adapter owns the relay and the relay holds this callback. Capturing the shared pointer
    // here would form a cycle and keep the adapter alive for good.
    CreateTaskAdapter* raw = a.get();
    a->displayWizardStepScreenRelay.asObservable().subscribe([this, raw](WizardStep step) {
      shown.push_back(step);
      // As a quick screen does: loaded before the adapter has asked for the keys.
      if (loadedOnceShown) raw->didFirstScreenLoadSubject.onNext(true);
    });
    a->saveTaskRelay.asObservable().subscribe([this](const EntityPayload& p) { saved.push_back(p); });
    a->numberOfKeysInScopeTitle.asObservable().subscribe([this](const std::string& t) { titles.push_back(t); });
    // Comes after the subscriptions, because the first step is shown during configure or bindForm
    // and the tests expect to find it in shown.
    a->configure(task);
    a->bindForm();
    return a;
  }
  // Builds the expected title from the same localized template, so the checks depend on the count
  // and not on the wording.
  static std::string keysTitle(int count) {
    return platform::strings::format(localized("selected_number_of_keys_for_task"), {std::to_string(count)});
  }
  static std::vector<TranslationKeyViewModel> threeKeys() {
    std::vector<TranslationKeyViewModel> k(3);
    for (int i = 0; i < 3; ++i) k[i].id = "k" + std::to_string(i + 1);
    return k;
  }

  // Runs scheduled work inline on the calling thread, so the tests need no waiting.
  rx::SchedulerPtr now = rx::ImmediateScheduler::instance();
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Ids> ids = std::make_shared<Ids>();
  std::shared_ptr<Applicator> applicator = std::make_shared<Applicator>();
  // A behavior relay replays its current value, so the three keys reach a subscriber as soon as it
  // asks.
  rx::BehaviorRelay<std::vector<TranslationKeyViewModel>> keys{threeKeys()};
  std::vector<std::string> asked, titles;
  std::vector<WizardStep> shown;
  // Has to be set before makeAdapter, since the first step is shown inside that call.
  bool loadedOnceShown = false;
  std::vector<EntityPayload> saved;
  const KnownLanguage french = language("fr_FR", SupportedBaseLanguage::French);
  const KnownLanguage german = language("de_DE", SupportedBaseLanguage::German);
  const KnownLanguage italian = language("it_IT", SupportedBaseLanguage::Italian);
};

// Follows the count through its cases: 3 keys with no filter, 1 with k2 passing, 0 with nothing
// passing, and 3 again once the filter is cleared.
TEST_F(CreateTaskAdapterTest, ScopeIsCountedOnceTheFiltersScreenIsReadyAndFollowsTheFilter) {
  auto adapter = makeAdapter();
  EXPECT_EQ(shown, std::vector<WizardStep>{WizardStep::selectScope});
  EXPECT_EQ(adapter->highlightedStep(), WizardStep::selectScope);
  EXPECT_EQ(adapter->items(CreateTaskSection::createTaskProcess).size(), 5u);
  EXPECT_TRUE(titles.empty());  // keys wait for the filters screen

  adapter->didFirstScreenLoadSubject.onNext(true);
  EXPECT_EQ(asked, std::vector<std::string>{"p1/o1"});
  // The passing set is still empty here, yet three keys count: with no filter chosen the
  // applicator has no say.
  EXPECT_EQ(titles.back(), keysTitle(3));
  EXPECT_TRUE(adapter->validScopeForTaskCreation.value());

  applicator->passing = {"k2"};
  adapter->selectedEntitySubject.onNext(
      report(WizardStep::selectScope, NavigationIntent::notApplicable, {AnyHashable(FilterViewModel::makeEmpty())}));
  ASSERT_EQ(adapter->inScopeKeys().size(), 1u);
  EXPECT_EQ(adapter->inScopeKeys()[0].id, "k2");

  applicator->passing.clear();
  adapter->selectedEntitySubject.onNext(
      report(WizardStep::selectScope, NavigationIntent::notApplicable, {AnyHashable(FilterViewModel::makeEmpty())}));
  // A chosen filter that passes nothing differs from no filter: the count is 0, and a scope
  // without keys is not valid for a task.
  EXPECT_EQ(titles.back(), keysTitle(0));
  EXPECT_FALSE(adapter->validScopeForTaskCreation.value());
  // Another value keeps the filter yet marks the step done; empty data clears it.
  adapter->selectedEntitySubject.onNext(
      report(WizardStep::selectScope, NavigationIntent::notApplicable, {AnyHashable(std::string("x"))}));
  EXPECT_TRUE(adapter->selectedFilterRelay.value().has_value());
  EXPECT_TRUE(adapter->isStepCompleted(WizardStep::selectScope));
  adapter->selectedEntitySubject.onNext(report(WizardStep::selectScope, NavigationIntent::notApplicable));
  // The passing set is still empty, so the return from 0 to 3 shows that the filter itself has
  // gone.
  EXPECT_EQ(titles.back(), keysTitle(3));
}

TEST_F(CreateTaskAdapterTest, AFiltersScreenReadyBeforeTheKeysAreAskedForStillGetsThemCounted) {
  // Makes the recorder send the load signal from within the showing of the step, which puts it
  // ahead of the adapter's request for keys.
  loadedOnceShown = true;
  auto adapter = makeAdapter();
  EXPECT_EQ(asked, std::vector<std::string>{"p1/o1"});
  // Stops the test here if nothing came, because back() on an empty vector is undefined.
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.back(), keysTitle(3));
  EXPECT_TRUE(adapter->validScopeForTaskCreation.value());
}

TEST_F(CreateTaskAdapterTest, LanguagesChosenAgainKeepTheirMembersAndGoingBackClearsTheMarks) {
  auto adapter = makeAdapter();
  adapter->selectedEntitySubject.onNext(report(WizardStep::selectScope, NavigationIntent::goForward));
  adapter->selectedEntitySubject.onNext(
      report(WizardStep::selectLanguage, NavigationIntent::goForward, {AnyHashable(french), AnyHashable(german)}));
  EXPECT_EQ(shown.back(), WizardStep::assignUsers);
  EXPECT_TRUE(adapter->isStepCompleted(WizardStep::selectLanguage));

  // The reported pairs replace the chosen languages; all have members, so they are final.
  adapter->selectedEntitySubject.onNext(report(WizardStep::assignUsers, NavigationIntent::notApplicable,
                                               {AnyHashable(LangAssignmentViewModel{french, member("ann"), {}})}));
  EXPECT_TRUE(adapter->isStepCompleted(WizardStep::assignUsers));
  EXPECT_EQ(adapter->finalLanguageAssignments().size(), 1u);
  // German comes back and the order is reversed. Rows follow the reported order while members are
  // matched by language, so German starts with nobody and French keeps ann.
  adapter->selectedEntitySubject.onNext(
      report(WizardStep::selectLanguage, NavigationIntent::notApplicable, {AnyHashable(german), AnyHashable(french)}));
  const auto temp = adapter->temporaryLanguageAssignments();
  ASSERT_EQ(temp.size(), 2u);
  EXPECT_EQ(temp[0].language, german);
  EXPECT_FALSE(temp[0].member);
  ASSERT_TRUE(temp[1].member);
  EXPECT_EQ(temp[1].member->userId, "ann");
  // Bob's pair is well formed, but one value of another type among the data turns the whole report
  // down. The step also loses its completed mark.
  adapter->selectedEntitySubject.onNext(report(WizardStep::assignUsers, NavigationIntent::notApplicable,
                                               {AnyHashable(LangAssignmentViewModel{german, member("bob"), {}}),
                                                AnyHashable(std::string("not a pair"))}));
  EXPECT_EQ(adapter->temporaryLanguageAssignments(), temp);  // a foreign value changes nothing
  EXPECT_FALSE(adapter->isStepCompleted(WizardStep::assignUsers));

  adapter->selectedEntitySubject.onNext(report(WizardStep::selectLanguage, NavigationIntent::notApplicable, {}));
  EXPECT_FALSE(adapter->isStepCompleted(WizardStep::selectLanguage));

  // Going back from the languages moves the highlight to the scope step and clears that step's
  // mark, but announces no screen, so the length of shown must not change.
  const auto shownBefore = shown.size();
  adapter->selectedEntitySubject.onNext(report(WizardStep::selectLanguage, NavigationIntent::goBack));
  EXPECT_EQ(shown.size(), shownBefore);
  EXPECT_EQ(adapter->highlightedStep(), WizardStep::selectScope);
  EXPECT_FALSE(adapter->isStepCompleted(WizardStep::selectScope));
  // No step comes before the scope, so the highlight ends up empty.
  adapter->selectedEntitySubject.onNext(report(WizardStep::selectScope, NavigationIntent::goBack));
  EXPECT_FALSE(adapter->highlightedStep());
}

TEST_F(CreateTaskAdapterTest, NamingStepHandsOnTheTaskWithOneJobPerKeyAndLanguage) {
  auto adapter = makeAdapter();
  // The keys load on this signal, and both the suggested name and the jobs are built from them.
  adapter->didFirstScreenLoadSubject.onNext(true);
  adapter->selectedEntitySubject.onNext(
      report(WizardStep::selectLanguage, NavigationIntent::goForward, {AnyHashable(french), AnyHashable(german)}));
  adapter->selectedEntitySubject.onNext(report(WizardStep::assignUsers, NavigationIntent::goForward,
                                               {AnyHashable(LangAssignmentViewModel{french, member("ann"), {}}),
                                                AnyHashable(LangAssignmentViewModel{german, member("bob"), {}})}));
  // The first check ties the name to its template, with the key count before the joined locale
  // ids. The second pins the resulting text.
  EXPECT_EQ(adapter->suggestedTaskName(),
            platform::strings::format(localized("default_task_name"), {3, french.localeId + ", " + german.localeId}));
  // As the name step's hint says: the number of keys and the languages.
  EXPECT_EQ(adapter->suggestedTaskName(), "Task (keys: 3), " + french.localeId + ", " + german.localeId);

  // Without a due date nothing is handed on, yet the wizard ends.
  adapter->selectedEntitySubject.onNext(report(WizardStep::nameTask, NavigationIntent::goForward));
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(shown.back(), WizardStep::endWizard);

  // With the date reported, naming the task again now hands it on. The single entry in saved also
  // confirms that the earlier attempt left nothing behind.
  adapter->selectedEntitySubject.onNext(
      report(WizardStep::dueDate, NavigationIntent::goForward, {AnyHashable(DueDate{Timestamp(5000, 0)})}));
  EXPECT_TRUE(adapter->isStepCompleted(WizardStep::dueDate));
  adapter->selectedEntitySubject.onNext(
      report(WizardStep::nameTask, NavigationIntent::goForward, {AnyHashable(std::string("  "))}));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].wizardStep, WizardStep::notAStep);
  EXPECT_EQ(saved[0].transactionMode, TransactionMode::createOrUpdate);
  // Points into saved[0], so it stays usable only while saved does not grow.
  const auto* task = saved[0].first<TaskViewModel>();
  ASSERT_TRUE(task);
  EXPECT_EQ(task->name, "  ");  // as reported, not the suggestion
  EXPECT_EQ(task->projectId, "p1");
  EXPECT_EQ(task->orgId, "o1");
  EXPECT_EQ(task->createdBy, "me");
  EXPECT_EQ(task->dueDate, Timestamp(5000, 0));
  EXPECT_EQ(task->assignments.size(), 2u);
  // Three keys in two languages: 3 x 2 = 6 jobs.
  EXPECT_EQ(task->jobs.size(), 6u);
  EXPECT_EQ(shown.back(), WizardStep::endWizard);
  EXPECT_FALSE(adapter->highlightedStep());
}

TEST_F(CreateTaskAdapterTest, EditingKeepsTheTasksIdentityAndRefreshesTheModification) {
  TaskViewModel existing = TaskViewModel::makeEmpty();
  existing.id = "old";
  existing.name = "Spring";
  existing.createdBy = "creator";
  existing.creationDate = Timestamp(10, 0);
  existing.dueDate = Timestamp(900, 0);
  existing.assignments = {{french, member("ann"), {}}};
  existing.appliedFilterViewModel = FilterViewModel::makeEmpty();
  auto adapter = makeAdapter(existing);
  EXPECT_EQ(adapter->mode(), TransactionMode::update);
  EXPECT_EQ(adapter->suggestedTaskName(), "Spring");
  ASSERT_EQ(adapter->temporaryLanguageAssignments().size(), 1u);
  // The stored pair is loaded as a temporary choice. It becomes final when the assign-users step
  // reports it, so finalLanguageAssignments starts out empty even for an existing task.
  EXPECT_TRUE(adapter->finalLanguageAssignments().empty());
  EXPECT_TRUE(adapter->selectedFilterRelay.value().has_value());

  auto task = adapter->makeTask(false);
  ASSERT_TRUE(task);
  EXPECT_EQ(task->id, "old");
  EXPECT_EQ(task->createdBy, "creator");
  EXPECT_EQ(task->creationDate, Timestamp(10, 0));
  EXPECT_EQ(task->modifiedBy, "me");
  // A lower bound instead of an exact value, so the check does not depend on the moment the test
  // runs.
  EXPECT_GT(task->modifiedDate.seconds(), 900);
  EXPECT_TRUE(task->assignments.empty());  // until the assign-users step reports
}

}  // namespace create_task_tests
}  // namespace tavrine
