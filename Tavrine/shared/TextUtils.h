#pragma once
// Random identifiers, the deterministic prime text hash and the blank test.
// All pure (apart from the random ids); safe from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrine {

// True when `text` (UTF-8) is empty after trimming Unicode white space and
// line separators at both ends. The one blank test of the program.
bool isBlank(std::string_view text);
// `text` without those characters at either end.
std::string_view trimmingWhiteSpaceAndNewlines(std::string_view text);
// At most `maxCharacters` code points of `text` (UTF-8), never cutting one in two.
std::string truncatedToCharacters(std::string_view text, std::size_t maxCharacters);
// The opposite of isBlank: something besides white space and line breaks.
inline bool isNotBlank(std::string_view text) { return !isBlank(text); }
// An optional text input: true when absent or blank.
inline bool optionalStringIsNilOrBlank(const std::optional<std::string>& text) { return !text || isBlank(*text); }
// Any character at all, white space included.
inline bool isNotEmpty(std::string_view text) { return !text.empty(); }
// Every byte below 0x80: the text needs no Unicode handling.
inline bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// `length` characters drawn uniformly from A-Z, a-z, 0-9 by a fast generator
// seeded from the secure source: fit for ids, not for secrets.
std::string randomAlphanumericString(std::size_t length);
// 20 such characters: the form of a database document id.
std::string randomDocumentId();

// The first 670 primes, 2 .. 5003 (5003 is the first prime above 5000).
const std::array<std::int64_t, 670>& firstPrimeNumbersUptoFiveThousand();

class TextUtils {
 public:
  virtual ~TextUtils() = default;
  virtual std::string randomAlphanumericString(std::size_t length) const = 0;
  virtual std::string randomDocumentId() const = 0;
  // Same text, same value, on every machine; never negative.
  virtual std::int64_t primeHash(std::string_view text) const = 0;
};

class TextUtilsImpl : public TextUtils {
 public:
  std::string randomAlphanumericString(std::size_t length) const override;
  std::string randomDocumentId() const override;
  std::int64_t primeHash(std::string_view text) const override;

  const std::array<std::int64_t, 670>& firstPrimeNumbersUptoFiveThousand() const {
    return tavrine::firstPrimeNumbersUptoFiveThousand();
  }

  // The prime of position `i` of the hash and the avatar cell map.
  static std::int64_t primeAt(std::size_t i);
};

}  // namespace tavrine
