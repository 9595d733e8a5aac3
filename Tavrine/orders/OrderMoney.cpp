#include "Tavrine/orders/OrderMoney.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <cstdio>

#include "platform/payment/Money.h"

namespace tavrine {

std::string CurrencyFormatterImpl::format(const Decimal& amount, bool fractionDigits, SupportedCurrency currency) const {
  using namespace icu::number;
  UErrorCode status = U_ZERO_ERROR;
  const std::string code(toRaw(currency));
  icu::UnicodeString isoCode = icu::UnicodeString::fromUTF8(code);
  const icu::CurrencyUnit unit(isoCode.getTerminatedBuffer(), status);
  const int digits = fractionDigits ? platform::payment::minorUnitOf(code).shownDigits : 0;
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

std::int64_t DecimalToCentConverterImpl::cents(const Decimal& amount, SupportedCurrency currency) const {
  // Rounded up, as shown: never less than the price.
  return platform::payment::minorUnits(amount.toString(), toRaw(currency)).value_or(0);
}

}  // namespace tavrine
