/*
 * Turns decimal text or millionths into whole minor units and minor units back into text. Each
 * conversion first asks minorUnitOf for the currency's decimals, step and shown decimals, then
 * works in 64-bit integers, so no floating-point error enters an amount. Rounding goes up to the
 * step, as a last action after the units are complete.
 */
#include "platform/payment/Money.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <utility>

namespace platform::payment {

namespace {

std::string upper(std::string_view code) {
  std::string out(code);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::int64_t pow10(int n) {
  std::int64_t out = 1;
  while (n-- > 0) out *= 10;
  return out;
}

// Up to the next multiple of `step`; `value` is not negative.
std::int64_t roundedUp(std::int64_t value, std::int64_t step) { return (value + step - 1) / step * step; }

}  // namespace

MinorUnit minorUnitOf(std::string_view currency) {
  // The service's table of currencies whose minor unit is not the hundredth.
  static constexpr std::array<std::string_view, 16> kZeroDecimal{"BIF", "CLP", "DJF", "GNF", "JPY", "KMF", "KRW", "MGA",
                                                                 "PYG", "RWF", "UGX", "VND", "VUV", "XAF", "XOF", "XPF"};
  static constexpr std::array<std::string_view, 5> kThreeDecimal{"BHD", "JOD", "KWD", "OMR", "TND"};
  const std::string code = upper(currency);
  for (auto c : kZeroDecimal)
    if (c == code) return {0, 1, 0};
  for (auto c : kThreeDecimal)
    if (c == code) return {3, 10, 3};
  // Hundredths in the service's interface, whole krónur only.
  if (code == "ISK") return {2, 100, 0};
  // The defaults of MinorUnit: two decimals, step 1, two shown.
  return {};
}

std::optional<std::int64_t> minorUnits(std::string_view text, std::string_view currency) {
  const MinorUnit unit = minorUnitOf(currency);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  auto digits = [](std::string_view part) {
    for (char c : part)
      if (c < '0' || c > '9') return false;
    return true;
  };
  // An empty part passes `digits`, so emptiness is tested apart: "1." and ".5" are refused here. A
  // second point lands in `fraction` and fails as a non-digit.
  if (whole.empty() || !digits(whole) || !digits(fraction) || (point != std::string_view::npos && fraction.empty()))
    return std::nullopt;
  const std::int64_t scale = pow10(unit.digits);
  // Tested after each digit, this bound keeps the next `units * 10 + 9` in range, and leaves room
  // for a scale of up to 1000, the fraction and the rounding.
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 10000;
  std::int64_t units = 0;
  for (char c : whole) {
    units = units * 10 + (c - '0');
    if (units > kLimit) return std::nullopt;
  }
  units *= scale;
  // Set by a non-zero digit beyond the currency's decimals: "10.005" in USD gives 1000 and a
  // remainder, so 1001. A negative amount drops it, as -1000 is already the larger value.
  bool remainder = false;
  for (std::size_t i = 0; i < fraction.size(); ++i) {
    if (static_cast<int>(i) < unit.digits)
      units += (fraction[i] - '0') * pow10(unit.digits - 1 - static_cast<int>(i));
    else if (fraction[i] != '0')
      remainder = true;
  }
  // Up, towards the larger amount: never less than what is owed.
  if (negative) return -(units - units % unit.step);
  return roundedUp(units + (remainder ? 1 : 0), unit.step);
}

std::int64_t minorUnitsOfMillionths(std::int64_t millionths, std::string_view currency) {
  const MinorUnit unit = minorUnitOf(currency);
  const std::int64_t per = pow10(6 - unit.digits);
  // Rounded twice, to a whole unit and then to the step: 525000 in USD is 52.5 cents, so 53;
  // 5124000 in KWD is 5124, so 5130. Both count on an amount that is not negative.
  return roundedUp((millionths + per - 1) / per, unit.step);
}

std::string decimalText(std::int64_t amount, std::string_view currency) {
  const MinorUnit unit = minorUnitOf(currency);
  const bool negative = amount < 0;
  // Negated as unsigned, because the lowest int64 has no positive counterpart.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  const auto scale = static_cast<std::uint64_t>(pow10(unit.digits));
  std::string fraction = unit.digits ? std::to_string(magnitude % scale) : std::string();
  // Leading zeros lost by to_string come back: 1205 in USD has the fraction "5", which must read
  // "05".
  fraction.insert(0, static_cast<std::size_t>(unit.digits) - fraction.size(), '0');
  // The shown decimals, unless the amount holds a fraction beyond them.
  std::size_t shown = static_cast<std::size_t>(unit.shownDigits);
  while (fraction.size() > shown && fraction.back() == '0') fraction.pop_back();
  // ISK shows no decimals: 600 loses both zeros and reads "6", while 650 keeps its "5" and reads
  // "6.5".
  fraction.resize(std::max(fraction.size(), shown), '0');
  return (negative ? "-" : "") + std::to_string(magnitude / scale) + (fraction.empty() ? "" : "." + fraction);
}

std::string amountText(std::int64_t amount, std::string_view currency) {
  return decimalText(amount, currency) + " " + upper(currency);
}

}  // namespace platform::payment
