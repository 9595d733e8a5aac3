// The factory's task pieces: the project's members as the task screens read
// them, the task status tracker, the job converter, and the task wizard's and task review's adapters.
// Every call builds new adapters; record providers are the factory's shared ones.

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/MemberWiring.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/projects/providers/ProjectMemberProviders.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/tasks/TaskJobs.h"
#include "Tavrine/tasks/TaskStatusTracker.h"
#include "Tavrine/tasks/adapters/CreateTaskAdapter.h"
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

const std::shared_ptr<TaskStatusTrackerImpl>& DIFactory::taskStatusTracker() const {
  return taskStatusTracker_.get([this] { return makeTaskStatusTracker(); });
}

std::shared_ptr<TaskStatusTrackerImpl> DIFactory::makeTaskStatusTracker() const {
  return std::make_shared<TaskStatusTrackerImpl>(taskProvider(), genericScheduler);
}

std::shared_ptr<TaskToJobsConverter> DIFactory::makeTaskToJobsConverter() const {
  auto ids = account.entityIdGenerator;
  return std::make_shared<TaskToKeysInScopeConverterImpl>([ids] { return ids ? ids->newDocumentId() : std::string(); });
}

std::shared_ptr<CreateTaskAdapter> DIFactory::makeCreateTaskAdapter() const {
  CreateTaskAdapter::Services s;
  s.filterApplicator = makeFilterApplicator();
  auto keys = translationKeyProvider2();
  s.translationKeys = [keys](const std::string& projectId, const std::string& organizationId) {
    return keys->keysWithAttributes(projectId, organizationId);
  };
  auto milestones = milestoneProvider();
  s.milestones = [milestones](const std::string& projectId) { return milestones->entityStreamProjectId(projectId); };
  s.computationScheduler = computationScheduler;
  s.taskToJobsConverter = makeTaskToJobsConverter();
  return std::make_shared<CreateTaskAdapter>(genericScheduler, networkScheduler, account.permissionResolver,
                                             account.userSettingsProvider, account.entityIdGenerator, s);
}

std::shared_ptr<ReviewTaskAdapter> DIFactory::makeReviewTaskAdapter() const {
  ReviewTaskAdapter::Services s;
  auto memberships = members().membershipProvider2();
  auto projectMembers = members().projectMemberProvider3();
  auto signedInUser = account.userSettingsProvider ? account.userSettingsProvider->signedInUser()
                                                   : platform::rx::Observable<UserViewModel>::never();
  s.projectMembers = [memberships, projectMembers, signedInUser](const std::string& orgId, const std::string& projectId) {
    return membersOf(memberships, projectMembers, signedInUser, orgId, projectId, true);
  };
  s.emailService = makeEmailService();
  s.percentFormatter = std::make_shared<PercentFormatterImpl>();
  return std::make_shared<ReviewTaskAdapter>(genericScheduler, networkScheduler, account.permissionResolver,
                                             account.userSettingsProvider, account.entityIdGenerator, s);
}

}  // namespace tavrine
