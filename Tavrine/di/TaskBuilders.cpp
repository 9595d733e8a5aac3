// The task pieces: the project's members as the task screens read them, the
// task records, the task status tracker, the job converter, and the task
// wizard's, task review's and task list's adapters. Every call builds new
// adapters; record providers are the factory's shared ones.

#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/MemberWiring.h"
#include "Tavrine/di/ProviderParts.h"
#include "Tavrine/di/TaskWiring.h"
#include "Tavrine/di/TaskScreenBuilders.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/di/WizardStepWiring.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/milestones/screens/MilestoneScreens.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/wizard/screens/NameEntityViewController.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/members/providers/ProjectMemberProviders.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/tasks/TaskJobs.h"
#include "Tavrine/tasks/TaskProvider.h"
#include "Tavrine/tasks/TaskStatusTracker.h"
#include "Tavrine/tasks/adapters/CreateTaskAdapter.h"
#include "Tavrine/tasks/adapters/ManageTasksAdapter.h"
#include "Tavrine/tasks/adapters/ReviewTaskAdapter.h"

namespace tavrine {

namespace {

using Members = platform::rx::Observable<std::vector<ProjectMemberViewModel>>;

// Gathers the factory's services into a TaskInputs, and builds from it the wiring that makes the
// task providers and adapters. Member lists start in membersOf, pass through observeProjectMembers
// and reach the builders as in_.projectMembers, where each builder picks whether user changes
// reload the list. The task provider and the tracker are held by the wiring and shared by what it
// builds, while the make methods return a new object on each call. Closures that outlive a build
// hold the factory weakly or own just the service they need.
Members membersOf(const std::shared_ptr<MembershipProvider2>& memberships,
                  const std::shared_ptr<ProjectMemberProvider3>& members,
                  const platform::rx::Observable<UserViewModel>& signedInUser, const std::string& orgId,
                  const std::string& projectId, bool reloadUsersOnChange) {
  DbQueryParams params;
  params.orgId = orgId;
  params.projectId = projectId;
  // People who were invited and have not answered yet are asked for along with accepted members,
  // so task screens can name them too.
  params.resultsModification = DbQueryResultsModification::allowBothAcceptedAndNotYetRespondedInvitations;
  return members->observeProjectMembers(memberships->entityStream(params), signedInUser, reloadUsersOnChange);
}

}  // namespace

platform::rx::Observable<std::vector<ProjectMemberViewModel>> DIFactory::observeProjectMembers(
    const std::string& orgId, const std::string& projectId, bool reloadUsersOnChange) const {
  // With no account settings the signed-in user becomes a stream that never emits, which still
  // gives the member provider a valid stream to combine.
  auto signedInUser = account.userSettingsProvider ? account.userSettingsProvider->signedInUser()
                                                   : platform::rx::Observable<UserViewModel>::never();
  return membersOf(members().membershipProvider2(), members().projectMemberProvider3(), signedInUser, orgId, projectId,
                   reloadUsersOnChange);
}

// Must run on a factory already owned by a shared_ptr. Otherwise weak_from_this() is empty, and
// the weak closures below would give null pages and silent member streams from the start.
TaskInputs DIFactory::taskInputs() const {
  TaskInputs in;
  in.owner = weak_from_this();
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.computationScheduler = computationScheduler;
  in.networkQueue = networkQueue;
  in.database = firestoreReference;
  in.remoteSync = remoteSync;
  // A plain address with no ownership: the language provider has to outlive whatever is built over
  // these inputs.
  in.languages = &languageProvider;
  // The list scope and permissions come from the account part, while userSettingsProvider below is
  // the factory's own field. They are separate inputs and should not be swapped.
  in.listSettings = account.userSettingsProvider;
  in.listPermissions = account.permissionResolver;
  in.entityIdGenerator = account.entityIdGenerator;
  in.userSettingsProvider = userSettingsProvider;
  // The factory outlives its wiring: the lazy members and builders are read through it.
  in.keys = [this] { return translationKeyProvider2(); };
  in.milestones = [this] { return milestoneProvider(); };
  in.filters = [this] { return filterProvider2(); };
  in.makeFilterApplicator = [this] { return makeFilterApplicator(); };
  in.makeEmailService = [this] { return makeEmailService(); };
  // What the records and screens keep holds the factory weakly, and gives nothing once it is gone.
  std::weak_ptr<const DIFactory> weak = weak_from_this();
  in.projectMembers = [weak](const std::string& orgId, const std::string& projectId, bool reloadUsersOnChange) {
    // The lock keeps the factory alive for the length of the call. Once it is gone the caller gets
    // a stream that stays silent, not an error or an empty list.
    auto self = weak.lock();
    return self ? self->observeProjectMembers(orgId, projectId, reloadUsersOnChange)
                : platform::rx::Observable<std::vector<ProjectMemberViewModel>>::never();
  };
  in.languagesPage = lazyRead(weak, &DIFactory::wizardSteps, &WizardStepWiring::makeProjectLangsViewController);
  in.namePage = lazyRead(weak, &DIFactory::wizardSteps, &WizardStepWiring::makeNameEntityViewController);
  // Captures just the scheduler, so this page can still be made after the factory is gone.
  in.dueDatePage = [generic = genericScheduler]() -> std::shared_ptr<DateSelectionViewController> {
    return makeDateSelectionViewController(generic);
  };
  in.filtersPage = [weak]() -> std::shared_ptr<ManageFiltersViewController> {
    // Gives null when the factory is gone, so whoever opens the page has to check the result.
    auto self = weak.lock();
    return self ? self->keyList().makeManageFiltersViewController() : nullptr;
  };
  // milestoneScreenInputs() runs here, once, as the inputs are gathered. Each opening of the list
  // then reuses that captured copy.
  in.milestonesList = [milestones = milestoneScreenInputs()]() -> std::shared_ptr<BaseViewController> {
    return makeManageMilestonesViewController(milestones);
  };
  return in;
}

const TaskWiring& DIFactory::tasks() const {
  // The inputs are gathered on the first call, not when the factory is made, so the fields
  // taskInputs() copies must be set before anyone asks for tasks().
  return *tasks_.get([this] { return std::make_shared<TaskWiring>(taskInputs()); });
}

// The base class is initialised before in_, so inputs.owner is read before the move empties it.
TaskWiring::TaskWiring(TaskInputs inputs) : HeldWiring(inputs.owner), in_(std::move(inputs)) {}

std::shared_ptr<TaskProvider> TaskWiring::makeTaskProvider() const {
  // Copies the member function out of in_ instead of capturing the wiring, so the provider the
  // wiring holds does not point back at it.
  TaskMemberSource members = [source = in_.projectMembers](const std::string& orgId, const std::string& projectId) {
    // Passes false, so the records do not reload on user changes. Each full member is then cut
    // down to its lite form in the same order, and an empty list stays empty.
    return source(orgId, projectId, false).map([](const std::vector<ProjectMemberViewModel>& list) {
      std::vector<MemberLiteViewModel> lite;
      for (const auto& member : list) lite.push_back(member.lite());
      return lite;
    });
  };
  // in_.database is dereferenced here and must be set. The filter provider is asked for once, so
  // the task provider keeps that one for its whole life.
  auto provider = std::make_shared<TaskProvider>(
      in_.networkQueue, in_.networkScheduler, provider_parts::referenceOf(in_.database, in_.database->taskReference),
      in_.remoteSync, provider_parts::unownedLanguages(*in_.languages), std::move(members), in_.filters());
  // Managers make and close tasks, assignees complete their jobs, each at their
  // own program: home, the task list and the review follow what they write.
  provider->otherClientsWrites =
      provider_parts::arrivalsIn(in_.database->firestoreDb, in_.database->taskReference.mainCollection());
  return provider;
}

// Returns a reference to the pointer the wiring holds. Copy it if it must outlive the wiring.
const std::shared_ptr<TaskProvider>& TaskWiring::taskProvider() const {
  return taskProvider_.get([this] { return makeTaskProvider(); });
}

const std::shared_ptr<TaskStatusTrackerImpl>& TaskWiring::taskStatusTracker() const {
  return taskStatusTracker_.get([this] { return makeTaskStatusTracker(); });
}

std::shared_ptr<TaskStatusTrackerImpl> TaskWiring::makeTaskStatusTracker() const {
  // Asking for the tracker builds the shared task provider if nothing has yet, so the tracker and
  // the task list work from the same records.
  return std::make_shared<TaskStatusTrackerImpl>(taskProvider(), in_.genericScheduler);
}

std::shared_ptr<TaskToJobsConverter> TaskWiring::makeTaskToJobsConverter() const {
  auto ids = in_.entityIdGenerator;
  // The closure owns the id generator, so the converter works without the wiring. With no
  // generator, each id it asks for is an empty string.
  return std::make_shared<TaskToKeysInScopeConverterImpl>([ids] { return ids ? ids->newDocumentId() : std::string(); });
}

std::shared_ptr<CreateTaskAdapter> TaskWiring::makeCreateTaskAdapter() const {
  CreateTaskAdapter::Services s;
  s.filterApplicator = in_.makeFilterApplicator();
  // The provider is resolved now and captured, so the wizard can read keys later without going
  // back to the wiring.
  auto keys = in_.keys();
  s.translationKeys = [keys](const std::string& projectId, const std::string& organizationId) {
    // The project comes first here, while the member functions take the organisation first. Both
    // are strings, so a swapped pair would still compile.
    return keys->keysWithAttributes(projectId, organizationId);
  };
  auto milestones = in_.milestones();
  s.milestones = [milestones](const std::string& projectId) { return milestones->entityStreamProjectId(projectId); };
  s.computationScheduler = in_.computationScheduler;
  s.taskToJobsConverter = makeTaskToJobsConverter();
  return std::make_shared<CreateTaskAdapter>(in_.genericScheduler, in_.networkScheduler, in_.listPermissions,
                                             in_.listSettings, in_.entityIdGenerator, s);
}

std::shared_ptr<ReviewTaskAdapter> TaskWiring::makeReviewTaskAdapter() const {
  ReviewTaskAdapter::Services s;
  // The review's members follow the users' own writes too.
  s.projectMembers = [source = in_.projectMembers](const std::string& orgId, const std::string& projectId) {
    return source(orgId, projectId, true);
  };
  // Each review adapter asks for an email service of its own. The task list does the same, but the
  // create adapter asks for none.
  s.emailService = in_.makeEmailService();
  s.percentFormatter = std::make_shared<PercentFormatterImpl>();
  return std::make_shared<ReviewTaskAdapter>(in_.genericScheduler, in_.networkScheduler, in_.listPermissions,
                                             in_.listSettings, in_.entityIdGenerator, s);
}

std::shared_ptr<ManageTasksAdapter> TaskWiring::makeManageTasksAdapter() const {
  TaskNotificationMembers members = [source = in_.projectMembers](const std::string& orgId, const std::string& projectId) {
    // Same source as the records and also without reloading, but the list gets the full members,
    // not the lite ones.
    return source(orgId, projectId, false);
  };
  // The adapter is new, but taskProvider() is the shared one, so several lists opened from this
  // wiring show the same records.
  return std::make_shared<ManageTasksAdapter>(in_.genericScheduler, in_.networkScheduler, taskProvider(),
                                              in_.listSettings, in_.listPermissions, in_.makeEmailService(),
                                              std::move(members));
}

}  // namespace tavrine
