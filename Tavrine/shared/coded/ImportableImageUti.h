#pragma once
// The image types a key's screenshot can be added from. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class ImportableImageUti {
  png,
  jpeg,
  jpeg2000,
  svg,
  pdf,
  unsupported,
};

template <>
struct CodedEnumTable<ImportableImageUti> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<ImportableImageUti, std::string_view>, 6> cases{{
      {ImportableImageUti::png, "png"},
      {ImportableImageUti::jpeg, "jpeg"},
      {ImportableImageUti::jpeg2000, "jpeg2000"},
      {ImportableImageUti::svg, "svg"},
      {ImportableImageUti::pdf, "pdf"},
      {ImportableImageUti::unsupported, "unsupported"},
  }};
};

}  // namespace tavrine
