#pragma once
// An occurrence as offsets in user-perceived characters (grapheme clusters)
// from the start of the text: lower is the start, upper the end.

#include <cstddef>
#include <functional>

namespace tavrine {

struct IntRange {
  int lower = 0;
  int upper = 0;

  bool operator==(const IntRange&) const = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::IntRange> {
  std::size_t operator()(const tavrine::IntRange& r) const noexcept {
    return std::hash<int>()(r.lower) * 1000003u ^ std::hash<int>()(r.upper);
  }
};
