#pragma once
// The task list of a project: the tasks as the provider delivers them, split
// into current tasks (open, with an open job) and completed ones, each oldest
// first; a create-new card for users who may edit, the completed tasks under
// their title, a search over names, languages and assignees, and, once a new
// task is saved, an e-mail to each of its assignees.
// Threads: as its list base; the task stream and the e-mails on the network
// scheduler, the lists on the generic one. Create with std::make_shared.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/tasks/TaskRecord.h"
#include "Tavrine/tasks/TaskViewModel.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "platform/rx/Observable.h"
#include "Tavrine/shared/PersonName.h"

namespace tavrine {

class EmailService;

// The accepted and invited members of a project (organisation id, project id),
// again after changes.
using TaskNotificationMembers =
    std::function<platform::rx::Observable<std::vector<ProjectMemberViewModel>>(const std::string&, const std::string&)>;

// A task is current while it is not closed and still has an open job.
bool isCurrentTask(const TaskViewModel& task);

class ManageTasksAdapter : public BaseViewAdapter2<TaskDbModel, TaskViewModel, ManageTasksSection> {
 public:
  ManageTasksAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                     std::shared_ptr<BaseProvider2<TaskDbModel, TaskViewModel>> taskProvider,
                     std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                     std::shared_ptr<PermissionResolver> permissionResolver,
                     std::shared_ptr<const EmailService> emailService, TaskNotificationMembers projectMembers,
                     platform::rx::Duration memberSettleTime = std::chrono::seconds(4));
  ~ManageTasksAdapter() override;

  const std::shared_ptr<const EmailService> emailService;
  const TaskNotificationMembers projectMembers;
  const platform::rx::Duration memberSettleTime;
  // Handed to the task cells; the members' names come from their view models.
  const std::shared_ptr<const PersonNameFormatter> personNameFormatter = std::make_shared<PersonNameFormatterImpl>();

  EntityType entityType() const override { return EntityType::task; }
  void bind() override;
  std::vector<AnyHashable> items(ManageTasksSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  platform::rx::Observable<std::vector<TaskViewModel>> primaryQuery(bool forceRefresh) override;
  void resetFilteredEntities() override;
  bool entity(const TaskViewModel& task, const std::string& word) const override;
  // A new task (created and modified at once) notifies its assignees; edits and deletions never do.
  void didPerformTransaction(const TaskViewModel& task, TransactionMode mode, NavigationIntent intent) override;
  void addNewEntity() { didRequestToCreateNewEntity(); }

  // One e-mail per assignee found among the members (each once), from the task's creator.
  void notifyAssignees(const TaskViewModel& task);

 private:
  void storeTasks(const std::vector<TaskViewModel>& tasks);
};

}  // namespace tavrine
