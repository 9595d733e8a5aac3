#pragma once
// What the payment-options sheet tells the order wizard: a card was chosen,
// the sheet was finished or cancelled, or it could not load. The screens relay
// the sheet's delegate calls here.

#include <exception>

#include "platform/payment/PaymentService.h"

namespace tavrine {

class PaymentSheetReports {
 public:
  virtual ~PaymentSheetReports() = default;
  virtual void paymentSheetDidSelect(const platform::payment::PaymentMethodOption& option) = 0;
  virtual void paymentSheetDidFinish() = 0;
  virtual void paymentSheetDidCancel() = 0;
  virtual void paymentSheetDidFailToLoad(std::exception_ptr error) = 0;
};

}  // namespace tavrine
