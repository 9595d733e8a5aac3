#pragma once
// The read-only summary of one task in the task list's inspector: name,
// scope, assignees, due date, completion, creator, creation date, status and
// status date, with three actions: close the task (the closed copy leaves on
// didIndicateToDeleteEntityRelay for the screen to confirm and save), remind
// an assignee by e-mail, and start the task when the signed-in user has open
// jobs in it (initiateTaskSubject). It writes nothing.
// Threads: members and e-mail on the network scheduler, rows built on the
// generic one, cells on the main thread; the member list sits behind a lock.
// Create with std::make_shared.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/tasks/TaskViewModel.h"
#include "Tavrine/tasks/adapters/TaskAssigneeRows.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/PublishSubject.h"
#include "platform/ui/SectionLayout.h"
#include "platform/sync/Mutex.h"
#include "Tavrine/shared/PersonName.h"

namespace tavrine {

class EmailService;
class PercentFormatter;

// Full-width rows; desktop heights (tablet sizes x 0.77).
platform::ui::SectionLayout rowLayout(ReviewTaskSection section);

class ReviewTaskAdapter : public BaseCreateEntityAdapter<TaskViewModel, ReviewTaskSection>,
                          public ReadOnlyInteractionDelegate,
                          public NotifyTaskAssigneeDelegate {
 public:
  struct Services {
    // The project's accepted and invited members (organisation id, project id).
    std::function<platform::rx::Observable<std::vector<ProjectMemberViewModel>>(const std::string&,
                                                                                const std::string&)>
        projectMembers;
    std::shared_ptr<const EmailService> emailService;
    std::shared_ptr<const PercentFormatter> percentFormatter;  // none: the plain formatter
    // Between the reminder's spinner and its request.
    platform::rx::Duration notifyDelay = std::chrono::seconds(3);
  };

  static constexpr const char* taskNameId = "ozU42h3JkBko43TVqNin";
  static constexpr const char* taskScopeId = "Zlx4zq9ie1f5hC20xBo0";
  static constexpr const char* dueDateId = "QXoQgibKQUyI4ZJTfLjq";
  static constexpr const char* taskStatusId = "592cvPqy1Iwnx6FPy2M4";
  static constexpr const char* createdById = "qMiwsl6kLXRBFcaL3DEg";
  static constexpr const char* createdOnId = "HQtD33KclGdlltXYPjfe";
  static constexpr const char* taskStatusDateId = "US6xykOi2M3gEGjbEEBu";
  static constexpr const char* overallCompletionId = "n7Q61uL8rwctJIP0LKQj";

  ReviewTaskAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                    std::shared_ptr<PermissionResolver> permissionResolver,
                    std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                    std::shared_ptr<EntityIdGenerator> entityIdGenerator, Services services);
  ~ReviewTaskAdapter() override;

  const Services services;
  // Handed to the assignee rows; the members' names come from their view models.
  const std::shared_ptr<const PersonNameFormatter> personNameFormatter = std::make_shared<PersonNameFormatterImpl>();
  const platform::rx::PublishSubject<TaskViewModel> initiateTaskSubject;

  // Puts a task under review; none leaves an empty form.
  void configure(const std::optional<TaskViewModel>& task, bool reload);

  EntityType entityType() const override { return EntityType::task; }
  void bindForm() override;
  std::vector<AnyHashable> items(ReviewTaskSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void validateForm() override;
  void deleteEntity() override;

  void didTapReadOnlyRow(const std::string&) override {}
  void didRequestTaskAction(const ProjectMemberViewModel& member, const TaskAssigneeAction& action) override;

  std::vector<ProjectMemberViewModel> projectMembers() const;

 private:
  std::shared_ptr<ReviewTaskAdapter> self();
  std::string creatorName(const TaskViewModel& task) const;
  TaskAssigneeViewModel assigneeRow(const TaskViewModel& task, const LangAssignmentViewModel& assignment) const;
  void notify(const ProjectMemberViewModel& member);

  mutable platform::Mutex membersMutex_;
  std::vector<ProjectMemberViewModel> projectMembers_ GUARDED_BY(membersMutex_);
};

}  // namespace tavrine
