#pragma once
// CRC-32C (Castagnoli) of a byte range: the processor's instruction where it
// has one, a table otherwise.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::docdb::internal {

uint32_t crc32c(std::string_view bytes);

// The CRC-32C of a range followed by another, from the two ranges' own and
// the second's length: a checksum of a part of a checked range follows from
// the range's without reading the part again.
uint32_t crc32cCombine(uint32_t first, uint32_t second, size_t secondLength);

}  // namespace platform::docdb::internal
