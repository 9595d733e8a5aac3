#include "Tavrine/orders/OrderMoney.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <cstdio>

namespace tavrine {

std::string CurrencyFormatterImpl::format(const Decimal& amount, bool fractionDigits, SupportedCurrency currency) const {
  using namespace icu::number;
  UErrorCode status = U_ZERO_ERROR;
  const std::string code(toRaw(currency));
  icu::UnicodeString isoCode = icu::UnicodeString::fromUTF8(code);
  const icu::CurrencyUnit unit(isoCode.getTerminatedBuffer(), status);
  const int digits = fractionDigits ? 2 : 0;
  const auto formatter = NumberFormatter::withLocale(icu::Locale::getDefault())
                             .unit(unit)
                             .precision(Precision::minMaxFraction(digits, digits))
                             // Up, as the payment holds it: never less than the service's price.
                             .roundingMode(UNUM_ROUND_CEILING);
  const std::string text = amount.toString();
  std::string out;
  if (U_SUCCESS(status)) {
    const auto formatted = formatter.formatDecimal(icu::StringPiece(text.data(), int32_t(text.size())), status);
    if (U_SUCCESS(status)) formatted.toString(status).toUTF8String(out);
  }
  if (U_FAILURE(status) || out.empty()) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.02f", amount.toDouble());
    return buffer;
  }
  return out;
}

std::int64_t DecimalToCentConverterImpl::cents(const Decimal& amount) const {
  const Decimal inCents = amount * Decimal(100);
  const std::int64_t whole = inCents.truncated();
  // A fraction of a cent is rounded up, as shown: never less than the price.
  return Decimal(whole) < inCents ? whole + 1 : whole;
}

}  // namespace tavrine
