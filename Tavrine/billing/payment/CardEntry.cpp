#include "Tavrine/billing/payment/CardEntry.h"

#include <cctype>

namespace tavrine {

namespace {

std::optional<std::string> digitsOf(std::string_view typed, bool allowSeparators) {
  std::string digits;
  for (char c : typed) {
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    else if (!(allowSeparators && (c == ' ' || c == '-'))) return std::nullopt;
  }
  return digits;
}

bool passesLuhn(const std::string& digits) {
  int sum = 0;
  bool doubled = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int d = *it - '0';
    if (doubled) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

}  // namespace

std::variant<platform::payment::CardDetails, CardEntryError> validateCardEntry(std::string_view number,
                                                                               std::string_view expiry,
                                                                               std::string_view cvc, int year,
                                                                               int month) {
  const auto digits = digitsOf(trimmed(number), true);
  if (!digits || digits->size() < 12 || digits->size() > 19 || !passesLuhn(*digits))
    return CardEntryError{"invalid_card_number"};
  const std::string e = trimmed(expiry);
  const auto slash = e.find('/');
  int expMonth = 0, expYear = 0;
  if (slash == std::string::npos) return CardEntryError{"invalid_card_expiry"};
  const auto m = digitsOf(trimmed(e.substr(0, slash)), false);
  const auto y = digitsOf(trimmed(e.substr(slash + 1)), false);
  if (!m || !y || m->empty() || m->size() > 2 || (y->size() != 2 && y->size() != 4))
    return CardEntryError{"invalid_card_expiry"};
  expMonth = std::stoi(*m);
  expYear = std::stoi(*y);
  if (y->size() == 2) expYear += 2000;
  if (expMonth < 1 || expMonth > 12 || expYear < year || (expYear == year && expMonth < month) || expYear > year + 50)
    return CardEntryError{"invalid_card_expiry"};
  const auto code = digitsOf(trimmed(cvc), false);
  if (!code || code->size() < 3 || code->size() > 4) return CardEntryError{"invalid_card_cvc"};
  return platform::payment::CardDetails{*digits, expMonth, expYear, *code};
}

std::string groupedCardNumber(std::string_view typed) {
  std::string out;
  int n = 0;
  for (char c : typed) {
    if (!std::isdigit(static_cast<unsigned char>(c))) continue;
    if (n > 0 && n % 4 == 0) out += ' ';
    out += c;
    ++n;
  }
  return out;
}

}  // namespace tavrine
