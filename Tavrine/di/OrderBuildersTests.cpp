// The factory's human-translation services: new services on every call, the
// translators' notes carrying the plural example numbers.

#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include "Tavrine/di/OrderWiring.h"
#include "Tavrine/orders/ServiceClient.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace order_builders {

TEST(OrderBuilders, EachCallBuildsNewQuoteAndSubmissionServices) {
  // Bound before the factory exists, so that whatever it builds finds the main scheduler in place.
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("order-builders");
  auto quote = factory->orders().makeGengoQuoteService(), otherQuote = factory->orders().makeGengoQuoteService();
  ASSERT_TRUE(quote && otherQuote);
  EXPECT_NE(quote, otherQuote);
  // The cast gives null for another implementation, so this checks the concrete type.
  EXPECT_TRUE(std::dynamic_pointer_cast<GengoQuoteServiceImpl>(quote));

  // The cast is needed because orderComment is called on the implementation; the assertion below
  // stops the test before a null would be dereferenced.
  auto submission = std::dynamic_pointer_cast<GengoTranslationServiceImpl>(factory->orders().makeGengoTranslationService());
  ASSERT_TRUE(submission);
  auto order = OrderViewModel::makeEmpty("o1");
  // Even an order made by makeEmpty must yield a note.
  EXPECT_FALSE(submission->orderComment(order).empty());
  EXPECT_TRUE(factory->orders().makeServiceClientDependencies().idTokenProvider) << "the backend is asked as the signed-in user";
}

}  // namespace order_builders
}  // namespace tavrine
