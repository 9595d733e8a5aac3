#include <gtest/gtest.h>

#include <optional>

#include "platform/payment/MinimumCharge.h"
#include "platform/payment/Money.h"

namespace platform::payment {
namespace {

// A currency of each kind: two decimals, none, three (charged to the ten), and
// one the service takes in hundredths of whole units.
TEST(PaymentAmounts, AmountsRoundUpToEachCurrencysMinorUnit) {
  struct Case {
    const char* text;
    const char* currency;
    std::optional<std::int64_t> units;
    const char* shown;  // the units as text
  };
  const Case cases[] = {
      {"12.50", "USD", 1250, "12.50 USD"},  {"10.005", "usd", 1001, "10.01 USD"}, {"10.0049", "EUR", 1001, "10.01 EUR"},
      {"0.1", "CAD", 10, "0.10 CAD"},       {"7", "USD", 700, "7.00 USD"},        {"19.999", "USD", 2000, "20.00 USD"},
      {"3", "JPY", 3, "3 JPY"},             {"1.2", "jpy", 2, "2 JPY"},           {"50000", "KRW", 50000, "50000 KRW"},
      {"5.124", "KWD", 5130, "5.130 KWD"},  {"5.12", "KWD", 5120, "5.120 KWD"},   {"0.0001", "BHD", 10, "0.010 BHD"},
      {"5", "ISK", 500, "5 ISK"},           {"5.01", "ISK", 600, "6 ISK"},        {"0.005", "XYZ", 1, "0.01 XYZ"},
      {"", "USD", std::nullopt, ""},        {"abc", "USD", std::nullopt, ""},     {"1.", "USD", std::nullopt, ""},
      {"1,50", "USD", std::nullopt, ""},    {"1e3", "JPY", std::nullopt, ""},     {"+1", "USD", std::nullopt, ""},
      {"99999999999999999", "USD", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.currency);
    EXPECT_EQ(minorUnits(c.text, c.currency), c.units);
    if (c.units) {
      EXPECT_EQ(amountText(*c.units, c.currency), c.shown);
    }
  }
  // Millionths, as the translation service's prices are summed.
  EXPECT_EQ(minorUnitsOfMillionths(3'000'000, "jpy"), 3);
  EXPECT_EQ(minorUnitsOfMillionths(3 * 175'000, "usd"), 53);
  EXPECT_EQ(minorUnitsOfMillionths(5'124'000, "kwd"), 5130);
  EXPECT_EQ(minorUnitsOfMillionths(0, "usd"), 0);
  EXPECT_EQ(decimalText(-1250, "usd"), "-12.50");
  // The least charges are in the same units: 50 yen, 50 cents, 175 forints.
  EXPECT_EQ(amountText(*minimumChargeCents("jpy"), "jpy"), "50 JPY");
  EXPECT_EQ(amountText(*minimumChargeCents("usd"), "usd"), "0.50 USD");
  EXPECT_EQ(amountText(*minimumChargeCents("huf"), "huf"), "175.00 HUF");
}

}  // namespace
}  // namespace platform::payment
