// The order screens' builders: the project card opens the list of orders over
// the shared order provider, whose wizard ends on the order-complete page and
// whose summaries get two invoice providers of their own.

#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include "Tavrine/di/OrderScreenBuilders.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "Tavrine/orders/screens/ManageOrderScreens.h"
#include "Tavrine/orders/screens/OrderCompleteScreen.h"
#include "Tavrine/orders/screens/OrderScreens.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace order_screen_builders {

TEST(OrderScreenBuilders, TheProjectCardOpensTheOrdersWhoseWizardAndSummariesAreNewEachTime) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("order-screen-builders");
  auto menu = factory->makeProjectActionViewController();
  auto card = menu->factories.screens.find(TaskAction::orderTranslations);
  ASSERT_NE(card, menu->factories.screens.end());
  auto list = std::dynamic_pointer_cast<ManageOrdersViewController>(card->second());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->manageEntityAdapter, list->manageOrdersAdapter);
  EXPECT_EQ(list->manageOrdersAdapter->orderProvider, factory->orderProvider());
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

}  // namespace order_screen_builders
}  // namespace tavrine
