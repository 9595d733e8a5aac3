#pragma once
// The currencies of an order, the display text of an amount and its smallest
// units for a card payment, all by the card-payment layer's one rule for
// money (platform/payment/Money.h), which the backend holds and charges by.
// Stateless; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/orders/Decimal.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/coded/SupportedCurrency.h"

namespace tavrine {

// The order's currency for the service's code of one ("eur" reads EUR);
// none for a currency an order cannot be paid in.
std::optional<SupportedCurrency> orderCurrencyOf(std::string_view code);
// "USD, CAD, EUR": the codes of the currencies an order can be paid in.
std::string orderCurrencyCodes();

class CurrencyFormatter {
 public:
  virtual ~CurrencyFormatter() = default;
  // The amount in `currency` (its ISO code, in any case; none: the default
  // currency) in the user's number
  // style, with the decimals the money rule shows for that currency (two for
  // dollars and euros, none for yen, three for dinars; a finer fraction
  // rounded up, never less than the price) when `fractionDigits` is set,
  // none otherwise. The currency is that of the amount, never the one of the
  // user's region.
  virtual std::string format(const Decimal& amount, bool fractionDigits, std::string_view currency) const = 0;
  std::string format(const Decimal& amount, bool fractionDigits, SupportedCurrency currency = defaultCurrency) const {
    return format(amount, fractionDigits, toRaw(currency));
  }
  // The amount as the translation service prices it: the currency's decimals,
  // more when the amount has a finer fraction (up to millionths, the finest
  // the service prices in; a finer one is rounded up), so that a unit price
  // times its count is the line's amount ("CA$1.234 x 3" is "CA$3.702").
  virtual std::string formatExact(const Decimal& amount, std::string_view currency) const = 0;
};

class CurrencyFormatterImpl : public CurrencyFormatter {
 public:
  using CurrencyFormatter::format;
  std::string format(const Decimal& amount, bool fractionDigits, std::string_view currency) const override;
  std::string formatExact(const Decimal& amount, std::string_view currency) const override;

 private:
  std::string formatWithDigits(const Decimal& amount, int digits, std::string_view currency) const;
};

class DecimalToCentConverter {
 public:
  virtual ~DecimalToCentConverter() = default;
  // The amount in the currency's smallest unit as the payment service takes
  // it (cents of dollars and euros, whole yen), a fraction of it rounded up,
  // as the formatter shows it: never less than the service's price. 0 for an
  // amount too large to charge.
  virtual std::int64_t cents(const Decimal& amount, std::string_view currency) const = 0;
  std::int64_t cents(const Decimal& amount, SupportedCurrency currency = defaultCurrency) const {
    return cents(amount, toRaw(currency));
  }
};

class DecimalToCentConverterImpl : public DecimalToCentConverter {
 public:
  using DecimalToCentConverter::cents;
  std::int64_t cents(const Decimal& amount, std::string_view currency) const override;
};

}  // namespace tavrine
