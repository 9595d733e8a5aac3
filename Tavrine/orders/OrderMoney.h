#pragma once
// The currencies of an order, the display text of an amount and its whole
// cents for a card payment. Stateless; any thread.

#include <cstdint>
#include <string>

#include "Tavrine/orders/Decimal.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/coded/SupportedCurrency.h"

namespace tavrine {

class CurrencyFormatter {
 public:
  virtual ~CurrencyFormatter() = default;
  // The amount in the user's number style, with the currency's fraction
  // digits (two for the order's currencies) when `fractionDigits` is set,
  // none otherwise. Amounts of the order model
  // are in `currency` (US dollars unless an order says otherwise), so the
  // currency is that of the amount, never the one of the user's region.
  virtual std::string format(const Decimal& amount, bool fractionDigits,
                             SupportedCurrency currency = defaultCurrency) const = 0;
};

class CurrencyFormatterImpl : public CurrencyFormatter {
 public:
  std::string format(const Decimal& amount, bool fractionDigits,
                     SupportedCurrency currency = defaultCurrency) const override;
};

class DecimalToCentConverter {
 public:
  virtual ~DecimalToCentConverter() = default;
  // The amount in the currency's smallest unit as the payment service takes
  // it (cents of the order's currencies), a fraction of it rounded up (12.345
  // gives 1235), as the formatter shows it: never less than the service's
  // price. 0 for an amount too large to charge.
  virtual std::int64_t cents(const Decimal& amount, SupportedCurrency currency = defaultCurrency) const = 0;
};

class DecimalToCentConverterImpl : public DecimalToCentConverter {
 public:
  std::int64_t cents(const Decimal& amount, SupportedCurrency currency = defaultCurrency) const override;
};

}  // namespace tavrine
