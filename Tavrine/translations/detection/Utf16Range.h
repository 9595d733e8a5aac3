#pragma once
// An occurrence as location and length in UTF-16 code units, the unit in which
// the text widgets and the regular-expression engine count.

#include <cstddef>
#include <functional>

namespace tavrine {

struct Utf16Range {
  int location = 0;
  int length = 0;

  bool operator==(const Utf16Range&) const = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::Utf16Range> {
  std::size_t operator()(const tavrine::Utf16Range& r) const noexcept {
    return std::hash<int>()(r.location) * 1000003u ^ std::hash<int>()(r.length);
  }
};
