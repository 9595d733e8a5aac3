// The payment context (one payment at a time, one finish per payment) and the
// checks of a typed card.
#include <gtest/gtest.h>

#include <variant>

#include "Tavrine/billing/payment/CardEntry.h"
#include "Tavrine/billing/payment/PaymentContext.h"

namespace tavrine {
namespace {

// Counts the context's callbacks and leaves each payment open: the completion is stored, not
// called, so a test decides when and how often the payment is reported as done.
struct RecordingDelegate : PaymentContextDelegate {
  int failedToLoad = 0, created = 0, finished = 0;
  std::optional<PaymentStatus> lastStatus;
  ResultCompletion pending;
  void paymentContextDidFailToLoad(PaymentContext&, std::exception_ptr) override { ++failedToLoad; }
  void paymentContextDidChange(PaymentContext&) override {}
  void paymentContextDidCreatePaymentResult(PaymentContext&, const PaymentResult& result,
                                            ResultCompletion completion) override {
    ++created;
    EXPECT_EQ(result.paymentMethod.id, "pm_1");
    pending = std::move(completion);
  }
  void paymentContextDidFinish(PaymentContext&, PaymentStatus status, std::exception_ptr) override {
    ++finished;
    lastStatus = status;
  }
};

TEST(PaymentContext, OnePaymentAtATimeAndOneFinishEach) {
  auto context = std::make_shared<PaymentContext>();
  auto delegate = std::make_shared<RecordingDelegate>();
  context->setDelegate(delegate);
  // With no option selected the request ends in the failed-to-load callback and no payment result
  // is created, so the counters start at 1 and 0.
  context->requestPayment();
  EXPECT_EQ(delegate->failedToLoad, 1);  // no card chosen yet
  EXPECT_EQ(delegate->created, 0);

  context->setSelectedPaymentOption(platform::payment::PaymentMethodOption{"pm_1", "Visa 4242", true});
  context->requestPayment();
  context->requestPayment();  // a second press while the first runs
  EXPECT_EQ(delegate->created, 1);
  EXPECT_TRUE(context->isPaymentInProgress());
  // Both reports below go through one copy of the same completion, so they concern the same
  // payment. The first one settles it as an error, and the later success must neither raise the
  // finish count nor replace the status.
  auto completion = delegate->pending;
  completion(PaymentStatus::error, nullptr);
  completion(PaymentStatus::success, nullptr);  // a late second report changes nothing
  EXPECT_EQ(delegate->finished, 1);
  EXPECT_EQ(delegate->lastStatus, PaymentStatus::error);
  EXPECT_FALSE(context->isPaymentInProgress());

  context->requestPayment();  // a retry after the finish
  EXPECT_EQ(delegate->created, 2);
  // The retry's completion has not been called, so its payment is still open when the bank page is
  // requested.
  EXPECT_FALSE(context->authenticate("https://bank/3ds"));  // no host to show it: abandoned
}

TEST(CardEntry, TypedCardsAreCheckedFieldByField) {
  // A null error means the card must be accepted; otherwise it is the message key expected for the
  // first bad field.
  struct Case {
    const char *number, *expiry, *cvc, *error;
  };
  // Today is 2026-12.
  for (const Case& c : {Case{"4242 4242 4242 4242", "12/26", "123", nullptr},
                        Case{"4242-4242-4242-4242", "01/2030", "1234", nullptr},
                        Case{"4242 4242 4242 4241", "12/26", "123", "invalid_card_number"},
                        Case{"4242", "12/26", "123", "invalid_card_number"},
                        Case{"4242x4242 4242 4242", "12/26", "123", "invalid_card_number"},
                        Case{"4242424242424242", "11/26", "123", "invalid_card_expiry"},
                        Case{"4242424242424242", "13/27", "123", "invalid_card_expiry"},
                        Case{"4242424242424242", "1227", "123", "invalid_card_expiry"},
                        Case{"4242424242424242", "12/26", "12", "invalid_card_cvc"},
                        Case{"4242424242424242", "12/26", "12a", "invalid_card_cvc"}}) {
    // The current year and month are arguments, which keeps the cases independent of the clock. A
    // card is good through its expiry month: in 2026-12, "12/26" passes and "11/26" fails.
    const auto result = validateCardEntry(c.number, c.expiry, c.cvc, 2026, 12);
    if (c.error) {
      // An ASSERT, because std::get on the wrong alternative would throw on the next line.
      ASSERT_TRUE(std::holds_alternative<CardEntryError>(result)) << c.number << " " << c.expiry;
      EXPECT_EQ(std::get<CardEntryError>(result).messageKey, c.error) << c.number << " " << c.expiry << " " << c.cvc;
    } else {
      ASSERT_TRUE(std::holds_alternative<platform::payment::CardDetails>(result)) << c.number;
      EXPECT_EQ(std::get<platform::payment::CardDetails>(result).number, "4242424242424242");
    }
  }
  // A one-digit month and a two-digit year are accepted: "3/31" gives month 3 and year 2031.
  const auto card = std::get<platform::payment::CardDetails>(validateCardEntry("4242424242424242", "3/31", "999", 2026, 12));
  EXPECT_EQ(card.expMonth, 3);
  EXPECT_EQ(card.expYear, 2031);
  // The x is dropped and the twelve digits left fall into three groups of four.
  EXPECT_EQ(groupedCardNumber("4242424242x42"), "4242 4242 4242");
}

}  // namespace
}  // namespace tavrine
