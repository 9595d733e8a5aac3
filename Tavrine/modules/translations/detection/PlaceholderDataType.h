#pragma once
// The data type that one placeholder stands for. Stored as its raw value.

#include <optional>

namespace tavrine {

enum class PlaceholderDataType : int {
  freeFormText = 0,
  integer = 1,
  floatingPointNumber = 2,
  dateTime = 3,
};

constexpr int toRaw(PlaceholderDataType type) { return static_cast<int>(type); }

constexpr std::optional<PlaceholderDataType> placeholderDataTypeFromRaw(int raw) {
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<PlaceholderDataType>(raw);
}

}  // namespace tavrine
