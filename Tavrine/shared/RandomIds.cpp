#include "Tavrine/shared/RandomIds.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/crypto/Crypto.h"

namespace tavrine {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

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

}  // namespace tavrine
