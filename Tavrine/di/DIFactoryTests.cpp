/*
 * Checks which objects a DIFactory shares and which it builds anew, by comparing the pointers its
 * accessors and builders return and by following data from one service to another. The core tests
 * save a key, a status, memberships or remote config values at one end and wait for them at the
 * other, in a provider, an adapter or a screen. The window tests open a MainWindow over a
 * factory's main screen and drive the side menu by mouse and keyboard. Most tests start from a
 * fixture with a factory of its own, but the binding of the main scheduler to Qt and the root
 * factory of MainWindow are process-wide. A window test therefore deletes its window and clears
 * the root factory at its end.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QToolBar>
#include <atomic>
#include <future>
#include <gtest/gtest.h>

#include "platform/ui/NavigationController.h"

#include "Tavrine/shared/BuildConfig.h"
#include <thread>

#include "Tavrine/modules/organizations/adapters/CreateOrgAdapter.h"
#include "Tavrine/modules/organizations/adapters/UpdateOrgAdapter.h"
#include "Tavrine/modules/organizations/screens/OrgActionsViewController.h"
#include "Tavrine/modules/organizations/screens/OrgSwitcherViewController.h"
#include "Tavrine/modules/organizations/screens/UpdateOrgViewController.h"
#include "Tavrine/api_keys/screens/ApiKeyScreens.h"
#include "Tavrine/billing/screens/BillingAddressScreens.h"
#include "Tavrine/modules/members/screens/ManageMembersViewController.h"
#include "PanelLayout/Lattiva.h"
#include "Tavrine/app/DebugArea.h"
#include "Tavrine/shared/FeatureFlags.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/app/MainAdapter.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/SideMenuViewController.h"
#include "Tavrine/modules/auth/adapters/WelcomeAdapter.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/modules/batch_translate/service/SingleKeyTranslateServices.h"
#include "Tavrine/modules/keyeditor/adapters/CreateTranslationKeyAdapter.h"
#include "Tavrine/modules/keyeditor/screens/CreateTranslationKeyViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/shared/CleanUpOnly.h"
#include "Tavrine/di/FactoryForTests.h"
#include "testsupport/AccessibilityWalk.h"
#include "Tavrine/di/OrderWiring.h"
#include "Tavrine/di/TaskWiring.h"
#include "Tavrine/di/ApiKeyWiring.h"
#include "Tavrine/di/OrganizationWiring.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/modules/members/adapters/PendingInvitationAdapter.h"
#include "Tavrine/modules/organizations/screens/PendingInvitationViewController.h"
#include "Tavrine/di/AccountWiring.h"
#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/di/KeyEditorWiring.h"
#include "Tavrine/di/MemberWiring.h"
#include "Tavrine/di/GitWiring.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/discussions/SupportThread.h"
#include "Tavrine/app/AppVersionDbProvider.h"
#include "Tavrine/discussions/SupportMessage.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/modules/auth/provider/AuthenticatorImpl.h"
#include "Tavrine/modules/auth/provider/AuthTypes.h"
#include "Tavrine/modules/auth/adapters/SignUpAdapter.h"
#include "Tavrine/modules/home/adapters/HomeAdapter.h"
#include "Tavrine/shared/SignedInResponder.h"
#include "Tavrine/key/metadata/StatusProvider2.h"
#include "Tavrine/modules/keylist/adapters/ManageKeysAdapter.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/modules/keylist/screens/TranslationAttributesViewController.h"
#include "Tavrine/tasks/TaskStatusTracker.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/git/adapters/CreateGitIntegrationAdapter.h"
#include "Tavrine/modules/export/screens/CreateTemplateViewController.h"
#include "Tavrine/modules/export/screens/ExportCompleteViewController.h"
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"
#include "Tavrine/git/GitIntegrationRunner.h"
#include "Tavrine/git/GithubServices.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/backend/BackendCall.h"
#include "Tavrine/members/MembershipProvider.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/billing/BillingAddressProvider.h"
#include "Tavrine/billing/BillingAddressProvider2.h"
#include "Tavrine/screenshots/records/ScreenshotProvider.h"
#include "Tavrine/screenshots/records/ScreenshotProvider2.h"
#include "Tavrine/organizations/providers/OrganizationProvider.h"
#include "Tavrine/shared/PersonName.h"
#include "Tavrine/ui_kit/forms/DummyProvider.h"
#include "Tavrine/ui_kit/rows/TextEntryOptions.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/storage/RemoteFileStorage.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/translations/keys/TranslationKeyDbProvider.h"
#include "Tavrine/translations/keys/TranslationKeyProvider.h"
#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/organizations/providers/OrganizationProvider2.h"
#include "Tavrine/members/providers/ProjectMemberProviders.h"
#include "Tavrine/members/providers/ProjectProvider.h"
#include "Tavrine/users/UserProvider.h"
#include "Tavrine/users/UserProvider2.h"
#include "platform/cloud/RemoteConfigSource.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "testsupport/AwaitSingle.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

using test::saveScreenshot;
using test::waitUntil;

// Every provider of the older base, in the order a sign-out must clean them.
const std::vector<std::string> kSignOutCleanUpOrder{
    "projectMemberProvider",  "orgMemberProvider",  "projectProvider",          "organizationProvider",
    "translationKeyProvider", "membershipProvider", "translationKeyDbProvider", "screenshotProvider",
    "userProvider",           "messageProvider",    "threadProvider",           "billingAddressProvider",
    "appVersionProvider",     "notificationTokenProvider"};

// A factory over a temporary directory and a remote config source held in memory. Nothing is
// shared between two fixtures, so a test can hold two at once, as the remote config test does with
// f and g.
struct FactoryFixture {
  // Kept beside the factory so that a test can set remote values after the factory is built. The
  // member initialiser runs before the constructor body, so the pointer is already valid when the
  // options take it.
  std::shared_ptr<platform::cloud::InMemoryRemoteConfigSource> source =
      std::make_shared<platform::cloud::InMemoryRemoteConfigSource>();
  std::shared_ptr<DIFactory> factory;

  FactoryFixture() {
    const auto dir = test::makeTempDir("factory");
    auto options = test::builderTestOptions(dir);
    options.remoteConfigSource = source;
    // The factory is made last, when the options carry the source. Both sides then hold the same
    // source object, and values set through the fixture reach the factory.
    factory = DIFactory::make(options);
  }
};

// This test has no fixture, because it is about the one instance of the whole process.
TEST(DIFactoryCore, SharedIsMadeOnce) {
  auto a = DIFactory::shared();
  std::shared_ptr<DIFactory> b;
  // The join finishes the write to b before b is compared, so the two threads do not touch it at
  // the same time.
  std::thread([&] { b = DIFactory::shared(); }).join();
  EXPECT_EQ(a, b);
}

TEST(DIFactoryCore, LazyProvidersAreBuiltOnceEvenFromTwoThreads) {
  FactoryFixture f;
  // The start state has to be checked first: without it, the matching check at the end could not
  // tell a provider built by reading the organisations from one built along with the factory.
  EXPECT_FALSE(f.factory->members().isMembershipProvider2Built());
  std::shared_ptr<OrganizationProvider2> fromWorker;
  // Both threads ask for the same unbuilt slot at about the same time. If each could fill it, the
  // two pointers would differ.
  std::thread worker([&] { fromWorker = f.factory->organizationProvider2(); });
  auto fromHere = f.factory->organizationProvider2();
  worker.join();
  // Read only after the join, since the worker writes fromWorker.
  EXPECT_EQ(fromHere, fromWorker);
  // Building the organisations read the memberships first.
  EXPECT_TRUE(f.factory->members().isMembershipProvider2Built());
  EXPECT_EQ(f.factory->tagProvider2(), f.factory->tagProvider2());
  EXPECT_EQ(f.factory->platformProvider2(), f.factory->platformProvider2());
  EXPECT_EQ(f.factory->screenshotProvider2(), f.factory->screenshotProvider2());
  // The accessor hands out the shared provider, while the builder with make in its name gives a
  // further one and leaves the slot alone.
  EXPECT_NE(f.factory->makeFeatureProvider2(), f.factory->featureProvider2());
}

// The key providers join the records of the shared providers; a joined stream
// that never delivered would hold every key list back.
TEST(DIFactoryCore, KeyProvidersShareTheJoinedProvidersAndDeliverSavedKeys) {
  FactoryFixture f;
  EXPECT_FALSE(f.factory->isTranslationKeyDbProviderBuilt());
  const auto& newer = f.factory->translationKeyProvider2();
  // Reading the newer provider builds the database provider beneath it as well; the check before
  // it shows that the slot was still empty.
  EXPECT_TRUE(f.factory->isTranslationKeyDbProviderBuilt());
  EXPECT_EQ(newer, f.factory->translationKeyProvider2());
  EXPECT_NE(f.factory->makeTranslationKeyProvider2(), newer);
  // Held as the newer type so that both providers fit in one list and go through the same loop
  // below.
  std::shared_ptr<TranslationKeyProvider2> older = f.factory->translationKeyProvider();
  EXPECT_NE(older, newer);

  auto k = TranslationKeyViewModel::makeEmpty();
  k.id = "greeting";
  k.projectId = "P1";
  k.basePhrase = "Hello";
  // Saved through the newer provider only, and awaited before anyone subscribes. The older one
  // must then deliver the same key, which shows that both read the same stored records.
  test::await(newer->save(k));
  for (const auto& provider : {newer, older}) {
    std::promise<std::vector<TranslationKeyViewModel>> first;
    // A promise can be set only once, and a second set_value throws, while the stream may deliver
    // more than one list. The flag lets the first list through and drops later ones. The callback
    // holds it by shared pointer, so it lives as long as the callback does.
    auto once = std::make_shared<std::once_flag>();
    auto sub = provider->keysWithAttributes("P1", "O1").subscribe(
        [&, once](const std::vector<TranslationKeyViewModel>& keys) {
          std::call_once(*once, [&] { first.set_value(keys); });
        });
    auto future = first.get_future();
    // The time limit turns a stream that stays silent into a failed check; a plain get would block
    // for good.
    const auto ready = future.wait_for(std::chrono::seconds(10));
    // Disposed before the assertion, because a failed ASSERT leaves the function at once and the
    // callback refers to the local promise.
    sub.dispose();
    ASSERT_EQ(ready, std::future_status::ready);
    auto keys = future.get();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].basePhrase.string, "Hello");
  }
}

// These tests read the providers only the clean-up reads.
TAVRINE_CLEAN_UP_READS_BEGIN
TEST(DIFactoryCore, ASignOutThroughTheAuthenticatorCleansTheOlderProviders) {
  FactoryFixture f;
  // The test signs out through the authenticator and does not call the factory's clean-up itself,
  // so the link between the two is covered as well.
  auto& auth = *f.factory->sharedAuthenticator;
  ASSERT_TRUE(test::await(auth.signInAnonymously()));
  // Signing in has not built this provider. That it exists after the sign-out is therefore the
  // work of the clean-up.
  EXPECT_FALSE(f.factory->isTranslationKeyDbProviderBuilt());
  // Signing out before any key was shown builds the provider and leaves it empty.
  EXPECT_TRUE(test::await(auth.signOut()));
  EXPECT_TRUE(f.factory->isTranslationKeyDbProviderBuilt());
  // The accessors return the providers the clean-up has worked on, now without listeners.
  EXPECT_EQ(f.factory->translationKeyDbProvider()->listenerCount(), 0u);
  EXPECT_EQ(f.factory->projectProvider()->listenerCount(), 0u);
  EXPECT_EQ(f.factory->members().projectMemberProvider()->listenerCount(), 0u);
  EXPECT_EQ(f.factory->messageProvider()->listenerCount(), 0u);
  EXPECT_EQ(f.factory->threadProvider()->listenerCount(), 0u);
  EXPECT_EQ(f.factory->threadProvider(), f.factory->threadProvider());
  EXPECT_NE(f.factory->makeThreadProvider(), f.factory->threadProvider());
  // The vectors are compared whole, so a provider that is left out, cleaned twice or cleaned in
  // another place fails here. A provider added to the clean-up must also be added to the list at
  // the top, at its place in the order.
  EXPECT_EQ(f.factory->lastSignOutCleanUp(), kSignOutCleanUpOrder);
  // Those only the clean-up reads: built by it, empty, and kept for the next user.
  auto& d = *f.factory;
  // Holding these pointers keeps the objects alive through the second sign-out below. Their
  // addresses cannot be used again meanwhile, so an equal pointer later on means the very same
  // object.
  const auto organizations = d.organizationProvider();
  const auto memberships = d.members().membershipProvider();
  const auto orgMembers = d.members().orgMemberProvider();
  const auto screenshots = d.screenshotProvider();
  const auto addresses = d.billingAddressProvider();
  const auto versions = d.appVersionProvider();
  // A count cannot be negative, so a sum of zero means that each of the six is zero.
  EXPECT_EQ(organizations->listenerCount() + memberships->listenerCount() + orgMembers->listenerCount() +
                screenshots->listenerCount() + addresses->listenerCount() + versions->listenerCount(),
            0u);
  // A second user signs in and out. The clean-up has to empty the providers again and keep them;
  // if it replaced one, the pointers held from the first round would no longer match.
  EXPECT_TRUE(test::await(auth.signInAnonymously()));
  EXPECT_TRUE(test::await(auth.signOut()));
  EXPECT_EQ(d.organizationProvider(), organizations);
  EXPECT_EQ(d.members().membershipProvider(), memberships);
  EXPECT_EQ(d.members().orgMemberProvider(), orgMembers);
  EXPECT_EQ(d.screenshotProvider(), screenshots);
  EXPECT_EQ(d.billingAddressProvider(), addresses);
  EXPECT_EQ(d.appVersionProvider(), versions);
  // The builders still give new objects after the slots are filled, and do not hand out the shared
  // ones.
  EXPECT_NE(d.makeOrganizationProvider(), organizations);
  EXPECT_NE(d.members().makeMembershipProvider(), memberships);
  EXPECT_NE(d.members().makeOrgMemberProvider(), orgMembers);
  EXPECT_NE(d.makeBillingAddressProvider(), addresses);
  EXPECT_NE(d.makeAppVersionDbProvider(), versions);

  // Each over the collaborators its newer twin has: the same reference, the
  // shared membership provider, batches, decoder, users, file cache and
  // country table; a file storage and an avatar generator of its own.
  const auto memberships2 = d.members().membershipProvider2();
  // From here on the wiring itself is checked by identity. A provider over an equal but separate
  // collaborator would behave much the same in a small test and still fail here.
  EXPECT_EQ(organizations->reference, d.organizationProvider2()->reference);
  EXPECT_EQ(organizations->membershipProvider, memberships2);
  EXPECT_EQ(organizations->arrayOfArraysCreator, d.batchCreator3);
  EXPECT_EQ(organizations->networkScheduler, d.networkScheduler);
  // The country table is a member of the factory and not a shared pointer, so addresses are
  // compared. A provider holding a copy of the table would fail, however equal its content.
  EXPECT_EQ(&organizations->countryProvider, &d.legacyCountryProvider);
  EXPECT_EQ(memberships->reference, memberships2->reference);
  EXPECT_EQ(memberships->permissionDecoder, d.permissionDecoder);
  EXPECT_EQ(memberships->networkScheduler, d.networkScheduler);
  EXPECT_EQ(orgMembers->reference, memberships2->reference);
  EXPECT_EQ(orgMembers->membershipProvider, memberships2);
  EXPECT_EQ(orgMembers->userProvider, d.userProvider);
  EXPECT_EQ(orgMembers->permissionDecoder, d.permissionDecoder);
  EXPECT_NE(orgMembers->avatarGenerator, d.members().orgMemberProvider2()->avatarGenerator);
  EXPECT_EQ(orgMembers->networkScheduler, d.networkScheduler);
  // Each organisation-member provider holds a name formatter of its own.
  ASSERT_TRUE(orgMembers->personNameFormatter);
  // The check for null just above gives this one its meaning, since a null pointer would also
  // differ from the newer provider's formatter.
  EXPECT_NE(orgMembers->personNameFormatter, d.members().orgMemberProvider2()->personNameFormatter);
  // The cast shows which implementation is behind the interface. It goes to a const type because
  // the provider holds the formatter as const.
  EXPECT_TRUE(std::dynamic_pointer_cast<const PersonNameFormatterImpl>(orgMembers->personNameFormatter));
  EXPECT_EQ(screenshots->reference, d.screenshotProvider2()->reference);
  EXPECT_EQ(screenshots->fileCacher, d.fileCacher);
  // This is one of the parts that must not be shared: the older and the newer screenshot provider
  // each have a file storage of their own, although they share the reference and the file cache.
  EXPECT_NE(screenshots->remoteFileStorage, d.screenshotProvider2()->remoteFileStorage);
  EXPECT_EQ(screenshots->networkScheduler, d.networkScheduler);
  EXPECT_EQ(addresses->reference, d.billingAddressProvider2()->reference);
  EXPECT_EQ(&addresses->countryProvider, &d.legacyCountryProvider);
}

TEST(DIFactoryCore, TheSignOutCleanUpAndAScreenReachingAnEmptySlotAtOnceShareOneProvider) {
  // A race may go well by luck, so it is run twenty times. Each round needs a new factory, because
  // a slot is empty only until its first read.
  for (int round = 0; round < 20; ++round) {
    FactoryFixture f;
    auto& d = *f.factory;
    // The clean-up runs on its own thread while this one reads the same slots, so either side may
    // be the first to fill any of them.
    std::thread cleanUp([&] { d.cleanUpAfterSignOut(); });
    const auto organizations = d.organizationProvider();
    const auto memberships = d.members().membershipProvider();
    const auto orgMembers = d.members().orgMemberProvider();
    const auto screenshots = d.screenshotProvider();
    const auto addresses = d.billingAddressProvider();
    cleanUp.join();
    // After the join the slots are settled. A pointer handed out during the race must still be the
    // one in the slot; otherwise a screen would hold a provider that the clean-up did not reach.
    EXPECT_EQ(d.organizationProvider(), organizations);
    EXPECT_EQ(d.members().membershipProvider(), memberships);
    EXPECT_EQ(d.members().orgMemberProvider(), orgMembers);
    EXPECT_EQ(d.screenshotProvider(), screenshots);
    EXPECT_EQ(d.billingAddressProvider(), addresses);
    // Which thread built a provider must not show in the record: the order stays the same even if
    // this thread filled some of the slots first.
    EXPECT_EQ(d.lastSignOutCleanUp(), kSignOutCleanUpOrder);
  }
}

TAVRINE_CLEAN_UP_READS_END

TEST(DIFactoryCore, TheAccountServicesShareTheirParts) {
  FactoryFixture f;
  auto& factory = *f.factory;
  // The two launch-phase responders are separate objects: the first goes to
  // the authenticator and the main and sign-up adapters, the second to the home adapter.
  EXPECT_NE(factory.sharedSignedInResponder, factory.signedInResponder);
  // The responder is a field of the implementation and not of the interface, hence the cast. The
  // assertion after it stops the test before a null pointer is followed.
  auto authenticator = std::dynamic_pointer_cast<AppAuthenticatorImpl>(factory.sharedAuthenticator);
  ASSERT_TRUE(authenticator);
  EXPECT_EQ(authenticator->signedInResponder, factory.sharedSignedInResponder);
  EXPECT_EQ(factory.makeMainAdapter()->signedInResponder, factory.sharedSignedInResponder);
  EXPECT_EQ(factory.makeHomeAdapter()->signedInResponder, factory.signedInResponder);
  // Each starts at the launching phase, and a phase sent through one stays there.
  std::vector<LaunchScreenState> seen;
  // Subscribing delivers the current phase at once, so seen already holds the launching phase
  // before anything is sent.
  auto seeing = factory.signedInResponder->launchPhaseSubject().subscribe(
      [&](const LaunchScreenPhase& phase) { seen.push_back(phase.state); });
  LaunchScreenPhase signedIn;
  signedIn.state = LaunchScreenState::signedIn;
  // Sent through the other responder. If the two shared a subject, seen would grow to launching
  // and signedIn; it has to stay at launching alone, while the sender's own value becomes
  // signedIn.
  factory.sharedSignedInResponder->launchPhaseSubject().onNext(signedIn);
  EXPECT_EQ(seen, std::vector<LaunchScreenState>{LaunchScreenState::launching});
  EXPECT_EQ(factory.sharedSignedInResponder->launchPhaseSubject().value().state, LaunchScreenState::signedIn);
  // The callback writes to the local vector, so it is detached as soon as the check is done.
  seeing.dispose();
  EXPECT_EQ(factory.account.permissionResolver, factory.permissionResolver);
  EXPECT_EQ(factory.account.entityIdGenerator, factory.entityIdGenerator);
  // Despite its name, the loop variable is a batch size, a number and not a creator. The second
  // batch creator has a test of its own, together with the user providers that share it.
  for (const auto& creator : {factory.batchCreator1->batchSize(), factory.batchCreator3->batchSize(),
                              factory.batchCreator4->batchSize()}) {
    EXPECT_EQ(creator, 10);
  }
  // Ids of twenty letters and digits, never the same twice, with nothing written.
  const auto a = factory.entityIdGenerator->newDocumentId(), b = factory.entityIdGenerator->newDocumentId();
  EXPECT_EQ(a.size(), 20u);
  EXPECT_NE(a, b);

  // Memberships the settings store reach the resolver, and through it the side menu.
  MembershipViewModel developer;
  developer.id = "m1";
  developer.userId = "u1";
  developer.orgId = "org1";
  developer.role = TavrineRole::developer;
  developer.invitationStatus = InvitationStatus::accepted;
  // Saving goes to the settings only. The resolver picks the memberships up from there in its own
  // time, which is why the next line waits for its loaded state.
  factory.userSettingsProvider->saveMemberships({developer});
  ASSERT_TRUE(waitUntil([&] { return factory.permissionResolver->membershipInfoLoaded(); }));
  // Read through the side menu's sources and not from the resolver, so that the whole path from
  // settings to menu is covered. The orgId of the saved membership comes out as organizationId.
  auto memberships = factory.account.sideMenuSources.allMembershipInfo();
  ASSERT_EQ(memberships.size(), 1u);
  EXPECT_EQ(memberships[0].organizationId, "org1");
  EXPECT_EQ(memberships[0].role, TavrineRole::developer);

  // An empty-translations generator keeps the user stored when it was made.
  auto before = factory.makeEmptyTranslationsGenerator();
  // The first generator is made before this user is saved and the second after it. If a generator
  // looked the user up at the time of use, both would give ada as the author.
  UserViewModel ada = UserViewModel::initEmpty();
  ada.id = "ada";
  factory.userSettingsProvider->saveSignedInUser(ada);
  auto after = factory.makeEmptyTranslationsGenerator();
  // Gives the author of the first blank value, or none when the generator has no base value at
  // all. This keeps a value with an empty author, as expected of the first generator, apart from
  // no value.
  auto authorOf = [](const EmptyTranslationsGenerator& g) {
    auto values = g.blankBaseValue();
    return values.empty() ? std::string("none") : values.begin()->second.createdBy.str();
  };
  EXPECT_EQ(authorOf(*before), "");
  EXPECT_EQ(authorOf(*after), "ada");
}

TEST(DIFactoryCore, BothUserProvidersShareOneBatchCreatorOfTen) {
  FactoryFixture f;
  // The same object is asked for, not just the same size: two separate creators of ten would pass
  // the size check and fail here.
  EXPECT_EQ(f.factory->userProvider->arrayOfArraysCreator, f.factory->batchCreator2);
  EXPECT_EQ(f.factory->userProvider2->arrayOfArraysCreator, f.factory->batchCreator2);
  EXPECT_EQ(f.factory->batchCreator2->batchSize(), 10);
}

TEST(DIFactoryCore, ScreensAreNewEachTimeOverTheSharedServices) {
  FactoryFixture f;
  // Two purposes are used so that a later check can show that the purpose given reaches the
  // adapter of that menu, and that the menus do not share an adapter.
  auto menu1 = f.factory->makeSideMenuViewController(HamburgerMenuPurpose::homeScreen);
  auto menu2 = f.factory->makeSideMenuViewController(HamburgerMenuPurpose::accountSetup);
  EXPECT_NE(menu1, menu2);
  EXPECT_NE(menu1->adapter, menu2->adapter);
  EXPECT_EQ(menu1->genericScheduler, menu2->genericScheduler);
  EXPECT_EQ(menu1->genericScheduler, f.factory->genericScheduler);
  EXPECT_EQ(menu2->adapter->hamburgerMenuPurpose, HamburgerMenuPurpose::accountSetup);

  // Two welcome screens after two sign-outs: two adapters over the one flag provider.
  auto welcome1 = f.factory->makeWelcomeAdapter(), welcome2 = f.factory->makeWelcomeAdapter();
  EXPECT_NE(welcome1, welcome2);
  EXPECT_EQ(welcome1->featureFlagProvider, welcome2->featureFlagProvider);
  // A raw number without a matching section gives no value, so a caller has to handle the empty
  // case.
  EXPECT_EQ(welcomeUserSectionFromRaw(1), std::nullopt);

  auto home1 = f.factory->makeHomeViewController(), home2 = f.factory->makeHomeViewController();
  EXPECT_NE(home1, home2);
  EXPECT_EQ(home1->featureFlagProvider, f.factory->featureFlagProvider);

  // The main screen's closures keep the factory alive and build anew on each call.
  long before = f.factory.use_count();
  // The count of owners rises because the closures of the main screen hold the factory. Once the
  // screen is dropped it must return to the number taken before, or something would still hold the
  // factory after its screen has gone.
  auto main = f.factory->makeMainViewController();
  EXPECT_GT(f.factory.use_count(), before);
  // Both screens live until the end of the statement, so the second cannot land at the address of
  // the first and look equal by chance.
  EXPECT_NE(main->homeVCFactory(), main->homeVCFactory());
  main.reset();
  EXPECT_EQ(f.factory.use_count(), before);
}

// An organisation wiring over inputs of the test's own: the actions open the
// key, address and member lists the inputs give, every screen reads the
// organisations through the read given, the pending invitations read the
// memberships and projects given and select the organisation of an accepted
// one in the settings given, the main screen's create form and side-menu
// screens are the wiring's, and the screens keep their wiring.
TEST(DIFactoryCore, AnOrganisationWiringOverGivenInputsOpensTheListsTheyGive) {
  platform::rx::bindMainSchedulerToQt();
  OrganizationInputs in;
  // One scheduler fills both roles here, and the checks below read their results straight after
  // each call, without waiting.
  in.genericScheduler = in.networkScheduler = test::now();
  auto settings = test::inMemoryAppSettings();
  in.userSettingsProvider = settings;
  test::fillListScope(in);
  // Each counting input adds one to its counter when it is asked. For the organisations, reads is
  // 2 after the actions and the switcher and 3 after the pending invitations. It is then set back
  // to 0, is 1 after the first create form, and reaches 4 after the settings form and two more
  // create forms.
  int reads = 0, memberships = 0, projects = 0, customers = 0, links = 0, menus = 0, options = 0;
  in.organizations = test::counting<OrganizationProvider2>(reads);
  in.memberships = test::counting<MembershipProvider2>(memberships);
  in.projects = test::counting<ProjectProvider>(projects);
  in.makeStripeCustomerIdProvider = test::counting<StripeCustomerIdProvider>(customers);
  in.makeExternalLinkOpener = test::counting<ExternalLinkOpener>(links);
  in.makeTextEntryOptionsProvider = test::counting<TextEntryOptionsProvider>(options);
  in.setUpSideMenu = test::counting<SideMenuViewController>(menus);
  std::vector<std::string> opened;
  // The three list inputs build no screen. Each notes its name and returns null, so opened shows
  // which list an action reached and in what order.
  in.apiKeysList = [&]() -> std::shared_ptr<ManageApiKeysViewController> {
    opened.push_back("api keys");
    return nullptr;
  };
  in.addressesList = [&]() -> std::shared_ptr<ManageAddressesViewController> {
    opened.push_back("addresses");
    return nullptr;
  };
  in.membersList = [&]() -> std::shared_ptr<ManageMembersViewController> {
    opened.push_back("members");
    return nullptr;
  };
  // The inputs are moved away here and must not be read afterwards; the pointer in settings is a
  // separate copy for the check on the selected organisation. The wiring is held by shared pointer
  // because its screens become further owners of it.
  auto wiring = std::make_shared<OrganizationWiring>(std::move(in));
  auto actions = wiring->makeOrgActionsViewController();
  auto switcher = wiring->makeOrgSwitcherViewController();
  EXPECT_EQ(reads, 2);
  // Nothing has been opened until now, as making the actions screen stores the closures without
  // calling them.
  actions->manageApiKeysVCFactory();
  actions->manageBillingAddressVCFactory();
  actions->manageMembersVCFactory();
  EXPECT_EQ(opened, (std::vector<std::string>{"api keys", "addresses", "members"}));

  auto pending = wiring->makePendingInvitationViewController();
  ASSERT_TRUE(pending);
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(memberships, 1);
  EXPECT_EQ(projects, 1);
  EXPECT_EQ(pending->workflow, ViewWorkflow::accountSetup);
  ASSERT_TRUE(pending->pendingInvitationAdapter->selectOrganization);
  auto acme = OrganizationViewModel::initEmpty();
  acme.id = "o1";
  // Calls the closure the adapter holds for an accepted invitation directly, so that no invitation
  // has to be stored first. The organisation must then be found in the settings given to the
  // wiring.
  pending->pendingInvitationAdapter->selectOrganization(acme);
  ASSERT_TRUE(settings->selectedOrganization());
  EXPECT_EQ(settings->selectedOrganization()->id, "o1");

  // A bare main screen, not one made by a factory, so a create form factory found on it can only
  // come from the wiring.
  auto main = std::make_shared<MainViewController>();
  wiring->setOrganizationScreenFactories(*main);
  ASSERT_TRUE(main->createOrgVCFactory);
  // Counting starts again from zero, to tie the next read to the create form of the main screen
  // alone.
  reads = 0;
  EXPECT_TRUE(main->createOrgVCFactory());
  EXPECT_EQ(reads, 1);

  // Drops the test's own hold on the wiring. The closures called below work only if the screens
  // own it too; a screen with a plain pointer to the wiring would now reach a destroyed object.
  wiring.reset();
  auto form = actions->updateOrgVCFactory();
  ASSERT_TRUE(form) << "the actions keep their wiring";
  EXPECT_EQ(options, 1) << "the settings form holds text-entry options of its own";
  EXPECT_TRUE(switcher->createOrgVCFactory());
  EXPECT_TRUE(main->createOrgVCFactory()) << "the main screen keeps its wiring";
  EXPECT_EQ(reads, 4) << "the settings and create forms read through it too";
}

// The factory's own organisation wiring gives the main screen its create form of onboarding.
TEST(DIFactoryCore, TheMainScreensCreateOrganisationFormIsTheFactorys) {
  FactoryFixture f;
  auto main = f.factory->makeMainViewController();
  // Asserted before the call, because calling an empty std::function throws.
  ASSERT_TRUE(main->createOrgVCFactory);
  EXPECT_TRUE(main->createOrgVCFactory());
}

TEST(DIFactoryCore, TheKeyListShowsTheStoredKeysOverTheSharedProviders) {
  FactoryFixture f;
  auto k = TranslationKeyViewModel::makeEmpty();
  k.id = "greeting";
  k.projectId = "P1";
  k.basePhrase = "Hello";
  // Awaited before the screen is made, so the key reaches the list from the store and not as a
  // later change.
  test::await(f.factory->translationKeyProvider2()->save(k));

  platform::rx::bindMainSchedulerToQt();
  auto screen = f.factory->keyList().makeManageKeysViewController();
  // The project and organisation are set on the adapter before viewDidLoad, so the screen loads
  // with its project already chosen.
  screen->manageKeysAdapter->currentProject.id = "P1";
  screen->manageKeysAdapter->currentOrg.id = "O1";
  screen->resize(480, 320);
  // The screen stands alone here, without a container to run its life cycle, so the test makes the
  // calls to viewDidLoad and viewWillDismiss itself.
  screen->viewDidLoad();
  screen->show();
  // The keys arrive through the event loop some time after loading. The size is checked in the
  // wait, so the first element exists when the next line reads it.
  ASSERT_TRUE(waitUntil([&] { return screen->currentSnapshot().keys.size() == 1; }));
  EXPECT_EQ(screen->currentSnapshot().keys[0]->basePhrase.string, "Hello");
  saveScreenshot(*screen, "factory-key-list.png");
  screen->viewWillDismiss();
}

TEST(DIFactoryCore, EachTranslationAttributesPanelListsTheSelectedProjectsStatuses) {
  FactoryFixture f;
  StatusViewModel status;
  status.id = "s1";
  status.projectId = "P1";
  status.name = "Reviewed";
  // The status belongs to P1, the project selected below, so it must appear in the panel.
  test::await(f.factory->statusProvider2()->save(status));
  ProjectViewModel project;
  project.id = "P1";
  project.organizationId = "O1";
  // Put straight into the observables of the settings, which the panel's adapter follows; no
  // project or user has to be saved for it.
  f.factory->userSettingsProvider->observableSelectedProject.onNext(project);
  UserViewModel user;
  user.id = "u1";
  f.factory->userSettingsProvider->observableSignedInUser.onNext(user);  // the members list waits for a user

  platform::rx::bindMainSchedulerToQt();
  auto one = f.factory->keyList().makeTranslationAttributesViewController();
  // No translation is given: the panel serves to create a filter here, as the workflow below says.
  one->translationAttributesAdapter->configureForTranslation(std::nullopt);
  one->workflow = ViewWorkflow::filterCreation;
  one->view()->resize(760, 900);
  one->view()->show();
  // A reference, not a copy. The adapter fills this list later, and the wait below would look at
  // an empty copy until its time ran out.
  const auto& shown = one->translationAttributesAdapter->availableTranslationStatus;
  ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }));
  EXPECT_EQ(shown[0].translationStatus.name, "Reviewed");
  one->viewWillDismiss();
}

// The factory's key list opens its keys in the factory's key editor.
TEST(DIFactoryCore, TheKeyListOpensItsKeysInTheKeyEditor) {
  FactoryFixture f;
  platform::rx::bindMainSchedulerToQt();
  auto list = f.factory->keyList().makeManageKeysViewController();
  // The presenter is found among the QObject children of the list, so Qt destroys it together with
  // the list.
  EXPECT_TRUE(list->findChild<KeyEditorPresenter*>()) << "the key list opens its keys in the editor";
  EXPECT_TRUE(list->showKeyInEditor);
  EXPECT_TRUE(list->presentCreateKey) << "and creates keys in the create form";
}

TEST(DIFactoryCore, AProviderBuilderMakesAFurtherProviderAndLeavesTheSharedOne) {
  FactoryFixture f;
  auto& d = *f.factory;
  // Takes the shared provider twice and a further one from the builder. The two reads must agree
  // and the third must differ; the name tells in a failure which provider was meant.
  auto check = [](const auto& shared, const auto& again, const auto& further, const char* name) {
    EXPECT_EQ(shared, again) << name;
    EXPECT_NE(shared, further) << name;
  };
// A macro, because the accessor is needed both as a call and as text. For mentionProvider it
// becomes check(d.mentionProvider(), d.mentionProvider(), d.makeMentionProvider(),
// "mentionProvider").
#define TAVRINE_CHECK_BUILDER(accessor, builder) check(d.accessor(), d.accessor(), d.builder(), #accessor)
  TAVRINE_CHECK_BUILDER(mentionProvider, makeMentionProvider);
  TAVRINE_CHECK_BUILDER(filterProvider2, makeFilterProvider2);
  TAVRINE_CHECK_BUILDER(exportTemplateProvider, makeExportTemplateProvider);
  TAVRINE_CHECK_BUILDER(billingAddressProvider2, makeBillingAddressProvider2);
  TAVRINE_CHECK_BUILDER(projectProvider, makeProjectProvider);
#undef TAVRINE_CHECK_BUILDER
}

TEST(DIFactoryCore, SharedServiceBuildersMakeNewObjectsOverTheSameMembers) {
  FactoryFixture f;
  // Both objects exist until the comparison is over, so different addresses really mean two
  // objects.
  EXPECT_NE(f.factory->makeDummyProvider(), f.factory->makeDummyProvider());
  EXPECT_NE(f.factory->makeFilterApplicator(), f.factory->makeFilterApplicator());
  EXPECT_NE(f.factory->makeTranslatability(), f.factory->makeTranslatability());
  EXPECT_NE(f.factory->makeRemoteFileStorage(), f.factory->makeRemoteFileStorage());
  auto options1 = f.factory->makeTextEntryOptionsProvider(), options2 = f.factory->makeTextEntryOptionsProvider();
  EXPECT_NE(options1, options2);
  // The interface does not show the country table, so the test goes through the implementation to
  // compare its address with that of the factory's own table.
  auto options = std::dynamic_pointer_cast<TextEntryOptionsProviderImpl>(options1);
  ASSERT_TRUE(options);
  EXPECT_EQ(&options->countryProvider, &f.factory->legacyCountryProvider);
  // Without anything stored the generator holds the empty project and no user.
  auto generator = f.factory->makeEmptyTranslationsGenerator();
  ASSERT_TRUE(generator);
  // With no project stored there are no target languages to fill, so the result is empty and not
  // an error.
  EXPECT_TRUE(generator->blankTargetValues().empty());

  EXPECT_EQ(f.factory->milestoneProvider(), f.factory->milestoneProvider());
  // Signed out, the backend services send nothing: no token to carry.
  EXPECT_EQ(test::await(f.factory->makeBackendCall().idToken()), std::nullopt);
}

TEST(DIFactoryCore, RemoteConfigReachesTheFlagsButStopFlagsOnlyFromAFetch) {
  FactoryFixture f;
  // Set after the factory was built, which works because the fixture and the factory hold the same
  // source. The stop flag is given as false on purpose: the test counts deliveries, not flags that
  // are on.
  f.source->setValues({{"show_review_us_button", "true"}, {"kill_switch_on", "false"}});
  auto adapter = f.factory->makeMainAdapter();
  // Atomic, so that the count can be read in the wait whichever thread the callback runs on.
  std::atomic<int> kills{0};
  // Subscribed before the bindings are set up, so that the first delivery of the fetched value is
  // not lost.
  auto d = f.factory->featureFlagProvider->observeBool(FeatureFlag::killSwitchOn).subscribe([&](bool) { ++kills; });
  adapter->configureBindings();
  // The second argument is the fallback, and it is false. The wait can therefore end only when the
  // fetched true has reached the cache.
  ASSERT_TRUE(platform::rx::MainScheduler::runUntil(
      [&] { return f.factory->featureFlagProvider->cachedBool(FeatureFlag::showReviewUsButton, false); },
      std::chrono::seconds(5)));
  // The delivered value is false, yet kills goes from 0 to 1, because the callback counts each
  // value it gets.
  EXPECT_TRUE(platform::rx::MainScheduler::runUntil([&] { return kills.load() == 1; }, std::chrono::seconds(5)));

  // A flag that only has its built-in default is not copied for the stop flags.
  FactoryFixture g;
  // The second factory has a source without values, so the flag has nothing but its built-in
  // default.
  g.source->setValues({});
  auto quiet = g.factory->makeMainAdapter();
  // Applied by a direct call, without the bindings. Nobody observes the stop flag until after it,
  // so a default copied by this call would be seen by the subscription below.
  quiet->applyRemoteConfig();
  int seen = 0;
  auto d2 = g.factory->featureFlagProvider->observeValue(FeatureFlag::minAppVersion).subscribe([&](auto) { ++seen; });
  EXPECT_EQ(seen, 0);
}

TEST(DIFactoryMainWindow, ShowsTheSideMenuAndTheHomeScreenFromTheFactory) {
  platform::rx::bindMainSchedulerToQt();
  FactoryFixture f;
  // Otherwise Qt would ask the application to quit when the last window closes, which could end
  // event loops that later tests run.
  QApplication::setQuitOnLastWindowClosed(false);
  auto factory = f.factory;
  // Straight to the home screen, without the onboarding's welcome.
  MainWindow::setRootFactory([factory] {
    auto vc = factory->makeMainViewController();
    vc->takeUserToThisScreen.reset();
    vc->sendAppFinishedLaunching = nullptr;
    return vc;
  });
  auto* window = MainWindow::open(nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto* layout = window->mainViewController()->layout();
  ASSERT_TRUE(layout);
  auto& model = layout->model();
  // The cast gives null both for an empty panel and for another screen, so the assertion covers
  // the two cases.
  auto* menu = dynamic_cast<SideMenuViewController*>(model.topViewController(panels::Panel::navigation()));
  ASSERT_TRUE(menu);
  EXPECT_TRUE(dynamic_cast<HomeViewController*>(model.topViewController(panels::Panel::center())));
  // The guest's menu: switch organisation, separator, profile, contact us, sign out (and the debug row).
  ASSERT_TRUE(waitUntil([&] { return bool(menu->shownItems().size() >= 5); }));
  // Looked up on every try: the menu builds its rows again when the session settles.
  ASSERT_TRUE(waitUntil([&] {
    // Found by object name, not by its text, so the label may change without breaking the search.
    auto* signOut = menu->view()->findChild<QAbstractButton*>("pmxgDAjPz67uureGnzqa");
    return signOut && signOut->isVisible();
  }));
  // Leaves the event loop a moment to paint before the picture is taken.
  QTest::qWait(50);
  saveScreenshot(*window, "main-window-factory.png");

  // From the keyboard: Enter on the focused "Sign out" row asks first; Escape
  // cancels, and the menu is still there.
  auto* signOut = menu->view()->findChild<QAbstractButton*>("pmxgDAjPz67uureGnzqa");
  // A widget gets the keyboard focus only in the active window, so the window has to be active
  // before the focus is set and checked.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // Tab is given as the reason so that the row is focused as if reached from the keyboard, which
  // is also what the picture below should show.
  signOut->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(signOut->hasFocus());
  saveScreenshot(*window, "main-window-side-menu-focused.png");
  QTest::keyClick(signOut, Qt::Key_Return);
  QMessageBox* confirm = nullptr;
  // The message box appears some time after the key press. The condition stores the pointer as it
  // looks, so confirm is set for the steps that follow.
  ASSERT_TRUE(waitUntil([&] { return (confirm = window->findChild<QMessageBox*>("signOutConfirmation")) && confirm->isVisible(); }));
  QTest::keyClick(confirm, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !confirm->isVisible(); }));
  EXPECT_TRUE(model.isPanelVisible(panels::Panel::navigation()));
  EXPECT_TRUE(dynamic_cast<HomeViewController*>(model.topViewController(panels::Panel::center())));

  // A Debug build's menu has the debug entry, a sheet over the main screen; a
  // production build has none.
  auto* debugRow = menu->view()->findChild<QAbstractButton*>("ovi043nQh3HzYzK4QZzN");
  if (!BuildConfig::current().isDebug()) {
    // Passes both when the row does not exist and when it exists but is hidden.
    EXPECT_FALSE(debugRow && debugRow->isVisible());
  } else {
    ASSERT_TRUE(debugRow);
    debugRow->click();
    ASSERT_TRUE(waitUntil([&] { return bool(window->mainViewController()->presentedViewController()); }));
    // The presented screen is a navigation controller with the debug screen on top of it, so two
    // casts are needed to reach the screen itself.
    auto* sheet = dynamic_cast<platform::ui::NavigationController*>(window->mainViewController()->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(dynamic_cast<DebugViewController*>(sheet->topViewController()));
    // Takes the sheet away again, so that it no longer lies over the main screen when the sidebar
    // button is tried.
    window->mainViewController()->dismiss(false);
  }

  // The sidebar button hides and shows the menu built by the factory.
  window->mainViewController()->didClickOnSidebarMenu(nullptr);
  // Checked straight after the call, without a wait: the model must change within the call itself.
  // The same call then brings the panel back.
  EXPECT_FALSE(model.isPanelVisible(panels::Panel::navigation()));
  window->mainViewController()->didClickOnSidebarMenu(nullptr);
  EXPECT_TRUE(model.isPanelVisible(panels::Panel::navigation()));
  delete window;
  // The root factory outlives the test, and its closure owns the DIFactory. Clearing it lets the
  // factory go and keeps a later window from being built on it.
  MainWindow::setRootFactory(nullptr);
}

// Escape in the side menu closes it, as the sidebar button does; the keyboard goes to
// the screen beside it, told to a screen reader.
TEST(DIFactoryMainWindow, EscapeInTheSideMenuClosesItAndTheFocusGoesToTheScreenBesideIt) {
  platform::rx::bindMainSchedulerToQt();
  FactoryFixture f;
  QApplication::setQuitOnLastWindowClosed(false);
  auto factory = f.factory;
  MainWindow::setRootFactory([factory] {
    // The closure works on a shared copy of the factory. The two launch steps are taken off the
    // main screen, so that it stays at the home screen, where the side menu and its rows can be
    // used.
    auto vc = factory->makeMainViewController();
    vc->takeUserToThisScreen.reset();
    vc->sendAppFinishedLaunching = nullptr;
    return vc;
  });
  auto* window = MainWindow::open(nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto& model = window->mainViewController()->layout()->model();
  auto* menu = dynamic_cast<SideMenuViewController*>(model.topViewController(panels::Panel::navigation()));
  ASSERT_TRUE(menu);
  auto* home = dynamic_cast<HomeViewController*>(model.topViewController(panels::Panel::center()));
  ASSERT_TRUE(home);
  QAbstractButton* row = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    row = menu->view()->findChild<QAbstractButton*>("pmxgDAjPz67uureGnzqa");
    return row && row->isVisible();
  }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  row->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(row->hasFocus());
  // Started only now, after the row has taken the focus, so that it records the focus changes
  // caused by Escape and not those of the set-up.
  test::AccessibleEventLog log;
  QTest::keyClick(row, Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return !model.isPanelVisible(panels::Panel::navigation()); })) << "the menu stays";
  QWidget* focus = nullptr;
  // The focus moves some time after the key press. Visibility is part of the condition, so a focus
  // left on a hidden row of the closed menu does not count.
  ASSERT_TRUE(waitUntil([&] { return (focus = QApplication::focusWidget()) && focus->isVisible(); }));
  EXPECT_TRUE(home->view()->isAncestorOf(focus)) << focus->metaObject()->className();
  ASSERT_TRUE(log.lastFocus());
  // The focus event sent to a screen reader needs a name, or its user would not hear where the
  // keyboard has gone.
  EXPECT_FALSE(log.lastFocus()->name.isEmpty()) << "an unnamed focus";
  // The object told may be a widget within the home screen or the focused widget itself. For an
  // object that is not a widget the cast gives null, which has no ancestor, so the first half is
  // simply false.
  EXPECT_TRUE(home->view()->isAncestorOf(qobject_cast<QWidget*>(log.lastFocus()->object)) ||
              log.lastFocus()->object == focus)
      << log.lastFocusSpoken().toStdString();
  QTest::qWait(50);
  saveScreenshot(*window, "main-window-side-menu-closed-by-escape.png");
  // The sidebar button brings it back.
  window->mainViewController()->didClickOnSidebarMenu(nullptr);
  EXPECT_TRUE(model.isPanelVisible(panels::Panel::navigation()));

  // A project's screens have no sidebar button: the menu, closed there, could not come
  // back. It stays, and the keyboard goes to the screen beside it.
  ProjectViewModel project;
  project.id = "p1";
  project.name = "Engine";
  // Opens the project's own screen in the centre panel, in place of the home screen.
  home->openProjectActions(project);
  platform::ui::ViewController* actions = nullptr;
  // The centre panel may still show the home screen for a while, so that one is ruled out by
  // pointer. isViewLoaded is asked before view, so the view is read only from a screen that
  // already has one.
  ASSERT_TRUE(waitUntil([&] {
    actions = model.topViewController(panels::Panel::center());
    return actions && actions != home && actions->isViewLoaded() && actions->view()->isVisible();
  }));
  ASSERT_TRUE(model.isPanelVisible(panels::Panel::navigation()));
  // The menu and its row are both looked up again on every try, since the menu beside the
  // project's screen need not be the object found earlier.
  ASSERT_TRUE(waitUntil([&] {
    menu = dynamic_cast<SideMenuViewController*>(model.topViewController(panels::Panel::navigation()));
    row = menu && menu->isViewLoaded() ? menu->view()->findChild<QAbstractButton*>("pmxgDAjPz67uureGnzqa") : nullptr;
    return row && row->isVisible();
  })) << "no side menu beside the project's screen";
  row->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(row->hasFocus());
  // A log of its own for the second key press, so that the count below does not include the focus
  // changes made on the way here.
  test::AccessibleEventLog inProject;
  QTest::keyClick(row, Qt::Key_Escape);
  // A fixed wait, because the expected result is that the panel does not change, and there is no
  // event to wait for. A menu that was going to close would have gone by then.
  QTest::qWait(400);  // longer than the panel's animation
  EXPECT_TRUE(model.isPanelVisible(panels::Panel::navigation())) << "the menu went with no way back";
  focus = QApplication::focusWidget();
  ASSERT_TRUE(focus);
  EXPECT_TRUE(actions->view()->isAncestorOf(focus)) << focus->metaObject()->className();
  // One entry for each focus event, as the role number and the name. Exactly one is expected: with
  // two, a screen reader would speak twice for a single key press, and the failure text would list
  // both, joined by a semicolon.
  QStringList told;
  for (const auto& t : inProject.focusEvents()) told << QStringLiteral("%1 %2").arg(int(t.role)).arg(t.name);
  ASSERT_EQ(told.size(), 1) << told.join(QStringLiteral("; ")).toStdString();
  EXPECT_FALSE(inProject.lastFocus()->name.isEmpty()) << "an unnamed focus";
  // The same test as on the home screen, now against the project's screen: the object told must
  // lie within it or be the focused widget.
  EXPECT_TRUE(actions->view()->isAncestorOf(qobject_cast<QWidget*>(inProject.lastFocus()->object)) ||
              inProject.lastFocus()->object == focus)
      << inProject.lastFocusSpoken().toStdString();
  saveScreenshot(*window, "main-window-side-menu-kept-by-escape-in-a-project.png");
  // The window goes first and the root factory after it, so that nothing on screen still depends
  // on the factory when the closure lets go of it.
  delete window;
  MainWindow::setRootFactory(nullptr);
}

}  // namespace
}  // namespace tavrine
