#pragma once
// What the user types for a new card, checked before it goes to the payment
// service: the number (spaces and dashes allowed, 12 to 19 digits passing the
// Luhn check), the expiry "MM/YY" or "MM/YYYY" not before the current month,
// and a 3- or 4-digit security code. The result names the first bad field by
// its localization key. Pure functions; nothing is kept.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/payment/PaymentService.h"

namespace tavrine {

struct CardEntryError {
  std::string messageKey;  // "invalid_card_number", "invalid_card_expiry", "invalid_card_cvc"
  bool operator==(const CardEntryError&) const = default;
};

// `year` and `month` are today's (for the expiry check).
std::variant<platform::payment::CardDetails, CardEntryError> validateCardEntry(std::string_view number,
                                                                               std::string_view expiry,
                                                                               std::string_view cvc, int year,
                                                                               int month);

// The number as the form shows it while it is typed: groups of four digits.
std::string groupedCardNumber(std::string_view typed);

}  // namespace tavrine
