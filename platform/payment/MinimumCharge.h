#pragma once
// The least amount the card-payment service charges in a currency, in its
// smallest unit, by the service's published table; none for a currency the
// table does not name (the service then decides). The backend refuses an
// authorisation below it and the order screens say so before payment.

#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace platform::payment {

inline std::optional<std::int64_t> minimumChargeCents(std::string_view currency) {
  static constexpr std::array<std::pair<std::string_view, std::int64_t>, 24> kMinimum{{
      {"aed", 200},  {"aud", 50},  {"bgn", 100}, {"brl", 50},  {"cad", 50},   {"chf", 50},
      {"czk", 1500}, {"dkk", 250}, {"eur", 50},  {"gbp", 30},  {"hkd", 400},  {"huf", 17500},
      {"inr", 50},   {"jpy", 50},  {"mxn", 1000}, {"myr", 200}, {"nok", 300},  {"nzd", 50},
      {"pln", 200},  {"ron", 200}, {"sek", 300}, {"sgd", 50},  {"thb", 1000}, {"usd", 50},
  }};
  if (currency.size() != 3) return std::nullopt;
  char lower[3];
  for (std::size_t i = 0; i < 3; ++i) lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(currency[i])));
  for (const auto& [code, cents] : kMinimum)
    if (code == std::string_view(lower, 3)) return cents;
  return std::nullopt;
}

}  // namespace platform::payment
