#pragma once
// AES-CBC with PKCS#7 padding under a 16- or 32-character key and a
// 16-character initial vector, both given as text. Failures print one line to
// standard output and give nothing. Stateless; safe from any thread.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrine {

using ByteBuffer = std::vector<std::uint8_t>;

enum class CryptOperation { encrypt = 0, decrypt = 1 };

// The UTF-8 bytes of a 16- or 32-character key and a 16-character vector.
std::optional<std::pair<ByteBuffer, ByteBuffer>> makeAesKeyAndIv(std::string_view key, std::string_view iv);

std::optional<ByteBuffer> aesCrypt(const std::optional<ByteBuffer>& input, CryptOperation operation,
                                   const ByteBuffer& key, const ByteBuffer& iv);

}  // namespace tavrine
