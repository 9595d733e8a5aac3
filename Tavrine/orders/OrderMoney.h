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
  // The amount in the user's number style, with exactly two fraction digits
  // when `fractionDigits` is set, none otherwise. Amounts of the order model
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
  // Whole cents, a fraction of a cent rounded up (12.345 gives 1235), as the
  // formatter shows it: never less than the service's price.
  virtual std::int64_t cents(const Decimal& amount) const = 0;
};

class DecimalToCentConverterImpl : public DecimalToCentConverter {
 public:
  std::int64_t cents(const Decimal& amount) const override;
};

}  // namespace tavrine
