/*
 * Hashes passwords, makes random tokens and codes, and signs and checks ID tokens, on libsodium.
 * Each function that calls libsodium first runs initSodium, directly or through the base64
 * helpers, so callers need no set-up step. Signatures and random tokens leave as unpadded
 * base64url text. The signer encodes header and payload, signs that very text, and on the way back
 * checks the signature before it decodes the payload.
 */
#include "platform/identity/Secrets.h"

#include <sodium.h>

#include <stdexcept>

#include "platform/crypto/Crypto.h"

namespace platform::identity {

namespace {

// The function-local static makes this run once even when threads race for it; if it throws, the
// next call tries again. sodium_init gives 1 when it was already initialised, so only a negative
// result is a failure.
void initSodium() {
  static const bool ready = [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    return true;
  }();
  (void)ready;
}

// verify compares the decoded header with this text byte for byte, so changing even its key order
// would invalidate all tokens already signed.
const std::string kHeader = R"({"alg":"EdDSA","typ":"JWT"})";

}  // namespace

PasswordHashCost PasswordHashCost::interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}
PasswordHashCost PasswordHashCost::minimum() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

std::string hashPassword(std::string_view password, PasswordHashCost cost) {
  initSodium();
  char out[crypto_pwhash_STRBYTES];
  // The result is NUL-terminated text holding its own salt and cost. That is why verifyPassword
  // takes no cost, and why hashes made at another cost still verify.
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.opsLimit, cost.memLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  return out;
}

bool verifyPassword(std::string_view encodedHash, std::string_view password) {
  initSodium();
  const std::string hash(encodedHash);  // must be NUL-terminated
  // A malformed hash gives false, just as a wrong password does.
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string base64UrlEncode(std::string_view bytes) {
  initSodium();
  // The length macro counts a terminating NUL: 32 bytes need 43 characters, so the buffer starts
  // at 44 and is trimmed to 43 below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
  initSodium();
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Because `end` is passed, decoding stops at the first foreign character and still reports
  // success. Comparing `end` with the end of the text is what rejects input with something left
  // over, such as "=" padding.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::string randomToken(std::size_t bytes) {
  initSodium();
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  return base64UrlEncode(raw);
}

std::string randomDigits(std::size_t count) {
  initSodium();
  std::string out;
  // The digits are joined as text, so a code may start with 0 and still has `count` characters.
  for (std::size_t i = 0; i < count; ++i) out += static_cast<char>('0' + randombytes_uniform(10));
  return out;
}

std::string secretDigest(std::string_view secret) { return crypto::toHex(crypto::sha256(crypto::asBytes(secret))); }

TokenSigner::TokenSigner() {
  initSodium();
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  publicKey_.assign(reinterpret_cast<char*>(pk), sizeof pk);
  secretKey_.assign(reinterpret_cast<char*>(sk), sizeof sk);
  sodium_memzero(sk, sizeof sk);
}

TokenSigner::TokenSigner(std::string_view secretKey) {
  initSodium();
  // Must come before the key is used: libsodium reads a fixed number of bytes from the bare
  // pointer.
  if (secretKey.size() != crypto_sign_SECRETKEYBYTES) throw std::invalid_argument("bad signing key size");
  secretKey_.assign(secretKey);
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  crypto_sign_ed25519_sk_to_pk(pk, reinterpret_cast<const unsigned char*>(secretKey_.data()));
  publicKey_.assign(reinterpret_cast<char*>(pk), sizeof pk);
}

std::string TokenSigner::sign(std::string_view payloadJson) const {
  const std::string signingInput = base64UrlEncode(kHeader) + "." + base64UrlEncode(payloadJson);
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(signingInput.data()),
                       signingInput.size(), reinterpret_cast<const unsigned char*>(secretKey_.data()));
  return signingInput + "." + base64UrlEncode({reinterpret_cast<char*>(signature), sizeof signature});
}

std::optional<std::string> TokenSigner::verify(std::string_view token) const {
  const auto first = token.find('.');
  // With no first dot, `second` becomes npos too, so one test covers both cases. "a.b" and
  // "a.b.c.d" are both refused.
  const auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return std::nullopt;
  const auto header = base64UrlDecode(token.substr(0, first));
  if (!header || *header != kHeader) return std::nullopt;
  const auto signature = base64UrlDecode(token.substr(second + 1));
  // The check below reads crypto_sign_BYTES bytes whatever the string holds, so the size has to be
  // settled first.
  if (!signature || signature->size() != crypto_sign_BYTES) return std::nullopt;
  const std::string_view signingInput = token.substr(0, second);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                  reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size(),
                                  reinterpret_cast<const unsigned char*>(publicKey_.data())) != 0) {
    return std::nullopt;
  }
  // The payload is returned unparsed, so its expiry is for the caller to judge. In "aa.bbb.c" the
  // dots are at 2 and 6, which selects the 3 characters "bbb".
  return base64UrlDecode(token.substr(first + 1, second - first - 1));
}

}  // namespace platform::identity
