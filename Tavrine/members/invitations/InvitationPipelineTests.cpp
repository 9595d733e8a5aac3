/*
 * Drives the whole invitation pipeline with real providers over a test backend, while mail and
 * text messages go to fakes that only record them. Each test prepares users or memberships, sends
 * one or more invitations through run, then compares the returned value with the stored documents
 * and the recorded messages. Dates are fixed small timestamps, so a test can tell creation,
 * invitation and answer apart. The last test opens a second client on the same backend to follow
 * an answer from one side to the other.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/members/invitations/InvitationSteps.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/email/SmsService.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/users/UserProvider.h"

namespace tavrine {
namespace invitation_pipeline_tests {

namespace docdb = platform::docdb;
using platform::rx::Single;

// One message handed to a fake service.
struct Sent {
  // The fakes and the expected values fill these fields by position, so a change of order has to
  // be made in all of them.
  std::string channel, to, sender, organization, receiver;
  bool hasAccount = false;
  friend bool operator==(const Sent&, const Sent&) = default;
};

// Both fakes write into one box, so a test sees messages of either channel in a single list. The
// lock is needed because sending may happen on a scheduler's thread while the test reads on its
// own.
struct Outbox {
  std::mutex mutex;
  std::vector<Sent> sent;
  // Change this between runs and not during one, since answer reads it while the pipeline works.
  bool succeeds = true;
  // The message is recorded before the outcome is chosen, so an attempt that fails shows up in the
  // box as well.
  Single<Result<bool>> answer(Sent message) {
    std::lock_guard lock(mutex);
    sent.push_back(std::move(message));
    return Single<Result<bool>>::just(succeeds ? Result<bool>::success(true)
                                               : Result<bool>::failure(TavrineError::errorWhileSendingInviteEmail("down")));
  }
  void clear() {
    std::lock_guard lock(mutex);
    sent.clear();
  }
  // Returns a copy, so the comparison in a test needs no lock.
  std::vector<Sent> messages() {
    std::lock_guard lock(mutex);
    return sent;
  }
};

// Records invitations only; the two other kinds of mail report success and leave no trace. The
// language of the invitation is not recorded either, so no test here can check it.
class FakeEmail : public EmailService {
 public:
  explicit FakeEmail(std::shared_ptr<Outbox> box) : box_(std::move(box)) {}
  Single<Result<bool>> sendInviteEmail(std::string to, std::string sender, std::string organization,
                                       std::string receiver, bool hasAccount, CommunicationLanguage) const override {
    return box_->answer({"mail", to, sender, organization, receiver, hasAccount});
  }
  Single<bool> sendTaskHasBeenAssignedToYou(std::string, std::string, std::string, std::string, std::string,
                                           std::string, std::string, std::string, std::string,
                                           CommunicationLanguage) const override {
    return Single<bool>::just(true);
  }
  Single<bool> sendOrderConfirmation(std::string, std::string, std::string, std::string, std::string, std::string,
                                     std::string, std::string, CommunicationLanguage) const override {
    return Single<bool>::just(true);
  }

 private:
  std::shared_ptr<Outbox> box_;
};

// Marks its messages "sms", which is how a test knows that the number and not the mail address was
// used.
class FakeSms : public SmsService {
 public:
  explicit FakeSms(std::shared_ptr<Outbox> box) : box_(std::move(box)) {}
  Single<Result<bool>> sendInviteSms(std::string to, std::string sender, std::string organization,
                                     std::string receiver, bool hasAccount) const override {
    return box_->answer({"sms", to, sender, organization, receiver, hasAccount});
  }

 private:
  std::shared_ptr<Outbox> box_;
};

// Every membership made here belongs to the same organisation, so tests vary only the project, the
// user and the status.
MembershipViewModel membership(std::string id, std::string user, std::string project, TavrineRole role,
                               InvitationStatus status) {
  MembershipViewModel m;
  m.id = std::move(id);
  m.userId = std::move(user);
  m.orgId = "org";
  m.projectId = std::move(project);
  m.role = role;
  m.invitationStatus = status;
  // Equal dates mark a member saved for the first time, which the sending step requires before it
  // writes a message. A test that wants an edited member moves modifiedDate.
  m.creationDate = m.modifiedDate = docdb::Timestamp(1000, 0);
  m.createdBy = m.modifiedBy = "inviter";
  return m;
}

// The first name differs from the "Stored" that putUser writes, so an expected name shows whether
// it came from the invitation or from the user record.
InvitationViewModel invitation(std::string email, std::string phone) {
  InvitationViewModel i;
  i.firstName = "Ada";
  i.lastName = "Byron";
  i.email = std::move(email);
  i.phoneNumber = std::move(phone);
  i.creationDate = i.modifiedDate = docdb::Timestamp(1000, 0);
  i.createdBy = i.modifiedBy = "inviter";
  return i;
}

// The members are initialised in the order they are declared, and each builds on those above it:
// backend, client, providers, outbox, pipeline. Moving one up would hand an unfinished object to
// its users.
class InvitationPipelineTest : public ::testing::Test {
 protected:
  // This body runs before the members are destroyed, so the database is still there while its last
  // writes finish.
  ~InvitationPipelineTest() override { test::waitForPendingWrites(*client.db); }

  test::Backend backend;
  test::Client client = backend.client("inviter");
  std::shared_ptr<const TavrineDataReference> users = client.topLevel("users");
  std::shared_ptr<UserProvider> userProvider = std::make_shared<UserProvider>(
      users, client.networkQueue, client.networkScheduler, std::make_shared<UserBatchCreator>(10));
  // The language provider is handed over through a shared pointer with an empty owner: it points
  // at the shared instance and never deletes it.
  std::shared_ptr<MembershipProvider2> memberships = std::make_shared<MembershipProvider2>(
      client.networkQueue, client.networkScheduler, client.topLevel("membership"),
      std::make_shared<test::FakeRemoteSync>(),
      std::shared_ptr<const LanguageProvider>(std::shared_ptr<void>(), &LanguageProviderImpl::shared()),
      std::make_shared<PermissionDecoderImpl>(std::make_shared<const TavrineRoles>()));
  std::shared_ptr<Outbox> box = std::make_shared<Outbox>();
  // The signed-in user and the organisation name each come as a single ready value, so the step
  // that waits for both goes on at once. They give the sender "Grace Hopper" and the organisation
  // "Acme" in the expected messages.
  InvitationPipeline pipeline{
      userProvider,
      std::make_shared<ConvertUserToNewInvitedUserImpl>(client.networkScheduler, userProvider),
      std::make_shared<ConvertInvitationToUsersMembershipsImpl>(memberships, client.networkScheduler),
      std::make_shared<ConvertMembershipBackToUserMetaImpl>(),
      std::make_shared<ConvertToUsersAllConnectionsImpl>(
          memberships, platform::rx::Observable<UserViewModel>::just(signedIn()),
          platform::rx::Observable<std::string>::just("Acme"), client.networkScheduler),
      std::make_shared<SendInvitationIfNecessaryImpl>(std::make_shared<FakeEmail>(box), std::make_shared<FakeSms>(box),
                                                      client.networkScheduler)};

  static UserViewModel signedIn() {
    UserViewModel u;
    u.id = "inviter";
    u.firstName = "Grace";
    u.lastName = "Hopper";
    return u;
  }
  // Writes the document directly, past the user provider. An empty firebaseId makes a person who
  // is known but not registered, and the record is always a live one.
  void putUser(const std::string& id, const std::string& email, const std::string& firebaseId) {
    users->document(id).setData(docdb::Map{{"id", id},
                                           {"firstName", std::string("Stored")},
                                           {"email", email},
                                           {"firebaseUserId", firebaseId},
                                           {"isDeleted", false}});
    test::waitForPendingWrites(*client.db);
  }
  // ASSERT_TRUE leaves only this helper when it fails; the calling test runs on.
  void putMembership(const MembershipViewModel& m) {
    test::Events<MembershipViewModel> done(memberships->save(m).asObservable());
    ASSERT_TRUE(done.waitForValues(1));
  }
  // The pipeline's one value, or its error.
  std::variant<NewlyCreatedMembership, TavrineError> run(const InvitedMember& member, const InvitationViewModel& inv) {
    // The invitation is made at 2000, later than the 1000 of the prepared records, so a date set
    // by the pipeline can be recognised.
    test::Events<NewlyCreatedMembership> events(pipeline.invite(member, inv, docdb::Timestamp(2000, 0)).asObservable());
    events.waitForValues(1);
    if (auto e = events.error()) {
      try {
        // Rethrowing is the way to get at the type of a stored exception. Anything but a
        // TavrineError passes through and fails the test.
        std::rethrow_exception(e);
      } catch (const TavrineError& error) {
        return error;
      }
    }
    // The pipeline must give exactly one value. The fallback keeps front() from being called on an
    // empty list after that check has failed.
    EXPECT_EQ(events.values().size(), 1u);
    return events.values().empty() ? NewlyCreatedMembership{} : events.values().front();
  }
  // If the run ended in an error, std::get throws and the test fails there. The result refers into
  // the argument, so callers that pass a temporary have to copy it, as the tests do with a plain
  // auto.
  static const NewlyCreatedMembership& created(const std::variant<NewlyCreatedMembership, TavrineError>& out) {
    return std::get<NewlyCreatedMembership>(out);
  }
  // A document that does not exist comes back as an empty map, which lets a test check that
  // nothing was written. The cache is asked unless the caller names the server.
  docdb::Map stored(const std::string& collection, const std::string& id,
                    docdb::Source source = docdb::Source::Cache) {
    // The callback holds references to this frame, which is sound because get() blocks until the
    // callback has set the value.
    std::promise<docdb::Map> data;
    client.topLevel(collection)->document(id).getDocument(
        source, [&](const docdb::DocumentSnapshot& s, const docdb::Status&) {
          data.set_value(s.exists() ? s.data() : docdb::Map{});
        });
    return data.get_future().get();
  }
};

// Invited again after taking over the record made for them: the record their own account gave
// up (deleted, its address kept) comes first, yet the invitation goes to the live record and
// writes none more, so the address keeps one record and the list one row.
TEST_F(InvitationPipelineTest, APersonInvitedAgainKeepsTheirOneLiveRecord) {
  // Written by hand because putUser can only make live records. Its id sorts before "b-adopted",
  // so the deleted record is the one met first.
  users->document("a-retired").setData(docdb::Map{{"id", std::string("a-retired")},
                                                  {"email", std::string("jean@example.com")},
                                                  {"firebaseUserId", std::string()},
                                                  {"isDeleted", true}});
  putUser("b-adopted", "jean@example.com", "fb-jean");
  // "new-again" is the id a new user record would get. The record that is found must replace it,
  // and the last check makes sure that nothing was stored under it.
  const InvitedMember member{membership("m-again", "new-again", "p2", TavrineRole::translator,
                                        InvitationStatus::notRespondedYet),
                             "jean@example.com", ""};
  const auto out = created(run(member, invitation("jean@example.com", "")));
  EXPECT_EQ(out.invitedUserInfo.invitedUser.id, "b-adopted");
  EXPECT_EQ(out.invitedUserInfo.previousUserRecordExist, UnknownBoolean::yes);
  EXPECT_EQ(out.newlyCreatedMembership.userId, "b-adopted");
  EXPECT_TRUE(stored("users", "new-again").empty()) << "no further record for the address";
}

TEST_F(InvitationPipelineTest, ANewPersonGetsAUserRecordAWaitingMembershipAndOneMessage) {
  struct Row {
    std::string email, phone;
    Sent expected;
  };
  // The stored number loses its separator and its spaces on the way out: "+44|~|20 7946 0000"
  // becomes "+4420 7946 0000" and then "+442079460000".
  const std::vector<Row> rows{
      {"ada@example.com", "", {"mail", "ada@example.com", "Grace Hopper", "Acme", "Ada", false}},
      {"", "+44|~|20 7946 0000", {"sms", "+442079460000", "Grace Hopper", "Acme", "Ada", false}},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expected.channel);
    // The box is compared as a whole, so the message of the row before has to go first.
    box->clear();
    // Each row gets ids of its own, new-1 and new-2, so the second does not find the documents of
    // the first.
    const std::string userId = "new-" + std::to_string(++n);
    const InvitedMember member{membership("m" + userId, userId, "p1", TavrineRole::translator,
                                          InvitationStatus::notRespondedYet),
                               row.email, row.phone};
    const auto out = created(run(member, invitation(row.email, row.phone)));
    EXPECT_TRUE(out.invitationSucceeded);
    EXPECT_EQ(out.invitedUserInfo.previousUserRecordExist, UnknownBoolean::no);
    EXPECT_EQ(out.newlyCreatedMembership.invitationStatus, InvitationStatus::notRespondedYet);
    EXPECT_EQ(box->messages(), std::vector<Sent>{row.expected});
    const auto user = stored("users", userId);
    EXPECT_EQ(user.at("firstName"), docdb::Value(std::string("Ada")));
    EXPECT_EQ(user.at("email"), docdb::Value(row.email));
    // Statuses are stored as plain numbers. Checking the raw 42 makes this test fail if the value
    // behind notRespondedYet changes, which would orphan records already written.
    EXPECT_EQ(stored("membership", "m" + userId).at("invitationStatus"), docdb::Value(std::int64_t{42}));
  }
}

// The accepted membership is in p0 and the invitation is for p1, so the person counts as a member
// elsewhere in the organisation and is not asked again.
TEST_F(InvitationPipelineTest, SomebodyInAnotherProjectOfTheOrganisationJoinsAtOnce) {
  putUser("u1", "ada@example.com", "fb-u1");
  putMembership(membership("old", "u1", "p0", TavrineRole::viewer, InvitationStatus::accepted));
  // The user id is left empty on purpose: the one found by address, u1, has to fill it.
  const InvitedMember member{membership("m1", "", "p1", TavrineRole::translator, InvitationStatus::notRespondedYet),
                             "ada@example.com", ""};
  const auto out = created(run(member, invitation("ada@example.com", "")));
  EXPECT_EQ(out.invitedUserInfo.memberOfAnotherProjectWithinTheSameOrg, UnknownBoolean::yes);
  EXPECT_EQ(out.newlyCreatedMembership.userId, "u1");
  EXPECT_EQ(out.newlyCreatedMembership.invitationStatus, InvitationStatus::accepted);
  EXPECT_EQ(out.newlyCreatedMembership.invitationAnswerDate, std::optional(docdb::Timestamp(2000, 0)));
  // For such a member the names come from the user record, not from the "Ada" of the invitation.
  EXPECT_EQ(out.newlyCreatedMembership.invitation->firstName, "Stored");
  // Registered: the message offers acceptance at the next start.
  EXPECT_EQ(box->messages(), (std::vector<Sent>{{"mail", "ada@example.com", "Grace Hopper", "Acme", "Stored", true}}));
}

// Covers the two ways a membership can be written without a message reaching anyone: one is a
// normal result with the flag false, the other an error.
TEST_F(InvitationPipelineTest, AnEditedMemberIsNotMessagedAndAFailedSendFailsAfterTheWrite) {
  putUser("u2", "bob@example.com", "");
  auto edited = membership("m2", "", "p1", TavrineRole::viewer, InvitationStatus::notRespondedYet);
  // 1500 against a creation date of 1000 makes this an edited member.
  edited.modifiedDate = docdb::Timestamp(1500, 0);
  const auto out = created(run({edited, "bob@example.com", ""}, invitation("bob@example.com", "")));
  EXPECT_FALSE(out.invitationSucceeded);
  EXPECT_TRUE(box->messages().empty());

  box->succeeds = false;
  const InvitedMember fresh{membership("m3", "", "p2", TavrineRole::viewer, InvitationStatus::notRespondedYet),
                            "bob@example.com", ""};
  // Both dates are 1000 again, so a message is due, and the box now refuses it.
  const auto failed = run(fresh, invitation("bob@example.com", ""));
  ASSERT_TRUE(std::holds_alternative<TavrineError>(failed));
  EXPECT_EQ(std::get<TavrineError>(failed), TavrineError::errorWhileSendingInviteEmail("down"));
  // The failed message does not undo the membership, which already carries the id of the user
  // found by address.
  EXPECT_EQ(stored("membership", "m3").at("userId"), docdb::Value(std::string("u2")));
}

TEST_F(InvitationPipelineTest, TheInviteeSeesTheInvitationAndTheInviterSeesTheAnswer) {
  const InvitedMember member{membership("m4", "u4", "p1", TavrineRole::translator, InvitationStatus::notRespondedYet),
                             "eve@example.com", ""};
  // The value is not needed here, but created makes the test fail if the pipeline reported an
  // error.
  created(run(member, invitation("eve@example.com", "")));
  // The second client can see only what has reached the backend.
  test::waitForPendingWrites(*client.db);

  auto invitee = backend.client("invitee");
  auto theirs = std::make_shared<MembershipProvider2>(
      invitee.networkQueue, invitee.networkScheduler, invitee.topLevel("membership"),
      std::make_shared<test::FakeRemoteSync>(),
      std::shared_ptr<const LanguageProvider>(std::shared_ptr<void>(), &LanguageProviderImpl::shared()),
      std::make_shared<PermissionDecoderImpl>(std::make_shared<const TavrineRoles>()));
  // A new client's cache is empty: the invitee reads from the server.
  DbQueryParams theirOpen;
  // u4 is the id the inviter chose for the new user record, so it is also the key under which the
  // invitee finds the membership.
  theirOpen.userId = "u4";
  theirOpen.resultsModification = DbQueryResultsModification::allowOnlyNotYetRespondedInvitations;
  test::Events<std::vector<MembershipViewModel>> pending(theirs->fetchEntities(theirOpen, true));
  ASSERT_TRUE(pending.waitForValues(1));
  ASSERT_EQ(pending.values().back().size(), 1u);
  const auto open = pending.values().back().front();
  EXPECT_EQ(open.invitationStatus, InvitationStatus::notRespondedYet);

  test::Events<MembershipViewModel> answered(
      theirs->save(open.withInvitationAnswer(InvitationStatus::accepted, docdb::Timestamp(3000, 0), "u4")).asObservable());
  ASSERT_TRUE(answered.waitForValues(1));
  test::waitForPendingWrites(*invitee.db);
  // The inviter asks the server and not its own cache, and repeats until the answer is there. The
  // count comes first because at() throws on the empty map of a missing document.
  EXPECT_TRUE(test::eventually([&] {
    const auto now = stored("membership", "m4", docdb::Source::Server);
    return now.count("invitationStatus") && now.at("invitationStatus") == docdb::Value(std::int64_t{76});
  }));
  // The answer carries its author and time, so incremental reads pick it up.
  const auto answer = stored("membership", "m4", docdb::Source::Server);
  EXPECT_EQ(answer.at("modifiedBy"), docdb::Value("u4"));
  EXPECT_EQ(answer.at("modifiedDate"), docdb::Value(docdb::Timestamp(3000, 0)));
}

}  // namespace invitation_pipeline_tests
}  // namespace tavrine
