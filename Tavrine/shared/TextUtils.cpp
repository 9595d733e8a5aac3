/*
 * Computes a text hash from a prime table built at compile time and forwards the random ids to the
 * free functions. primeHash walks the text by user-perceived characters and weights each by the
 * prime that primeAt picks for its position. A change to the table, the index formula or the added
 * constants changes the hash of existing texts.
 */
#include "Tavrine/shared/TextUtils.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

#include "Tavrine/shared/IcuUtf8.h"
#include "Tavrine/shared/RandomIds.h"

namespace tavrine {

namespace {

constexpr std::array<std::int64_t, 670> makePrimes() {
  std::array<std::int64_t, 670> primes{};
  std::size_t count = 0;
  for (std::int64_t n = 2; count < primes.size(); ++n) {
    bool prime = true;
    // Divisors up to the square root suffice: 9 is caught by 3, since 3 * 3 <= 9. The count bound
    // keeps the loop off unfilled slots, whose zeros would make the remainder undefined.
    for (std::size_t k = 0; k < count && primes[k] * primes[k] <= n; ++k) {
      if (n % primes[k] == 0) {
        prime = false;
        break;
      }
    }
    if (prime) primes[count++] = n;
  }
  return primes;
}

constexpr std::array<std::int64_t, 670> kPrimes = makePrimes();
static_assert(kPrimes[669] == 5003 && kPrimes[668] == 4999);

}  // namespace

const std::array<std::int64_t, 670>& firstPrimeNumbersUptoFiveThousand() { return kPrimes; }

std::string TextUtilsImpl::randomAlphanumericString(std::size_t length) const {
  return tavrine::randomAlphanumericString(length);
}

std::string TextUtilsImpl::randomDocumentId() const { return tavrine::randomDocumentId(); }

// The slot is 669 % i: position 5 gives slot 4, the prime 11, and positions from 670 on give the
// last slot. Position 0 is handled apart because a remainder by zero is undefined.
std::int64_t TextUtilsImpl::primeAt(std::size_t i) {
  if (i == 0) return kPrimes[0];
  return kPrimes[(kPrimes.size() - 1) % i];
}

std::int64_t TextUtilsImpl::primeHash(std::string_view text) const {
  if (text.empty()) return 0;
  const icu::UnicodeString unicode = fromUtf8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  std::int64_t sum = 0;
  if (U_FAILURE(status)) return sum;
  it->setText(unicode);
  std::size_t position = 0;
  for (std::int32_t start = it->first(), end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    const std::int64_t prime = primeAt(position);
    // -1 marks a character without a code, because 0 is itself a valid code, that of the zero
    // character.
    std::int64_t code = -1;
    const std::int32_t units = end - start;
    if (units == 1 && unicode.charAt(start) < 128) {
      code = unicode.charAt(start);
    } else if (units == 2 && unicode.charAt(start) == u'\r' && unicode.charAt(start + 1) == u'\n') {
      code = 10;
    }
    const auto i = static_cast<std::int64_t>(position);
    // For "ab" the terms are 2 * 97 + 0 + 47 = 241 and 2 * 98 + 1 + 47 = 244, together 485.
    // Characters without a code count alike, so two texts that differ only in such characters at
    // the same positions share a hash.
    sum += code >= 0 ? prime * code + i + 47 : prime * 19 + i + 17;
    ++position;
  }
  return sum;
}

}  // namespace tavrine
