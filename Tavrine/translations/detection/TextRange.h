#pragma once
// Where an occurrence lies in a searched text, as byte offsets into its UTF-8
// form: [start, end). Positions compare by offset.

#include <cstddef>
#include <functional>

namespace tavrine {

struct TextRange {
  std::size_t start = 0;
  std::size_t end = 0;

  bool operator==(const TextRange&) const = default;
  auto operator<=>(const TextRange&) const = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TextRange> {
  std::size_t operator()(const tavrine::TextRange& r) const noexcept {
    return std::hash<std::size_t>()(r.start) * 1000003u ^ std::hash<std::size_t>()(r.end);
  }
};
