#pragma once
// Stored field names told apart by the readers of a load, which look up a
// name for every entry of hundreds of thousands of values.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// The number of a stored value's field by its name, -1 for none: 0 isBase,
// 1 localeId, 2 pluralForm, 3 phrase, 4 providedBy, 5 issues, 6 statusId,
// 7 associatedConfirmationCode, 8 associatedTaskId, 9 localizableContent,
// 10 creationDate, 11 modifiedDate, 12 createdBy, 13 modifiedBy, 14 isDeleted,
// 15 variant.
[[gnu::always_inline]] inline int storedValueFieldOf(std::string_view name) {
  // The switch compared the sizes.
  auto is = [&](const auto& text, int field) { return sameBytes(name.data(), text) ? field : -1; };
  switch (name.size()) {
    case 6: return name[0] == 'i' ? (name[2] == 'B' ? is("isBase", 0) : is("issues", 5)) : is("phrase", 3);
    case 7: return is("variant", 15);
    case 8: return name[0] == 'l' ? is("localeId", 1) : is("statusId", 6);
    case 9: return name[0] == 'c' ? is("createdBy", 12) : is("isDeleted", 14);
    case 10: return name[0] == 'm' ? is("modifiedBy", 13) : name[1] == 'l' ? is("pluralForm", 2) : is("providedBy", 4);
    case 12: return name[0] == 'c' ? is("creationDate", 10) : is("modifiedDate", 11);
    case 16: return is("associatedTaskId", 8);
    case 18: return is("localizableContent", 9);
    case 26: return is("associatedConfirmationCode", 7);
    default: return -1;
  }
}

}  // namespace tavrine
