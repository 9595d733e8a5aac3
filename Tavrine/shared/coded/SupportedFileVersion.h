#pragma once
// The format version of an imported or exported file. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SupportedFileVersion {
  version1_0,
  version1_2,
  version2_0,
  notApplicable,
};

template <>
struct CodedEnumTable<SupportedFileVersion> {
  static constexpr unsigned traits = kIdentity | kCoded;
  static constexpr std::array<CodedCase<SupportedFileVersion, std::string_view>, 4> cases{{
      {SupportedFileVersion::version1_0, "1.0", "2COGdqNozMvll0Db1osC"},
      {SupportedFileVersion::version1_2, "1.2", "JuV5YMj9DcfKGHltWDsT"},
      {SupportedFileVersion::version2_0, "2.0", "AAXAnjEPn6BgkEUk2zC6"},
      {SupportedFileVersion::notApplicable, "n/a", "OHQc39TzfrtvGEvxho65"},
  }};
};

}  // namespace tavrine
