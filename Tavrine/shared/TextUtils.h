#pragma once
// The deterministic prime text hash and the random ids behind one interface,
// for the objects that are handed them. Safe from any thread.
// The blank test is in BlankText.h, code point cuts in Utf8Text.h, the free
// random id functions in RandomIds.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrine {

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
