// The task pieces: the project's members as the task screens read them, the
// task records, the task status tracker, the job converter, and the task
// wizard's, task review's and task list's adapters. Every call builds new
// adapters; record providers are the factory's shared ones.

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/MemberWiring.h"
#include "Tavrine/di/ProviderParts.h"
#include "Tavrine/di/TaskWiring.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/projects/providers/ProjectMemberProviders.h"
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

Members membersOf(const std::shared_ptr<MembershipProvider2>& memberships,
                  const std::shared_ptr<ProjectMemberProvider3>& members,
                  const platform::rx::Observable<UserViewModel>& signedInUser, const std::string& orgId,
                  const std::string& projectId, bool reloadUsersOnChange) {
  DbQueryParams params;
  params.orgId = orgId;
  params.projectId = projectId;
  params.resultsModification = DbQueryResultsModification::allowBothAcceptedAndNotYetRespondedInvitations;
  return members->observeProjectMembers(memberships->entityStream(params), signedInUser, reloadUsersOnChange);
}

}  // namespace

platform::rx::Observable<std::vector<ProjectMemberViewModel>> DIFactory::observeProjectMembers(
    const std::string& orgId, const std::string& projectId, bool reloadUsersOnChange) const {
  auto signedInUser = account.userSettingsProvider ? account.userSettingsProvider->signedInUser()
                                                   : platform::rx::Observable<UserViewModel>::never();
  return membersOf(members().membershipProvider2(), members().projectMemberProvider3(), signedInUser, orgId, projectId,
                   reloadUsersOnChange);
}

const TaskWiring& DIFactory::tasks() const {
  return *tasks_.get([this] { return std::shared_ptr<TaskWiring>(new TaskWiring(*this)); });
}

std::weak_ptr<const TaskWiring> TaskWiring::weakSelf() const {
  return std::shared_ptr<const TaskWiring>(factory_.shared_from_this(), this);
}

std::shared_ptr<TaskProvider> TaskWiring::makeTaskProvider() const {
  const auto& f = factory_;
  TaskMemberSource members = [&f](const std::string& orgId, const std::string& projectId) {
    return f.observeProjectMembers(orgId, projectId, false).map([](const std::vector<ProjectMemberViewModel>& list) {
      std::vector<MemberLiteViewModel> lite;
      for (const auto& member : list) lite.push_back(member.lite());
      return lite;
    });
  };
  auto provider = std::make_shared<TaskProvider>(
      f.networkQueue, f.networkScheduler, provider_parts::referenceOf(f.firestoreReference, f.firestoreReference->taskReference),
      f.remoteSync, provider_parts::unownedLanguages(f.languageProvider), std::move(members), f.filterProvider2());
  // Managers make and close tasks, assignees complete their jobs, each at their
  // own program: home, the task list and the review follow what they write.
  provider->otherClientsWrites =
      provider_parts::arrivalsIn(f.firestoreReference->firestoreDb, f.firestoreReference->taskReference.mainCollection());
  return provider;
}

const std::shared_ptr<TaskProvider>& TaskWiring::taskProvider() const {
  return taskProvider_.get([this] { return makeTaskProvider(); });
}

const std::shared_ptr<TaskStatusTrackerImpl>& TaskWiring::taskStatusTracker() const {
  return taskStatusTracker_.get([this] { return makeTaskStatusTracker(); });
}

std::shared_ptr<TaskStatusTrackerImpl> TaskWiring::makeTaskStatusTracker() const {
  return std::make_shared<TaskStatusTrackerImpl>(taskProvider(), factory_.genericScheduler);
}

std::shared_ptr<TaskToJobsConverter> TaskWiring::makeTaskToJobsConverter() const {
  auto ids = factory_.account.entityIdGenerator;
  return std::make_shared<TaskToKeysInScopeConverterImpl>([ids] { return ids ? ids->newDocumentId() : std::string(); });
}

std::shared_ptr<CreateTaskAdapter> TaskWiring::makeCreateTaskAdapter() const {
  const auto& f = factory_;
  CreateTaskAdapter::Services s;
  s.filterApplicator = f.makeFilterApplicator();
  auto keys = f.translationKeyProvider2();
  s.translationKeys = [keys](const std::string& projectId, const std::string& organizationId) {
    return keys->keysWithAttributes(projectId, organizationId);
  };
  auto milestones = f.milestoneProvider();
  s.milestones = [milestones](const std::string& projectId) { return milestones->entityStreamProjectId(projectId); };
  s.computationScheduler = f.computationScheduler;
  s.taskToJobsConverter = makeTaskToJobsConverter();
  return std::make_shared<CreateTaskAdapter>(f.genericScheduler, f.networkScheduler, f.account.permissionResolver,
                                             f.account.userSettingsProvider, f.account.entityIdGenerator, s);
}

std::shared_ptr<ReviewTaskAdapter> TaskWiring::makeReviewTaskAdapter() const {
  const auto& f = factory_;
  ReviewTaskAdapter::Services s;
  auto memberships = f.members().membershipProvider2();
  auto projectMembers = f.members().projectMemberProvider3();
  auto signedInUser = f.account.userSettingsProvider ? f.account.userSettingsProvider->signedInUser()
                                                     : platform::rx::Observable<UserViewModel>::never();
  s.projectMembers = [memberships, projectMembers, signedInUser](const std::string& orgId, const std::string& projectId) {
    return membersOf(memberships, projectMembers, signedInUser, orgId, projectId, true);
  };
  s.emailService = f.makeEmailService();
  s.percentFormatter = std::make_shared<PercentFormatterImpl>();
  return std::make_shared<ReviewTaskAdapter>(f.genericScheduler, f.networkScheduler, f.account.permissionResolver,
                                             f.account.userSettingsProvider, f.account.entityIdGenerator, s);
}

std::shared_ptr<ManageTasksAdapter> TaskWiring::makeManageTasksAdapter() const {
  const auto& f = factory_;
  std::weak_ptr<const DIFactory> weak = f.shared_from_this();
  TaskNotificationMembers members = [weak](const std::string& orgId, const std::string& projectId) {
    auto self = weak.lock();
    return self ? self->observeProjectMembers(orgId, projectId, false)
                : platform::rx::Observable<std::vector<ProjectMemberViewModel>>::never();
  };
  return std::make_shared<ManageTasksAdapter>(f.genericScheduler, f.networkScheduler, taskProvider(),
                                              f.account.userSettingsProvider, f.account.permissionResolver,
                                              f.makeEmailService(), std::move(members));
}

}  // namespace tavrine
