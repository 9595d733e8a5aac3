#pragma once
// The operating system an export template is made for. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class KnownOS {
  macOS,
  windows,
  web,
};

template <>
struct CodedEnumTable<KnownOS> {
  static constexpr unsigned traits = kCoded;
  static constexpr std::array<CodedCase<KnownOS, std::string_view>, 3> cases{{
      {KnownOS::macOS, "macOS"},
      {KnownOS::windows, "windows"},
      {KnownOS::web, "web"},
  }};
};

}  // namespace tavrine
