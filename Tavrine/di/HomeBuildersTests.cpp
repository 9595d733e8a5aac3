// The factory's steps of the home screen's adapter: the payment customer after
// an organisation change and the sign-out's token removal and local reset.
// Apart from the other factory tests: the payment headers clash with the
// sign-in screens' in one translation unit.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "Tavrine/billing/payment/StripeCustomerIdProvider.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/di/KeyEditorWiring.h"
#include "Tavrine/modules/keyeditor/adapters/CreateTranslationKeyAdapter.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/translations/keys/LocalizableContentViewModel.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/modules/home/adapters/HomeAdapter.h"
#include "Tavrine/modules/notification/NotificationTokenProvider.h"
#include "Tavrine/modules/project/screens/CreateProjectViewController.h"
#include "platform/rx/ops/Transform.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "testsupport/AwaitSingle.h"
#include "testsupport/QtTestSupport.h"
#include "Tavrine/translations/keys/RefusedKeySave.h"
#include <QTest>

namespace tavrine {
namespace home_builders {

using test::waitUntil;

// The payment customers of the home screen's organisation changes, without the backend.
struct FakeCustomers : StripeCustomerIdProvider {
  std::atomic<int> calls{0};
  platform::rx::Single<std::string> customerId(const OrganizationViewModel& org,
                                               const std::optional<BillingAddressViewModel>&) override {
    ++calls;
    return platform::rx::Single<std::string>::just("cus_" + org.id);
  }
};

TEST(DIFactoryHome, AnOrganisationWithoutPaymentCustomerGetsOneKeptInTheSettings) {
  auto customers = std::make_shared<FakeCustomers>();
  auto factory = test::makeBuilderTestFactory(
      "home-customers", [&](DIFactory::Options& options) { options.stripeCustomerIdProvider = customers; });
  auto work = factory->makeHomeAdapter()->services.workAfterOrgChange;
  ASSERT_TRUE(work);
  auto fresh = OrganizationViewModel::initEmpty();
  fresh.id = "o1";
  fresh.name = "Alpha";
  auto org = test::await(work(fresh).take(1).asSingle());
  EXPECT_EQ(org.stripeCustomerId, "cus_o1");
  EXPECT_EQ(customers->calls, 1);
  ASSERT_TRUE(factory->userSettingsProvider->selectedOrganization());
  EXPECT_EQ(factory->userSettingsProvider->selectedOrganization()->stripeCustomerId, "cus_o1");
  // One that has its customer is left as it is.
  auto known = fresh;
  known.id = "o2";
  known.stripeCustomerId = "cus_known";
  EXPECT_EQ(test::await(work(known).take(1).asSingle()).stripeCustomerId, "cus_known");
  EXPECT_EQ(customers->calls, 1);
}

// The home adapter answers a new project's save on its network thread. The project
// form, closed by then, must still be released on the GUI thread: a screen
// destroyed on another thread takes its widgets with it there, and the program
// crashed now and then right after the form was saved.
TEST(DIFactoryHome, TheProjectFormIsReleasedOnTheGuiThreadWhenItsSaveIsAnsweredFromAnother) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("home-project-form");
  auto home = factory->makeHomeViewController();
  ASSERT_TRUE(home && home->homeAdapter && home->createProjectVCFactory);
  auto form = std::dynamic_pointer_cast<CreateProjectViewController>(home->createProjectVCFactory());
  ASSERT_TRUE(form);
  std::atomic<bool> destroyed{false}, onGuiThread{false};
  QObject::connect(form.get(), &QObject::destroyed, [&] {
    onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    destroyed = true;
  });
  // The form closes as its answer is delivered: the answer's delivery holds it last.
  form->didFinishSavingNewlyCreatedProjectToDbSubject.asObservable()
      .subscribe([&form](const ProjectSaveResult&) { form.reset(); })
      .disposed(home->homeAdapter->disposeBag);
  auto project = ProjectViewModel::makeEmpty();
  project.id = "p1";
  std::thread network([&] { home->homeAdapter->didFinishCreatingNewProject.accept(project); });
  network.join();
  ASSERT_TRUE(waitUntil([&] { return destroyed.load(); }));
  EXPECT_TRUE(onGuiThread);
}

TEST(DIFactoryHome, SignOutStepsRemoveThisInstallationsTokenAndResetTheLocalState) {
  auto factory = test::makeBuilderTestFactory("home-sign-out");
  const auto services = factory->makeHomeAdapter()->services;
  ASSERT_TRUE(services.removeDeviceToken && services.resetLocalState);
  auto& settings = *factory->userSettingsProvider;
  auto user = UserViewModel::initEmpty();
  user.id = "u1";
  settings.saveSignedInUser(user);
  settings.saveCloudMessagingToken("here");
  NotificationTokenViewModel record;
  record.id = "u1";
  record.tokens = {{"here", platform::docdb::Timestamp(1'700'000'000, 0)},
                   {"elsewhere", platform::docdb::Timestamp(1'700'000'000, 0)}};
  test::await(factory->notificationTokenProvider()->createOrUpdate(record));
  EXPECT_TRUE(test::await(services.removeDeviceToken(user)));
  auto stored = test::await(factory->notificationTokenProvider()->getEntity("u1"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->tokens.size(), 1u);
  EXPECT_EQ(stored->tokens.count("elsewhere"), 1u);
  EXPECT_TRUE(test::await(services.removeDeviceToken(UserViewModel::initEmpty())));  // before any user: nothing to do

  settings.saveMemberships({MembershipViewModel()});
  ASSERT_TRUE(waitUntil([&] { return factory->permissionResolver->membershipInfoLoaded(); }));
  services.resetLocalState();
  EXPECT_FALSE(settings.signedInUser());
  EXPECT_FALSE(settings.cloudMessagingToken());
  EXPECT_FALSE(factory->permissionResolver->membershipInfoLoaded());
}

// Home's counts take in the keys saved here as they are saved: a save the team
// server refused (rolled back in the store) has them worked out again from the
// keys as stored, for that project only.
TEST(DIFactoryHome, ARefusedKeySaveLoadsTheProjectsKeysAgain) {
  auto factory = test::makeBuilderTestFactory("home-refused-save");
  const auto services = factory->makeHomeAdapter()->services;
  ASSERT_TRUE(services.keysOfProject);
  auto project = ProjectViewModel::makeEmpty();
  project.id = "p1";
  project.organizationId = "o1";
  std::atomic<int> loads{0};
  auto subscription = services.keysOfProject(project).subscribe([&](const std::vector<TranslationKeyViewModel>&) { ++loads; });
  ASSERT_TRUE(waitUntil([&] { return loads >= 1; }));
  QTest::qWait(1500);
  const int before = loads;
  factory->keySavesRefused->onNext(RefusedKeySave{"p2", "k1", "", "", {}});
  QTest::qWait(1500);
  EXPECT_EQ(loads, before) << "another project's refusal changes nothing here";
  factory->keySavesRefused->onNext(RefusedKeySave{"p1", "k1", "", "", {}});
  EXPECT_TRUE(waitUntil([&] { return loads > before; })) << "the keys are loaded again as stored";
  subscription.dispose();
}

// The home screen empties the temporary folder on the file cache's queue when
// its bindings are made: what the key editor left there in an earlier run
// goes, in sub-folders too, while what this run wrote (a document the editor
// still shows) stays, and so do the folders.
TEST(DIFactoryHome, TheTemporaryFilesAnEarlierRunLeftGoWhenTheHomeScreenIsBound) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("home-temp-cache");
  auto editor = factory->keyEditor().makeCreateTranslationKeyAdapter();
  const auto folder = factory->fileCacher->tempCacheDirectory();
  const DroppedFileHandle earlier{"%PDF-earlier", "left-by-an-earlier-run.pdf", SupportedFileUti::pdf};
  const DroppedFileHandle now{"%PDF-now", "dropped-in-this-run.pdf", SupportedFileUti::pdf};
  editor->didReceiveFile(earlier, "", false);
  ASSERT_TRUE(std::filesystem::exists(folder / earlier.fullName)) << "the key editor keeps a dropped file there";
  const auto runBefore = factory->madeAt - std::chrono::hours(1);
  std::filesystem::last_write_time(folder / earlier.fullName, runBefore);
  const auto nested = folder / "git_integration" / "run";
  std::filesystem::create_directories(nested);
  std::ofstream(nested / "tavrine.zip") << "PK";
  std::filesystem::last_write_time(nested / "tavrine.zip", runBefore);
  editor->didReceiveFile(now, "", false);

  auto home = factory->makeHomeAdapter();
  ASSERT_TRUE(home->services.clearTempCache);
  home->configureBindings();
  EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(folder / earlier.fullName); }));
  EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(nested / "tavrine.zip"); }));
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_TRUE(std::filesystem::exists(folder / now.fullName)) << "this run's file is still shown by its editor";
}

// The counts of the keys of each project are kept per organisation; a later
// load of an organisation replaces its own counts only.
TEST(DIFactoryHome, TheKeyCountsOfEachOrganisationsProjectsAreKeptInTheSettings) {
  auto factory = test::makeBuilderTestFactory("home-key-counts");
  const auto save = factory->makeHomeAdapter()->services.saveKeyCountsPerProject;
  ASSERT_TRUE(save);
  using Counts = std::map<std::string, std::int64_t>;
  save("o1", Counts{{"p1", 12}, {"p2", 0}});
  save("o2", Counts{{"p3", 5}});
  save("o1", Counts{{"p1", 13}});
  const auto& settings = *factory->userSettingsProvider;
  EXPECT_EQ(settings.keyCountsPerProject("o1"), (Counts{{"p1", 13}}));
  EXPECT_EQ(settings.keyCountsPerProject("o2"), (Counts{{"p3", 5}}));
  EXPECT_FALSE(settings.keyCountsPerProject("o3"));
}

}  // namespace home_builders
}  // namespace tavrine
