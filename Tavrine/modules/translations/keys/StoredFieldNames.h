#pragma once
// Stored field names told apart by the readers of a load, which look up a
// name for every entry of hundreds of thousands of values.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavrine {

// Whether the `N - 1` bytes at `at` are `text`'s, a word at a time (the last
// word overlapping the one before it): written out, so that the compare stays
// inline wherever the compiler puts the code (a library call costs more than
// the compare of a dozen bytes). The caller compared the sizes.
template <std::size_t N>
[[gnu::always_inline]] inline bool sameBytes(const char* at, const char (&text)[N]) {
  constexpr std::size_t n = N - 1;
  auto word = [](const char* p, auto bytes) {
    decltype(bytes) w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  if constexpr (n >= 8) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      if (word(at + i, std::uint64_t()) != word(text + i, std::uint64_t())) return false;
    }
    return n % 8 == 0 || word(at + n - 8, std::uint64_t()) == word(text + n - 8, std::uint64_t());
  } else if constexpr (n >= 4) {
    return word(at, std::uint32_t()) == word(text, std::uint32_t()) &&
           word(at + n - 4, std::uint32_t()) == word(text + n - 4, std::uint32_t());
  } else {
    return std::memcmp(at, text, n) == 0;
  }
}

}  // namespace tavrine
