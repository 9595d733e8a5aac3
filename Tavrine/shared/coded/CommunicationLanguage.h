#pragma once
// The language of the messages sent to invited people. Coded names in the form
// of CodedEnum.h; any other text gives no value.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class CommunicationLanguage {
  english,
};

template <>
struct CodedEnumTable<CommunicationLanguage> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<CommunicationLanguage, std::string_view>, 1> cases{{
      {CommunicationLanguage::english, "en"},
  }};
};

}  // namespace tavrine
