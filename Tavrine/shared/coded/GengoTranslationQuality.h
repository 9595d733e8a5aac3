#pragma once
// The quality tier of a human translation. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class GengoTranslationQuality {
  standard,
  pro,
  machine,
};

template <>
struct CodedEnumTable<GengoTranslationQuality> {
  static constexpr unsigned traits = 0u;
  static constexpr std::array<CodedCase<GengoTranslationQuality, std::string_view>, 3> cases{{
      {GengoTranslationQuality::standard, "standard"},
      {GengoTranslationQuality::pro, "pro"},
      {GengoTranslationQuality::machine, "machine"},
  }};
};

}  // namespace tavrine
