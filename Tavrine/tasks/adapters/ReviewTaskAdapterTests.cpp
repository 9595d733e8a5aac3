/*
 * Exercises the task summary from the outside: a task goes in through configure, and the tests
 * read the rows back from items, call the delegate methods and listen to the relays. The fixture
 * records lookups, spinner messages and errors, and feeds the member list from a relay that a test
 * can update later. On the immediate scheduler, work finishes inside the call that starts it, so
 * rows can be checked on the next line. The reminder test passes a virtual scheduler instead,
 * because there the delay itself is under test.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "Tavrine/email/EmailService.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/tasks/adapters/ReviewTaskAdapter.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/tasks/adapters/TaskAdapterTestSupport.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/TestScheduler.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace review_task_tests {

namespace rx = platform::rx;
using platform::docdb::Timestamp;
using platform::strings::localized;
using Section = ReviewTaskSection;
using Kind = TaskAssigneeAction::Kind;

using Settings = test::TaskFormSettings;
using Resolver = test::TaskFormPermissions;

// Records assignment mails instead of sending them; the other two mails succeed and leave no
// trace.
struct Mailer : EmailService {
  // Mutable because the service's methods are const and the adapter holds it as a pointer to
  // const.
  mutable std::vector<std::vector<std::string>> sent;
  // The reply to assignment mails. False is an ordinary value in the stream, not a stream error.
  bool answer = true;
  rx::Single<bool> sendTaskHasBeenAssignedToYou(std::string to, std::string receiver, std::string sender,
                                                std::string senderEmail, std::string first, std::string org,
                                                std::string, std::string project, std::string task,
                                                CommunicationLanguage) const override {
    // Eight of the ten arguments are kept; the unnamed one between organisation and project and
    // the language are dropped. Expected lists must follow this order.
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

ProjectMemberViewModel person(const std::string& userId, const std::string& first) {
  auto m = ProjectMemberViewModel::initEmpty();
  m.id = "m-" + userId;
  m.userId = userId;
  m.firstName = first;
  m.lastName = "Berg";
  m.email = userId + "@example.com";
  return m;
}

// Carries the same two ids as person() but no name or address, so those have to come from the
// member list.
MemberLiteViewModel lite(const std::string& userId) {
  MemberLiteViewModel m;
  m.memberId = "m-" + userId;
  m.userId = userId;
  return m;
}

// Jobs in two languages: "me" translates French, "ann" German; `done` marks jobs complete in order.
TaskViewModel taskWith(std::vector<bool> done) {
  auto t = TaskViewModel::makeEmpty();
  t.id = "t1";
  t.name = "Spring";
  t.createdBy = "ann";
  t.creationDate = Timestamp(1000, 0);
  t.modifiedDate = Timestamp(2000, 0);
  t.dueDate = Timestamp(3000, 0);
  const auto french = LanguageProviderImpl::makeKnownLanguage("fr_FR", SupportedBaseLanguage::French);
  const auto german = LanguageProviderImpl::makeKnownLanguage("de_DE", SupportedBaseLanguage::German);
  // The order matters: the tests expect the French row of "me" at index 0 and the German row of
  // "ann" at index 1.
  t.assignments = {{french, lite("me"), {}}, {german, lite("ann"), {}}};
  for (std::size_t i = 0; i < done.size(); ++i) {
    TaskJobViewModel j;
    j.id = "j" + std::to_string(i);
    // Integer division pairs the jobs: 0 and 1 share k0, 2 and 3 share k1. Four flags therefore
    // make two keys in two languages.
    j.keyId = "k" + std::to_string(i / 2);  // two languages per key
    // Even jobs are French and belong to "me", odd ones are German and belong to "ann". With
    // {true, false, false, false} only j0 is done, so both people still have open jobs.
    j.language = i % 2 ? german : french;
    j.assigneeId = i % 2 ? "ann" : "me";
    // A job without a completion date counts as open.
    if (done[i]) j.completionDate = Timestamp(1500, 0);
    t.jobs[j.id] = j;
  }
  return t;
}

// Text of a section's first row, for sections made of read-only rows. "(none)" tells a section
// without rows from a row whose text is empty.
std::string value(const std::vector<platform::ui::AnyHashable>& rows) {
  return rows.empty() ? std::string("(none)") : rows.front().as<ReadOnlyViewModel>()->formValue;
}

class ReviewTaskAdapterTest : public ::testing::Test {
 protected:
  ReviewTaskAdapterTest() {
    // The ICU default locale is process-wide; it is pinned before each test so that text formatted
    // through it does not depend on the machine.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  // Builds a bound adapter without a task. Each call shares the fixture's resolver, settings,
  // mailer and member relay, so a change to one of them reaches adapters built earlier as well.
  std::shared_ptr<ReviewTaskAdapter> makeAdapter(rx::SchedulerPtr network = rx::ImmediateScheduler::instance()) {
    ReviewTaskAdapter::Services s;
    s.projectMembers = [this](const std::string& orgId, const std::string& projectId) {
      // Notes which organisation and project were asked for, one entry per lookup.
      asked.push_back(orgId + "/" + projectId);
      // The relay replays its current list to a new subscriber and passes on later ones, so a test
      // can let members arrive after configure.
      return members.asObservable();
    };
    s.emailService = mailer;
    auto a = std::make_shared<ReviewTaskAdapter>(rx::ImmediateScheduler::instance(), network, resolver, settings,
                                                 nullptr, s);
    a->runningInMac = false;
    // Both subscriptions come before bindForm, so nothing emitted from binding onwards is missed.
    a->loadingIndicator.asObservable().subscribe([this](LoadingMessage m) { spinner.push_back(m); });
    a->errorAlert.asObservable().subscribe([this](std::exception_ptr) { ++errors; });
    a->bindForm();
    return a;
  }

  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  std::shared_ptr<Mailer> mailer = std::make_shared<Mailer>();
  // Starts empty, which is the state in which a creator cannot be named yet.
  rx::BehaviorRelay<std::vector<ProjectMemberViewModel>> members{std::vector<ProjectMemberViewModel>{}};
  std::vector<std::string> asked;
  std::vector<LoadingMessage> spinner;
  int errors = 0;
};

// Follows one open task through display, a late member list, starting and closing.
TEST_F(ReviewTaskAdapterTest, OpenTaskShowsItsCompletionAndCanBeClosed) {
  auto adapter = makeAdapter();
  adapter->configure(taskWith({true, false, false, false}), false);
  EXPECT_EQ(adapter->transactionMode(), TransactionMode::update);
  // Exactly one lookup, with the ids of the selected organisation and project.
  EXPECT_EQ(asked, std::vector<std::string>{"o1/p1"});
  EXPECT_EQ(value(adapter->items(Section::taskName)), "Spring");
  EXPECT_EQ(value(adapter->items(Section::taskScope)), "2 keys, 2 languages");  // four jobs over two keys
  // One job of four is complete: 1 / 4 = 25%.
  EXPECT_EQ(value(adapter->items(Section::overallCompletion)), "25%");
  EXPECT_EQ(value(adapter->items(Section::taskStatus)), localized("in_progress"));
  // An open task has no status date, and the section is left without a row rather than showing a
  // blank one.
  EXPECT_TRUE(adapter->items(Section::taskStatusDate).empty());
  // The creator is "ann", but the member list is still empty; the name appears once the relay
  // delivers her.
  EXPECT_EQ(value(adapter->items(Section::createdBy)), localized("unknown_member"));
  members.accept({person("ann", "Ann")});
  EXPECT_EQ(value(adapter->items(Section::createdBy)), "Ann Berg");
  ASSERT_EQ(adapter->items(Section::closeTask).size(), 1u);
  EXPECT_EQ(adapter->items(Section::closeTask).front().as<EntityDeleteViewModel>()->deleteButtonText,
            localized("close_task"));

  const auto rows = adapter->items(Section::taskAssignees);
  ASSERT_EQ(rows.size(), 2u);
  // The signed-in user still has j2 open and may start. Ann has j1 and j3 open, so her row offers
  // a reminder instead.
  EXPECT_EQ(rows[0].as<TaskAssigneeViewModel>()->action.kind, Kind::startTask);
  EXPECT_EQ(rows[1].as<TaskAssigneeViewModel>()->action.kind, Kind::notifyAssignee);
  EXPECT_EQ(rows[1].as<TaskAssigneeViewModel>()->assignee.email, "ann@example.com");

  std::vector<TaskViewModel> started;
  adapter->initiateTaskSubject.asObservable().subscribe([&](const TaskViewModel& t) { started.push_back(t); });
  adapter->didRequestTaskAction(rows[0].as<TaskAssigneeViewModel>()->assignee, TaskAssigneeAction::of(Kind::startTask));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].id, "t1");

  std::vector<EntityPayload> closing;
  adapter->didIndicateToDeleteEntityRelay.asObservable().subscribe([&](const EntityPayload& p) { closing.push_back(p); });
  // Closing travels the delete path: the payload is in delete mode, yet the task in it has a
  // closed date and is not marked deleted. A receiver has to look at the task, not just the mode.
  adapter->didRequestToDelete();
  ASSERT_EQ(closing.size(), 1u);
  EXPECT_EQ(closing[0].transactionMode, TransactionMode::delete_);
  const auto* closed = closing[0].first<TaskViewModel>();
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->closedDate.has_value());
  EXPECT_FALSE(closed->isDeleted);
  EXPECT_EQ(closed->modifiedBy, "me");
  EXPECT_EQ(adapter->registeredEntity().closedDate, std::nullopt);  // the form keeps its task
}

// Covers three reasons for withholding actions: all jobs done, task closed, and no right to edit.
TEST_F(ReviewTaskAdapterTest, FinishedAndClosedTasksOfferNoActions) {
  auto adapter = makeAdapter();
  // Both jobs are done but no closed date is set, which makes the task completed, not closed.
  adapter->configure(taskWith({true, true}), false);
  EXPECT_EQ(value(adapter->items(Section::taskStatus)), localized("completed"));
  EXPECT_EQ(value(adapter->items(Section::overallCompletion)), "(none)");
  EXPECT_EQ(value(adapter->items(Section::taskStatusDate)),
            localizedString(2000, DateTemplate::ddMMyyyy));  // the modification date
  EXPECT_TRUE(adapter->items(Section::closeTask).empty());

  // Both jobs are still open here, so the closed date must outrank job progress in the status and
  // in the row actions.
  auto closed = taskWith({false, false});
  closed.closedDate = Timestamp(2500, 0);
  // The same adapter is reused, so nothing of the completed task may linger in the rows.
  adapter->configure(closed, false);
  EXPECT_EQ(value(adapter->items(Section::taskStatus)), localized("closed"));
  EXPECT_EQ(value(adapter->items(Section::overallCompletion)), "(none)");
  EXPECT_EQ(value(adapter->items(Section::taskStatusDate)), localizedString(2500, DateTemplate::ddMMyyyy));
  EXPECT_TRUE(adapter->items(Section::closeTask).empty());
  for (const auto& row : adapter->items(Section::taskAssignees)) {
    EXPECT_EQ(row.as<TaskAssigneeViewModel>()->action.kind, Kind::none);
  }

  // Another member's open jobs are offered for a reminder only to those who may edit.
  resolver->mayWrite = false;
  auto reader = makeAdapter();
  reader->configure(taskWith({false, false}), false);
  EXPECT_EQ(reader->items(Section::taskAssignees)[1].as<TaskAssigneeViewModel>()->action.kind, Kind::none);
  // Closing needs the write permission too, even though the task is open.
  EXPECT_TRUE(reader->items(Section::closeTask).empty());
}

TEST_F(ReviewTaskAdapterTest, ReminderLeavesThreeSecondsAfterTheSpinner) {
  // Virtual time: work on this scheduler runs only when the test advances the clock, counted here
  // in milliseconds.
  auto network = std::make_shared<rx::TestScheduler>();
  auto adapter = makeAdapter(network);
  // Runs anything already queued before the task goes in.
  network->advanceBy(1);
  adapter->configure(taskWith({false, false}), false);
  // The member relay stays empty in this test; the name and address in the mail come from the
  // member passed with the request.
  const auto ann = person("ann", "Ann");
  adapter->didRequestTaskAction(ann, TaskAssigneeAction::of(Kind::notifyAssignee));
  // The spinner shows without the clock moving; only the mail waits.
  EXPECT_EQ(spinner, std::vector<LoadingMessage>{LoadingMessage::resendingTaskNotification});
  // The default delay is 3 s, or 3000 ms. At 2999 nothing may have left; two more reach 3001, just
  // past the mark.
  network->advanceBy(2999);
  EXPECT_TRUE(mailer->sent.empty());
  network->advanceBy(2);
  ASSERT_EQ(mailer->sent.size(), 1u);
  EXPECT_EQ(mailer->sent[0], (std::vector<std::string>{"ann@example.com", "Ann Berg", "Mia Lund", "mia@example.com",
                                                       "Ann", "Acme", "Atlas", "Spring"}));
  EXPECT_EQ(spinner.back(), LoadingMessage::hideWithSuccess);

  // A refusal by the service ends in a plain hide plus one error alert, where success ended in
  // hideWithSuccess.
  mailer->answer = false;
  adapter->didRequestTaskAction(ann, TaskAssigneeAction::of(Kind::notifyAssignee));
  network->advanceBy(3001);
  EXPECT_EQ(spinner.back(), LoadingMessage::hide);
  EXPECT_EQ(errors, 1);
}

}  // namespace review_task_tests
}  // namespace tavrine
