/*
 * Draws one random byte per character from an injected source and maps it onto a 64-character
 * alphabet; hashes text to hexadecimal digits. A failing source returns a status number, which
 * leaves here as a NonceError.
 */
#include "Tavrine/modules/auth/sign_in/NonceProvider.h"

#include <sys/random.h>

#include <cerrno>
#include <vector>

#include "platform/crypto/Crypto.h"

namespace tavrine {

static_assert(NonceProviderImpl::alphabet.size() == 64);

// The base is built before the members, so it still reads both arguments before they are moved
// from.
NonceError::NonceError(std::string domain, int code, std::map<std::string, std::string> userInfo)
    : std::runtime_error(userInfo.count("errorMessage") ? userInfo.at("errorMessage") : domain),
      domain_(std::move(domain)),
      code_(code),
      userInfo_(std::move(userInfo)) {}

NonceProviderImpl::RandomSource NonceProviderImpl::systemRandom() {
  return [](std::span<std::uint8_t> buffer) {
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from `filled`.
    while (filled < buffer.size()) {
      const ssize_t got = ::getrandom(buffer.data() + filled, buffer.size() - filled, 0);
      if (got < 0) {
        if (errno == EINTR) continue;
        return errno == 0 ? -1 : errno;
      }
      filled += static_cast<std::size_t>(got);
    }
    return 0;
  };
}

NonceProviderImpl::NonceProviderImpl(RandomSource randomSource) : randomSource_(std::move(randomSource)) {}

std::string NonceProviderImpl::randomNonceString(int length) const {
  if (length < 1) throw std::invalid_argument("a nonce has at least one character");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  const int status = randomSource_(bytes);
  if (status != 0) {
    throw NonceError("SecRandomCopyBytes", 623,
                     {{"errorMessage", "Unable to generate nonce. SecRandomCopyBytes failed with OSStatus " +
                                           std::to_string(status)}});
  }
  std::string nonce;
  nonce.reserve(bytes.size());
  // 256 is four times 64, so the remainder favours no character. Byte 200 gives 200 % 64 = 8, the
  // character '8'.
  for (std::uint8_t byte : bytes) nonce += alphabet[byte % alphabet.size()];
  return nonce;
}

std::string ShaHasherImpl::sha256Hex(std::string_view text) const {
  return platform::crypto::toHex(platform::crypto::sha256(platform::crypto::asBytes(text)));
}

}  // namespace tavrine
