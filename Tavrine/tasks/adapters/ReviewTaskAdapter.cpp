/*
 * Shows one task as read-only rows together with what the viewer may do: start their own open
 * jobs, notify another assignee, or close the task. configure stores the task as the registered
 * entity, and the rows and actions read it from there. bindForm follows the project's members once
 * the form is ready; a new list is kept under membersMutex_ and triggers a reload, because the
 * rows take names from it. Closing goes out as a payload on the delete relay, while a notice is
 * sent after a delay on the network scheduler and its outcome reported through the loading, error
 * and info relays.
 */
#include "Tavrine/tasks/adapters/ReviewTaskAdapter.h"

#include <cmath>
#include <set>

#include "Tavrine/email/EmailService.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/strings/Format.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using platform::ui::AnyHashable;
using Section = ReviewTaskSection;

namespace {

std::string formattedDate(const platform::docdb::Timestamp& t) {
  return localizedString(double(t.seconds()) + t.nanoseconds() / 1e9, DateTemplate::ddMMyyyy);
}

std::string statusTitle(OrderStatus status) {
  switch (status) {
    case OrderStatus::completed: return localized("completed");
    case OrderStatus::notStarted: return localized("not_started");
    case OrderStatus::inProgress: return localized("in_progress");
    case OrderStatus::closed: return localized("closed");
    default: return std::string();
  }
}

bool isOpen(OrderStatus status) { return status == OrderStatus::notStarted || status == OrderStatus::inProgress; }

AnyHashable readOnly(const char* id, const char* labelKey, std::string value) {
  return AnyHashable(ReadOnlyViewModel(id, localized(labelKey), std::move(value), std::nullopt, nullptr, nullptr,
                                       false, true, false));
}

// The member behind an assignment when the project no longer lists them.
ProjectMemberViewModel memberFromAssignment(const MemberLiteViewModel& lite) {
  // Only ids, names and the signed-in flag are copied; the other fields, the e-mail among them,
  // stay as initEmpty sets them.
  auto member = ProjectMemberViewModel::initEmpty();
  member.id = lite.memberId;
  member.userId = lite.userId;
  member.firstName = lite.firstName;
  member.lastName = lite.lastName;
  member.isSignedInUser = lite.isSignedInUser;
  return member;
}

}  // namespace

platform::ui::SectionLayout rowLayout(ReviewTaskSection section) {
  auto layout = section == Section::closeTask ? platform::ui::SectionLayout::list(116, true)
                                              : platform::ui::SectionLayout::list(35);
  layout.contentInsets.left = 15;
  layout.contentInsets.right = 15;
  if (section == Section::taskName || section == Section::assignmentsTitle) layout.contentInsets.top = 15;
  if (section == Section::taskAssignees) layout.contentInsets.bottom = 15;
  return layout;
}

ReviewTaskAdapter::ReviewTaskAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                     std::shared_ptr<PermissionResolver> permissionResolver,
                                     std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                     std::shared_ptr<EntityIdGenerator> entityIdGenerator, Services services)
    : BaseCreateEntityAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                              std::move(userSettingsProvider), std::move(entityIdGenerator)),
      services(std::move(services)) {}

// Needs an owning std::shared_ptr, or shared_from_this throws std::bad_weak_ptr; for the same
// reason it can't be called in the constructor.
std::shared_ptr<ReviewTaskAdapter> ReviewTaskAdapter::self() {
  return std::static_pointer_cast<ReviewTaskAdapter>(shared_from_this());
}

// Without a task the form starts from an empty entity in create mode and closing is not allowed;
// with one it goes to update mode, and closing depends on the status. With reload false, no reload
// is signalled from here.
void ReviewTaskAdapter::configure(const std::optional<TaskViewModel>& task, bool reload) {
  if (!task) {
    setRegisteredEntity(TaskViewModel::makeEmpty());
    setSelectedItemIds({});
    doesWorkflowAllowDelete = false;
    setTransactionMode(TransactionMode::create);
  } else {
    doesWorkflowAllowDelete = isOpen(task->status());
    setRegisteredEntity(*task);
    setTransactionMode(TransactionMode::update);
  }
  if (reload) reloadViewRelay.accept(true);
}

void ReviewTaskAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  // The subscription lives in the adapter's own disposeBag, so a strong pointer in the lambdas
  // would keep the adapter alive for as long as the stream runs.
  std::weak_ptr<ReviewTaskAdapter> weak = self();
  using Members = std::vector<ProjectMemberViewModel>;
  formReadySubject.asObservable()
      .observeOn(networkScheduler)
      .flatMapLatest([weak](const rx::Unit&) -> rx::Observable<Members> {
        auto me = weak.lock();
        // flatMapLatest drops the earlier member stream when the form becomes ready again, so a
        // list for a former project can't overwrite the current one. Without a member source no
        // list arrives, and the assignee names come from the assignments.
        if (!me || !me->services.projectMembers) return rx::Observable<Members>::empty();
        return me->services.projectMembers(me->currentOrg().id, me->currentProject().id)
            .observeOn(me->networkScheduler);
      })
      .subscribeOn(genericScheduler)
      .subscribe([weak](const Members& members) {
        auto me = weak.lock();
        if (!me) return;
        {
          // The lock ends with this block, before the reload is signalled: a reload handled on
          // this thread can lead back to assigneeRow and creatorName, which take the same mutex.
          platform::MutexLock lock(me->membersMutex_);
          me->projectMembers_ = members;
        }
        me->reloadViewRelay.accept(false);
      })
      .disposed(disposeBag);
}

std::vector<ProjectMemberViewModel> ReviewTaskAdapter::projectMembers() const {
  platform::MutexLock lock(membersMutex_);
  return projectMembers_;
}

// Gives the unknown-member text until the first member list has arrived, and also when the creator
// is not in the list.
std::string ReviewTaskAdapter::creatorName(const TaskViewModel& task) const {
  platform::MutexLock lock(membersMutex_);
  for (const auto& member : projectMembers_) {
    if (member.userId == task.createdBy) return member.displayName();
  }
  return localized("unknown_member");
}

// The assignment's own copy of the person is the start value, and the member record replaces it if
// the user id is found. The viewer's own row offers starting, another person's row notifying,
// which also needs edit rights; without open jobs neither is offered.
TaskAssigneeViewModel ReviewTaskAdapter::assigneeRow(const TaskViewModel& task,
                                                     const LangAssignmentViewModel& assignment) const {
  TaskAssigneeViewModel row;
  row.assignee = memberFromAssignment(assignment.member);
  {
    platform::MutexLock lock(membersMutex_);
    for (const auto& member : projectMembers_) {
      if (member.userId == assignment.member.userId) {
        row.assignee = member;
        break;
      }
    }
  }
  row.assignmentName = assignment.language.localizedNameAndCountry;
  // Asked by user id alone, not by language, so two rows of the same person get the same action
  // even if one language is finished.
  const bool hasOpenJobs = !task.openJobs(assignment.member.userId).empty();
  using Kind = TaskAssigneeAction::Kind;
  if (assignment.member.userId == signedInUser().id) {
    row.action = TaskAssigneeAction::of(hasOpenJobs ? Kind::startTask : Kind::none);
  } else {
    row.action = TaskAssigneeAction::of(hasOpenJobs && canUserEditEntity() ? Kind::notifyAssignee : Kind::none);
  }
  return row;
}

// Works on one copy of the task, so the counts and rows of a call agree. Keys and languages are
// collected in sets: two keys in three languages make six jobs but show as 2 keys and 3 languages.
// The languages come from the assignments, not from the jobs.
std::vector<AnyHashable> ReviewTaskAdapter::items(ReviewTaskSection section) {
  const auto task = registeredEntity();
  const auto status = task.status();
  std::size_t completedJobs = 0;
  std::set<std::string> keys, languages;
  for (const auto& [id, job] : task.jobs) {
    keys.insert(job.keyId);
    if (job.completionDate) ++completedJobs;
  }
  for (const auto& a : task.assignments) languages.insert(a.language.localeId);
  const std::size_t openJobs = task.jobs.size() - completedJobs;
  switch (section) {
    case Section::taskName: return {readOnly(taskNameId, "task_name_placeholder", task.name)};
    case Section::taskScope: {
      const auto scope =
          platform::strings::format(localized("number_of_keys"), {static_cast<long long>(keys.size())}) + ", " +
          platform::strings::format(localized("number_of_languages"), {static_cast<long long>(languages.size())});
      return {readOnly(taskScopeId, "title_scope", scope)};
    }
    case Section::assignmentsTitle: {
      HeaderWithTitleViewModel header;
      header.titleText = localized("title_available_actions");
      header.referencingSection = -1;
      return {AnyHashable(header)};
    }
    case Section::taskAssignees: {
      std::vector<AnyHashable> rows;
      for (const auto& assignment : task.assignments) rows.emplace_back(assigneeRow(task, assignment));
      return rows;
    }
    case Section::dueDate: return {readOnly(dueDateId, "due_date", formattedDate(task.dueDate))};
    case Section::overallCompletion: {
      // Shown for a task partly done: with 4 jobs and 1 completed, openJobs is 3 and the fraction
      // 0.25. The test for openJobs == 0 also catches a task without jobs, so the division below
      // has a non-zero divisor.
      if (task.closedDate || openJobs == 0 || openJobs == task.jobs.size()) return {};
      const double fraction = double(completedJobs) / double(task.jobs.size());
      const auto text = services.percentFormatter ? services.percentFormatter->format(fraction)
                                                  : PercentFormatterImpl().format(fraction);
      return {readOnly(overallCompletionId, "completion_percentage", text)};
    }
    case Section::createdBy: return {readOnly(createdById, "title_created_by", creatorName(task))};
    case Section::createdOn:
      return {readOnly(createdOnId, "title_created_date", formattedDate(task.creationDate))};
    case Section::taskStatus: return {readOnly(taskStatusId, "title_status", statusTitle(status))};
    case Section::taskStatusDate:
      if (status == OrderStatus::closed) {
        return {readOnly(taskStatusDateId, "closed_date",
                         task.closedDate ? formattedDate(*task.closedDate) : localized("not_available"))};
      }
      if (status == OrderStatus::completed) {
        return {readOnly(taskStatusDateId, "completed_date", formattedDate(task.modifiedDate))};
      }
      return {};
    case Section::closeTask: {
      if (runningInMac || !canUserEditEntity() || !isOpen(status)) return {};
      EntityDeleteViewModel close;
      close.deleteButtonText = localized("close_task");
      close.deleteWarningText = localized("close_task_warning");
      close.shouldShowCellSeparator = true;
      close.isDeleteEnabled = true;
      return {AnyHashable(close)};
    }
  }
  return {};
}

std::string ReviewTaskAdapter::reuseIdentifier(IndexPath path) const {
  switch (static_cast<Section>(path.section)) {
    case Section::assignmentsTitle: return "HeaderCCell";
    case Section::taskAssignees: return "TaskAssigneeCell";
    case Section::closeTask: return "EntityDeleteCCell";
    // The upper bound must cover the highest section index; a section added beyond 10 would get an
    // empty identifier until the bound is raised.
    default: return path.section >= 0 && path.section <= 10 ? "ReadOnlyCCell" : std::string();
  }
}

void ReviewTaskAdapter::validateForm() { publishValidity(true); }

// Closes the task rather than removing it: a closed copy goes out in a payload with the delete
// mode, and the registered entity is not changed here. Carrying out the change is left to the
// relay's subscribers.
void ReviewTaskAdapter::deleteEntity() {
  // One instant serves both date arguments, so they can't differ by the time between two clock
  // reads.
  const auto now = platform::docdb::Timestamp::now();
  auto closed = registeredEntity().closing(now, signedInUser().id, now);
  closed.currentProgressDictionary.clear();
  EntityPayload payload;
  payload.data = {AnyHashable(closed)};
  payload.entityType = EntityType::task;
  payload.filteringMethod = FilteringMethod::none;
  payload.wizardStep = WizardStep::notAStep;
  payload.navigationIntent = NavigationIntent::notApplicable;
  payload.transactionMode = TransactionMode::delete_;
  payload.isEphemeralEntity = false;
  didIndicateToDeleteEntityRelay.accept(payload);
}

void ReviewTaskAdapter::didRequestTaskAction(const ProjectMemberViewModel& member, const TaskAssigneeAction& action) {
  switch (action.kind) {
    case TaskAssigneeAction::Kind::notifyAssignee: notify(member); break;
    // Passes on the whole task and leaves out the member, since assigneeRow offers starting on the
    // viewer's own rows alone.
    case TaskAssigneeAction::Kind::startTask: initiateTaskSubject.onNext(registeredEntity()); break;
    default: break;
  }
}

void ReviewTaskAdapter::notify(const ProjectMemberViewModel& member) {
  loadingIndicator.accept(LoadingMessage::resendingTaskNotification);
  std::weak_ptr<ReviewTaskAdapter> weak = self();
  // Shared by a refused mail and a failed stream, so in both cases the HUD is hidden before the
  // error is shown.
  auto fail = [weak] {
    auto me = weak.lock();
    if (!me) return;
    me->loadingIndicator.accept(LoadingMessage::hide);
    me->errorAlert.accept(std::make_exception_ptr(TavrineError::errorWhileSendingTaskNotifications("")));
  };
  // The loading message is already up while this delay runs. Task, user and project are read after
  // it, so the notice carries the values that hold at sending time, while member is the copy taken
  // at the call.
  rx::Observable<bool>::just(true)
      .delay(services.notifyDelay, networkScheduler)
      .flatMap([weak, member](bool) -> rx::Observable<bool> {
        auto me = weak.lock();
        if (!me || !me->services.emailService) return rx::Observable<bool>::empty();
        const auto task = me->registeredEntity();
        const auto user = me->signedInUser();
        std::string sender = user.firstName;
        // With an empty first name the sender is the last name alone, with no leading blank; with
        // both, one blank separates them.
        if (!user.lastName.empty()) sender += (sender.empty() ? "" : " ") + user.lastName;
        TaskNotice notice{task.id, member.userId, member.email, member.displayName(), sender, user.email,
                          member.firstName, me->currentOrg().name, formattedDate(task.dueDate),
                          me->currentProject().name, task.name, CommunicationLanguage::english};
        return me->services.emailService->sendTaskNotice(notice).asObservable().observeOn(me->networkScheduler);
      })
      .subscribe(
          [weak, fail, member](bool sent) {
            auto me = weak.lock();
            if (!me) return;
            if (!sent) {
              fail();
            } else if (me->services.emailService && me->services.emailService->keepsTaskNoticesInOutbox()) {
              // No mail service: the notice waits in the outbox; said as news, not as an error.
              me->loadingIndicator.accept(LoadingMessage::hide);
              // A member without a display name is named by e-mail address, so the message isn't
              // left with a gap.
              me->infoAlert.accept(InfoAlert{
                  localized("task_notice_kept_title"),
                  platform::strings::localizedFormat("task_notice_kept_message",
                                                     {member.displayName().empty() ? member.email : member.displayName()}),
                  std::nullopt});
            } else {
              me->loadingIndicator.accept(LoadingMessage::hideWithSuccess);
            }
          },
          [fail](std::exception_ptr) { fail(); })
      .disposed(disposeBag);
}

ReviewTaskAdapter::~ReviewTaskAdapter() = default;

}  // namespace tavrine
