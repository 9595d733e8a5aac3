#pragma once
// Cryptographic primitives (OpenSSL 3 underneath). Every function is pure or
// draws from the operating system's secure generator; all are safe for
// concurrent use. Byte buffers are std::vector<std::uint8_t>; text inputs are
// taken as their UTF-8 bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::crypto {

using Bytes = std::vector<std::uint8_t>;

inline std::span<const std::uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string toString(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// `count` bytes from the secure generator. Throws std::runtime_error when the
// generator fails (it does not on a working system).
Bytes randomBytes(std::size_t count);

// `length` characters drawn uniformly from `alphabet` (its UTF-8 characters,
// each counted once per occurrence). Rejection sampling keeps the draw
// unbiased for any alphabet size. Throws std::invalid_argument for an empty
// alphabet or one that is not valid UTF-8.
std::string randomString(std::size_t length, std::string_view alphabet);

// Digests: 32 bytes for SHA-256, 20 for HMAC-SHA-1.
Bytes sha256(std::span<const std::uint8_t> data);
Bytes hmacSha1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
Bytes hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

// Lower-case hexadecimal text of `bytes`.
std::string toHex(std::span<const std::uint8_t> bytes);

// AES in CBC mode with PKCS#7 padding. The key size picks the variant
// (16, 24 or 32 bytes); the vector is one 16-byte block.
enum class CipherOperation { encrypt, decrypt };

enum class CipherStatus : int {
  success = 0,
  invalidKeySize = 1,
  invalidIvSize = 2,
  // Decrypt input that is not a whole number of blocks.
  alignmentError = 3,
  // Decrypt input whose padding is wrong (bad key, vector or data).
  decodeError = 4,
  internalError = 5,
};

struct CipherResult {
  CipherStatus status = CipherStatus::internalError;
  Bytes bytes;  // empty unless status is success
  bool ok() const { return status == CipherStatus::success; }
};

CipherResult aesCbc(CipherOperation operation, std::span<const std::uint8_t> key,
                    std::span<const std::uint8_t> iv, std::span<const std::uint8_t> input);

// Standard Base64 (RFC 4648, with padding).
std::string base64Encode(std::span<const std::uint8_t> data);
inline std::string base64Encode(std::string_view text) { return base64Encode(asBytes(text)); }

// Strict decoding: the length must be a multiple of 4, padding only at the end,
// no characters outside the alphabet (white space included) and no stray bits
// in the last character. Gives nothing on any such error.
std::optional<Bytes> base64Decode(std::string_view text);

}  // namespace platform::crypto
