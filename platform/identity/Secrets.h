#pragma once
// Password hashes, token signatures and random tokens (libsodium). Pure
// apart from the secure random source; safe for concurrent use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::identity {

// Argon2id cost. `interactive` is the default; tests use `minimum` to stay fast.
struct PasswordHashCost {
  unsigned long long opsLimit;
  std::size_t memLimit;
  static PasswordHashCost interactive();
  static PasswordHashCost minimum();
};

// The Argon2id hash of `password` with a fresh salt, in libsodium's encoded
// form (algorithm, cost and salt included).
std::string hashPassword(std::string_view password, PasswordHashCost cost);
bool verifyPassword(std::string_view encodedHash, std::string_view password);

// `bytes` random bytes as base64url text without padding.
std::string randomToken(std::size_t bytes = 32);
// Six random decimal digits, drawn without bias.
std::string randomDigits(std::size_t count = 6);
// The SHA-256 of `secret` in hexadecimal: how stored tokens and codes are keyed.
std::string secretDigest(std::string_view secret);

std::string base64UrlEncode(std::string_view bytes);
std::optional<std::string> base64UrlDecode(std::string_view text);

// Ed25519 signatures of short-lived ID tokens, in the compact JWS form
// "<header>.<payload>.<signature>" with the algorithm "EdDSA".
class TokenSigner {
 public:
  // A new key pair.
  TokenSigner();
  // A key pair from its 64-byte secret key; throws std::invalid_argument.
  explicit TokenSigner(std::string_view secretKey);

  const std::string& secretKey() const { return secretKey_; }
  std::string sign(std::string_view payloadJson) const;
  // The payload when the signature is this signer's and the form is sound.
  std::optional<std::string> verify(std::string_view token) const;

 private:
  std::string secretKey_;
  std::string publicKey_;
};

}  // namespace platform::identity
