// CRC-32C against a bit-by-bit reference, over lengths around the runs the
// processor's instruction takes as three streams, from unaligned starts.
#include <gtest/gtest.h>

#include <string>

#include "platform/docdb/internal/Checksum.h"

namespace {

uint32_t bitByBit(std::string_view bytes) {
  uint32_t crc = ~0u;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
  }
  return ~crc;
}

TEST(ChecksumTest, MatchesTheReferenceAtEveryLengthAndStart) {
  using platform::docdb::internal::crc32c;
  EXPECT_EQ(crc32c("123456789"), 0xE3069283u);
  EXPECT_EQ(crc32c(""), 0u);
  std::string data(3 * 8192 * 2 + 3 * 256 * 3 + 64, '\0');
  uint32_t x = 12345;
  for (auto& c : data) c = char((x = x * 1103515245u + 12345u) >> 24);
  for (size_t length : {1, 7, 8, 9, 767, 768, 769, 3 * 256 + 15, 3 * 8192 - 1, 3 * 8192, 3 * 8192 + 1,
                        3 * 8192 + 3 * 256 + 9, 3 * 8192 * 2 + 3 * 256 * 3})
    for (size_t start : {0, 1, 3}) {
      std::string_view range(data.data() + start, length);
      EXPECT_EQ(crc32c(range), bitByBit(range)) << length << " from " << start;
    }
}

// Cut anywhere, a range's checksum follows from its two parts'.
TEST(ChecksumTest, TwoPartsCombineIntoTheWholeRangesChecksum) {
  using platform::docdb::internal::crc32c;
  using platform::docdb::internal::crc32cCombine;
  std::string data(3 * 8192 * 3 + 5, '\0');
  uint32_t x = 777;
  for (auto& c : data) c = char((x = x * 1103515245u + 12345u) >> 24);
  const std::string_view all(data);
  for (size_t cut : {size_t(0), size_t(1), size_t(8), size_t(255), size_t(4096), data.size() / 2, data.size() - 1,
                     data.size()}) {
    const auto first = all.substr(0, cut), second = all.substr(cut);
    EXPECT_EQ(crc32cCombine(crc32c(first), crc32c(second), second.size()), crc32c(all)) << cut;
  }
  // A changed byte of the second part changes what they combine into.
  std::string changed = data;
  changed[data.size() - 3] ^= 1;
  EXPECT_NE(crc32cCombine(crc32c(all.substr(0, 100)), crc32c(std::string_view(changed).substr(100)), data.size() - 100),
            crc32c(all));
}

}  // namespace
