// The orders' wiring: over inputs of the test's own, the project card opens
// the list of orders over its one order provider, whose wizard ends on the
// order-complete page and whose summaries get two invoice providers of their
// own, and the translation service's quote and submission; through the
// factory, the card, the shipped language pairs and the wizard in a window.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/di/OrderWiring.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/orders/ServiceClient.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "Tavrine/modules/orders/screens/ManageOrderScreens.h"
#include "Tavrine/modules/orders/screens/OrderCompleteScreen.h"
#include "Tavrine/modules/orders/screens/OrderScreens.h"
#include "Tavrine/orders/GengoLanguages.h"
#include "Tavrine/orders/adapters/CreateOrderAdapter.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

#include <atomic>
#include <mutex>

namespace tavrine {
namespace order_screen_builders {

// A bundle whose language pairs file orders English into French only.
struct EnglishToFrenchBundle : AppBundleLoader {
  ProgramBundle none;
  const ProgramBundle& bundle() const override { return none; }
  std::optional<std::string> infoValue(const std::string&) const override { return std::nullopt; }
  std::optional<std::string> shortVersion() const override { return std::nullopt; }
  std::optional<std::string> buildVersion() const override { return std::nullopt; }
  std::optional<std::filesystem::path> resourcePath(const std::string&, const std::string&) const override {
    return std::nullopt;
  }
  std::optional<std::string> resourceText(const std::string& name, const std::string& type,
                                          const std::optional<std::string>&) const override {
    if (name != "GengoLanguagePairs" || type != "json") return std::nullopt;
    return R"({"opstat": "ok", "response": [{"lc_src": "en", "lc_tgt": "fr", "tier": "standard",
               "unit_price": "0.06", "currency": "USD"}]})";
  }
  std::optional<std::vector<std::uint8_t>> resourceData(const std::string&, const std::string&) const override {
    return std::nullopt;
  }
  void loadVondrelashireBundle() override {}
};

// An orders' wiring over inputs of the test's own: its project card opens the
// list of orders over its one order provider; the wizard's scope, language,
// address and payment pages are the ones they give, built when the step
// shows, and its last page and the summaries are new each time; the services
// are new on every call, asking the ID tokens and language pairs given; and a
// wizard that outlives its wiring builds none of the wiring's own pages.
TEST(OrderScreenBuilders, AWiringOverGivenInputsShowsThePagesTheyGive) {
  platform::rx::bindMainSchedulerToQt();
  test::WiringRecords records("order-inputs");
  int keys = 0, milestones = 0, projects = 0, applicators = 0, tokens = 0, mail = 0, bundles = 0;
  int placeholders = 0, options = 0;
  OrderInputs in;
  in.genericScheduler = in.networkScheduler = in.computationScheduler = test::now();
  records.fill(in);
  in.languages = &LanguageProviderImpl::shared();
  in.countries = &LegacyCountryProviderImpl::shared();
  in.listSettings = std::make_shared<test::SettingsScope>();
  in.listPermissions = std::make_shared<test::SettingsPermissions>();
  in.userSettingsProvider = test::inMemoryAppSettings();
  in.entityIdGenerator = std::make_shared<test::FixedIds>();
  in.keys = test::counting<TranslationKeyProvider2>(keys);
  in.milestones = test::counting<MilestoneProvider>(milestones);
  in.projects = test::counting<ProjectProvider>(projects);
  in.makeFilterApplicator = test::counting<FilterApplicator>(applicators);
  in.makeIdTokenProvider = test::counting<const IdTokenProvider>(tokens);
  in.makeEmailService = test::counting<EmailService>(mail);
  in.makeDummyProvider = test::counting<DummyProvider>(placeholders);
  in.makeTextEntryOptionsProvider = test::counting<TextEntryOptionsProvider>(options);
  in.makeAppBundleLoader =
      test::counting<AppBundleLoader>(bundles, [] { return std::make_shared<EnglishToFrenchBundle>(); });
  in.makeTranslatability = [] { return nullptr; };
  in.makeMergeEmptyTranslations = [] { return nullptr; };
  std::vector<std::string> asked;
  in.filtersPage = [&]() -> std::shared_ptr<ManageFiltersViewController> { asked.push_back("filters"); return nullptr; };
  in.languagesPage = [&]() -> std::shared_ptr<ProjectLangsViewController> { asked.push_back("languages"); return nullptr; };
  in.addressesPage = [&]() -> std::shared_ptr<ManageAddressesViewController> { asked.push_back("addresses"); return nullptr; };
  in.paymentPage = [&]() -> std::shared_ptr<StripePaymentContainer> { asked.push_back("payment"); return nullptr; };
  auto wiring = std::make_shared<OrderWiring>(std::move(in));

  ProjectActionViewController::Factories menu;
  wiring->addOrderScreens(menu);
  ASSERT_TRUE(menu.screens.count(TaskAction::orderTranslations));
  auto list = std::dynamic_pointer_cast<ManageOrdersViewController>(menu.screens[TaskAction::orderTranslations]());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->manageEntityAdapter, list->manageOrdersAdapter);
  EXPECT_EQ(list->manageOrdersAdapter->orderProvider, wiring->orderProvider());
  EXPECT_EQ(wiring->orderProvider(), wiring->orderProvider());
  EXPECT_NE(wiring->makeOrderProvider(), wiring->orderProvider());
  EXPECT_TRUE(std::dynamic_pointer_cast<ProviderOrderKeyWriter>(list->manageOrdersAdapter->keyProvider));
  EXPECT_EQ(keys, 1) << "the delivered texts reach the keys given";
  EXPECT_FALSE(list->manageOrdersAdapter->phantomOrder());

  ASSERT_TRUE(list->createOrderVCFactory && list->orderSummaryVCFactory);
  auto wizard = list->createOrderVCFactory();
  ASSERT_TRUE(wizard && wizard->pages.orderComplete);
  EXPECT_FALSE(wizard->orderTransactionObserver);  // its opener sets it
  EXPECT_EQ(keys, 2);
  EXPECT_EQ(milestones, 1);
  EXPECT_EQ(applicators, 1);
  EXPECT_TRUE(asked.empty()) << "no page before its step";
  wizard->pages.manageFilters();
  wizard->pages.projectLangs();
  wizard->pages.manageAddresses();
  wizard->pages.paymentContainer();
  EXPECT_EQ(asked, (std::vector<std::string>{"filters", "languages", "addresses", "payment"}));
  EXPECT_TRUE(wizard->pages.orderAddons());
  EXPECT_EQ(options, 1) << "the add-ons page holds text-entry options of its own";
  auto complete = wizard->pages.orderComplete();
  ASSERT_TRUE(complete);
  EXPECT_EQ(placeholders, 1) << "the last page's placeholder provider";
  EXPECT_EQ(projects, 1) << "the brief is written to the projects given";
  EXPECT_EQ(mail, 1) << "the confirmation e-mail";
  EXPECT_TRUE(complete->orderCompleteAdapter->updateBrief);
  EXPECT_NE(complete->orderCompleteAdapter, wizard->pages.orderComplete()->orderCompleteAdapter);

  tokens = 0;
  auto summary = list->orderSummaryVCFactory();
  ASSERT_TRUE(summary);
  EXPECT_EQ(tokens, 3) << "the quote, the payment and the submission ask as the signed-in user";
  const auto& s = summary->orderReviewAdapter->services;
  ASSERT_TRUE(s.invoiceFileProvider && s.invoiceFileDragInteraction);
  EXPECT_NE(s.invoiceFileProvider, s.invoiceFileDragInteraction->invoiceFileProvider);
  EXPECT_EQ(s.invoiceFileProvider->invoiceFileType(), InvoiceFileType::pdf);
  EXPECT_EQ(s.invoiceFileProvider->invoicePageSize(), InvoicePageSize::letter);
  EXPECT_FALSE(s.invoiceFileProvider->invoiceViewModel());
  EXPECT_NE(summary->orderReviewAdapter, list->orderSummaryVCFactory()->orderReviewAdapter);
  EXPECT_TRUE(wizard->pages.orderReview());

  // The services: new on every call, over the pairs of the bundle given.
  auto quote = wiring->makeGengoQuoteService(), otherQuote = wiring->makeGengoQuoteService();
  ASSERT_TRUE(quote && otherQuote);
  EXPECT_NE(quote, otherQuote);
  EXPECT_TRUE(std::dynamic_pointer_cast<GengoQuoteServiceImpl>(quote));
  auto submission = std::dynamic_pointer_cast<GengoTranslationServiceImpl>(wiring->makeGengoTranslationService());
  ASSERT_TRUE(submission);
  EXPECT_FALSE(submission->orderComment(OrderViewModel::makeEmpty("o1")).empty());
  tokens = 0;
  wiring->makeServiceClientDependencies();
  EXPECT_EQ(tokens, 1) << "the backend is asked as the signed-in user";
  bundles = 0;
  const auto& languages = LanguageProviderImpl::shared();
  const auto en = *languages.languageForStoredLocaleId("en");
  const auto fr = *languages.languageForStoredLocaleId("fr");
  const auto de = *languages.languageForStoredLocaleId("de");
  const auto mappings = wiring->makeGengoTranslationFeasibility()->languageMappings(en, {fr, de});
  EXPECT_EQ(bundles, 1);
  EXPECT_EQ(mappings.gengoMappings.count(fr), 1u);
  EXPECT_EQ(mappings.gengoMappings.count(de), 0u) << "the bundle given has no pair into German";

  wiring.reset();
  EXPECT_FALSE(wizard->pages.orderReview()) << "the wizard holds its wiring weakly";
  EXPECT_FALSE(wizard->pages.orderComplete());
  EXPECT_FALSE(list->createOrderVCFactory());
}

// Through the factory: the project actions' card opens the list of orders
// over the factory's one order provider, and its summaries ask the backend as
// the signed-in user.
TEST(OrderScreenBuilders, TheProjectCardOpensTheFactorysOrders) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("order-screen-builders");
  auto menu = factory->makeProjectActionViewController();
  auto card = menu->factories.screens.find(TaskAction::orderTranslations);
  ASSERT_NE(card, menu->factories.screens.end());
  auto list = std::dynamic_pointer_cast<ManageOrdersViewController>(card->second());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->manageOrdersAdapter->orderProvider, factory->orders().orderProvider());
  EXPECT_TRUE(factory->orders().makeServiceClientDependencies().idTokenProvider);
}

// The language pairs the program ships beside it: English is ordered into the
// project's other languages (without them no language could be ordered).
TEST(OrderScreenBuilders, TheShippedLanguagePairsOrderEnglishIntoOtherLanguages) {
  auto factory = test::makeBuilderTestFactory("order-language-pairs");
  const auto& languages = factory->languageProvider;
  const auto en = *languages.languageForStoredLocaleId("en");
  const auto fr = *languages.languageForStoredLocaleId("fr");
  const auto de = *languages.languageForStoredLocaleId("de");
  const auto mappings = factory->orders().makeGengoTranslationFeasibility()->languageMappings(en, {fr, de});
  ASSERT_EQ(mappings.gengoMappings.size(), 3u);
  EXPECT_EQ(mappings.gengoMappings.at(fr).gengoCode, "fr");
  EXPECT_EQ(mappings.gengoMappings.at(de).gengoCode, "de");
}

// The scope step's filter list has no bar of its own inside the wizard: the
// wizard's Next, enabled once keys are in scope, takes the order on.
TEST(OrderScreenBuilders, TheWizardsScopeStepHasANextThatGoesOnToTheLanguages) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("order-scope-next");
  auto list = factory->orders().makeManageOrdersViewController();
  auto wizard = list->createOrderVCFactory();
  ASSERT_TRUE(wizard);
  auto nav = std::make_shared<platform::ui::NavigationController>(wizard);
  auto window = std::make_unique<platform::ui::Window>(nav);
  window->resize(1000, 620);
  window->makeKeyAndVisible();
  ASSERT_TRUE(test::waitUntil([&] { return wizard->pageNextButton && wizard->pageNextButton->isVisible(); }));
  EXPECT_EQ(wizard->pageNextButton->text(), "Next");
  EXPECT_FALSE(wizard->pageNextButton->isEnabled()) << "no keys in scope yet";
  wizard->createOrderAdapter->validScopeForOrderCreation.onNext(true);
  ASSERT_TRUE(test::waitUntil([&] { return wizard->pageNextButton->isEnabled(); }));
  QTest::mouseClick(wizard->pageNextButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return wizard->projectLangsVC && wizard->shownPage == wizard->projectLangsVC; }));
  EXPECT_EQ(wizard->createOrderAdapter->highlightedStep(), WizardStep::selectLanguage);
  // Gone once the languages page has the keyboard it held.
  EXPECT_TRUE(test::waitUntil([&] { return !wizard->pageNextButton->isVisible(); })) << "the languages page has its own";
  window.reset();
}

// The backend stores the translations the service delivers into the order: the
// open list of orders must hear of that write, or the texts never reach the keys.
TEST(OrderScreenBuilders, TheOrdersFollowWhatAnotherClientWrites) {
  const auto dir = test::makeTempDir("order-arrivals");
  auto backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
  auto on = [&](const char* cache) {
    return [&, cache](DIFactory::Options& o) { o.db = platform::docdb::Database::open({dir / cache, backend}); };
  };
  auto mine = test::makeBuilderTestFactory("order-arrivals-mine", on("mine"));
  auto elsewhere = test::makeBuilderTestFactory("order-arrivals-elsewhere", on("elsewhere"));

  std::mutex mutex;
  std::optional<TranslationJobInfoViewModel> seen;
  auto subscription = mine->orders().orderProvider()->entityStreamOrgId("o1").subscribe(
      [&](const std::vector<OrderViewModel>& orders) {
        std::lock_guard lock(mutex);
        for (const auto& o : orders)
          for (const auto& [language, part] : o.translationsByLanguage)
            for (const auto& [key, job] : part.jobInfos) seen = job;
      });
  auto order = OrderViewModel::makeEmpty("order-1");
  order.orgId = "o1";
  order.projectId = "p1";
  order.status = OrderStatus::inProgress;
  auto& fr = order.translationsByLanguage["fr"];
  fr.jobInfos["7"] = {"k1", "fr", PluralForm::other, 2, Decimal(), TranslationJobStatus::submitted, std::nullopt};
  std::atomic<bool> saved = false;
  elsewhere->orders().orderProvider()->save(order).subscribe([&](const OrderViewModel&) { saved = true; }, [](std::exception_ptr) {});
  ASSERT_TRUE(test::waitUntil([&] { return saved.load(); }));
  ASSERT_TRUE(test::waitUntil([&] {
    std::lock_guard lock(mutex);
    return seen.has_value();
  })) << "a new order placed elsewhere shows";

  fr.jobInfos["7"].status = TranslationJobStatus::completed;
  fr.jobInfos["7"].translation = "Bonjour";
  saved = false;
  elsewhere->orders().orderProvider()->save(order).subscribe([&](const OrderViewModel&) { saved = true; }, [](std::exception_ptr) {});
  ASSERT_TRUE(test::waitUntil([&] { return saved.load(); }));
  EXPECT_TRUE(test::waitUntil([&] {
    std::lock_guard lock(mutex);
    return seen && seen->translation == std::optional<std::string>("Bonjour");
  })) << "the delivered text reaches the list";
  subscription.dispose();
}

}  // namespace order_screen_builders
}  // namespace tavrine
