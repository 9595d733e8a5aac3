#pragma once
// The text encoding of an imported or exported file. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SupportedFileEncoding {
  utf8,
  utf16BE,
  utf16LE,
  notApplicable,
};

template <>
struct CodedEnumTable<SupportedFileEncoding> {
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  static constexpr std::array<CodedCase<SupportedFileEncoding, std::string_view>, 4> cases{{
      {SupportedFileEncoding::utf8, "utf8", "wZzmK7Lx6UgB8McHHvoQ"},
      {SupportedFileEncoding::utf16BE, "utf16BE", "wLil85HrfOTKdaGdMgCL"},
      {SupportedFileEncoding::utf16LE, "utf16LE", "RZmJyEfnCI30gDnWJIfH"},
      {SupportedFileEncoding::notApplicable, "notApplicable", "84FUphMDIpoEwb9BRukj"},
  }};
};

}  // namespace tavrine
