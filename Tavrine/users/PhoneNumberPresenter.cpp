#include "Tavrine/users/PhoneNumberPresenter.h"

#include <phonenumbers/phonenumberutil.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/Constants.h"

namespace tavrine {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// Returns at least one part, so callers may read parts[0] even for empty input. The parts are
// views into the caller's text and must not outlive it. The separator must not be empty, or the
// loop would find it at position 0 forever.
std::vector<std::string_view> splitStored(std::string_view stored) {
  std::vector<std::string_view> parts;
  const std::string_view separator = compositeIdSeparator;
  while (true) {
    const auto at = stored.find(separator);
    parts.push_back(stored.substr(0, at));
    if (at == std::string_view::npos) break;
    stored.remove_prefix(at + separator.size());
  }
  return parts;
}

std::string removingAll(std::string_view text, std::string_view what) {
  std::string out;
  while (true) {
    const auto at = text.find(what);
    out += text.substr(0, at);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + what.size());
  }
  return out;
}

// A full parse: the number must be of a known type, not merely well formed.
bool parseValid(const PhoneNumberUtil& util, const std::string& text, const std::string& region, PhoneNumber* number) {
  if (util.Parse(text, region, number) != PhoneNumberUtil::NO_PARSING_ERROR) return false;
  return util.GetNumberType(*number) != PhoneNumberUtil::UNKNOWN;
}

// A locale without a country gives an empty text, which is replaced by "US".
std::string defaultRegion() {
  const char* country = icu::Locale::getDefault().getCountry();
  return country && *country ? country : "US";
}

// The fallback: first three and last character visible, counted as
// user-perceived characters.
std::string maskPlainly(std::string_view stored) {
  // Separators and spaces go first, so they do not count towards the visible characters.
  std::string text = removingAll(removingAll(stored, compositeIdSeparator), " ");
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return text;
  breaks->setText(unicode);
  std::vector<std::int32_t> bounds;
  for (auto b = breaks->first(); b != icu::BreakIterator::DONE; b = breaks->next()) bounds.push_back(b);
  // The iterator gives one boundary more than there are characters, so 8 boundaries mean 7
  // characters.
  const std::size_t count = bounds.empty() ? 0 : bounds.size() - 1;
  // Up to five characters come back as they are. From six on the middle is masked: "1234567"
  // becomes "123XXX7".
  if (count <= 5) return text;
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i < 3 || i == count - 1) {
      unicode.tempSubStringBetween(bounds[i], bounds[i + 1]).toUTF8String(out);
    } else {
      out += 'X';
    }
  }
  return out;
}

}  // namespace

std::string PhoneNumberPresenterImpl::presentablePhoneNumber(std::string_view dialingCode, std::string_view number) const {
  const std::string codeDigits = removingAll(dialingCode, "+");
  if (codeDigits.empty()) return std::string(number);
  const std::string plain = codeDigits + std::string(number);
  int callingCode = 0;
  for (char c : codeDigits) {
    // The limit is tested before multiplying. The largest value let through is 100000, which grows
    // to at most 1000009, so the int cannot overflow.
    if (c < '0' || c > '9' || callingCode > 100000) return plain;
    callingCode = callingCode * 10 + (c - '0');
  }
  std::string region;
  PhoneNumberUtil::GetInstance()->GetRegionCodeForCountryCode(callingCode, &region);
  // "ZZ" is the library's code for an unknown region.
  if (region.empty() || region == "ZZ") return plain;
  PhoneNumber parsed;
  // The text has no leading plus, so the region found from the calling code tells the library how
  // to read it.
  if (!parseValid(*PhoneNumberUtil::GetInstance(), plain, region, &parsed)) return plain;
  std::string formatted;
  PhoneNumberUtil::GetInstance()->Format(parsed, PhoneNumberUtil::INTERNATIONAL, &formatted);
  return formatted;
}

std::string PhoneNumberPresenterImpl::presentablePhoneNumber(std::string_view storedPhoneNumber) const {
  const auto parts = splitStored(storedPhoneNumber);
  // Without a separator the whole text is taken as the dialling code and the number is empty.
  return presentablePhoneNumber(parts[0], parts.size() > 1 ? parts[1] : std::string_view());
}

std::optional<std::string> e164PhoneNumber(std::string_view storedPhoneNumber) {
  const auto parts = splitStored(storedPhoneNumber);
  if (parts.size() < 2) return std::nullopt;
  const std::string codeDigits = removingAll(parts[0], "+");
  if (codeDigits.empty()) return std::nullopt;
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  PhoneNumber parsed;
  // The leading plus makes the text international, so no real region is needed. Only parsing is
  // required here, not a known number type as in parseValid().
  if (util.Parse("+" + codeDigits + std::string(parts[1]), "ZZ", &parsed) != PhoneNumberUtil::NO_PARSING_ERROR) {
    return std::nullopt;
  }
  std::string out;
  util.Format(parsed, PhoneNumberUtil::E164, &out);
  return out;
}

std::optional<std::string> canonicalStoredPhoneNumber(std::string_view storedPhoneNumber) {
  const auto parts = splitStored(storedPhoneNumber);
  if (parts.size() < 2) return std::nullopt;
  const std::string codeDigits = removingAll(parts[0], "+");
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  PhoneNumber parsed;
  if (codeDigits.empty() ||
      util.Parse("+" + codeDigits + std::string(parts[1]), "ZZ", &parsed) != PhoneNumberUtil::NO_PARSING_ERROR) {
    return std::nullopt;
  }
  std::string national;
  util.GetNationalSignificantNumber(parsed, &national);
  // The code is taken from the parsed number, not from the stored part. A stored code of +1242
  // comes back as +1, with 242 at the front of the national number.
  return "+" + std::to_string(parsed.country_code()) + std::string(compositeIdSeparator) + national;
}

std::string PhoneNumberObfuscatorImpl::obfuscate(std::string_view storedPhoneNumber) const {
  if (isBlank(storedPhoneNumber)) return "";
  const auto parts = splitStored(storedPhoneNumber);
  if (parts.size() != 2) return maskPlainly(storedPhoneNumber);
  PhoneNumber parsed;
  if (!parseValid(*PhoneNumberUtil::GetInstance(), std::string(parts[0]) + std::string(parts[1]), defaultRegion(), &parsed)) {
    return maskPlainly(storedPhoneNumber);
  }
  std::string formatted;
  PhoneNumberUtil::GetInstance()->Format(parsed, PhoneNumberUtil::INTERNATIONAL, &formatted);

  std::string out;
  // Everything up to the first blank after the plus is copied as it stands, so the calling code
  // remains readable and its digits are not counted.
  bool inCallingCode = true;
  bool sawPlus = false;
  int digits = 0;
  for (std::size_t i = 0; i < formatted.size(); ++i) {
    const char c = formatted[i];
    if (inCallingCode) {
      out += c;
      if (c == '+') sawPlus = true;
      if (sawPlus && (c == ' ' || c == '\t')) inCallingCode = false;
      continue;
    }
    if (c >= '0' && c <= '9') {
      ++digits;
      // The first two digits after the calling code and a digit at the very end stay visible;
      // punctuation is kept. "+1 202-555-0143" becomes "+1 20X-XXX-XXX3".
      out += (digits <= 2 || i == formatted.size() - 1) ? c : 'X';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tavrine
