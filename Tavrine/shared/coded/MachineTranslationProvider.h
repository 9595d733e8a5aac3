#pragma once
// The provider of machine translation; ordered by declaration. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class MachineTranslationProvider {
  google,
  deepl,
  chatgpt,
};

template <>
struct CodedEnumTable<MachineTranslationProvider> {
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  static constexpr std::array<CodedCase<MachineTranslationProvider, std::string_view>, 3> cases{{
      {MachineTranslationProvider::google, "google", "0nQq52LUwRFshCKmuKSM"},
      {MachineTranslationProvider::deepl, "deepl", "zh1AXVKHAOLXgk6iYEAf"},
      {MachineTranslationProvider::chatgpt, "chatgpt", "GDCbKbbaGbDX0PQzezSO"},
  }};
};

}  // namespace tavrine
