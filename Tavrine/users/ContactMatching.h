#pragma once
// How look-ups compare contact data: e-mail addresses without regard to
// letter case, phone numbers in E.164 form (the stored texts as they stand
// when the phone library cannot read them). Safe from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace tavrine {

std::string lowercasedEmail(std::string_view email);
bool sameEmail(std::string_view a, std::string_view b);
bool samePhoneNumber(std::string_view storedA, std::string_view storedB);
// The stored texts a query should ask for to find `value`: the value as
// given, then its lower-cased or canonical form when that differs.
std::vector<std::string> emailQueryValues(const std::string& email);
std::vector<std::string> phoneQueryValues(const std::string& storedPhoneNumber);

}  // namespace tavrine
