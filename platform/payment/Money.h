#pragma once
// Amounts of money in a currency's minor unit as the card-payment service
// takes them: the one rule for every price, hold, capture, least charge and
// text of an amount, in the program and in the backend. Most currencies have
// two decimals; the zero-decimal ones (JPY, KRW, ...) are charged in whole
// units, the three-decimal ones (BHD, KWD, ...) in thousandths whose last
// digit is 0, and ISK in hundredths of whole krónur. Texts show the decimals
// ISO 4217 gives the currency. Stateless; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::payment {

struct MinorUnit {
  int digits = 2;          // decimals of an amount as the service takes it
  std::int64_t step = 1;   // an amount the service takes is a multiple of it
  int shownDigits = 2;     // decimals a text shows (ISO 4217)
};

// By the three-letter code, in either case; two decimals for a code the
// service's table does not single out.
MinorUnit minorUnitOf(std::string_view currency);

// An exact decimal amount ("12.345", "3") in the currency's minor units, a
// remainder rounded up to its step, so never less than the amount; none for
// text that is no plain decimal number (digits, at most one point, a leading
// minus) or for an amount too large to hold.
std::optional<std::int64_t> minorUnits(std::string_view decimal, std::string_view currency);

// Millionths of the currency's unit in its minor units, rounded up to its step.
std::int64_t minorUnitsOfMillionths(std::int64_t millionths, std::string_view currency);

// The amount as a decimal with the currency's shown decimals ("12.50", "300",
// "5.120"); more when it holds a fraction they would hide.
std::string decimalText(std::int64_t minorUnits, std::string_view currency);
// The decimal and the upper-case code: "12.50 USD", "300 JPY".
std::string amountText(std::int64_t minorUnits, std::string_view currency);

}  // namespace platform::payment
