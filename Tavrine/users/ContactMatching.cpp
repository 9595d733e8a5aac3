/*
 * Compares e-mail addresses and phone numbers in a normalised form and lists the spellings a query
 * should ask for. Identical texts match before any normalising, so even unreadable phone numbers
 * equal themselves.
 */
#include "Tavrine/users/ContactMatching.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Tavrine/users/PhoneNumberPresenter.h"

namespace tavrine {

std::string lowercasedEmail(std::string_view email) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(email.data(), static_cast<int32_t>(email.size())));
  // The root locale keeps the result independent of the user's language. Under Turkish rules "I"
  // would become a dotless "ı".
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool sameEmail(std::string_view a, std::string_view b) { return a == b || lowercasedEmail(a) == lowercasedEmail(b); }

bool samePhoneNumber(std::string_view storedA, std::string_view storedB) {
  if (storedA == storedB) return true;
  const auto a = e164PhoneNumber(storedA);
  const auto b = e164PhoneNumber(storedB);
  // Both numbers must be readable; two failed parses do not count as a match.
  return a && b && *a == *b;
}

std::vector<std::string> emailQueryValues(const std::string& email) {
  std::vector<std::string> values{email};
  // The given spelling stays first, and an address already in lower case yields one value.
  if (auto lower = lowercasedEmail(email); lower != email) values.push_back(std::move(lower));
  return values;
}

std::vector<std::string> phoneQueryValues(const std::string& storedPhoneNumber) {
  std::vector<std::string> values{storedPhoneNumber};
  if (auto canonical = canonicalStoredPhoneNumber(storedPhoneNumber); canonical && *canonical != storedPhoneNumber) {
    values.push_back(std::move(*canonical));
  }
  return values;
}

}  // namespace tavrine
