/*
 * Wraps OpenSSL for random data, digests, HMAC and AES-CBC, and implements hexadecimal and Base64
 * text by hand. Random strings are built from fillRandom and utf8Characters, and both public HMAC
 * functions go through one helper. Random and digest failures are thrown, aesCbc reports a status,
 * and base64Decode returns nullopt. No mutable state is shared between calls. Failed OpenSSL calls
 * are followed by clearing the thread's error queue, so that old entries don't mislead later
 * OpenSSL users on that thread.
 */
#include "platform/crypto/Crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <limits>
#include <memory>
#include <stdexcept>

namespace platform::crypto {

namespace {

void fillRandom(std::uint8_t* out, std::size_t count) {
  while (count > 0) {
    // RAND_bytes takes its length as an int, so large requests are cut into pieces of at most 1
    // MiB: 2.5 MiB takes three calls.
    int chunk = static_cast<int>(std::min<std::size_t>(count, 1 << 20));
    if (RAND_bytes(out, chunk) != 1) {
      ERR_clear_error();
      throw std::runtime_error("secure random generator failed");
    }
    out += chunk;
    count -= static_cast<std::size_t>(chunk);
  }
}

// Splits UTF-8 text into its characters; empty on invalid UTF-8.
std::vector<std::string_view> utf8Characters(std::string_view text) {
  // The pieces are views into the caller's text and stay valid only as long as that text does.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
    // byte such as 0x80 matches no pattern and gets 0.
    std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                      : (lead >> 3) == 0x1E                ? 4
                                                           : 0;
    // Checking the length first keeps the loop below from reading past the end when the last
    // character is cut off.
    if (len == 0 || i + len > text.size()) return {};
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return {};
    }
    out.push_back(text.substr(i, len));
    i += len;
  }
  return out;
}

Bytes hmac(const char* digest, std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // Any name other than "SHA1" selects SHA-256.
  const EVP_MD* md = std::string_view(digest) == "SHA1" ? EVP_sha1() : EVP_sha256();
  // HMAC() refuses a null key pointer even with length 0.
  static const unsigned char empty = 0;
  if (!HMAC(md, key.empty() ? &empty : key.data(), static_cast<int>(key.size()), data.data(), data.size(), out,
            &len)) {
    ERR_clear_error();
    throw std::runtime_error("HMAC failed");
  }
  return Bytes(out, out + len);
}

// Lets unique_ptr release the context on each early return of aesCbc; EVP_CIPHER_CTX_free also
// clears the key material it holds.
struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

Bytes randomBytes(std::size_t count) {
  Bytes out(count);
  if (count > 0) fillRandom(out.data(), count);
  return out;
}

std::string randomString(std::size_t length, std::string_view alphabet) {
  auto chars = utf8Characters(alphabet);
  // An empty alphabet and malformed UTF-8 both arrive here as an empty list. The check also
  // protects the modulo below from a zero divisor, and it applies even when length is 0.
  if (chars.empty()) throw std::invalid_argument("randomString needs a non-empty UTF-8 alphabet");
  const std::uint64_t n = chars.size();
  // Draw 32-bit values and reject the top remainder so that every index is equally likely.
  constexpr std::uint64_t range = std::uint64_t{1} << 32;
  // The largest multiple of n within the range. For n = 62 the remainder is 4, so limit is
  // 4294967292 and just the top four values are rejected. For a power of two it is 2^32 itself,
  // which is why 64 bits are needed.
  const std::uint64_t limit = range - range % n;
  std::string out;
  out.reserve(length);
  // Fetches 64 values at a time, to avoid one generator call per character.
  std::uint32_t pool[64];
  std::size_t poolLeft = 0;
  for (std::size_t produced = 0; produced < length;) {
    if (poolLeft == 0) {
      fillRandom(reinterpret_cast<std::uint8_t*>(pool), sizeof pool);
      poolLeft = std::size(pool);
    }
    std::uint64_t draw = pool[--poolLeft];
    // A rejected value is used up but not counted, so the loop draws again and the result still
    // gets its full length.
    if (draw >= limit) continue;
    out.append(chars[draw % n]);
    ++produced;
  }
  return out;
}

Bytes sha256(std::span<const std::uint8_t> data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out, &len, EVP_sha256(), nullptr) != 1) {
    ERR_clear_error();
    throw std::runtime_error("SHA-256 failed");
  }
  return Bytes(out, out + len);
}

Bytes hmacSha1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  return hmac("SHA1", key, data);
}

Bytes hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  return hmac("SHA256", key, data);
}

std::string toHex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0xF]);
  }
  return out;
}

CipherResult aesCbc(CipherOperation operation, std::span<const std::uint8_t> key,
                    std::span<const std::uint8_t> iv, std::span<const std::uint8_t> input) {
  const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_cbc()
                             : key.size() == 24 ? EVP_aes_192_cbc()
                             : key.size() == 32 ? EVP_aes_256_cbc()
                                                : nullptr;
  if (!cipher) return {CipherStatus::invalidKeySize, {}};
  if (iv.size() != 16) return {CipherStatus::invalidIvSize, {}};
  const bool encrypt = operation == CipherOperation::encrypt;
  if (!encrypt && input.size() % 16 != 0) return {CipherStatus::alignmentError, {}};
  // Keeps both the input length and the output with its padding block within the int that OpenSSL
  // uses for lengths.
  if (input.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) - 16) {
    return {CipherStatus::internalError, {}};
  }

  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
    ERR_clear_error();
    return {CipherStatus::internalError, {}};
  }
  // Padding adds 1 to 16 bytes on encryption, so one extra block is enough; the surplus is cut off
  // at the end.
  Bytes out(input.size() + 16);
  int written = 0;
  int tail = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1) {
    ERR_clear_error();
    return {CipherStatus::internalError, {}};
  }
  // Writes the padding block when encrypting. When decrypting, the last block is held back until
  // here so its padding can be checked and removed. Empty decrypt input passes the alignment check
  // but fails here, because even an empty message has one padding block.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1) {
    ERR_clear_error();
    return {encrypt ? CipherStatus::internalError : CipherStatus::decodeError, {}};
  }
  out.resize(static_cast<std::size_t>(written + tail));
  return {CipherStatus::success, std::move(out)};
}

std::string base64Encode(std::span<const std::uint8_t> data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs of 0 or 1 byte.
  for (; i + 2 < data.size(); i += 3) {
    // Three bytes become four 6-bit indexes: "foo" is 0x666F6F, giving 25, 38, 61, 47 and so
    // "Zm9v".
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out.push_back(kBase64Alphabet[(v >> 18) & 63]);
    out.push_back(kBase64Alphabet[(v >> 12) & 63]);
    out.push_back(kBase64Alphabet[(v >> 6) & 63]);
    out.push_back(kBase64Alphabet[v & 63]);
  }
  std::size_t rest = data.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero bits: a lone "f" is 0x660000, giving 25 and 32, hence
    // "Zg==".
    std::uint32_t v = data[i] << 16;
    if (rest == 2) v |= data[i + 1] << 8;
    out.push_back(kBase64Alphabet[(v >> 18) & 63]);
    out.push_back(kBase64Alphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    // Padding is recognised only in the last group and for at most two characters. Any other '='
    // reaches value(), which returns -1 and so rejects the text.
    if (last) pad = text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0;
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      int d = k >= 4 - pad ? 0 : value(text[i + k]);
      if (d < 0) return std::nullopt;
      v = (v << 6) | static_cast<std::uint32_t>(d);
    }
    // Stray bits under the padding mean a non-canonical (or corrupted) text.
    if ((pad == 1 && (v & 0xFF)) || (pad == 2 && (v & 0xFFFF))) return std::nullopt;
    // Each padding character removes one output byte: "Zg==" gives 0x660000 and yields just 0x66.
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

}  // namespace platform::crypto
