#include "Tavrine/shared/TextUtils.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstring>
#include <memory>

#include "Tavrine/shared/IcuUtf8.h"
#include "platform/crypto/Crypto.h"

namespace tavrine {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

constexpr std::array<std::int64_t, 670> makePrimes() {
  std::array<std::int64_t, 670> primes{};
  std::size_t count = 0;
  for (std::int64_t n = 2; count < primes.size(); ++n) {
    bool prime = true;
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

bool isWhiteOrNewline(UChar32 c) { return u_isUWhiteSpace(c) || c == 0x85 || c == 0x2028 || c == 0x2029; }

}  // namespace

bool isBlank(std::string_view text) { return trimmingWhiteSpaceAndNewlines(text).empty(); }

std::string_view trimmingWhiteSpaceAndNewlines(std::string_view text) {
  const auto length = static_cast<std::int32_t>(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::int32_t begin = 0;
  while (begin < length) {
    std::int32_t next = begin;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !isWhiteOrNewline(c)) break;
    begin = next;
  }
  std::int32_t end = length;
  while (end > begin) {
    std::int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, begin, previous, c);
    if (c < 0 || !isWhiteOrNewline(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

namespace {

// Ids must be unique and hard to guess, not secret: a generator of each
// thread's own (xoshiro256**), seeded once from the operating system's secure
// source, draws them without a system call per id.
class IdGenerator {
 public:
  IdGenerator() {
    const auto seed = platform::crypto::randomBytes(sizeof state_);
    std::memcpy(state_, seed.data(), sizeof state_);
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;  // the one state it cannot leave
  }
  std::uint64_t next() {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t state_[4];
};

}  // namespace

std::string randomAlphanumericString(std::size_t length) {
  static_assert(kAlphabet.size() == 62);
  thread_local IdGenerator generator;
  std::string out(length, '\0');
  // Six bits a character; the two values past the alphabet are drawn again,
  // which keeps every character equally likely.
  std::size_t filled = 0;
  while (filled < length) {
    std::uint64_t bits = generator.next();
    for (int k = 0; k < 10 && filled < length; ++k, bits >>= 6) {
      const auto index = static_cast<std::size_t>(bits & 63);
      if (index < kAlphabet.size()) out[filled++] = kAlphabet[index];
    }
  }
  return out;
}

std::string randomDocumentId() { return randomAlphanumericString(20); }

const std::array<std::int64_t, 670>& firstPrimeNumbersUptoFiveThousand() { return kPrimes; }

std::string TextUtilsImpl::randomAlphanumericString(std::size_t length) const {
  return tavrine::randomAlphanumericString(length);
}

std::string TextUtilsImpl::randomDocumentId() const { return tavrine::randomDocumentId(); }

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
    std::int64_t code = -1;
    const std::int32_t units = end - start;
    if (units == 1 && unicode.charAt(start) < 128) {
      code = unicode.charAt(start);
    } else if (units == 2 && unicode.charAt(start) == u'\r' && unicode.charAt(start + 1) == u'\n') {
      code = 10;
    }
    const auto i = static_cast<std::int64_t>(position);
    sum += code >= 0 ? prime * code + i + 47 : prime * 19 + i + 17;
    ++position;
  }
  return sum;
}

std::string truncatedToCharacters(std::string_view text, std::size_t maxCharacters) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A byte that does not continue a sequence starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == maxCharacters)
      return std::string(text.substr(0, i));
  }
  return std::string(text);
}

}  // namespace tavrine
