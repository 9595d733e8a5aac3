#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Tavrine/app/MainAdapter.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/TestScheduler.h"

namespace tavrine {
namespace {

using Kind = OnboardingScreen::Kind;

OrganizationViewModel org(const std::string& id, const std::string& name) {
  OrganizationViewModel o = OrganizationViewModel::initEmpty();
  o.id = id;
  o.name = name;
  return o;
}

UserSession guestSession(const std::string& id) {
  UserSession session;
  session.signedInUser = UserViewModel::initEmpty();
  session.signedInUser.id = id;
  session.signedInUser.isAnonymous = true;
  session.signedInUser.tosAcceptDate = platform::docdb::Timestamp{};
  return session;
}

// The flow over subjects the test drives, on one virtual-time scheduler.
struct Flow {
  std::shared_ptr<platform::rx::TestScheduler> scheduler = platform::rx::TestScheduler::make();
  std::shared_ptr<OnboardingState> state = std::make_shared<OnboardingState>();
  platform::rx::ReplaySubject<std::optional<UserSession>> session{1};
  std::map<std::string, platform::rx::PublishSubject<MainAdapterOnboarding::Memberships>> accepted, pending;
  std::map<std::string, platform::rx::PublishSubject<MainAdapterOnboarding::Organizations>> organizations;
  int downloads = 0;
  // The answers to "does the user hold a membership?", one per question (none: an
  // error); unset: the adapter is not given the question.
  std::optional<std::vector<std::optional<bool>>> membershipAnswers;
  std::size_t asked = 0;
  int readsAgain = 0;
  std::function<void()> onReadAgain;

  std::vector<OnboardingScreen> screens;
  std::vector<std::string> savedUsers;
  std::vector<std::size_t> savedMemberships;
  std::vector<std::size_t> savedOrganizationLists;
  std::optional<OrganizationViewModel> storedSelection;
  std::vector<std::string> emitted;
  int preferences = 0;
  std::shared_ptr<MainAdapter> adapter;
  platform::rx::DisposeBag bag;

  explicit Flow(std::optional<std::vector<std::optional<bool>>> answers = std::nullopt)
      : membershipAnswers(std::move(answers)) {
    MainAdapterOnboarding o;
    o.onboardingState = state;
    o.currentUserSession = session.asObservable();
    o.acceptedMemberships = [this](const std::string& id) { return accepted[id].asObservable(); };
    o.pendingMemberships = [this](const std::string& id) {
      ++downloads;
      return pending[id].asObservable();
    };
    o.accessibleOrganizations = [this](const std::string& id) { return organizations[id].asObservable(); };
    if (membershipAnswers) {
      o.holdsAMembership = [this](const std::string&) {
        const auto& answers = *membershipAnswers;
        const std::optional<bool> answer = asked < answers.size() ? answers[asked] : answers.back();
        ++asked;
        return answer ? platform::rx::Observable<bool>::just(*answer)
                      : platform::rx::Observable<bool>::error(std::make_exception_ptr(std::runtime_error("unreachable")));
      };
      o.readMembershipsAgain = [this] {
        ++readsAgain;
        if (onReadAgain) onReadAgain();
      };
    }
    o.saveMemberships = [this](const auto& list) { savedMemberships.push_back(list.size()); };
    o.saveSignedInUser = [this](const UserViewModel& u) { savedUsers.push_back(u.id); };
    o.signedInUser = [this]() -> std::optional<UserViewModel> {
      if (savedUsers.empty()) return std::nullopt;
      UserViewModel u = UserViewModel::initEmpty();
      u.id = savedUsers.back();
      return u;
    };
    o.saveAllOrganizations = [this](const auto& list) { savedOrganizationLists.push_back(list.size()); };
    o.selectedOrganization = [this] { return storedSelection; };
    o.emitSelectedOrganization = [this](const OrganizationViewModel& org) { emitted.push_back(org.name); };
    o.saveSelectedOrganization = [this](const OrganizationViewModel& org) { storedSelection = org; };
    o.publishStoredPreferences = [this] { ++preferences; };
    adapter = std::make_shared<MainAdapter>(scheduler, scheduler, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            std::move(o));
    state->takeUserToThisScreenSubject.asObservable()
        .subscribe([this](const OnboardingScreen& s) { screens.push_back(s); })
        .disposed(bag);
    adapter->configureBindings();
  }
  void send(const OnboardingEvent& event) {
    state->eventStream.onNext(event);
    scheduler->advanceBy(1);
  }
  void run(std::int64_t ms) { scheduler->advanceBy(ms); }
  Kind last() const { return screens.empty() ? Kind::launch : screens.back().kind; }
};

TEST(MainAdapterFlow, SignedOutLaunchAndWishesAreDecidedAtOnceWithoutDownloads) {
  Flow f;
  f.session.onNext(std::nullopt);
  f.send(OnboardingEvent::appFinishedLaunching());
  EXPECT_EQ(f.last(), Kind::welcome);
  f.send(OnboardingEvent::userWantsToSignIn(SignUpMethod::github));
  ASSERT_EQ(f.screens.size(), 2u);
  EXPECT_EQ(f.screens[1], OnboardingScreen::signIn(SignUpMethod::github));
  EXPECT_EQ(f.downloads, 0);
  EXPECT_EQ(f.preferences, 1);

  // The session arriving with the wish still the last event: not relevant, dropped.
  f.session.onNext(guestSession("u1"));
  f.run(3000);
  EXPECT_EQ(f.screens.size(), 2u);
  EXPECT_TRUE(f.savedUsers.empty());
}

TEST(MainAdapterFlow, ASignInStoresTheUserAndMembershipsElectsOnceAndFollowsNewInvitations) {
  Flow f;
  f.session.onNext(std::nullopt);
  f.send(OnboardingEvent::appFinishedLaunching());
  // Reported before the session exists: ignored until the session comes.
  f.send(OnboardingEvent::signInRequestSucceeded());
  EXPECT_EQ(f.downloads, 0);
  f.session.onNext(guestSession("u1"));
  f.run(1);
  ASSERT_EQ(f.downloads, 1);

  f.accepted["u1"].onNext({MembershipViewModel{}, MembershipViewModel{}});
  f.run(1);
  EXPECT_EQ(f.savedMemberships, std::vector<std::size_t>{2});

  // The cache's list and the server's within two seconds make one decision, with the server's.
  f.pending["u1"].onNext({});
  f.organizations["u1"].onNext({org("o1", "beta")});
  f.run(500);
  f.organizations["u1"].onNext({org("o1", "beta"), org("o2", "Alpha")});
  f.run(1999);
  EXPECT_EQ(f.last(), Kind::welcome);
  f.run(1);
  EXPECT_EQ(f.last(), Kind::home);
  EXPECT_EQ(f.savedUsers, std::vector<std::string>{"u1"});
  ASSERT_TRUE(f.storedSelection);
  EXPECT_EQ(f.storedSelection->name, "Alpha");
  // The signed-out launch stored the empty list, the sign-in the user's two.
  EXPECT_EQ(f.savedOrganizationLists, (std::vector<std::size_t>{0, 2}));

  // A pending invitation while home shows: a new decision for the same event.
  MembershipViewModel invite;
  invite.orgId = "o3";
  f.pending["u1"].onNext({invite});
  f.run(1);
  EXPECT_EQ(f.last(), Kind::acceptInvitations);
  // A later organisation list in the same session neither stores nor elects.
  f.organizations["u1"].onNext({org("o4", "Aardvark")});
  f.run(2000);
  EXPECT_EQ(f.savedOrganizationLists.size(), 2u);
  EXPECT_EQ(f.storedSelection->name, "Alpha");
}

TEST(MainAdapterFlow, AfterASignOutTheNextSessionElectsAgainAndKeepsAReachableSelection) {
  Flow f;
  f.session.onNext(guestSession("u1"));
  f.send(OnboardingEvent::signInRequestSucceeded());
  f.pending["u1"].onNext({});
  f.organizations["u1"].onNext({org("o1", "Beta")});
  f.run(2000);
  EXPECT_EQ(f.storedSelection->id, "o1");

  f.session.onNext(std::nullopt);
  f.send(OnboardingEvent::userSignedOut());
  EXPECT_EQ(f.last(), Kind::welcome);

  f.session.onNext(guestSession("u2"));
  f.send(OnboardingEvent::signInRequestSucceeded());
  f.pending["u2"].onNext({});
  // The stored selection is still reachable: re-emitted from the fresh list, not stored again.
  f.organizations["u2"].onNext({org("o0", "Aa"), org("o1", "Beta renamed")});
  f.run(2000);
  // Stored at the sign-in, (empty) at the sign-out, and again for the new session.
  EXPECT_EQ(f.savedOrganizationLists, (std::vector<std::size_t>{1, 0, 2}));
  EXPECT_EQ(f.emitted, std::vector<std::string>{"Beta renamed"});
  EXPECT_EQ(f.storedSelection->id, "o1");
  EXPECT_EQ(f.last(), Kind::home);
}

// An invitee's account takes over the record made for the invitation while
// the verification screen shows: the newer event's decision (the sign-in's is
// dropped for it) stores the new record as the signed-in user.
TEST(MainAdapterFlow, TheSessionsNewUserRecordIsStoredAlsoWithoutASignInEvent) {
  Flow f;
  f.session.onNext(guestSession("own"));
  f.send(OnboardingEvent::signInRequestSucceeded());
  f.pending["own"].onNext({});
  f.organizations["own"].onNext({});
  f.run(2000);
  ASSERT_EQ(f.savedUsers, std::vector<std::string>{"own"});

  f.session.onNext(guestSession("invited"));
  f.send(OnboardingEvent::signInRequestSucceeded());
  f.send(OnboardingEvent::userVerifiedEmailAccount());
  MembershipViewModel invite;
  invite.orgId = "o1";
  f.pending["invited"].onNext({invite});
  f.organizations["invited"].onNext({});
  f.run(2000);
  EXPECT_EQ(f.savedUsers, (std::vector<std::string>{"own", "invited"}));
  EXPECT_EQ(f.last(), Kind::acceptInvitations);
  // The same record again: not stored twice.
  f.send(OnboardingEvent::userVerifiedEmailAccount());
  f.run(2000);
  EXPECT_EQ(f.savedUsers.size(), 2u);
}

// An invitation accepted: the pending list empties at once, while the
// organisation's list comes two seconds later. The user holds the membership,
// so no "create an organisation" comes between; a list that stays empty, or a
// user the server says holds nothing, goes there.
TEST(MainAdapterFlow, NoFirstOrganisationIsAskedForWhileTheUserHoldsAMembership) {
  struct Case {
    const char* name;
    std::vector<std::optional<bool>> answers;
    bool organisationComes;
    std::int64_t createAfterMs;  // -1: home, never "create"
    std::size_t asks;
  };
  const Case cases[] = {
      {"the accepted organisation arrives", {true}, true, -1, 1},
      {"the server unreachable twice, then a member", {std::nullopt, std::nullopt, true}, true, -1, 3},
      {"a member whose organisation cannot be read", {true}, false, MainAdapter::kOrganizationsReadWithin.count() * 1000, 1},
      {"no membership anywhere", {false}, false, 0, 1},
      {"never an answer", {std::nullopt}, false,
       static_cast<std::int64_t>(MainAdapter::kAsks * MainAdapter::kAskAgainAfter.count() * 1000), MainAdapter::kAsks},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Flow f(c.answers);
    f.session.onNext(guestSession("u1"));
    f.send(OnboardingEvent::signInRequestSucceeded());
    MembershipViewModel invite;
    invite.orgId = "o1";
    f.pending["u1"].onNext({invite});
    f.organizations["u1"].onNext({});
    f.run(2000);
    ASSERT_EQ(f.last(), Kind::acceptInvitations);
    EXPECT_EQ(f.asked, 0u) << "an invitation is no empty list";

    // The organisation's list fills once the memberships are read again.
    if (c.organisationComes) f.onReadAgain = [&f] { f.organizations["u1"].onNext({org("o1", "Harvard")}); };
    f.pending["u1"].onNext({});
    std::int64_t elapsed = 0;
    while (elapsed < 60'000 && f.last() == Kind::acceptInvitations) {
      f.run(100);
      elapsed += 100;
    }
    if (c.createAfterMs >= 0) {
      EXPECT_GE(elapsed, c.createAfterMs);
    }
    const bool created = std::any_of(f.screens.begin(), f.screens.end(),
                                     [](const OnboardingScreen& s) { return s.kind == Kind::createOrganization; });
    EXPECT_EQ(created, c.createAfterMs >= 0);
    EXPECT_EQ(f.last(), c.createAfterMs >= 0 ? Kind::createOrganization : Kind::home);
    EXPECT_EQ(f.asked, c.asks);
    EXPECT_EQ(f.readsAgain, c.answers.back() == true ? 1 : 0);
  }
}

// Without the question (a window alone) an empty list is taken as it comes.
TEST(MainAdapterFlow, WithoutTheMembershipQuestionAnEmptyListAsksForAnOrganisation) {
  Flow f;
  f.session.onNext(guestSession("u1"));
  f.send(OnboardingEvent::signInRequestSucceeded());
  f.pending["u1"].onNext({});
  f.organizations["u1"].onNext({});
  f.run(2000);
  EXPECT_EQ(f.last(), Kind::createOrganization);
}

}  // namespace
}  // namespace tavrine
