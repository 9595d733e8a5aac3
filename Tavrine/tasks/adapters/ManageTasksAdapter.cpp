/*
 * Lists a project's tasks as current and completed, and sends notices to the assignees of a new
 * task. bind() connects the form-ready signal to primaryQuery; a list that arrives goes to
 * storeTasks, which splits it with isCurrentTask before asking for a reload, and items() serves
 * the sections from the two halves. Separately, didPerformTransaction starts notifyAssignees,
 * which waits for the project's members, sends the notices and reports a joint outcome through the
 * loading and alert relays.
 */
#include "Tavrine/tasks/adapters/ManageTasksAdapter.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "Tavrine/email/EmailService.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;

// A closing date settles it even if jobs are open. Otherwise one unfinished job is enough: one
// done and one open is current, both done is completed. A task without jobs counts as completed,
// since any_of over nothing is false.
bool isCurrentTask(const TaskViewModel& task) {
  if (task.closedDate) return false;
  return std::any_of(task.jobs.begin(), task.jobs.end(), [](const auto& entry) { return !entry.second.completionDate; });
}

ManageTasksAdapter::ManageTasksAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                       std::shared_ptr<BaseProvider2<TaskDbModel, TaskViewModel>> taskProvider,
                                       std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                       std::shared_ptr<PermissionResolver> permissionResolver,
                                       std::shared_ptr<const EmailService> emailService,
                                       TaskNotificationMembers projectMembers, rx::Duration memberSettleTime)
    : BaseViewAdapter2(std::move(genericScheduler), std::move(networkScheduler), std::move(taskProvider),
                       std::move(userSettingsProvider), std::move(permissionResolver)),
      emailService(std::move(emailService)),
      projectMembers(std::move(projectMembers)),
      memberSettleTime(memberSettleTime) {}

void ManageTasksAdapter::bind() {
  BaseViewAdapter2::bind();
  // The adapter must be owned by a shared_ptr when bind() runs. Handlers keep a weak pointer
  // because their subscriptions sit in the adapter's own disposeBag.
  std::weak_ptr<ManageTasksAdapter> weak = std::static_pointer_cast<ManageTasksAdapter>(shared_from_this());
  // If the form becomes ready again, flatMapLatest drops the earlier query's stream, so an old
  // project's list cannot overwrite the new one.
  formReadySubject.asObservable()
      .observeOn(networkScheduler)
      .flatMapLatest([weak](rx::Unit) {
        auto self = weak.lock();
        if (!self) return rx::Observable<std::vector<TaskViewModel>>::never();
        return self->primaryQuery(false).observeOn(self->networkScheduler);
      })
      .observeOn(genericScheduler)
      .subscribe([weak](const std::vector<TaskViewModel>& tasks) {
        if (auto self = weak.lock()) self->storeTasks(tasks);
      })
      .disposed(disposeBag);
}

void ManageTasksAdapter::storeTasks(const std::vector<TaskViewModel>& tasks) {
  // The order matters: the split reads the primary entities stored here, and the reload at the end
  // makes the view read both halves.
  setPrimaryEntities(tasks);
  resetFilteredEntities();
  // Read before the flag is cleared: the initial load reloads without animation, later lists with
  // it.
  const bool animated = !isInitialLoad;
  isInitialLoad = false;
  reloadDataRelay.accept(animated);
}

rx::Observable<std::vector<TaskViewModel>> ManageTasksAdapter::primaryQuery(bool forceRefresh) {
  // Without a project or provider the stream stays silent instead of giving an empty list, so
  // storeTasks is not run and the present rows stay.
  if (isBlank(currentProject.id) || !primaryDataProvider) return rx::Observable<std::vector<TaskViewModel>>::never();
  DbQueryParams params;
  params.projectId = currentProject.id;
  params.resultsModification = DbQueryResultsModification::doNotModify;
  // Read again after each write of the provider: a task just made, closed or
  // completed is listed as stored, not as the list was first read.
  if (forceRefresh) return primaryDataProvider->fetchEntities(params, true);
  return primaryDataProvider->entityStream(params);
}

void ManageTasksAdapter::resetFilteredEntities() {
  // Both halves are rebuilt from the full list, so a task whose last job was just completed moves
  // over and does not show in both.
  filteredEntityList.clear();
  std::vector<TaskViewModel> completed;
  for (const auto& task : primaryEntities()) (isCurrentTask(task) ? filteredEntityList : completed).push_back(task);
  auto oldestFirst = [](const TaskViewModel& a, const TaskViewModel& b) { return a.creationDate < b.creationDate; };
  // Stable, so tasks created at the same moment keep the provider's order and do not swap places
  // between reloads.
  std::stable_sort(filteredEntityList.begin(), filteredEntityList.end(), oldestFirst);
  std::stable_sort(completed.begin(), completed.end(), oldestFirst);
  setSecondaryEntities(std::move(completed));
}

std::vector<platform::ui::AnyHashable> ManageTasksAdapter::items(ManageTasksSection section) {
  std::vector<AnyHashable> rows;
  const auto completed = secondaryEntities();
  switch (section) {
    case ManageTasksSection::currentTasks:
      for (const auto& task : filteredEntityList) rows.emplace_back(task);
      break;
    case ManageTasksSection::createNewTask:
      // The card needs the right to edit and is left out during a search and while a filter is
      // being created.
      if (canUserEditEntity && !isInSearchMode && workflow_ != ViewWorkflow::filterCreation) {
        CreateNewViewModel card;
        card.addNewEntityTitle = platform::strings::localized("create_a_new_task_title");
        card.addNewEntityIconName = "icon_create_new";
        card.addNewEntityDescription = platform::strings::localized("create_a_new_task_body");
        card.entityType = EntityType::task;
        rows.emplace_back(card);
      }
      break;
    case ManageTasksSection::completedTasksTitle:
      // The heading follows the rows below it: with no completed tasks, or during a search,
      // neither appears.
      if (!isInSearchMode && !completed.empty()) {
        HeaderWithTitleViewModel title;
        title.titleText = platform::strings::localized("completed_tasks");
        title.shouldShowCellSeparator = true;
        title.referencingSection = -1;
        rows.emplace_back(title);
      }
      break;
    case ManageTasksSection::completedTasks:
      if (!isInSearchMode)
        for (const auto& task : completed) rows.emplace_back(task);
      break;
  }
  return rows;
}

// These numbers must agree with the section order that items() serves: 0 current tasks, 1 the
// create card, 2 the heading, 3 completed tasks. Both task sections share one cell.
std::string ManageTasksAdapter::reuseIdentifier(IndexPath path) const {
  switch (path.section) {
    case 0:
    case 3:
      return "TaskCell";
    case 1:
      return "CreateNewCCell";
    case 2:
      return "HeaderCCell";
    default:
      return {};
  }
}

// The word is looked for in one field at a time, so it can match within a first or a last name but
// not across the two.
bool ManageTasksAdapter::entity(const TaskViewModel& task, const std::string& word) const {
  if (localizedCaseInsensitiveContains(task.name, word)) return true;
  return std::any_of(task.assignments.begin(), task.assignments.end(), [&word](const LangAssignmentViewModel& a) {
    return localizedCaseInsensitiveContains(a.language.localizedNameCountryAndIdentifier, word) ||
           localizedCaseInsensitiveContains(a.member.firstName, word) ||
           localizedCaseInsensitiveContains(a.member.lastName, word);
  });
}

void ManageTasksAdapter::didPerformTransaction(const TaskViewModel& task, TransactionMode mode, NavigationIntent) {
  // Updates send no notices; only a newly created task does.
  if (mode == TransactionMode::create) notifyAssignees(task);
  if (mode == TransactionMode::delete_ && workflow_ == ViewWorkflow::manageEntity && runningInMac)
    deleteEntityProcessedRelay.accept(task.id);
}

namespace {

std::string nameOrUnknown(const ProjectMemberViewModel* member) {
  return member ? member->displayName() : platform::strings::localized("common_unknown");
}

// "Ann", "Ann and Bo", "Ann, Bo and Cy".
std::string joinedNames(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The separator is written before a name. With three names, index 1 gets a comma, and index 2
    // gets "and" because 2 + 1 equals the size.
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

}  // namespace

// Sends one notice per assignee and reports a single outcome for the whole batch. The work
// continues after this call returns, so the callbacks own copies of what they need and hold the
// adapter weakly.
void ManageTasksAdapter::notifyAssignees(const TaskViewModel& task) {
  // Nobody is told of their own action: the task's creator is no recipient.
  std::set<std::string> assignees;
  // The set merges repeats: someone assigned to both French and German is entered once.
  for (const auto& a : task.assignments)
    if (!a.member.userId.empty() && a.member.userId != task.createdBy) assignees.insert(a.member.userId);
  // Leaves before the loading message is shown, so there is none to take down.
  if (assignees.empty()) return;
  loadingMessageRelay.accept(LoadingMessage::loading);
  rx::Observable<std::vector<ProjectMemberViewModel>> members = rx::Observable<std::vector<ProjectMemberViewModel>>::never();
  if (!isBlank(task.orgId) && !isBlank(task.projectId) && projectMembers) members = projectMembers(task.orgId, task.projectId);
  std::weak_ptr<ManageTasksAdapter> weak = std::static_pointer_cast<ManageTasksAdapter>(shared_from_this());
  // Copied now, so the notices name the organisation and project of this moment even if the
  // selection changes while the members load.
  const std::string orgName = currentOrg.name;
  const std::string projectName = currentProject.name;
  // Shared by a refused notice and a stream error, so both take down the loading message before
  // raising the alert.
  auto fail = [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->loadingMessageRelay.accept(LoadingMessage::hide);
    self->errorAlerts.accept(std::make_exception_ptr(TavrineError::errorWhileSendingTaskNotifications("")));
  };
  // Who the notices went to: written where they are sent, read where the answers come.
  struct Recipients {
    platform::Mutex mutex;
    std::vector<std::string> names;
  };
  auto recipients = std::make_shared<Recipients>();
  // The member list may arrive in several stages. Debounce waits until it has been quiet for
  // memberSettleTime, and take(1) keeps a later change in the list from sending the notices a
  // second time.
  members.observeOn(networkScheduler)
      .debounce(memberSettleTime, networkScheduler)
      .take(1)
      .flatMap([weak, task, orgName, projectName, assignees, recipients](const std::vector<ProjectMemberViewModel>& list) {
        auto self = weak.lock();
        if (!self || !self->emailService) return rx::Observable<bool>::empty();
        // The task's creator signs as sender. If the list does not have them, name and address
        // both fall back to the localized "unknown" text.
        const ProjectMemberViewModel* sender = nullptr;
        for (const auto& m : list) {
          if (m.userId == task.createdBy) {
            sender = &m;
            break;
          }
        }
        const std::string senderName = nameOrUnknown(sender);
        const std::string senderEmail = sender ? sender->email : platform::strings::localized("common_unknown");
        // Joins both parts of the timestamp into fractional seconds: 5000 s and 500000000 ns give
        // 5000.5.
        const std::string due =
            localizedString(double(task.dueDate.seconds()) + task.dueDate.nanoseconds() / 1e9, DateTemplate::ddMMyyyy);
        std::vector<rx::Observable<bool>> requests;
        std::set<std::string> sent;
        std::vector<std::string> names;
        for (const auto& m : list) {
          // Skips members who are not assignees, and a user id already handled, since insert
          // reports false for a repeat. An assignee absent from the list gets no notice.
          if (!assignees.count(m.userId) || !sent.insert(m.userId).second) continue;
          // The address replaces an empty display name, so the message shown later has no gap in
          // it.
          names.push_back(m.displayName().empty() ? m.email : m.displayName());
          TaskNotice notice{task.id, m.userId, m.email, m.displayName(), senderName, senderEmail, m.firstName,
                            orgName, due, projectName, task.name, CommunicationLanguage::english};
          requests.push_back(
              self->emailService->sendTaskNotice(notice).asObservable().observeOn(self->networkScheduler));
        }
        {
          // Stored before the requests are handed to zip, so the names are in place when the
          // answers arrive.
          platform::MutexLock lock(recipients->mutex);
          recipients->names = names;
        }
        // With no requests there are no answers to combine. A plain true carries on to the
        // subscriber, which finds no names and just hides the loading message.
        if (requests.empty()) return rx::Observable<bool>::just(true);
        return rx::zip(std::move(requests)).map([](const std::vector<bool>& answers) {
          // One refusal fails the batch: true, false, true gives false, although two notices were
          // accepted.
          return std::all_of(answers.begin(), answers.end(), [](bool ok) { return ok; });
        });
      })
      .subscribe(
          [weak, fail, recipients](bool allSent) {
            auto self = weak.lock();
            if (!self) return;
            if (!allSent) {
              fail();
              return;
            }
            std::vector<std::string> names;
            {
              // Copies the names and frees the lock before any relay is called, so subscribers do
              // not run under it.
              platform::MutexLock lock(recipients->mutex);
              names = recipients->names;
            }
            // With no recipients the loading message simply goes; with notices sent out it closes
            // as a success. Notices kept in the outbox take the path below instead.
            if (names.empty() || !self->emailService->keepsTaskNoticesInOutbox()) {
              self->loadingMessageRelay.accept(names.empty() ? LoadingMessage::hide : LoadingMessage::hideWithSuccess);
              return;
            }
            // No mail service: the notices wait in the outbox, and the user hears it once, as news, not an error.
            self->loadingMessageRelay.accept(LoadingMessage::hide);
            self->infoAlert.accept(InfoAlert{platform::strings::localized("task_notice_kept_title"),
                                             platform::strings::localizedFormat("task_notice_kept_message",
                                                                                {joinedNames(names)}),
                                             std::nullopt});
          },
          [fail](std::exception_ptr) { fail(); })
      .disposed(disposeBag);
}

ManageTasksAdapter::~ManageTasksAdapter() = default;

}  // namespace tavrine
