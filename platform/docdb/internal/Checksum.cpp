#include "platform/docdb/internal/Checksum.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace platform::docdb::internal {

namespace {

uint32_t crcByTable(uint32_t crc, const unsigned char* p, size_t n) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__)
// The instruction waits for its previous result, so one stream of bytes runs
// at a third of what the processor can do: long ranges go as three streams at
// once, joined by the operator that moves a checksum past a run of zero bytes.
constexpr size_t kLong = 8192, kShort = 256;

// A linear map on the 32 bits of a checksum: entry j is the image of bit j.
using Operator = std::array<uint32_t, 32>;

uint32_t applyOperator(const Operator& op, uint32_t v) {
  uint32_t r = 0;
  for (size_t j = 0; v; ++j, v >>= 1)
    if (v & 1) r ^= op[j];
  return r;
}

// The map taking a register to its value after `bytes` zero bytes, as four
// tables of the register's bytes.
struct Shift {
  std::array<std::array<uint32_t, 256>, 4> table;
  explicit Shift(size_t bytes) {
    Operator bit;  // one zero bit
    bit[0] = 0x82F63B78u;
    for (size_t j = 1; j < 32; ++j) bit[j] = 1u << (j - 1);
    Operator result;
    for (size_t j = 0; j < 32; ++j) result[j] = 1u << j;
    for (size_t n = bytes * 8; n; n >>= 1) {
      if (n & 1)
        for (auto& column : result) column = applyOperator(bit, column);
      Operator squared;
      for (size_t j = 0; j < 32; ++j) squared[j] = applyOperator(bit, bit[j]);
      bit = squared;
    }
    for (uint32_t k = 0; k < 4; ++k)
      for (uint32_t v = 0; v < 256; ++v) table[k][v] = applyOperator(result, v << (8 * k));
  }
  uint32_t operator()(uint32_t crc) const {
    return table[0][crc & 0xff] ^ table[1][(crc >> 8) & 0xff] ^ table[2][(crc >> 16) & 0xff] ^ table[3][crc >> 24];
  }
};

__attribute__((target("sse4.2"))) uint64_t word(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Runs of 3 x `block` bytes as three streams; returns the register, moves p and n past them.
__attribute__((target("sse4.2"))) uint64_t threeStreams(uint64_t c, const unsigned char*& p, size_t& n, size_t block,
                                                        const Shift& shift) {
  while (n >= 3 * block) {
    uint64_t c1 = 0, c2 = 0;
    for (size_t i = 0; i < block; i += 8) {
      c = _mm_crc32_u64(c, word(p + i));
      c1 = _mm_crc32_u64(c1, word(p + block + i));
      c2 = _mm_crc32_u64(c2, word(p + 2 * block + i));
    }
    c = shift(uint32_t(c)) ^ c1;
    c = shift(uint32_t(c)) ^ c2;
    p += 3 * block;
    n -= 3 * block;
  }
  return c;
}

__attribute__((target("sse4.2"))) uint32_t crcByInstruction(uint32_t crc, const unsigned char* p, size_t n) {
  static const Shift longShift(kLong), shortShift(kShort);
  uint64_t c = crc;
  c = threeStreams(c, p, n, kLong, longShift);
  c = threeStreams(c, p, n, kShort, shortShift);
  for (; n >= 8; n -= 8, p += 8) c = _mm_crc32_u64(c, word(p));
  uint32_t c32 = uint32_t(c);
  for (; n > 0; --n, ++p) c32 = _mm_crc32_u8(c32, *p);
  return c32;
}
#endif

}  // namespace

namespace {
constexpr uint32_t kPolynomial = 0x82F63B78u;  // reflected

// a times b modulo the polynomial, bits reflected (x^0 is the top bit).
uint32_t multiplyModulo(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t m = 1u << 31; m; m >>= 1) {
    if (a & m) {
      product ^= b;
      if ((a & (m - 1)) == 0) break;
    }
    b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

// x^(8 * bytes) modulo the polynomial: a product of the powers x^(2^k).
uint32_t zeroBytesOperator(size_t bytes) {
  static const std::array<uint32_t, 64> powers = [] {
    std::array<uint32_t, 64> p{};
    p[0] = 1u << 30;  // x^1
    for (size_t k = 1; k < p.size(); ++k) p[k] = multiplyModulo(p[k - 1], p[k - 1]);
    return p;
  }();
  uint32_t result = 1u << 31;  // x^0
  for (size_t k = 3; bytes; bytes >>= 1, ++k)
    if (bytes & 1) result = multiplyModulo(powers[k], result);
  return result;
}
}  // namespace

uint32_t crc32cCombine(uint32_t first, uint32_t second, size_t secondLength) {
  return multiplyModulo(zeroBytesOperator(secondLength), first) ^ second;
}

uint32_t crc32c(std::string_view bytes) {
  auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
#if defined(__x86_64__)
  static const bool hasInstruction = __builtin_cpu_supports("sse4.2");
  if (hasInstruction) return ~crcByInstruction(~0u, p, bytes.size());
#endif
  return ~crcByTable(~0u, p, bytes.size());
}

}  // namespace platform::docdb::internal
