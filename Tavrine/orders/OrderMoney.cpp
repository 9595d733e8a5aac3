/*
 * Turns order amounts into display text and into the smallest unit that a card payment takes. Both
 * public formatters choose a number of decimals from the upper-cased currency code, then hand over
 * to one private method that does the formatting. Amounts travel as decimal text to ICU and to the
 * payment layer, so no binary floating point comes in between. Display and charge both round up.
 */
#include "Tavrine/orders/OrderMoney.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>

#include "platform/payment/Money.h"

namespace tavrine {

std::optional<SupportedCurrency> orderCurrencyOf(std::string_view code) {
  // Without the cast to unsigned char, a non-ASCII byte could reach toupper as a negative value,
  // which is undefined behaviour.
  std::string upper(code);
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return fromRaw<SupportedCurrency>(upper);
}

std::string orderCurrencyCodes() {
  std::string out;
  for (const auto& c : CodedEnumTable<SupportedCurrency>::cases) out += (out.empty() ? "" : ", ") + std::string(c.raw);
  return out;
}

namespace {
// A record that names no currency is of the time every order was in the default one.
std::string currencyCode(std::string_view currency) {
  std::string code(currency.empty() ? toRaw(defaultCurrency) : currency);
  for (auto& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return code;
}
}  // namespace

// Without fraction digits the amount goes up to the next whole unit: 12.10 in USD shows as 13, not
// 12.
std::string CurrencyFormatterImpl::format(const Decimal& amount, bool fractionDigits, std::string_view currency) const {
  const std::string code = currencyCode(currency);
  return formatWithDigits(amount, fractionDigits ? platform::payment::minorUnitOf(code).shownDigits : 0, code);
}

std::string CurrencyFormatterImpl::formatExact(const Decimal& amount, std::string_view currency) const {
  const std::string code = currencyCode(currency);
  const std::string text = amount.toString();
  const auto point = text.find('.');
  // Counts the decimals in the text. In dollars, 1.234 has three, so max(2, min(3, 6)) shows
  // three; 5 has none and shows two; eight decimals are held to six.
  const int fraction = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  constexpr int kFinest = 6;
  return formatWithDigits(amount, std::max(platform::payment::minorUnitOf(code).shownDigits, std::min(fraction, kFinest)),
                          code);
}

std::string CurrencyFormatterImpl::formatWithDigits(const Decimal& amount, int digits, std::string_view code) const {
  using namespace icu::number;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString isoCode = icu::UnicodeString::fromUTF8(icu::StringPiece(code.data(), int32_t(code.size())));
  const icu::CurrencyUnit unit(isoCode.getTerminatedBuffer(), status);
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
  // Tested after the block above because toString can fail too. This fallback works from minor
  // units, so `digits` has no effect on it.
  if (U_FAILURE(status) || out.empty())
    return platform::payment::amountText(platform::payment::minorUnits(text, code).value_or(0), std::string(code));
  return out;
}

std::int64_t DecimalToCentConverterImpl::cents(const Decimal& amount, std::string_view currency) const {
  // Rounded up, as shown: never less than the price.
  return platform::payment::minorUnits(amount.toString(), currency).value_or(0);
}

}  // namespace tavrine
