// The order screens' builders: the project card opens the list of orders over
// the shared order provider, whose wizard ends on the order-complete page and
// whose summaries get two invoice providers of their own.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include "Tavrine/di/OrderWiring.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "Tavrine/modules/orders/screens/ManageOrderScreens.h"
#include "Tavrine/modules/orders/screens/OrderCompleteScreen.h"
#include "Tavrine/modules/orders/screens/OrderScreens.h"
#include "Tavrine/orders/GengoLanguages.h"
#include "Tavrine/orders/wizard/CreateOrderAdapter.h"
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

// A wiring over inputs of the test's own: the wizard's scope, language, address
// and payment pages are the ones they give, built when the step shows, and a
// wizard that outlives its wiring builds none of the wiring's own pages.
TEST(OrderScreenBuilders, AWiringOverGivenInputsShowsThePagesTheyGive) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("order-inputs");
  auto in = factory->orderInputs();
  in.owner = {};
  std::vector<std::string> asked;
  in.filtersPage = [&]() -> std::shared_ptr<ManageFiltersViewController> { asked.push_back("filters"); return nullptr; };
  in.languagesPage = [&]() -> std::shared_ptr<ProjectLangsViewController> { asked.push_back("languages"); return nullptr; };
  in.addressesPage = [&]() -> std::shared_ptr<ManageAddressesViewController> { asked.push_back("addresses"); return nullptr; };
  in.paymentPage = [&]() -> std::shared_ptr<StripePaymentContainer> { asked.push_back("payment"); return nullptr; };
  auto wiring = std::make_shared<OrderWiring>(std::move(in));
  auto wizard = wiring->makeCreateOrderViewController();
  EXPECT_TRUE(asked.empty()) << "no page before its step";
  wizard->pages.manageFilters();
  wizard->pages.projectLangs();
  wizard->pages.manageAddresses();
  wizard->pages.paymentContainer();
  EXPECT_EQ(asked, (std::vector<std::string>{"filters", "languages", "addresses", "payment"}));
  EXPECT_TRUE(wizard->pages.orderReview());
  EXPECT_TRUE(wizard->pages.orderAddons());
  wiring.reset();
  EXPECT_FALSE(wizard->pages.orderReview()) << "the wizard holds its wiring weakly";
  EXPECT_FALSE(wizard->pages.orderComplete());
}

TEST(OrderScreenBuilders, TheProjectCardOpensTheOrdersWhoseWizardAndSummariesAreNewEachTime) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("order-screen-builders");
  auto menu = factory->makeProjectActionViewController();
  auto card = menu->factories.screens.find(TaskAction::orderTranslations);
  ASSERT_NE(card, menu->factories.screens.end());
  auto list = std::dynamic_pointer_cast<ManageOrdersViewController>(card->second());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->manageEntityAdapter, list->manageOrdersAdapter);
  EXPECT_EQ(list->manageOrdersAdapter->orderProvider, factory->orders().orderProvider());
  EXPECT_TRUE(std::dynamic_pointer_cast<ProviderOrderKeyWriter>(list->manageOrdersAdapter->keyProvider));
  EXPECT_FALSE(list->manageOrdersAdapter->phantomOrder());

  ASSERT_TRUE(list->createOrderVCFactory && list->orderSummaryVCFactory);
  auto wizard = list->createOrderVCFactory();
  ASSERT_TRUE(wizard && wizard->pages.orderComplete);
  EXPECT_FALSE(wizard->orderTransactionObserver);  // its opener sets it
  auto complete = wizard->pages.orderComplete();
  ASSERT_TRUE(complete);
  EXPECT_TRUE(complete->orderCompleteAdapter->emailService && complete->orderCompleteAdapter->updateBrief);
  EXPECT_NE(complete->orderCompleteAdapter, wizard->pages.orderComplete()->orderCompleteAdapter);

  auto summary = list->orderSummaryVCFactory();
  ASSERT_TRUE(summary);
  const auto& s = summary->orderReviewAdapter->services;
  ASSERT_TRUE(s.invoiceFileProvider && s.invoiceFileDragInteraction);
  EXPECT_NE(s.invoiceFileProvider, s.invoiceFileDragInteraction->invoiceFileProvider);
  EXPECT_EQ(s.invoiceFileProvider->invoiceFileType(), InvoiceFileType::pdf);
  EXPECT_EQ(s.invoiceFileProvider->invoicePageSize(), InvoicePageSize::letter);
  EXPECT_FALSE(s.invoiceFileProvider->invoiceViewModel());
  EXPECT_NE(summary->orderReviewAdapter, list->orderSummaryVCFactory()->orderReviewAdapter);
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
  EXPECT_FALSE(wizard->pageNextButton->isVisible()) << "the languages page has its own";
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
