#pragma once
// CRC-32C (Castagnoli) of a byte range: the processor's instruction where it
// has one, a table otherwise.

#include <cstdint>
#include <string_view>

namespace platform::docdb::internal {

uint32_t crc32c(std::string_view bytes);

}  // namespace platform::docdb::internal
