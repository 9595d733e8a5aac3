/*
 * Turns a textual key and vector into bytes and runs AES-CBC over a buffer through the platform's
 * crypto layer. Lengths are checked in characters here; the cipher itself judges the byte sizes.
 */
#include "Tavrine/shared/CipherHelper.h"

#include <unicode/utf8.h>

#include <cstdio>

#include "platform/crypto/Crypto.h"

namespace tavrine {

namespace {

// Characters (scalars) of valid UTF-8, or nothing.
std::optional<std::size_t> characterCount(std::string_view text) {
  std::size_t count = 0;
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  while (i < length) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // Malformed UTF-8 has no count, so the caller refuses it like a wrong length.
    if (c < 0) return std::nullopt;
    ++count;
  }
  return count;
}

}  // namespace

std::optional<std::pair<ByteBuffer, ByteBuffer>> makeAesKeyAndIv(std::string_view key, std::string_view iv) {
  const auto keyLength = characterCount(key);
  // The key is checked first: when both inputs are bad, only the key's line is printed.
  if (!keyLength || (*keyLength != 16 && *keyLength != 32)) {
    std::puts("Error: Failed to set a key.");
    return std::nullopt;
  }
  const auto ivLength = characterCount(iv);
  if (!ivLength || *ivLength != 16) {
    std::puts("Error: Failed to set an initial vector.");
    return std::nullopt;
  }
  // Bytes can outnumber characters: "é" and 15 ASCII letters pass as 16 characters but give 17
  // bytes.
  return std::make_pair(ByteBuffer(key.begin(), key.end()), ByteBuffer(iv.begin(), iv.end()));
}

std::optional<ByteBuffer> aesCrypt(const std::optional<ByteBuffer>& input, CryptOperation operation,
                                   const ByteBuffer& key, const ByteBuffer& iv) {
  // Absent input passes through silently; only a refusal by the cipher prints a line.
  if (!input) return std::nullopt;
  const auto result = platform::crypto::aesCbc(
      operation == CryptOperation::encrypt ? platform::crypto::CipherOperation::encrypt
                                           : platform::crypto::CipherOperation::decrypt,
      key, iv, *input);
  if (!result.ok()) {
    std::printf("Error: Failed to crypt data. Status %d\n", static_cast<int>(result.status));
    std::fflush(stdout);
    return std::nullopt;
  }
  return result.bytes;
}

}  // namespace tavrine
