/*
 * Feeds lists of memberships to a resolver through a subject and checks the rights and readiness
 * signals that follow. An immediate scheduler makes each publication take effect before the call
 * returns, so expectations can stand directly after it without waiting. Later tests put the
 * project permission stream and the rule for keeping held changes on top of the same resolver.
 */
#include <gtest/gtest.h>

#include "Tavrine/members/HeldChangeRights.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/members/ProjectPermissions.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {
namespace permission_resolver_tests {

using Memberships = PermissionResolverImpl::Memberships;

// Sets just the fields the resolver copies into its rules; id, user and invitation status stay at
// their defaults.
MembershipViewModel membershipOf(TavrineRole role, std::string org, std::string project,
                                 std::vector<KnownLanguage> languages = {}) {
  MembershipViewModel m;
  m.orgId = std::move(org);
  m.projectId = std::move(project);
  m.role = role;
  m.languages = std::move(languages);
  return m;
}

ProjectViewModel projectOf(std::string id, std::string org) {
  ProjectViewModel p;
  p.id = std::move(id);
  p.organizationId = std::move(org);
  return p;
}

// The subject is declared first because the resolver is built from its stream. With a buffer of
// one it would also replay the latest list to a late subscriber.
struct ResolverFixture : ::testing::Test {
  platform::rx::ReplaySubject<Memberships> published{1};
  std::shared_ptr<PermissionResolverImpl> resolver = std::make_shared<PermissionResolverImpl>(
      published.asObservable(), std::make_shared<platform::rx::ImmediateScheduler>());
  KnownLanguage french = LanguageProviderImpl::makeKnownLanguage("fr", SupportedBaseLanguage::French);
  KnownLanguage german = LanguageProviderImpl::makeKnownLanguage("de", SupportedBaseLanguage::German);

  // Following starts here and not in a constructor, since the resolver needs its shared owner to
  // exist before it can take a weak pointer to itself.
  void SetUp() override { resolver->observeMemberships(); }
};

TEST_F(ResolverFixture, AnswersFollowThePublishedMemberships) {
  // With no memberships at all, messages are still readable in any organisation while projects are
  // refused.
  EXPECT_TRUE(resolver->canReadInOrg(EntityType::message, "any"));
  EXPECT_FALSE(resolver->canReadInOrg(EntityType::project, "O"));
  EXPECT_FALSE(resolver->membershipInfoLoaded());

  std::vector<bool> ready;
  auto subscription = resolver->membershipReady().subscribe([&](bool v) { ready.push_back(v); });
  published.onNext({membershipOf(TavrineRole::translator, "O", "P", {french})});
  EXPECT_EQ(ready, std::vector<bool>{true});
  EXPECT_TRUE(resolver->membershipInfoLoaded());
  EXPECT_EQ(resolver->allMembershipInfo().size(), 1u);

  const auto p = projectOf("P", "O");
  // Stands for a check that concerns no particular language, as for keys and tags.
  const auto none = KnownLanguage::makeUnknown();
  // The translator holds French alone: a French value may be written, while German and the unknown
  // language are refused.
  EXPECT_TRUE(resolver->canWriteInProject(EntityType::translationValue, french, p));
  EXPECT_FALSE(resolver->canWriteInProject(EntityType::translationValue, german, p));
  EXPECT_FALSE(resolver->canWriteInProject(EntityType::translationValue, none, p));
  // Translators list the keys of their languages.
  EXPECT_TRUE(resolver->canReadInProject(EntityType::translationKey, none, p));
  EXPECT_FALSE(resolver->canWriteInProject(EntityType::translationKey, none, p));
  EXPECT_TRUE(resolver->canWriteInProject(EntityType::tag, none, p));
  // The project id matches but the organisation does not, and the rules require both.
  EXPECT_FALSE(resolver->canReadInProject(EntityType::translationKey, none, projectOf("P", "X")));

  // The new list replaces the translator's whole. The empty project makes this owner
  // organisation-wide, yet ownership is no blanket yes: countries and the writing of project
  // languages stay refused.
  published.onNext({membershipOf(TavrineRole::owner, "O", "")});
  EXPECT_TRUE(resolver->canWriteInOrg(EntityType::project, "O"));
  EXPECT_FALSE(resolver->canReadInOrg(EntityType::country, "O"));
  EXPECT_FALSE(resolver->canWriteInProject(EntityType::language, none, p));
  subscription.dispose();
}

TEST_F(ResolverFixture, SignOutStartsAFreshReadiness) {
  published.onNext({membershipOf(TavrineRole::superUser, "O", "P")});
  std::vector<bool> old;
  auto oldSubscription = resolver->membershipReady().subscribe([&](bool v) { old.push_back(v); });
  // The list was published before this subscription, so the single value is the replayed one.
  ASSERT_EQ(old.size(), 1u);

  // Clearing the settings publishes an empty list; then the shell resets readiness.
  published.onNext({});
  resolver->resetMembershipReadiness();
  // One replayed value plus one for the empty list; the reset itself sends nothing to old
  // subscribers.
  EXPECT_EQ(old.size(), 2u);
  EXPECT_FALSE(resolver->membershipInfoLoaded());
  EXPECT_FALSE(resolver->canReadInOrg(EntityType::project, "O"));

  std::vector<bool> fresh;
  auto freshSubscription = resolver->membershipReady().subscribe([&](bool v) { fresh.push_back(v); });
  // The new relay has nothing to replay, so a subscriber after sign-out waits for the next list.
  EXPECT_TRUE(fresh.empty());
  published.onNext({membershipOf(TavrineRole::viewer, "O", "P")});
  EXPECT_EQ(fresh, std::vector<bool>{true});
  // The next sign-in's list reaches the fresh relay alone, which leaves the old count at 2.
  EXPECT_EQ(old.size(), 2u);
  oldSubscription.dispose();
  freshSubscription.dispose();
}

// What follows the rights while it shows (the side menu's owner entries) hears every list taken,
// the one after a sign-out too, and reads that list's rights.
TEST_F(ResolverFixture, EveryListTakenIsHeardAcrossASignOut) {
  std::vector<std::size_t> heard;
  // Reads the memberships inside the callback, which proves that the new list is in place before
  // it is announced. The sizes 1, 0 and 2 match the three lists, and the reset between them adds
  // no entry.
  auto subscription = resolver->membershipsTaken().subscribe([&](bool) { heard.push_back(resolver->allMembershipInfo().size()); });
  published.onNext({membershipOf(TavrineRole::owner, "O", "")});
  published.onNext({});
  resolver->resetMembershipReadiness();
  published.onNext({membershipOf(TavrineRole::owner, "O", ""), membershipOf(TavrineRole::viewer, "Q", "")});
  EXPECT_EQ(heard, (std::vector<std::size_t>{1, 0, 2}));
  subscription.dispose();
}

// A key list's rights for each role, again after each load of the memberships.
TEST_F(ResolverFixture, ProjectPermissionsFollowTheRoleOnEachLoad) {
  using Purpose = PermissionAwareEntity::DisplayPurpose;
  std::vector<PermissionAwareEntity> seen;
  auto subscription = projectPermissionsOnEachLoad(resolver, EntityType::translationKey, projectOf("P", "O"))
                          .subscribe([&](const PermissionAwareEntity& p) { seen.push_back(p); });
  EXPECT_TRUE(seen.empty()) << "nothing before the memberships are loaded";
  struct Case {
    TavrineRole role;
    std::vector<Permission> permissions;
    Purpose purpose;
  };
  // Write access brings delete and the create purpose with it; a role that can just read the keys
  // gets the inspect purpose. The language matters to none of these answers, as the question is
  // about the key list.
  for (const Case& c : {Case{TavrineRole::owner, {Permission::read, Permission::write, Permission::delete_}, Purpose::create},
                        Case{TavrineRole::viewer, {Permission::read}, Purpose::inspect},
                        Case{TavrineRole::translator, {Permission::read}, Purpose::inspect}}) {
    published.onNext({membershipOf(c.role, "O", "P", {french})});
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (PermissionAwareEntity{EntityType::translationKey, c.permissions, c.purpose}))
        << static_cast<int>(c.role);
  }
  // An owner elsewhere: neither the organisation nor the project matches, so the permissions come
  // back empty instead of the stream staying silent.
  published.onNext({membershipOf(TavrineRole::owner, "O2", "other", {})});
  EXPECT_EQ(seen.back(), (PermissionAwareEntity{EntityType::translationKey, {}, Purpose::inspect}))
      << "no membership of the project";
  // Three roles and the stranger make four loads, with exactly one emission for each.
  EXPECT_EQ(seen.size(), 4u);
  subscription.dispose();

  // A null resolver is accepted and gives a stream without values, so a caller need not check for
  // one first.
  bool emitted = false;
  projectPermissionsOnEachLoad(nullptr, EntityType::translationKey, projectOf("P", "O"))
      .subscribe([&](const PermissionAwareEntity&) { emitted = true; })
      .dispose();
  EXPECT_FALSE(emitted) << "without a resolver";
}

// A held change is kept only where the member's role may write it now; what
// the program cannot judge is left to the backend.
TEST_F(ResolverFixture, HeldChangesAreKeptWhereTheRoleMayWrite) {
  // The path supplies the project, and the part of the value id before the separator supplies the
  // language: "fr|~|K" is judged as French.
  const std::string text = "projects/P/translationKeys/K";
  // Before the first load a refusal would mean nothing, so even a German change is kept, which the
  // French translator below loses.
  EXPECT_TRUE(mayKeepHeldChange(*resolver, text, "de|~|K")) << "memberships not read yet";
  published.onNext({membershipOf(TavrineRole::translator, "O", "P", {french})});
  struct Case {
    std::string document, valueId;
    bool kept;
  } cases[] = {
      {text, "fr|~|K", true},
      {text, "de|~|K", false},
      {text, "", false},                                  // the key itself: not a translator's
      {"projects/Q/translationKeys/K", "fr|~|K", false},  // a project the member is not in
      {text, "zz-Nowhere|~|K", true},                     // a language the program does not know
      {"organizations/O", "", true},                      // outside a project
  };
  // One list serves all cases, since the check reads the rights and changes nothing the next case
  // depends on.
  for (const auto& c : cases)
    EXPECT_EQ(mayKeepHeldChange(*resolver, c.document, c.valueId), c.kept) << c.document << " " << c.valueId;
}

}  // namespace permission_resolver_tests
}  // namespace tavrine
